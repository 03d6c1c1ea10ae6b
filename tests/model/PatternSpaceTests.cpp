#include "model/Pattern.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Note note (std::int64_t pos, std::int64_t len, int channel = 0)
{
    Note n;
    n.position = pos;
    n.length = len;
    n.channel = channel;
    return n;
}

Marker marker (std::int64_t tick, const std::string& name = {})
{
    return Marker { tick, name, 0, 4, 0 };
}
} // namespace

TEST (PatternSpace, InsertSpace)
{
    Pattern p;
    p.notes = { note (480, 960), note (2000, 10) };
    p.markers = { marker (960) };
    auto moved = p.insertSpace ({ 0, 1, 7 }, 960, 1920, false);
    EXPECT_EQ (moved, (std::vector<int> { 1 }));
    EXPECT_EQ (p.notes[0].length, 960);
    EXPECT_EQ (p.notes[1].position, 2960);
    EXPECT_EQ (p.markers[0].tick, 1920);

    Pattern c;
    c.notes = { note (480, 960) };
    moved = c.insertSpace ({ 0 }, 960, 1920, true);
    ASSERT_EQ (c.notes.size(), 2u);
    EXPECT_EQ (c.notes[0].length, 480);
    EXPECT_EQ (c.notes[1].position, 1920);
    EXPECT_EQ (c.notes[1].length, 480);
    EXPECT_EQ (moved, (std::vector<int> { 1 }));
    EXPECT_TRUE (c.insertSpace ({ 0 }, 5, 5, true).empty());
}

TEST (PatternSpace, DeleteSpace)
{
    Pattern p;
    p.notes = { note (480, 1920), note (1000, 10, 1) };
    p.markers = { marker (1000), marker (2000) };
    auto moved = p.deleteSpace ({ 0 }, 960, 1920);
    ASSERT_EQ (p.notes.size(), 3u);
    EXPECT_EQ (p.notes[0].position, 480);
    EXPECT_EQ (p.notes[0].length, 480);
    EXPECT_EQ (p.notes[1].position, 1000); // not listed: stays inside the range
    ASSERT_EQ (moved.size(), 1u);
    EXPECT_EQ (p.notes[(size_t) moved[0]].position, 960);
    EXPECT_EQ (p.notes[(size_t) moved[0]].length, 480);
    ASSERT_EQ (p.markers.size(), 1u);
    EXPECT_EQ (p.markers[0].tick, 1040);
}

TEST (PatternSpace, TrimSpace)
{
    Pattern p;
    p.notes = { note (0, 100), note (1000, 100), note (2000, 100) };
    p.trimSpace (-1, 960, 1920, p.lengthTicks (4));
    ASSERT_EQ (p.notes.size(), 1u);
    EXPECT_EQ (p.notes[0].position, 40);
}

TEST (PatternSpace, NotePicking)
{
    Pattern p;
    p.notes = { note (240, 1), note (300, 1), note (719, 1), note (0, 1), note (119, 1), note (480, 1) };
    EXPECT_EQ (p.selectOddStepNotes ({ 0, 1, 2, 3, 4, 5 }, {}, 240), (std::vector<int> { 0, 1, 2 }));

    EXPECT_EQ (p.selectRandomNotes ({ 0 }, {}, true, 7), std::vector<int> {});
    auto one = p.selectRandomNotes ({ 0, 1, 2 }, {}, true, 7);
    EXPECT_EQ (one.size(), 1u);
    EXPECT_EQ (p.selectRandomNotes ({ 0, 1, 2 }, {}, true, 7), one); // reproducible
    EXPECT_EQ (p.selectRandomNotes ({ 0, 1 }, { 0, 1 }, false, 3), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (p.selectRandomNotes ({ 0, 1, 2, 3 }, { 5 }, false, 0).size(), 2u);
    EXPECT_EQ (p.channelNoteIndexes (1), std::vector<int> {});
    EXPECT_EQ (p.channelNoteIndexes (-1).size(), 6u);
}

TEST (PatternMarkers, AddAndAuto)
{
    Pattern p;
    EXPECT_EQ (p.addMarker (marker (-5, "a")), 0);
    EXPECT_EQ (p.markers[0].tick, 0);
    EXPECT_EQ (p.addMarker (marker (0, "a")), 1);
    EXPECT_EQ (p.addAutoMarker (0), 0);
    EXPECT_EQ (p.markers.size(), 2u);
    p.addMarker (marker (10, "Auto"));
    p.addMarker (marker (20, "Auto #3"));
    const int i = p.addAutoMarker (100);
    EXPECT_EQ (p.markers[(size_t) i].name, "Auto #2");
}

TEST (PatternMarkers, Signatures)
{
    Pattern p;
    EXPECT_EQ (p.signatureAt (0, 4), (std::pair<int, int> { 4, 4 }));
    const int last = p.addSignatureMarker (1000, 5000, 3, 4, 4);
    ASSERT_EQ (p.markers.size(), 2u);
    EXPECT_EQ (p.markers[0].tick, 960);
    EXPECT_EQ (p.markers[0].name, "3/4");
    EXPECT_EQ (p.markers[1].tick, 4800);
    EXPECT_EQ (p.markers[1].name, "4/4");
    EXPECT_EQ (last, 1);
    EXPECT_EQ (p.signatureAt (960, 4), (std::pair<int, int> { 3, 4 }));
    EXPECT_EQ (p.signatureAt (959, 4), (std::pair<int, int> { 4, 4 }));

    Pattern q;
    q.addSignatureMarker (1000, -1, 40, 0, 4);
    ASSERT_EQ (q.markers.size(), 1u);
    EXPECT_EQ (q.markers[0].numerator, 32);
    EXPECT_EQ (q.markers[0].denominator, 1);

    Pattern r;
    r.addSignatureMarker (1000, 1500, 3, 4, 4);
    ASSERT_EQ (r.markers.size(), 1u);
    EXPECT_EQ (r.markers[0].name, "4/4");
}

TEST (PatternSpace, RandomPicksFollowTheGeneratorSequence)
{
    // The state steps as Knuth's MMIX generator from the seed (a fixed constant for seed 0); each
    // pick is state >> 33, modulo the notes still open. The expected picks are that sequence
    // worked out by hand for ten notes.
    Pattern p;
    for (int i = 0; i < 10; ++i)
        p.notes.push_back (note (i * 96, 48));
    const std::vector<int> all { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    struct Case
    {
        std::vector<int> selection;
        bool half;
        std::uint32_t seed;
        std::vector<int> picked;
    };
    const Case cases[] = {
        { {}, true, 12345, { 1, 3, 4, 7, 9 } },
        { {}, true, 0, { 2, 4, 5, 7, 8 } },
        { { 3 }, false, 1, { 3, 6 } },
        { {}, false, 1, { 4 } },
        { {}, false, 2, { 0 } },
        { {}, false, 0xffffffffu, { 9 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.selectRandomNotes (all, c.selection, c.half, c.seed), c.picked) << c.seed << (c.half ? " half" : "");
}
