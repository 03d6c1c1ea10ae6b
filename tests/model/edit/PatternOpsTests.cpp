#include "model/edit/PatternOps.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

#include <set>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
/** Four patterns with clips in the working playlist and in another arrangement, blocks and a
    loop-sprouter link, so every pattern reference can be checked. */
Song referenceSong()
{
    Song s;
    s.patterns = { pattern ("A"), pattern ("B"), pattern ("C"), pattern ("D") };
    for (int i = 0; i < 4; ++i)
        s.patterns[(size_t) i].notes = { note (0, 0) };

    for (int p = 0; p < 4; ++p)
        s.playlist.push_back (patternClip (p, p, 0));
    s.playlist.push_back (audioClip (0, 5, 0)); // pattern field of an audio clip is no reference
    s.playlist.back().pattern = 3;

    s.arrangements.push_back (Arrangement { "Other" });
    s.arrangements[1].clips = { patternClip (2, 0, 0), patternClip (3, 0, 3840) };
    s.arrangements[0].clips = { patternClip (3, 0, 0) }; // the current arrangement's stale record
    s.blocks = { { 1, 0 }, { 3, 0 } };
    s.arrangements[1].blocks = { { 2, 0 } };

    s.channels = { channel ("Kick"), channel ("Snare") };
    s.channels[0].loopSprouter.pattern = 3;
    s.channels[1].loopSprouter.pattern = -1;
    s.currentPattern = 3;
    return s;
}
} // namespace

TEST (PatternOps, ColourChoices)
{
    const auto* table = colourChoices();
    EXPECT_EQ (table[0], 0xffd94a4fu);
    EXPECT_EQ (table[11], 0xff7d8794u);

    for (int c = 0; c < numColourChoices; ++c)
        for (std::uint32_t seed = 0; seed < 200; ++seed)
            EXPECT_NE (pickColourChoice (table[c], seed), table[c]);
}

TEST (PatternOps, NamesAndEmptyPatterns)
{
    Song s;
    s.patterns = { pattern ("Pattern 1"), pattern ("Pattern 3") };
    EXPECT_EQ (s.nextPatternName(), "Pattern 2");

    Song one;
    one.patterns = { pattern ("Pattern 1") };
    one.patterns[0].notes = { note (0, 0) };
    EXPECT_EQ (one.nextEmptyPattern(), 1);
    EXPECT_EQ (one.patterns[1].name, "Pattern 2");
    EXPECT_EQ (one.currentPattern, 1);

    Song empty;
    empty.patterns = { pattern ("Pattern 1") };
    EXPECT_EQ (empty.nextEmptyPattern(), 0);
    EXPECT_EQ (empty.patterns.size(), 1u);

    std::vector<Pattern> ps = { pattern ("a"), pattern ("b"), pattern ("c") };
    ps[0].notes = { note (0, 0) };
    ps[2].notes = { note (0, 0) };
    EXPECT_EQ (nextEmptyPatternAfter (ps, 2), 1);
    EXPECT_EQ (nextEmptyPatternAfter (ps, 1), -1);

    // the first empty pattern from the start, else a new one
    Song pick;
    pick.patterns = ps;
    pick.currentPattern = 2;
    EXPECT_EQ (pick.selectEmptyPattern(), 1);
    EXPECT_EQ (pick.currentPattern, 1);
    pick.patterns[1].notes = { note (0, 0) };
    EXPECT_EQ (pick.selectEmptyPattern(), 3);
    EXPECT_EQ (pick.patterns[3].name, "Pattern 1");
    EXPECT_EQ (pick.currentPattern, 3);
    Song none;
    EXPECT_EQ (none.selectEmptyPattern(), 0);
    EXPECT_EQ (none.patterns.size(), 1u);
}

TEST (PatternOps, StepPatternCreating)
{
    Song s;
    s.patterns = { pattern ("Pattern 1"), pattern ("Pattern 2") };
    s.patterns[1].notes = { note (0, 0) };
    s.currentPattern = 1;

    EXPECT_EQ (s.stepPatternCreating (5), 2); // one pattern only, however far
    EXPECT_EQ (s.patterns.size(), 3u);
    s.currentPattern = 2;
    EXPECT_EQ (s.stepPatternCreating (1), 2); // the last one is still empty
    EXPECT_EQ (s.patterns.size(), 3u);
    EXPECT_EQ (s.patternStep (-9), 0);
}

TEST (PatternOps, InsertPatternRenumbersEveryReference)
{
    auto s = referenceSong();
    EXPECT_EQ (s.insertPattern (99, "End"), 4);
    EXPECT_EQ (s.patterns[4].name, "End");

    s = referenceSong();
    EXPECT_EQ (s.insertPattern (2, "New"), 2);
    EXPECT_EQ (s.playlist[1].pattern, 1);
    EXPECT_EQ (s.playlist[2].pattern, 3);
    EXPECT_EQ (s.playlist[3].pattern, 4);
    EXPECT_EQ (s.playlist[4].pattern, 3); // audio clip untouched
    EXPECT_EQ (s.arrangements[1].clips[0].pattern, 3);
    EXPECT_EQ (s.arrangements[1].clips[1].pattern, 4);
    EXPECT_EQ (s.arrangements[0].clips[0].pattern, 3); // stale record untouched
    EXPECT_EQ (s.blocks[0].pattern, 1);
    EXPECT_EQ (s.blocks[1].pattern, 4);
    EXPECT_EQ (s.arrangements[1].blocks[0].pattern, 3);
    EXPECT_EQ (s.channels[0].loopSprouter.pattern, 4);
    EXPECT_EQ (s.channels[1].loopSprouter.pattern, -1);
    EXPECT_EQ (s.currentPattern, 2);
}

TEST (PatternOps, ClonePattern)
{
    auto s = referenceSong();
    const auto untouched = s;
    EXPECT_EQ (clonePattern (s, -1), -1);
    EXPECT_EQ (clonePattern (s, 4), -1);
    EXPECT_EQ (s, untouched);

    s.patterns[2].name = "Intro";
    s.patterns.push_back (pattern ("Intro #2"));
    EXPECT_EQ (clonePattern (s, 2), 3);
    EXPECT_EQ (s.patterns[3].name, "Intro #3");
    EXPECT_EQ (s.patterns[3].notes, s.patterns[2].notes);
    EXPECT_EQ (s.playlist[2].pattern, 2); // clips of the source keep it
    EXPECT_EQ (s.playlist[3].pattern, 4);
    EXPECT_EQ (s.currentPattern, 3);

    EXPECT_EQ (uniqueCopyName ("Intro #2", [] (const std::string&) { return false; }), "Intro #2 #2");
}

TEST (PatternOps, SplitByChannel)
{
    Song s;
    s.channels = { channel ("Kick"), channel ("Snare"), channel ("Hat") };
    s.channels[2].colour = 0xff00ff00;
    s.patterns = { pattern ("Beat"), pattern ("Other") };
    s.patterns[0].notes = { note (2, 0), note (0, 240), note (40, 480) };
    s.patterns[0].colour = 7;
    s.patterns[0].loopOn = true;
    s.patterns[0].channelLoops = { { 2, 4 }, { 0, -1 } };
    s.playlist = { patternClip (1, 0, 0), patternClip (0, 1, 0) };
    s.currentPattern = 1;

    EXPECT_EQ (s.splitPatternByChannel (0), 3);
    ASSERT_EQ (s.patterns.size(), 5u);
    EXPECT_EQ (s.patterns[1].name, "Beat - Kick");
    EXPECT_EQ (s.patterns[2].name, "Beat - Hat");
    EXPECT_EQ (s.patterns[2].colour, 0xff00ff00u);
    EXPECT_EQ (s.patterns[3].name, "Beat - Channel 41");
    EXPECT_EQ (s.patterns[3].colour, 7u);
    EXPECT_EQ (s.patterns[2].channelLoops.size(), 1u);
    EXPECT_EQ (s.patterns[2].length, 3840);
    EXPECT_EQ (s.patterns[0].notes.size(), 3u);
    EXPECT_EQ (s.playlist[0].pattern, 4);
    EXPECT_EQ (s.playlist[1].pattern, 0);
    EXPECT_EQ (s.currentPattern, 4);

    Song none;
    none.patterns = { pattern ("x") };
    EXPECT_EQ (none.splitPatternByChannel (0), 0);
}

TEST (PatternOps, MovePatternSwapsReferences)
{
    auto s = referenceSong();
    EXPECT_FALSE (s.movePattern (0, -1));
    EXPECT_FALSE (s.movePattern (3, 1));

    EXPECT_TRUE (s.movePattern (2, 5));
    EXPECT_EQ (s.patterns[2].name, "D");
    EXPECT_EQ (s.patterns[3].name, "C");
    EXPECT_EQ (s.playlist[2].pattern, 3);
    EXPECT_EQ (s.playlist[3].pattern, 2);
    EXPECT_EQ (s.arrangements[1].clips[0].pattern, 3);
    EXPECT_EQ (s.arrangements[1].blocks[0].pattern, 3);
    EXPECT_EQ (s.blocks[1].pattern, 2);
    EXPECT_EQ (s.channels[0].loopSprouter.pattern, 2);
    EXPECT_EQ (s.currentPattern, 2);
}

TEST (PatternOps, SwapPatternsInBlocksPrunesAndOrders)
{
    Song s;
    for (int i = 0; i < 6; ++i)
        s.patterns.push_back (pattern (std::to_string (i)));
    s.blocks = { { 2, 0 }, { 5, 3840 }, { 5, 0 }, { 7, 0 }, { 1, -5 } };
    s.arrangements.push_back (Arrangement { "B" });
    s.arrangements[1].blocks = { { 2, 0 }, { 5, 0 }, { 5, 0 } };

    s.swapPatternsInBlocks (2, 5);
    const std::vector<PatternBlock> expected { { 2, 0 }, { 2, 3840 }, { 5, 0 } };
    EXPECT_EQ (s.blocks, expected);
    const std::vector<PatternBlock> other { { 2, 0 }, { 5, 0 } };
    EXPECT_EQ (s.arrangements[1].blocks, other);
}

TEST (PatternOps, StepQueries)
{
    Song s;
    Pattern p;
    EXPECT_EQ (s.patternSteps (p), 16);
    p.length = 200 * 3840;
    EXPECT_EQ (s.patternSteps (p), 512);

    Pattern q;
    q.notes = { note (0, 0), note (0, 480), note (1, 250), note (2, 0, 64) };
    EXPECT_FALSE (q.hasNonStepNotes (0));
    EXPECT_TRUE (q.hasNonStepNotes (1));
    EXPECT_TRUE (q.hasNonStepNotes (2));
    EXPECT_TRUE (q.channelHasNonStepNotes (0, true));
    EXPECT_TRUE (q.anyNonStepNotes());
    EXPECT_EQ (q.channelKeyRange (2), std::make_pair (64, 64));
    EXPECT_EQ (q.channelKeyRange (9), std::make_pair (60, 60));
    EXPECT_EQ (q.notesOnStep (1, 1), std::vector<int> ({ 2 }));
}

TEST (PatternOps, FillSetAndRotateSteps)
{
    Pattern p;
    p.notes = { note (0, 480, 72) };
    p.fillChannelSteps (0, 2, 8, 0);
    std::vector<std::int64_t> positions;
    for (const auto& n : p.notes)
        positions.push_back (n.position);
    EXPECT_EQ (positions, (std::vector<std::int64_t> { 0, 480, 960, 1440 }));
    EXPECT_EQ (p.notes[1].key, 72); // a set step stays as it was

    Pattern q;
    q.notes = { note (0, 0), note (0, 250), note (0, 3840 * 2), note (1, 0) };
    q.setChannelSteps (0, {}, 16);
    EXPECT_EQ (q.notes.size(), 3u); // only the grid notes in range went

    q.setChannelSteps (0, { true, false }, 4);
    int onGrid = 0;
    for (const auto& n : q.notes)
        if (n.channel == 0 && n.position % 240 == 0 && n.position < 960)
            ++onGrid;
    EXPECT_EQ (onGrid, 2);

    Pattern r;
    r.notes = { note (0, 0), note (0, 3600), note (0, 3850) };
    r.rotateChannelSteps (0, 1, 16);
    EXPECT_EQ (r.notes[0].position, 0);    // 3600 wrapped to 0
    EXPECT_EQ (r.notes[1].position, 240);
    EXPECT_EQ (r.notes[2].position, 3850); // beyond the span stays
}

TEST (PatternOps, EuclideanAndLengths)
{
    auto hits = [] (const std::vector<bool>& bits) {
        std::vector<int> on;
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i])
                on.push_back ((int) i);
        return on;
    };

    EXPECT_EQ (hits (euclideanSteps (3, 8, 0)), (std::vector<int> { 0, 3, 6 }));
    EXPECT_EQ (hits (euclideanSteps (3, 8, 1)), (std::vector<int> { 1, 4, 7 }));
    EXPECT_EQ (hits (euclideanSteps (3, 8, -1)), (std::vector<int> { 2, 5, 7 }));
    EXPECT_EQ (hits (euclideanSteps (4, 16, 0)), (std::vector<int> { 0, 4, 8, 12 }));
    EXPECT_TRUE (hits (euclideanSteps (0, 8, 0)).empty());
    EXPECT_EQ (hits (euclideanSteps (9, 8, 0)).size(), 8u);
    EXPECT_TRUE (euclideanSteps (3, 0, 0).empty());

    EXPECT_EQ (lengthToCoverStep (0, 40, 240, 3840), 0);
    EXPECT_EQ (lengthToCoverStep (3840, 15, 240, 3840), 3840);
    EXPECT_EQ (lengthToCoverStep (3840, 16, 240, 3840), 7680);

    EXPECT_EQ (formatPosition (0, 4), "1:01:00");
    EXPECT_EQ (formatPosition (250, 4), "1:02:01");
    EXPECT_EQ (formatPosition (3849, 4), "2:01:00");
    EXPECT_EQ (formatPosition (-50, 4), "1:01:00");
}
