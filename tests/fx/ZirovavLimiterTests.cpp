// The mastering limiter, its core and its readouts, measured on rendered signals.

#include "DynamicsTestSignals.h"

#include "fx/dynamics/ApexLimiter.h"
#include "fx/dynamics/DynScales.h"
#include "fx/mastering/LoudnessMastering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{

double zirovavCeiling (const EffectSlot& slot) { return std::pow (10.0, apex::ceilingDb (slot.params[1]) / 20.0); }
} // namespace

TEST (ZirovavLimiter, SignalsBelowTheCeilingPassUnchangedAfterTheLatency)
{
    const auto slot = initEffectSlot (EffectKind::apexLimiter);
    for (double rate : classicRates)
        for (int block : classicBlocks)
        {
            const auto input = sine (997.0, rate, 8000, 0.5f);
            const auto out = renderFresh (dynSlotMaker (slot), slot, input, rate, block);
            const auto latency = (size_t) apex::latencySamples (rate, 1);
            for (size_t i = 0; i < latency; ++i)
                ASSERT_EQ (out.left[i], 0.0f) << rate;
            for (size_t i = latency; i < out.size(); ++i)
                ASSERT_EQ (out.left[i], input.left[i - latency]) << rate << " at " << i;
        }
}

TEST (ZirovavLimiter, ReportedLatencyMatchesTheImpulseAtEveryFactor)
{
    for (float oversampling : { 0.0f, 0.4f, 0.7f, 1.0f })
        for (double rate : classicRates)
        {
            const auto slot = slotWith (EffectKind::apexLimiter, { { 15, oversampling } });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            auto s = impulse (4096, 0.3f, 0.3f, 100);
            render (*fx, s, slot.params.data(), 120.0, 256);
            EXPECT_EQ ((int) dynPeakIndex (s.left) - 100, fx->latencySamples()) << rate << " oversampling " << oversampling;
            EXPECT_EQ (fx->latencySamples(), apex::latencySamples (rate, apex::oversamplingFactor (oversampling)));
        }
}

TEST (ZirovavLimiter, SwitchingOversamplingChangesTheLatencyInTheSameBlock)
{
    auto slot = initEffectSlot (EffectKind::apexLimiter);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = noise (512, 2, 0.1f);
    fx->process (s.left.data(), s.right.data(), 256, slot.params.data(), 120.0);
    EXPECT_EQ (fx->latencySamples(), 244);
    slot.params[15] = 0.4f;
    fx->process (s.left.data() + 256, s.right.data() + 256, 256, slot.params.data(), 120.0);
    EXPECT_EQ (fx->latencySamples(), 299);
}

TEST (ZirovavLimiter, LoudSignalsStayUnderTheCeiling)
{
    struct Case
    {
        float oversampling, truePeak;
    };
    for (const auto& c : std::initializer_list<Case> { { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 0.4f, 1.0f }, { 1.0f, 1.0f } })
        for (double rate : classicRates)
        {
            // +12 dB into a -1 dB ceiling; the release and the styles move nothing above the ceiling.
            const auto slot = slotWith (EffectKind::apexLimiter, { { 0, 0.4f }, { 1, 29.0f / 30.0f }, { 5, c.truePeak }, { 15, c.oversampling } });
            Stereo chord ((size_t) (rate * 0.5));
            for (size_t i = 0; i < chord.size(); ++i)
            {
                const double t = (double) i / rate;
                chord.left[i] = chord.right[i] = (float) (0.2 * (std::sin (twoPi * 110.0 * t) + std::sin (twoPi * 1330.0 * t + 1.0)
                                                                  + std::sin (twoPi * 5100.0 * t + 2.0) + std::sin (twoPi * 9700.0 * t + 0.5)));
            }
            const auto out = renderFresh (dynSlotMaker (slot), slot, chord, rate, 256);
            const double ceiling = zirovavCeiling (slot);
            EXPECT_LE (peak (out.left), ceiling + 1e-6) << rate << " oversampling " << c.oversampling;
            // With true-peak detection the peaks between samples obey the ceiling as well.
            apex::MasteringResult measured;
            double truePeakDb = 0.0;
            apex::measureLoudness (out.left, out.right, rate, measured, truePeakDb);
            const double reached = c.truePeak > 0.5f ? std::pow (10.0, truePeakDb / 20.0) : peak (out.left);
            EXPECT_LT (reached, ceiling * (c.truePeak > 0.5f ? 1.03 : 1.0 + 1e-6)) << rate << " oversampling " << c.oversampling;
            EXPECT_GT (reached, ceiling * 0.9) << rate << " oversampling " << c.oversampling;
            EXPECT_GT (rms (out.left, out.size() / 2), 0.25) << rate; // limited, not muted
        }
}

TEST (ZirovavLimiter, ASpikeMeetsTheCeilingExactlyWithARampBeforeIt)
{
    for (double rate : classicRates)
    {
        const auto slot = slotWith (EffectKind::apexLimiter, { { 5, 0.0f }, { 1, 24.0f / 30.0f } }); // -6 dB, sample peaks
        auto s = impulse (4000, 0.3f, 0.3f, 1000);
        s.left[2000] = s.right[2000] = 2.0f;
        const auto out = renderFresh (dynSlotMaker (slot), slot, s, rate, 256);
        const auto latency = (size_t) apex::latencySamples (rate, 1);
        const double ceiling = zirovavCeiling (slot);
        EXPECT_NEAR (out.left[2000 + latency], ceiling, 1e-6) << rate;
        EXPECT_FLOAT_EQ (out.left[1000 + latency], 0.3f) << rate; // the small pulse before is untouched
        // The look-ahead (1 ms) ramps the gain down before the spike: a sample placed half-way is reduced.
        auto withNeighbour = s;
        const auto half = (size_t) std::lround (0.0005 * rate);
        withNeighbour.left[2000 - half] = withNeighbour.right[2000 - half] = 0.3f;
        const auto ramped = renderFresh (dynSlotMaker (slot), slot, withNeighbour, rate, 256);
        EXPECT_LT (ramped.left[2000 - half + latency], 0.3f * 0.8f) << rate;
        EXPECT_GT (ramped.left[2000 - half + latency], 0.3f * ceiling / 2.0 * 0.9) << rate;
    }
}

TEST (ZirovavLimiter, TruePeakDetectionSeesTheCrestBetweenSamples)
{
    // A quarter-rate sine whose samples fall at +-0.707 of its amplitude 1.2.
    const double rate = 48000.0;
    Stereo s (4800);
    for (size_t i = 0; i < s.size(); ++i)
        s.left[i] = s.right[i] = (float) (1.2 * std::sin (M_PI / 2.0 * (double) i + M_PI / 4.0));
    auto run = [&] (float truePeak)
    {
        const auto slot = slotWith (EffectKind::apexLimiter, { { 5, truePeak }, { 1, 1.0f } }); // ceiling 0 dB
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto copy = s;
        render (*fx, copy, slot.params.data());
        return fx->readout (0) * 30.0f; // reduction in dB
    };
    // Sample peaks of 0.849 stay below 0 dB; the true crest of 1.2 needs 1.58 dB.
    EXPECT_LT (run (0.0f), 0.01f);
    EXPECT_NEAR (run (1.0f), 20.0 * std::log10 (1.2), 0.2);
}

TEST (ZirovavLimiter, MonitorModes)
{
    const double rate = 48000.0;
    // Audition: what is removed; below the ceiling nothing is.
    const auto audition = slotWith (EffectKind::apexLimiter, { { 12, 1.0f } });
    const auto quiet = renderFresh (dynSlotMaker (audition), audition, sine (440.0, rate, 9600, 0.5f), rate, 256);
    EXPECT_EQ (peak (quiet.left), 0.0);
    // Unity gain: +12 dB in, the same level out where nothing is limited.
    const auto unity = slotWith (EffectKind::apexLimiter, { { 11, 1.0f }, { 0, 0.4f } });
    const auto input = sine (440.0, rate, 9600, 0.1f);
    const auto level = renderFresh (dynSlotMaker (unity), unity, input, rate, 256);
    for (size_t i = 244; i < input.size(); ++i)
        ASSERT_NEAR (level.left[i], input.left[i - 244], 1e-6) << i;
}

TEST (ZirovavLimiter, LinkDecidesWhetherOneChannelPullsTheOther)
{
    const double rate = 48000.0;
    auto input = sine (440.0, rate, 9600, 0.3f);
    for (size_t i = 0; i < input.size(); ++i)
        input.left[i] *= 4.0f; // left far above the ceiling
    struct Case
    {
        float link, linkRelease;
        bool rightReduced;
    };
    for (const auto& c : std::initializer_list<Case> { { 1.0f, 0.0f, true }, { 0.0f, 0.0f, false } })
    {
        const auto slot = slotWith (EffectKind::apexLimiter, { { 6, c.link }, { 8, c.linkRelease } });
        const auto out = renderFresh (dynSlotMaker (slot), slot, input, rate, 256);
        double worst = 0.0;
        for (size_t i = 4800; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out.right[i] - input.right[i - 244]));
        if (c.rightReduced)
            EXPECT_GT (worst, 0.03) << c.link;
        else
            EXPECT_EQ (worst, 0.0) << c.link;
    }
}

TEST (ZirovavLimiter, DitherMakesQuantisedNoiseThatRestartsAfterReset)
{
    const auto slot = slotWith (EffectKind::apexLimiter, { { 9, 0.2f }, { 10, 0.0f } }); // 16 bits, no shaping
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    Stereo first (2048), second (2048);
    render (*fx, first, slot.params.data());
    fx->reset();
    render (*fx, second, slot.params.data());
    EXPECT_GT (peak (first.left, 300), 0.0);
    for (size_t i = 300; i < first.size(); ++i)
    {
        const double steps = first.left[i] * 32768.0;
        ASSERT_NEAR (steps, std::round (steps), 1e-6) << i;
        ASSERT_EQ (first.left[i], second.left[i]) << i;
    }
}

TEST (ZirovavLimiter, ReadoutsAndLoudnessReset)
{
    const double rate = 48000.0;
    auto slot = initEffectSlot (EffectKind::apexLimiter);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    float none = 0.0f;
    fx->process (&none, &none, 0, slot.params.data(), 120.0);
    EXPECT_EQ (fx->readout (0), 0.0f);
    EXPECT_EQ (fx->readout (2), 0.0f);

    auto tone = sine (997.0, rate, (size_t) (rate * 4), 0.25f); // -12.04 dBFS in both channels: -12.04 LUFS
    render (*fx, tone, slot.params.data(), 120.0, 480);
    EXPECT_NEAR (fx->readout (1), -12.04, 0.1);
    EXPECT_NEAR (fx->readout (4), -12.04, 0.1);
    EXPECT_NEAR (fx->readout (5), -12.04, 0.1);
    EXPECT_NEAR (fx->readout (6), 0.0, 0.1);
    EXPECT_NEAR (fx->readout (7), 20.0 * std::log10 (0.25), 0.05);
    EXPECT_NEAR (fx->readout (2), 0.25, 1e-3);

    // A change of "Loudness reset" restarts the measurement; holding the new value does not again.
    slot.params[18] = 1.0f;
    auto shortTone = sine (997.0, rate, 4800, 0.25f);
    render (*fx, shortTone, slot.params.data(), 120.0, 480);
    EXPECT_EQ (fx->readout (5), -120.0f); // less than 400 ms since the reset
    auto more = sine (997.0, rate, (size_t) rate, 0.25f);
    render (*fx, more, slot.params.data(), 120.0, 480);
    EXPECT_NEAR (fx->readout (5), -12.04, 0.1);
}

TEST (ZirovavLimiter, SideChainOnlyWithBuffers)
{
    const double rate = 48000.0;
    const auto slot = slotWith (EffectKind::apexLimiter, { { 19, 1.0f } });
    const auto key = sine (100.0, rate, 4800, 4.0f);
    auto run = [&] (bool withKey)
    {
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = sine (440.0, rate, 4800, 0.2f);
        for (size_t start = 0; start < s.size(); start += 480)
        {
            if (withKey)
                fx->setSidechain (key.left.data() + start, key.right.data() + start);
            fx->process (s.left.data() + start, s.right.data() + start, 480, slot.params.data(), 120.0);
        }
        return peak (s.left, 2400);
    };
    EXPECT_LT (run (true), 0.1);
    EXPECT_NEAR (run (false), 0.2, 1e-3);
}

TEST (ZirovavLimiter, SameOutputForAnyBlockSplit)
{
    for (float oversampling : { 0.0f, 0.4f, 1.0f })
    {
        const auto slot = slotWith (EffectKind::apexLimiter, { { 0, 0.3f }, { 7, 0.2f }, { 4, 0.7f }, { 15, oversampling }, { 9, 0.2f } });
        expectSameForAnySplit (dynSlotMaker (slot), slot, noise (5000, 9, 0.5f), 0.0f);
    }
}

TEST (ZirovavLimiter, ChangingLookaheadKeepsTheDelay)
{
    auto slot = initEffectSlot (EffectKind::apexLimiter);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = impulse (6000, 0.3f, 0.3f, 100);
    s.left[3100] = s.right[3100] = 0.3f;
    fx->process (s.left.data(), s.right.data(), 3000, slot.params.data(), 120.0);
    slot.params[2] = 1.0f;
    fx->process (s.left.data() + 3000, s.right.data() + 3000, 3000, slot.params.data(), 120.0);
    EXPECT_EQ (s.left[100 + 244], 0.3f);
    EXPECT_EQ (s.left[3100 + 244], 0.3f);
}
