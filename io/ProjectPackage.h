#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace kelv
{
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
        the new folder, and symbolic links, are refused before anything is written. */
    static juce::File unpack (const juce::File& package, const juce::File& root, juce::String& error);

    /** The file of an absolute sample path; an empty file for any other text. */
    static juce::File fileFromPath (const std::string& path);
};

/** "Tavlen/Projects/Unpacked" in the documents folder (not created here). */
juce::File unpackedProjectsFolder();
} // namespace kelv
