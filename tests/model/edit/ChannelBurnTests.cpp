#include "model/edit/ChannelBurn.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;
using namespace kelv::channelburn;

namespace
{
Song burnSong()
{
    Song s;
    s.channels = { channel ("Kick"), channel ("Hat") };
    s.patterns = { pattern ("Beat"), pattern ("Next") };
    s.patterns[0].notes = { note (0, 0), note (1, 0), note (0, 960), note (0, 1920), note (0, 2880) };
    s.playlist = { patternClip (1, 0, 0) };
    return s;
}
} // namespace

TEST (ChannelBurn, PlainStepsStayAsTheyAre)
{
    auto kicks = [] (const Pattern& p) {
        std::vector<Note> r;
        for (const auto& n : p.notes)
            if (n.channel == 0)
                r.push_back (n);
        return r;
    };

    auto s = burnSong();
    const auto before = kicks (s.patterns[0]);
    const auto active = activeEffects (s, 0, 0);
    EXPECT_FALSE (active.arpeggiator || active.echo || active.swing || active.time || active.loop);

    ASSERT_TRUE (burnChannel (s, 0, false, Reset {}));
    EXPECT_EQ (kicks (s.patterns[0]), before);
    EXPECT_EQ (s.patterns[0].notes.size(), 5u);
    EXPECT_EQ (s.patterns[0].length, 0);
}

TEST (ChannelBurn, SwingMovesOddSteps)
{
    auto s = burnSong();
    s.swing = 0.5f;
    s.channels[0].swingMix = 0.5f;
    s.patterns[0].notes = { note (0, 0), note (0, 240) };

    const auto heard = renderNotes (s, 0, 0);
    ASSERT_EQ (heard.size(), 2u);
    EXPECT_EQ (heard[0].position, 0);
    EXPECT_EQ (heard[1].position, 240 + 30); // 120 x 0.5 x 0.5

    ASSERT_TRUE (burnChannel (s, 0, false, Reset {}));
    EXPECT_EQ (s.channels[0].swingMix, 0.0f);
}

TEST (ChannelBurn, EchoTurnsIntoNotes)
{
    auto s = burnSong();
    auto& echo = s.channels[0].misc.echo;
    echo.feed = 0.5f;
    echo.echoes = 1;
    echo.time = 0.25f;
    auto sharp = note (0, 0);
    sharp.finePitch = 60.0f;
    auto flat = note (0, 1920);
    flat.finePitch = 40.0f;
    s.patterns[0].notes = { sharp, flat, note (1, 0) };

    const auto heard = renderNotes (s, 0, 0);
    ASSERT_GE (heard.size(), 2u);
    EXPECT_EQ (heard[0].position, 0);
    EXPECT_EQ (heard[0].key, 61);
    EXPECT_FLOAT_EQ (heard[0].finePitch, -40.0f);

    bool foundFlat = false;
    for (const auto& n : heard)
        if (n.position == 1920)
        {
            EXPECT_EQ (n.key, 60);
            EXPECT_FLOAT_EQ (n.finePitch, 40.0f);
            foundFlat = true;
        }
    EXPECT_TRUE (foundFlat);
    EXPECT_GT (heard.size(), 2u); // repeats were added
    for (const auto& n : heard)
        EXPECT_LT (n.position, 3840);

    ASSERT_TRUE (burnChannel (s, 0, false, Reset {}));
    EXPECT_EQ (s.channels[0].misc.echo.feed, 0.0f);
}

TEST (ChannelBurn, ArpeggiatorOutputBecomesNotes)
{
    auto s = burnSong();
    s.channels[0].arp.direction = 1;
    s.channels[0].arp.time = 0.25f;
    s.channels[0].arp.gate = 0.5f;
    s.patterns[0].notes = { note (0, 0, 60, 3840), note (0, 0, 64, 3840) };

    const auto heard = renderNotes (s, 0, 0);
    ASSERT_GE (heard.size(), 4u);
    for (const auto& n : heard)
    {
        EXPECT_GE (n.position, 0);
        EXPECT_LT (n.position, 3840);
        EXPECT_GE (n.length, 1);
    }

    Reset keepArp;
    keepArp.arpeggiator = false;
    ASSERT_TRUE (burnChannel (s, 0, false, keepArp));
    EXPECT_EQ (s.channels[0].arp.direction, 1);
}

TEST (ChannelBurn, LoopsAreWrittenOut)
{
    auto s = burnSong();
    auto& p = s.patterns[0];
    p.notes = { note (0, 0), note (1, 0) };
    p.length = 7680;
    p.loopOn = true;
    p.setChannelLoop (0, 4); // four steps

    EXPECT_TRUE (activeEffects (s, 0, 0).loop);
    ASSERT_TRUE (burnChannel (s, 0, false, Reset {}));
    int kicks = 0;
    for (const auto& n : p.notes)
        kicks += n.channel == 0;
    EXPECT_EQ (kicks, 8);
    EXPECT_EQ (p.channelLoopCode (0), 0);
    EXPECT_EQ (p.length, 7680);
}

TEST (ChannelBurn, ToANewPatternAndNothingToBurn)
{
    auto s = burnSong();
    ASSERT_TRUE (burnChannel (s, 0, true, Reset {}));
    ASSERT_EQ (s.patterns.size(), 3u);
    EXPECT_EQ (s.patterns[1].name, "Beat - Kick");
    EXPECT_EQ (s.patterns[1].notes.size(), 4u);
    EXPECT_EQ (s.patterns[1].length, 3840);
    EXPECT_EQ (s.patterns[0].notes.size(), 5u);
    EXPECT_EQ (s.currentPattern, 1);
    EXPECT_EQ (s.playlist[0].pattern, 2);

    auto m = burnSong();
    for (auto& n : m.patterns[0].notes)
        n.muted = n.channel == 0;
    const auto before = m;
    EXPECT_FALSE (burnChannel (m, 0, false, Reset {}));
    EXPECT_EQ (m, before);
    EXPECT_TRUE (renderNotes (m, 7, 0).empty());
}
