#include "io/MidiFile.h"
#include "io/MidiImport.h"
#include "io/PlaylistNotes.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <random>
#include <tuple>

using namespace kelv;

namespace
{
/** Builds standard MIDI file bytes from raw track data (delta times included). */
std::vector<juce::uint8> smf (int format, int division, const std::vector<std::vector<juce::uint8>>& tracks)
{
    std::vector<juce::uint8> out { 'M', 'T', 'h', 'd', 0, 0, 0, 6 };
    auto be16 = [&] (int v) { out.push_back ((juce::uint8) (v >> 8)); out.push_back ((juce::uint8) v); };
    be16 (format);
    be16 ((int) tracks.size());
    be16 (division);
    for (auto& t : tracks)
    {
        out.insert (out.end(), { 'M', 'T', 'r', 'k' });
        auto n = (juce::uint32) t.size() + 4;
        out.insert (out.end(), { (juce::uint8) (n >> 24), (juce::uint8) (n >> 16), (juce::uint8) (n >> 8), (juce::uint8) n });
        out.insert (out.end(), t.begin(), t.end());
        out.insert (out.end(), { 0x00, 0xff, 0x2f, 0x00 });
    }
    return out;
}

juce::File tempFile (const juce::String& name)
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelv-io-midi");
    dir.createDirectory();
    return dir.getChildFile (name);
}

juce::File writeTemp (const juce::String& name, const std::vector<juce::uint8>& bytes)
{
    auto f = tempFile (name);
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}

Note makeNote (std::int64_t pos, std::int64_t len, int channel, int key, float vel, int group = 0)
{
    Note n;
    n.position = pos;
    n.length = len;
    n.channel = channel;
    n.key = key;
    n.velocity = vel;
    n.colourGroup = group;
    return n;
}
} // namespace

TEST (MidiImport, DivisionScalesToSongTicks)
{
    // division 96: a note at tick 96 lands on beat 2 (960); its note-off 48 ticks later
    auto bytes = smf (0, 96, { { 0x60, 0x90, 60, 100, 0x30, 0x80, 60, 0 } });
    juce::String error;
    auto parsed = midiimport::parseNotes (writeTemp ("div96.mid", bytes), error);
    ASSERT_TRUE (parsed) << error;
    ASSERT_EQ (parsed->tracks.size(), 1u);
    EXPECT_EQ (parsed->tracks[0][0].position, 960);
    EXPECT_EQ (parsed->tracks[0][0].length, 480);

    auto raw = midiimport::parseMemory (bytes.data(), bytes.size(), error);
    ASSERT_TRUE (raw);
    ASSERT_EQ (raw->events.size(), 2u);
    EXPECT_EQ (raw->events[0].tick, 960);
    EXPECT_EQ (raw->events[0].status, 0x90);
    EXPECT_EQ (raw->events[1].tick, 1440);

    auto fine = smf (0, 480, { { 0x01, 0x90, 60, 100, 0x00, 0x80, 60, 0 } });
    raw = midiimport::parseMemory (fine.data(), fine.size(), error);
    ASSERT_TRUE (raw);
    EXPECT_EQ (raw->events[0].tick, 2);
}

TEST (MidiImport, SmpteDivisionAndRiffWrapper)
{
    // 25 fps, 40 ticks a frame: 1000 ticks a second; at 120 BPM one second is 1920 song ticks
    auto bytes = smf (0, (int) (juce::uint16) (((-25) << 8) | 40), { { 0x87, 0x68, 0x90, 60, 100, 0x83, 0x74, 0x80, 60, 0 } });
    juce::String error;
    auto raw = midiimport::parseMemory (bytes.data(), bytes.size(), error);
    ASSERT_TRUE (raw) << error;
    ASSERT_EQ (raw->events.size(), 2u);
    EXPECT_EQ (raw->events[0].tick, 1920);
    EXPECT_EQ (raw->events[1].tick, 1920 + 960);

    std::vector<juce::uint8> riff { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0 };
    auto inner = smf (0, 96, { { 0x00, 0x90, 60, 100 } });
    riff.insert (riff.end(), inner.begin(), inner.end());
    raw = midiimport::parseMemory (riff.data(), riff.size(), error);
    ASSERT_TRUE (raw);
    EXPECT_EQ (raw->events.size(), 1u);
}

TEST (MidiImport, NoteLengthsVelocityAndChannel)
{
    // note-on with no note-off; a note ending at its own tick; channel 10 velocity 127; vel 64
    auto bytes = smf (0, 960, { { 0x00, 0x90, 60, 64,              // open forever
                                  0x00, 0x99, 62, 127, 0x00, 0x89, 62, 0, // zero length
                                  0x00, 0x90, 64, 0,               // velocity 0: a note-off, no note
                                  0x00, 0x90, 65, 90, 0x01, 0x80, 65, 0 } }); // ends one tick later
    juce::String error;
    auto parsed = midiimport::parseNotes (writeTemp ("lengths.mid", bytes), error);
    ASSERT_TRUE (parsed) << error;
    const auto& notes = parsed->tracks[0];
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[2].length, 1);
    EXPECT_EQ (notes[0].key, 60);
    EXPECT_EQ (notes[0].length, 240);
    EXPECT_FLOAT_EQ (notes[0].velocity, 64.0f / 127.0f);
    EXPECT_EQ (notes[1].key, 62);
    EXPECT_EQ (notes[1].length, 1);
    EXPECT_FLOAT_EQ (notes[1].velocity, 1.0f);
    EXPECT_EQ (notes[1].colourGroup, 9);
}

TEST (MidiImport, TempoAndSignatureRules)
{
    struct Case
    {
        std::vector<juce::uint32> tempos; // microseconds per quarter
        double bpm;
    };
    const std::vector<Case> cases {
        { { 500000, 666667 }, 90.0 },   // 120 then 90: 120 does not fix the tempo
        { { 600000, 428571 }, 100.0 },  // 100 then 140: the first other than 120 wins
        { { 6000000 }, 20.0 },          // 10 BPM clamps to 20
        { { 50000 }, 999.0 },           // 1200 BPM clamps to 999
    };
    for (auto& c : cases)
    {
        std::vector<juce::uint8> track;
        for (auto t : c.tempos)
            track.insert (track.end(), { 0x00, 0xff, 0x51, 0x03, (juce::uint8) (t >> 16), (juce::uint8) (t >> 8), (juce::uint8) t });
        track.insert (track.end(), { 0x00, 0xff, 0x58, 0x04, 6, 3, 24, 8, 0x00, 0xff, 0x58, 0x04, 3, 2, 24, 8 });
        track.insert (track.end(), { 0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0 });
        auto bytes = smf (0, 96, { track });
        juce::String error;
        auto raw = midiimport::parseMemory (bytes.data(), bytes.size(), error);
        ASSERT_TRUE (raw);
        EXPECT_NEAR (raw->bpm, c.bpm, 0.01);
        EXPECT_EQ (raw->numerator, 6);
        EXPECT_EQ (raw->denominator, 8);
    }
}

TEST (MidiImport, SongFromTracksSkipsTracksWithoutNotes)
{
    std::vector<juce::uint8> conductor { 0x00, 0xff, 0x03, 0x04, 'C', 'o', 'n', 'd', 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 };
    std::vector<juce::uint8> named { 0x00, 0xff, 0x03, 0x04, 'B', 'a', 's', 's', 0x00, 0x90, 40, 100, 0x60, 0x80, 40, 0 };
    std::vector<juce::uint8> unnamed { 0x00, 0x90, 70, 100, 0x60, 0x80, 70, 0 };
    auto file = writeTemp ("Song Name.mid", smf (1, 96, { conductor, named, unnamed }));
    juce::String error;
    auto song = importMidiFileAsSong (file, error);
    ASSERT_TRUE (song) << error;
    ASSERT_EQ (song->channels.size(), 2u);
    EXPECT_EQ (song->channels[0].name, "Bass");
    EXPECT_EQ (song->channels[1].name, "MIDI 2");
    EXPECT_EQ (song->channels[0].mixer, 1);
    EXPECT_EQ (song->channels[1].mixer, 2);
    EXPECT_FLOAT_EQ (song->channels[0].volume, 0.6f);
    EXPECT_EQ (song->mixer.size(), 17u);
    ASSERT_EQ (song->patterns.size(), 1u);
    EXPECT_EQ (song->patterns[0].name, "Song Name");
    EXPECT_EQ (song->patterns[0].notes.size(), 2u);
    EXPECT_EQ (song->beatsPerBar, 4);

    auto raw = midiimport::parseFile (file, error);
    ASSERT_TRUE (raw);
    EXPECT_EQ (raw->trackNames, (std::vector<std::string> { "Cond", "Bass", "" }));
}

TEST (MidiImport, TwentyTracksGrowTheMixer)
{
    std::vector<std::vector<juce::uint8>> tracks;
    for (int i = 0; i < 20; ++i)
        tracks.push_back ({ 0x00, 0x90, (juce::uint8) (40 + i), 100, 0x60, 0x80, (juce::uint8) (40 + i), 0 });
    juce::String error;
    auto song = importMidiFileAsSong (writeTemp ("twenty.mid", smf (1, 96, tracks)), error);
    ASSERT_TRUE (song) << error;
    ASSERT_EQ (song->channels.size(), 20u);
    EXPECT_EQ (song->channels[19].mixer, 20);
    EXPECT_EQ (song->mixer.size(), 21u);
    EXPECT_EQ (song->mixer[20].name, "Insert 20");
}

TEST (MidiImport, Failures)
{
    juce::String error;
    EXPECT_FALSE (midiimport::parseMemory (nullptr, 0, error));
    EXPECT_EQ (error, "not a valid MIDI file");

    error.clear();
    EXPECT_FALSE (importMidiFileAsSong (tempFile ("missing.mid"), error));
    EXPECT_EQ (error, "not a valid MIDI file");

    error.clear();
    auto noNotes = smf (0, 96, { { 0x00, 0xb0, 7, 100 } });
    EXPECT_FALSE (importMidiFileAsSong (writeTemp ("nonotes.mid", noNotes), error));
    EXPECT_EQ (error, "the file has no notes");
}

TEST (MidiImport, RandomAndTruncatedBytesNeverCrash)
{
    Song s;
    s.channels.resize (3);
    s.patterns.resize (1);
    for (int i = 0; i < 200; ++i)
        s.patterns[0].notes.push_back (makeNote (i * 120, 100 + i, i % 3, 30 + i % 60, 0.5f, i % 16));
    auto valid = midifile::sequenceFromNotes (s, s.patterns[0].notes, "Lead");
    const auto* base = static_cast<const juce::uint8*> (valid.getData());
    std::vector<juce::uint8> bytes (base, base + valid.getSize());

    std::mt19937 rng (1234);
    juce::String error;
    // Every road: both readers, and the pairing of the import window in both of its modes.
    auto readAll = [&] (const std::vector<juce::uint8>& data, size_t size, bool alsoAsFile)
    {
        if (auto raw = midiimport::parseMemory (data.data(), size, error))
        {
            midiimport::Options options;
            (void) midiimport::groupNotes (*raw, options);
            options.zeroVelocityNotes = true;
            options.perTrack = true;
            (void) midiimport::groupNotes (*raw, options);
        }
        if (alsoAsFile)
        {
            const auto file = tempFile ("fuzz.mid");
            file.replaceWithData (data.data(), size);
            (void) midiimport::parseNotes (file, error);
        }
    };
    for (size_t len = 0; len <= bytes.size(); len += 7)
        readAll (bytes, len, true);

    for (int round = 0; round < 400; ++round)
    {
        auto mutated = bytes;
        const int flips = 1 + (int) (rng() % 16);
        for (int k = 0; k < flips; ++k)
            mutated[rng() % mutated.size()] = (juce::uint8) rng();
        readAll (mutated, mutated.size(), round % 4 == 0);
    }

    for (int round = 0; round < 200; ++round)
    {
        std::vector<juce::uint8> junk (rng() % 300);
        for (auto& b : junk)
            b = (juce::uint8) rng();
        if (junk.size() > 14 && round % 2 == 0)
        {
            auto head = smf (1, 96, {});
            std::copy (head.begin(), head.end(), junk.begin());
            junk[11] = 2; // claims two tracks
        }
        readAll (junk, junk.size(), round % 4 == 0);
    }

    // Short meta events must not read past their data.
    auto shortMeta = smf (0, 96, { { 0x00, 0xff, 0x51, 0x01, 0x07, 0x00, 0xff, 0x58, 0x01, 0xff, 0x00, 0xff, 0x58, 0x02, 4, 200,
                                     0x00, 0x90, 60, 100 } });
    auto raw = midiimport::parseMemory (shortMeta.data(), shortMeta.size(), error);
    ASSERT_TRUE (raw);
    EXPECT_DOUBLE_EQ (raw->bpm, 120.0);
    EXPECT_EQ (raw->numerator, 0);
}

TEST (MidiExport, MappingOfNotesAndTempo)
{
    Song s;
    s.bpm = 130.0;
    s.beatsPerBar = 3;
    s.channels.resize (6);
    s.channels[2].name = "Two";
    s.channels[5].name = "Five";
    s.patterns.resize (1);
    auto& notes = s.patterns[0].notes;
    notes.push_back (makeNote (0, 0, 5, 60, 1.0f, 15));
    notes.push_back (makeNote (10, 480, 2, 61, 0.5f, 9));
    notes.push_back (makeNote (20, 480, 2, 62, 0.0f));
    notes.push_back (makeNote (30, 480, 7, 63, 0.8f));
    notes[2].muted = true;

    auto file = tempFile ("export.mid");
    file.replaceWithText ("old content that must go");
    juce::String error;
    ASSERT_TRUE (exportPatternAsMidi (s, 0, file, error)) << error;

    juce::MidiFile midi;
    juce::FileInputStream in (file);
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_EQ (midi.getTimeFormat(), 960);
    ASSERT_EQ (midi.getNumTracks(), 4);

    const auto* tempo = midi.getTrack (0);
    ASSERT_GE (tempo->getNumEvents(), 2);
    EXPECT_NEAR (tempo->getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.461538, 1e-9);
    int num = 0, den = 0;
    tempo->getEventPointer (1)->message.getTimeSignatureInfo (num, den);
    EXPECT_EQ (num, 3);
    EXPECT_EQ (den, 4);

    auto nameOf = [&] (int t)
    {
        for (auto* e : *midi.getTrack (t))
            if (e->message.isTrackNameEvent())
                return e->message.getTextFromTextMetaEvent();
        return juce::String();
    };
    EXPECT_EQ (nameOf (1), "Two");
    EXPECT_EQ (nameOf (2), "Five");
    EXPECT_EQ (nameOf (3), "Channel");

    // channel 2: velocity 0.5 -> 64 on MIDI channel 10; the muted note is still written with velocity 1
    std::vector<juce::MidiMessage> ons;
    for (auto* e : *midi.getTrack (1))
        if (e->message.isNoteOn())
            ons.push_back (e->message);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].getVelocity(), 64);
    EXPECT_EQ (ons[0].getChannel(), 10);
    EXPECT_EQ (ons[1].getVelocity(), 1);

    // channel 5: a zero-length note ends one tick later, on MIDI channel 16 at velocity 127
    for (auto* e : *midi.getTrack (2))
    {
        if (e->message.isNoteOn())
        {
            EXPECT_EQ (e->message.getChannel(), 16);
            EXPECT_EQ (e->message.getVelocity(), 127);
        }
        if (e->message.isNoteOff())
        {
            EXPECT_EQ (e->message.getTimeStamp(), 1.0);
        }
    }

    EXPECT_FALSE (exportPatternAsMidi (s, 1, file, error));
    EXPECT_EQ (error, "pattern does not exist");
}

TEST (MidiExport, SequenceFromNotesLeavesOutMutedNotes)
{
    Song s;
    s.bpm = 120.0;
    s.beatsPerBar = 0;
    std::vector<Note> notes { makeNote (0, 960, 0, 60, 0.7f), makeNote (960, 960, 0, 62, 0.7f) };
    notes[1].muted = true;
    auto block = midifile::sequenceFromNotes (s, notes, "Clip");
    juce::MidiFile midi;
    juce::MemoryInputStream in (block, false);
    ASSERT_TRUE (midi.readFrom (in));
    ASSERT_EQ (midi.getNumTracks(), 2);
    EXPECT_DOUBLE_EQ (midi.getTrack (0)->getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5);
    int num = 0, den = 0;
    midi.getTrack (0)->getEventPointer (1)->message.getTimeSignatureInfo (num, den);
    EXPECT_EQ (num, 1);
    int ons = 0;
    for (auto* e : *midi.getTrack (1))
        ons += e->message.isNoteOn() ? 1 : 0;
    EXPECT_EQ (ons, 1);
}

TEST (MidiExport, ExportThenImportGivesTheSameNotes)
{
    Song s;
    s.bpm = 137.5;
    s.channels.resize (3);
    s.channels[0].name = "Kick";
    s.channels[1].name = "Bass";
    s.channels[2].name = "Lead";
    s.patterns.resize (1);
    std::mt19937 rng (7);
    for (int i = 0; i < 300; ++i)
    {
        const int ch = i % 3;
        // one channel never overlaps itself on a key: keys are spread by index
        s.patterns[0].notes.push_back (makeNote ((std::int64_t) i * 240 + (rng() % 100), 2 + (rng() % 230), ch,
                                                 20 + (i % 90), (float) (1 + rng() % 127) / 127.0f, ch * 3));
    }
    s.patterns[0].sortNotes();

    auto file = tempFile ("roundtrip.mid");
    juce::String error;
    ASSERT_TRUE (exportPatternAsMidi (s, 0, file, error)) << error;
    auto back = importMidiFileAsSong (file, error);
    ASSERT_TRUE (back) << error;
    EXPECT_NEAR (back->bpm, s.bpm, 0.01);
    ASSERT_EQ (back->channels.size(), 3u);
    EXPECT_EQ (back->channels[1].name, "Bass");

    const auto& a = s.patterns[0].notes;
    const auto& b = back->patterns[0].notes;
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].position, b[i].position);
        EXPECT_EQ (a[i].length, b[i].length);
        EXPECT_EQ (a[i].key, b[i].key);
        EXPECT_EQ (a[i].channel, b[i].channel);
        EXPECT_EQ (a[i].colourGroup, b[i].colourGroup);
        EXPECT_NEAR (a[i].velocity, b[i].velocity, 0.5f / 127.0f);
    }
}

TEST (MidiExport, UnwritableTargetReportsThePath)
{
    Song s;
    s.patterns.resize (1);
    auto file = tempFile ("no-such-folder").getChildFile ("x").getChildFile ("out.mid");
    juce::String error;
    EXPECT_FALSE (exportPatternAsMidi (s, 0, file, error));
    EXPECT_EQ (error, "could not write " + file.getFullPathName());
}

TEST (MidiExport, PlayedSongRepeatsLoopingClipsAndSkipsMutedNotes)
{
    Song s;
    s.channels.resize (2);
    s.channels[1].name = "Bass";
    s.patterns.resize (2);
    s.patterns[0].length = 960;
    s.patterns[0].notes = { makeNote (0, 240, 1, 40, 0.5f), makeNote (480, 960, 1, 43, 0.5f), makeNote (240, 240, 0, 50, 0.5f) };
    s.patterns[0].notes[2].muted = true;
    s.patterns[1].notes = { makeNote (0, 100, 0, 70, 0.5f) };
    Clip clip;
    clip.pattern = 0;
    clip.start = 1920;
    clip.length = 1700; // plays the pattern once and most of a second time
    clip.channel = -1;
    clip.automation = -1;
    s.playlist = { clip };
    s.mode = 1;

    const auto notes = collectPlaylistNotes (s);
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (notes[0].position, 1920);
    EXPECT_EQ (notes[1].position, 2400);
    EXPECT_EQ (notes[1].length, 960); // ends inside the clip: kept whole
    EXPECT_EQ (notes[2].position, 2880);
    EXPECT_EQ (notes[3].position, 3360);
    EXPECT_EQ (notes[3].length, 1920 + 1700 - 3360);

    auto file = tempFile ("played.mid");
    juce::String error;
    ASSERT_TRUE (writeMidiForPattern (s, file, error)) << error;
    auto back = importMidiFileAsSong (file, error);
    ASSERT_TRUE (back) << error;
    ASSERT_EQ (back->channels.size(), 1u);
    EXPECT_EQ (back->channels[0].name, "Bass");
    EXPECT_EQ (back->patterns[0].notes.size(), 4u);

    s.mode = 0; // pattern mode: the current pattern's notes
    s.currentPattern = 1;
    EXPECT_EQ (collectPlaylistNotes (s).size(), 1u);
}

namespace
{
/** A note as a file carries it: position, length, key, velocity byte, MIDI channel. */
using NoteFacts = std::tuple<std::int64_t, std::int64_t, int, int, int>;

std::vector<NoteFacts> factsOf (const std::vector<Note>& notes, bool withColourGroup = true)
{
    std::vector<NoteFacts> out;
    for (const auto& n : notes)
        out.emplace_back (n.position, n.length, n.key, (int) std::nearbyint (n.velocity * 127.0f), withColourGroup ? n.colourGroup : 0);
    std::sort (out.begin(), out.end());
    return out;
}

/** The notes of a file opened as a project, and imported through the import window's road
    (which keeps no MIDI channel in the notes, so neither list holds one). */
std::pair<std::vector<NoteFacts>, std::vector<NoteFacts>> notesOnBothRoads (const juce::File& file)
{
    juce::String error;
    std::vector<NoteFacts> opened, imported;
    if (auto song = importMidiFileAsSong (file, error))
        opened = factsOf (song->patterns[0].notes, false);

    Song song;
    midiimport::Options options;
    options.newProject = true;
    options.perTrack = true;
    if (midiimport::importIntoSong (song, file, options, error))
        imported = factsOf (song.patterns.back().notes, false);
    return { opened, imported };
}

std::vector<juce::uint8> tempoEvent (juce::uint8 delta, juce::uint32 micros)
{
    return { delta, 0xff, 0x51, 0x03, (juce::uint8) (micros >> 16), (juce::uint8) (micros >> 8), (juce::uint8) micros };
}
} // namespace

TEST (MidiImport, BothRoadsPairNotesAlike)
{
    // Division 480: one file tick is two song ticks. Velocity bytes compared as 0..127.
    struct Case
    {
        const char* name;
        std::vector<juce::uint8> track;
        std::vector<std::pair<std::int64_t, std::int64_t>> spans; // position, length
        // The import into a song closes the oldest open note of a key first, so overlapping notes
        // of one key keep both note-offs there; empty where both roads agree.
        std::vector<std::pair<std::int64_t, std::int64_t>> importSpans = {};
    };
    const Case cases[] = {
        { "a zero-length note before a later one of the key",
          { 0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0, 0x83, 0x60, 0x90, 60, 100, 0x78, 0x80, 60, 0 },
          { { 0, 1 }, { 960, 240 } } },
        { "the next note-on written before the last note-off of the same tick",
          { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x90, 60, 100, 0x00, 0x80, 60, 0, 0x83, 0x60, 0x80, 60, 0 },
          { { 0, 960 }, { 960, 960 } } },
        { "a note-on ends the open note of its key",
          { 0x00, 0x90, 60, 100, 0x81, 0x70, 0x90, 60, 100, 0x81, 0x70, 0x80, 60, 0, 0x81, 0x70, 0x80, 60, 0 },
          { { 0, 480 }, { 480, 480 } },
          { { 0, 960 }, { 480, 960 } } },
        { "a note-on of velocity 0 ends a note",
          { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x90, 60, 0 },
          { { 0, 960 } } },
        { "a note without an end lasts one step",
          { 0x00, 0x90, 60, 100 },
          { { 0, 240 } } },
        { "two zero-length notes of one tick",
          { 0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0, 0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0, 0x78, 0x90, 60, 100, 0x78, 0x80, 60, 0 },
          { { 0, 1 }, { 0, 1 }, { 240, 240 } } },
    };
    for (const auto& c : cases)
    {
        const auto file = writeTemp ("pairs.mid", smf (0, 480, { c.track }));
        const auto [opened, imported] = notesOnBothRoads (file);
        std::vector<std::pair<std::int64_t, std::int64_t>> spans;
        for (const auto& n : opened)
            spans.emplace_back (std::get<0> (n), std::get<1> (n));
        EXPECT_EQ (spans, c.spans) << c.name;
        if (c.importSpans.empty())
        {
            EXPECT_EQ (imported, opened) << c.name;
            continue;
        }
        std::vector<std::pair<std::int64_t, std::int64_t>> importedSpans;
        for (const auto& n : imported)
            importedSpans.emplace_back (std::get<0> (n), std::get<1> (n));
        EXPECT_EQ (importedSpans, c.importSpans) << c.name;
    }
}

TEST (MidiImport, RandomFilesGiveTheSameNotesOnBothRoads)
{
    // Few keys and ticks, so that notes meet and end at their own tick in every order; notes of
    // one key never overlap (there the two roads close different notes by design), but stray
    // note-offs and zero-length notes come often.
    std::mt19937 rng (2024);
    for (int round = 0; round < 60; ++round)
    {
        std::vector<juce::uint8> track;
        bool open[3] = {};
        for (int i = 0; i < 80; ++i)
        {
            track.push_back ((juce::uint8) (rng() % 4 == 0 ? 1 + rng() % 60 : 0));
            const auto k = rng() % 3;
            const auto key = (juce::uint8) (60 + k);
            const auto kind = rng() % 3;
            if (open[k] || kind == 0)
            {
                if (kind == 1)
                    track.insert (track.end(), { 0x90, key, 0 });
                else
                    track.insert (track.end(), { 0x80, key, 0 });
                open[k] = false;
            }
            else
            {
                track.insert (track.end(), { 0x90, key, (juce::uint8) (1 + rng() % 127) });
                open[k] = true;
            }
        }
        const auto [opened, imported] = notesOnBothRoads (writeTemp ("random-pairs.mid", smf (0, 96, { track })));
        ASSERT_EQ (imported, opened) << round;
    }
}

TEST (MidiImport, DataBytesAboveTheMidiRangeReadAsTheLoudest)
{
    // Velocity byte 0xCC, as some files ship, and 0x80, which must not turn the note-on into a note-off.
    const auto file = writeTemp ("loud.mid", smf (0, 96, { { 0x00, 0x90, 60, 0xcc, 0x60, 0x80, 60, 0, 0x00, 0x90, 62, 0x80, 0x60, 0x80, 62, 0 } }));
    const auto [opened, imported] = notesOnBothRoads (file);
    ASSERT_EQ (opened.size(), 2u);
    ASSERT_EQ (imported.size(), 2u);
    for (const auto* notes : { &opened, &imported })
        for (const auto& n : *notes)
        {
            EXPECT_EQ (std::get<1> (n), 960);
            EXPECT_EQ (std::get<3> (n), 127);
        }

    juce::String error;
    Song song;
    midiimport::Options options;
    options.newProject = true;
    ASSERT_TRUE (midiimport::importIntoSong (song, file, options, error)) << error;
    for (const auto& n : song.patterns.back().notes)
        EXPECT_FLOAT_EQ (n.velocity, 1.0f);
}

TEST (MidiImport, TempoIsTheOneInForceAtTickZero)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<juce::uint8>> tracks;
        double bpm;
    };
    auto join = [] (std::vector<std::vector<juce::uint8>> parts)
    {
        std::vector<juce::uint8> out;
        for (auto& p : parts)
            out.insert (out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<juce::uint8> note { 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0 };
    const Case cases[] = {
        { "120 at the start, 90 a beat later", { join ({ tempoEvent (0, 500000), tempoEvent (0x60, 666667), note }) }, 120.0 },
        { "120 and 90 both at the start", { join ({ tempoEvent (0, 500000), tempoEvent (0, 666667), note }) }, 90.0 },
        { "90 at the start in the second track, 120 in the first", { join ({ tempoEvent (0, 500000) }), join ({ tempoEvent (0, 666667), note }) }, 90.0 },
        { "no tempo at the start", { join ({ note, tempoEvent (0, 666667) }) }, 120.0 },
    };
    for (const auto& c : cases)
    {
        const auto bytes = smf (1, 96, c.tracks);
        juce::String error;
        const auto raw = midiimport::parseMemory (bytes.data(), bytes.size(), error);
        ASSERT_TRUE (raw) << c.name;
        EXPECT_NEAR (raw->bpm, c.bpm, 0.01) << c.name;
        const auto song = importMidiFileAsSong (writeTemp ("tempo.mid", bytes), error);
        ASSERT_TRUE (song) << c.name << ": " << error;
        EXPECT_NEAR (song->bpm, c.bpm, 0.01) << c.name;
    }
}

TEST (MidiImport, TrackNamesThatAreNotUtf8ReadAsLatin1)
{
    const std::pair<std::vector<juce::uint8>, const char*> cases[] = {
        { { 'C', 'a', 'f', 0xe9 }, "Caf\xc3\xa9" },                  // Latin-1
        { { 'C', 'a', 'f', 0xc3, 0xa9 }, "Caf\xc3\xa9" },            // UTF-8 stays as it is
        { { 0xc4, 'r', 'g', 'e', 'r', ' ', 0xa7, '1' }, "\xc3\x84rger \xc2\xa7" "1" },
    };
    for (const auto& [name, expected] : cases)
    {
        std::vector<juce::uint8> track { 0x00, 0xff, 0x03, (juce::uint8) name.size() };
        track.insert (track.end(), name.begin(), name.end());
        track.insert (track.end(), { 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0 });
        const auto bytes = smf (0, 96, { track });
        juce::String error;
        const auto raw = midiimport::parseMemory (bytes.data(), bytes.size(), error);
        ASSERT_TRUE (raw);
        EXPECT_EQ (raw->trackNames[0], std::string (expected));
        const auto song = importMidiFileAsSong (writeTemp ("names.mid", bytes), error);
        ASSERT_TRUE (song) << error;
        EXPECT_EQ (song->channels[0].name, std::string (expected));
    }
}

TEST (MidiExport, OverlappingNotesOfOneKeyComeBack)
{
    // Of two overlapping notes of one key and MIDI channel, the earlier ends where the later starts.
    struct Case
    {
        const char* name;
        std::vector<Note> notes;
        std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    };
    const Case cases[] = {
        { "the later starts inside the earlier and ends after it", { makeNote (0, 600, 0, 60, 0.5f), makeNote (400, 500, 0, 60, 0.5f) }, { { 0, 400 }, { 400, 500 } } },
        { "the later ends with the earlier", { makeNote (0, 1000, 0, 60, 0.5f), makeNote (600, 400, 0, 60, 0.5f) }, { { 0, 600 }, { 600, 400 } } },
        { "the later lies inside the earlier", { makeNote (0, 1000, 0, 60, 0.5f), makeNote (200, 200, 0, 60, 0.5f) }, { { 0, 200 }, { 200, 200 } } },
        { "both start together", { makeNote (0, 500, 0, 60, 0.5f), makeNote (0, 300, 0, 60, 0.5f) }, { { 0, 1 }, { 0, 300 } } },
        { "adjacent notes", { makeNote (0, 480, 0, 60, 0.5f), makeNote (480, 480, 0, 60, 0.5f) }, { { 0, 480 }, { 480, 480 } } },
        { "a zero-length note touching the next", { makeNote (0, 0, 0, 60, 0.5f), makeNote (1, 100, 0, 60, 0.5f) }, { { 0, 1 }, { 1, 100 } } },
        { "other colour groups do not cut", { makeNote (0, 1000, 0, 60, 0.5f, 0), makeNote (600, 400, 0, 60, 0.5f, 1) }, { { 0, 1000 }, { 600, 400 } } },
    };
    for (const auto& c : cases)
    {
        Song s;
        s.channels.resize (1);
        s.patterns.resize (1);
        s.patterns[0].notes = c.notes;
        const auto file = tempFile ("overlap.mid");
        juce::String error;
        ASSERT_TRUE (exportPatternAsMidi (s, 0, file, error)) << c.name << ": " << error;
        const auto back = importMidiFileAsSong (file, error);
        ASSERT_TRUE (back) << c.name << ": " << error;
        std::vector<std::pair<std::int64_t, std::int64_t>> spans;
        for (const auto& n : back->patterns[0].notes)
            spans.emplace_back (n.position, n.length);
        EXPECT_EQ (spans, c.spans) << c.name;
    }
}

TEST (MidiExport, RandomOverlappingNotesComeBackCutAtTheNextStart)
{
    std::mt19937 rng (99);
    Song s;
    s.channels.resize (2);
    s.patterns.resize (1);
    for (int i = 0; i < 400; ++i)
        s.patterns[0].notes.push_back (makeNote (rng() % 20000, rng() % 3000, (int) (rng() % 2), 60 + (int) (rng() % 3),
                                                 (float) (1 + rng() % 127) / 127.0f, (int) (rng() % 2)));
    s.patterns[0].sortNotes();

    // What should come back: per song channel, MIDI channel and key, in start order, each note
    // cut at the start of the next.
    std::map<std::tuple<int, int, int>, std::vector<Note>> byVoice;
    for (const auto& n : s.patterns[0].notes)
        byVoice[{ n.channel, n.colourGroup, n.key }].push_back (n);
    std::vector<NoteFacts> expected;
    for (auto& [voice, notes] : byVoice)
        for (size_t i = 0; i < notes.size(); ++i)
        {
            auto end = notes[i].position + std::max<std::int64_t> (notes[i].length, 1);
            if (i + 1 < notes.size())
                end = std::min (end, notes[i + 1].position);
            notes[i].length = std::max<std::int64_t> (end - notes[i].position, 1);
            expected.push_back (factsOf ({ notes[i] })[0]);
        }
    std::sort (expected.begin(), expected.end());

    const auto file = tempFile ("random-overlap.mid");
    juce::String error;
    ASSERT_TRUE (exportPatternAsMidi (s, 0, file, error)) << error;
    const auto back = importMidiFileAsSong (file, error);
    ASSERT_TRUE (back) << error;
    EXPECT_EQ (factsOf (back->patterns[0].notes), expected);
    const auto [opened, imported] = notesOnBothRoads (file);
    EXPECT_EQ (imported, opened);
}

TEST (MidiExport, OpeningAndExportingAgainKeepsTheNotes)
{
    // A file with every pairing case the readers know, opened, exported and opened again.
    const std::vector<juce::uint8> lead { 0x00, 0xff, 0x03, 0x04, 'L', 'e', 'a', 'd',
                                          0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0,              // zero length
                                          0x00, 0x91, 64, 90, 0x60, 0x91, 64, 80, 0x00, 0x81, 64, 0, // next on before last off
                                          0x00, 0x90, 60, 70, 0x30, 0x90, 60, 60,              // a note-on ends the note before
                                          0x30, 0x80, 60, 0, 0x00, 0x81, 64, 0,
                                          0x00, 0x99, 36, 0xcc };                              // loud and endless
    const std::vector<juce::uint8> bass { 0x00, 0x92, 40, 100, 0x81, 0x40, 0x92, 40, 0 };
    const auto first = writeTemp ("first.mid", smf (1, 96, { lead, bass }));
    juce::String error;
    const auto opened = importMidiFileAsSong (first, error);
    ASSERT_TRUE (opened) << error;

    const auto second = tempFile ("second.mid");
    ASSERT_TRUE (exportPatternAsMidi (*opened, 0, second, error)) << error;
    const auto reopened = importMidiFileAsSong (second, error);
    ASSERT_TRUE (reopened) << error;
    EXPECT_EQ (factsOf (reopened->patterns[0].notes), factsOf (opened->patterns[0].notes));
    ASSERT_EQ (reopened->channels.size(), 2u);
    EXPECT_EQ (reopened->channels[0].name, "Lead");
    EXPECT_EQ (opened->patterns[0].notes.size(), 7u);
}

TEST (MidiExport, NotesPastTheLastFileTickAreRefused)
{
    Song s;
    s.channels.resize (1);
    s.patterns.resize (1);
    const auto last = lastMidiFileTick;
    EXPECT_EQ (last, 0x0fffffff) << "a delta time holds 28 bits";
    s.patterns[0].notes = { makeNote (0, 100, 0, 60, 0.5f), makeNote (last - 1000, 1000, 0, 62, 0.5f) };

    const auto file = tempFile ("far.mid");
    juce::String error;
    ASSERT_TRUE (exportPatternAsMidi (s, 0, file, error)) << error;
    auto back = importMidiFileAsSong (file, error);
    ASSERT_TRUE (back) << error;
    EXPECT_EQ (factsOf (back->patterns[0].notes), factsOf (s.patterns[0].notes)) << "the last tick a file holds is kept exactly";

    const auto before = file.loadFileAsString();
    for (const auto far : { last - 999, (std::int64_t) 1 << 31, (std::int64_t) 1 << 40 })
    {
        s.patterns[0].notes[1].position = far;
        error.clear();
        EXPECT_FALSE (exportPatternAsMidi (s, 0, file, error)) << far;
        EXPECT_TRUE (error.contains (juce::String (far))) << error;
        EXPECT_EQ (file.loadFileAsString(), before) << "a refused export leaves the file as it was";
        EXPECT_FALSE (writeMidiForPattern (s, file, error));
    }

    // The clipboard's bytes cannot be refused: the note is cut at the last tick, with a warning.
    juce::String warning;
    midifile::sequenceFromNotes (s, { s.patterns[0].notes[0] }, "Clip", &warning);
    EXPECT_TRUE (warning.isEmpty()) << warning;
    const auto block = midifile::sequenceFromNotes (s, s.patterns[0].notes, "Clip", &warning);
    EXPECT_TRUE (warning.contains ("cut")) << warning;
    const auto raw = midiimport::parseMemory (block.getData(), block.getSize(), error);
    ASSERT_TRUE (raw) << error;
    ASSERT_EQ (raw->events.size(), 4u);
    EXPECT_EQ (raw->events.back().tick, lastMidiFileTick);
}
