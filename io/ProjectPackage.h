#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace kelv
{
/** What unpacking a project package accepts; a package beyond any limit is refused before
    anything is written. */
struct PackageLimits
{
    int maxEntries = 10000;
    juce::int64 maxTotalBytes = (juce::int64) 16 << 30;   // all entries unpacked
    juce::int64 maxProjectBytes = (juce::int64) 128 << 20; // one project file (it is loaded whole)
    double maxRatio = 200.0;                               // unpacked to packed size of one entry ...
    juce::int64 ratioFreeBytes = (juce::int64) 1 << 20;    // ... once it unpacks to more than this
};

/** Project packages: a zip archive with the project document at its root and the samples it
    plays in "samples", so that a project travels to another computer in one file. */
struct ProjectPackage
{
    struct Result
    {
        int sampleCount = 0;
        juce::StringArray missing; // referenced paths with no file (every relative path among them)
    };

    /** Writes the package of `song` to `target` (through a temporary file that replaces the
        target only when complete). The song is not changed. */
    static bool write (const Song& song, const juce::String& name, const juce::File& target, Result& result, juce::String& error);

    /** Copies the song's samples into `folder` (made when needed) under free names; `moved` maps
        each stored path to the full path of its copy, or to itself when it already lay there. */
    static bool collectSamples (const Song& song, const juce::File& folder, std::map<std::string, std::string>& moved,
                                Result& result, juce::String& error);

    /** Unpacks a package into a new folder under `root` and returns its project file (".kelv"
        preferred to ".drp"), or an empty file with `error` set. Entries that would land outside
        the new folder, symbolic links, names that are not UTF-8, unknown compression methods and
        packages beyond the limits (or the free disk space) are refused before anything is
        written. An entry that unpacks to other bytes than its directory declares (size or CRC)
        fails the unpacking; a failed unpacking leaves no folder behind. */
    static juce::File unpack (const juce::File& package, const juce::File& root, juce::String& error, const PackageLimits& limits = {});

    /** The file of an absolute sample path; an empty file for any other text. */
    static juce::File fileFromPath (const std::string& path);
};

/** "Tavlen/Projects/Unpacked" in the documents folder (not created here). */
juce::File unpackedProjectsFolder();
} // namespace kelv
