// The Frequency Splitter measured on real signals in normal and FFT mode, its crossovers, texts and DR state.

#include "FxTestSignals.h"

#include "fx/EffectSlotRules.h"
#include "fx/ParamText.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/splitter/Crossover.h"
#include "fx/splitter/SplitterEffect.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
using Bytes = std::vector<std::uint8_t>;
const double rates[] = { 44100.0, 48000.0, 96000.0 };

EffectSlot splitter (std::initializer_list<std::pair<int, float>> values = {}) { return slotWith (EffectKind::frequencySplitter, values); }

double gainOf (const EffectSlot& slot, double hz, double rate)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    return gainAt (*fx, slot.params.data(), hz, rate);
}

Stereo run (const EffectSlot& slot, Stereo s, double rate, int block)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    render (*fx, s, slot.params.data(), 120.0, block);
    return s;
}

Bytes blob (std::initializer_list<std::int32_t> words, size_t size)
{
    Bytes b (size, 0);
    size_t i = 0;
    for (auto w : words)
    {
        for (int k = 0; k < 4 && i + (size_t) k < size; ++k)
            b[i + (size_t) k] = (std::uint8_t) ((std::uint32_t) w >> (8 * k));
        i += 4;
    }
    return b;
}
} // namespace

TEST (FrequencySplitter, CrossoverDesigns)
{
    using fsplit::Crossover;
    const double rate = 48000.0;
    // Slope 6 is complementary: low + high gives the input back.
    Crossover six;
    six.design (6, 1000.0f, rate);
    const auto n = noise (2000, 1);
    for (size_t i = 0; i < n.size(); ++i)
    {
        const auto o = six.process (n.left[i], n.right[i]);
        ASSERT_NEAR (o[0] + o[2], n.left[i], 1e-5);
        ASSERT_NEAR (o[1] + o[3], n.right[i], 1e-5);
    }
    // Slope 18 at DC: the low output is the input, the high output nothing.
    Crossover eighteen;
    eighteen.design (18, 500.0f, rate);
    std::array<float, 4> o {};
    for (int i = 0; i < 20000; ++i)
        o = eighteen.process (0.5f, 0.5f);
    EXPECT_NEAR (o[0], 0.5, 1e-4);
    EXPECT_NEAR (o[2], 0.0, 1e-4);
    // Slope 24 at its frequency: both outputs about 6 dB down. Redesigning from 18 runs the stages.
    eighteen.design (24, 1000.0f, rate);
    const auto tone = sine (1000.0, rate, 24000);
    std::vector<float> low, high;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        const auto v = eighteen.process (tone.left[i], tone.right[i]);
        low.push_back (v[0]);
        high.push_back (v[2]);
    }
    EXPECT_NEAR (db (rms (low, 12000) / rms (tone.left, 12000)), -6.0, 0.3);
    EXPECT_NEAR (db (rms (high, 12000) / rms (tone.left, 12000)), -6.0, 0.3);
}

TEST (FrequencySplitter, FftCurvesAreComplementary)
{
    std::vector<float> low, high;
    for (int slope : { 6, 24, 96 })
    {
        fsplit::fftMagnitudeCurve (2048, 44100.0, 1000.0f, slope, false, low);
        fsplit::fftMagnitudeCurve (2048, 44100.0, 1000.0f, slope, true, high);
        ASSERT_EQ (low.size(), 1025u);
        EXPECT_EQ (low[0], 1.0f);
        EXPECT_EQ (high[0], 0.0f);
        for (size_t i = 0; i < low.size(); ++i)
            ASSERT_NEAR (low[i] + high[i], 1.0f, 1e-6);
        // Where slope x octaves passes 114 dB above the crossover the low curve is exactly 0.
        const auto far = (size_t) std::ceil (1000.0 * std::exp2 (115.0 / slope) / (44100.0 / 2048.0));
        if (far < low.size())
        {
            EXPECT_EQ (low[far], 0.0f) << slope;
        }
    }
    // -6 dB at the crossover itself (a bin placed on it).
    fsplit::fftMagnitudeCurve (1024, 1024.0 * 100.0, 1000.0f, 24, false, low);
    EXPECT_NEAR (low[10], 0.5f, 1e-5);
}

TEST (FrequencySplitter, DefaultsSumToAFlatAllPass)
{
    for (double rate : rates)
        for (double hz : { 40.0, 200.0, 1000.0, 3000.0, 12000.0 })
            EXPECT_NEAR (gainOf (splitter(), hz, rate), 0.0, 0.15) << hz << " Hz at " << rate;
}

TEST (FrequencySplitter, LevelsMutesAndSolosShapeTheMainMix)
{
    const double rate = 48000.0;
    // Low level 0 silences the lows and leaves the highs; level 1.0 is +18 dB.
    EXPECT_LT (gainOf (splitter ({ { 11, 0.0f } }), 40.0, rate), -30.0);
    EXPECT_NEAR (gainOf (splitter ({ { 11, 0.0f } }), 12000.0, rate), 0.0, 0.2);
    EXPECT_NEAR (gainOf (splitter ({ { 11, 1.0f } }), 40.0, rate), 18.0, 0.3);
    // Soloing the low band mutes mid and high even though they are not muted.
    const auto solo = splitter ({ { 23, 1.0f } });
    EXPECT_NEAR (gainOf (solo, 40.0, rate), 0.0, 0.3);
    EXPECT_LT (gainOf (solo, 12000.0, rate), -30.0);
    // A muted high band comes back when a solo selects it.
    EXPECT_LT (gainOf (splitter ({ { 19, 1.0f } }), 12000.0, rate), -30.0);
    EXPECT_NEAR (gainOf (splitter ({ { 19, 1.0f }, { 25, 1.0f } }), 12000.0, rate), 0.0, 0.3);
    // "3 bands" off: no mid band, the split is only at the low/mid frequency.
    const auto two = splitter ({ { 5, 0.0f }, { 11, 0.0f } });
    EXPECT_NEAR (gainOf (two, 1000.0, rate), 0.0, 0.3);
    EXPECT_LT (gainOf (two, 40.0, rate), -30.0);
}

TEST (FrequencySplitter, OutSwitchesSendTheSelectedBands)
{
    const double rate = 44100.0;
    // Out: mid alone is the mid band at its send gain; levels, level mutes and solos do nothing.
    const auto mid = splitter ({ { 27, 1.0f }, { 12, 0.0f }, { 18, 1.0f }, { 23, 1.0f } });
    EXPECT_NEAR (gainOf (mid, 800.0, rate), 0.0, 1.5);
    EXPECT_LT (gainOf (mid, 40.0, rate), -30.0);
    EXPECT_LT (gainOf (mid, 15000.0, rate), -25.0);
    auto louder = mid;
    louder.params[9] = 1.0f;
    EXPECT_NEAR (gainOf (louder, 800.0, rate) - gainOf (mid, 800.0, rate), 18.0, 0.2);
    // Low and high together.
    const auto outer = splitter ({ { 26, 1.0f }, { 28, 1.0f } });
    EXPECT_NEAR (gainOf (outer, 40.0, rate), 0.0, 0.3);
    EXPECT_LT (gainOf (outer, 800.0, rate), -6.0);
}

TEST (FrequencySplitter, FftModeDelaysByThreeQuartersOfItsLength)
{
    struct Case
    {
        double rate;
        int latency;
    };
    // FFT quality 0.4 is "Medium": 2048 at 44.1 and 48 kHz, twice that at 96 kHz, half at 32 kHz.
    const Case cases[] = { { 44100.0, 1536 }, { 48000.0, 1536 }, { 96000.0, 3072 }, { 32000.0, 768 } };
    for (const auto& c : cases)
    {
        const auto slot = splitter ({ { 4, 1.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (c.rate);
        EXPECT_EQ (fx->latencySamples(), c.latency) << c.rate; // from the slot, before any block
        Stereo s (8192);
        s.left[100] = s.right[100] = 1.0f;
        render (*fx, s, slot.params.data(), 120.0, 256);
        EXPECT_EQ (fx->latencySamples(), c.latency);
        // With every level at 0 dB the main output is the input, delayed.
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_NEAR (s.left[i], i == (size_t) (100 + c.latency) ? 1.0f : 0.0f, 1e-4) << c.rate << " at " << i;
    }
    EXPECT_EQ (createEffectForSlot (splitter())->latencySamples(), 0);
}

TEST (FrequencySplitter, FftModeSplitsAndCrossfadesChanges)
{
    const double rate = 48000.0;
    auto slot = splitter ({ { 4, 1.0f }, { 11, 0.0f } }); // low level 0
    EXPECT_LT (gainOf (slot, 40.0, rate), -30.0);
    EXPECT_NEAR (gainOf (slot, 12000.0, rate), 0.0, 0.2);

    // Moving the low/mid frequency while running crossfades to the new split without a jump.
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (1000.0, rate, 48128); // whole blocks of 256
    const float freqHigh = 0.8f;         // about 4.5 kHz: 1 kHz now lies in the (silenced) low band
    for (size_t start = 0; start < s.size(); start += 256)
    {
        auto params = slot.params;
        if (start >= 12000)
            params[0] = freqHigh;
        fx->process (s.left.data() + start, s.right.data() + start, 256, params.data(), 120.0);
    }
    EXPECT_NEAR (db (rms (s.left, 6000, 12000) / (0.5 / std::sqrt (2.0))), 0.0, 0.3);
    EXPECT_LT (db (rms (s.left, 30000) / (0.5 / std::sqrt (2.0))), -30.0);
    double worstStep = 0.0;
    for (size_t i = 1; i < s.size(); ++i)
        worstStep = std::max (worstStep, (double) std::abs (s.left[i] - s.left[i - 1]));
    EXPECT_LT (worstStep, 0.5 * twoPi * 1000.0 / rate * 1.05); // never steeper than the sine itself
}

TEST (FrequencySplitter, SameOutputForAnyBlockSplit)
{
    const EffectSlot slots[] = { splitter(), splitter ({ { 2, 0.3f }, { 3, 0.9f }, { 12, 0.8f } }), splitter ({ { 4, 1.0f }, { 6, 0.0f } }),
                                 splitter ({ { 26, 1.0f }, { 8, 0.7f } }) };
    for (const auto& slot : slots)
        for (double rate : rates)
        {
            const auto in = noise (6000, 11);
            const auto reference = run (slot, in, rate, 6000);
            for (int block : { 64, 256, 1000 })
            {
                const auto out = run (slot, in, rate, block);
                EXPECT_EQ (out.left, reference.left) << block;
                EXPECT_EQ (out.right, reference.right);
            }
        }
}

TEST (FrequencySplitter, ChangesInFftModeAllocateNothing)
{
    auto slot = splitter ({ { 4, 1.0f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = noise (48000, 3);
    render (*fx, s, slot.params.data(), 120.0,
            512); // first block builds the filters
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (float quality : { 1.0f, 0.0f, 0.6f })
    {
        slot.params[6] = quality;
        slot.params[1] = quality * 0.5f + 0.3f;
        render (*fx, s, slot.params.data(), 120.0, 512);
    }
    slot.params[4] = 0.0f; // back to normal mode
    render (*fx, s, slot.params.data(), 120.0, 512);
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}

TEST (FrequencySplitter, ParameterTexts)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 0, 0.0f, "30.0 Hz" },
        { 0, 1.0f, "16000.0 Hz" },
        { 2, 0.124f, "6 dB/oct" },
        { 2, 1.0f, "96 dB/oct" },
        { 3, 3.0f / 7.0f, "24 dB/oct" },
        { 4, 0.0f, "Normal" },
        { 4, 1.0f, "FFT" },
        { 5, 0.4f, "2" },
        { 5, 1.0f, "3" },
        { 6, 0.4f, "Medium (2048 samples)" },
        { 6, 1.0f, "Highest (16384 samples)" },
        { 7, 0.0f, "2.0 ms" },
        { 7, 1.0f, "200.0 ms" },
        { 8, 0.5f, "0.0 dB" },
        { 11, 1.0f, "18.0 dB" },
        { 13, 0.0f, "-inf dB" },
        { 14, 0.5f, "On" },
        { 28, 0.2f, "Off" },
        { 40, 1.0f, "On" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatNativeParam (EffectKind::frequencySplitter, (std::uint32_t) c.index, c.value, 120.0), c.text) << c.index;
}

TEST (FrequencySplitter, DrStateReadsAndConverts)
{
    EXPECT_FALSE (fsplit::parseDrState (Bytes (71)).has_value());
    EXPECT_FALSE (fsplit::parseDrState (blob ({ 5 }, 88)).has_value());
    const auto plain = fsplit::parseDrState (blob ({ 0 }, 72));
    ASSERT_TRUE (plain.has_value());
    EXPECT_TRUE (plain->feedsOutput (0));

    // A, B, slope 1, slope 2, mode, bands, quality, fade, sends, levels, targets; switches at 84.
    auto bytes = blob ({ 3, 50000, 20000, 7, 3, 1, 1, 5, 65536, 0, -1800, 2000, 0, 900, -900, 4, 9, 4 }, 88);
    bytes[84] = 0x2A;
    const auto s = fsplit::parseDrState (bytes);
    ASSERT_TRUE (s.has_value());
    EXPECT_FLOAT_EQ (s->params[0], 20000.0f / 65536.0f);
    EXPECT_FLOAT_EQ (s->params[1], 50000.0f / 65536.0f);
    EXPECT_FLOAT_EQ (s->params[2], 1.0f);
    EXPECT_EQ (s->params[4], 1.0f);
    EXPECT_EQ (s->params[6], 1.0f);
    EXPECT_EQ (s->params[7], 1.0f);
    EXPECT_EQ (s->params[8], 0.5f);
    EXPECT_EQ (s->params[9], 0.0f);
    EXPECT_EQ (s->params[10], 1.0f);
    EXPECT_FLOAT_EQ (s->params[12], 0.75f);
    const float switches[] = { 0, 1, 0, 1, 0, 1 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (s->params[(size_t) (14 + i)], switches[i]) << i;

    // Output 4 is the target of the low and high bands.
    EXPECT_TRUE (s->feedsOutput (4));
    EXPECT_FALSE (s->feedsOutput (5));
    std::array<float, 192> p {};
    s->toSlotParams (p.data(), 4);
    EXPECT_EQ (p[26], 1.0f);
    EXPECT_EQ (p[27], 0.0f);
    EXPECT_EQ (p[28], 1.0f);

    // The general conversion makes a native splitter producing the main mix.
    const auto slot = nativeSlotFromDrState ("Frequency Splitter", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::frequencySplitter));
    EXPECT_EQ (slot->params[26] + slot->params[27] + slot->params[28], 0.0f);
    EXPECT_FLOAT_EQ (slot->params[1], 50000.0f / 65536.0f);
}

TEST (FrequencySplitter, RandomAndTruncatedStatesNeverCrash)
{
    std::mt19937 random (5);
    for (int round = 0; round < 2000; ++round)
    {
        Bytes bytes ((size_t) (random() % 120));
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        if (round % 2 == 0 && bytes.size() >= 4)
        {
            bytes[0] = (std::uint8_t) (random() % 5);
            bytes[1] = bytes[2] = bytes[3] = 0;
        }
        const auto slot = fsplit::slotFromDrState (bytes, (std::int32_t) (random() % 3));
        if (slot.has_value())
        {
            auto fx = createEffectForSlot (*slot);
            fx->prepare (44100.0);
            auto s = noise (300, 2);
            render (*fx, s, slot->params.data(), 120.0, 300);
            for (float x : s.left)
                ASSERT_TRUE (std::isfinite (x));
        }
    }
}
