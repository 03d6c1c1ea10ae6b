// The Soft Clipper: its knee on exact samples and on a loud tone, post gain, texts and DR state.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/SoftClipper.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::drshape;

TEST (SoftClipper, KneeOnExactSamples)
{
    struct Case
    {
        int threshold, post;
        float in, out;
    } cases[] = {
        { 100, 128, 0.5f, 0.5f },           // below the threshold: untouched
        { 100, 128, 0.78125f, 0.78125f },   // exactly at it: untouched
        { 100, 128, 10.0f, 1.0f },          // the knee's remainder is below float resolution
        { 100, 128, -10.0f, -1.0f },
        { 100, 0, 0.3f, 0.0f },             // post 0 silences
        { 1, 128, 0.5f, (float) (0.0078125 + (1.0 - std::exp ((0.0078125 - 0.5) / 0.9921875)) * 0.9921875) },
        { 127, 128, 0.995f, (float) (0.9921875 + (1.0 - std::exp ((0.9921875 - 0.995) / 0.0078125)) * 0.0078125) },
    };
    for (const auto& c : cases)
    {
        float x = c.in;
        softClip (&x, 1, c.threshold, c.post);
        EXPECT_NEAR (x, c.out, 1e-6f) << c.threshold << " " << c.post << " " << c.in;
    }
    // Slope 1 at the threshold: the knee continues the straight line.
    float a = 0.78125f + 1e-4f;
    softClip (&a, 1, 100, 128);
    EXPECT_NEAR (a, 0.78125f + 1e-4f, 1e-7f);
}

TEST (SoftClipper, LoudToneStaysUnderFullScale)
{
    for (double rate : classicRates)
    {
        const auto out = renderClassic5 (initEffectSlot (EffectKind::rurodiSoftClipper), sine (440.0, rate, 4800, 4.0f), rate);
        EXPECT_LE (peak (out.left), 1.0);
        EXPECT_GT (peak (out.left), 0.99);
        // Post +5.6 dB at the top of its range.
        auto louder = slotWith (EffectKind::rurodiSoftClipper, { { 1, 1.0f } });
        const auto up = renderClassic5 (louder, sine (440.0, rate, 4800, 0.25f), rate);
        EXPECT_NEAR (db (peak (up.left) / 0.25), 20.0 * std::log10 (0.1 * (std::exp (1.25f * 2.3978953f) - 1.0)), 0.01);
    }
    expectSameForAnySplit ([] { return createSoftClipperEffect(); }, initEffectSlot (EffectKind::rurodiSoftClipper), noise (3000, 2, 2.0f));
}

TEST (SoftClipper, TextsAndStateReader)
{
    expectTexts ({
        { EffectKind::rurodiSoftClipper, 0, 0.7857142686843872f, "-2.1 dB" },
        { EffectKind::rurodiSoftClipper, 0, 0.0f, "-42.1 dB" },
        { EffectKind::rurodiSoftClipper, 0, 1.0f, "-0.1 dB" },
        { EffectKind::rurodiSoftClipper, 1, 0.8f, "+0.0 dB" },
        { EffectKind::rurodiSoftClipper, 1, 0.0f, "-inf dB" },
        { EffectKind::rurodiSoftClipper, 1, 1.0f, "+5.6 dB" },
    });
    EXPECT_EQ (softClipperParamName (1), "Post");
    EXPECT_EQ (softClipperParamName (2), "");

    std::vector<std::uint8_t> st (8, 0);
    classic5PutI32 (st, 0, 64);
    classic5PutI32 (st, 4, 500); // beyond the range: clamped when converted
    EXPECT_FALSE (parseSoftClipperState (std::vector<std::uint8_t> (7, 0)).has_value());
    const auto slot = nativeSlotFromDrState ("Rurodi Soft Clipper", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiSoftClipper));
    EXPECT_FLOAT_EQ (slot->params[0], 63.0f / 126.0f);
    EXPECT_EQ (slot->params[1], 1.0f);
    EXPECT_EQ (softClipperStateFromParams (slot->params.data()).threshold, 64);
}
