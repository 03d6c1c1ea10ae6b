#include "VexicFixtures.h"
#include "instruments/vexic/VexicSpectra.h"
#include "instruments/vexic/VexicState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using namespace vexictest;

TEST (VexicState, ReadsOnlyCompleteStatesAndTheirLinks)
{
    struct Case
    {
        size_t size;
        bool readable, linked;
    };
    for (const auto& c : { Case { 9627, false, false }, Case { 9628, true, false }, Case { 9921, true, false }, Case { 9922, true, true } })
    {
        auto state = vexic::defaultDrState();
        state[9628] = 74; // Gain linked to controller 74
        state.resize (c.size);
        const auto s = vexic::readState (state);
        EXPECT_EQ (s.valid, c.readable) << c.size;
        EXPECT_EQ (isDrVexicState (state), c.readable) << c.size;
        if (c.readable)
        {
            EXPECT_EQ (s.ccLinks[0], c.linked ? 74 : 0xFF) << c.size;
            EXPECT_EQ (s.ccLinks[1], 0xFF) << c.size;
            EXPECT_FLOAT_EQ (s.params[301], 8.0f);
        }
    }

    auto other = stateWith ({ { 15, 0.3f } });
    other[8] = 'D'; // "DiDZ" reads like "2iDZ"
    EXPECT_EQ (vexic::readState (other).params, vexic::readState (stateWith ({ { 15, 0.3f } })).params);
    other[8] = 'X';
    EXPECT_FALSE (isDrVexicState (other));
    auto wrongMagic = vexic::defaultDrState();
    wrongMagic[0] = 0;
    EXPECT_FALSE (isDrVexicState (wrongMagic));
}

TEST (VexicState, NonFiniteParametersReadAsZeroButWavesAreKept)
{
    auto state = stateWith ({ { 339, std::nanf ("") }, { 0, INFINITY } });
    const float nan = std::nanf ("");
    std::memcpy (state.data() + vexic::wavesOffset + 1024 * 2, &nan, 4);
    const auto s = vexic::readState (state);
    EXPECT_EQ (s.params[339], 0.0f);
    EXPECT_EQ (s.params[0], 0.0f);
    EXPECT_TRUE (std::isnan (s.customWaves[2][0]));
}

TEST (VexicState, DefaultStateAndOffsets)
{
    const auto state = vexic::defaultDrState();
    ASSERT_EQ (state.size(), 10050u);
    EXPECT_EQ (state[4] | state[5] << 8, 10042);
    const auto s = vexic::readState (state);
    EXPECT_FLOAT_EQ (s.params[301], 8.0f);   // Polyphony
    EXPECT_FLOAT_EQ (s.params[162], 0.25f);  // Seq steps
    EXPECT_FLOAT_EQ (s.params[314], 1.0f);   // FX 1 type
    EXPECT_FLOAT_EQ (s.params[25], 1.0f);    // Osc 1 on
    EXPECT_FLOAT_EQ (s.params[26], 0.0f);    // Osc 2 on
    EXPECT_FLOAT_EQ (s.params[103], 1.0f);   // Osc 1 mix
    EXPECT_FLOAT_EQ (s.params[240], 0.8f);   // FX 1 flanger feedback
    EXPECT_FLOAT_EQ (s.params[293], 0.7f);   // FX 2 phaser mix
    for (auto link : s.ccLinks)
        EXPECT_EQ (link, 0xFF);

    EXPECT_EQ (vexicParamOffset (state, 339), 9624u);
    EXPECT_EQ (vexicParamOffset (state, 0), 8268u);
    EXPECT_EQ (vexicParamOffset (state, 340), 0xFFFFFFFFu);
    EXPECT_EQ (vexicParamOffset (state, -1), 0xFFFFFFFFu);
    EXPECT_EQ (vexicParamOffset (std::vector<std::uint8_t> (9627, 0), 3), 0xFFFFFFFFu);
}

TEST (VexicState, BuiltinSpectraAreNeededOnlyForSelectorsTwoToThirtyTwo)
{
    struct Case
    {
        float selector;
        bool needs;
    };
    for (const auto& c : { Case { 2.7f, true }, Case { 32.0f, true }, Case { 0.0f, false }, Case { 1.0f, false }, Case { 33.0f, false },
                           Case { -1.0f, false }, Case { std::nanf (""), false } })
        EXPECT_EQ (vexicStateNeedsSpectra (stateWith ({ { 308, c.selector } })), c.needs) << c.selector;
    EXPECT_FALSE (vexicStateNeedsSpectra (std::vector<std::uint8_t> (100, 0)));
}

TEST (VexicState, WavePreviewDrawsOnePeriodAtPeakOne)
{
    auto state = stateWith ({ { 306, 0.0f }, { 307, 0.0f } });
    const float one = 1.0f, three = 3.0f;
    std::memcpy (state.data() + vexic::wavesOffset, &one, 4);
    std::memcpy (state.data() + vexic::wavesOffset + 1024 + 4 * 2, &three, 4); // wave 1: harmonic 3 only
    const auto sine = vexic::wavePreview (state, {}, 0, 64);
    ASSERT_EQ (sine.size(), 64u);
    for (int j = 0; j < 64; ++j)
        EXPECT_NEAR (sine[(size_t) j], std::sin (2.0 * M_PI * j / 64.0), 1e-6) << j;
    const auto third = vexic::wavePreview (state, {}, 1, 48);
    EXPECT_NEAR (third[4], std::sin (2.0 * M_PI * 3 * 4 / 48.0), 1e-6);

    auto silent = stateWith ({ { 308, 0.0f } });
    const auto zeros = vexic::wavePreview (silent, {}, 2, 32);
    ASSERT_EQ (zeros.size(), 32u);
    for (float x : zeros)
        EXPECT_EQ (x, 0.0f);

    EXPECT_TRUE (vexic::wavePreview (state, {}, 0, 1).empty());
    EXPECT_TRUE (vexic::wavePreview (state, {}, 8, 64).empty());
    EXPECT_TRUE (vexic::wavePreview (stateWith ({ { 306, 40.0f } }), {}, 0, 64).empty());
    EXPECT_TRUE (vexic::wavePreview (stateWith ({ { 306, 5.0f } }), "/no/such/engine.dll", 0, 64).empty());
    EXPECT_EQ (vexic::wavePreview (vexic::defaultDrState(), {}, 6, 16).size(), 16u); // LFO 1: the sine
}

TEST (VexicState, NamesOfValues)
{
    EXPECT_EQ (vexic::modSourceName (134), "CC 127");
    EXPECT_EQ (vexic::modSourceName (7), "CC 0");
    EXPECT_EQ (vexic::modSourceName (135), "---");
    EXPECT_EQ (vexic::modSourceName (6), "---");
    EXPECT_EQ (vexic::modSourceName (5), "Pitch wheel");
    EXPECT_EQ (vexic::modSourceName (-1), "---");
    EXPECT_EQ (vexic::formatSeqStep (-26), "---");
    EXPECT_EQ (vexic::formatSeqStep (-25), "SUS");
    EXPECT_EQ (vexic::formatSeqStep (-24), "-24");
    EXPECT_EQ (vexic::formatSeqStep (24), "24");
}

TEST (VexicState, ParameterListIsSortedAndNamed)
{
    const auto& specs = vexic::paramSpecs();
    ASSERT_EQ (specs.size(), 339u);
    for (size_t i = 1; i < specs.size(); ++i)
        EXPECT_LT (specs[i - 1].number, specs[i].number);
    const auto find = [&] (int n) -> const natives::ParamSpec& {
        return *std::find_if (specs.begin(), specs.end(), [n] (const auto& s) { return s.number == n; });
    };
    EXPECT_TRUE (std::none_of (specs.begin(), specs.end(), [] (const auto& s) { return s.number == 294; }));
    struct Case
    {
        int number;
        const char* name;
        float maximum;
        bool stepped;
    };
    for (const auto& c : { Case { 0, "Gain", 1, false }, Case { 25, "Osc 1 on", 1, true }, Case { 26, "Osc 2 on", 1, true },
                           Case { 31, "Osc 1 coarse", 1, false }, Case { 49, "Osc 1 free run", 1, true }, Case { 108, "Osc 6 mix", 1, false },
                           Case { 109, "FM 1 to 1", 1, false }, Case { 110, "FM 2 to 1", 1, false }, Case { 115, "FM 1 to 2", 1, false },
                           Case { 151, "LFO 2 to osc 1", 1, false }, Case { 239, "FX 2 flanger delay", 1, false },
                           Case { 248, "FX 1 flanger invert feedback", 1, true }, Case { 293, "FX 2 phaser mix", 1, false },
                           Case { 301, "Polyphony", 32, true }, Case { 304, "FX 1 delay sync", 9, true }, Case { 313, "LFO 2 wave", 32, true },
                           Case { 316, "Mod 1 source", 134, true }, Case { 331, "Mod 8 destination", 294, true },
                           Case { 163, "Seq step 1", 1, false }, Case { 226, "Seq step 64", 1, false } })
    {
        const auto& s = find (c.number);
        EXPECT_EQ (s.name, c.name);
        EXPECT_EQ (s.maximum, c.maximum) << c.name;
        EXPECT_EQ (s.integer, c.stepped) << c.name;
    }
    EXPECT_EQ (find (163).stepFirst, -26);
    EXPECT_EQ (find (162).stepLast, 64);
    EXPECT_EQ (find (339).stepFirst, -100);
}

TEST (VexicStateFuzz, RandomAndTruncatedBytesNeverReadPastTheEnd)
{
    std::mt19937 random (7);
    const auto good = stateWith ({ { 306, 0.0f }, { 0, 0.9f } });
    for (int round = 0; round < 400; ++round)
    {
        std::vector<std::uint8_t> bytes;
        if (round % 3 == 0)
            bytes.assign (good.begin(), good.begin() + (std::ptrdiff_t) (random() % (good.size() + 1)));
        else
        {
            bytes.resize (random() % 12000);
            for (auto& b : bytes)
                b = (std::uint8_t) random();
            if (round % 3 == 1 && bytes.size() >= 12)
                std::copy (good.begin(), good.begin() + 12, bytes.begin());
        }
        const auto s = vexic::readState (bytes);
        EXPECT_EQ (s.valid, bytes.size() >= 9628 && std::equal (good.begin(), good.begin() + 4, bytes.begin())
                                && std::equal (good.begin() + 9, good.begin() + 12, bytes.begin() + 9)
                                && (bytes[8] == '2' || bytes[8] == 'o' || bytes[8] == 'D'));
        for (float p : s.params)
            EXPECT_TRUE (std::isfinite (p));
        vexic::wavePreview (bytes, {}, (int) (random() % 8), 32);
        const auto offset = vexicParamOffset (bytes, (int) (random() % 340));
        EXPECT_TRUE (offset == 0xFFFFFFFFu || offset + 4 <= bytes.size());
    }
    // An oversized state reads like its first bytes.
    auto big = good;
    big.resize (1 << 20, 0xAB);
    EXPECT_EQ (vexic::readState (big).params, vexic::readState (good).params);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (VexicState, RegistryReadsAndWritesParametersInTheState)
{
    auto channel = vexictest::channelWith (vexictest::stateWith ({ { 15, std::nanf ("") } }));
    EXPECT_EQ (natives::readParam (channel, 15), 0.0f); // not finite: the default
    EXPECT_EQ (natives::readParam (channel, 301), 8.0f);
    EXPECT_TRUE (natives::writeParam (channel, 301, 12.4f));
    EXPECT_EQ (natives::readParam (channel, 301), 12.0f);
    EXPECT_TRUE (natives::writeParam (channel, 0, 1.5f));
    EXPECT_EQ (vexic::readState (channel.pluginState).params[0], 1.0f);
    EXPECT_FALSE (natives::readParam (channel, 294).has_value());
    EXPECT_EQ (natives::findParamSpecByName (InstrumentKind::vexic, "Seq step 64")->number, 226);

    channel.pluginState.resize (9000);
    EXPECT_FALSE (natives::readParam (channel, 0).has_value());
    EXPECT_FALSE (natives::writeParam (channel, 0, 0.5f));
}
} // namespace
} // namespace kelv
