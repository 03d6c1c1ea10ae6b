// Fast LP, Free Filter and Filter measured on real signals, their texts and their DR state readers.

#include "FxTestSignals.h"

#include "fx/EffectSlotRules.h"
#include "fx/ParamText.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/filters/ClassicFilters.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
using Bytes = std::vector<std::uint8_t>;

const double rates[] = { 44100.0, 48000.0, 96000.0 };

Bytes words (std::initializer_list<std::int32_t> values, size_t extra = 0, std::uint8_t extraByte = 0)
{
    Bytes b;
    for (auto v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * i)));
    b.insert (b.end(), extra, extraByte);
    return b;
}

Stereo run (const EffectSlot& slot, Stereo s, double rate, int block)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    render (*fx, s, slot.params.data(), 120.0, block);
    return s;
}

double gainOf (const EffectSlot& slot, double hz, double rate)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    return gainAt (*fx, slot.params.data(), hz, rate);
}
} // namespace

TEST (ClassicFilters, FactoryMakesTheFiltersAndTheyReportNoLatency)
{
    for (auto kind : { EffectKind::rurodiFastLP, EffectKind::rurodiFreeFilter, EffectKind::rurodiFilter })
    {
        // A low-pass setting everywhere so the impulse's first output sample must be non-zero.
        auto slot = kind == EffectKind::rurodiFreeFilter ? slotWith (kind, { { 1, 0.3f } }) : slotWith (kind, { { 0, 0.6f } });
        Stereo impulse (2048);
        impulse.left[1024] = impulse.right[1024] = 1.0f; // after the start-up glide
        auto fx = createEffectForSlot (slot);
        fx->prepare (48000.0);
        EXPECT_EQ (fx->latencySamples(), 0);
        render (*fx, impulse, slot.params.data(), 120.0, 256);
        EXPECT_EQ (impulse.left[1023], 0.0f);
        EXPECT_GT (std::abs (impulse.left[1024]), 1e-4f) << (int) kind;
        EXPECT_LT (std::abs (impulse.left[1024]), 1.0f) << (int) kind; // it is filtering, not passing
    }
}

TEST (ClassicFilters, FastLPDefaultsPassBitForBit)
{
    const auto slot = initEffectSlot (EffectKind::rurodiFastLP);
    for (double rate : rates)
        for (int block : { 64, 256, 1000 })
        {
            const auto in = noise (5000, 3);
            const auto out = run (slot, in, rate, block);
            EXPECT_EQ (out.left, in.left);
            EXPECT_EQ (out.right, in.right);
        }
}

TEST (ClassicFilters, FastLPClosedCutoffKeepsASmallCoefficient)
{
    // After the glide has closed, a unit step rises by k = (601^(1/64) - 1) / 600 on its first sample.
    const auto slot = slotWith (EffectKind::rurodiFastLP, { { 0, 0.0f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (44100.0);
    Stereo s (1024);
    render (*fx, s, slot.params.data(), 120.0, 512);
    Stereo step (4);
    std::fill (step.left.begin(), step.left.end(), 1.0f);
    std::fill (step.right.begin(), step.right.end(), 1.0f);
    render (*fx, step, slot.params.data(), 120.0, 4);
    const double k = (std::pow (601.0, 0.015625) - 1.0) / 600.0;
    EXPECT_NEAR (step.left[0], k, 1e-7);
    EXPECT_NEAR (step.left[1], k + k * (1.0 - k), 1e-7);
}

TEST (ClassicFilters, FastLPResponseIsFixedInSamplesAndResonanceLifts)
{
    // The coefficients ignore the rate: a frequency scaled with the rate meets the same gain.
    const auto plain = slotWith (EffectKind::rurodiFastLP, { { 0, 0.5f } });
    const auto resonant = slotWith (EffectKind::rurodiFastLP, { { 0, 0.5f }, { 1, 1.0f } });
    std::vector<double> at1k;
    for (double rate : rates)
    {
        const double scale = rate / 44100.0;
        EXPECT_NEAR (gainOf (plain, 30.0 * scale, rate), 0.0, 0.2);
        const double g = gainOf (plain, 1000.0 * scale, rate);
        at1k.push_back (g);
        EXPECT_LT (gainOf (plain, 12000.0 * scale, rate), g - 6.0);
        EXPECT_GT (gainOf (resonant, 1000.0 * scale, rate), g + 3.0);
    }
    EXPECT_NEAR (at1k[0], at1k[1], 0.05);
    EXPECT_NEAR (at1k[0], at1k[2], 0.05);
}

TEST (ClassicFilters, FreeFilterTypesAtTheirFrequency)
{
    // Frequency 0.5 is 1457 Hz; the design rate is always 44100 Hz, so at another rate the response sits at
    // rate / 44100 times the nominal frequency.
    struct Case
    {
        int type;
        float gain;
        double hz, expectDb, toleranceDb;
    };
    const Case cases[] = {
        { 0, 0.5f, 100.0, 0.0, 0.3 },                                       // low pass passes the lows
        { 0, 0.5f, 12000.0, -35.0, 10.0 },                                  // and cuts the highs by 12 dB/oct
        { 1, 0.5f, 1457.0, 0.0, 0.3 },                                      // band pass: 0 dB at the centre
        { 2, 0.5f, 100.0, -45.0, 12.0 },                                    // high pass
        { 3, 0.5f, 1457.0, -60.0, 60.0 },                                   // notch: deep at the centre
        { 4, 1.0f, 40.0, 18.0, 0.5 },                                       // low shelf +18 dB
        { 4, 1.0f, 15000.0, 0.0, 0.5 },    { 5, 1.0f, 1457.0, 18.0, 0.3 },  // peaking +18 dB
        { 5, 0.0f, 1457.0, -18.0, 0.3 },   { 6, 1.0f, 15000.0, 18.0, 0.7 }, // high shelf
        { 6, 1.0f, 40.0, 0.0, 0.5 },
    };
    for (double rate : rates)
        for (const auto& c : cases)
        {
            const auto slot = slotWith (EffectKind::rurodiFreeFilter, { { 0, ((float) c.type + 0.5f) / 7.0f }, { 3, c.gain } });
            const double hz = c.hz * rate / 44100.0;
            EXPECT_NEAR (gainOf (slot, hz, rate), c.expectDb, c.toleranceDb) << "type " << c.type << " at " << hz << " Hz, rate " << rate;
        }
}

TEST (ClassicFilters, FreeFilterTopFrequencyIs16kHz)
{
    // Peaking at Frequency 1.0 boosts 16 kHz (at 44.1 kHz) far more than 8 kHz.
    const auto slot = slotWith (EffectKind::rurodiFreeFilter, { { 0, 5.5f / 7.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f } });
    EXPECT_NEAR (gainOf (slot, 16000.0, 44100.0), 18.0, 0.5);
    EXPECT_LT (gainOf (slot, 8000.0, 44100.0), 3.0);
}

TEST (ClassicFilters, FilterLevelsMixTheStateVariableOutputs)
{
    for (double rate : rates)
    {
        const auto silent = slotWith (EffectKind::rurodiFilter, { { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f } });
        const auto out = run (silent, noise (4000, 5), rate, 256);
        EXPECT_LT (peak (out.left, 1000), 1e-6);

        // Band pass alone at resonance 0 (R = 1) has unity gain at the cutoff, which is asin(F / 2) * rate /
        // pi: the text shows it for 44100 Hz.
        const float cutoff = 0.6f;
        const auto bandPass = slotWith (EffectKind::rurodiFilter, { { 0, cutoff }, { 1, 0.0f }, { 2, 0.0f }, { 3, 1.0f }, { 4, 0.0f } });
        const double centre44 = std::stod (formatNativeParam (EffectKind::rurodiFilter, 0, cutoff, 120.0));
        const double centre = centre44 * rate / 44100.0;
        EXPECT_NEAR (gainOf (bandPass, centre, rate), 0.0, 0.3) << rate;
        EXPECT_LT (gainOf (bandPass, centre / 8.0, rate), -12.0);

        // Low pass alone is a plain 12 dB/oct low-pass; x2 doubles the slope.
        const auto lowPass = slotWith (EffectKind::rurodiFilter, { { 0, cutoff }, { 1, 0.5f }, { 2, 1.0f }, { 3, 0.0f }, { 4, 0.0f } });
        auto lowPass2 = lowPass;
        lowPass2.params[5] = 1.0f;
        EXPECT_NEAR (gainOf (lowPass, centre / 10.0, rate), 0.0, 0.3);
        const double one = gainOf (lowPass, centre * 3.0, rate), two = gainOf (lowPass2, centre * 3.0, rate);
        EXPECT_LT (one, -10.0);
        EXPECT_NEAR (two, 2.0 * one, 3.0);
    }
}

TEST (ClassicFilters, SameOutputForAnyBlockSplit)
{
    // Settings without a running glide (Free Filter never glides; Fast LP and Filter glide only from their
    // start-up values) give the same samples for every split, apart from the flush of states below 2^-24 at the
    // end of each 512-sample chunk, which the DR filters share.
    const EffectSlot slots[] = {
        slotWith (EffectKind::rurodiFastLP, { { 1, 0.7f } }),
        slotWith (EffectKind::rurodiFreeFilter, { { 0, 0.8f }, { 1, 0.3f }, { 2, 0.6f }, { 3, 0.9f }, { 4, 1.0f } }),
        slotWith (EffectKind::rurodiFreeFilter, { { 0, 0.3f }, { 1, 0.7f } }),
        slotWith (EffectKind::rurodiFilter, { { 5, 1.0f }, { 6, 1.0f } }),
        initEffectSlot (EffectKind::rurodiFilter),
    };
    for (const auto& slot : slots)
        for (double rate : rates)
        {
            const auto in = noise (6000, 9);
            const auto reference = run (slot, in, rate, 6000);
            for (int block : { 64, 256, 1000 })
            {
                const auto out = run (slot, in, rate, block);
                double worst = 0.0;
                for (size_t i = 0; i < in.size(); ++i)
                    worst = std::max ({ worst, (double) std::abs (out.left[i] - reference.left[i]),
                                        (double) std::abs (out.right[i] - reference.right[i]) });
                EXPECT_LT (worst, 2e-6) << (int) slot.kind << " block " << block;
            }
        }
}

TEST (ClassicFilters, GlidingCoefficientsSettleToTheSameSoundForAnySplit)
{
    // A glide covers half the remaining distance per 64-sample block and ends within a block of 128 or more, so
    // after the glide every split sounds the same.
    const EffectSlot slots[] = {
        slotWith (EffectKind::rurodiFastLP, { { 0, 0.4f }, { 1, 0.5f } }),
        slotWith (EffectKind::rurodiFilter, { { 0, 0.5f }, { 1, 0.9f }, { 3, 0.4f } }),
    };
    for (const auto& slot : slots)
    {
        const auto in = noise (24000, 2);
        const auto reference = run (slot, in, 48000.0, 1000);
        for (int block : { 64, 256 })
        {
            const auto out = run (slot, in, 48000.0, block);
            double worst = 0.0;
            for (size_t i = 12000; i < in.size(); ++i)
                worst = std::max (worst, (double) std::abs (out.left[i] - reference.left[i]));
            EXPECT_LT (worst, 1e-4) << (int) slot.kind << " block " << block;
        }
    }
}

TEST (ClassicFilters, CenterRemovesDc)
{
    for (double rate : rates)
        for (auto kind : { EffectKind::rurodiFreeFilter, EffectKind::rurodiFilter })
        {
            auto slot = kind == EffectKind::rurodiFreeFilter ? slotWith (kind, { { 1, 0.9f } }) : slotWith (kind, { { 4, 0.0f } });
            Stereo dc ((size_t) rate);
            std::fill (dc.left.begin(), dc.left.end(), 0.25f);
            std::fill (dc.right.begin(), dc.right.end(), 0.25f);
            const auto plain = run (slot, dc, rate, 256);
            slot.params[kind == EffectKind::rurodiFreeFilter ? 4 : 6] = 1.0f;
            const auto centred = run (slot, dc, rate, 256);
            EXPECT_NEAR (plain.left.back(), 0.25, 0.01);
            EXPECT_LT (std::abs (centred.left.back()), 1e-3) << rate;
            EXPECT_LT (std::abs (centred.right.back()), 1e-3);
        }
}

TEST (ClassicFilters, ParameterTexts)
{
    struct Case
    {
        EffectKind kind;
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { EffectKind::rurodiFastLP, 0, 0.5f, "50%" },
        { EffectKind::rurodiFastLP, 1, 2.0f, "100%" },
        { EffectKind::rurodiFastLP, 2, 0.5f, "" },
        { EffectKind::rurodiFreeFilter, 0, 0.0f, "Low pass" },
        { EffectKind::rurodiFreeFilter, 0, 0.5f, "Notch" },
        { EffectKind::rurodiFreeFilter, 0, 1.0f, "High shelf" },
        { EffectKind::rurodiFreeFilter, 1, 0.0f, "10 Hz" },
        { EffectKind::rurodiFreeFilter, 1, 1.0f, "16000 Hz" },
        { EffectKind::rurodiFreeFilter, 1, 0.5f, "1457 Hz" },
        { EffectKind::rurodiFreeFilter, 2, 0.25f, "25%" },
        { EffectKind::rurodiFreeFilter, 3, 0.5f, "+0.0 dB" },
        { EffectKind::rurodiFreeFilter, 3, -1.0f, "-18.0 dB" },
        { EffectKind::rurodiFreeFilter, 4, 0.5f, "On" },
        { EffectKind::rurodiFreeFilter, 5, 0.5f, "" },
        { EffectKind::rurodiFilter, 0, 1.0f, "7350 Hz" },
        { EffectKind::rurodiFilter, 0, 0.0f, "0 Hz" },
        { EffectKind::rurodiFilter, 3, 0.2f, "20%" },
        { EffectKind::rurodiFilter, 5, 0.49f, "Off" },
        { EffectKind::rurodiFilter, 6, 1.0f, "On" },
        { EffectKind::rurodiFilter, 7, 1.0f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatNativeParam (c.kind, (std::uint32_t) c.index, c.value, 120.0), c.text) << (int) c.kind << " " << c.index;
}

TEST (ClassicFilters, DrStatesReadByTheirRules)
{
    using namespace kelv::drfilter;
    EXPECT_FALSE (parseFastLPState (words ({ 1, 512 })).has_value());
    EXPECT_FALSE (parseFastLPState (words ({ 2, 512, 0 })).has_value());
    const auto fast = parseFastLPState (words ({ -1, 512, 2048 }));
    ASSERT_TRUE (fast.has_value());
    EXPECT_EQ (fastLPParams (*fast), (std::array<float, 2> { 0.5f, 1.0f }));

    EXPECT_FALSE (parseFreeFilterState (words ({ 2, 300, 512, 100, 512 })).has_value()); // version 2 needs 21 bytes
    EXPECT_FALSE (parseFreeFilterState (words ({ 3, 300, 512, 100, 512 }, 1)).has_value());
    const auto v1 = parseFreeFilterState (words ({ 1, 700, 1024, 0, 256 }));
    ASSERT_TRUE (v1.has_value());
    EXPECT_EQ (freeFilterParams (*v1), (std::array<float, 5> { 1.0f, 1.0f, 0.0f, 0.25f, 0.0f }));
    const auto v2 = parseFreeFilterState (words ({ 2, 100, 512, 512, 512 }, 1, 0x03));
    ASSERT_TRUE (v2.has_value());
    EXPECT_EQ (freeFilterParams (*v2)[4], 1.0f);
    // An old type code below 100: 35 is the third type (high pass).
    const auto old = parseFreeFilterState (words ({ 0, 35, 512, 512, 512 }));
    EXPECT_EQ (formatNativeParam (EffectKind::rurodiFreeFilter, 0, freeFilterParams (*old)[0], 120.0), "High pass");

    EXPECT_FALSE (parseFilterState (words ({ 1, 0, 0, 0, 0, 0 }, 3)).has_value());
    EXPECT_FALSE (parseFilterState (words ({ 2, 0, 0, 0, 0, 0, 1 })).has_value());
    const auto filter = parseFilterState (words ({ 2, 1024, 0, 512, 0, 2000, 1 }, 1, 0x01));
    ASSERT_TRUE (filter.has_value());
    EXPECT_EQ (filterParams (*filter), (std::array<float, 7> { 1.0f, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f }));
    const auto noX2 = parseFilterState (words ({ 1, 1024, 0, 512, 0, 2000, 2 }));
    EXPECT_EQ (filterParams (*noX2)[5], 0.0f);
}

TEST (ClassicFilters, ImportedStatesBecomeNativeSlots)
{
    const auto fast = nativeSlotFromDrState ("Rurodi Fast LP", words ({ 1, 256, 512 }), 120.0);
    ASSERT_TRUE (fast.has_value());
    EXPECT_EQ (fast->kind, toInt (EffectKind::rurodiFastLP));
    EXPECT_EQ (fast->params[0], 0.25f);
    EXPECT_EQ (fast->params[1], 0.5f);

    const auto free = nativeSlotFromDrState ("Rurodi Free Filter", words ({ 2, 400, 256, 512, 768 }, 1, 1), 120.0);
    ASSERT_TRUE (free.has_value());
    EXPECT_EQ (free->kind, toInt (EffectKind::rurodiFreeFilter));
    EXPECT_EQ (free->params[0], 0.5f);
    EXPECT_EQ (free->params[3], 0.75f);
    EXPECT_EQ (free->params[4], 1.0f);

    const auto filter = nativeSlotFromDrState ("Rurodi Filter", words ({ 0, 128, 0, 1024, 0, 0, 1 }), 120.0);
    ASSERT_TRUE (filter.has_value());
    EXPECT_EQ (filter->kind, toInt (EffectKind::rurodiFilter));
    EXPECT_EQ (filter->params[0], 0.125f);
    EXPECT_EQ (filter->params[5], 1.0f);

    // A state that does not read falls back to the basic approximation.
    EXPECT_NE (nativeSlotFromDrState ("Rurodi Filter", Bytes (5), 120.0)->kind, toInt (EffectKind::rurodiFilter));
}

TEST (ClassicFilters, RandomAndTruncatedStatesNeverCrash)
{
    std::mt19937 random (7);
    const char* const names[] = { "Rurodi Fast LP", "Rurodi Free Filter", "Rurodi Filter" };
    for (int round = 0; round < 3000; ++round)
    {
        Bytes bytes ((size_t) (random() % 40));
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        if (round % 2 == 0 && bytes.size() >= 4)
            bytes[0] = (std::uint8_t) (random() % 3),
            bytes[1] = bytes[2] = bytes[3] = 0; // readable versions
        for (const char* name : names)
        {
            const auto slot = drfilter::slotFromDrState (name, bytes);
            for (int i = 0; slot && i < 7; ++i)
                EXPECT_TRUE (slot->params[(size_t) i] >= 0.0f && slot->params[(size_t) i] <= 1.0f);
        }
    }
}

TEST (ClassicFilters, OutOfRangeParametersStayFinite)
{
    const float wild[] = { -5.0f, 0.0f, 1.0f, 7.0f, std::nanf ("") };
    for (auto kind : { EffectKind::rurodiFastLP, EffectKind::rurodiFreeFilter, EffectKind::rurodiFilter })
        for (float v : wild)
        {
            auto slot = initEffectSlot (kind);
            for (int i = 0; i < 7; ++i)
                slot.params[(size_t) i] = v;
            const auto out = run (slot, noise (4000, 4), 48000.0, 256);
            for (float x : out.left)
                ASSERT_TRUE (std::isfinite (x)) << (int) kind << " " << v;
        }
}
