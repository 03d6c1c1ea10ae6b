// The gate and expander, measured on rendered signals at several rates and block sizes.

#include "DynamicsTestSignals.h"

#include "fx/dynamics/DynScales.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
/** Threshold -30 dB, ratio 100 : 1, range 100 dB, no attack: a hard gate. */
EffectSlot ravodorivuHardGate (std::initializer_list<std::pair<int, float>> more = {})
{
    auto slot = slotWith (EffectKind::sentryGate, { { 1, 0.5f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 0.0f } });
    for (auto [i, v] : more)
        slot.params[(size_t) i] = v;
    return slot;
}
} // namespace

TEST (Ravodorivu, OpensForLoudTonesAndClosesForQuietOnes)
{
    const auto slot = ravodorivuHardGate();
    for (double rate : classicRates)
    {
        struct Case
        {
            float amplitude;
            double expectedDb, tolerance;
        };
        for (const auto& c : std::initializer_list<Case> { { 0.3f, 0.0, 0.05 }, { 0.003f, -100.0, 1.0 } })
        {
            const auto out = renderFresh (dynSlotMaker (slot), slot, sine (1000.0, rate, (size_t) rate, c.amplitude), rate, 256);
            const double gainDb = db (rms (out.left, out.size() / 2) / (c.amplitude / std::sqrt (2.0)));
            EXPECT_NEAR (gainDb, c.expectedDb, c.tolerance) << "rate " << rate << " amplitude " << c.amplitude;
        }
    }
}

TEST (Ravodorivu, AttackFadesInWithItsTimeConstant)
{
    // "Attack" 0.378 gives 1000 · 0.378^4 · 0.49 = 10.0 ms; ratio 1 keeps the target gain at 1.
    const float x = 0.378f;
    const double attackMs = 1000.0 * std::pow (x, 4.0) * 0.49;
    const auto slot = slotWith (EffectKind::sentryGate, { { 2, 0.0f }, { 4, x } });
    for (double rate : classicRates)
    {
        const auto out = renderFresh (dynSlotMaker (slot), slot, dynConstant ((size_t) (rate * 0.1), 0.5f), rate, 64);
        const auto at = (size_t) std::lround (attackMs * 0.001 * rate);
        EXPECT_NEAR (out.left[at] / 0.5f, 1.0 - std::exp (-1.0), 0.01) << rate;
        EXPECT_GT (out.left.back() / 0.5f, 0.999f) << rate;
    }
}

TEST (Ravodorivu, HoldKeepsTheGateOpenBeforeTheRelease)
{
    for (double rate : classicRates)
    {
        const size_t loud = (size_t) (rate * 0.2), n = (size_t) (rate * 0.7);
        auto input = dynConstant (n, 0.5f);
        for (size_t i = loud; i < n; ++i)
            input.left[i] = input.right[i] = 0.0005f;
        auto gainAfterDrop = [&] (float hold, double ms)
        {
            const auto slot = ravodorivuHardGate ({ { 6, hold } });
            const auto out = renderFresh (dynSlotMaker (slot), slot, input, rate, 1000);
            return out.left[loud + (size_t) (ms * 0.001 * rate)] / 0.0005f;
        };
        // "Hold" 0.5: 250 · 0.25 ms times the style's 0.5 = 31.25 ms.
        EXPECT_GT (gainAfterDrop (0.5f, 28.0), 0.99f) << rate;
        EXPECT_LT (gainAfterDrop (0.0f, 28.0), 0.99f) << rate;
        EXPECT_LT (gainAfterDrop (0.5f, 400.0), 0.01f) << rate;
    }
}

TEST (Ravodorivu, ReportedLatencyMatchesTheImpulse)
{
    struct Case
    {
        float lookOn, oversampling;
        int latencyAt48k;
    };
    for (const auto& c : std::initializer_list<Case> { { 0.0f, 0.0f, 0 }, { 1.0f, 0.0f, 480 }, { 0.0f, 0.4f, 55 }, { 1.0f, 0.4f, 535 },
                                                       { 1.0f, 0.7f, 535 }, { 1.0f, 1.0f, 535 } })
        for (double rate : classicRates)
        {
            // Ratio 1 and no attack: the gain is 1 from the first sample, so only the delay shows.
            const auto slot = slotWith (EffectKind::sentryGate, { { 2, 0.0f }, { 4, 0.0f }, { 9, c.lookOn }, { 27, c.oversampling } });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            auto s = impulse (2048, 0.5f, 0.5f, 100);
            render (*fx, s, slot.params.data(), 120.0, 256);
            const size_t at = dynPeakIndex (s.left);
            const int expected = c.lookOn > 0.5f ? (int) std::lround (0.01 * rate) + (c.oversampling > 0.0f ? 55 : 0) : (c.oversampling > 0.0f ? 55 : 0);
            EXPECT_EQ (fx->latencySamples(), expected) << rate;
            EXPECT_EQ ((int) at - 100, expected) << rate << " oversampling " << c.oversampling;
            if (rate == 48000.0)
            {
                EXPECT_EQ (expected, c.latencyAt48k);
            }
        }
}

TEST (Ravodorivu, LookaheadOpensTheGateBeforeTheSound)
{
    // A burst after silence, 1.9 ms of attack: with 10 ms of look-ahead the gain is open when the
    // burst leaves the delay; without it the burst meets a closed gate.
    for (double rate : classicRates)
    {
        const auto burstAt = (size_t) (rate * 0.1);
        auto input = Stereo ((size_t) (rate * 0.2));
        for (size_t i = burstAt; i < input.size(); ++i)
            input.left[i] = input.right[i] = 0.5f;
        auto firstSampleGain = [&] (float lookahead)
        {
            const auto slot = ravodorivuHardGate ({ { 4, 0.25f }, { 8, lookahead }, { 9, 1.0f } });
            const auto out = renderFresh (dynSlotMaker (slot), slot, input, rate, 256);
            return out.left[burstAt + (size_t) std::lround (0.01 * rate)] / 0.5f;
        };
        EXPECT_GT (firstSampleGain (1.0f), 0.95f) << rate;
        EXPECT_LT (firstSampleGain (0.0f), 0.05f) << rate;
    }
}

TEST (Ravodorivu, SidechainKeysTheGateAndFallsBackToTheInput)
{
    const auto slot = ravodorivuHardGate ({ { 12, 1.0f } });
    const double rate = 48000.0;
    auto run = [&] (bool withSide)
    {
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = sine (440.0, rate, 9000, 0.003f); // quiet: closed by itself
        const auto key = sine (100.0, rate, 9000, 0.5f);
        for (size_t start = 0; start < s.size(); start += 3000) // pieces of 1024 inside, key advanced with them
        {
            if (withSide)
                fx->setSidechain (key.left.data() + start, key.right.data() + start);
            fx->process (s.left.data() + start, s.right.data() + start, 3000, slot.params.data(), 120.0);
        }
        return db (rms (s.left, 4500) / (0.003 / std::sqrt (2.0)));
    };
    EXPECT_NEAR (run (true), 0.0, 0.1);
    EXPECT_LT (run (false), -90.0);
}

TEST (Ravodorivu, DuckingReducesWhileTheKeyIsLoud)
{
    const auto slot = ravodorivuHardGate ({ { 25, 1.0f }, { 3, 0.2f } }); // 20 dB range
    const auto loud = renderFresh (dynSlotMaker (slot), slot, sine (1000.0, 48000.0, 48000, 0.3f), 48000.0, 256);
    EXPECT_NEAR (db (rms (loud.left, 24000) / (0.3 / std::sqrt (2.0))), -20.0, 0.1);
    const auto quiet = renderFresh (dynSlotMaker (slot), slot, sine (1000.0, 48000.0, 48000, 0.003f), 48000.0, 256);
    EXPECT_NEAR (db (rms (quiet.left, 24000) / (0.003 / std::sqrt (2.0))), 0.0, 0.1);
}

TEST (Ravodorivu, DryPathPansAndOutputGain)
{
    // Closed gate: only the dry path sounds, panned and scaled by "Output".
    const auto slot = ravodorivuHardGate ({ { 16, 0.5f }, { 24, 0.25f }, { 17, 0.625f } }); // dry 50 %, pan 50 % L, +6 dB
    const auto out = renderFresh (dynSlotMaker (slot), slot, sine (1000.0, 48000.0, 48000, 0.003f), 48000.0, 256);
    const double in = 0.003 / std::sqrt (2.0);
    EXPECT_NEAR (rms (out.left, 24000) / in, 0.5 * std::pow (10.0, 6.0 / 20.0), 0.01);
    EXPECT_NEAR (rms (out.right, 24000) / in, 0.25 * std::pow (10.0, 6.0 / 20.0), 0.01);
}

TEST (Ravodorivu, ListenOutputsTheFilteredDetector)
{
    // High pass at 1 kHz on the detector: a 100 Hz tone, a decade below, is heard 40 dB down.
    const float highPass = dyn::sentry::paramFromFilterHz (1000.0);
    const auto slot = ravodorivuHardGate ({ { 13, 1.0f }, { 10, highPass } });
    const auto low = renderFresh (dynSlotMaker (slot), slot, sine (100.0, 48000.0, 48000, 0.5f), 48000.0, 256);
    EXPECT_NEAR (db (rms (low.left, 24000) / (0.5 / std::sqrt (2.0))), -40.0, 1.0);
    const auto high = renderFresh (dynSlotMaker (slot), slot, sine (8000.0, 48000.0, 48000, 0.5f), 48000.0, 256);
    EXPECT_NEAR (db (rms (high.left, 24000) / (0.5 / std::sqrt (2.0))), 0.0, 0.1);
}

TEST (Ravodorivu, ReadoutsDescribeTheLastBlock)
{
    const auto slot = ravodorivuHardGate();
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = sine (1000.0, 48000.0, 4800, 0.003f);
    render (*fx, s, slot.params.data());
    EXPECT_FLOAT_EQ (fx->readout (0), 1.0f); // 100 dB of reduction, limited to 30
    EXPECT_EQ (fx->readout (1), 0.0f);
    EXPECT_NEAR (fx->readout (2), 0.003f, 1e-4);
    EXPECT_LT (fx->readout (3), 1e-6f);
    EXPECT_EQ (fx->readout (8), 0.0f);
}

TEST (Ravodorivu, SameOutputForAnyBlockSplit)
{
    for (float oversampling : { 0.0f, 0.4f, 1.0f })
    {
        const auto slot = ravodorivuHardGate ({ { 4, 0.2f }, { 6, 0.3f }, { 9, 1.0f }, { 8, 0.4f }, { 27, oversampling }, { 10, 0.2f },
                                                { 18, 1.0f }, { 16, 0.2f } });
        auto input = noise (6000, 3, 0.4f);
        for (size_t i = 2000; i < 4000; ++i) // a quiet stretch so the gate moves
            input.left[i] *= 0.001f, input.right[i] *= 0.001f;
        expectSameForAnySplit (dynSlotMaker (slot), slot, input, 1e-6f);
    }
}
