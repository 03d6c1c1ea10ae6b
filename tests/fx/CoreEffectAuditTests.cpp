// Measurements of the core effects against the levels, times and curves they are meant to give,
// each case rendered through the effect as a user would set it.
#include "FxTestSignals.h"

#include "fx/EffectFactory.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
constexpr double rate = 48000.0;

std::unique_ptr<Effect> made (const EffectSlot& slot, double sampleRate = rate)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (sampleRate);
    return fx;
}

double gainOf (const EffectSlot& slot, double hz) { return gainAt (*made (slot), slot.params.data(), hz); }

Stereo square (double hz, size_t n, float amplitude)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = (std::fmod ((double) i * hz / rate, 1.0) < 0.5 ? amplitude : -amplitude);
    return s;
}
} // namespace

TEST (FxAudit, EqBandsGiveTheirGainAtTheirFrequencies)
{
    struct Case { int index; float value; double hz; double db; double tol; };
    const Case cases[] = {
        { 0, 1.0f, 25.0, 18.0, 0.6 },   { 0, 0.0f, 25.0, -18.0, 0.6 },  { 0, 0.75f, 25.0, 9.0, 0.4 },
        { 0, 1.0f, 120.0, 9.0, 0.3 },   { 3, 1.0f, 20000.0, 18.0, 1.0 }, { 3, 1.0f, 8000.0, 9.0, 0.3 },
        { 3, 0.0f, 300.0, 0.0, 0.1 },   { 4, 1.0f, 1000.0, 18.0, 0.05 }, { 4, 0.25f, 1000.0, -9.0, 0.05 },
    };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::eq, { { c.index, c.value } });
        EXPECT_NEAR (gainOf (slot, c.hz), c.db, c.tol) << "param " << c.index << " = " << c.value << " at " << c.hz;
    }
    // The mid peak sits at 200 x 25^p2 Hz with the full boost of "Mid".
    for (float p2 : { 0.0f, 0.5f, 1.0f })
    {
        const double f = 200.0 * std::pow (25.0, (double) p2);
        auto slot = slotWith (EffectKind::eq, { { 1, 1.0f }, { 2, p2 } });
        EXPECT_NEAR (gainOf (slot, f), 18.0, 0.5) << f;
        EXPECT_LT (gainOf (slot, f * 4.0), 9.0) << f;
    }
}

TEST (FxAudit, CompressorStaticCurveAboveThreshold)
{
    // A square wave has a constant detector level, so the settled output is the static curve.
    struct Case { double thresholdDb; double ratio; double inputDb; };
    const Case cases[] = { { -20, 4, -30 }, { -20, 4, -10 }, { -20, 4, 0 }, { -30, 2, -6 }, { -12, 20, -2 }, { -40, 1, -10 } };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::compressor,
                              { { 0, (float) ((c.thresholdDb + 60.0) / 60.0) }, { 1, (float) ((c.ratio - 1.0) / 19.0) },
                                { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f }, { 7, 0.5f },
                                { 8, 0.0f }, { 12, 0.0f }, { 13, 0.0f } });
        const float amp = (float) std::pow (10.0, c.inputDb / 20.0);
        auto s = square (100.0, 24000, amp);
        render (*made (slot), s, slot.params.data());
        const double outDb = db (peak (s.left, 20000));
        const double expected = c.inputDb > c.thresholdDb ? c.thresholdDb + (c.inputDb - c.thresholdDb) / c.ratio : c.inputDb;
        EXPECT_NEAR (outDb, expected, 0.1) << c.thresholdDb << " dB, " << c.ratio << ":1 at " << c.inputDb;
    }
}

TEST (FxAudit, CompressorAttackAndReleaseTimes)
{
    // 10 ms attack (p2 = 2/3 -> 1000^(2/3) x 0.1), 100 ms release (p3 = 0.5). Ratio 20, threshold -40 dB.
    auto slot = slotWith (EffectKind::compressor, { { 0, (float) (20.0 / 60.0) }, { 1, 1.0f }, { 2, 2.0f / 3.0f }, { 3, 0.5f },
                                                    { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f }, { 7, 0.5f }, { 8, 0.0f }, { 12, 0.0f } });
    auto fx = made (slot);
    const size_t step = 4800, n = 48000;
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = (i >= step && i < step + 24000) ? 0.5f : 0.01f; // -6 dB burst over a -40 dB floor
    render (*fx, s, slot.params.data());
    // Wanted reduction at -6 dB: 34 x 0.95 = 32.3 dB. After one attack time constant 63 % of it is applied.
    const double wanted = 34.0 * 0.95;
    const double atAttack = -db (s.left[step + 480] / 0.5);
    EXPECT_NEAR (atAttack, wanted * (1.0 - std::exp (-1.0)), 0.5);
    const size_t off = step + 24000;
    const double atRelease = db (s.left[off + 4800] / 0.01); // gain still reduced by e^-1 of the full reduction
    EXPECT_NEAR (-atRelease, wanted * std::exp (-1.0), 0.5);
}

TEST (FxAudit, LimiterCeilingAndInputGain)
{
    struct Case { float ceiling; float gain; float amp; double outDb; };
    const Case cases[] = { { 1.0f, 0.0f, 0.5f, -6.02 }, { 0.5f, 0.0f, 0.1f, -20.0 }, { 0.5f, 0.5f, 0.5f, -6.0 }, { 0.0f, 0.25f, 0.05f, -20.0 }, { 0.0f, 1.0f, 1.0f, -12.0 } };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::limiter, { { 0, c.ceiling }, { 1, c.gain } });
        auto s = sine (300.0, rate, 48000, c.amp);
        render (*made (slot), s, slot.params.data());
        EXPECT_NEAR (db (peak (s.left, 36000)), c.outDb, 0.3) << c.ceiling << " " << c.gain << " " << c.amp;
    }
}

TEST (FxAudit, DelayTimesFeedbackAndMix)
{
    const double beats[] = { 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4 };
    for (int i = 0; i < 8; ++i)
        for (double tempo : { 90.0, 140.0 })
        {
            auto slot = slotWith (EffectKind::delay, { { 0, (i + 0.5f) / 8.0f }, { 1, 0.0f }, { 2, 1.0f }, { 4, 0.0f } });
            Stereo s (150000);
            s.left[0] = s.right[0] = 1.0f;
            render (*made (slot), s, slot.params.data(), tempo);
            const size_t d = (size_t) (std::min (beats[i] * 60.0 / tempo, 2.99) * rate);
            EXPECT_FLOAT_EQ (s.right[d], 1.0f) << i << " at " << tempo;
            EXPECT_EQ (peak (std::vector<float> (s.right.begin() + 1, s.right.begin() + (long) d)), 0.0) << i;
        }
    // Each repeat is p1 x 0.95 of the one before without damping; half mix gives half-level echoes.
    for (float fb : { 0.25f, 0.5f, 1.0f })
    {
        auto slot = slotWith (EffectKind::delay, { { 0, 0.0f }, { 1, fb }, { 2, 0.5f }, { 4, 0.0f } });
        Stereo s (48000);
        s.left[0] = 1.0f;
        render (*made (slot), s, slot.params.data(), 120.0);
        const size_t d = (size_t) (0.125 * rate);
        EXPECT_FLOAT_EQ (s.left[0], 1.0f);
        for (int k = 1; k <= 4; ++k)
            EXPECT_NEAR (s.left[k * d], 0.5 * std::pow (fb * 0.95, k - 1), 1e-5) << fb << " repeat " << k;
        EXPECT_EQ (s.right[d], 0.0f);
    }
    // Damping is a one-pole low-pass on the echoes: full damping keeps DC, loses the top.
    auto damped = slotWith (EffectKind::delay, { { 0, 0.0f }, { 1, 0.0f }, { 2, 1.0f }, { 4, 1.0f } });
    auto hi = sine (12000.0, rate, 24000, 0.5f);
    auto dry = hi.left;
    render (*made (damped), hi, damped.params.data(), 120.0);
    std::vector<float> echo (24000);
    for (size_t i = 0; i < echo.size(); ++i)
        echo[i] = hi.left[i] - dry[i];
    EXPECT_LT (db (rms (echo, 12000) / rms (dry, 12000)), -10.0);
}

TEST (FxAudit, ReverbMixDryAndWidth)
{
    // Dry 1 and Mix 0 pass the input; Dry 0.5 halves it.
    for (float dryLevel : { 1.0f, 0.5f, 0.0f })
    {
        auto slot = slotWith (EffectKind::reverb, { { 3, 0.0f }, { 4, dryLevel } });
        auto s = noise (4096);
        const auto in = s.left;
        render (*made (slot), s, slot.params.data());
        for (size_t i = 0; i < s.size(); i += 97)
            ASSERT_NEAR (s.left[i], in[i] * dryLevel, 1e-6f) << dryLevel;
    }
    // Width 1 keeps the sides apart: a left-only input against an unequal right only differs by channel.
    auto wide = slotWith (EffectKind::reverb, { { 2, 1.0f }, { 3, 1.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f }, { 7, 0.0f } });
    auto narrow = slotWith (EffectKind::reverb, { { 2, 0.0f }, { 3, 1.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f }, { 7, 0.0f } });
    auto a = noise (48000), b = noise (48000);
    render (*made (wide), a, wide.params.data());
    render (*made (narrow), b, narrow.params.data());
    double diffWide = 0, diffNarrow = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        diffWide += std::abs (a.left[i] - a.right[i]);
        diffNarrow += std::abs (b.left[i] - b.right[i]);
    }
    EXPECT_GT (diffWide, 10.0 * diffNarrow + 1e-9);
    // Pre-delay p7 seconds: nothing before it.
    auto pre = slotWith (EffectKind::reverb, { { 3, 1.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f }, { 7, 0.1f } });
    Stereo imp (24000);
    imp.left[0] = imp.right[0] = 1.0f;
    render (*made (pre), imp, pre.params.data());
    EXPECT_EQ (peak (std::vector<float> (imp.left.begin(), imp.left.begin() + 4800 + 1116)), 0.0);
    EXPECT_GT (peak (imp.left, 4800), 0.0);
}

TEST (FxAudit, FilterCutoffAndSlope)
{
    // Q 1/sqrt2 at p2 = ln(sqrt2)/ln24: -3 dB at the cut-off, 12 dB per octave beyond it.
    const float q707 = (float) (std::log (std::sqrt (2.0)) / std::log (24.0));
    for (double fc : { 200.0, 1000.0, 2500.0 })
    {
        const float p1 = (float) (std::log (fc / 20.0) / std::log (1000.0));
        auto lp = slotWith (EffectKind::filter, { { 0, 0.0f }, { 1, p1 }, { 2, q707 }, { 3, 1.0f } });
        auto hp = slotWith (EffectKind::filter, { { 0, 0.5f }, { 1, p1 }, { 2, q707 }, { 3, 1.0f } });
        auto bp = slotWith (EffectKind::filter, { { 0, 1.0f }, { 1, p1 }, { 2, q707 }, { 3, 1.0f } });
        EXPECT_NEAR (gainOf (lp, fc), -3.0, 0.2) << fc;
        EXPECT_NEAR (gainOf (hp, fc), -3.0, 0.2) << fc;
        EXPECT_NEAR (gainOf (bp, fc), 0.0, 0.2) << fc;
        if (fc * 8.0 < 0.2 * rate) // well below Nyquist, where the bilinear warp steepens the slope
        {
            EXPECT_NEAR (gainOf (lp, fc * 4.0) - gainOf (lp, fc * 8.0), 12.0, 1.5) << fc;
        }
        EXPECT_NEAR (gainOf (hp, fc / 8.0) - gainOf (hp, fc / 4.0), -12.0, 1.0) << fc;
        // Half mix: the dry half fills in the stop band.
        auto half = slotWith (EffectKind::filter, { { 0, 0.0f }, { 1, p1 }, { 2, q707 }, { 3, 0.5f } });
        EXPECT_NEAR (gainOf (half, std::min (fc * 16.0, 20000.0)), -6.0, 0.6) << fc;
    }
    // Resonance 1 gives Q 12: about +21.6 dB at the cut-off.
    auto reso = slotWith (EffectKind::filter, { { 0, 0.0f }, { 1, 0.5f }, { 2, 1.0f }, { 3, 1.0f } });
    EXPECT_NEAR (gainOf (reso, 20.0 * std::pow (1000.0, 0.5)), 20.0 * std::log10 (12.0), 0.3);
}

TEST (FxAudit, DistortionOutputAndSmallSignalGain)
{
    // Drive 0: small signals are raised by 36/28; Output sweeps +-12 dB; Mix 0 passes dry.
    struct Case { float drive; float tone; float mix; float output; double db; };
    const Case cases[] = { { 0.0f, 1.0f, 1.0f, 0.5f, 20.0 * std::log10 (36.0 / 28.0) }, { 0.0f, 1.0f, 1.0f, 1.0f, 12.0 + 20.0 * std::log10 (36.0 / 28.0) },
                           { 0.0f, 1.0f, 1.0f, 0.0f, -12.0 + 20.0 * std::log10 (36.0 / 28.0) }, { 0.5f, 1.0f, 0.0f, 0.5f, 0.0 } };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::distortion, { { 0, c.drive }, { 1, c.tone }, { 2, c.mix }, { 3, c.output } });
        auto s = sine (200.0, rate, 24000, 0.01f);
        render (*made (slot), s, slot.params.data());
        EXPECT_NEAR (db (rms (s.left, 12000) / (0.01 / std::sqrt (2.0))), c.db, 0.1) << c.drive << " " << c.mix << " " << c.output;
    }
}

TEST (FxAudit, UtilityGainBalanceAndMatrix)
{
    struct Case { float gain, balance; double leftDb, rightDb; };
    const Case cases[] = { { 1.0f, 0.5f, 24.0, 24.0 }, { 0.25f, 0.5f, -12.0, -12.0 }, { 0.5f, 0.75f, -6.02, 0.0 }, { 0.5f, 0.25f, 0.0, -6.02 }, { 0.5f, 0.0f, 0.0, -240.0 } };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::utility, { { 0, c.gain }, { 1, c.balance } });
        auto s = sine (440.0, rate, 4800, 0.01f);
        render (*made (slot), s, slot.params.data());
        EXPECT_NEAR (db (peak (s.left) / peak (sine (440.0, rate, 4800, 0.01f).left)), c.leftDb, 0.05) << c.gain << " " << c.balance;
        EXPECT_NEAR (db (peak (s.right) / peak (sine (440.0, rate, 4800, 0.01f).left)), c.rightDb, 0.05) << c.gain << " " << c.balance;
    }
    // Swap: L -> R and R -> L at 1, the straight paths at 0.
    auto swap = slotWith (EffectKind::utility, { { 2, 0.5f }, { 3, 0.75f }, { 4, 0.75f }, { 5, 0.5f } });
    Stereo s (64);
    s.left[3] = 1.0f;
    s.right[5] = -1.0f;
    render (*made (swap), s, swap.params.data());
    EXPECT_FLOAT_EQ (s.right[3], 1.0f);
    EXPECT_FLOAT_EQ (s.left[5], -1.0f);
    EXPECT_EQ (s.left[3], 0.0f);
}

TEST (FxAudit, CrossoverCutoffAndSlopes)
{
    // Slope index -> asymptotic dB per octave of the high-pass (order x 6).
    const double perOctave[] = { 6, 12, 18, 24, 36, 48, 72, 96 };
    for (int s = 0; s < 8; ++s)
    {
        auto hp = slotWith (EffectKind::crossover, { { 0, 1.0f }, { 1, 0.5f }, { 2, s / 7.0f }, { 3, 0.0f } });
        const double fc = 30.0 * std::pow (2.0, 9.0589 * 0.5);
        const double a = gainOf (hp, fc / 16.0), b = gainOf (hp, fc / 32.0);
        if (b > -100.0)
        {
            EXPECT_NEAR (a - b, perOctave[s], 1.5) << "slope " << s;
        }
        EXPECT_NEAR (gainOf (hp, fc * 16.0), 0.0, 0.3) << "slope " << s;
        auto lp = slotWith (EffectKind::crossover, { { 0, 0.0f }, { 3, 1.0f }, { 4, 0.5f }, { 5, s / 7.0f } });
        const double c = gainOf (lp, fc * 4.0), d = gainOf (lp, fc * 8.0);
        if (d > -100.0)
        {
            EXPECT_NEAR (c - d, perOctave[s], 2.0) << "LP slope " << s;
        }
        EXPECT_NEAR (gainOf (lp, fc / 16.0), 0.0, 0.3) << "LP slope " << s;
    }
}

TEST (FxAudit, PitchShiftTransposesBySemitonesAndCents)
{
    struct Case { float semis; float cents; double ratio; };
    const Case cases[] = { { 0.5f + 12.0f / 48.0f, 0.5f, 2.0 }, { 0.5f - 12.0f / 48.0f, 0.5f, 0.5 }, { 0.5f + 7.0f / 48.0f, 0.5f, std::pow (2.0, 7.0 / 12.0) },
                           { 0.5f, 1.0f, std::pow (2.0, 1.0 / 12.0) }, { 0.5f, 0.0f, std::pow (2.0, -1.0 / 12.0) }, { 1.0f, 0.5f, 4.0 } };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::pitchShift, { { 0, c.semis }, { 1, c.cents }, { 2, 1.0f } });
        const double in = 2000.0;
        auto s = sine (in, rate, 48000, 0.5f);
        render (*made (slot), s, slot.params.data());
        // The strongest tone of the output sits at the shifted pitch.
        const double want = in * c.ratio;
        const double atWant = shortTimeLevel (s.left, want, rate, 9600, 48000);
        const double atInput = shortTimeLevel (s.left, in, rate, 9600, 48000);
        EXPECT_GT (atWant, 0.3) << c.ratio;
        EXPECT_GT (db (atWant / std::max (atInput, 1e-9)), 12.0) << c.ratio;
    }
}

TEST (FxAudit, FreqShiftMovesByHertz)
{
    struct Case { float shift; double hz; };
    const Case cases[] = { { 1.0f, 2000.0 }, { 0.75f, 500.0 }, { 0.25f, -500.0 }, { 0.0f, -2000.0 }, { 0.625f, 125.0 } };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::freqShift, { { 0, c.shift }, { 1, 1.0f }, { 2, 0.0f } });
        const double in = 3000.0;
        auto s = sine (in, rate, 48000, 0.5f);
        render (*made (slot), s, slot.params.data());
        const double up = toneLevel (s.left, in + c.hz, rate, 4800, 48000);
        const double mirror = toneLevel (s.left, in - c.hz, rate, 4800, 48000);
        EXPECT_NEAR (up, 0.5, 0.03) << c.hz;
        EXPECT_LT (db (mirror / up), -30.0) << c.hz;
    }
}

TEST (FxAudit, ChorusDelaySwingsAroundTwelveMilliseconds)
{
    // Mix 0 is dry; Mix 1 is half dry, half the delayed voice.
    auto dry = slotWith (EffectKind::chorus, { { 2, 0.0f } });
    auto s = noise (4800);
    const auto in = s.left;
    render (*made (dry), s, dry.params.data());
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_FLOAT_EQ (s.left[i], in[i]);
    // An impulse train shows the wet voice's delay: 12 ms + (1 +- sin(2 pi f t)) x Depth x 4 ms,
    // f = 0.05 x 100^Rate Hz, the right voice opposite to the left one; the wet voice is at half level.
    for (float p0 : { 0.5f, 0.75f })
        for (float p1 : { 0.5f, 1.0f })
        {
            const double lfoHz = 0.05 * std::pow (100.0, (double) p0);
            auto slot = slotWith (EffectKind::chorus, { { 0, p0 }, { 1, p1 }, { 2, 1.0f }, { 3, 0.0f } });
            const size_t spacing = 1200;
            Stereo t ((size_t) (rate * 1.5));
            for (size_t i = 0; i < t.size(); i += spacing)
                t.left[i] = t.right[i] = 1.0f;
            render (*made (slot), t, slot.params.data());
            for (size_t k = 0; (k + 1) * spacing < t.size(); k += 3)
            {
                const size_t at = k * spacing;
                double sumL = 0, posL = 0, sumR = 0, posR = 0;
                for (size_t j = 1; j < spacing; ++j)
                {
                    sumL += t.left[at + j];
                    posL += t.left[at + j] * (double) j;
                    sumR += t.right[at + j];
                    posR += t.right[at + j] * (double) j;
                }
                // The LFO is read when the impulse leaves the line, one delay after it entered.
                const double depth = p1 * 4.0 * 0.001 * rate;
                const auto lfoAt = [&] (double samples) { return std::sin (twoPi * lfoHz * ((double) at + samples) / rate); };
                EXPECT_NEAR (sumL, 0.5, 0.03); // the moving read point stretches or squeezes the impulse by a few per cent
                EXPECT_NEAR (posL / sumL, 0.012 * rate + (1.0 + lfoAt (posL / sumL)) * depth, 1.0) << p0 << " " << p1 << " at " << at;
                EXPECT_NEAR (posR / sumR, 0.012 * rate + (1.0 - lfoAt (posR / sumR)) * depth, 1.0) << p0 << " " << p1 << " at " << at;
            }
        }
}

TEST (FxAudit, VolumeGateStepsLastOneThirtySecondOfABar)
{
    // Odd steps closed, even steps open, mix 1, fastest attack and release: each step is 62.5 ms at 120 BPM.
    auto slot = initEffectSlot (EffectKind::volumeGate);
    for (int i = 0; i < 32; ++i)
        slot.params[(size_t) i] = (i % 2 == 0) ? 1.0f : 0.0f;
    slot.params[32] = 1.0f;
    slot.params[33] = 0.0f;
    slot.params[34] = 0.0f;
    auto fx = made (slot);
    fx->setPosition (0.0);
    Stereo s (48000);
    std::fill (s.left.begin(), s.left.end(), 1.0f);
    std::fill (s.right.begin(), s.right.end(), 1.0f);
    render (*fx, s, slot.params.data(), 120.0);
    const size_t step = 3000; // 62.5 ms at 48 kHz
    for (size_t k = 0; k < 8; ++k)
        EXPECT_NEAR (s.left[k * step + step / 2], k % 2 == 0 ? 1.0f : 0.0f, 1e-3) << k;
}

TEST (FxAudit, AutoPanLawsAndPeriod)
{
    // "LFO" source with Depth 0.5 (d = 0) and Pan 0.5: a centred signal is 3 dB down on both sides.
    auto centred = slotWith (EffectKind::autoPan, { { 7, 0.5f }, { 1, 0.5f }, { 3, 0.5f } });
    auto s = sine (500.0, rate, 9600, 0.5f);
    render (*made (centred), s, centred.params.data());
    EXPECT_NEAR (db (peak (s.left, 4800) / 0.5), -3.01, 0.05);
    EXPECT_NEAR (db (peak (s.right, 4800) / 0.5), -3.01, 0.05);
    // Pan 1 with the constant-power law: all right.
    auto right = slotWith (EffectKind::autoPan, { { 7, 0.5f }, { 1, 0.5f }, { 3, 1.0f } });
    auto r = sine (500.0, rate, 9600, 0.5f);
    render (*made (right), r, right.params.data());
    EXPECT_LT (peak (r.left, 4800), 1e-6);
    EXPECT_NEAR (peak (r.right, 4800), 0.5, 1e-3);
    // DR LFO, Depth 1, period 1 beat at 120 BPM: hard right a quarter beat in, hard left at three quarters.
    auto dr = slotWith (EffectKind::autoPan, { { 0, 1.0f / 64.0f }, { 1, 1.0f }, { 3, 0.5f }, { 7, 0.0f } });
    auto fx = made (dr);
    fx->setPosition (0.0);
    Stereo d (24000);
    std::fill (d.left.begin(), d.left.end(), 1.0f);
    std::fill (d.right.begin(), d.right.end(), 1.0f);
    fx->process (d.left.data(), d.right.data(), 24000, dr.params.data(), 120.0);
    EXPECT_NEAR (d.left[0], 1.0f, 1e-4);
    EXPECT_NEAR (d.right[0], 1.0f, 1e-4);
    EXPECT_NEAR (d.left[6000], 0.0f, 1e-3);
    EXPECT_NEAR (d.right[6000], 1.0f, 1e-3);
    EXPECT_NEAR (d.left[18000], 1.0f, 1e-3);
    EXPECT_NEAR (d.right[18000], 0.0f, 1e-3);
}

TEST (FxAudit, LoFiHoldsForItsSampleCount)
{
    // Rate 1 holds each value for 129 samples.
    auto slot = slotWith (EffectKind::lofi, { { 0, 1.0f }, { 1, 0.0f }, { 2, 1.0f } });
    Stereo s (1000);
    for (size_t i = 0; i < s.size(); ++i)
        s.left[i] = s.right[i] = (float) i / 1000.0f;
    render (*made (slot), s, slot.params.data());
    int changes = 0;
    for (size_t i = 1; i < s.size(); ++i)
        changes += s.left[i] != s.left[i - 1];
    EXPECT_EQ (changes, 999 / 129);
    EXPECT_EQ (s.left[128], s.left[0]);
    EXPECT_NE (s.left[129], s.left[0]);
}

TEST (FxAudit, ParametricEqBandTypesInEveryBand)
{
    // Each band in turn: the measured response of the rendered signal at chosen frequencies.
    struct Case { int type; double hz; double gainDb; double q; float slope; double probe; double wantDb; double tol; };
    const Case cases[] = {
        { 1, 1000.0, 12.0, 1.0, 0.0f, 1000.0, 12.0, 0.2 },     // peak
        { 1, 1000.0, -9.0, 4.0, 0.0f, 1000.0, -9.0, 0.2 },
        { 1, 1000.0, 12.0, 4.0, 0.0f, 4000.0, 0.0, 0.5 },
        { 2, 300.0, 10.0, 1.0, 0.0f, 30.0, 10.0, 0.3 },        // low shelf
        { 2, 300.0, 10.0, 1.0, 0.0f, 10000.0, 0.0, 0.2 },
        { 3, 3000.0, -8.0, 1.0, 0.0f, 18000.0, -8.0, 0.5 },    // high shelf
        { 3, 3000.0, -8.0, 1.0, 0.0f, 100.0, 0.0, 0.2 },
        { 4, 1000.0, 0.0, 0.70710678, 0.0f, 1000.0, -3.01, 0.2 },  // low cut, 12 dB/oct
        { 4, 1000.0, 0.0, 0.70710678, 1.0f, 1000.0, -3.01, 0.3 },  // low cut, 48 dB/oct
        { 5, 2000.0, 0.0, 0.70710678, 1.0f / 3.0f, 2000.0, -3.01, 0.3 },
        { 6, 1500.0, 0.0, 2.0, 0.0f, 1500.0, 0.0, 0.2 },       // band-pass
        { 6, 1500.0, 0.0, 2.0, 0.0f, 6000.0, -18.06, 0.2 }, // Q 2, two warped octaves off
        { 7, 1500.0, 0.0, 2.0, 0.0f, 6000.0, 0.0, 0.3 },       // notch
    };
    for (int band = 0; band < 7; band += 3)
        for (const auto& c : cases)
        {
            auto slot = initEffectSlot (EffectKind::peq);
            for (int b = 0; b < 7; ++b)
                slot.params[(size_t) (4 * b)] = 0.0f;
            slot.params[(size_t) (4 * band)] = (float) c.type / 7.0f;
            slot.params[(size_t) (4 * band + 1)] = (float) (std::log (c.hz / 20.0) / std::log (1000.0));
            slot.params[(size_t) (4 * band + 2)] = (float) (c.gainDb / 36.0 + 0.5);
            slot.params[(size_t) (4 * band + 3)] = (float) (std::log (c.q / 0.1) / std::log (180.0));
            slot.params[(size_t) (29 + band)] = c.slope;
            slot.params[28] = 0.5f;
            EXPECT_NEAR (gainOf (slot, c.probe), c.wantDb, c.tol) << "band " << band << " type " << c.type << " at " << c.probe;
        }
    // The cut slopes: 12, 24, 36 and 48 dB per octave well below a 4 kHz low cut.
    for (int r = 0; r < 4; ++r)
    {
        auto slot = initEffectSlot (EffectKind::peq);
        for (int b = 0; b < 7; ++b)
            slot.params[(size_t) (4 * b)] = 0.0f;
        slot.params[4] = 4.0f / 7.0f;
        slot.params[5] = (float) (std::log (4000.0 / 20.0) / std::log (1000.0));
        slot.params[7] = (float) (std::log (0.70710678 / 0.1) / std::log (180.0));
        slot.params[30] = (float) r / 3.0f;
        const double a = gainOf (slot, 1000.0), b = gainOf (slot, 500.0);
        EXPECT_NEAR (a - b, 12.0 * (r + 1), 1.0) << r;
    }
}

TEST (FxAudit, ReverbCutsAndRoomSize)
{
    // Low cut and high cut shape the wet sound; a bigger room rings longer.
    const auto wetLevelAt = [] (float lowCut, float highCut, double hz) {
        auto slot = slotWith (EffectKind::reverb, { { 0, 0.5f }, { 3, 1.0f }, { 4, 0.0f }, { 5, lowCut }, { 6, highCut }, { 7, 0.0f } });
        auto s = sine (hz, rate, 48000, 0.5f);
        render (*made (slot), s, slot.params.data());
        return rms (s.left, 24000);
    };
    // Low cut at 20 x 150^0.5 = 245 Hz: 60 Hz loses about 24 dB (12 dB per octave, two octaves).
    EXPECT_LT (db (wetLevelAt (0.5f, 1.0f, 60.0) / wetLevelAt (0.0f, 1.0f, 60.0)), -18.0);
    EXPECT_NEAR (db (wetLevelAt (0.5f, 1.0f, 2000.0) / wetLevelAt (0.0f, 1.0f, 2000.0)), 0.0, 1.0);
    // High cut at 500 x 44^0.5 = 3317 Hz: 13 kHz loses about 24 dB.
    EXPECT_LT (db (wetLevelAt (0.0f, 0.5f, 13000.0) / wetLevelAt (0.0f, 1.0f, 13000.0)), -18.0);
    EXPECT_NEAR (db (wetLevelAt (0.0f, 0.5f, 500.0) / wetLevelAt (0.0f, 1.0f, 500.0)), 0.0, 1.0);

    const auto tailAfter = [] (float room, double seconds) {
        auto slot = slotWith (EffectKind::reverb, { { 0, room }, { 1, 0.0f }, { 3, 1.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f }, { 7, 0.0f } });
        Stereo s ((size_t) (rate * 2));
        for (size_t i = 0; i < 480; ++i)
            s.left[i] = s.right[i] = 0.5f;
        render (*made (slot), s, slot.params.data());
        const auto at = (size_t) (seconds * rate);
        return rms (s.left, at, at + 4800);
    };
    // Comb feedback 0.7 vs 0.98: the small room's tail drops far faster.
    const double small = db (tailAfter (0.0f, 0.5) / tailAfter (0.0f, 0.1));
    const double large = db (tailAfter (1.0f, 0.5) / tailAfter (1.0f, 0.1));
    EXPECT_LT (small, -30.0);
    EXPECT_GT (large, -15.0);
}

TEST (FxAudit, LimiterReleaseTime)
{
    // After a loud burst the gain recovers with the release time constant (100^p2 x 10 ms).
    for (float p2 : { 0.0f, 0.5f })
    {
        const double releaseMs = std::pow (100.0, (double) p2) * 10.0;
        auto slot = slotWith (EffectKind::limiter, { { 0, 1.0f }, { 1, 0.0f }, { 2, p2 } });
        auto fx = made (slot);
        const size_t burst = 9600, n = 48000;
        Stereo s (n);
        for (size_t i = 0; i < n; ++i)
            s.left[i] = s.right[i] = i < burst ? 4.0f : 0.1f;
        render (*fx, s, slot.params.data());
        const int latency = fx->latencySamples();
        // At the end of the burst the gain is 1/4; one release time constant later it has come back 63 %.
        const size_t at = burst + (size_t) latency + (size_t) (releaseMs * 0.001 * rate);
        const double gain = s.left[at] / 0.1;
        EXPECT_NEAR (gain, 1.0 - 0.75 * std::exp (-1.0), 0.03) << p2;
    }
}

TEST (FxAudit, SameSoundWhateverTheBlockSize)
{
    // Effects that keep their own time give the same samples for any split of the signal into blocks.
    const std::vector<EffectSlot> slots = {
        initEffectSlot (EffectKind::eq),
        slotWith (EffectKind::compressor, { { 0, 0.5f }, { 1, 0.5f }, { 5, 1.0f } }),
        slotWith (EffectKind::compressor, { { 0, 0.5f }, { 8, 1.0f }, { 12, 1.0f } }),
        slotWith (EffectKind::delay, { { 1, 0.7f }, { 3, 1.0f } }),
        slotWith (EffectKind::reverb, { { 7, 0.05f } }),
        slotWith (EffectKind::limiter, { { 1, 1.0f } }),
        slotWith (EffectKind::filter, { { 2, 0.8f } }),
        slotWith (EffectKind::distortion, { { 0, 0.7f } }),
        slotWith (EffectKind::chorus, { { 3, 0.5f } }),
        initEffectSlot (EffectKind::peq),
        slotWith (EffectKind::utility, { { 1, 0.3f }, { 3, 0.6f } }),
        slotWith (EffectKind::volumeGate, { { 3, 0.0f }, { 7, 0.2f } }),
        slotWith (EffectKind::pitchShift, { { 0, 0.6f } }),
        slotWith (EffectKind::freqShift, { { 0, 0.8f } }),
        slotWith (EffectKind::lofi, { { 0, 0.5f }, { 1, 0.5f } }),
        slotWith (EffectKind::crossover, { { 0, 1.0f }, { 2, 0.6f }, { 3, 1.0f } }),
        slotWith (EffectKind::autoPan, { { 7, 0.5f }, { 8, 0.8f }, { 15, 1.0f } }),
    };
    for (const auto& slot : slots)
    {
        std::vector<Stereo> outs;
        for (int block : { 512, 1, 37, 256 })
        {
            auto fx = made (slot);
            fx->setPosition (0.0);
            auto s = noise (6000, 3);
            render (*fx, s, slot.params.data(), 128.0, block);
            outs.push_back (s);
        }
        for (size_t k = 1; k < outs.size(); ++k)
            for (size_t i = 0; i < outs[0].size(); ++i)
            {
                ASSERT_NEAR (outs[k].left[i], outs[0].left[i], 1e-6f) << "kind " << (int) slot.kind << " split " << k << " at " << i;
                ASSERT_NEAR (outs[k].right[i], outs[0].right[i], 1e-6f) << "kind " << (int) slot.kind << " split " << k << " at " << i;
            }
    }
}

TEST (FxAudit, CompressorRangesMakeupMixTrimAndReadouts)
{
    // Square wave at -6 dB through threshold -30 dB; settled output level against the curve and gains.
    struct Case { bool ranges; float ratioParam; float makeup; float mix; float trim; double ratio; double makeupDb; };
    const Case cases[] = {
        { false, 3.0f / 19.0f, 0.25f, 1.0f, 0.5f, 4.0, 6.0 },
        { false, 3.0f / 19.0f, 0.0f, 0.5f, 0.5f, 4.0, 0.0 },
        { false, 3.0f / 19.0f, 0.0f, 1.0f, 0.75f, 4.0, 0.0 },
        { true, 0.625f, 0.5f, 1.0f, 0.5f, 1.0, 0.0 },    // RC ratio 0.625 is 1:1, RC gain 0.5 is 0 dB
        { true, 0.0f, 0.75f, 1.0f, 0.5f, 50.0, 15.0 },
        { true, 1.0f, 0.5f, 1.0f, 0.5f, 0.5, 0.0 },     // expands upward
    };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::compressor, { { 0, 0.5f }, { 2, 0.0f }, { 3, 0.0f }, { 5, 0.0f }, { 8, 0.0f }, { 12, 0.0f },
                                                        { 6, c.mix }, { 7, c.trim }, { 13, c.ranges ? 1.0f : 0.0f } });
        if (c.ranges)
        {
            slot.params[14] = c.ratioParam;
            slot.params[15] = c.makeup;
            slot.params[16] = 0.0f;
            slot.params[17] = 0.0f;
        }
        else
        {
            slot.params[1] = c.ratioParam;
            slot.params[4] = c.makeup;
        }
        auto fx = made (slot);
        auto s = square (100.0, 24000, 0.5f);
        render (*fx, s, slot.params.data());
        const double inDb = db (0.5), threshold = -30.0;
        const double curveDb = threshold + (inDb - threshold) / c.ratio;
        const double wetGain = std::pow (10.0, (curveDb - inDb + c.makeupDb) / 20.0);
        const double trimDb = c.trim * 36.0 - 18.0;
        const double want = 0.5 * (wetGain * c.mix + (1.0 - c.mix)) * std::pow (10.0, trimDb / 20.0);
        EXPECT_NEAR (db (peak (s.left, 20000)), db (want), 0.1) << c.ranges << " " << c.ratio << " mix " << c.mix;
        const double reductionDb = (inDb - threshold) * std::abs (1.0 - 1.0 / c.ratio);
        EXPECT_NEAR (fx->readout (0), c.ratio > 1.0 ? std::min (1.0, reductionDb / 30.0) : 0.0, 0.01) << c.ratio;
        EXPECT_NEAR (fx->readout (5), c.ratio >= 1.0 ? -reductionDb : reductionDb, 0.1) << c.ratio;
    }
}

TEST (FxAudit, CompressorAutoGainRestoresThePower)
{
    auto slot = slotWith (EffectKind::compressor, { { 0, 0.5f }, { 1, 1.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, 1.0f },
                                                    { 6, 1.0f }, { 7, 0.5f }, { 8, 0.0f }, { 12, 0.0f }, { 13, 0.0f } });
    auto s = square (100.0, 48000 * 3, 0.25f);
    render (*made (slot), s, slot.params.data());
    // Heavy compression, then auto gain (1.5 s power smoothing) brings the level back toward the input's,
    // within its 4x (12 dB) limit.
    const double reduction = (db (0.25) + 30.0) * (1.0 - 1.0 / 20.0);
    const double want = std::min (reduction, 12.04);
    EXPECT_NEAR (db (peak (s.left, 48000 * 3 - 4800) / 0.25), -reduction + want, 1.0);
}

TEST (FxAudit, VolumeGateAttackAndReleaseTimes)
{
    // All steps open except the second: the gain falls and rises with the release and attack constants.
    for (float p : { 0.3f, 0.5f })
    {
        auto slot = initEffectSlot (EffectKind::volumeGate);
        for (int i = 0; i < 32; ++i)
            slot.params[(size_t) i] = i == 1 ? 0.0f : 1.0f;
        slot.params[32] = 1.0f;
        slot.params[33] = p;
        slot.params[34] = p;
        const double attackMs = std::max (0.05, std::pow (501.0, (double) p) - 1.0);
        const double releaseMs = std::max (0.05, (std::pow (501.0, (double) p) - 1.0) * 2.0);
        auto fx = made (slot);
        fx->setPosition (0.0);
        Stereo s (24000);
        std::fill (s.left.begin(), s.left.end(), 1.0f);
        std::fill (s.right.begin(), s.right.end(), 1.0f);
        render (*fx, s, slot.params.data(), 60.0); // a step lasts 125 ms at 60 BPM
        const size_t step = 6000;
        const double afterRelease = s.left[step + (size_t) (releaseMs * 0.001 * rate)];
        EXPECT_NEAR (afterRelease, std::exp (-1.0) * s.left[step - 1], 0.02) << p;
        const double atOpen = s.left[2 * step - 1];
        const double afterAttack = s.left[2 * step + (size_t) (attackMs * 0.001 * rate)];
        EXPECT_NEAR (afterAttack, 1.0 - (1.0 - atOpen) * std::exp (-1.0), 0.02) << p;
    }
}

TEST (FxAudit, RhythmGainCurveFollowsPointsAndTension)
{
    // Two points over a one-beat period: level 0 at the start to level 1 at the end, shaped by the second
    // point's tension.
    for (float tension : { 0.5f, 0.75f, 0.25f })
    {
        auto slot = initEffectSlot (EffectKind::rhythmGain);
        slot.params[0] = 1.0f / 64.0f;
        slot.params[1] = 2.0f / 12.0f;
        slot.params[2] = 0.0f;
        slot.params[3] = 0.0f;
        slot.params[4] = 0.5f;
        slot.params[5] = 1.0f;
        slot.params[6] = 1.0f;
        slot.params[7] = tension;
        slot.params[38] = 0.0f;
        auto fx = made (slot);
        fx->setPosition (0.0);
        Stereo s (24000); // one beat at 120 BPM
        std::fill (s.left.begin(), s.left.end(), 1.0f);
        std::fill (s.right.begin(), s.right.end(), 1.0f);
        fx->process (s.left.data(), s.right.data(), 24000, slot.params.data(), 120.0);
        const double g = 2.0 * tension - 1.0;
        const auto curve = [g] (double u) {
            if (std::abs (g) < 1e-6)
                return u;
            const double h = std::pow (1000001.0, std::abs (g)) - 1.0;
            return g > 0 ? 1.0 - (std::pow (1.0 + h, 1.0 - u) - 1.0) / h : (std::pow (1.0 + h, u) - 1.0) / h;
        };
        for (size_t at : { (size_t) 6000, (size_t) 12000, (size_t) 18000 })
            EXPECT_NEAR (s.left[at], curve ((double) at / 24000.0), 1e-3) << tension << " at " << at;
    }
}

TEST (FxAudit, PeakControllerFollowsLevelAndLfoPeriod)
{
    // Base 0, amount full up, tension linear: the peak part is (6 - 1) x 0.4 x level, clamped to 1.
    auto slot = initEffectSlot (EffectKind::peakController);
    slot.params[0] = 0.0f;
    slot.params[1] = 1.0f;
    slot.params[2] = 0.5f;
    slot.params[4] = 0.0f;
    slot.params[5] = 0.5f; // no LFO
    slot.params[11] = 0.0f;
    for (float level : { 0.1f, 0.3f })
    {
        auto fx = made (slot);
        auto s = sine (200.0, rate, 4800, level);
        render (*fx, s, slot.params.data());
        EXPECT_NEAR (fx->readout (1), std::min (1.0, 5.0 * 0.4 * level), 0.01) << level;
    }
    // LFO square, stopped transport: the LFO period at "LFO speed" p7 is (1001^((p7 x 65336 + 200) / 65536) - 1) x 0.128 beats.
    auto lfo = initEffectSlot (EffectKind::peakController);
    lfo.params[0] = 0.0f;
    lfo.params[1] = 0.5f;
    lfo.params[4] = 0.5f;
    lfo.params[5] = 1.0f;
    lfo.params[6] = 0.5f;
    lfo.params[8] = 0.5f; // square
    lfo.params[9] = 0.0f;
    lfo.params[11] = 0.0f;
    const double periodBeats = (std::pow (1001.0, (lfo.params[7] * 65336.0 + 200.0) / 65536.0) - 1.0) * 0.128;
    auto fx = made (lfo);
    fx->setIntState (0);
    Stereo s (64);
    int flips = 0;
    float last = -1.0f;
    const int blocks = (int) (periodBeats * 0.5 * rate * 4.0 / 64.0); // four periods at 120 BPM
    for (int b = 0; b < blocks; ++b)
    {
        fx->process (s.left.data(), s.right.data(), 64, lfo.params.data(), 120.0);
        const float v = fx->readout (2);
        if (last >= 0.0f && (v > 0.5f) != (last > 0.5f))
            ++flips;
        last = v;
    }
    EXPECT_NEAR (flips, 8, 1);
}

TEST (FxAudit, TimesAndFrequenciesHoldAtEverySampleRate)
{
    for (double fs : { 44100.0, 96000.0, 192000.0 })
    {
        const auto gainAtRate = [fs] (const EffectSlot& slot, double hz) { return gainAt (*made (slot, fs), slot.params.data(), hz, fs); };
        // Filter low-pass at 1 kHz with Q 1/sqrt2: -3 dB there.
        const float q707 = (float) (std::log (std::sqrt (2.0)) / std::log (24.0));
        const float p1 = (float) (std::log (1000.0 / 20.0) / std::log (1000.0));
        EXPECT_NEAR (gainAtRate (slotWith (EffectKind::filter, { { 0, 0.0f }, { 1, p1 }, { 2, q707 }, { 3, 1.0f } }), 1000.0), -3.01, 0.1) << fs;
        // Eq low shelf +18 dB well below 120 Hz, mid peak at 1000 Hz.
        EXPECT_NEAR (gainAtRate (slotWith (EffectKind::eq, { { 0, 1.0f } }), 20.0), 18.0, 0.6) << fs;
        const float mid = (float) (std::log (1000.0 / 200.0) / std::log (25.0));
        EXPECT_NEAR (gainAtRate (slotWith (EffectKind::eq, { { 1, 1.0f }, { 2, mid } }), 1000.0), 18.0, 0.1) << fs;
        // Crossover high-pass at 30 x 2^(9.0589 x 0.5) Hz, 24 dB/oct (two Q 0.707 sections: -6 dB at the cut-off).
        const double fc = 30.0 * std::pow (2.0, 9.0589 * 0.5);
        EXPECT_NEAR (gainAtRate (slotWith (EffectKind::crossover, { { 0, 1.0f }, { 1, 0.5f }, { 2, 3.0f / 7.0f }, { 3, 0.0f } }), fc), -6.02, 0.1) << fs;

        // Delay of one beat at 100 BPM: 0.6 s.
        auto delay = slotWith (EffectKind::delay, { { 0, 3.5f / 8.0f }, { 1, 0.0f }, { 2, 1.0f }, { 4, 0.0f } });
        auto fx = made (delay, fs);
        Stereo s ((size_t) (fs * 0.7));
        s.left[0] = 1.0f;
        render (*fx, s, delay.params.data(), 100.0);
        EXPECT_FLOAT_EQ (s.left[(size_t) (0.6 * fs)], 1.0f) << fs;

        // Reverb pre-delay 0.1 s: the first wet sample comes after it plus the shortest comb.
        auto rev = slotWith (EffectKind::reverb, { { 3, 1.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f }, { 7, 0.1f } });
        Stereo r ((size_t) (fs * 0.3));
        r.left[0] = 1.0f;
        render (*made (rev, fs), r, rev.params.data());
        size_t first = 0;
        while (first < r.size() && r.left[first] == 0.0f)
            ++first;
        const auto shortestComb = (size_t) (1116.0 * fs / 44100.0);
        EXPECT_EQ (first, (size_t) (0.1 * fs) + std::min<size_t> (shortestComb, 4960)) << fs;

        // Limiter look-ahead of 1.5 ms.
        EXPECT_EQ (made (initEffectSlot (EffectKind::limiter), fs)->latencySamples(), (int) std::lround (fs * 0.0015)) << fs;
    }
}

TEST (FxAudit, SideChainPolarityToneAndStereoDetails)
{
    {
        // A loud side-chain ducks a quiet main signal by the static curve of the side level.
        auto slot = slotWith (EffectKind::compressor, { { 0, 0.5f }, { 1, 3.0f / 19.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f },
                                                        { 5, 0.0f }, { 6, 1.0f }, { 7, 0.5f }, { 8, 0.0f }, { 12, 0.0f } });
        auto fx = made (slot);
        auto main = square (100.0, 256 * 40, 0.01f);
        auto side = square (100.0, 256 * 40, 0.5f);
        for (size_t at = 0; at < main.size(); at += 256)
        {
            fx->setSidechain (side.left.data() + at, side.right.data() + at);
            fx->process (main.left.data() + at, main.right.data() + at, 256, slot.params.data(), 120.0);
        }
        const double reduction = (db (0.5) + 30.0) * 0.75;
        EXPECT_NEAR (db (peak (main.left, 8000) / 0.01), -reduction, 0.1);
    }
    {
        // Crossover slopes 1 and 4 invert the high-pass; slope 3 does not. Far above the cut-off the
        // high-pass output follows the input with that sign.
        for (int slope : { 1, 3, 4 })
        {
            auto slot = slotWith (EffectKind::crossover, { { 0, 1.0f }, { 1, 0.0f }, { 2, slope / 7.0f }, { 3, 0.0f } });
            auto s = sine (5000.0, rate, 9600, 0.5f);
            const auto in = s.left;
            render (*made (slot), s, slot.params.data());
            double corr = 0;
            for (size_t i = 4800; i < in.size(); ++i)
                corr += (double) in[i] * s.left[i];
            EXPECT_EQ (corr < 0, slope != 3) << slope;
        }
    }
    {
        // Distortion tone: a Q 0.707 low-pass at 800 x 25^p1 Hz on the shaped signal (small input, drive 0).
        const double base = 20.0 * std::log10 (36.0 / 28.0);
        for (float tone : { 0.0f, 0.5f })
        {
            const double fc = 800.0 * std::pow (25.0, (double) tone);
            auto slot = slotWith (EffectKind::distortion, { { 0, 0.0f }, { 1, tone }, { 2, 1.0f }, { 3, 0.5f } });
            auto s = sine (fc, rate, 24000, 0.01f);
            render (*made (slot), s, slot.params.data());
            EXPECT_NEAR (db (rms (s.left, 12000) / (0.01 / std::sqrt (2.0))), base - 3.01, 0.15) << tone;
        }
    }
    {
        // Frequency shifter "Stereo" 1 moves the right channel the other way.
        auto slot = slotWith (EffectKind::freqShift, { { 0, 0.75f }, { 1, 1.0f }, { 2, 1.0f } });
        auto s = sine (3000.0, rate, 24000, 0.5f);
        render (*made (slot), s, slot.params.data());
        EXPECT_NEAR (toneLevel (s.left, 3500.0, rate, 4800, 24000), 0.5, 0.03);
        EXPECT_NEAR (toneLevel (s.right, 2500.0, rate, 4800, 24000), 0.5, 0.03);
    }
    {
        // Utility matrix at 0.625 everywhere: each side gets half of each input (a mono sum at -6 dB per input).
        auto slot = slotWith (EffectKind::utility, { { 2, 0.625f }, { 3, 0.625f }, { 4, 0.625f }, { 5, 0.625f } });
        Stereo s (4);
        s.left[0] = 1.0f;
        s.right[1] = 1.0f;
        render (*made (slot), s, slot.params.data());
        EXPECT_FLOAT_EQ (s.left[0], 0.5f);
        EXPECT_FLOAT_EQ (s.right[0], 0.5f);
        EXPECT_FLOAT_EQ (s.left[1], 0.5f);
        EXPECT_FLOAT_EQ (s.right[1], 0.5f);
    }
    {
        // Lo-fi Bits: steps of 2 / (65536 / (2048 p1^2 + 1)).
        for (float bits : { 0.5f, 1.0f })
        {
            const double step = 2.0 / (65536.0 / (2048.0 * bits * bits + 1.0));
            auto slot = slotWith (EffectKind::lofi, { { 0, 0.0f }, { 1, bits }, { 2, 1.0f } });
            auto s = noise (2000, 5);
            render (*made (slot), s, slot.params.data());
            for (size_t i = 0; i < s.size(); ++i)
            {
                const double k = s.left[i] / step;
                ASSERT_NEAR (k, std::round (k), 1e-3) << bits;
            }
        }
    }
    {
        // Delay ping-pong with a stereo input: the left line takes the mono sum at half level.
        auto slot = slotWith (EffectKind::delay, { { 0, 0.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 0.0f } });
        Stereo s (24000);
        s.left[0] = 1.0f;
        s.right[0] = 0.5f;
        render (*made (slot), s, slot.params.data(), 120.0);
        const size_t d = (size_t) (0.125 * rate);
        EXPECT_FLOAT_EQ (s.left[d], 0.75f);
        EXPECT_EQ (s.right[d], 0.0f);
        EXPECT_FLOAT_EQ (s.right[2 * d], 0.75f * 0.95f);
        EXPECT_EQ (s.left[2 * d], 0.0f);
    }
}

TEST (FxAudit, AutoPanRhythmStepsAndGains)
{
    // "Rhythm steps", Steps 3, "Back and forth", step 1/4 (one beat), no smoothing, Depth 1, Pan centre:
    // the targets -1, 0, 1, 0 follow beat after beat, each a constant-power position.
    auto slot = slotWith (EffectKind::autoPan, { { 1, 1.0f }, { 3, 0.5f }, { 7, 1.0f }, { 9, 0.0f }, { 10, 0.0f },
                                                 { 11, 1.0f / 6.0f }, { 12, 0.4f }, { 13, 0.5f }, { 14, 0.5f }, { 15, 0.0f } });
    auto fx = made (slot);
    fx->setPosition (0.0);
    const size_t beat = 24000; // 120 BPM
    Stereo s (beat * 4);
    std::fill (s.left.begin(), s.left.end(), 1.0f);
    std::fill (s.right.begin(), s.right.end(), 1.0f);
    fx->process (s.left.data(), s.right.data(), (int) s.size(), slot.params.data(), 120.0);
    const double targets[] = { -1.0, 0.0, 1.0, 0.0 };
    for (int k = 0; k < 4; ++k)
    {
        const double theta = (targets[k] + 1.0) * M_PI / 4.0;
        const size_t at = (size_t) k * beat + beat / 2;
        EXPECT_NEAR (s.left[at], std::cos (theta), 1e-3) << k;
        EXPECT_NEAR (s.right[at], std::sin (theta), 1e-3) << k;
    }
    // Input and Output gains: +-24 dB over the knob; LFO source with no depth keeps the centre 3 dB down.
    for (auto [in, out] : { std::pair { 0.75f, 0.5f }, std::pair { 0.5f, 0.25f } })
    {
        auto g = slotWith (EffectKind::autoPan, { { 1, 0.5f }, { 3, 0.5f }, { 7, 0.5f }, { 13, in }, { 14, out }, { 15, 0.0f } });
        auto t = sine (500.0, rate, 4800, 0.1f);
        render (*made (g), t, g.params.data());
        const double wantDb = (48.0 * in - 24.0) + (48.0 * out - 24.0) - 3.01;
        EXPECT_NEAR (db (peak (t.left, 2400) / 0.1), wantDb, 0.05) << in << " " << out;
    }
}
