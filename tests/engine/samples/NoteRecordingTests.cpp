#include "engine/samples/NoteRecording.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Song patternSong()
{
    Song song;
    song.patterns.resize (1);
    song.channels.resize (2);
    song.currentPattern = 0;
    song.mode = 0;
    return song;
}

RecordedNoteEvent on (double tick, int key = 60) { return { tick, 0, key, 0.8f, true }; }
RecordedNoteEvent off (double tick, int key = 60) { return { tick, 0, key, 0.0f, false }; }
} // namespace

TEST (NoteRecording, PairsNotesWithMinimumLengthAndRetriggers)
{
    auto song = patternSong();
    NoteRecorder r;
    r.reset (3840);
    r.record (song, on (1000));
    r.record (song, off (1010));
    auto notes = r.takeNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].position, 1000);
    EXPECT_EQ (notes[0].length, 30);
    EXPECT_TRUE (r.takeNotes().empty());

    r.record (song, on (0));
    r.record (song, on (480));
    notes = r.takeNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].length, 480);
    EXPECT_EQ (r.held.size(), 1u);
    r.flush (song, 960);
    EXPECT_FALSE (r.active);
    EXPECT_EQ (r.takeNotes()[0].length, 480);
}

TEST (NoteRecording, CountInCatch)
{
    RecordingCatch c;
    c.recordStart = 3840;
    c.window = 60;
    c.songMode = false;
    c.shift = 3840;
    auto e = on (3800);
    EXPECT_TRUE (c.filter (e));
    EXPECT_EQ (e.tick, 3840);
    auto o = off (3830);
    EXPECT_TRUE (c.filter (o));
    EXPECT_EQ (o.tick, 3870);
    auto early = on (3700);
    EXPECT_TRUE (c.filter (early));
    EXPECT_EQ (early.tick, 7540);

    c.songMode = true;
    c.moved.clear();
    auto songEarly = on (3700);
    EXPECT_TRUE (c.filter (songEarly));
    EXPECT_EQ (songEarly.tick, 3700);
    auto negative = on (-100);
    EXPECT_FALSE (c.filter (negative));

    RecordingClock clock { 1000.0, 5000.0, 2.0, true };
    EXPECT_EQ (clock.tickFor (5400.0, 0.0), 1500.0);
    EXPECT_EQ (roundUpToMultiple (0, 3840), 3840);
    EXPECT_EQ (roundUpToMultiple (3841, 3840), 7680);
}

TEST (NoteRecording, QuantiseReplaceAndStepSequencer)
{
    struct Case
    {
        NoteQuantise q;
        int64_t pos, len, expectPos, expectLen;
    };
    for (auto c : { Case { { 240, true, 1, false }, 130, 100, 240, 240 }, Case { { 240, true, 0, false }, 130, 100, 240, 1 },
                    Case { { 0, true, 0, true }, 119, 50, 0, 240 }, Case { { 0, true, 0, true }, 120, 50, 240, 240 } })
    {
        auto song = patternSong();
        NoteRecorder r;
        Note n;
        n.position = c.pos;
        n.length = c.len;
        std::vector<int> replaced;
        addRecordedNotes (song, r, { n }, false, c.q, replaced, false, true);
        ASSERT_EQ (song.patterns[0].notes.size(), 1u);
        EXPECT_EQ (song.patterns[0].notes[0].position, c.expectPos);
        EXPECT_EQ (song.patterns[0].notes[0].length, c.expectLen);
    }

    auto song = patternSong();
    Note existing;
    existing.channel = 1;
    song.patterns[0].notes = { existing, existing };
    std::vector<int> replaced;
    NoteRecorder r;
    Note played;
    played.channel = 1;
    played.position = 960;
    addRecordedNotes (song, r, { played }, true, {}, replaced, false, true);
    EXPECT_EQ (song.patterns[0].notes.size(), 1u);
    addRecordedNotes (song, r, { played }, true, {}, replaced, false, true);
    EXPECT_EQ (song.patterns[0].notes.size(), 2u); // cleared once per pass
}

TEST (NoteRecording, SongModeAddsAPatternClipAtTheBar)
{
    auto song = patternSong();
    song.mode = 1;
    Clip other;
    other.kind = Clip::patternClip;
    other.pattern = 5;
    other.start = 0;
    other.length = 3840 * 4;
    other.track = 0;
    song.playlist.push_back (other);
    song.patterns.resize (6);
    NoteRecorder r;
    r.reset (3840);
    r.record (song, on (2 * 3840 + 100));
    r.record (song, off (2 * 3840 + 500));
    auto notes = r.takeNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (r.clipOrigin, 7680);
    std::vector<int> replaced;
    addRecordedNotes (song, r, notes, false, {}, replaced, true, true);
    ASSERT_EQ (song.playlist.size(), 2u);
    EXPECT_EQ (song.playlist[1].pattern, 0);
    EXPECT_EQ (song.playlist[1].start, 7680);
    EXPECT_EQ (song.playlist[1].track, 1);
    EXPECT_EQ (song.patterns[0].notes[0].position, 100);
}

TEST (NoteRecording, CaptureTakesOnlyTheLastPhrase)
{
    auto song = patternSong();
    song.bpm = 120.0;
    std::vector<CapturedNote> ring;
    for (double t : { 0.0, 500.0, 10000.0 })
    {
        CapturedNote n;
        n.start = t;
        n.end = t + 250.0;
        n.channel = 0;
        n.key = 60;
        ring.push_back (n);
    }
    CaptureRequest request;
    request.since = -1.0;
    request.now = 20000.0;
    request.maxGap = 4 * 2 * 60000.0 / 120.0;
    auto phrase = selectPhrase (song, ring, request);
    ASSERT_EQ (phrase.size(), 1u);
    EXPECT_EQ (phrase[0].start, 10000.0);
    auto result = addCapturedNotes (song, ring, request);
    EXPECT_EQ (result.noteCount, 1);
    EXPECT_EQ (result.latestOnTime, 10000.0);
    EXPECT_FALSE (result.wasPlaying);
    ASSERT_EQ (song.patterns[0].notes.size(), 1u);
    EXPECT_EQ (song.patterns[0].notes[0].position, 0);
    EXPECT_EQ (song.patterns[0].notes[0].length, 480); // 250 ms at 120 BPM
}
