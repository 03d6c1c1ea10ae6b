#pragma once

#include "io/MidiFile.h"
#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::midiimport
{
/** The choices of the MIDI import window. */
struct Options
{
    bool newProject = false;
    bool perTrack = false;
    bool realign = false;
    bool timeSignature = false;
    bool routeToInserts = false;
    bool midiOutChannels = false;
    std::int32_t track = -1;            // the only track imported; -1 all
    std::uint16_t midiChannels = 0xffff; // bit n: MIDI channel n + 1 is imported
    std::int32_t controller = -1;       // 7, 11 or 10 into the pattern's events; -1 none
    bool zeroVelocityNotes = false;
    bool blend = false;
};

/** An event lane collected for a MIDI Out channel. */
struct ImportLane
{
    AutomationTarget target;
    std::vector<EventPoint> points;
};

/** The notes and controller values that become one channel. */
struct ImportGroup
{
    std::string name;
    std::int32_t midiChannel = 0;
    std::int32_t track = -1;
    std::vector<Note> notes; // channel 0
    std::vector<EventPoint> controllerPoints;
    std::vector<ImportLane> lanes;
};

std::vector<ImportGroup> groupNotes (const ParsedMidi& midi, const Options& options);

/** New channels and one new pattern named patternName holding all the notes. */
bool mergeIntoSong (Song& song, const ParsedMidi& midi, const Options& options, const std::string& patternName,
                    std::string& error);

/** All notes onto one channel of the current pattern; the indexes of the new notes, ascending. */
std::vector<std::int32_t> importIntoChannel (Song& song, std::int32_t channel, const ParsedMidi& midi, Options options,
                                             std::string& error);

/** Tracks holding note-ons or controller changes, ascending. */
std::vector<std::int32_t> tracksWithEvents (const ParsedMidi& midi);

/** The event-lane target of an imported controller: 7 and 11 the channel volume, 10 its pan. */
AutomationTarget controllerTarget (std::int32_t controllerNumber, std::int32_t channel);
} // namespace kelv::midiimport
