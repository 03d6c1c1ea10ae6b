// The frequency shifter and ring modulator measured on tones, its texts and its DR state reader.

#include "ClassicFxChecks.h"
#include "ClassicOneChecks.h"

#include "fx/classic1/FreqShifter.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
EffectMaker shifterMaker()
{
    return [] { return createNativeEffect (EffectKind::drFrequencyShifter); };
}

constexpr float typeHq = 0.0f, typeShifter = 0.5f, typeRing = 1.0f;

/** The "Frequency" value nearest to a shift (20 kHz range) and the shift its grid step gives. */
std::pair<float, double> frequencyFor (double hz, double exponent = 17.60964)
{
    const double a = std::log2 (std::abs (hz) / 0.1) / exponent * (hz < 0 ? -1.0 : 1.0);
    const float x = (float) (0.5 + 0.5 * a);
    const int v = fsdr::paramToInt (2, x);
    const double u = (v + 70000) / 140000.0, aa = 2.0 * u - 1.0;
    return { x, (aa < 0 ? -0.1 : 0.1) * std::exp2 (exponent * std::abs (aa)) };
}

/** Level of a tone in the settled second half of a rendered one-second signal. */
double levelAt (const std::vector<float>& v, double hz, double rate)
{
    return toneLevel (v, hz, rate, v.size() / 2, v.size());
}
} // namespace

TEST (FreqShifter, ShiftsAToneUpOrDownAndSuppressesTheOtherSideband)
{
    struct Case
    {
        float type;
        double shift;
        float lShape;
    } cases[] = { { typeShifter, 100.0, 1.0f }, { typeShifter, -250.0, 1.0f }, { typeShifter, 100.0, 0.0f }, { typeHq, 300.0, 1.0f }, { typeHq, -80.0, 1.0f } };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto [x, shift] = frequencyFor (c.shift);
            const auto slot = slotWith (EffectKind::drFrequencyShifter, { { 1, c.type }, { 2, x }, { 4, c.lShape }, { 8, 0.0f } });
            const auto out = renderFresh (shifterMaker(), slot, sine (1000.0, rate, (size_t) rate), rate, 256);
            // "L shape" 1 keeps the upper sideband of the shifter's sign, 0 the mirrored one.
            const double wanted = c.lShape > 0.5f ? 1000.0 + shift : 1000.0 - shift;
            // The phase splitter's coefficients do not follow the rate, and the float band filters
            // of the HQ type lose precision at low relative frequencies: 96 kHz is less exact.
            const double tolerance = rate > 50000.0 ? (c.type == typeHq ? 0.2 : 0.05) : 0.02;
            const double other = c.lShape > 0.5f ? 1000.0 - shift : 1000.0 + shift;
            EXPECT_NEAR (levelAt (out.left, wanted, rate), 0.5, tolerance) << rate << " shift " << shift << " type " << c.type;
            EXPECT_LT (levelAt (out.left, other, rate), 0.01) << rate << " shift " << shift;
            EXPECT_LT (levelAt (out.left, 1000.0, rate), 0.01) << rate;
            if (c.lShape > 0.5f)
                EXPECT_NEAR (levelAt (out.right, wanted, rate), 0.5, tolerance) << rate; // "R shape" at its default 1
        }
}

TEST (FreqShifter, RingModulatorMakesBothSidebands)
{
    for (double rate : classicRates)
    {
        // Ring modulator: h = 0.1 * 2^(e * o); 200 Hz in the 20 kHz range.
        const float o = (float) (std::log2 (200.0 / 0.1) / 17.60964);
        const int v = fsdr::paramToInt (2, o);
        const double u = (v + 70000) / 140000.0, h = 0.1 * std::exp2 (17.60964 * u);
        const auto slot = slotWith (EffectKind::drFrequencyShifter, { { 1, typeRing }, { 2, o }, { 4, 0.3f }, { 8, 0.0f } });
        const auto out = renderFresh (shifterMaker(), slot, sine (1000.0, rate, (size_t) rate), rate, 256);
        EXPECT_NEAR (levelAt (out.left, 1000.0 + h, rate), 0.25, 0.01) << rate;
        EXPECT_NEAR (levelAt (out.left, 1000.0 - h, rate), 0.25, 0.01) << rate;
        EXPECT_LT (levelAt (out.left, 1000.0, rate), 0.01) << rate;
    }
}

TEST (FreqShifter, TheTwoHundredHertzRangeReachesTwoHundredHertz)
{
    for (double rate : classicRates)
    {
        // The slot's defaults: the 200 Hz range with "Frequency" at its top.
        const auto out = renderFresh (shifterMaker(), initEffectSlot (EffectKind::drFrequencyShifter), sine (1000.0, rate, (size_t) rate), rate, 256);
        const double shift = 0.1 * std::exp2 (10.965784);
        EXPECT_NEAR (levelAt (out.left, 1000.0 + shift, rate), 0.5, rate > 50000.0 ? 0.05 : 0.02) << rate;
        EXPECT_LT (levelAt (out.left, 1000.0 - shift, rate), 0.01) << rate;
    }
}

TEST (FreqShifter, TempoRangeEndsCycleOnceAQuarterBeat)
{
    const double rate = 48000.0;
    // Ring modulator at the top of the tempo range: a period of 0.25 beat, 8 Hz at 120 BPM.
    const auto slot = slotWith (EffectKind::drFrequencyShifter, { { 1, typeRing }, { 2, 1.0f }, { 8, 1.0f } });
    const auto out = renderFresh (shifterMaker(), slot, sine (1000.0, rate, 2 * (size_t) rate), rate, 256);
    EXPECT_NEAR (levelAt (out.left, 1008.0, rate), 0.25, 0.01);
    EXPECT_NEAR (levelAt (out.left, 992.0, rate), 0.25, 0.01);
}

TEST (FreqShifter, MixMonoAndCentre)
{
    const double rate = 44100.0;
    // "Mix" 0: the dry signal only, untouched and without delay.
    const auto dryOnly = slotWith (EffectKind::drFrequencyShifter, { { 0, 0.0f } });
    const auto input = noise (4096, 2);
    const auto dry = renderFresh (shifterMaker(), dryOnly, input, rate, 256);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (dry.left[i], input.left[i]) << i;

    // "Mono/stereo" 0: both sides carry the average.
    const auto mono = slotWith (EffectKind::drFrequencyShifter, { { 7, 0.0f }, { 2, 0.6f } });
    const auto m = renderFresh (shifterMaker(), mono, input, rate, 256);
    for (size_t i = 2000; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (m.left[i], m.right[i]) << i;

    // Centre frequency: no shift, so the tone stays where it is (behind the Hilbert network).
    const auto centre = slotWith (EffectKind::drFrequencyShifter, { { 2, 0.5f }, { 8, 0.0f } });
    const auto c = renderFresh (shifterMaker(), centre, sine (700.0, rate, (size_t) rate), rate, 256);
    EXPECT_NEAR (levelAt (c.left, 700.0, rate), 0.5, 0.02);
}

TEST (FreqShifter, Texts)
{
    expectTexts ({
        { EffectKind::drFrequencyShifter, 0, 0.5f, "50%" },
        { EffectKind::drFrequencyShifter, 1, 0.0f, "Frequency shifter HQ" },
        { EffectKind::drFrequencyShifter, 1, 0.5f, "Frequency shifter" },
        { EffectKind::drFrequencyShifter, 1, 1.0f, "Ring modulator" },
        { EffectKind::drFrequencyShifter, 2, 0.5f, "0.0 Hz (20 kHz range)" },
        { EffectKind::drFrequencyShifter, 2, 1.0f, "20000.0 Hz (20 kHz range)" },
        { EffectKind::drFrequencyShifter, 2, 0.0f, "-20000.0 Hz (20 kHz range)" },
        { EffectKind::drFrequencyShifter, 3, 1.0f, "90\xC2\xB0" },
        { EffectKind::drFrequencyShifter, 6, 0.5f, "+0%" },
        { EffectKind::drFrequencyShifter, 8, 0.5f, "200 Hz" },
        { EffectKind::drFrequencyShifter, 8, 1.0f, "Tempo" },
        { EffectKind::drFrequencyShifter, 9, 0.5f, "0\xC2\xB0" },
        { EffectKind::drFrequencyShifter, 9, 0.25f, "270\xC2\xB0" },
        { EffectKind::drFrequencyShifter, 12, 0.3f, "30%" },
    });
}

TEST (FreqShifter, DrStates)
{
    auto bytes = classicOneInts ({ 4, 5000, 2, -80000, 2500, 10000, 0, 12000, 5000, 7, 1234 });
    const auto state = fsdr::parseState (bytes);
    ASSERT_TRUE (state.has_value());
    float p[10];
    fsdr::stateToParams (*state, p);
    const float expected[10] = { 0.5f, 1.0f, 0.0f, 0.25f, 1.0f, 0.0f, 1.0f, 0.5f, 1.0f, 0.1234f };
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (p[i], expected[i]) << i;
    const auto slot = nativeSlotFromDrState ("Frequency Shifter", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, static_cast<std::int32_t> (EffectKind::drFrequencyShifter));

    bytes[0] = 5;
    EXPECT_FALSE (fsdr::parseState (bytes));
    bytes[0] = 1;
    bytes.resize (43);
    EXPECT_FALSE (fsdr::parseState (bytes));

    unsigned seed = 94;
    for (int round = 0; round < 3000; ++round)
        if (const auto s = fsdr::parseState (randomBytes ((size_t) (round % 60), seed)))
        {
            fsdr::stateToParams (*s, p);
            for (float v : p)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        }
}

TEST (FreqShifter, SameOutputForAnyBlockSplit)
{
    const auto input = noise (8000, 4);
    expectSameForAnySplit (shifterMaker(), slotWith (EffectKind::drFrequencyShifter, { { 2, 0.7f }, { 6, 0.8f } }), input);
    expectSameForAnySplit (shifterMaker(), slotWith (EffectKind::drFrequencyShifter, { { 1, typeHq }, { 2, 0.3f }, { 3, 0.5f } }), input);
    expectSameForAnySplit (shifterMaker(), slotWith (EffectKind::drFrequencyShifter, { { 1, typeRing }, { 8, 1.0f } }), input);
}

TEST (FreqShifter, ProcessesWithoutAllocating)
{
    auto slot = initEffectSlot (EffectKind::drFrequencyShifter);
    auto fx = createNativeEffect (EffectKind::drFrequencyShifter);
    fx->prepare (48000.0);
    auto s = noise (2048, 3);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int k = 0; k < 10; ++k)
    {
        slot.params[(size_t) k] = 0.2f;
        fx->setIntState (k % 2);
        fx->setPosition (100.0 * k);
        fx->process (s.left.data(), s.right.data(), 2048, slot.params.data(), 120.0);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
