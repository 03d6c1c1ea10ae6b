// Rapid Dist: the shared curves, the shaper, the DR state and the effect measured on tones.

#include "ClassicFxChecks.h"

#include "fx/classic4/RapidDistEffect.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/dsp/DrGain.h"
#include "fx/dsp/RapidDistTable.h"
#include "instruments/RenderState.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::rapiddistfx;

namespace
{
std::vector<std::uint8_t> rapidDistBytes (std::initializer_list<std::int32_t> words, size_t size = 20)
{
    std::vector<std::uint8_t> b (size, 0);
    size_t at = 0;
    for (auto w : words)
    {
        std::memcpy (b.data() + at, &w, 4);
        at += 4;
    }
    return b;
}

/** Slot values for DR integers (pre amp, threshold, type, mix, post gain). */
EffectSlot rapidDistSlot (int pre, int threshold, int type, int mix, int post)
{
    auto slot = initEffectSlot (EffectKind::rurodiRapidDist);
    paramsFromState ({ pre, threshold, type, mix, post }, slot.params.data());
    return slot;
}

/** Peak output in dB of a sine of the given input level in dB. */
double rapidDistPeakDb (const EffectSlot& slot, double inputDb)
{
    auto fx = createNativeEffect (EffectKind::rurodiRapidDist);
    fx->prepare (48000.0);
    auto s = sine (441.0, 48000.0, 4800, (float) std::pow (10.0, inputDb / 20.0));
    render (*fx, s, slot.params.data());
    return db (peak (s.left));
}

struct HighQualityScope
{
    explicit HighQualityScope (bool on) { setHighQualityRendering (on); }
    ~HighQualityScope() { setHighQualityRendering (false); }
};
} // namespace

TEST (Classic4RapidDist, CurveLayoutAndClamping)
{
    struct Case
    {
        int type, threshold, family, expectedThreshold;
    };
    const Case cases[] = { { 0, 1, 0, 1 }, { 0, 0, 0, 1 }, { 0, -5, 0, 1 }, { 0, 11, 0, 10 }, { 1, 4, 1, 4 }, { 2, 4, 1, 4 }, { -1, 7, 0, 7 }, { 99, 99, 1, 10 } };
    const auto* base = curveFor (0, 1);
    for (const auto& c : cases)
        EXPECT_EQ (curveFor (c.type, c.threshold), base + (c.family * 10 + c.expectedThreshold - 1) * curveLength) << c.type << " " << c.threshold;
    for (int t = 0; t <= 11; ++t)
    {
        EXPECT_EQ (rapidDistTable (true, t), curveFor (0, t));
        EXPECT_EQ (rapidDistTable (false, t), curveFor (1, t));
    }
    for (int family = 0; family < 2; ++family)
        for (int t = 1; t <= 10; ++t)
        {
            const auto* T = curveFor (family, t);
            EXPECT_EQ (T[8192], T[8191]);
            EXPECT_EQ (T[0], 0);
            for (int j = 1; j < 8192; ++j)
                ASSERT_GE (T[j], 0) << family << " " << t << " " << j;
        }
    // Threshold 1 of family A is the identity and every family B curve ends at full scale.
    for (int j : { 1, 100, 4096, 8191 })
        EXPECT_NEAR (curveFor (0, 1)[j], 32767.0 * j / 8191.0, 0.5 + 1e-9 * j);
    for (int t = 1; t <= 10; ++t)
        EXPECT_EQ (curveFor (1, t)[8191], 32767);
    // Family A at threshold 10: -25 dB and above compressed to slope 0.1, then lifted by 14.4 dB.
    EXPECT_EQ (curveFor (0, 10)[8191], (std::int16_t) std::lrint (std::pow (10.0, (-22.5 + 14.4) / 20.0) * 32767.0));
}

TEST (Classic4RapidDist, StateReaderAndParameterGrid)
{
    EXPECT_FALSE (parseState (std::vector<std::uint8_t> (19, 1)).has_value());
    const auto read = parseState (rapidDistBytes ({ 100, 3, 1, 64, 32 }, 28));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->preAmp, 100);
    EXPECT_EQ (read->postGain, 32);

    struct Case
    {
        RapidDistState in;
        float params[5];
    };
    const Case cases[] = {
        { { 64, 1, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { { 192, 10, 1, 128, 128 }, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { { 128, 5, 0, 64, 96 }, { 0.5f, 4.0f / 9.0f, 0.0f, 0.5f, 0.75f } },
        { { -2147483647 - 1, 0, 2, -1, 400 }, { 0.0f, 0.0f, 1.0f, 0.0f, 1.0f } },
        { { 2147483647, 2147483647, -7, 2147483647, -2147483647 - 1 }, { 1.0f, 1.0f, 0.0f, 1.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        float p[5] {};
        paramsFromState (c.in, p);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ (p[i], c.params[i]) << c.in.preAmp << " " << i;
    }
    // Every in-range integer survives the trip to slot values and back.
    for (int v = 0; v <= 128; ++v)
    {
        const RapidDistState s { 64 + v, 1 + v % 10, v & 1, v, 128 - v };
        float p[5] {};
        paramsFromState (s, p);
        const auto back = stateFromParams (p);
        EXPECT_EQ (back.preAmp, s.preAmp);
        EXPECT_EQ (back.threshold, s.threshold);
        EXPECT_EQ (back.type, s.type);
        EXPECT_EQ (back.mix, s.mix);
        EXPECT_EQ (back.postGain, s.postGain);
    }
}

TEST (Classic4RapidDist, StateReaderFuzz)
{
    unsigned seed = 48;
    for (int round = 0; round < 2000; ++round)
    {
        const auto bytes = randomBytes ((size_t) (round % 64), seed);
        const auto slot = nativeSlotFromDrState ("Rurodi Rapid Dist", bytes, 120.0);
        ASSERT_TRUE (slot.has_value());
        if (bytes.size() >= 20)
        {
            ASSERT_EQ (slot->kind, toInt (EffectKind::rurodiRapidDist));
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE (slot->params[(size_t) i] >= 0.0f && slot->params[(size_t) i] <= 1.0f);
        }
        else
            ASSERT_EQ (slot->kind, toInt (EffectKind::distortion)); // the basic approximation
    }
}

TEST (Classic4RapidDist, DrImportLandsOnTheSameIntegers)
{
    const auto slot = nativeSlotFromDrState ("Rurodi Rapid Dist", rapidDistBytes ({ 160, 7, 1, 32, 100 }), 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiRapidDist));
    const auto s = stateFromParams (slot->params.data());
    EXPECT_EQ (s.preAmp, 160);
    EXPECT_EQ (s.threshold, 7);
    EXPECT_EQ (s.type, 1);
    EXPECT_EQ (s.mix, 32);
    EXPECT_EQ (s.postGain, 100);
    for (int i = 5; i < 192; ++i)
        EXPECT_EQ (slot->params[(size_t) i], initEffectSlot (EffectKind::rurodiRapidDist).params[(size_t) i]);
}

TEST (Classic4RapidDist, Texts)
{
    const auto k = EffectKind::rurodiRapidDist;
    expectTexts ({
        { k, 0, 0.5f, "+0.0 dB" },
        { k, 0, 1.0f, "+11.0 dB" },
        { k, 0, 0.0f, "-12.7 dB" },
        { k, 1, 1.0f, "10" },
        { k, 1, 0.0f, "1" },
        { k, 1, -3.0f, "1" },
        { k, 2, 0.0f, "A" },
        { k, 2, 0.7f, "B" },
        { k, 3, 1.0f, "100%" },
        { k, 3, 0.5f, "50%" },
        { k, 3, 0.0f, "0%" },
        { k, 4, 1.0f, "+0.0 dB" },
        { k, 4, 0.0f, "-inf dB" },
        { k, 5, 0.3f, "" },
    });
    EXPECT_EQ (paramName (0), "Pre amp");
    EXPECT_EQ (paramName (4), "Post gain");
    EXPECT_EQ (paramName (5), "");
    EXPECT_EQ (paramName (-1), "");
    EXPECT_EQ (formatGainDb (-1.0f), "-inf dB");
}

TEST (Classic4RapidDist, Coefficients)
{
    const auto full = coefficientsOf ({ 128, 10, 0, 128, 128 });
    EXPECT_EQ (full.dry, 0.0f);
    EXPECT_EQ (full.wet, 1.0f);
    EXPECT_EQ (full.drive, 1.0f);
    const auto dryOnly = coefficientsOf ({ 150, 10, 0, 0, 100 });
    const float pre = dsp::drGain (150.0f / 128.0f), post = dsp::drGain (100.0f / 128.0f);
    EXPECT_EQ (dryOnly.wet, 0.0f);
    EXPECT_FLOAT_EQ (dryOnly.dry, pre * post * post);
    EXPECT_EQ (dsp::drGain (1.0f), 1.0f);
    EXPECT_EQ (dsp::drGain (0.0f), 0.0f);
    EXPECT_NEAR (dsp::drGain (0.5f), (std::sqrt (11.0) - 1.0) / 10.0, 1e-7);
    EXPECT_EQ (dsp::drGainSigned (-128), -1.0f);
}

TEST (Classic4RapidDist, ShaperEdges)
{
    for (bool interpolate : { false, true })
    {
        float zero[3] = { 0.0f, -0.0f, 0.0f };
        shapeBlock (zero, 3, 0, 10, 0.3f, 1.0f, 1.0f, interpolate);
        for (float v : zero)
            EXPECT_EQ (v, 0.0f);
        // Beyond full scale the last entry is read, with the sign of the input.
        const float last = (float) curveFor (1, 3)[8191] / 32768.0f;
        float loud[4] = { 1.5f, -3.0f, 1.0f, -1.0f };
        shapeBlock (loud, 4, 1, 3, 0.0f, 1.0f, 1.0f, interpolate);
        EXPECT_FLOAT_EQ (loud[0], last);
        EXPECT_FLOAT_EQ (loud[1], -last);
        EXPECT_FLOAT_EQ (loud[2], last);
        EXPECT_FLOAT_EQ (loud[3], -last);
        // Values the integer lookup cannot hold: no read outside the curve.
        float huge[3] = { 3e30f, -3e30f, 3e9f };
        shapeBlock (huge, 3, 0, 1, 0.0f, 1.0f, 1.0f, interpolate);
        for (float v : huge)
            EXPECT_TRUE (std::isfinite (v));
        float notFinite[2] = { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
        shapeBlock (notFinite, 2, 1, 10, 0.5f, 1.0f, 1.0f, interpolate);
    }
    // The interpolating variant lands between the neighbouring entries, the nearest on one.
    const auto* T = curveFor (0, 10);
    const float x = 100.25f / 8191.0f;
    float nearest = x, smooth = x;
    shapeBlock (&nearest, 1, 0, 10, 0.0f, 1.0f, 1.0f, false);
    shapeBlock (&smooth, 1, 0, 10, 0.0f, 1.0f, 1.0f, true);
    EXPECT_FLOAT_EQ (nearest, T[100] / 32768.0f);
    EXPECT_NEAR (smooth, (T[100] + 0.25 * (T[101] - T[100])) / 32768.0, 1e-6);
}

TEST (Classic4RapidDist, LevelsMeasuredOnSines)
{
    struct Case
    {
        int pre, threshold, type, mix, post;
        double inputDb, expectedPeakDb, tolerance;
    };
    const Case cases[] = {
        // Family A, threshold 1: a straight line.
        { 128, 1, 0, 128, 128, -6.0, -6.0, 0.01 },
        { 128, 1, 0, 128, 128, -30.0, -30.0, 0.05 },
        // Threshold 10 lifts quiet signals by 14.4 dB and flattens loud ones to a tenth of their slope.
        { 128, 10, 0, 128, 128, -40.0, -25.6, 0.1 },
        { 128, 10, 0, 128, 128, -5.0, -25.0 + 2.0 + 14.4, 0.05 },
        // Threshold 5: above -25 dB slope 0.6, then +6.4 dB below -6.4 dB.
        { 128, 5, 0, 128, 128, -5.0, -6.6, 0.05 },
        // Family B bends the dB value by the power 0.8 + 0.02 (10 - i): -20 dB becomes -20^0.8.
        { 128, 10, 1, 128, 128, -20.0, -std::pow (20.0, 0.8), 0.05 },
        { 128, 1, 1, 128, 128, -20.0, -std::pow (20.0, 0.98), 0.05 },
        // Pre amp drives the curve; post gain scales the result.
        { 192, 1, 0, 128, 128, -20.0, -20.0 + 20.0 * std::log10 (dsp::drGain (1.5f)), 0.05 },
        { 128, 1, 0, 128, 64, -6.0, -6.0 + 20.0 * std::log10 (dsp::drGain (0.5f)), 0.05 },
        // Mix 0 leaves the dry path pre * post^2.
        { 96, 10, 1, 0, 128, -12.0, -12.0 + 20.0 * std::log10 (dsp::drGain (0.75f)), 0.01 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (rapidDistPeakDb (rapidDistSlot (c.pre, c.threshold, c.type, c.mix, c.post), c.inputDb), c.expectedPeakDb, c.tolerance)
            << c.pre << " " << c.threshold << " " << c.type << " " << c.mix << " " << c.post << " at " << c.inputDb << " dB";

    // Post gain 0 is silence; mix 0 at unity pre amp and post gain passes the input exactly.
    auto fx = createNativeEffect (EffectKind::rurodiRapidDist);
    auto s = noise (2048, 3);
    const auto input = s;
    render (*fx, s, rapidDistSlot (128, 10, 0, 0, 128).params.data());
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
    render (*fx, s, rapidDistSlot (150, 4, 1, 100, 0).params.data());
    EXPECT_EQ (peak (s.left) + peak (s.right), 0.0);
}

TEST (Classic4RapidDist, HarmonicsOnlyWhereTheCurveBends)
{
    const double rate = 48000.0;
    for (auto [threshold, expectDistortion] : { std::pair { 1, false }, std::pair { 10, true } })
    {
        auto fx = createNativeEffect (EffectKind::rurodiRapidDist);
        auto s = sine (1000.0, rate, 9600, 0.7f);
        render (*fx, s, rapidDistSlot (128, threshold, 0, 128, 128).params.data());
        const double fundamental = toneLevel (s.left, 1000.0, rate, 0, s.size());
        const double third = toneLevel (s.left, 3000.0, rate, 0, s.size());
        if (expectDistortion)
            EXPECT_GT (third / fundamental, 0.05) << threshold;
        else
            EXPECT_LT (third / fundamental, 1e-3) << threshold;
    }
}

TEST (Classic4RapidDist, BlockSplitAndQualityVariants)
{
    const EffectMaker make = [] { return createNativeEffect (EffectKind::rurodiRapidDist); };
    const auto slot = rapidDistSlot (170, 6, 1, 90, 110);
    const auto input = sine (220.0, 48000.0, 6000, 0.8f);
    expectSameForAnySplit (make, slot, input);
    EXPECT_EQ (make()->latencySamples(), 0);

    auto nearest = input;
    render (*make(), nearest, slot.params.data());
    auto smooth = input;
    {
        const HighQualityScope hq (true);
        expectSameForAnySplit (make, slot, input);
        render (*make(), smooth, slot.params.data());
    }
    double worst = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
        worst = std::max (worst, (double) std::abs (smooth.left[i] - nearest.left[i]));
    EXPECT_GT (worst, 0.0);
    EXPECT_LT (worst, 0.01);
}

TEST (Classic4RapidDist, FactoryMakesTheEffect)
{
    EXPECT_NE (dynamic_cast<RapidDistEffect*> (createNativeEffect (EffectKind::rurodiRapidDist).get()), nullptr);
    EXPECT_NE (dynamic_cast<RapidDistEffect*> (createEffectForSlot (initEffectSlot (EffectKind::rurodiRapidDist)).get()), nullptr);
}
