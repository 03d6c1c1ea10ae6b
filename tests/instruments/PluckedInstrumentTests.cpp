#include "instruments/PluckedInstrument.h"
#include "instruments/PluckedState.h"
#include "model/ChannelDef.h"
#include "ConfigureHammer.h"
#include "InstrumentFixtures.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

TEST (PluckedInstrument, DelayLengthsAndFolding)
{
    PluckedInstrument p;
    p.prepare (44100.0);
    EXPECT_EQ (p.delayLengthFor (0.0), 169);
    EXPECT_EQ (p.delayLengthFor (-3600.0), 1348);
    // +40 octaves fold into 2400..3599 cents.
    const int folded = p.delayLengthFor (48000.0);
    EXPECT_EQ (folded, p.delayLengthFor (2400.0));
}

TEST (PluckedInstrument, PlaysThePitchOfTheKeyAndDiesAway)
{
    PluckedInstrument p;
    p.prepare (44100.0);
    p.noteOn (69, 0.78125f);
    p.noteOff (69); // no gate: ignored
    const auto s = renderBlocks (p, 44100 * 3, 256, 0.70710678f);
    // Key 69 is 440 Hz; the integer delay (100 samples) gives 441 Hz.
    const double hz = zeroCrossingHz (s.left, 44100.0, 4410, 22050);
    EXPECT_NEAR (hz, 441.0, 4.0);
    EXPECT_GT (rms (s.left, 0, 4410), 0.05);
    EXPECT_LT (rms (s.left, 22050, 26460), rms (s.left, 0, 4410));
    renderBlocks (p, 44100 * 10, 256, 0.70710678f);
    EXPECT_TRUE (p.isSilent());
}

TEST (PluckedInstrument, GateStopsTheNote)
{
    PluckedInstrument p;
    p.prepare (44100.0);
    ChannelDef ch;
    ch.pluginState = pluckedState ({ 128, 64, 1, 1, 1 });
    p.configure (ch, 120.0);
    p.noteOn (60, 1.0f);
    renderBlocks (p, 1024);
    p.noteOff (60);
    const auto s = renderBlocks (p, 1024);
    EXPECT_TRUE (p.isSilent());
    EXPECT_EQ (peak (s.left, 512), 0.0);
}

TEST (PluckedInstrument, ColorSetsTheExcitation)
{
    // Colour 0: a pure +-0.5 square pulse in the line, identical on both sides.
    PluckedInstrument p;
    p.prepare (44100.0);
    ChannelDef ch;
    ch.pluginState = pluckedState ({ 128, 0, 1, 0, 1 });
    p.configure (ch, 120.0);
    p.noteOn (60, 0.78125f);
    std::vector<float> l (169, 0.0f), r (169, 0.0f);
    p.render (l.data(), r.data(), 169, 1.0f, 1.0f);
    EXPECT_NEAR (l[0] / std::cos (3.14159265 / 4.0), 0.5, 1.0e-5);
    EXPECT_NEAR (l[168] / std::cos (3.14159265 / 4.0), -0.5, 1.0e-2);
    EXPECT_EQ (l, r);
}

TEST (PluckedInstrument, NormalizeKeepsDecayEqualAcrossPitches)
{
    auto decayRatio = [] (int key, int normalize) {
        PluckedInstrument p;
        p.prepare (44100.0);
        ChannelDef ch;
        ch.pluginState = pluckedState ({ 64, 0, normalize, 0, 0 });
        p.configure (ch, 120.0);
        p.noteOn (key, 1.0f);
        const auto s = renderBlocks (p, 44100);
        return rms (s.left, 22050, 26460) / rms (s.left, 0, 4410);
    };
    EXPECT_NEAR (decayRatio (48, 1), decayRatio (84, 1), 0.1);
    EXPECT_LT (decayRatio (84, 0), decayRatio (48, 0) * 0.5);
}

TEST (PluckedInstrument, SixtyFifthNoteTakesTheOldest)
{
    PluckedInstrument p;
    p.prepare (44100.0);
    for (int i = 0; i < 65; ++i)
        p.noteOn (40 + (i % 40), 1.0f);
    EXPECT_EQ (p.activeVoiceCount(), 64);
}

TEST (PluckedInstrument, ParametersFromStateAndAutomation)
{
    PluckedInstrument p;
    ChannelDef ch;
    ch.pluginState = pluckedState ({ 300, 64, 1, 0, 1 }); // imported values stay unclamped
    p.configure (ch, 120.0);
    EXPECT_FLOAT_EQ (p.getParameter (0), 300.0f / 256.0f);
    ch.pluginState.resize (19);
    p.configure (ch, 120.0); // short states change nothing
    EXPECT_FLOAT_EQ (p.getParameter (0), 300.0f / 256.0f);
    p.setParameter (1, 0.5f);
    EXPECT_FLOAT_EQ (p.getParameter (1), 0.5f);
    p.setParameter (1, std::nanf (""));
    EXPECT_FLOAT_EQ (p.getParameter (1), 0.5f);
}

TEST (PluckedState, ProbeAndFields)
{
    EXPECT_FALSE (plucked::looksLikeDrState (std::vector<std::uint8_t> (19)));
    EXPECT_TRUE (plucked::looksLikeDrState (std::vector<std::uint8_t> (20)));

    std::vector<std::uint8_t> empty;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (*plucked::readField (empty, i), plucked::fieldDefaults[i]);
    EXPECT_TRUE (plucked::writeField (empty, 1, 100.4));
    EXPECT_EQ (empty, pluckedState ({ 128, 100, 1, 0, 1 }));

    struct Case
    {
        int index;
        double value;
        double stored;
    };
    for (auto c : { Case { 2, 2.5, 1 }, Case { 3, 0.5, 1 }, Case { 0, 300, 256 }, Case { 1, -5, 0 } })
    {
        auto s = pluckedState ({ 128, 64, 1, 0, 1, 777 });
        EXPECT_TRUE (plucked::writeField (s, c.index, c.value));
        EXPECT_EQ (*plucked::readField (s, c.index), c.stored);
        EXPECT_EQ (s.size(), 24u);
        EXPECT_EQ (s[20], (std::uint8_t) (777 & 0xff));
    }

    std::vector<std::uint8_t> none;
    EXPECT_FALSE (plucked::writeField (none, 5, 1.0));
    EXPECT_TRUE (none.empty());
    EXPECT_FALSE (plucked::writeField (none, 0, std::nan ("")));
    std::vector<std::uint8_t> shortState (19);
    EXPECT_FALSE (plucked::readField (shortState, 0).has_value());
    EXPECT_FALSE (plucked::writeField (shortState, 0, 1.0));
    EXPECT_EQ (*plucked::readField (pluckedState ({ 300, 0, 0, 0, 0 }), 0), 300.0);
}

TEST (PluckedState, RandomStatesNeverBreakTheInstrument)
{
    std::mt19937 rng (7);
    for (int round = 0; round < 200; ++round)
    {
        ChannelDef ch;
        ch.pluginState.resize (rng() % 30);
        for (auto& b : ch.pluginState)
            b = (std::uint8_t) rng();
        PluckedInstrument p;
        p.prepare (44100.0);
        p.configure (ch, 120.0);
        p.noteOn ((int) (rng() % 140) - 5, 1.0f);
        const auto s = renderBlocks (p, 512);
        EXPECT_TRUE (std::isfinite (rms (s.left)));
        plucked::readField (ch.pluginState, (int) (rng() % 7));
    }
}
} // namespace
} // namespace kelv
