// Reverb suite: shared engine, pitch shifter, effect base and "Rezevu Zada".

#include "SuiteChecks.h"

#include "fx/suites/verbs/VerbCore.h"
#include "fx/suites/verbs/VerbSuite.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::verbs;

namespace
{
/** Time for the energy envelope of a tail to fall from -5 dB to -25 dB, times 3 (an RT60 estimate). */
double reverbTimeOf (const Stereo& s, double rate, size_t from)
{
    const size_t window = (size_t) (rate * 0.01);
    std::vector<double> levels;
    for (size_t start = from; start + window <= s.size(); start += window)
        levels.push_back (db (std::sqrt ((rms (s.left, start, start + window) * rms (s.left, start, start + window)
                                          + rms (s.right, start, start + window) * rms (s.right, start, start + window)) / 2.0)));
    double top = -1e9;
    size_t topAt = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] > top)
        {
            top = levels[i];
            topAt = i;
        }
    size_t a = topAt, b = topAt;
    while (a < levels.size() && levels[a] > top - 5.0)
        ++a;
    while (b < levels.size() && levels[b] > top - 25.0)
        ++b;
    return (double) (b - a) * 0.01 * 3.0;
}

double correlation (const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = from; i < a.size(); ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (std::max (aa * bb, 1e-30));
}

Stereo renderCore (VerbCore& core, Stereo s, const VerbSettings& settings, int block = 1024)
{
    for (size_t start = 0; start < s.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, s.size() - start);
        core.process (s.left.data() + start, s.right.data() + start, n, settings);
    }
    return s;
}

EffectSlot epochSlot (std::initializer_list<std::pair<int, float>> values)
{
    return slotWith (EffectKind::epochVerb, values);
}

auto makeEpoch = [] { return createNativeEffect (EffectKind::epochVerb); };

} // namespace

TEST (ReverbSuiteShifter, UnityRatioIsAPlainDelayAndOctaveUpDoublesPitch)
{
    GrainShifter shifter;
    shifter.prepare (2400.0);
    std::vector<float> out (4000);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = shifter.process (i == 100 ? 1.0f : 0.0f, 1.0);
    EXPECT_EQ (shifter.phaseNow(), 0.0);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR (out[i], i == 100 + 1200 + 2 ? 1.0f : 0.0f, 1e-6f) << i;

    for (double rate : { 44100.0, 96000.0 })
        for (double ratio : { 2.0, 0.5 })
        {
            GrainShifter up;
            up.prepare (std::max (64.0, 0.06 * rate));
            std::vector<float> y ((size_t) rate);
            for (size_t i = 0; i < y.size(); ++i)
                y[i] = up.process ((float) std::sin (twoPi * 440.0 * (double) i / rate), ratio);
            const size_t from = y.size() / 4;
            // Grain wraps jump the phase, so the level is measured over short windows.
            EXPECT_GT (shortTimeLevel (y, 440.0 * ratio, rate, from, y.size()), 4.0 * shortTimeLevel (y, 440.0, rate, from, y.size())) << rate << " " << ratio;
            EXPECT_GT (shortTimeLevel (y, 440.0 * ratio, rate, from, y.size()), 0.5) << rate << " " << ratio;
        }
}

TEST (ReverbSuiteCore, TapTablesAreFixedAndChannelsDiffer)
{
    VerbCore a (0.25, 0.62), b (0.25, 0.62);
    a.prepare (48000.0);
    b.prepare (48000.0);
    Stereo s (64);
    renderCore (a, s, VerbSettings {});
    renderCore (b, s, VerbSettings {});
    int differ = 0;
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ (a.earlyGain (0, i), b.earlyGain (0, i));
        EXPECT_EQ (a.earlyDelay (1, i), b.earlyDelay (1, i));
        differ += a.earlyDelay (0, i) != a.earlyDelay (1, i);
        if (i > 0)
        {
            EXPECT_GT (a.earlyDelay (0, i), a.earlyDelay (0, i - 1));
        }
    }
    EXPECT_GT (differ, 7);
    double energy = 0.0;
    for (int i = 0; i < 14; ++i)
        energy += (double) a.earlyGain (0, i) * a.earlyGain (0, i);
    EXPECT_NEAR (energy, 1.0, 1e-5);
}

TEST (ReverbSuiteCore, LoopGainsFollowDecayTimes)
{
    VerbCore core (0.25, 0.62);
    core.prepare (48000.0);
    VerbSettings s;
    s.topology = 3;
    s.size = 3000.0 / 48.0; // longest line 3000 samples
    s.shape = 0.0;          // every line equal
    s.loopAllpass = 0.0;
    s.decay = 1000.0;
    Stereo block (16);
    renderCore (core, block, s);
    EXPECT_NEAR (core.loopGain (7, 1), std::pow (10.0, -3.0 * 3000.0 / (48000.0 * 1000.0)), 1e-9);
    EXPECT_NEAR (core.loopGain (7, 1), 0.99957, 0.00001);
    s.fixedGain = 1.0;
    renderCore (core, block, s);
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ (core.loopGain (3, band), 0.99995);
}

TEST (ReverbSuiteCore, MeasuredDecayMatchesTheSetting)
{
    for (double rate : classicRates)
        for (double decay : { 0.8, 2.0 })
        {
            VerbCore core (0.25, 0.62);
            core.prepare (rate);
            VerbSettings s;
            s.decay = decay;
            s.loopLowpass = 0.0; // the in-loop low-pass would shorten the top end's decay
            auto out = renderCore (core, impulse ((size_t) (rate * decay * 1.6), 1.0f, 1.0f), s);
            EXPECT_NEAR (reverbTimeOf (out, rate, 0), decay, decay * 0.2) << rate << " " << decay;
        }
}

TEST (ReverbSuiteCore, SizeGlidesAndResetJumps)
{
    VerbCore core (0.25, 0.62);
    core.prepare (48000.0);
    VerbSettings s;
    Stereo block (100);
    renderCore (core, block, s);
    const double start = core.lineLength (0);
    EXPECT_NEAR (start, 37.1 * 48.0, 1e-9);
    s.size = 0.5;
    renderCore (core, block, s);
    EXPECT_NEAR (core.lineLength (0), start - 25.0, 1e-9); // 0.25 sample per sample
    core.reset();
    renderCore (core, block, s);
    EXPECT_NEAR (core.lineLength (0), 0.5 * 37.1 * 48.0, 1e-9);
}

TEST (ReverbSuiteCore, SplitOutputsKeepTheTanksApart)
{
    VerbCore core (0.25, 0.62);
    core.prepare (48000.0);
    VerbSettings s;
    s.splitOutputs = 1;
    s.cross = 0.0;
    s.inputDiffusion = 0.0;
    auto in = impulse (24000, 1.0f, 0.0f);
    const auto out = renderCore (core, in, s);
    EXPECT_GT (peak (out.left), 0.01);
    // The mid/side stage at width 1 passes left and right unchanged.
    EXPECT_EQ (peak (out.right), 0.0);
}

TEST (ReverbSuiteEpoch, DryWetLawAndLatency)
{
    for (double rate : classicRates)
    {
        const auto input = noise (4000, 5);
        const auto dry = renderFresh (makeEpoch, epochSlot ({ { 0, 0.0f } }), input, rate, 256);
        EXPECT_EQ (dry.left, input.left);
        EXPECT_EQ (dry.right, input.right);
        // Fully wet with predelay 0: the first sample holds no dry signal.
        const auto wet = renderFresh (makeEpoch, epochSlot ({ { 0, 1.0f }, { 1, 0.0f } }), impulse (2000), rate, 256);
        EXPECT_LT (std::abs (wet.left[0]), 0.05f);
        EXPECT_EQ (createNativeEffect (EffectKind::epochVerb)->latencySamples(), 0);
    }
}

TEST (ReverbSuiteEpoch, SameOutputForAnySplit)
{
    expectSameForAnySplit (makeEpoch, epochSlot ({ { 16, 0.0f } }), noise (6000, 9), 0.0f);
    expectSameForAnySplit (makeEpoch, epochSlot ({ { 16, 14.0f / 21.0f }, { 12, 1.0f }, { 15, 0.0f } }), noise (6000, 10), 0.0f);
}

TEST (ReverbSuiteEpoch, ModeChangeFadesTheOldTailOutOver512Samples)
{
    auto steady = createNativeEffect (EffectKind::epochVerb);
    auto changing = createNativeEffect (EffectKind::epochVerb);
    steady->prepare (48000.0);
    changing->prepare (48000.0);
    auto slot = epochSlot ({ { 1, 0.0f } });
    auto a = noise (8000, 2), b = a;
    steady->process (a.left.data(), a.right.data(), 4000, slot.params.data(), 120.0);
    changing->process (b.left.data(), b.right.data(), 4000, slot.params.data(), 120.0);
    auto other = slot;
    other.params[16] = 0.5f;
    // A 300-sample block starts the fade; the next block continues it with 212 samples left.
    steady->process (a.left.data() + 4000, a.right.data() + 4000, 300, slot.params.data(), 120.0);
    changing->process (b.left.data() + 4000, b.right.data() + 4000, 300, other.params.data(), 120.0);
    steady->process (a.left.data() + 4300, a.right.data() + 4300, 212, slot.params.data(), 120.0);
    changing->process (b.left.data() + 4300, b.right.data() + 4300, 212, other.params.data(), 120.0);
    for (int k = 0; k < 512; ++k)
    {
        const float expected = a.left[(size_t) (4000 + k)] * (float) (512 - k) / 512.0f;
        ASSERT_NEAR (b.left[(size_t) (4000 + k)], expected, 1e-5f + 1e-5f * std::abs (expected)) << k;
    }
}

TEST (ReverbSuiteEpoch, DecayParameterLengthensTheTail)
{
    const double rate = 48000.0;
    const auto shortTail = renderFresh (makeEpoch, epochSlot ({ { 1, 0.0f }, { 2, 0.2f } }), impulse ((size_t) rate * 3), rate, 512);
    const auto longTail = renderFresh (makeEpoch, epochSlot ({ { 1, 0.0f }, { 2, 0.45f } }), impulse ((size_t) rate * 3), rate, 512);
    const double t1 = reverbTimeOf (shortTail, rate, 0), t2 = reverbTimeOf (longTail, rate, 0);
    EXPECT_GT (t1, 0.8);
    EXPECT_LT (t1, 2.0);
    EXPECT_GT (t2, 2.0 * t1);
}

TEST (ReverbSuiteEpoch, WideStereoTail)
{
    const auto out = renderFresh (makeEpoch, epochSlot ({ { 1, 0.0f } }), impulse (48000), 48000.0, 256);
    EXPECT_LT (std::abs (correlation (out.left, out.right, 4800)), 0.5);
}

TEST (ReverbSuiteEpoch, ColourErasShapeTheTop)
{
    // "1970s" runs a steep low-pass at 11.8 kHz; "Now" leaves the top open.
    const double rate = 48000.0;
    auto level16k = [&] (float era) {
        const auto out = renderFresh (makeEpoch, epochSlot ({ { 1, 0.0f }, { 13, 1.0f }, { 15, era } }), noise (24000, 4), rate, 512);
        return toneLevel (out.left, 16000.0, rate, 4800, 24000) + toneLevel (out.left, 15000.0, rate, 4800, 24000);
    };
    EXPECT_LT (level16k (0.0f), 0.05 * level16k (1.0f));
}

TEST (ReverbSuiteEpoch, GatedModeCutsTheTail)
{
    const double rate = 48000.0;
    const auto gated = renderFresh (makeEpoch, epochSlot ({ { 1, 0.0f }, { 16, 14.0f / 21.0f } }), impulse ((size_t) rate * 4), rate, 512);
    // Gate of 2.25 s: energy stays up inside it, then falls off within the 0.12 s loop decay.
    EXPECT_GT (rms (gated.left, (size_t) (1.5 * rate), (size_t) (2.0 * rate)), 1e-4);
    EXPECT_LT (rms (gated.left, (size_t) (2.7 * rate), (size_t) (3.0 * rate)), 1e-3 * rms (gated.left, (size_t) (1.5 * rate), (size_t) (2.0 * rate)));
}

TEST (ReverbSuiteTexts, ValueTexts)
{
    expectTexts ({
        { EffectKind::epochVerb, 1, 1.0f, "500.0 ms" },
        { EffectKind::epochVerb, 16, 14.0f / 21.0f, "Gated" },
        { EffectKind::epochVerb, 15, 1.0f, "Now" },
        { EffectKind::epochVerb, 0, 0.5f, "50%" },
        { EffectKind::atrium, 5, 0.5f, "0.50" },
        { EffectKind::atrium, 4, 0.5f, "50%" },
        { EffectKind::atrium, 1, 1.0f, "500.0 ms" },
        { EffectKind::foilPlate, 13, 0.0f, "off" },
        { EffectKind::foilPlate, 13, 1.0f, "1.00 kHz" },
        { EffectKind::nebula, 3, 1.0f, "2.00 s" },
        { EffectKind::nebula, 2, 1.0f, "1/1" },
        { EffectKind::halo, 5, 0.019f, "off" },
        { EffectKind::halo, 5, 0.02f, "5 Hz" },
        { EffectKind::halo, 9, 0.0625f, "Wide" },
        { EffectKind::halo, 9, 0.8f, "Big stereo" },
        { EffectKind::halo, 9, 0.82f, "Bright" },
        { EffectKind::horizon, 3, 1.0f, "1/2" },
        { EffectKind::horizon, 10, 1.0f, "Reverb > Echo" },
    });
    EXPECT_NEAR (seasonDecaySeconds (0.42048), 4.0, 0.01);
    EXPECT_NEAR (hallDecayToParam (hallDecaySeconds (0.3)), 0.3, 1e-9);
    const auto [dry, wet] = equalPowerGains (1.0);
    EXPECT_EQ (dry, 0.0);
    EXPECT_EQ (wet, 1.0);
}

TEST (ReverbSuiteVariants, DryAtMixZeroTailAtFullAndSameForAnySplit)
{
    for (auto kind : { EffectKind::atrium, EffectKind::foilPlate, EffectKind::nebula, EffectKind::halo, EffectKind::horizon })
    {
        auto make = [kind] { return createNativeEffect (kind); };
        const auto input = noise (3000, 6);
        const auto dry = renderFresh (make, slotWith (kind, { { 0, 0.0f } }), input, 48000.0, 256);
        EXPECT_EQ (dry.left, input.left) << effectKindName (kind);
        auto burst = noise (48000, 7);
        std::fill (burst.left.begin() + 4800, burst.left.end(), 0.0f);
        std::fill (burst.right.begin() + 4800, burst.right.end(), 0.0f);
        const auto wet = renderFresh (make, slotWith (kind, { { 0, 1.0f }, { 9, 1.0f } }), burst, 48000.0, 256);
        EXPECT_GT (rms (wet.left, 12000, 24000), 1e-3) << effectKindName (kind);
        EXPECT_EQ (make()->latencySamples(), 0);
        expectSameForAnySplit (make, initEffectSlot (kind), noise (5000, 11), 0.0f);
    }
}

TEST (ReverbSuiteVariants, GreatHallEarlyLateBalance)
{
    auto make = [] { return createNativeEffect (EffectKind::atrium); };
    const double rate = 48000.0;
    // Early only: nothing is left once the reflections (30 ms span, 10 ms predelay) have passed.
    const auto early = renderFresh (make, slotWith (EffectKind::atrium, { { 4, 0.0f } }), impulse (9600), rate, 256);
    EXPECT_GT (peak (early.left), 0.01);
    EXPECT_LT (peak (std::vector<float> (early.left.begin() + 4800, early.left.end())), 1e-6);
    const auto late = renderFresh (make, slotWith (EffectKind::atrium, { { 4, 1.0f } }), impulse (9600), rate, 256);
    EXPECT_GT (rms (late.left, 4800, 9600), 1e-3);
}

TEST (ReverbSuiteVariants, IronPlateInfiniteHoldsTheTail)
{
    auto make = [] { return createNativeEffect (EffectKind::foilPlate); };
    const double rate = 44100.0;
    auto burst = noise ((size_t) rate * 4, 12);
    std::fill (burst.left.begin() + 2205, burst.left.end(), 0.0f);
    std::fill (burst.right.begin() + 2205, burst.right.end(), 0.0f);
    const auto held = renderFresh (make, slotWith (EffectKind::foilPlate, { { 12, 1.0f }, { 6, 0.0f } }), burst, rate, 512);
    const auto normal = renderFresh (make, slotWith (EffectKind::foilPlate, { { 6, 0.0f } }), burst, rate, 512);
    const double early = rms (held.left, (size_t) (0.5 * rate), (size_t) (1.0 * rate));
    EXPECT_GT (rms (held.left, (size_t) (3.5 * rate), (size_t) (4.0 * rate)), 0.5 * early);
    EXPECT_LT (rms (normal.left, (size_t) (3.5 * rate), (size_t) (4.0 * rate)), 0.01 * rms (normal.left, (size_t) (0.5 * rate), (size_t) (1.0 * rate)));
}

TEST (ReverbSuiteVariants, NightSkyEchoesAtTheSyncedTimeAndClearEmptiesTheTail)
{
    for (double rate : classicRates)
    {
        auto fx = createNativeEffect (EffectKind::nebula);
        fx->prepare (rate);
        // Density 0 and Warp 0: equal independent lines, a plain echo; "1/4" at 120 BPM is 500 ms.
        auto slot = slotWith (EffectKind::nebula, { { 0, 1.0f }, { 1, 1.0f / 3.0f }, { 2, 4.0f / 6.0f }, { 6, 0.0f }, { 11, 0.0f } });
        auto s = impulse ((size_t) (rate * 0.75));
        render (*fx, s, slot.params.data(), 120.0, 512);
        EXPECT_NEAR ((double) suiteLargestAt (s.left, 1), 0.5 * rate, 2.0) << rate;

        // A change of "Clear" empties the tail in the next block.
        auto silence = Stereo ((size_t) (rate * 0.6));
        slot.params[13] = 1.0f;
        render (*fx, silence, slot.params.data(), 120.0, 512);
        EXPECT_EQ (peak (silence.left), 0.0);
    }
}

TEST (ReverbSuiteVariants, SunriseShimmerRaisesThePitchOfTheTail)
{
    const double rate = 48000.0;
    auto make = [] { return createNativeEffect (EffectKind::halo); };
    auto tone = sine (440.0, rate, (size_t) rate * 3);
    std::fill (tone.left.begin() + 9600, tone.left.end(), 0.0f);
    std::fill (tone.right.begin() + 9600, tone.right.end(), 0.0f);
    auto ratio = [&] (float shiftMode) {
        const auto out = renderFresh (make, slotWith (EffectKind::halo, { { 0, 1.0f }, { 1, 1.0f }, { 2, 0.8f }, { 10, shiftMode } }), tone, rate, 512);
        return shortTimeLevel (out.left, 880.0, rate, 48000, 144000) / shortTimeLevel (out.left, 440.0, rate, 48000, 144000);
    };
    EXPECT_GT (ratio (0.0f), 4.0 * ratio (1.0f)); // "Single" against "No shift"
}

TEST (ReverbSuiteVariants, SavannaEchoSpreadsLeftEarlyAndRightLate)
{
    const double rate = 48000.0;
    auto make = [] { return createNativeEffect (EffectKind::horizon); };
    // "Reverb > Echo": the echo repeats the wet reverb 100 ms later, 75 ms left and 125 ms right with full spread.
    auto base = slotWith (EffectKind::horizon, { { 0, 1.0f }, { 10, 1.0f }, { 4, 0.5f }, { 6, 1.0f }, { 8, 0.5f }, { 9, 0.0f }, { 21, 0.0f } }); // "Clean": no wow
    auto withEcho = base;
    withEcho.params[9] = 1.0f;
    const auto wet = renderFresh (make, base, impulse (24000), rate, 256);
    const auto echoed = renderFresh (make, withEcho, impulse (24000), rate, 256);
    Stereo echo (24000);
    for (size_t i = 0; i < echo.size(); ++i)
    {
        echo.left[i] = echoed.left[i] - wet.left[i];
        echo.right[i] = echoed.right[i] - wet.right[i];
    }
    // The lag at which the echo best matches the wet signal.
    auto bestLag = [] (const std::vector<float>& e, const std::vector<float>& w, int from, int to) {
        int best = from;
        double bestSum = -1.0;
        for (int lag = from; lag <= to; ++lag)
        {
            double sum = 0.0;
            for (size_t i = 0; i + (size_t) lag < e.size(); ++i)
                sum += (double) e[i + (size_t) lag] * w[i];
            if (sum > bestSum)
            {
                bestSum = sum;
                best = lag;
            }
        }
        return best;
    };
    EXPECT_NEAR (bestLag (echo.left, wet.left, 3550, 3650), 0.075 * rate, 1.0);
    EXPECT_NEAR (bestLag (echo.right, wet.right, 5950, 6050), 0.125 * rate, 1.0);
}
