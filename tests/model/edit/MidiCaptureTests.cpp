#include "model/edit/MidiCapture.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (MidiCapture, RingKeepsTheNewest)
{
    MidiCapture tiny (0);
    EXPECT_EQ (tiny.entries.size(), 1u);

    MidiCapture ring (65536);
    for (int i = 0; i <= 65536; ++i)
        ring.recordNoteOn (i, 0, i % 128, 0.5f, -1.0, false);
    EXPECT_EQ (ring.count, 65536u);
    const auto notes = ring.notes();
    EXPECT_EQ (notes.front().start, 1.0);
    EXPECT_EQ (notes.back().start, 65536.0);

    ring.reset();
    EXPECT_TRUE (ring.notes().empty());
}

TEST (MidiCapture, NoteOffsCloseTheLatestHeldNote)
{
    MidiCapture ring (16);
    ring.recordNoteOn (10, 1, 60, 0.5f, 0, true);
    ring.recordNoteOn (20, 1, 60, 0.5f, 0, true);
    ring.recordNoteOff (30, 1, 60);
    EXPECT_EQ (ring.notes()[0].end, -1.0);
    EXPECT_EQ (ring.notes()[1].end, 30.0);
    ring.recordNoteOff (40, 1, 60);
    EXPECT_EQ (ring.notes()[0].end, 40.0);

    ring.recordNoteOn (100, 2, 61, 0.5f, -1, false);
    ring.recordNoteOff (50, 2, 61); // earlier than its note-on
    EXPECT_EQ (ring.notes()[2].end, 100.0);

    MidiCapture big (8192);
    big.recordNoteOn (0, 0, 1, 0.5f, -1, false);
    for (int i = 0; i < 5000; ++i)
        big.recordNoteOn (1 + i, 0, 2, 0.5f, -1, false);
    big.recordNoteOff (9000, 0, 1);
    EXPECT_EQ (big.notes()[0].end, -1.0);
}

TEST (MidiCapture, NoteTrail)
{
    NoteTrailOptions options;
    options.bpm = 120.0;
    options.beatsPerBar = 4;
    options.minutes = 5.0;
    options.minLength = 40;

    std::vector<CapturedNote> played {
        { 1000.0, 1500.0, 0, 60, 0.5f, -1.0, false },
        { 2000.0, 2010.0, 0, 200, 1.5f, -1.0, false },
        { 32000.0, 32100.0, 0, 64, 0.5f, -1.0, false },
        { 40000.0, -1.0, 0, 65, 0.5f, -1.0, false }, // still held: skipped
    };

    const auto notes = noteTrailNotes (played, options);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].position, 0);
    EXPECT_EQ (notes[0].length, 960);
    EXPECT_EQ (notes[1].position, 1920); // 2000 ms after 1000 ms
    EXPECT_EQ (notes[1].length, 40);
    EXPECT_EQ (notes[1].key, 127);
    EXPECT_EQ (notes[1].velocity, 1.0f);
    // the 30-second gap after the second note's end (1920 + 40) is cut to two bars
    EXPECT_EQ (notes[2].position, 1920 + 40 + 7680);

    options.minutes = 0.01; // 600 ms before the end of the last note
    const auto last = noteTrailNotes (played, options);
    ASSERT_EQ (last.size(), 1u);
    EXPECT_EQ (last[0].position, 0);
    EXPECT_TRUE (noteTrailNotes ({}, options).empty());
}
