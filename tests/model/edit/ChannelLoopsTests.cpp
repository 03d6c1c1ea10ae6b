#include "model/edit/ChannelLoops.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
Pattern fourSteps()
{
    Pattern p;
    p.loopOn = true;
    p.loopMode = 1;
    p.length = 7680;
    p.notes = { note (0, 0), note (0, 960), note (0, 1920), note (0, 2880) };
    return p;
}
} // namespace

TEST (ChannelLoops, StepChannelsLoopByBars)
{
    auto p = fourSteps();
    EXPECT_EQ (p.channelLoop (0), -3);
    EXPECT_EQ (p.channelLoopTicks (0, -3, p.lengthTicks (4), 4), 3840);
    EXPECT_EQ (p.channelLoopChoices (4), std::vector<int> { 0 });

    p.unrollChannelLoops (4);
    EXPECT_EQ (p.notes.size(), 8u);
    EXPECT_EQ (p.notes[4].position, 3840);
    EXPECT_FALSE (p.loopOn);

    auto keyed = fourSteps();
    keyed.notes.push_back (note (0, 240, 61));
    EXPECT_EQ (keyed.channelLoop (0), 0);
}

TEST (ChannelLoops, ModesAndEntries)
{
    Pattern p;
    p.loopOn = true;
    p.loopMode = 2;
    p.notes = { note (0, 100, 70, 500) };
    EXPECT_EQ (p.channelLoop (0), -3);

    p.setChannelLoop (0, 0);
    EXPECT_EQ (p.channelLoop (0), 0); // an entry of 0 switches the loop off
    EXPECT_TRUE (p.hasChannelLoop (0));

    p.loopMode = 3;
    EXPECT_EQ (p.channelLoop (1), 0);
    p.loopOn = false;
    p.setChannelLoop (0, 4);
    EXPECT_EQ (p.channelLoop (0), 0);

    Pattern q;
    q.notes = { note (0, 0, 60, 3839) };
    EXPECT_EQ (q.channelLoopTicks (0, -7, 7680, 4), 3840); // below -3 reads as a bar
    EXPECT_EQ (q.channelLoopTicks (0, -3, 3840, 4), 3840); // never beyond the pattern
    EXPECT_EQ (q.channelLoopTicks (0, 0, 3840, 4), 0);
    EXPECT_EQ (q.channelLoopSteps (0, -2, 4), 16);

    EXPECT_EQ (channelLoopLabel (16), "16");
    EXPECT_EQ (channelLoopLabel (0), "...");
    EXPECT_EQ (channelLoopLabel (-1), "Step");
    EXPECT_EQ (channelLoopLabel (-2), "Beat");
    EXPECT_EQ (channelLoopLabel (-9), "Bar");
}

TEST (ChannelLoops, RepeatStepCode)
{
    Pattern p;
    p.length = 3840;
    p.notes = { note (0, 700, 60, 400), note (0, 900), note (1, 800) };
    p.repeatChannelNotes (0, 720, 3840);

    std::vector<std::pair<std::int64_t, std::int64_t>> ch0;
    for (const auto& n : p.notes)
        if (n.channel == 0)
            ch0.push_back ({ n.position, n.length });

    const std::vector<std::pair<std::int64_t, std::int64_t>> expected {
        { 700, 400 }, { 1420, 400 }, { 2140, 400 }, { 2860, 400 }, { 3580, 260 }
    };
    EXPECT_EQ (ch0, expected);
    EXPECT_EQ (p.notes.size(), 6u);
}

TEST (ChannelLoops, BurnKeepsTheLength)
{
    Pattern p;
    p.loopOn = true;
    p.loopMode = 3;
    p.notes = { note (1, 0), note (0, 1000), note (0, 6000) }; // automatic length: two bars
    p.setChannelLoop (0, 4); // a four-step loop holds no note: both are dropped

    EXPECT_TRUE (p.burnChannelLoop (0, 4));
    EXPECT_EQ (p.length, 7680);
    EXPECT_EQ (p.channelLoopCode (0), 0);
    EXPECT_EQ (p.notes.size(), 1u);

    Pattern repeated;
    repeated.loopOn = true;
    repeated.length = 3840;
    repeated.notes = { note (0, 0), note (0, 2000) };
    repeated.setChannelLoop (0, 4);
    EXPECT_TRUE (repeated.burnChannelLoop (0, 4));
    EXPECT_EQ (repeated.notes.size(), 4u);
    EXPECT_EQ (repeated.length, 3840); // an explicit length is left alone

    Pattern off;
    off.notes = { note (0, 0) };
    EXPECT_FALSE (off.burnChannelLoop (0, 4));

    auto all = fourSteps();
    all.notes.push_back (note (1, 0));
    EXPECT_EQ (all.burnAllLoops ({}, 4), 2);
}

TEST (ChannelLoops, ListUpkeep)
{
    Pattern p;
    p.channelLoops = { { 1, 4 }, { 2, 8 }, { 5, -1 } };
    p.removeChannelFromLoops (2);
    const std::vector<ChannelLoop> expected { { 1, 4 }, { 4, -1 } };
    EXPECT_EQ (p.channelLoops, expected);

    p.remapChannelLoops ({ 3, 2, 1 });
    EXPECT_EQ (p.channelLoops[0].channel, 2);
    EXPECT_EQ (p.channelLoops[1].channel, 4);
}

TEST (ChannelLoops, SongUnrollsEveryPattern)
{
    Song s;
    s.patterns = { fourSteps(), fourSteps() };
    s.unrollChannelLoops();
    EXPECT_EQ (s.patterns[1].notes.size(), 8u);

    Pattern empty;
    empty.loopOn = true;
    empty.unrollChannelLoops (4);
    EXPECT_FALSE (empty.loopOn);
    EXPECT_EQ (empty.length, 0);
}
