#include "model/Pattern.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Note note (std::int64_t pos, std::int64_t len, int key = 60, int channel = 0)
{
    Note n;
    n.position = pos;
    n.length = len;
    n.key = key;
    n.channel = channel;
    return n;
}
} // namespace

TEST (NoteEdits, SortRemapAndRemove)
{
    Pattern p;
    p.notes = { note (480, 10, 1), note (0, 10, 2), note (240, 10, 3) };
    std::vector<int> sel { 0, -1, 7, 2 };
    p.sortNotesRemap (sel);
    EXPECT_EQ (sel, (std::vector<int> { 2, -1, 7, 1 }));
    EXPECT_EQ (p.notes[2].key, 1);

    Pattern r;
    r.notes = { note (0, 1, 0), note (1, 1, 1), note (2, 1, 2), note (3, 1, 3) };
    std::vector<int> del { 3, 1, 3 };
    r.removeNotes (del);
    EXPECT_EQ (del, (std::vector<int> { 1, 3 }));
    ASSERT_EQ (r.notes.size(), 2u);
    EXPECT_EQ (r.notes[1].key, 2);
}

TEST (NoteEdits, CopyInsertDuplicate)
{
    Pattern p;
    p.notes = { note (500, 100), note (100, 200) };
    auto copies = p.copyNotes ({ 0, 1, 9 });
    ASSERT_EQ (copies.size(), 2u);
    EXPECT_EQ (copies[0].position, 100);
    std::int64_t s, e;
    notesExtent (copies, s, e);
    EXPECT_EQ (s, 100);
    EXPECT_EQ (e, 600);

    auto added = p.insertNotes (copies, -200, 3);
    EXPECT_EQ (added, (std::vector<int> { 2, 3 }));
    EXPECT_EQ (p.notes[2].position, 0);
    EXPECT_EQ (p.notes[2].channel, 3);

    Pattern d;
    d.notes = { note (0, 240), note (3000, 1000) };
    auto dup = d.duplicateNotes ({ 0, 1 }, 4);
    ASSERT_EQ (dup.size(), 2u);
    EXPECT_EQ (d.notes[2].position, 7680); // 4000 ticks round up to two bars
    EXPECT_TRUE (d.duplicateNotesBy ({ -1 }, 240).empty());
}

TEST (NoteEdits, Quantise)
{
    Pattern p;
    p.notes = { note (130, 20), note (119, 300) };
    p.quantizeNotes ({ 0 }, 240);
    EXPECT_EQ (p.notes[0].position, 240);
    EXPECT_EQ (p.notes[0].length, 240);
    p.quantizeStarts ({ 1 }, 240);
    EXPECT_EQ (p.notes[1].position, 0);
    EXPECT_EQ (p.notes[1].length, 300);
}

TEST (NoteEdits, MoveClamped)
{
    Pattern p;
    p.notes = { note (100, 10, 120), note (200, 10, 125) };
    std::int64_t dt = -500;
    int dk = 10;
    clampNoteMove (p, { 0, 1 }, dt, dk);
    EXPECT_EQ (dt, -100);
    EXPECT_EQ (dk, 2);
    EXPECT_EQ (p.notes[0].position, 0);
    EXPECT_EQ (p.notes[1].key, 127);
    dt = 5;
    dk = 1;
    clampNoteMove (p, { 9 }, dt, dk);
    EXPECT_EQ (dt, 0);
    EXPECT_EQ (dk, 0);
}

TEST (NoteEdits, SplitAndChop)
{
    Pattern p;
    p.notes = { note (240, 720), note (100, 100) };
    p.notes[0].slide = true;
    EXPECT_EQ (p.splitNote (0, 240), -1);
    EXPECT_EQ (p.splitNote (0, 960), -1);
    auto r = p.chopToGrid ({ 0, 1 }, 240);
    EXPECT_EQ (r, (std::vector<int> { 0, 2, 3, 1 }));
    EXPECT_EQ (p.notes[0].length, 240);
    EXPECT_EQ (p.notes[2].position, 480);
    EXPECT_EQ (p.notes[3].position, 720);
    EXPECT_EQ (p.notes[3].length, 240);
    EXPECT_TRUE (p.notes[0].slide);
    EXPECT_FALSE (p.notes[2].slide);
}

TEST (NoteEdits, JoinLegatoShrinkRotate)
{
    Pattern p;
    p.notes = { note (0, 240), note (240, 240), note (300, 50, 62), note (400, 100) };
    EXPECT_EQ (p.joinTouching ({ 0, 1, 2, 3 }), 2);
    ASSERT_EQ (p.notes.size(), 2u);
    EXPECT_EQ (p.notes[0].length, 500);
    EXPECT_EQ (p.notes[1].key, 62);

    Pattern l;
    l.notes = { note (0, 10), note (0, 20, 64), note (480, 30) };
    l.makeLegato ({ 0, 1, 2 });
    EXPECT_EQ (l.notes[0].length, 480);
    EXPECT_EQ (l.notes[1].length, 480);
    EXPECT_EQ (l.notes[2].length, 30);

    EXPECT_EQ (l.shrinkToGrid ({ 0 }, 0), 1);
    EXPECT_EQ (l.notes[0].length, 1);

    Pattern rot;
    rot.notes = { note (3600, 100) };
    rot.rotateWithinBar ({ 0 }, 240, 3840, 1);
    EXPECT_EQ (rot.notes[0].position, 0);
    rot.rotateWithinBar ({ 0 }, 240, 3840, -1);
    EXPECT_EQ (rot.notes[0].position, 3600);
}

TEST (NoteEdits, SnapAndGrid)
{
    EXPECT_EQ (snapDown (500.0, 240), 480);
    EXPECT_EQ (snapDown (-1.0, 240), -240);
    EXPECT_EQ (snapRound (360.0, 240), 480);
    EXPECT_EQ (snapRound (10.4, 1), 10);
    EXPECT_EQ (snapToNearest (100.0, { 90, 110, 300 }, 10.0, 240), 90);
    EXPECT_EQ (snapToNearest (100.0, { 300 }, 10.0, 240), 0);

    EXPECT_EQ (adaptiveGridStep (0.5, 3840, 16.0), 60);
    EXPECT_EQ (adaptiveGridStep (0.01, 3840, 16.0), 3840);
    EXPECT_EQ (adaptiveGridStep (0.001, 3840, 16.0), 30720);
}

TEST (NoteEdits, TimeText)
{
    EXPECT_EQ (formatNoteTime (4090, 4, false), "2:2:10");
    EXPECT_EQ (formatNoteTime (240, 4, true), "0:1:0");
    EXPECT_EQ (formatNoteTime (-5, 4, false), "1:1:0");

    std::int64_t t = -1;
    EXPECT_TRUE (parseNoteTime ("2:2:10", 4, t, false));
    EXPECT_EQ (t, 4090);
    t = -1;
    EXPECT_FALSE (parseNoteTime ("1:17:0", 4, t, false));
    EXPECT_FALSE (parseNoteTime ("0:1:0", 4, t, false));
    EXPECT_EQ (t, -1);
    EXPECT_TRUE (parseNoteTime ("0:1:0", 4, t, true));
    EXPECT_EQ (t, 240);
    EXPECT_TRUE (parseNoteTime ("1 0:1:0", 4, t, false));
    EXPECT_EQ (t, 9 * 3840);
    for (const char* bad : { "1:1:240", "1::0", "", ":1", "1:", "1:1:1:1", "1a", "12345678901" })
        EXPECT_FALSE (parseNoteTime (bad, 4, t, false)) << bad;
    EXPECT_TRUE (parseNoteTime ("3", 4, t, false));
    EXPECT_EQ (t, 7680);
}
