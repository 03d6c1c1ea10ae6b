#pragma once

#include "io/drp/DrpProject.h"
#include "model/Song.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelv
{
/** What a DR import could not reproduce as it was, for the user to read afterwards. Each table
    maps a note to how often it occurred. */
struct DrpImportReport
{
    /** One sample the project names that was found nowhere, with the channels using it. */
    struct MissingSample
    {
        std::string path;
        std::vector<std::string> users;

        bool operator== (const MissingSample&) const = default;
    };

    /** A sample found elsewhere than the path the project stores. */
    struct RelocatedSample
    {
        std::string storedPath;
        std::string foundPath;

        bool operator== (const RelocatedSample&) const = default;
    };

    std::map<std::string, std::int32_t> converted;
    std::map<std::string, std::int32_t> approximatedBySynth; // "Approximated by the built-in synth:"
    std::map<std::string, std::int32_t> playedWithPreset;    // "No equivalent (played with a synth preset):"
    std::map<std::string, std::int32_t> effectsLeftOut;      // "Effects with no equivalent (left out):"
    std::map<std::string, std::int32_t> effectsApproximated; // "Effects kept but approximated or partly reproduced:"
    std::map<std::string, std::int32_t> unsupported;         // controls and events that could not be reproduced
    std::int32_t missingSamples = 0;
    std::int32_t samplesFoundElsewhere = 0;
    std::vector<MissingSample> missingSampleList;
    std::vector<RelocatedSample> relocatedSampleList;
    std::vector<std::string> fileWarnings; // what the reader found wrong with the file (cut short, ...)

    bool operator== (const DrpImportReport&) const = default;

    /** Adds one occurrence of a note to a table. */
    static void count (std::map<std::string, std::int32_t>& table, const std::string& note) { ++table[note]; }
};

/** Everything outside the parsed project that a DR import needs. Every callback may be empty. */
struct DrpImportOptions
{
    // DO Rodive's folders (empty when it is not installed).
    std::string installFolder;
    std::string installDataFolder;
    std::string userDataFolder;
    std::string homeFolder;
    std::string projectFolder; // the DRP file's folder
    std::function<bool (const std::string&)> fileExists;
    std::function<std::vector<std::uint8_t> (const std::string&)> readFile;
    std::function<std::int64_t (const std::string&)> sampleFrames;
    std::function<double (const std::string&)> sampleSeconds;
    std::function<std::string (const std::vector<std::uint8_t>&, const std::string&)> writeEmbeddedSample;
    DrpImportReport* report = nullptr;
    std::map<std::string, std::string> pluginSubstitutes;
    std::map<std::string, std::string> relinkedSamples; // sample paths the user pointed elsewhere
    bool threeOscAsSynth = false;

    /** Takes DO Rodive's four folders from a record that names them like these fields. */
    template <typename Folders>
    void setDrFolders (const Folders& folders)
    {
        installFolder = folders.installFolder;
        installDataFolder = folders.installDataFolder;
        userDataFolder = folders.userDataFolder;
        homeFolder = folders.homeFolder;
    }
};

/** Converts a parsed DR project into a song: song settings, channels (samples resolved through
    the options; wrapped plugins as synth channels carrying the plugin for the host to adopt),
    mixer inserts with their effect slots, patterns with notes and event lanes, automation clips,
    controller links, arrangements with their clips and markers, and playlist tracks.
    What cannot be reproduced is left out or approximated and counted in the options' report,
    which also takes the reader's warnings about the file. Values outside the song model's
    ranges are clamped into them. Bad data never throws; the project is not changed. */
Song importDrp (const drp::Project& project, const DrpImportOptions& options);

/** A DR date (days since 1899-12-30, local time) in seconds since 1970 UTC; 0 outside DR's range. */
double drDateToUnix (double drDate);
} // namespace kelv
