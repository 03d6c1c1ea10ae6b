// ROZO: the DR blob, the band curve, and the filter bank measured on tones.

#include "ClassicFxChecks.h"

#include "fx/drmap/DrEffectConversion.h"
#include "fx/rozo/RozoEffect.h"
#include "fx/rozo/RozoEngine.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::rozofx;

namespace
{
/** A ROZO blob as DO Rodive saves it. */
std::vector<std::uint8_t> blobOf (const RozoState& s, size_t size = 4139)
{
    std::vector<std::uint8_t> b (size, 0);
    const auto put = [&b] (size_t at, const void* v) { std::memcpy (b.data() + at, v, 4); };
    put (0, &s.version);
    size_t at = 4;
    for (const auto& band : s.bands)
        for (const auto& c : band)
        {
            put (at, &c.value);
            put (at + 4, &c.mode);
            at += 8;
        }
    for (const auto& layer : s.banks)
        for (const auto& band : layer)
            for (float v : band)
            {
                put (at, &v);
                at += 4;
            }
    const std::int32_t scalars[] = { s.bandShift, s.bandMix, s.morph, s.smoothness, s.volume, s.oversample, s.bandwidth, s.spare };
    for (int i = 0; i < 8; ++i)
        put (4096 + 4 * (size_t) i, &scalars[i]);
    b[4136] = s.sendOnly ? 1 : 0;
    b[4137] = s.addMode ? 1 : 0;
    return b;
}

/** Every band at unity level and centre pan, the overlay at unity. */
RozoState flatState()
{
    RozoState s;
    for (int layer = 0; layer < 9; ++layer)
        for (int b = 0; b < 31; ++b)
            for (int c = 0; c < 3; ++c)
                s.banks[layer][b][c] = 1.0f;
    return s;
}

EffectSlot rozoSlot (const RozoState& s)
{
    auto slot = initEffectSlot (EffectKind::rozo);
    slot.state = blobOf (s);
    paramsFromState (s, slot.params.data());
    return slot;
}

float levelTarget (const RozoState& s, int band)
{
    float t[31][3];
    computeTargets (s, t);
    return t[band][0];
}
} // namespace

TEST (RozoState, BlobSizesVersionsAndFields)
{
    RozoState s = flatState();
    s.bandShift = 400;
    s.sendOnly = true;
    EXPECT_FALSE (parseState (blobOf (s, 4138)));
    auto blob = blobOf (s);
    std::fill (blob.begin() + 4128, blob.begin() + 4136, 0xAB);
    const auto read = parseState (blob);
    ASSERT_TRUE (read);
    EXPECT_EQ (read->bandShift, 400);
    EXPECT_TRUE (read->sendOnly);
    EXPECT_FALSE (read->addMode);
    EXPECT_EQ (read->banks[8][30][2], 1.0f);
    for (std::int32_t version : { 2, 5 })
    {
        s.version = version;
        EXPECT_FALSE (parseState (blobOf (s))) << version;
    }
    s.version = 3;
    EXPECT_TRUE (parseState (blobOf (s)));

    // Import keeps the blob in the slot and takes the nine parameters from it.
    const auto slot = nativeSlotFromDrState ("ROZO", blob, 120.0);
    ASSERT_TRUE (slot);
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::rozo);
    EXPECT_EQ (slot->state, blob);
    EXPECT_FLOAT_EQ (slot->params[0], 12400.0f / 24000.0f);
    EXPECT_EQ (slot->params[8], 1.0f);

    unsigned seed = 11;
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = randomBytes ((size_t) (round * 29 % 4200), seed);
        if (bytes.size() >= 4)
            bytes[0] = 4, bytes[1] = bytes[2] = bytes[3] = 0;
        if (const auto random = parseState (bytes))
        {
            float t[31][3];
            computeTargets (*random, t); // unbounded fields must not reach outside the banks
        }
    }
}

TEST (RozoState, BandCurve)
{
    RozoState s = flatState();
    s.banks[0][5][0] = 2.0f;
    s.banks[0][7][1] = 2.0f; // pan right
    EXPECT_NEAR (levelTarget (s, 5), 4.0f, 1e-5);

    RozoState flat = s;
    flat.bandMix = 0; // band mix 0 %: every bank value becomes flat, the overlay still applies
    flat.banks[8][5][0] = 2.0f;
    EXPECT_NEAR (levelTarget (flat, 5), 4.0f, 1e-5);
    EXPECT_NEAR (levelTarget (flat, 6), 1.0f, 1e-6);

    RozoState morph = s;
    morph.banks[1][5][0] = 1.0f;
    morph.banks[0][5][0] = 1.0f;
    morph.banks[1][5][0] = 2.0f;
    morph.morph = 500; // bank 1.50: the raw values blend half-way
    EXPECT_NEAR (levelTarget (morph, 5), cooked (1.5f), 1e-5);
    EXPECT_NEAR (cooked (1.5f), 2.098, 0.001);

    RozoState shifted = s;
    shifted.bandShift = 400; // one band up
    EXPECT_NEAR (levelTarget (shifted, 6), 4.0f, 1e-5);
    EXPECT_NEAR (levelTarget (shifted, 0), 1.0f, 1e-6);
    shifted.bandShift = -12000; // -30 bands: every band shows band 30
    shifted.banks[0][30][0] = 0.0f;
    for (int b = 0; b < 31; ++b)
        EXPECT_EQ (levelTarget (shifted, b), 0.0f) << b;

    float t[31][3];
    computeTargets (s, t);
    EXPECT_EQ (t[7][1], 1.0f);
    s.banks[8][7][1] = 2.5f;
    computeTargets (s, t);
    EXPECT_EQ (t[7][1], 1.0f) << "pan from the banks is clamped";
    s.bands[7][1] = { 2.5f, 2 };
    computeTargets (s, t);
    EXPECT_EQ (t[7][1], 1.5f) << "an override is not";
}

TEST (RozoState, ParametersAndTexts)
{
    RozoState s;
    s.oversample = 2;
    float p[9];
    paramsFromState (s, p);
    EXPECT_EQ (p[6], 0.0f + 1.0f);
    applyParams (p, s);
    EXPECT_EQ (s.oversample, 2) << "a stored 2 survives while the switch stays on";
    p[6] = 0.0f;
    applyParams (p, s);
    EXPECT_EQ (s.oversample, 0);
    p[6] = 1.0f;
    applyParams (p, s);
    EXPECT_EQ (s.oversample, 1);

    expectTexts ({
        { EffectKind::rozo, 4, 0.0f, "-inf dB" },       { EffectKind::rozo, 4, 0.5f, "+0.0 dB" },
        { EffectKind::rozo, 4, 1.0f, "+21.6 dB" },      { EffectKind::rozo, 0, 0.5f + 1.0f / 60.0f, "+1.00 bands" },
        { EffectKind::rozo, 2, 1.0f, "bank 8.00" },     { EffectKind::rozo, 1, 0.0f, "-100%" },
        { EffectKind::rozo, 5, 1.0f / 6.0f, "150%" },   { EffectKind::rozo, 7, 0.6f, "on" },
        { EffectKind::rozo, 9, 0.6f, "" },
    });
}

TEST (RozoEffect, OneBandPassesItsTone)
{
    for (double rate : classicRates)
        for (int oversample : { 0, 1 })
        {
            RozoState s = flatState();
            for (int b = 0; b < 31; ++b)
                s.banks[0][b][0] = b == 15 ? 2.0f : 0.0f; // only band 15 (640 Hz) sounds, at level 4
            s.oversample = oversample;
            const auto slot = rozoSlot (s);
            const EffectMaker make = [&] { return createEffectForSlot (slot); };
            const double hz = 20.0 * std::pow (2.0, 5.0);
            const double bandNorm = 0.70794576 / 1.5;
            auto fx = make();
            fx->prepare (rate);
            EXPECT_NEAR (gainAt (*fx, slot.params.data(), hz, rate), db (4.0 * bandNorm), 0.3) << rate << " " << oversample;
            fx = make();
            fx->prepare (rate);
            EXPECT_LT (gainAt (*fx, slot.params.data(), hz * 4.0, rate), db (4.0 * bandNorm) - 20.0) << rate;
        }
}

TEST (RozoEffect, AddModeWithFlatCurveIsTransparentAndPanMovesABand)
{
    RozoState s = flatState();
    s.addMode = true;
    const auto slot = rozoSlot (s);
    const auto input = noise (20000, 6);
    const auto out = renderFresh ([&] { return createEffectForSlot (slot); }, slot, input, 48000.0, 256);
    for (size_t i = 4000; i < input.size(); ++i)
        ASSERT_NEAR (out.left[i], input.left[i], 1e-5) << i;

    RozoState panned = flatState();
    for (int b = 0; b < 31; ++b)
        panned.banks[0][b][1] = 2.0f; // every band fully right
    const auto right = rozoSlot (panned);
    const auto p = renderFresh ([&] { return createEffectForSlot (right); }, right, sine (1000.0, 48000.0, 24000), 48000.0, 256);
    EXPECT_LT (rms (p.left, 12000), 1e-6);
    EXPECT_GT (rms (p.right, 12000), 0.05);
}

TEST (RozoEffect, InertWithoutStateAndUpdatesInPlaceOnce)
{
    const auto input = noise (2000, 4);
    const auto passed = renderFresh ([] { return createNativeEffect (EffectKind::rozo); }, initEffectSlot (EffectKind::rozo), input, 48000.0, 256);
    EXPECT_EQ (passed.left, input.left);
    EXPECT_FALSE (createNativeEffect (EffectKind::rozo)->tryUpdate (blobOf (flatState())));

    const auto slot = rozoSlot (flatState());
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    EXPECT_FALSE (fx->tryUpdate ({ 1, 2, 3 }));
    EXPECT_TRUE (fx->tryUpdate (blobOf (flatState())));
    EXPECT_FALSE (fx->tryUpdate (blobOf (flatState()))) << "the first update is still waiting";
    Stereo s (256);
    fx->process (s.left.data(), s.right.data(), 256, slot.params.data(), 120.0);
    EXPECT_TRUE (fx->tryUpdate (blobOf (flatState())));
}

TEST (RozoEffect, MorphGlidesAtTheTempoClock)
{
    RozoEngine engine;
    RozoState s = flatState();
    s.banks[1][10][0] = 2.0f;
    engine.state = s;
    engine.prepare (48000.0, false);
    engine.snapGlide();
    RozoState morphed = s;
    morphed.morph = 1000;
    engine.applyScalars (morphed);
    EXPECT_EQ (engine.currentValue (10, 0), 1.0f) << "no tempo yet: the values do not follow";
    engine.setTempo (48000.0 * 60.0 / (120.0 * 96.0));
    Stereo block (48000);
    block.left[0] = 1.0f;
    engine.process (block.left.data(), block.right.data(), 48000);
    EXPECT_GT (engine.currentValue (10, 0), 1.0f);
    EXPECT_NEAR (engine.currentValue (10, 0), 4.0f, 0.5f) << "a second at smoothness 170 covers most of the way";
}

TEST (RozoEffect, SameForAnySplitAndNoAllocationWhileEditing)
{
    RozoState s = flatState();
    s.banks[0][12][0] = 2.0f;
    // The gains fade in from silence with per-chunk ramps; once there, any split sounds the same.
    expectSameForAnySplit ([&] { return createEffectForSlot (rozoSlot (s)); }, rozoSlot (s), noise (20000, 9), 1e-5f, 120.0, 8192);

    auto slot = rozoSlot (s);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto signal = noise (8192, 2);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int k = 0; k < 16; ++k)
    {
        slot.params[5] = k % 2 == 0 ? 0.5f : 0.2f; // bandwidth
        slot.params[6] = k % 4 < 2 ? 1.0f : 0.0f;  // oversample
        slot.params[2] = (float) k / 16.0f;        // morph
        fx->process (signal.left.data() + 512 * k, signal.right.data() + 512 * k, 512, slot.params.data(), 128.0);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
