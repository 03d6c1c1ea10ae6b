// The Rurodi Limiter on real signals: look-ahead latency, ceiling, saturation, compressor, gate
// and side-chain, and its DR state reader.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/RurodiLimiter.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::drdyn;

namespace
{
using Bytes = std::vector<std::uint8_t>;

/** The slot value of a limiter integer. */
float limiterValue (int index, int v)
{
    static const int lo[19] = { 0, 0, 0, 0, 1, 0, 1, 0, 0, -1000, -1000, 0, 0, 1, 0, 0, 0, 0, 0 };
    static const int hi[19] = { 2000, 1000, 2000, 10000, 8, 10000, 8, 10000, 1000, 1000, 1000, 10000, 10000, 8, 10000, 1000, 1000, 10000, 1 };
    return normaliseParam (v, lo[index], hi[index]);
}

EffectSlot limiterSlot (std::initializer_list<std::pair<int, int>> integers)
{
    auto slot = initEffectSlot (EffectKind::rurodiLimiter);
    for (auto [i, v] : integers)
        slot.params[(size_t) i] = limiterValue (i, v);
    return slot;
}


} // namespace

TEST (RurodiLimiter, ReportedLatencyMatchesTheImpulse)
{
    struct Case
    {
        int attack;
    } cases[] = { { 1115 }, { 0 }, { 5000 } };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto slot = limiterSlot ({ { 3, c.attack } });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            auto s = impulse (8192, 0.5f, 0.5f, 100);
            render (*fx, s, slot.params.data());
            const int latency = fx->latencySamples();
            const size_t at = onset (s.left, 0, 0.25f);
            EXPECT_EQ ((int) at - 100, latency) << rate << " attack " << c.attack;
            EXPECT_NEAR (s.left[at], 0.5f, 1e-6) << rate;
            if (c.attack == 0)
            {
                EXPECT_EQ (latency, 0);
            }
            else if (c.attack == 1115)
            {
                EXPECT_EQ (latency, (int) std::nearbyint (0.002 * rate)); // 2.0 ms
            }
        }
}

TEST (RurodiLimiter, PeaksStayUnderTheCeiling)
{
    struct Case
    {
        int ceiling;
        bool exact;
        float level; // the steady peak the gain aims at
    } cases[] = {
        { 1000, false, 0.975f },
        { 1000, true, 1.0f },
        { 500, false, 0.975f * (std::sqrt (3.0f) - 1.0f) / 2.0f },
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            auto slot = limiterSlot ({ { 2, c.ceiling } });
            slot.params[18] = c.exact ? 1.0f : 0.0f;
            const auto out = renderClassic5 (slot, sine (220.0, rate, (size_t) rate, 2.0f), rate);
            const double ceiling = c.ceiling == 1000 ? 1.0 : (std::sqrt (3.0) - 1.0) / 2.0;
            EXPECT_LE (peak (out.left), ceiling + 1e-6) << rate;
            EXPECT_NEAR (peak (out.left, out.size() / 2), c.level, 0.01 * c.level) << rate << " " << c.ceiling;
        }
}

TEST (RurodiLimiter, SaturationApproachesTheCeilingSoftly)
{
    // Unity gain (peaks below the ceiling target, no look-ahead): every sample above the knee
    // follows the saturation curve towards min (ceiling, 1) and nothing is hard-clamped.
    for (double rate : classicRates)
    {
        const auto slot = limiterSlot ({ { 1, 500 }, { 3, 0 } });
        const auto input = sine (200.0, rate, (size_t) (rate / 4), 0.95f);
        const auto out = renderClassic5 (slot, input, rate);
        const double knee = (std::sqrt (3.0) - 1.0) / 2.0, range = 1.0 - knee;
        int above = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const double a = std::abs (input.left[i]);
            const double expected = a > knee ? knee + (1.0 - std::exp ((knee - a) / range)) * range : a;
            ASSERT_NEAR (std::abs (out.left[i]), expected, 2e-6) << rate << " " << i;
            above += a > knee ? 1 : 0;
        }
        EXPECT_GT (above, 100);
        EXPECT_LT (peak (out.left), 0.85);
    }
}

TEST (RurodiLimiter, CompressorReducesAboveItsThreshold)
{
    struct Case
    {
        int threshold, ratio, knee;
        double expectedDb;
    } cases[] = {
        { 1000, 1000, 0, 0.0 },  // threshold at 1000: compressor off
        { 500, 0, 0, 0.0 },      // ratio 0: slope exactly 1
        { 500, 1000, 0, -1.0 },  // 20:1 above about -11.2 dB, filled in below
        { 700, 1000, 0, 0.0 },   // threshold above the level
    };
    const double rate = 48000.0;
    const double inputRms = 0.5 / std::sqrt (2.0);
    const float t500 = (std::sqrt (7.0f) - 1.0f) / 6.0f;
    for (auto c : cases)
    {
        if (c.threshold == 500 && c.ratio == 1000)
        {
            const double x = 20.0 * std::log10 (inputRms) - 20.0 * std::log10 ((double) t500);
            const double slope = 1.0 / ((std::exp (3.9318256327243257) - 1.0) * 0.38 + 1.0);
            c.expectedDb = x * (slope - 1.0);
        }
        const auto slot = limiterSlot ({ { 8, c.threshold }, { 9, c.ratio }, { 10, c.knee }, { 11, 0 }, { 12, 0 } });
        const auto out = renderClassic5 (slot, sine (1000.0, rate, 48000), rate);
        EXPECT_NEAR (db (rms (out.left, 24000) / inputRms), c.expectedDb, 0.3) << c.threshold << " " << c.ratio;
    }
}

TEST (RurodiLimiter, GateReturnsQuietInputToUnityGain)
{
    const double rate = 44100.0;
    const auto slot = limiterSlot ({ { 0, 1500 } }); // makeup (7^1.5 - 1) / 6
    const double makeup = (std::pow (7.0, 1.5) - 1.0) / 6.0;
    struct Case
    {
        float amplitude;
        double gain;
    } cases[] = { { 0.01f, 1.0 }, { 0.1f, makeup } };
    for (const auto& c : cases)
    {
        const auto out = renderClassic5 (slot, sine (500.0, rate, 44100, c.amplitude), rate);
        EXPECT_NEAR (rms (out.left, 22050) / (c.amplitude / std::sqrt (2.0)), c.gain, 0.02 * c.gain) << c.amplitude;
    }
}

TEST (RurodiLimiter, SidechainDrivesTheCompressorForItsBlockOnly)
{
    const double rate = 48000.0;
    const auto slot = limiterSlot ({ { 8, 300 }, { 9, 1000 }, { 11, 0 }, { 12, 0 } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto main = sine (700.0, rate, 48000, 0.1f); // above the gate, below the compressor threshold
    const auto loud = sine (1000.0, rate, 48000, 0.9f); // one period per RMS window
    for (size_t start = 0; start < main.size(); start += 480)
    {
        if (start < 24000)
            fx->setSidechain (loud.left.data() + start, loud.right.data() + start);
        fx->process (main.left.data() + start, main.right.data() + start, 480, slot.params.data(), 120.0);
    }
    const double in = 0.1 / std::sqrt (2.0);
    EXPECT_LT (db (rms (main.left, 12000, 23000) / in), -10.0);
    EXPECT_NEAR (db (rms (main.left, 36000) / in), 0.0, 0.5);
}

TEST (RurodiLimiter, SameOutputForAnyBlockSplit)
{
    auto input = noise (20000, 7, 1.5f);
    expectSameForAnySplit ([] { return createRurodiLimiterEffect(); }, limiterSlot ({ { 8, 600 }, { 9, 600 }, { 10, -400 } }), input, 1e-6f);
    expectSameForAnySplit ([] { return createRurodiLimiterEffect(); }, limiterSlot ({ { 1, 300 }, { 10, 500 }, { 8, 600 } }), input, 1e-6f);
}

TEST (RurodiLimiter, StateReaderAndTexts)
{
    EXPECT_FALSE (parseLimiterState ({ 7, 0, 0 }).has_value());
    Bytes v4 (8, 0);
    classic5PutI32 (v4, 0, 4);
    ASSERT_TRUE (parseLimiterState (v4).has_value());
    EXPECT_EQ (parseLimiterState (v4)->values, defaultLimiterState().values);

    Bytes v5 (75, 0);
    classic5PutI32 (v5, 0, 5);
    EXPECT_FALSE (parseLimiterState (v5).has_value());

    Bytes v7 (169, 0);
    classic5PutI32 (v7, 0, 7);
    classic5PutI32 (v7, 4 + 4 * 9, 5000); // ratio beyond its range
    classic5PutI32 (v7, 4 + 4 * 4, 3);
    v7[168] = 1;
    const auto s7 = parseLimiterState (v7);
    ASSERT_TRUE (s7.has_value());
    EXPECT_TRUE (s7->exactCeiling);
    EXPECT_EQ (s7->values[9], 1000);
    const auto slot = nativeSlotFromDrState ("RURODI LIMITER", v7, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiLimiter));
    EXPECT_FLOAT_EQ (slot->params[9], 1.0f);
    EXPECT_FLOAT_EQ (slot->params[4], 2.0f / 7.0f);
    EXPECT_EQ (slot->params[18], 1.0f);
    v7.resize (168);
    EXPECT_FALSE (parseLimiterState (v7)->exactCeiling);

    const auto defaults = initEffectSlot (EffectKind::rurodiLimiter);
    const char* texts[] = { "+0.0 dB", "+0.0 dB", "+0.0 dB", "2.0 ms", "3", "85.5 ms", "3", "10.0 ms", "+0.0 dB", "1:1.00",
                            "0.0%", "0.0 ms", "248.2 ms", "1", "1.0 ms", "+0.0 dB", "-28.9 dB", "50.0 ms", "off" };
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (formatNativeParam (EffectKind::rurodiLimiter, (std::uint32_t) i, defaults.params[(size_t) i], 120.0), texts[i]) << i;
    EXPECT_EQ (formatLimiterParam (0, 0.0f), "-inf dB");
    EXPECT_EQ (formatLimiterParam (9, 1.0f), "20.0:1");
    EXPECT_EQ (formatLimiterParam (19, 1.0f), "");
    EXPECT_EQ (limiterParamName (18), "Exact ceiling");
    EXPECT_EQ (limiterParamName (19), "");

    unsigned seed = 27;
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = randomBytes (seed % 200, seed);
        if (round & 1 && bytes.size() >= 4)
            classic5PutI32 (bytes, 0, (std::int32_t) (seed % 9));
        if (const auto s = parseLimiterState (bytes))
        {
            for (float p : limiterParamsFromState (*s))
                ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
        }
    }
}

TEST (RurodiLimiter, SilenceGoesIdleAndPassesThrough)
{
    const double rate = 44100.0;
    const auto slot = limiterSlot ({ { 0, 1500 } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (300.0, rate, 4410, 0.5f);
    render (*fx, s, slot.params.data());
    auto quiet = noise (2 * 44100, 5, 9e-7f);
    const auto input = quiet;
    render (*fx, quiet, slot.params.data());
    // After 1.5 s plus the look-ahead the input below 1e-6 passes unchanged (no makeup gain).
    for (size_t i = 70000; i < quiet.size(); ++i)
        ASSERT_EQ (quiet.left[i], input.left[i]) << i;
}
