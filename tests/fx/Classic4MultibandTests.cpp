// The multiband compressor: fast power, Kaiser window, band kernels and crossovers, the bands
// measured on tones, compression, limiter, latency, silence skip, texts and the DR state.

#include "ClassicFxChecks.h"

#include "fx/classic4/MultibandCrossover.h"
#include "fx/classic4/MultibandEffect.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::drmb;

namespace
{
/** Slot values for DR integers, starting from the defaults. */
EffectSlot multibandSlot (std::initializer_list<std::pair<int, int>> ints)
{
    auto slot = initEffectSlot (EffectKind::rurodiMultiband);
    static constexpr int lo[28] = { 0, 0, 0, 0, 20, 0, 0, 0, 1, 100, 0, 0, 20, 20, 0, 0, 0, 1, 100, 0, 0, 20, 0, 0, 0, 1, 100, 0 };
    static constexpr int hi[28] = { 65536, 1, 1, 2, 20000, 65536, 65536, 65536, 1000, 10000, 65536, 2, 20000, 20000,
                                    65536, 65536, 65536, 1000, 10000, 65536, 2, 20000, 65536, 65536, 65536, 1000, 10000, 65536 };
    for (auto [i, v] : ints)
        slot.params[(size_t) i] = normalizeValue (v, lo[i], hi[i]);
    return slot;
}

Band multibandKernelBand (int type, float low, float high, float rate)
{
    Band band;
    band.type = type;
    band.lowPass.cutoff = low;
    band.highPass.cutoff = high;
    band.lower = high;
    band.upper = low;
    band.designFir (rate);
    return band;
}
} // namespace

TEST (Classic4Multiband, FastPower)
{
    EXPECT_EQ (fastPow (123.0f, 0.0f), 1.0f);
    EXPECT_EQ (fastPow (-3.0f, 0.0f), 1.0f);
    EXPECT_EQ (fastPow (1.05f, 3.0f), (float) std::pow ((double) 1.05f, 3.0));
    EXPECT_EQ (fastPow (2.7182817f, -200.0f), 0.0f);
    EXPECT_EQ (fastPow (1000.0f, 20.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ (fastPow (7.0f, 1.0f), 7.0f);
    for (float base : { 0.001f, 0.3f, 0.9f, 1.2f, 2.0f, 2.7182817f, 19981.0f, 1000.0f })
        for (float e = -3.0f; e <= 3.0f; e += 0.173f)
        {
            const double exact = std::pow ((double) base, (double) e);
            if (exact > 1e-30 && exact < 1e30)
                ASSERT_NEAR (fastPow (base, e) / exact, 1.0, 2e-6) << base << "^" << e;
        }
}

TEST (Classic4Multiband, KernelsAndWindow)
{
    const auto& w = kaiserWindow();
    EXPECT_FLOAT_EQ (w[52], 1.0f);
    EXPECT_NEAR (w[0], 0.0335, 0.0005);
    EXPECT_EQ (w[0], w[104]);
    struct Case
    {
        float crossover;
        double lowSum, highSum, tolerance;
    };
    for (const auto c : { Case { 1000.0f, 0.9995, 0.0005, 0.001 }, Case { 300.0f, 0.67, 0.33, 0.02 } })
    {
        const auto low = multibandKernelBand (2, c.crossover, 0.0f, 44100.0f);
        const auto high = multibandKernelBand (0, 0.0f, c.crossover, 44100.0f);
        EXPECT_NEAR (std::accumulate (low.kernel.begin(), low.kernel.end(), 0.0), c.lowSum, c.tolerance) << c.crossover;
        EXPECT_NEAR (std::accumulate (high.kernel.begin(), high.kernel.end(), 0.0), c.highSum, c.tolerance) << c.crossover;
        for (int i = 0; i < firTaps; ++i)
            ASSERT_NEAR (low.kernel[(size_t) i] + high.kernel[(size_t) i], i == 52 ? 1.0 : 0.0, 2e-6) << i;
    }
    // A Mid band whose edges cross leaves nothing.
    const auto empty = multibandKernelBand (1, 1000.0f, 5000.0f, 44100.0f);
    for (float v : empty.kernel)
        EXPECT_EQ (v, 0.0f);

    CrossoverFilter f;
    f.cutoff = 500.0f;
    f.update();
    float x[64] {};
    x[0] = 1.0f;
    f.process (x, x, 64, 0);
    EXPECT_TRUE (f.isActive());
    std::vector<float> zeros (48000, 0.0f);
    f.process (zeros.data(), zeros.data(), (int) zeros.size(), 0);
    EXPECT_FALSE (f.isActive());
}

TEST (Classic4Multiband, BandsMeasuredOnTones)
{
    // One band heard at a time (the others "off"); quiet tones stay below every threshold. The
    // lower crossovers sit at 2 kHz (integer 11762), where 105 taps resolve the transition too;
    // the upper ones at their default, about 9.2 kHz.
    struct Case
    {
        int band; // 0 High, 1 Mid, 2 Low
        double hz, minDb, maxDb;
    };
    const Case cases[] = {
        { 2, 200.0, -0.5, 0.5 },   { 2, 8000.0, -200.0, -30.0 }, { 1, 5000.0, -0.6, 0.6 }, { 1, 200.0, -200.0, -25.0 },
        { 1, 18000.0, -200.0, -12.0 }, { 0, 15000.0, -0.6, 0.6 }, { 0, 1000.0, -200.0, -30.0 },
    };
    for (double rate : classicRates)
        for (int linear : { 0, 1 })
            for (const auto& c : cases)
            {
                if (c.hz > rate / 2.5)
                    continue;
                const int modes[3] = { c.band == 0 ? 0 : 1, c.band == 1 ? 0 : 1, c.band == 2 ? 0 : 1 };
                const auto slot = multibandSlot ({ { 2, linear }, { 3, modes[0] }, { 11, modes[1] }, { 20, modes[2] }, { 13, 11762 }, { 21, 11762 } });
                auto fx = createEffectForSlot (slot);
                fx->prepare (rate);
                auto s = sine (c.hz, rate, (size_t) (rate / 2), 0.01f);
                render (*fx, s, slot.params.data());
                const double level = db (toneLevel (s.left, c.hz, rate, s.size() / 2, s.size()) / 0.01);
                EXPECT_GE (level, c.minDb) << rate << " linear " << linear << " band " << c.band << " " << c.hz;
                EXPECT_LE (level, c.maxDb) << rate << " linear " << linear << " band " << c.band << " " << c.hz;
            }
}

TEST (Classic4Multiband, CompressionLimiterAndLatency)
{
    const double rate = 48000.0;
    // Low band alone at 100 Hz and 0.5: threshold 0.125, ratio 1/2 gives 0.125 / (0.5 * 0.375 + 0.125) = 0.4.
    for (auto [ratio, expected] : { std::pair { 32768, 0.2 }, std::pair { 65536, 0.125 }, std::pair { 0, 0.5 } })
    {
        const auto slot = multibandSlot ({ { 3, 1 }, { 11, 1 }, { 24, ratio }, { 27, 0 } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = sine (100.0, rate, (size_t) rate, 0.5f);
        render (*fx, s, slot.params.data());
        EXPECT_NEAR (peak (s.left, s.size() / 2), expected, expected * 0.08) << ratio;
    }
    // Limiter: with the output gain at its top no sample passes 0.99999.
    const auto loud = multibandSlot ({ { 0, 65536 }, { 1, 1 } });
    auto fx = createEffectForSlot (loud);
    fx->prepare (rate);
    auto s = noise (24000, 3, 1.0f);
    render (*fx, s, loud.params.data());
    EXPECT_LE (peak (s.left), 0.99999);
    EXPECT_LE (peak (s.right), 0.99999);
    EXPECT_GT (peak (s.left), 0.9);

    for (int linear : { 0, 1 })
    {
        const auto slot = multibandSlot ({ { 2, linear } });
        auto m = createEffectForSlot (slot);
        m->prepare (rate);
        EXPECT_EQ (m->latencySamples(), 0);
        auto imp = impulse (400, 0.01f, 0.01f, 10);
        render (*m, imp, slot.params.data());
        EXPECT_EQ (m->latencySamples(), linear ? 52 : 0);
        if (linear)
        {
            // Complementary kernels: the three bands sum to the input, 52 samples late.
            for (size_t i = 0; i < imp.size(); ++i)
                ASSERT_NEAR (imp.left[i], i == 62 ? 0.01f : 0.0f, 5e-7) << i;
        }
    }
}

TEST (Classic4Multiband, SameOutputForAnySplit)
{
    const EffectMaker make = [] { return createNativeEffect (EffectKind::rurodiMultiband); };
    expectSameForAnySplit (make, initEffectSlot (EffectKind::rurodiMultiband), noise (6000, 19));
    expectSameForAnySplit (make, multibandSlot ({ { 1, 1 }, { 2, 1 }, { 0, 60000 }, { 24, 65536 } }), noise (6000, 20, 0.9f));
}

TEST (Classic4Multiband, SilenceIsSkippedOnceTheTailsDie)
{
    const auto slot = initEffectSlot (EffectKind::rurodiMultiband);
    auto fx = createEffectForSlot (slot);
    fx->prepare (44100.0);
    auto s = noise (4096, 8);
    render (*fx, s, slot.params.data());
    Stereo silence (44100);
    render (*fx, silence, slot.params.data());
    // After the tails, a block of values within 1e-7 passes exactly as it is.
    Stereo faint (512);
    std::fill (faint.left.begin(), faint.left.end(), 5e-8f);
    const auto input = faint;
    render (*fx, faint, slot.params.data());
    EXPECT_EQ (faint.left, input.left);
}

TEST (Classic4Multiband, DrStateKeepsItsIntegers)
{
    std::vector<std::uint8_t> st (116, 0);
    std::int32_t words[29] = { 0, 32768, 0, 0, 0, 17000, 21845, 45875, 32768, 100, 1000, 52429, 0, 17000, 6500,
                               21845, 48875, 32768, 100, 1000, 52429, 0, 6500, 21845, 45875, 32768, 100, 1000, 70000 };
    std::memcpy (st.data(), words, 116);
    const auto parsed = parseDrState (st);
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->values[27], 65536); // clamped
    EXPECT_FALSE (parseDrState (std::vector<std::uint8_t> (st.begin(), st.end() - 1)).has_value());
    auto newer = st;
    newer[0] = 1;
    EXPECT_FALSE (parseDrState (newer).has_value());

    const auto slot = nativeSlotFromDrState ("Rurodi Multiband Compressor", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiMultiband));
    EXPECT_EQ (slot->state, st);

    // A value within 6e-5 of the DR integer's keeps that integer: output gain stays exactly 1.
    auto nudged = *slot;
    nudged.params[0] = 0.50005f;
    auto render1 = [&] (const EffectSlot& s) {
        auto fx = createEffectForSlot (s);
        fx->prepare (44100.0);
        auto sig = sine (440.0, 44100.0, 4096, 0.01f);
        render (*fx, sig, s.params.data());
        return sig.left;
    };
    EXPECT_EQ (render1 (nudged), render1 (*slot));
    auto plain = nudged;
    plain.state.clear();
    EXPECT_NE (render1 (plain), render1 (*slot));

    unsigned seed = 47;
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = randomBytes ((size_t) (100 + round % 40), seed);
        if (bytes.size() >= 4)
            bytes[3] |= 0x80; // negative versions are accepted
        if (const auto fuzzed = parseDrState (bytes))
        {
            float p[28];
            paramsFromDrState (*fuzzed, p);
            for (float v : p)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}

TEST (Classic4Multiband, Texts)
{
    const auto k = EffectKind::rurodiMultiband;
    const auto d = initEffectSlot (k).params;
    expectTexts ({
        { k, 0, d[0], "+0.0 dB" }, { k, 0, 0.0f, "-inf dB" },  { k, 1, 0.0f, "off" },      { k, 1, 1.0f, "on" },
        { k, 3, 0.5f, "off" },     { k, 3, 1.0f, "bypass" },   { k, 21, d[21], "300 Hz" }, { k, 6, d[6], "-18.0 dB" },
        { k, 7, d[7], "50%" },     { k, 8, d[8], "10.0 ms" },  { k, 9, d[9], "100 ms" },   { k, 10, d[10], "80%" },
        { k, 5, d[5], "-0.0 dB" }, { k, 28, 0.5f, "" },
    });
    EXPECT_EQ (paramName (13), "Mid lower crossover");
    EXPECT_EQ (paramName (28), "");
}
