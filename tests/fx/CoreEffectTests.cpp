#include "FxTestSignals.h"

#include "fx/EffectFactory.h"
#include "fx/NativeParams.h"
#include "fx/core/ParametricEq.h"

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
} // namespace

TEST (CoreEq, NeutralIsTransparentAndShelvesBoost)
{
    auto slot = initEffectSlot (EffectKind::eq);
    auto fx = made (slot);
    auto s = noise (4096);
    const auto original = s.left;
    render (*fx, s, slot.params.data());
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_NEAR (s.left[i], original[i], 1e-5f);

    auto low = slotWith (EffectKind::eq, { { 0, 1.0f } });
    EXPECT_NEAR (gainAt (*made (low), low.params.data(), 30.0), 18.0, 0.5);
    EXPECT_NEAR (gainAt (*made (low), low.params.data(), 5000.0), 0.0, 0.5);
    auto quiet = slotWith (EffectKind::eq, { { 4, 0.0f } });
    EXPECT_NEAR (gainAt (*made (quiet), quiet.params.data(), 1000.0), -18.0, 0.05);
}

TEST (CoreParametricEq, PeakBandAtChosenFrequency)
{
    auto slot = initEffectSlot (EffectKind::peq);
    // Band 3: Peak at 1 kHz, +12 dB, Q 1.
    slot.params[9] = (float) natives::freqToParam (1000.0);
    slot.params[10] = (float) natives::gainDbToParam (12.0);
    auto fx = made (slot);
    EXPECT_NEAR (gainAt (*fx, slot.params.data(), 1000.0), 12.0, 0.2);
    EXPECT_NEAR (gainAt (*made (slot), slot.params.data(), 8000.0), 0.0, 0.5);
    EXPECT_NEAR (natives::peqBandResponse (slot.params.data(), rate, 1000.0), 12.0, 0.05);

    auto cut = initEffectSlot (EffectKind::peq);
    cut.params[0] = (float) natives::stepToParam7 (4); // low cut
    cut.params[1] = (float) natives::freqToParam (1000.0);
    cut.params[3] = (float) natives::qToParam (0.70710678);
    cut.params[29] = 1.0f; // 48 dB/oct
    EXPECT_NEAR (gainAt (*made (cut), cut.params.data(), 1000.0), -3.0, 0.3);
    EXPECT_LT (gainAt (*made (cut), cut.params.data(), 500.0), -45.0);

    auto out = initEffectSlot (EffectKind::peq);
    out.params[28] = -0.1f;
    EXPECT_NEAR (gainAt (*made (out), out.params.data(), 1000.0), -18.0, 0.05);
    out.params[28] = 1.5f;
    EXPECT_NEAR (gainAt (*made (out), out.params.data(), 1000.0), 18.0, 0.05);
}

TEST (CoreParametricEq, GainThresholdAndModeSwitch)
{
    natives::PeqSection sections[4];
    auto p = initEffectSlot (EffectKind::peq).params;
    p[6] = 0.5f;
    EXPECT_EQ (natives::peqBandDesign (p.data(), 1, rate, sections), 0);
    p[6] = 0.5001f;
    EXPECT_EQ (natives::peqBandDesign (p.data(), 1, rate, sections), 0);
    p[6] = 0.501f;
    EXPECT_EQ (natives::peqBandDesign (p.data(), 1, rate, sections), 1);

    auto dr = initEffectSlot (EffectKind::peq);
    dr.params[36] = 0.5f;
    auto fx = createEffectForSlot (dr);
    auto* peq = dynamic_cast<ParametricEq*> (fx.get());
    ASSERT_NE (peq, nullptr);
    EXPECT_TRUE (peq->isDrConfigured());
    dr.params[36] = 0.2f;
    auto nativeFx = createEffectForSlot (dr);
    peq = dynamic_cast<ParametricEq*> (nativeFx.get());
    ASSERT_NE (peq, nullptr);
    EXPECT_FALSE (peq->isDrConfigured());

    auto native = initEffectSlot (EffectKind::peq);
    auto live = made (native);
    auto s = sine (440.0, rate, 512);
    render (*live, s, native.params.data());
    EXPECT_FALSE (dynamic_cast<ParametricEq&> (*live).isDrConfigured());
    native.params[36] = 0.5f;
    render (*live, s, native.params.data());
    EXPECT_TRUE (dynamic_cast<ParametricEq&> (*live).isDrConfigured());
}

TEST (CoreCompressor, GainReductionFollowsCurve)
{
    // Threshold -20 dB, ratio 4:1, fast attack; a steady tone at -6 dBFS should come out at
    // -20 + 14 / 4 = -16.5 dBFS.
    auto slot = slotWith (EffectKind::compressor, { { 0, 40.0f / 60.0f }, { 1, 3.0f / 19.0f }, { 2, 0.0f }, { 3, 0.0f } });
    auto fx = made (slot);
    const float amp = (float) std::pow (10.0, -6.0 / 20.0);
    auto s = sine (1000.0, rate, 48000, amp);
    render (*fx, s, slot.params.data());
    const double outDb = db (peak (s.left, 40000));
    EXPECT_NEAR (outDb, -16.5, 0.6);
    EXPECT_NEAR (fx->readout (5), -10.5, 0.6);
    EXPECT_NEAR (fx->readout (0), 10.5 / 30.0, 0.03);

    // Ratio 0 (1:1) changes nothing.
    auto flat = slotWith (EffectKind::compressor, { { 1, 0.0f } });
    auto same = sine (1000.0, rate, 9600, amp);
    const auto orig = same.left;
    render (*made (flat), same, flat.params.data());
    for (size_t i = 0; i < orig.size(); ++i)
        ASSERT_NEAR (same.left[i], orig[i], 1e-5f);
}

TEST (CoreCompressor, SidechainWithNullPointersMeansSilence)
{
    auto slot = slotWith (EffectKind::compressor, { { 0, 0.0f }, { 1, 1.0f } });
    auto fx = made (slot);
    auto s = sine (1000.0, rate, 4800, 0.9f);
    const auto orig = s.left;
    for (size_t start = 0; start < s.size(); start += 256)
    {
        fx->setSidechain (nullptr, nullptr);
        fx->process (s.left.data() + start, s.right.data() + start, (int) std::min<size_t> (256, s.size() - start), slot.params.data(), 120.0);
    }
    for (size_t i = 0; i < orig.size(); ++i)
        ASSERT_NEAR (s.left[i], orig[i], 1e-5f);
}

TEST (CoreLimiter, LatencyAndCeiling)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (auto c : { Case { 44100.0, 66 }, Case { 1000.0, 2 }, Case { 600.0, 1 } })
    {
        auto fx = createNativeEffect (EffectKind::limiter);
        fx->prepare (c.rate);
        EXPECT_EQ (fx->latencySamples(), c.latency);
    }
    auto slot = slotWith (EffectKind::limiter, { { 0, 1.0f }, { 1, 0.0f } });
    auto fx = made (slot);
    auto impulse = Stereo (512);
    impulse.left[10] = 0.5f;
    render (*fx, impulse, slot.params.data());
    EXPECT_FLOAT_EQ (impulse.left[10 + fx->latencySamples()], 0.5f);

    auto hot = slotWith (EffectKind::limiter, { { 0, 0.5f }, { 1, 0.5f } }); // -6 dB ceiling, +12 dB
    auto loud = sine (200.0, rate, 24000, 0.9f);
    render (*made (hot), loud, hot.params.data());
    EXPECT_LE (peak (loud.left), std::pow (10.0, -6.0 / 20.0) + 1e-6);
    EXPECT_GT (peak (loud.left, 12000), std::pow (10.0, -6.0 / 20.0) * 0.95);
}

TEST (CoreDelay, EchoAtTheBeatToTheSample)
{
    auto slot = slotWith (EffectKind::delay, { { 0, 0.3f }, { 1, 0.0f }, { 2, 1.0f }, { 4, 0.0f } });
    auto fx = made (slot);
    Stereo s (48000);
    s.left[0] = s.right[0] = 1.0f;
    render (*fx, s, slot.params.data(), 120.0);
    const size_t expected = (size_t) (0.375 * rate); // three sixteenths at 120 BPM
    EXPECT_FLOAT_EQ (s.left[expected], 1.0f);
    EXPECT_EQ (s.left[expected - 1], 0.0f);
    EXPECT_EQ (s.left[expected + 1], 0.0f);

    // Ping-pong: a left input enters at half level, echoes alternate sides.
    auto pp = slotWith (EffectKind::delay, { { 0, 0.3f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 0.0f } });
    auto fx2 = made (pp);
    Stereo t (48000);
    t.left[0] = 1.0f;
    render (*fx2, t, pp.params.data(), 120.0);
    EXPECT_FLOAT_EQ (t.left[expected], 0.5f);
    EXPECT_EQ (t.right[expected], 0.0f);
    EXPECT_NEAR (t.right[2 * expected], 0.5f * 0.95f, 1e-6f);
}

TEST (CoreReverb, DryPassesAndTailDecays)
{
    auto dry = slotWith (EffectKind::reverb, { { 3, 0.0f }, { 4, 1.0f } });
    auto s = noise (4096);
    const auto orig = s.left;
    render (*made (dry), s, dry.params.data());
    EXPECT_EQ (s.left, orig);

    auto slot = initEffectSlot (EffectKind::reverb);
    slot.params[4] = 0.0f;
    auto fx = made (slot);
    Stereo t ((size_t) rate * 2);
    t.left[0] = t.right[0] = 1.0f;
    render (*fx, t, slot.params.data());
    const double early = rms (t.left, 2000, 12000), late = rms (t.left, 80000, 96000);
    EXPECT_GT (early, 1e-3);
    EXPECT_LT (late, early * 0.3);
}

TEST (CoreChorus, HalfWetAroundTwelveMilliseconds)
{
    auto slot = slotWith (EffectKind::chorus, { { 1, 0.0f }, { 2, 1.0f } });
    auto fx = made (slot);
    Stereo s (4800);
    s.left[0] = s.right[0] = 1.0f;
    render (*fx, s, slot.params.data());
    EXPECT_FLOAT_EQ (s.left[0], 0.5f);
    const size_t at = (size_t) (0.012 * rate);
    EXPECT_NEAR (s.left[at], 0.5f, 1e-6f);
}

TEST (CoreFilter, TypesAndCutoff)
{
    auto lp = slotWith (EffectKind::filter, { { 0, 0.0f }, { 1, (float) (std::log (1000.0 / 20.0) / std::log (1000.0)) }, { 2, 0.0f } });
    EXPECT_LT (gainAt (*made (lp), lp.params.data(), 8000.0), -30.0);
    EXPECT_NEAR (gainAt (*made (lp), lp.params.data(), 100.0), 0.0, 0.3);
    auto hp = lp;
    hp.params[0] = 0.34f;
    EXPECT_LT (gainAt (*made (hp), hp.params.data(), 100.0), -30.0);
    auto bp = lp;
    bp.params[0] = 0.67f;
    EXPECT_NEAR (gainAt (*made (bp), bp.params.data(), 1000.0), 0.0, 0.3);
    EXPECT_LT (gainAt (*made (bp), bp.params.data(), 10000.0), -15.0);
}

TEST (CoreDistortion, DriveZeroStillShapes)
{
    auto slot = slotWith (EffectKind::distortion, { { 0, 0.0f }, { 1, 1.0f }, { 3, 0.5f } });
    auto s = sine (100.0, rate, 9600, 0.01f);
    render (*made (slot), s, slot.params.data());
    EXPECT_NEAR (db (rms (s.left, 4800) / (0.01 / std::sqrt (2.0))), 20.0 * std::log10 (36.0 / 28.0), 0.1);
}

TEST (CoreLoFi, QuantisesToSteps)
{
    auto slot = slotWith (EffectKind::lofi, { { 0, 0.0f }, { 1, 1.0f } });
    auto s = sine (100.0, rate, 1024);
    render (*made (slot), s, slot.params.data());
    const double step = 2.0 / (65536.0 / 2049.0);
    for (float v : s.left)
    {
        const double k = v / step;
        ASSERT_NEAR (k, std::round (k), 1e-3);
    }
}

TEST (CoreUtility, GainBalanceAndMatrix)
{
    auto mute = slotWith (EffectKind::utility, { { 0, 0.0f }, { 3, 1.0f } });
    auto s = noise (512);
    render (*made (mute), s, mute.params.data());
    EXPECT_EQ (peak (s.left) + peak (s.right), 0.0);

    auto right = slotWith (EffectKind::utility, { { 1, 1.0f } });
    auto t = noise (512);
    const auto r = t.right;
    render (*made (right), t, right.params.data());
    EXPECT_EQ (peak (t.left), 0.0);
    EXPECT_EQ (t.right, r);

    auto swap = slotWith (EffectKind::utility, { { 2, 0.5f }, { 3, 0.75f }, { 4, 0.75f }, { 5, 0.5f }, { 0, 0.5f + 6.0f / 48.0f } });
    auto u = noise (512);
    const auto l0 = u.left;
    render (*made (swap), u, swap.params.data());
    for (size_t i = 0; i < l0.size(); ++i)
        ASSERT_NEAR (u.right[i], l0[i] * std::pow (10.0, 6.0 / 20.0), 1e-5);
}

TEST (CoreCrossover, OffPassesAndSlopesCut)
{
    auto off = initEffectSlot (EffectKind::crossover);
    auto s = noise (1024);
    const auto orig = s.left;
    render (*made (off), s, off.params.data());
    EXPECT_EQ (s.left, orig);

    // High-pass at 1 kHz (24 dB/oct), one octave below is about 24 dB down.
    const float cutoff = (float) (std::log2 (1000.0 / 30.0) / 9.0589);
    auto hp = slotWith (EffectKind::crossover, { { 0, 1.0f }, { 1, cutoff }, { 2, 3.0f / 7.0f } });
    EXPECT_NEAR (gainAt (*made (hp), hp.params.data(), 1000.0), -6.0, 0.5); // two Butterworth stages
    EXPECT_NEAR (gainAt (*made (hp), hp.params.data(), 250.0), -48.0, 2.0);
    auto lp = slotWith (EffectKind::crossover, { { 3, 1.0f }, { 4, cutoff }, { 5, 1.0f } });
    EXPECT_LT (gainAt (*made (lp), lp.params.data(), 2000.0), -80.0);
}

TEST (CoreRhythmGain, CurveAndControlOnly)
{
    auto flat = initEffectSlot (EffectKind::rhythmGain);
    auto s = noise (512);
    const auto orig = s.left;
    render (*made (flat), s, flat.params.data());
    EXPECT_EQ (s.left, orig);

    // Two points: 0 at the start, 1 at the end of a one-beat period, linear.
    auto ramp = slotWith (EffectKind::rhythmGain, { { 1, 2.0f / 12.0f }, { 2, 0.0f }, { 3, 0.0f }, { 5, 1.0f }, { 6, 1.0f }, { 7, 0.5f } });
    auto fx = made (ramp);
    fx->setPosition (480.0); // half a beat
    Stereo ones (16);
    std::fill (ones.left.begin(), ones.left.end(), 1.0f);
    std::fill (ones.right.begin(), ones.right.end(), 1.0f);
    fx->process (ones.left.data(), ones.right.data(), 16, ramp.params.data(), 120.0);
    EXPECT_NEAR (ones.left[0], 0.5f, 1e-4f);

    ramp.params[38] = 1.0f;
    Stereo untouched (16);
    untouched.left[3] = 0.25f;
    fx->process (untouched.left.data(), untouched.right.data(), 16, ramp.params.data(), 120.0);
    EXPECT_EQ (untouched.left[3], 0.25f);
    EXPECT_NEAR (fx->readout (0), 0.5f + 16.0f / 24000.0f, 1e-4f);
}

TEST (CoreVolumeGate, StepsFollowTheBar)
{
    auto unity = initEffectSlot (EffectKind::volumeGate);
    unity.params[32] = 0.0f;
    auto s = noise (2048);
    const auto orig = s.left;
    render (*made (unity), s, unity.params.data());
    EXPECT_EQ (s.left, orig);

    // Default pattern: steps 1-4 on, 5-8 off; a step lasts 62.5 ms at 120 BPM.
    auto slot = initEffectSlot (EffectKind::volumeGate);
    auto fx = made (slot);
    fx->setPosition (0.0);
    Stereo t ((size_t) (rate * 0.5));
    std::fill (t.left.begin(), t.left.end(), 1.0f);
    std::fill (t.right.begin(), t.right.end(), 1.0f);
    render (*fx, t, slot.params.data());
    EXPECT_NEAR (t.left[(size_t) (0.2 * rate)], 1.0f, 1e-3f); // step 4
    EXPECT_LT (t.left[(size_t) (0.45 * rate)], 0.01f);          // step 8
}

TEST (CorePeakController, ReadoutsAndSquareStart)
{
    auto slot = slotWith (EffectKind::peakController, { { 8, 0.5f }, { 5, 1.0f }, { 1, 0.5f } });
    auto fx = made (slot);
    EXPECT_EQ (fx->readout (0), 0.0f);
    Stereo s (64);
    fx->setIntState (0);
    fx->process (s.left.data(), s.right.data(), 64, slot.params.data(), 120.0);
    EXPECT_GT (fx->readout (2), 0.5f); // square LFO starts at +1
}

TEST (CorePitchShift, OctaveUpMeasuredFrequency)
{
    auto slot = slotWith (EffectKind::pitchShift, { { 0, 0.5f + 12.0f / 48.0f } });
    auto s = sine (220.0, rate, 48000);
    render (*made (slot), s, slot.params.data());
    const double at440 = shortTimeLevel (s.left, 440.0, rate, 8000, 48000);
    const double at220 = shortTimeLevel (s.left, 220.0, rate, 8000, 48000);
    EXPECT_GT (at440, 0.25);
    EXPECT_LT (at220, at440 * 0.3);

    // Ratio 1 with mix 1: the input delayed by 1 + window / 2 samples.
    auto still = initEffectSlot (EffectKind::pitchShift);
    Stereo imp (4096);
    imp.left[0] = 1.0f;
    auto fx = made (still);
    render (*fx, imp, still.params.data());
    const double window = std::min ((0.4 * 100.0 + 20.0) * 0.001 * rate, (double) ((int) (rate * 0.13 + 8.0) - 4));
    const auto at = (size_t) (1.0 + window * 0.5);
    EXPECT_NEAR (imp.left[at], 1.0f, 1e-4f);
}

TEST (CoreFreqShift, ShiftsByHertz)
{
    auto slot = slotWith (EffectKind::freqShift, { { 0, 0.75f } }); // +500 Hz
    auto s = sine (1000.0, rate, 48000);
    render (*made (slot), s, slot.params.data());
    const double up = toneLevel (s.left, 1500.0, rate, 4800, 48000);
    const double down = toneLevel (s.left, 500.0, rate, 4800, 48000);
    const double orig = toneLevel (s.left, 1000.0, rate, 4800, 48000);
    EXPECT_GT (up, 0.45);
    EXPECT_LT (down, 0.02);
    EXPECT_LT (orig, 0.02);
}

TEST (CoreParallel, BranchesSumAndLinksDrive)
{
    auto none = createNativeEffect (EffectKind::parallel);
    none->prepare (rate);
    auto s = noise (512);
    render (*none, s, initEffectSlot (EffectKind::parallel).params.data());
    EXPECT_EQ (peak (s.left), 0.0);

    auto slot = initEffectSlot (EffectKind::parallel);
    slot.branches.resize (2);
    auto t = noise (5000);
    const auto orig = t.left;
    auto fx = made (slot);
    render (*fx, t, slot.params.data(), 120.0, 5000);
    for (size_t i = 0; i < orig.size(); ++i)
        ASSERT_FLOAT_EQ (t.left[i], 2.0f * orig[i]);

    // Half mix of a muting utility gives half the input.
    auto half = initEffectSlot (EffectKind::parallel);
    half.branches.resize (1);
    auto mute = initEffectSlot (EffectKind::utility);
    mute.params[0] = 0.0f;
    mute.mix = 0.5f;
    half.branches[0].chain.push_back (mute);
    auto u = noise (512);
    const auto u0 = u.left;
    render (*made (half), u, half.params.data());
    for (size_t i = 0; i < u0.size(); ++i)
        ASSERT_FLOAT_EQ (u.left[i], 0.5f * u0[i]);

    // Invalid links are dropped; a valid one writes the curve value.
    auto linked = initEffectSlot (EffectKind::parallel);
    linked.branches.resize (1);
    linked.branches[0].chain = { initEffectSlot (EffectKind::rhythmGain), initEffectSlot (EffectKind::utility) };
    linked.links.push_back ({ 0, 0, 1, 0, { 0.0f, 0.0f } });     // rhythm readout 1 -> utility gain 0: mute
    linked.links.push_back ({ 0, 0, 1, 192, { 1.0f, 1.0f } });   // dropped
    linked.links.push_back ({ 1, 0, 1, 0, { 1.0f, 1.0f } });     // dropped
    linked.links.push_back ({ 0, 0, 1, 0, { 1.0f } });           // dropped
    auto w = noise (512);
    render (*made (linked), w, linked.params.data());
    EXPECT_EQ (peak (w.left), 0.0);
}

TEST (CoreParallel, LatencyIsLongestBranch)
{
    auto slot = initEffectSlot (EffectKind::parallel);
    slot.branches.resize (2);
    slot.branches[0].chain = { initEffectSlot (EffectKind::limiter), initEffectSlot (EffectKind::limiter) };
    slot.branches[1].chain = { initEffectSlot (EffectKind::limiter) };
    auto fx = made (slot, 44100.0);
    EXPECT_EQ (fx->latencySamples(), 132);
}

TEST (CoreEffects, EveryKindSurvivesNoiseAndEmptyBlocks)
{
    for (int kind = 0; kind <= 120; ++kind)
    {
        auto slot = initEffectSlot (toEffectKind ((std::uint8_t) kind));
        auto fx = made (slot);
        auto s = noise (2048, (unsigned) kind + 3);
        fx->process (s.left.data(), s.right.data(), 0, slot.params.data(), 120.0);
        fx->process (s.left.data(), s.right.data(), -5, slot.params.data(), 120.0);
        render (*fx, s, slot.params.data());
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << "kind " << kind;
        EXPECT_EQ (fx->getParameter (0), -1.0f);
    }
}

TEST (CoreCompressor, RangesBelowUnityRatioExpandsUpward)
{
    // Ranges on, RC ratio 1: r = 0.5, signals above the threshold are raised; no reduction shown.
    auto slot = slotWith (EffectKind::compressor, { { 0, 40.0f / 60.0f }, { 13, 1.0f }, { 14, 1.0f }, { 15, 0.5f }, { 16, 0.0f } });
    auto fx = made (slot);
    const float amp = (float) std::pow (10.0, -6.0 / 20.0);
    auto s = sine (1000.0, rate, 48000, amp);
    render (*fx, s, slot.params.data());
    EXPECT_GT (db (peak (s.left, 40000)), -6.0 + 5.0);
    EXPECT_EQ (fx->readout (0), 0.0f);
    EXPECT_GT (fx->readout (5), 5.0f);
}

TEST (CoreDelay, SlowTempoCountsAsTwenty)
{
    auto slot = slotWith (EffectKind::delay, { { 0, 0.0f }, { 1, 0.0f }, { 2, 1.0f }, { 4, 0.0f } });
    auto fx = made (slot);
    Stereo s (48000);
    s.left[0] = 1.0f;
    render (*fx, s, slot.params.data(), 10.0);
    EXPECT_FLOAT_EQ (s.left[(size_t) (0.25 * 60.0 / 20.0 * rate)], 1.0f); // a sixteenth at 20 BPM
}

TEST (CoreFreqShift, CentreIsAPhaseNetworkAndEndsAreTwoKilohertz)
{
    auto slot = initEffectSlot (EffectKind::freqShift);
    auto s = sine (1000.0, rate, 9600);
    render (*made (slot), s, slot.params.data());
    EXPECT_NEAR (toneLevel (s.left, 1000.0, rate, 4800, 9600), 0.5, 0.02);

    for (float v : { 0.0f, -0.5f })
    {
        auto down = slotWith (EffectKind::freqShift, { { 0, v } });
        auto t = sine (3000.0, rate, 48000);
        render (*made (down), t, down.params.data());
        EXPECT_GT (toneLevel (t.left, 1000.0, rate, 4800, 48000), 0.45) << v;
    }
}

TEST (CoreLimiter, FullScaleSinePassesDelayed)
{
    auto slot = slotWith (EffectKind::limiter, { { 0, 1.0f }, { 1, 0.0f } });
    auto fx = made (slot);
    auto s = sine (440.0, rate, 4800, 1.0f);
    const auto in = s.left;
    render (*fx, s, slot.params.data());
    const auto d = (size_t) fx->latencySamples();
    for (size_t i = d; i < in.size(); ++i)
        ASSERT_NEAR (s.left[i], in[i - d], 1e-6f);
}
