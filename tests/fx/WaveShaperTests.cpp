// The WaveShaper: curve tables, the state blob, point editing, and the effect on real signals
// (transfer curve, mix law, oversampling, DC removal, curve hand-over).

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/WaveShaper.h"
#include "fx/classic5/WaveShaperCurve.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::drshape;

namespace
{
using Bytes = std::vector<std::uint8_t>;

/** A blob of the points with version field `version` (written, then its version patched). */
Bytes blobOf (const std::vector<WsPoint>& points, std::int32_t version = 0x40003, bool hq = false, bool smooth = false)
{
    WaveShaperState s;
    s.points = points;
    s.hq = hq;
    s.smooth = smooth;
    auto b = writeWaveShaperState (s, {});
    classic5PutI32 (b, 0, version);
    return b;
}

EffectSlot shaperSlot (const std::vector<WsPoint>& points, std::initializer_list<std::pair<int, float>> values = {})
{
    auto slot = slotWith (EffectKind::rurodiWaveShaper, values);
    slot.state = blobOf (points);
    return slot;
}

/** The hard clip at half scale: flat from x = 0.5 on. */
const std::vector<WsPoint> halfClip { { 0.0f, 0.0f, 0.0f, 0 }, { 0.5f, 0.5f, 0.0f, 0 }, { 0.5f, 0.5f, 0.0f, 0 } };
} // namespace

TEST (WaveShaperCurve, DefaultTables)
{
    const auto off = buildShapeTable ({}, false);
    ASSERT_EQ (off.size(), 16386u);
    EXPECT_EQ (off[0], 0);
    EXPECT_EQ (off[1], 0);
    EXPECT_EQ (off[16384], 32767);
    EXPECT_EQ (off[16385], 32767);
    const auto on = buildShapeTable (defaultCurve(), true);
    ASSERT_EQ (on.size(), 32770u);
    EXPECT_EQ (on[1], -32768);
    EXPECT_EQ (on[32768], 32767);
    EXPECT_EQ (on[16384], -1);
    EXPECT_EQ (on[16385], 1);
    EXPECT_NEAR (tableValueAt (off, false, 0.25f), 0.25f, 1e-4f);
    EXPECT_NEAR (tableValueAt (on, true, 0.75f), 0.75f, 1e-4f);
}

TEST (WaveShaperCurve, SegmentShapes)
{
    // A segment from 0 to 1 over the whole x range, read back at the middle.
    struct Case
    {
        std::uint8_t type;
        float tension;
        float atHalf;
        float tolerance;
    } cases[] = {
        { 0, 0.0f, 0.5f, 1e-4f },   { 1, 0.0f, 0.5f, 1e-4f },  { 7, 0.0f, 0.5f, 1e-4f }, { 9, 0.0f, 0.5f, 1e-4f }, { 11, 0.0f, 0.5f, 1e-4f },
        { 2, 0.0f, 0.0f, 0.0f },    { 10, 0.0f, 0.5f, 1e-4f }, { 13, 0.3f, 0.0f, 0.0f }, // unknown types hold
        { 0, -1.0f, (float) ((std::pow (1000001.0, 0.5) - 1.0) / 1e6), 1e-4f },
        { 3, 1.0f, 1.0f, 0.0f }, // one step, in the middle (0.5 rounds up from just above)
    };
    for (const auto& c : cases)
    {
        const std::vector<WsPoint> points { { 0.0f, 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, c.tension, c.type } };
        const auto table = buildShapeTable (points, false);
        const float mid = table[8193] / 32767.0f; // x = 8192 / 16383, just above one half
        EXPECT_NEAR (mid, c.atHalf, c.tolerance + 1e-4f) << (int) c.type << " " << c.tension;
    }
    // Every type keeps the table finite for any tension.
    for (int type = 0; type <= 12; ++type)
        for (float t : { -1.0f, -0.37f, 0.5f, 1.0f })
        {
            const std::vector<WsPoint> points { { 0.0f, 0.2f, 0.0f, 10 }, { 0.3f, 0.9f, t, (std::uint8_t) type },
                                                { 0.3f, 0.1f, t, 10 }, { 0.4f, 0.6f, -t, (std::uint8_t) type } };
            const auto table = buildShapeTable (points, true);
            EXPECT_EQ (table.size(), 32770u);
        }
}

TEST (WaveShaperCurve, BlobRules)
{
    EXPECT_FALSE (parseWaveShaperState (Bytes (33, 0)).has_value());
    Bytes empty (34, 0);
    classic5PutI32 (empty, 26, 3);
    EXPECT_FALSE (parseWaveShaperState (empty).has_value()); // 54 bytes needed
    empty.resize (54, 0);
    const auto flat = parseWaveShaperState (empty);
    ASSERT_TRUE (flat.has_value());
    ASSERT_EQ (flat->points.size(), 1u);
    EXPECT_EQ (flat->points[0].dx, 1.0f);
    EXPECT_EQ (flat->points[0].y, 0.0f);

    const auto v4 = parseWaveShaperState (blobOf (defaultCurve(), 0x40003, true, true));
    ASSERT_TRUE (v4.has_value());
    EXPECT_EQ (v4->version, 4);
    EXPECT_TRUE (v4->hq);
    EXPECT_TRUE (v4->smooth);
    const auto v2 = parseWaveShaperState (blobOf (defaultCurve(), 2, true, true));
    ASSERT_TRUE (v2.has_value());
    EXPECT_FALSE (v2->hq);
    EXPECT_FALSE (v2->smooth);
    EXPECT_FALSE (parseWaveShaperState (blobOf (defaultCurve(), 0x40004)).has_value());

    // A first point at x > 0 gets a point at 0 with its y; steps adding up to 2 are halved.
    const auto shifted = parseWaveShaperState (blobOf ({ { 0.5f, 0.3f, 0.0f, 0 }, { 1.5f, 0.9f, 0.0f, 0 } }));
    ASSERT_TRUE (shifted.has_value());
    ASSERT_EQ (shifted->points.size(), 3u);
    EXPECT_EQ (shifted->points[0].dx, 0.0f);
    EXPECT_EQ (shifted->points[0].y, 0.3f);
    EXPECT_FLOAT_EQ (shifted->points[1].dx, 0.25f);
    EXPECT_FLOAT_EQ (shifted->points[2].dx, 0.75f);

    // Writing keeps the opaque fields of the replaced blob.
    auto original = blobOf (halfClip);
    classic5PutI32 (original, 22, 77);
    const auto n = halfClip.size();
    classic5PutI32 (original, 34 + 24 * n + 4, 12345);
    WaveShaperState edited = *parseWaveShaperState (original);
    edited.points = defaultCurve();
    const auto rewritten = writeWaveShaperState (edited, original);
    EXPECT_EQ (rewritten.size(), 60u + 24u * 2u);
    EXPECT_EQ (rewritten[22], 77);
    EXPECT_EQ (rewritten[34 + 48 + 4], 0x39);

    unsigned seed = 29;
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = randomBytes (seed % 200, seed);
        if (bytes.size() > 34 && (round & 1))
        {
            classic5PutI32 (bytes, 0, 0x40003);
            classic5PutI32 (bytes, 26, 3);
            classic5PutI32 (bytes, 30, (std::int32_t) ((bytes.size() - 54) / 24));
        }
        if (const auto s = parseWaveShaperState (bytes))
        {
            const auto table = buildShapeTable (s->points, (round & 2) != 0);
            ASSERT_GE (table.size(), 16386u);
        }
    }
}

TEST (WaveShaperCurve, PointEditing)
{
    auto points = defaultCurve();
    EXPECT_EQ (insertPoint (points, 0.25f, 0.8f), 1);
    ASSERT_EQ (points.size(), 3u);
    EXPECT_FLOAT_EQ (points[1].dx, 0.25f);
    EXPECT_FLOAT_EQ (points[2].dx, 0.75f);
    EXPECT_EQ (movePoint (points, 2, 0.3f, 0.5f), 2); // the last point keeps x = 1
    EXPECT_FLOAT_EQ (pointPositions (points).back(), 1.0f);
    EXPECT_EQ (movePoint (points, 1, 2.0f, 0.5f), 1); // clamped to the right neighbour
    EXPECT_FLOAT_EQ (pointPositions (points)[1], 1.0f);
    EXPECT_EQ (movePoint (points, 5, 0.5f, 0.5f), -1);
    EXPECT_FALSE (deletePoint (points, 0));
    EXPECT_FALSE (deletePoint (points, 2));
    EXPECT_TRUE (deletePoint (points, 1));
    EXPECT_EQ (points.size(), 2u);
    EXPECT_EQ (pointTypeMenu().size(), 13u);
    EXPECT_EQ (pointTypeMenu()[2].second, "Smooth");
}

TEST (WaveShaper, TransferCurveOnATone)
{
    for (double rate : classicRates)
    {
        // Default curve: the output follows the input (times 32767 / 32768).
        const auto input = sine (300.0, rate, 8192, 0.8f);
        const auto straight = renderClassic5 (shaperSlot (defaultCurve(), { { 4, 1.0f } }), input, rate);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (straight.left[i], input.left[i] * 32767.0f / 32768.0f, 1e-4f) << rate << " " << i;
        // Unipolar on also follows the input.
        const auto unipolar = renderClassic5 (shaperSlot (defaultCurve(), { { 4, 1.0f }, { 7, 1.0f } }), input, rate);
        EXPECT_NEAR (unipolar.left[100], input.left[100], 1e-4f);
        // The half clip flattens both signs at 0.5; beyond full scale the end entry holds.
        const auto clipped = renderClassic5 (shaperSlot (halfClip), sine (300.0, rate, 8192, 2.0f), rate);
        EXPECT_NEAR (peak (clipped.left), 0.5, 1e-3);
        double minimum = 0.0;
        for (float v : clipped.left)
            minimum = std::min (minimum, (double) v);
        EXPECT_NEAR (minimum, -0.5, 1e-3);
    }
}

TEST (WaveShaper, MixLawAndPostGain)
{
    const double rate = 48000.0;
    const auto input = sine (500.0, rate, 4800, 0.5f);
    struct Case
    {
        float mix, post;
        double gain;
    } cases[] = {
        { 1.0f, 1.0f, 32767.0 / 32768.0 },       // wet only
        { 0.0f, 1.0f, 1.0 },                     // dry only: pre x post^2 = 1
        { 0.0f, 0.5f, std::pow ((std::pow (11.0, 0.5) - 1.0) / 10.0, 2.0) },
        { 1.0f, 0.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto out = renderClassic5 (shaperSlot (defaultCurve(), { { 1, c.mix }, { 2, c.post }, { 4, 1.0f } }), input, rate);
        EXPECT_NEAR (rms (out.left) / rms (input.left), c.gain, 1e-3) << c.mix << " " << c.post;
    }
}

TEST (WaveShaper, OversamplingKeepsTheBandAndCutsAliases)
{
    const double rate = 44100.0;
    // A hard clip of a high tone makes harmonics above Nyquist; oversampling folds back less of them.
    const std::vector<WsPoint> clip { { 0.0f, 0.0f, 0.0f, 0 }, { 0.2f, 1.0f, 0.0f, 0 }, { 0.8f, 1.0f, 0.0f, 0 } };
    const auto input = sine (5000.0, rate, 16384, 0.9f);
    double alias[2] {};
    for (int k = 0; k < 2; ++k)
    {
        const auto out = renderClassic5 (shaperSlot (clip, { { 3, k == 0 ? 0.0f : 1.0f } }), input, rate);
        // 5 kHz x 5 = 25 kHz folds to 19.1 kHz; x 7 = 35 kHz folds to 9.1 kHz.
        alias[k] = toneLevel (out.left, 9100.0, rate, 4096, 16384) + toneLevel (out.left, 19100.0, rate, 4096, 16384);
        EXPECT_GT (toneLevel (out.left, 5000.0, rate, 4096, 16384), 0.9) << k;
    }
    EXPECT_LT (alias[1], 0.25 * alias[0]);
    // Oversampling at x16 keeps a low tone's level through the half-band stages.
    const auto low = renderClassic5 (shaperSlot (defaultCurve(), { { 3, 1.0f }, { 4, 1.0f } }), sine (1000.0, rate, 16384, 0.5f), rate);
    EXPECT_NEAR (rms (low.left, 4096) / (0.5 / std::sqrt (2.0)), 1.0, 0.01);
}

TEST (WaveShaper, CenterRemovesAnOffsetCurve)
{
    // A curve that lifts everything by 0.25 adds DC; "Center" takes it out again.
    const std::vector<WsPoint> lifted { { 0.0f, 0.25f, 0.0f, 0 }, { 1.0f, 1.0f, 0.0f, 0 } };
    const double rate = 44100.0;
    const auto input = sine (200.0, rate, 44100 * 4, 0.5f);
    for (bool center : { false, true })
    {
        const auto out = renderClassic5 (shaperSlot (lifted, { { 6, center ? 1.0f : 0.0f }, { 7, 1.0f } }), input, rate);
        double mean = 0.0;
        for (size_t i = out.size() - 44100; i < out.size(); ++i)
            mean += out.left[i];
        mean /= 44100.0;
        if (center)
            EXPECT_NEAR (mean, 0.0, 0.01);
        else
            EXPECT_GT (std::abs (mean), 0.05);
    }
}

TEST (WaveShaper, CurveArrivesInPlaceWithoutAllocating)
{
    const double rate = 48000.0;
    auto slot = shaperSlot (defaultCurve());
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (300.0, rate, 2048, 2.0f);
    EXPECT_FALSE (fx->tryUpdate ({ 1, 2, 3 }));
    EXPECT_TRUE (fx->tryUpdate (blobOf (halfClip)));
    EXPECT_FALSE (fx->tryUpdate (blobOf (halfClip))); // the first has not been taken yet
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    render (*fx, s, slot.params.data());
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
    EXPECT_NEAR (peak (s.left), 0.5, 1e-3);
    EXPECT_TRUE (fx->tryUpdate (blobOf (defaultCurve())));
}

TEST (WaveShaper, SameOutputForAnyBlockSplit)
{
    const std::vector<WsPoint> curve { { 0.0f, 0.0f, 0.0f, 0 }, { 0.4f, 0.7f, 0.5f, 1 }, { 0.6f, 0.9f, -0.3f, 10 } };
    expectSameForAnySplit ([] { return createWaveShaperEffect (blobOf ({ { 0.0f, 0.0f, 0.0f, 0 }, { 0.4f, 0.7f, 0.5f, 1 }, { 0.6f, 0.9f, -0.3f, 10 } })); },
                           shaperSlot (curve, { { 3, 0.5f }, { 5, 1.0f }, { 6, 1.0f } }), noise (12000, 4, 0.9f), 1e-5f);
}

TEST (WaveShaper, TextsAndDrState)
{
    expectTexts ({
        { EffectKind::rurodiWaveShaper, 0, 0.5f, "+0.0 dB" },
        { EffectKind::rurodiWaveShaper, 0, 0.0f, "-9.5 dB" },
        { EffectKind::rurodiWaveShaper, 0, 1.0f, "+7.4 dB" },
        { EffectKind::rurodiWaveShaper, 1, 1.0f, "100%" },
        { EffectKind::rurodiWaveShaper, 2, 1.0f, "+0.0 dB" },
        { EffectKind::rurodiWaveShaper, 2, 0.0f, "-inf dB" },
        { EffectKind::rurodiWaveShaper, 3, 0.0f, "Off" },
        { EffectKind::rurodiWaveShaper, 3, 1.0f, "x16" },
        { EffectKind::rurodiWaveShaper, 3, 0.5f, "x4" },
        { EffectKind::rurodiWaveShaper, 7, 1.0f, "On" },
        { EffectKind::rurodiWaveShaper, 12, 0.0f, "Off" },
    });
    EXPECT_EQ (waveShaperParamName (3), "Oversampling");
    EXPECT_EQ (waveShaperParamName (8), "");

    WaveShaperState s;
    s.preAmp = 160;
    s.mix = 64;
    s.postGain = 128;
    s.oversampling = 2;
    s.unipolar = true;
    s.points = halfClip;
    const auto bytes = writeWaveShaperState (s, {});
    const auto slot = nativeSlotFromDrState ("Rurodi WaveShaper", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiWaveShaper));
    EXPECT_EQ (slot->state, bytes);
    EXPECT_FLOAT_EQ (slot->params[0], 0.75f);
    EXPECT_FLOAT_EQ (slot->params[1], 0.5f);
    EXPECT_FLOAT_EQ (slot->params[3], 0.5f);
    EXPECT_EQ (slot->params[7], 1.0f);
    const auto fallback = waveShaperStateFor ({}, slot->params.data());
    EXPECT_EQ (fallback.preAmp, 160);
    EXPECT_EQ (fallback.points.size(), 2u);
}
