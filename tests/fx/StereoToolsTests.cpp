// The Stereo Shaper and Stereo Enhancer on real signals: gain glide, matrix, delay, all-pass,
// difference, pan and separation, and their DR state readers.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/StereoMatrixCore.h"
#include "fx/classic5/StereoTools.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::stereofx;

namespace
{
EffectSlot shaperSlot (const ShaperDrState& s, bool difference = false)
{
    auto slot = initEffectSlot (EffectKind::stereoShaper);
    shaperParamsFromDr (s, slot.params.data());
    slot.params[7] = difference ? 1.0f : 0.0f;
    return slot;
}

EffectSlot enhancerSlot (const EnhancerDrState& s)
{
    auto slot = initEffectSlot (EffectKind::stereoEnhancer);
    enhancerParamsFromDr (s, slot.params.data());
    return slot;
}


Stereo constantInput (size_t n, float left, float right)
{
    Stereo s (n);
    std::fill (s.left.begin(), s.left.end(), left);
    std::fill (s.right.begin(), s.right.end(), right);
    return s;
}

/** Correlation of two equal-length stretches. */
double correlation (const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = from; i < a.size(); ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb + 1e-30);
}
} // namespace

TEST (StereoMatrix, GainsGlideAtABoundedRate)
{
    struct Case
    {
        double rate;
        int block;
        float step;
    } cases[] = { { 44100.0, 256, 0.001f }, { 44100.0, 64, 0.001f }, { 88200.0, 1000, 0.0005f }, { 48000.0, 77, 0.00091875f } };
    for (const auto& c : cases)
    {
        // The defaults: unity gains, gliding up from 0 after prepare at the largest step per
        // sample; the chunk in which the ramp would end spreads the rest over its length.
        const auto out = renderClassic5 (initEffectSlot (EffectKind::stereoShaper), constantInput (4000, 1.0f, -1.0f), c.rate, c.block);
        std::vector<size_t> chunkStarts;
        for (size_t block = 0; block < out.size(); block += (size_t) c.block)
            for (size_t start = block; start < std::min (out.size(), block + (size_t) c.block); start += 512)
                chunkStarts.push_back (start);
        const auto rampEnd = (size_t) std::ceil (1.0 / c.step);
        size_t lastFull = 0, settled = out.size();
        for (size_t k = 0; k + 1 < chunkStarts.size(); ++k)
            if ((float) chunkStarts[k + 1] * c.step <= 1.0f)
                lastFull = chunkStarts[k + 1];
            else if (settled == out.size())
                settled = chunkStarts[k + 1];
        ASSERT_GT (lastFull, 0u);
        EXPECT_LE (lastFull, rampEnd);
        for (size_t i = 0; i < lastFull; ++i)
        {
            ASSERT_NEAR (out.left[i], (float) i * c.step, 2e-5f) << c.rate << " " << c.block << " at " << i;
            ASSERT_NEAR (out.right[i], -(float) i * c.step, 2e-5f) << c.rate << " " << c.block << " at " << i;
        }
        for (size_t i = settled; i < out.size(); ++i)
            ASSERT_EQ (out.left[i], 1.0f) << c.rate << " " << i;
    }
}

TEST (StereoShaper, MatrixDelayAndDifference)
{
    const double rate = 44100.0;
    struct Case
    {
        ShaperDrState state;
        float l2l, r2l, l2r, r2r; // expected output per unit input of each side
    } cases[] = {
        { { 0, 12800, 12800, 0, 0, 0, 0, 0 }, 1.0f, 0.0f, 0.0f, 1.0f },
        { { 12800, 12800, 12800, 12800, 0, 0, 0, 0 }, 1.0f, 1.0f, 1.0f, 1.0f },
        { { 0, -12800, 25600, 0, 0, 0, 0, 0 }, -1.0f, 0.0f, 0.0f, 4.0f },
        { { -6400, 0, 0, 0, 0, 0, 0, 0 }, 0.0f, -(std::sqrt (3.0f) - 1.0f) / 2.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto slot = shaperSlot (c.state);
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        float l = 0.0f, r = 0.0f;
        fx->process (&l, &r, 1, slot.params.data(), 120.0); // takes the settings
        fx->reset();                                        // gains snap to their targets
        auto s = constantInput (512, 1.0f, 0.0f);
        render (*fx, s, slot.params.data());
        EXPECT_NEAR (s.left[300], c.l2l, 1e-5f);
        EXPECT_NEAR (s.right[300], c.l2r, 1e-5f);
        auto t = constantInput (512, 0.0f, 1.0f);
        render (*fx, t, slot.params.data());
        EXPECT_NEAR (t.left[300], c.r2l, 1e-5f);
        EXPECT_NEAR (t.right[300], c.r2r, 1e-5f);
    }

    // "Delay" at the top delays the right channel by half a second.
    for (double r : classicRates)
    {
        const auto out = renderClassic5 (shaperSlot ({ 0, 12800, 12800, 0, 4096, 0, 0, 0 }), impulse ((size_t) r, 1.0f, 1.0f, 3000), r);
        EXPECT_EQ (onset (out.left, 0, 0.5f), 3000u);
        EXPECT_EQ (onset (out.right, 0, 0.5f), 3000u + (size_t) std::nearbyint ((float) r / 2.0f)) << r;
        const auto left = renderClassic5 (shaperSlot ({ 0, 12800, 12800, 0, -4096, 0, 0, 1 }), impulse ((size_t) r, 1.0f, 1.0f, 3000), r);
        EXPECT_EQ (onset (left.left, 0, 0.5f), 3000u + (size_t) std::nearbyint ((float) r / 2.0f)) << r;
    }

    // Difference of the default path: silence once the gains have glided to 1.
    const auto diff = renderClassic5 (shaperSlot ({}, true), noise (8000, 2), rate);
    EXPECT_LT (peak (diff.left, 1100), 1e-6);
}

TEST (StereoShaper, PhaseShiftsOneChannel)
{
    // The all-pass turns a tone at its frequency half a turn and leaves low tones alone.
    const double rate = 48000.0;
    const int word = 1489;
    const double centre = (std::pow (5001.0, 1.0 - word / 4096.0) - 1.0) * 4.398 + 10.0;
    auto slot = shaperSlot ({ 0, 12800, 12800, 0, 0, word, 0, 0 });
    const auto atCentre = renderClassic5 (slot, sine (centre, rate, 24000), rate);
    EXPECT_LT (correlation (atCentre.left, atCentre.right, 4000), -0.99);
    EXPECT_NEAR (rms (atCentre.right, 4000), rms (atCentre.left, 4000), 1e-3);
    const auto low = renderClassic5 (slot, sine (20.0, rate, 48000), rate);
    EXPECT_GT (correlation (low.left, low.right, 4000), 0.9);
}

TEST (StereoEnhancer, PanSeparationAndInvert)
{
    const double rate = 44100.0;
    struct Case
    {
        EnhancerDrState state;
        float l2l, r2l, l2r, r2r;
    } cases[] = {
        { { 0, 256, 0, 0, 1, 0 }, 1.0f, 0.0f, 0.0f, 1.0f },
        { { 0, 256, 96, 0, 1, 0 }, 0.625f, 0.46875f, 0.46875f, 0.625f },
        { { 0, 256, -96, 0, 1, 0 }, 1.375f, -1.03125f, -1.03125f, 1.375f },
        { { 128, 256, 0, 0, 1, 0 }, 0.0f, 0.0f, 0.0f, 1.0f },
        { { -128, 256, 0, 0, 1, 0 }, 1.0f, 0.0f, 0.0f, 0.0f },
        { { 0, 256, 0, 0, 1, 1 }, -1.0f, 0.0f, 0.0f, 1.0f },
        { { 0, 0, 0, 0, 1, 0 }, 0.0f, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto slot = enhancerSlot (c.state);
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        float l = 0.0f, r = 0.0f;
        fx->process (&l, &r, 1, slot.params.data(), 120.0);
        fx->reset();
        auto s = constantInput (512, 1.0f, 0.0f);
        render (*fx, s, slot.params.data());
        auto t = constantInput (512, 0.0f, 1.0f);
        render (*fx, t, slot.params.data());
        EXPECT_NEAR (s.left[300], c.l2l, 1e-5f) << c.state.pan << " " << c.state.separation;
        EXPECT_NEAR (s.right[300], c.l2r, 1e-5f) << c.state.pan << " " << c.state.separation;
        EXPECT_NEAR (t.left[300], c.r2l, 1e-5f) << c.state.pan << " " << c.state.separation;
        EXPECT_NEAR (t.right[300], c.r2r, 1e-5f) << c.state.pan << " " << c.state.separation;
    }
    // "Phase offset" fully right delays the right output by half a second.
    const auto out = renderClassic5 (enhancerSlot ({ 0, 256, 0, 512, 1, 0 }), impulse (30000, 1.0f, 1.0f, 2000), rate);
    EXPECT_EQ (onset (out.right, 0, 0.5f), 2000u + 22050u);
    EXPECT_EQ (onset (out.left, 0, 0.5f), 2000u);
}

TEST (StereoTools, SameOutputForAnyBlockSplit)
{
    // Gains glide per chunk, so the split shows while they glide (up to 4 at 0.00046 a sample at
    // 96 kHz); once they reached their targets the output is the same for any split.
    const auto input = noise (16000, 5);
    const size_t settled = 10000;
    expectSameForAnySplit ([] { return createStereoShaperEffect(); }, shaperSlot ({ 3000, 9000, -12800, 20000, 700, -900, 0, 1 }), input, 1e-6f,
                           120.0, settled);
    expectSameForAnySplit ([] { return createStereoShaperEffect(); }, shaperSlot ({ 0, 12800, 12800, 0, -300, 2000, 0, 0 }, true), input,
                           1e-6f, 120.0, settled);
    expectSameForAnySplit ([] { return createStereoEnhancerEffect(); }, enhancerSlot ({ -50, 300, 60, -200, 0, 2 }), input, 1e-6f, 120.0, settled);
}

TEST (StereoTools, TextsAndStateReaders)
{
    expectTexts ({
        { EffectKind::stereoShaper, 1, 1.0f, "400%" },
        { EffectKind::stereoShaper, 1, 0.5f, "0%" },
        { EffectKind::stereoShaper, 1, 0.0f, "-400%" },
        { EffectKind::stereoShaper, 1, 0.75f, "100%" },
        { EffectKind::stereoShaper, 4, 1.0f, "R 500.0 ms" },
        { EffectKind::stereoShaper, 4, 0.0f, "L 500.0 ms" },
        { EffectKind::stereoShaper, 4, 0.5f, "off" },
        { EffectKind::stereoShaper, 5, 0.5f, "off" },
        { EffectKind::stereoShaper, 5, 1.0f, "R 10 Hz" },
        { EffectKind::stereoShaper, 6, 0.0f, "pre" },
        { EffectKind::stereoShaper, 7, 0.5f, "difference" },
        { EffectKind::stereoShaper, 8, 0.5f, "" },
        { EffectKind::stereoEnhancer, 0, 0.5f, "0% " },
        { EffectKind::stereoEnhancer, 0, 1.0f, "100% R" },
        { EffectKind::stereoEnhancer, 0, 0.25f, "50% L" },
        { EffectKind::stereoEnhancer, 1, 0.8f, "0.0 dB" },
        { EffectKind::stereoEnhancer, 1, 0.0f, "-180.0 dB" },
        { EffectKind::stereoEnhancer, 2, 1.0f, "100%" },
        { EffectKind::stereoEnhancer, 2, 0.0f, "-100%" },
        { EffectKind::stereoEnhancer, 3, 1.0f, "R 500.0 ms" },
        { EffectKind::stereoEnhancer, 3, 0.5f, "off" },
        { EffectKind::stereoEnhancer, 4, 1.0f, "post" },
        { EffectKind::stereoEnhancer, 5, 0.5f, "invert L" },
        { EffectKind::stereoEnhancer, 6, 0.5f, "" },
    });

    std::vector<std::uint8_t> shaper (36, 0);
    classic5PutI32 (shaper, 0, 777);     // skipped
    classic5PutI32 (shaper, 8, 30000);   // left beyond its range
    classic5PutI32 (shaper, 20, -4096);  // delay left
    classic5PutI32 (shaper, 32, 1);      // post
    EXPECT_FALSE (parseShaperDrState (std::vector<std::uint8_t> (35, 0)).has_value());
    const auto s = nativeSlotFromDrState ("Rurodi Stereo Shaper", shaper, 120.0);
    ASSERT_TRUE (s.has_value());
    EXPECT_EQ (s->kind, toInt (EffectKind::stereoShaper));
    EXPECT_EQ (s->params[1], 1.0f);
    EXPECT_EQ (s->params[4], 0.0f);
    EXPECT_EQ (s->params[6], 1.0f);
    EXPECT_EQ (s->params[7], 0.0f);

    std::vector<std::uint8_t> enhancer (24, 0);
    classic5PutI32 (enhancer, 0, 64);
    classic5PutI32 (enhancer, 4, 256);
    classic5PutI32 (enhancer, 20, 5); // invert clamped to 2
    EXPECT_FALSE (parseEnhancerDrState (std::vector<std::uint8_t> (23, 0)).has_value());
    const auto e = nativeSlotFromDrState ("Rurodi Stereo Enhancer", enhancer, 120.0);
    ASSERT_TRUE (e.has_value());
    EXPECT_EQ (e->kind, toInt (EffectKind::stereoEnhancer));
    EXPECT_EQ (e->params[0], 0.75f);
    EXPECT_EQ (e->params[1], 0.8f);
    EXPECT_EQ (e->params[5], 1.0f);
    EXPECT_EQ (enhancerDrFromParams (e->params.data()).pan, 64);

    unsigned seed = 35;
    for (int round = 0; round < 200; ++round)
    {
        const auto bytes = randomBytes (seed % 64, seed);
        float params[8] {};
        if (const auto p = parseShaperDrState (bytes))
            shaperParamsFromDr (*p, params);
        if (const auto p = parseEnhancerDrState (bytes))
            enhancerParamsFromDr (*p, params);
        for (float v : params)
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
    }
}
