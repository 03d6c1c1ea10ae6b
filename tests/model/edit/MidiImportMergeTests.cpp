#include "model/edit/MidiImportMerge.h"

#include "instruments/MidiOutState.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;
using namespace kelv::midiimport;

namespace
{
MidiEvent ev (int track, std::int64_t tick, int status, int d1, int d2)
{
    return MidiEvent { track, tick, (std::uint8_t) status, (std::uint8_t) d1, (std::uint8_t) d2 };
}

std::vector<std::pair<std::int64_t, std::int64_t>> spans (const std::vector<Note>& notes)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> r;
    for (const auto& n : notes)
        r.push_back ({ n.position, n.position + n.length });
    return r;
}
} // namespace

TEST (MidiImportMerge, PairsNoteOnsAndOffs)
{
    ParsedMidi midi;
    midi.events = { ev (0, 0, 0x90, 60, 100), ev (0, 100, 0x90, 60, 100), ev (0, 200, 0x80, 60, 0), ev (0, 300, 0x80, 60, 0) };

    Options options;
    auto groups = groupNotes (midi, options);
    ASSERT_EQ (groups.size(), 1u);
    EXPECT_EQ (spans (groups[0].notes), (std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, 200 }, { 100, 300 } }));

    // A zero-length note keeps its own note-off; the later note of the key gets the later one.
    ParsedMidi zeroLength;
    zeroLength.events = { ev (0, 0, 0x90, 60, 100), ev (0, 0, 0x80, 60, 0), ev (0, 960, 0x90, 60, 100), ev (0, 1200, 0x80, 60, 0) };
    EXPECT_EQ (spans (groupNotes (zeroLength, options)[0].notes),
               (std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, 1 }, { 960, 1200 } }));

    options.zeroVelocityNotes = true;
    groups = groupNotes (midi, options);
    EXPECT_EQ (spans (groups[0].notes), (std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, 100 }, { 100, 200 } }));

    ParsedMidi loose;
    loose.events = { ev (0, 0, 0x90, 50, 64), ev (0, 500, 0x90, 52, 64), ev (0, 500, 0x90, 52, 0) };
    groups = groupNotes (loose, Options {});
    EXPECT_EQ (spans (groups[0].notes), (std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, 240 }, { 500, 501 } }));
}

TEST (MidiImportMerge, GroupsByChannelOrTrack)
{
    ParsedMidi midi;
    midi.trackNames = { "Piano", "", "" };
    midi.events = { ev (2, 0, 0x99, 36, 100), ev (0, 10, 0x90, 60, 100) };

    auto groups = groupNotes (midi, Options {});
    ASSERT_EQ (groups.size(), 2u);
    EXPECT_EQ (groups[0].name, "MIDI channel 1");
    EXPECT_EQ (groups[1].name, "MIDI channel 10");

    Options perTrack;
    perTrack.perTrack = true;
    groups = groupNotes (midi, perTrack);
    EXPECT_EQ (groups[0].name, "Piano");
    EXPECT_EQ (groups[1].name, "MIDI 3");
    EXPECT_EQ (groups[1].track, 2);

    Options filtered;
    filtered.midiChannels = 1; // channel 1 only
    EXPECT_EQ (groupNotes (midi, filtered).size(), 1u);
    EXPECT_EQ (tracksWithEvents (midi), (std::vector<std::int32_t> { 0, 2 }));
}

TEST (MidiImportMerge, MergeIntoANewProject)
{
    ParsedMidi midi;
    midi.bpm = 98.0;
    midi.numerator = 20;
    midi.denominator = 4;
    midi.events = { ev (0, 3840, 0x90, 60, 127), ev (0, 4800, 0x80, 60, 0), ev (0, 3000, 0xB0, 11, 64),
                    ev (0, 5000, 0xB0, 11, 127) };

    Song song;
    song.patterns = { pattern ("old") };
    Options options;
    options.newProject = true;
    options.timeSignature = true;
    options.realign = true;
    options.controller = 11;
    std::string error;
    ASSERT_TRUE (mergeIntoSong (song, midi, options, "Tune", error));

    EXPECT_EQ (song.bpm, 98.0);
    EXPECT_EQ (song.beatsPerBar, 16);
    EXPECT_EQ (song.mixer.size(), 17u);
    ASSERT_EQ (song.patterns.size(), 1u);
    EXPECT_EQ (song.patterns[0].name, "Tune");
    EXPECT_EQ (song.patterns[0].notes[0].position, 0);
    EXPECT_EQ (song.channels[0].volume, 0.6f);
    ASSERT_EQ (song.patterns[0].events.size(), 1u);
    const auto& lane = song.patterns[0].events[0];
    EXPECT_EQ (lane.target.type, AutomationTarget::channelVolume);
    EXPECT_EQ (lane.points[0].tick, 0); // before the first note: moved to 0
    EXPECT_EQ (lane.points[1].tick, 1160);

    midi.numerator = 7;
    midi.denominator = 8;
    Song second;
    ASSERT_TRUE (mergeIntoSong (second, midi, options, "Tune", error));
    EXPECT_EQ (second.beatsPerBar, 4);

    ParsedMidi empty;
    Song untouched;
    const auto before = untouched;
    EXPECT_FALSE (mergeIntoSong (untouched, empty, options, "x", error));
    EXPECT_EQ (error, "the selection has no notes");
    EXPECT_EQ (untouched, before);
}

TEST (MidiImportMerge, MidiOutChannelsGetLanes)
{
    ParsedMidi midi;
    midi.events = { ev (0, 0, 0x93, 60, 100), ev (0, 10, 0xB3, 64, 127), ev (0, 20, 0xC3, 5, 0), ev (0, 30, 0xE3, 0, 64),
                    ev (0, 40, 0xB3, 3, 10) };
    Options options;
    options.midiOutChannels = true;
    Song song;
    std::string error;
    ASSERT_TRUE (mergeIntoSong (song, midi, options, "Out", error));

    ASSERT_EQ (song.channels.size(), 1u);
    EXPECT_EQ (song.channels[0].instrument, 40);
    EXPECT_EQ (midiout::decodeState (song.channels[0].pluginState).channel, 3);

    const auto& lanes = song.patterns.back().events;
    ASSERT_EQ (lanes.size(), 3u);
    EXPECT_EQ (lanes[0].target.c, 10); // damper
    EXPECT_EQ (lanes[0].target.a, 0);
    EXPECT_EQ (lanes[1].target.c, 0); // program
    EXPECT_FLOAT_EQ (lanes[1].points[0].value, 6.0f / 128.0f);
    EXPECT_EQ (lanes[2].target.c, 4243); // pitch bend of channel 4
    EXPECT_FLOAT_EQ (lanes[2].points[0].value, 8192.0f / 16383.0f);
}

TEST (MidiImportMerge, IntoOneChannel)
{
    Song song;
    song.channels = { channel ("a"), channel ("b"), channel ("c"), channel ("d") };
    song.patterns = { pattern ("p") };
    song.patterns[0].notes = { note (3, 0), note (1, 480), note (3, 960) };

    ParsedMidi midi;
    midi.events = { ev (0, 240, 0x90, 70, 100), ev (1, 0, 0x90, 72, 100) };

    std::string error;
    const auto added = importIntoChannel (song, 3, midi, Options {}, error);
    const auto& notes = song.patterns[0].notes;
    ASSERT_EQ (notes.size(), 3u);
    ASSERT_EQ (added.size(), 2u);
    for (const auto i : added)
        EXPECT_EQ (notes[(size_t) i].channel, 3);
    EXPECT_EQ (notes[(size_t) added[0]].key, 72);
    EXPECT_EQ (notes[1].channel, 3);

    EXPECT_TRUE (importIntoChannel (song, 4, midi, Options {}, error).empty());
    EXPECT_EQ (error, "no channel");

    EXPECT_EQ (controllerTarget (10, 2).type, AutomationTarget::channelPan);
    EXPECT_EQ (controllerTarget (3, 2).type, AutomationTarget::none);
    EXPECT_EQ (controllerTarget (3, 2).a, 0);
}

TEST (MidiImportMerge, EventPointsKeepTickOrder)
{
    Pattern p;
    const AutomationTarget volume { AutomationTarget::channelVolume, 0, 0, 0 };
    p.addEventPoints (volume, { { 100, 2.0f }, { 50, 0.5f }, { 100, 0.3f } }, 0);
    ASSERT_EQ (p.events.size(), 1u);
    ASSERT_EQ (p.events[0].points.size(), 2u);
    EXPECT_EQ (p.events[0].points[0].tick, 50);
    EXPECT_EQ (p.events[0].points[1].value, 0.3f);

    p.addEventPoints ({}, { { 0, 1.0f } }, 0);
    EXPECT_EQ (p.events.size(), 1u);
}
