// Vozude's shape tables, spectral helpers and filters: table values, trimming, the blur kernel,
// the correlation, and a rendered note through a low-pass shape measured partial by partial.
#include "instruments/vozude/VozudeInstrument.h"
#include "instruments/vozude/VozudePatch.h"
#include "instruments/vozude/VozudeShapes.h"
#include "instruments/vozude/VozudeSpectrum.h"
#include "model/ChannelDef.h"
#include "instruments/InstrumentKind.h"
#include "tests/instruments/TestSignals.h"
#include "VozudeSoundFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kelv::vozude
{
namespace
{
VozudeCurve flatCurve (double level)
{
    std::vector<DrEnvelopePoint> points (2);
    points[0].value = points[1].value = level;
    points[1].time = 1.0;
    return buildCurve (points, 0.0);
}

using test::renderVozudeNote;

double fall72 (double x) { return (1.0 - std::pow (x, 16.0)) * (double) (float) std::exp ((double) (float) (-72.0 * x) * 0.115129255); }
} // namespace

TEST (VozudeShapeTables, BuiltInValues)
{
    struct Case
    {
        int shape;
        size_t size;
        double indexBase;
        int index;
        double value;
    };
    const double pi = 3.141592653589793;
    const Case cases[] = {
        { 0, 2048, 0.0, 0, 1.0 },
        { 0, 2048, 0.0, 2047, 0.0 },
        { 0, 2048, 0.0, 1023, fall72 (1023 / 2047.0) },
        { 1, 4096, 2047.5, 2048, 1.0 },
        { 3, 2048, 2047.0, 2047, 1.0 },
        { 4, 1024, 0.0, 0, 1.0 },
        { 4, 1024, 0.0, 1023, 0.0 },
        { 7, 1024, 1023.0, 1023, 1.0 },
        { 8, 682, 0.0, 0, 1.0 },
        { 13, 1024, 0.0, 1023, std::exp ((double) (float) -18.0 * 0.115129255) },
        { 16, 2048, 1023.5, 1000, 1.0 },
        { 16, 2048, 1023.5, 341, std::pow (1.0 - (std::cos ((1.0 - 341 / 1364.0) * 2.0 * pi) + 1.0) / 2.0, 2.0) },
        { 100, 1024, 511.5, 0, -1.0 },
        { 103, 512, 255.5, 0, 0.0 },
        { 103, 512, 255.5, 256, 6.9 },
        { 106, 682, 340.5, 0, 0.0 },
        { 107, 1024, 511.5, 512, -10.0 * std::pow (1.0 - (std::cos ((1.0 - 512 / 1023.0) * 2.0 * pi) + 1.0) / 2.0, 0.00125) },
    };
    for (const auto& c : cases)
    {
        const auto t = buildShapeTable (c.shape, nullptr);
        ASSERT_TRUE (t.has_value()) << c.shape;
        // Trimming drops repeated end values and moves the reference index with them.
        const double dropped = c.indexBase - t->indexBase;
        EXPECT_EQ (dropped, std::floor (dropped)) << c.shape;
        EXPECT_LE (t->table.size() + (size_t) dropped, c.size) << c.shape;
        EXPECT_EQ (t->width, 1024.0);
        EXPECT_TRUE (t->active);
        EXPECT_FLOAT_EQ (shapeValueAt (t->table, c.index - dropped, false), (float) c.value) << c.shape << " " << c.index;
    }
    // Shape 0 is a low pass: 1 at its reference, exactly 0 an entry width away.
    const auto low = buildShapeTable (0, nullptr);
    EXPECT_EQ (low->table.size(), 2048u);
    EXPECT_EQ (low->table.back(), 0.0f);
    EXPECT_EQ (low->rightExtent, 1.0);
    EXPECT_EQ (low->leftExtent, 0.0);
    for (int shape = 0; shape <= 16; ++shape)
        EXPECT_TRUE (buildShapeTable (shape, nullptr).has_value()) << shape;
    for (int shape = 100; shape <= 108; ++shape)
        EXPECT_TRUE (buildShapeTable (shape, nullptr).has_value()) << shape;
}

TEST (VozudeShapeTables, DrawnShapesTrimmingAndMissingShapes)
{
    for (int shape : { 19, 99, 109, 112, -1 })
        EXPECT_FALSE (buildShapeTable (shape, nullptr).has_value()) << shape;
    for (int shape : { 17, 18, 110, 111 })
        EXPECT_FALSE (buildShapeTable (shape, nullptr).has_value()) << shape;

    // A drawn filter shape that is 1 everywhere: one entry, doing nothing.
    const auto one = flatCurve (1.0);
    const auto flat = buildShapeTable (17, &one);
    ASSERT_TRUE (flat.has_value());
    EXPECT_EQ (flat->table, std::vector<float> { 1.0f });
    EXPECT_FALSE (flat->active);
    EXPECT_EQ (flat->leftExtent, 0.0);
    EXPECT_EQ (flat->rightExtent, 0.0);
    EXPECT_EQ (flat->width, 256.0);
    EXPECT_EQ (flat->indexBase, 511.5 - 1023);

    // A drawn resonance of 0.5: one entry of 12, active (its neutral value is 0).
    const auto half = flatCurve (0.5);
    const auto res = buildShapeTable (110, &half);
    ASSERT_TRUE (res.has_value());
    EXPECT_EQ (res->table, std::vector<float> { 12.0f });
    EXPECT_TRUE (res->active);

    // Trimming keeps the values a clamped look-up gives.
    ShapeTable t;
    t.table = { 2.0f, 2.0f, 2.0f, 3.0f, 1.0e-9f, 5.0f, 5.0f, 5.0f };
    t.indexBase = 10.0;
    const auto before = t.table;
    trimShapeTable (t, 0);
    EXPECT_EQ (t.table, (std::vector<float> { 2.0f, 3.0f, 0.0f, 5.0f }));
    EXPECT_EQ (t.indexBase, 8.0);
    for (double at = -3.0; at < 12.0; at += 0.25)
    {
        const float want = shapeValueAt (before, at, false);
        EXPECT_EQ (shapeValueAt (t.table, at - 2.0, false), std::abs (want) < 1.0e-7f ? 0.0f : want) << at;
        EXPECT_EQ (shapeValueAt (t.table, at - 2.0, true), shapeValueAt (std::vector<float> { 2.0f, 2.0f, 2.0f, 3.0f, 0.0f, 5.0f, 5.0f, 5.0f }, at, true)) << at;
    }
    // Kinds 200..299 keep their start.
    ShapeTable kept;
    kept.table = { 4.0f, 4.0f, 1.0f };
    trimShapeTable (kept, 250);
    EXPECT_EQ (kept.table.size(), 3u);

    // The equaliser of a flat curve: one entry, the curve's level squared.
    const auto eq = equaliserTable (half);
    EXPECT_EQ (eq.table, std::vector<float> { 0.25f });
    EXPECT_EQ (eq.width, 240.0);
    EXPECT_EQ (eq.span, 2160.0);
}

TEST (VozudeSpectrumHelpers, BlurKernelWidths)
{
    VozudeBlurKernel k;
    EXPECT_FALSE (vozudeBuildBlurKernel (k, 0, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ (k.halfWidth, 0);
    EXPECT_EQ (k.normalisation, 1.0f);
    EXPECT_TRUE (vozudeBuildBlurKernel (k, 10000, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ (k.halfWidth, 128);
    EXPECT_FALSE (vozudeBuildBlurKernel (k, 10000, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f)); // unchanged: not rebuilt
    for (auto [rise, fall] : { std::pair { 0.0f, 0.0f }, std::pair { 2.0f, 2.0f } })
    {
        VozudeBlurKernel s;
        vozudeBuildBlurKernel (s, 5000, 1.0f, rise, 1.5f, fall, 1.5f);
        const int K = s.halfWidth;
        ASSERT_GT (K, 1);
        EXPECT_EQ (s.taps[(size_t) K], rise == 0.0f ? 1.0f : s.taps[(size_t) K]);
        for (int j = 0; j < K; ++j)
            EXPECT_EQ (s.taps[(size_t) (K - 1 - j)], s.taps[(size_t) (K + 1 + j)]) << j;
        double sum = 0.0;
        for (int t = 0; t <= 2 * K; ++t)
            sum += s.taps[(size_t) t];
        EXPECT_NEAR (s.normalisation * sum, 1.0, 1.0e-5);
    }
    // Different shapes: the rising half bends, the falling half mirrors the linear ramp.
    VozudeBlurKernel a;
    vozudeBuildBlurKernel (a, 5000, 1.0f, 0.0f, 1.0f, 3.0f, 0.1f);
    const int K = a.halfWidth;
    EXPECT_FLOAT_EQ (a.taps[(size_t) (K + 1)], 0.1f * std::expm1 (3.0f * a.taps[(size_t) (K - 1)]));
}

TEST (VozudeSpectrumHelpers, CorrelationAndPartialPitch)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (int taps : { 1, 2, 7, 257 })
    {
        std::vector<double> in ((size_t) (516 + taps)), kernel ((size_t) taps), out (516);
        for (auto& x : in)
            x = u (random);
        for (auto& x : kernel)
            x = u (random);
        vozudeCorrelate (in.data(), kernel.data(), taps, 516, out.data());
        for (int j = 0; j < 516; j += 37)
        {
            double plain = 0.0;
            for (int t = 0; t < taps; ++t)
                plain += in[(size_t) (j + t)] * kernel[(size_t) t];
            EXPECT_NEAR (out[(size_t) j], plain, 1.0e-12) << taps << " " << j;
        }
    }
    const double cycles[] = { 0.0, 1.0e-6, 440.0 / 48000.0, 0.49 };
    float hz[4], lg[4];
    for (bool precise : { false, true })
    {
        vozudePartialPitch (cycles, 4, 48000.0, precise, hz, lg);
        EXPECT_EQ (hz[0], vozudeLowestHz);
        EXPECT_EQ (hz[1], vozudeLowestHz);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_GE (lg[i], 4.0313f);
            EXPECT_NEAR (lg[i], std::log2 (hz[i]), 1.0e-4) << precise << " " << i;
        }
    }
}

TEST (VozudeFilters, FlatFallbackAndCutoffRange)
{
    const std::array<std::int32_t, 12> off {};
    const auto flat = buildVozudeFilter (19, 109, off, nullptr);
    EXPECT_FALSE (flat.shapeValid);
    EXPECT_FALSE (flat.on);
    EXPECT_EQ (flat.low, (double) 6.19802618f);
    EXPECT_EQ (flat.high, (double) 14.1146927f);
    EXPECT_EQ (flat.cutoff, flat.low);
    std::array<VozudePartFilter, 2> filters { flat, flat };
    filters[0].on = true;
    EXPECT_EQ (vozudeFilterGain (filters, 512.0f, 9.0f, 100.0, false), 1.0f); // the flat response does nothing

    // A one-entry shape gives the same factor to every partial.
    filters[0].response.table = { 0.5f };
    filters[0].response.active = true;
    for (float lg : { 4.1f, 8.0f, 14.0f })
        EXPECT_EQ (vozudeFilterGain (filters, std::exp2 (lg), lg, 100.0, true), 0.5f);

    // Extreme stored words still give finite gains at every partial.
    for (std::int32_t word : { std::numeric_limits<std::int32_t>::min(), -100000, 100000, std::numeric_limits<std::int32_t>::max() })
    {
        std::array<std::int32_t, 12> wild;
        wild.fill (word);
        wild[0] = 1;
        std::array<VozudePartFilter, 2> pair { buildVozudeFilter (1, 103, wild, nullptr), buildVozudeFilter (12, 107, wild, nullptr) };
        for (float lg : { 4.1f, 10.0f, 14.5f })
            for (bool smooth : { false, true })
                EXPECT_TRUE (std::isfinite (vozudeFilterGain (pair, std::exp2 (lg), lg, 30.0, smooth))) << word << " " << lg;
    }
}

TEST (VozudeFilters, LowPassShapeAttenuatesPartialsAboveTheCutoff)
{
    // Plain rendering reads the nearest entry, high quality interpolates between entries.
    for (double rate : { 44100.0, 48000.0 })
        for (int width : { 0, 125 })
            for (int quality : { 0, 1 })
            {
                test::VozudeSound sound;
                sound.setGlobal (264, quality);
                sound.a->timbre = { { 0.0, 0.25 }, { 9.0, 0.25 } }; // every harmonic at level 1
                sound.a->filter (0, 0, 3900, width);
                const int n = (int) rate / 5;
                const auto out = renderVozudeNote (sound, rate, n, 256);

                const std::array<std::int32_t, 12> params { 1, 3900, 0, width };
                const auto f = buildVozudeFilter (0, 109, params, nullptr);
                const double cutoffHz = std::exp2 (f.cutoff);
                EXPECT_NEAR (cutoffHz, 1000.0, 20.0);
                const double perOctave = std::exp2 (1.0 - f.x) * 1024.0;
                for (int h : { 1, 2, 4, 5, 6, 7, 8, 9 })
                {
                    const double hz = 220.0 * h;
                    const double index = perOctave * (std::log2 (hz) - f.cutoff);
                    const double want = index <= 0.0 ? 1.0 : fall72 (std::min (2047.0, index) / 2047.0);
                    const double level = test::toneLevel (out.left, hz, rate, (size_t) n / 4, (size_t) n) / 0.5;
                    if (want > 0.01)
                        EXPECT_NEAR (20.0 * std::log10 (level), 20.0 * std::log10 (want), 0.3) << rate << " " << width << " " << quality << " " << h;
                    else
                        EXPECT_LT (level, 0.012) << rate << " " << width << " " << quality << " " << h;
                }
                // Well above the cutoff nothing is left.
                EXPECT_LT (test::toneLevel (out.left, 220.0 * 30, rate, (size_t) n / 4, (size_t) n), 1.0e-4);
            }
}
} // namespace kelv::vozude

namespace kelv::vozude
{
TEST (VozudePartFilters, FilterCurveTableAndResonanceFrequency)
{
    // A curve of zeros with full weight: one value 0 left, placed 2419 entries down.
    float top = 0.0f;
    const auto zero = filterCurveTable (buildCurve ({}, 0.0), 1.0f, top);
    EXPECT_EQ (zero.table, std::vector<float> { 0.0f });
    EXPECT_EQ (zero.indexBase, (double) (float) (-966.626708984375 - 2419));
    EXPECT_EQ (zero.width, 240.0);
    EXPECT_EQ (top, std::exp2 ((float) 4.03135971352466));

    // A flat 0.25 curve gives 1 over nine octaves, fading in below and out above.
    std::vector<DrEnvelopePoint> points (2);
    points[0].value = points[1].value = 0.25;
    points[1].time = 1.0;
    const auto flat = filterCurveTable (buildCurve (points, 0.0), 1.0f, top);
    // The first fade-in steps square to below 2^-24: they become 0 and are trimmed.
    EXPECT_EQ (flat.indexBase, -966.626708984375 - 2);
    EXPECT_EQ (flat.table.front(), 0.0f);
    EXPECT_GT (flat.table[1], 0.0f);
    EXPECT_FLOAT_EQ (flat.table[1200 - 2], 1.0f);
    EXPECT_EQ (flat.table.back(), 0.0f);
    EXPECT_FLOAT_EQ (top, std::exp2 ((float) (2418 / 240.0 + 4.03135971352466)));
    // A weight of 0 replaces the drawn curve by a flat 0.25: the same table from any curve.
    const auto weighted = filterCurveTable (buildCurve ({}, 0.0), 0.0f, top);
    EXPECT_EQ (weighted.table, flat.table);

    struct Case
    {
        int resonance;
        std::int32_t p7, p10;
        double frequency;
    };
    for (const auto& c : { Case { 109, 0, 0, 1024.0 }, Case { 109, 1, 0, (float) (1024 * 0.000375) },
                           Case { 109, 1, 1, (float) (1024 * 0.000375 * 0.4204482076268573 * 440.0) },
                           Case { 100, 0, 1, (float) (1024 * 0.21022410381342865 * 440.0) }, Case { 555, 0, 0, 1024.0 } })
    {
        std::array<std::int32_t, 12> params {};
        params[7] = c.p7;
        params[10] = c.p10;
        const auto f = buildVozudeFilter (5, c.resonance, params, nullptr);
        EXPECT_EQ (f.resonanceNone, c.resonance == 109);
        EXPECT_EQ (f.resonanceValid, c.resonance == 100);
        EXPECT_EQ (f.resonanceFrequency, c.frequency) << c.resonance << " " << c.p7 << " " << c.p10;
    }
    std::array<std::int32_t, 12> params { 1, 8192, 3, 250, 1500, -20, 77, 0, 100, 1200, 0 };
    const auto f = buildVozudeFilter (0, 109, params, nullptr);
    EXPECT_TRUE (f.on && f.flagB && ! f.flagC && ! f.flagD);
    EXPECT_EQ (f.cutoff, f.high);
    EXPECT_EQ (f.doubleSpan, (double) (float) (f.span + f.span));
    EXPECT_EQ (f.value5, (double) (float) (1500 * 0.0010000000474974513));
    EXPECT_EQ (f.value6, (double) (float) (-20 * 0.0010000000474974513));
    EXPECT_EQ (f.value7, 77);
    EXPECT_EQ (f.value9, (double) 0.4f);
    EXPECT_EQ (f.tuneRatio, 2.0);
}

TEST (VozudePartFilters, PhaserWaves)
{
    for (int type = 200; type <= 208; ++type)
    {
        const auto ph = buildVozudePhaser (type, 500, 256, 1, nullptr);
        ASSERT_TRUE (ph.on) << type;
        EXPECT_EQ (ph.wave.size(), type <= 205 ? 1024u : 2048u) << type;
        double sum = 0.0;
        for (float x : ph.wave)
            sum += (double) x * x;
        EXPECT_NEAR (std::sqrt (sum / (double) ph.wave.size()), 1.0, 1.0e-5) << type;
        EXPECT_EQ (ph.p28Value, 0.5);
        EXPECT_EQ (ph.p29Scale, (double) (float) (2.0 * 1.3310003559094952));
    }
    EXPECT_EQ (buildVozudePhaser (206, 0, 0, 1, nullptr).sizeB, 1024.0);
    EXPECT_EQ (buildVozudePhaser (207, 0, 0, 1, nullptr).sizeB, 512.0);
    EXPECT_EQ (buildVozudePhaser (208, 0, 0, 1, nullptr).sizeB, 2048.0);
    // Type 207 starts an eighth of the way in and wraps: the first written value sits at 256.
    const auto wrapped = buildVozudePhaser (207, 0, 0, 1, nullptr).wave;
    EXPECT_EQ (wrapped[256], 0.0f);
    EXPECT_EQ (wrapped[255], 0.0f);
    EXPECT_GT (wrapped[256 + 100], 0.0f);
    // Type 202 is half a sine: 0 at the start, its top at the middle.
    const auto half = buildVozudePhaser (202, 0, 0, 1, nullptr).wave;
    EXPECT_EQ (half[0], 0.0f);
    EXPECT_EQ (std::max_element (half.begin(), half.end()) - half.begin(), 512);
    EXPECT_FALSE (buildVozudePhaser (199, 0, 0, 1, nullptr).on);
    EXPECT_FALSE (buildVozudePhaser (200, 0, 0, 0, nullptr).on);
    EXPECT_FALSE (buildVozudePhaser (209, 0, 0, 1, nullptr).on); // drawn without a curve
    std::vector<DrEnvelopePoint> points (2);
    points[0].value = 0.0;
    points[1].value = 1.0;
    points[1].time = 1.0;
    const auto drawn = buildCurve (points, 0.0);
    const auto ramp = buildVozudePhaser (209, 0, 0, 1, &drawn);
    ASSERT_TRUE (ramp.on);
    EXPECT_FLOAT_EQ (ramp.wave.back(), 2.0f);
    const auto squared = buildVozudePhaser (210, 0, 0, 1, &drawn);
    double sum = 0.0;
    for (float x : squared.wave)
        sum += (double) x * x;
    EXPECT_NEAR (sum / 1024.0, 1.0, 1.0e-5);
}
} // namespace kelv::vozude

namespace kelv::vozude
{
TEST (VozudeFilters, ResonanceRaisesThePartialsAtTheCutoff)
{
    // Triangle resonance 103: 6.9 octaves of gain at the cutoff, none a sixteenth of an octave
    // away (2048 entries per octave, 256 to each side); a flat filter shape (19 has no table).
    for (double rate : { 44100.0, 96000.0 })
        for (int amount : { 500, 1000 })
        {
            test::VozudeSound sound;
            sound.a->timbre = { { 0.0, 0.25 }, { 9.0, 0.25 } };
            sound.a->filter (0, 19, 4041).resonance (0, 103, amount);
            const int n = (int) rate / 5;
            const auto out = renderVozudeNote (sound, rate, n, 1000);
            const std::array<std::int32_t, 12> params { 1, 4041 };
            const double cutoff = buildVozudeFilter (19, 109, params, nullptr).cutoff;
            EXPECT_NEAR (std::exp2 (cutoff), 1100.0, 5.0);
            for (int h : { 3, 4, 5, 6, 8 })
            {
                const double away = std::abs (2048.0 * (std::log2 (220.0 * h) - cutoff));
                const double octaves = away < 256.0 ? 6.9 * (1.0 - away / 256.0) * amount * 0.001 : 0.0;
                const double level = test::toneLevel (out.left, 220.0 * h, rate, (size_t) n / 4, (size_t) n) / 0.5;
                EXPECT_NEAR (std::log2 (level), octaves, 0.05) << rate << " " << amount << " " << h;
            }
        }
}
} // namespace kelv::vozude

namespace kelv::vozude
{
TEST (VozudeSpectrumHelpers, HarmonicBlurSpreadsAPartialByTheKernel)
{
    VozudeBlurScratch scratch;
    VozudeBlurKernel k;
    vozudeBuildBlurKernel (k, 3000, 1.0f, 0.0f, 1.0f, 2.0f, 0.5f); // rise and fall differ
    const int K = k.halfWidth;
    ASSERT_GT (K, 2);
    std::array<float, 520> A {};
    A[0] = A[1] = A[2] = A[3] = 7.0f;
    A[200] = 1.0f;
    vozudeHarmonicBlur (A.data(), 400, k, scratch);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ (A[(size_t) s], 7.0f);
    // Output j sums in[j + t] x kernel[2K - t]: the partial at 200 lands on 200 + K - t'.
    for (int d = -K; d <= K; ++d)
        EXPECT_FLOAT_EQ (A[(size_t) (200 + d)], k.taps[(size_t) (K + d)] * k.normalisation) << d;
    EXPECT_EQ (A[(size_t) (200 + K + 1)], 0.0f);
    EXPECT_EQ (A[(size_t) (200 - K - 1)], 0.0f);

    // A flat spectrum stays flat far from the top (the lowest partial continues below).
    std::array<float, 520> flat;
    flat.fill (2.0f);
    vozudeHarmonicBlur (flat.data(), 520, k, scratch);
    for (int s = 4; s < 520 - K; ++s)
        EXPECT_NEAR (flat[(size_t) s], 2.0f, 1.0e-5f) << s;
    EXPECT_LT (flat[519], 1.9f);

    // No blur: below five slots, or a kernel of one tap.
    std::array<float, 8> few { 1, 2, 3, 4, 5, 0, 0, 0 };
    vozudeHarmonicBlur (few.data(), 4, k, scratch);
    EXPECT_EQ (few[4], 5.0f);
    VozudeBlurKernel none;
    vozudeBuildBlurKernel (none, 0, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    vozudeHarmonicBlur (few.data(), 8, none, scratch);
    EXPECT_EQ (few[4], 5.0f);
    EXPECT_EQ (few[5], 0.0f);
}
} // namespace kelv::vozude

namespace kelv::vozude
{
TEST (VozudeSpectrumHelpers, TimeBlurRisesAndFallsAtItsOwnRatesAndMixes)
{
    VozudeTimeBlur blur;
    std::array<float, 8> A { 1, 1, 1, 1, 1, 1, 1, 1 }, out {};
    // First block: the state starts from silence and rises toward the amplitude.
    vozudeTimeBlur (blur, A.data(), 8, 0.5f, 0.9f, true, out.data());
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    vozudeTimeBlur (blur, A.data(), 8, 0.5f, 0.9f, false, out.data());
    EXPECT_FLOAT_EQ (out[0], 0.75f);
    // The amplitude drops: the state falls with the fall coefficient.
    A.fill (0.0f);
    vozudeTimeBlur (blur, A.data(), 8, 0.5f, 0.9f, false, out.data());
    EXPECT_FLOAT_EQ (out[3], 0.675f);
    // Off: the spectrum passes; on again later, the state is loaded with the amplitude.
    A.fill (2.0f);
    vozudeTimeBlur (blur, A.data(), 8, 0.0f, 0.0f, false, out.data());
    EXPECT_EQ (out, A);
    A.fill (4.0f);
    vozudeTimeBlur (blur, A.data(), 8, 0.5f, 0.9f, false, out.data());
    EXPECT_EQ (out, A);

    std::array<float, 4> a { 0, 1, 2, 3 }, b { 4, 4, 4, 4 }, w { 0, 0.5f, 1, 1 };
    auto mixed = a;
    vozudeBlurMix (mixed.data(), b.data(), 4, 0.5f, nullptr);
    EXPECT_EQ (mixed, (std::array<float, 4> { 2, 2.5f, 3, 3.5f }));
    mixed = a;
    vozudeBlurMix (mixed.data(), b.data(), 4, 1.0f, w.data());
    EXPECT_EQ (mixed, (std::array<float, 4> { 0, 2.5f, 4, 4 }));
    mixed = a;
    vozudeBlurMix (mixed.data(), b.data(), 4, 1.0f, nullptr);
    EXPECT_EQ (mixed, b);
}
} // namespace kelv::vozude
