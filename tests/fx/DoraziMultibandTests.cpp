// The multiband processor: texts, band layout, band dynamics and the engine on rendered signals.

#include "DynamicsTestSignals.h"

#include "fx/EffectDescriptors.h"
#include "fx/dynamics/DynScales.h"
#include "fx/dynamics/PrismDynamics.h"
#include "fx/dynamics/PrismLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
constexpr auto doraziKind = EffectKind::prismMultiband;

/** Every band at unity: range 0 dB, level 0 dB. */
EffectSlot doraziUnity (std::initializer_list<std::pair<int, float>> more = {})
{
    auto slot = initEffectSlot (doraziKind);
    for (int b = 0; b < 6; ++b)
        slot.params[(size_t) dyn::prism::bandBase (b) + 2] = 0.5f;
    for (auto [i, v] : more)
        slot.params[(size_t) i] = v;
    return slot;
}
} // namespace

TEST (DoraziMultiband, DescriptorAndTexts)
{
    const auto& d = describeNativeEffect (doraziKind);
    ASSERT_EQ (d.params.size(), 156u);
    EXPECT_STREQ (d.params[72].name, "Crossover 4");
    EXPECT_STREQ (d.params[76].name, "Bands");
    using fxtest::TextCase;
    fxtest::expectTexts ({
        TextCase { doraziKind, 76, 0.0f, "1" },
        TextCase { doraziKind, 76, 0.1f, "2" },
        TextCase { doraziKind, 76, 1.0f, "6" },
        TextCase { doraziKind, 88, 0.25f, "50%" },
        TextCase { doraziKind, 88, 0.75f, "100%, 50% only" },
        TextCase { doraziKind, 150, 0.5f, "plug-in input" },
        TextCase { doraziKind, 150, 0.2f, "global" },
        TextCase { doraziKind, 85, 0.25f, "2x" },
        TextCase { doraziKind, 85, 0.24f, "Off" },
        TextCase { doraziKind, 0, 0.64f, "-18.0 dB" },
        TextCase { doraziKind, 2, 0.3f, "-12.0 dB" },
        TextCase { doraziKind, 57, 1.0f, "100%" },
        TextCase { doraziKind, 42, 0.82825947f, "6.00 kHz" },
        TextCase { doraziKind, 43, 0.5f, "24 dB/oct" },
        TextCase { doraziKind, 44, 0.0f, "off" },
        TextCase { doraziKind, 48, 1.0f, "20.0 ms" },
        TextCase { doraziKind, 79, 0.25f, "50% L" },
        TextCase { doraziKind, 84, 0.5f, "Dynamic Phase" },
        TextCase { doraziKind, 118, 0.0f, "global" },
        TextCase { doraziKind, 136, 0.5f, "24.0 dB/oct" },
    });
    auto slot = initEffectSlot (doraziKind);
    for (int i : { 40, 41, 42, 72, 73 })
        slot.params[(size_t) i] = 0.0f;
    const auto f = dyn::prism::crossoverFrequencies (slot.params.data());
    const double expected[] { 30.0, 31.5, 33.075, 34.72875, 36.4651875 };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (f[(size_t) i], expected[i], 1e-9);
}

TEST (DoraziMultiband, SplitAndFreeLayouts)
{
    auto slot = initEffectSlot (doraziKind);
    auto split = dyn::prism::computeBandLayout (slot.params.data());
    ASSERT_EQ (split.count, 4);
    EXPECT_NEAR (split.edges[0], 120.0, 0.01);
    EXPECT_NEAR (split.edges[1], 1000.0, 0.1);
    EXPECT_NEAR (split.edges[2], 6000.0, 0.5);
    EXPECT_EQ (split.bandLow[0], 0.0);
    EXPECT_EQ (split.bandHigh[3], 0.0);

    slot.params[123] = 1.0f; // free
    const auto free = dyn::prism::computeBandLayout (slot.params.data());
    EXPECT_EQ (free.count, 4);
    EXPECT_EQ (free.segmentBand[0], 0); // B1 reaches the bottom: no gap below it
    EXPECT_EQ (free.bandLow[0], 0.0);
    EXPECT_EQ (free.bandHigh[3], 0.0); // B4 open to the top

    // B2 starting below B1's high follows it without a gap.
    auto overlap = slot;
    overlap.params[125] = dyn::prism::paramFromFilterHz (80.0);
    const auto o = dyn::prism::computeBandLayout (overlap.params.data());
    EXPECT_EQ (o.bandSegment[1], o.bandSegment[0] + 1);
    EXPECT_NEAR (o.bandLow[1], o.bandHigh[0], 1e-9);

    // The smallest width of a band by revision.
    for (auto [revision, expectedHigh] : std::initializer_list<std::pair<float, double>> { { 0.0f, 1100.0 }, { 1.0f, 1741.1011265922482 } })
    {
        auto narrow = initEffectSlot (doraziKind);
        narrow.params[123] = 1.0f;
        narrow.params[76] = 0.0f; // one band
        narrow.params[124] = dyn::prism::paramFromFilterHz (1000.0);
        narrow.params[130] = dyn::prism::paramFromFilterHz (1100.0);
        narrow.params[155] = revision;
        const auto l = dyn::prism::computeBandLayout (narrow.params.data());
        EXPECT_NEAR (l.bandHigh[0], expectedHigh, 0.5) << revision;
        EXPECT_EQ (l.count, 3); // gap, band, gap
    }

    // A band open to the top leaves every later band out.
    auto open = slot;
    open.params[131] = 1.0f; // B2 high 30 kHz
    const auto t = dyn::prism::computeBandLayout (open.params.data());
    EXPECT_EQ (t.bandSegment[2], -1);
    EXPECT_EQ (t.bandSegment[3], -1);
}

TEST (DoraziMultiband, BandGainLaw)
{
    const auto slot = initEffectSlot (doraziKind);
    const float* p = slot.params.data();
    struct Case
    {
        double level;
        bool measured;
        double expected;
    };
    for (const auto& c : std::initializer_list<Case> { { -18.0, false, -2.33 }, { -6.0, false, -9.31 }, { -6.0, true, -8.86 }, { 30.0, false, -12.0 },
                                                       { 30.0, true, -12.0 }, { -60.0, false, 0.0 } })
        EXPECT_NEAR (dyn::prism::bandGainDb (p, 0, c.level, c.measured), c.expected, 0.01) << c.level << " " << c.measured;
    auto flat = slot;
    flat.params[2] = 0.5f;
    EXPECT_EQ (dyn::prism::bandGainDb (flat.params.data(), 0, 0.0, false), 0.0);
    auto upward = slot;
    upward.params[2] = 0.7f; // +12 dB
    EXPECT_NEAR (dyn::prism::bandGainDb (upward.params.data(), 0, -120.0, false), 12.0, 1e-5);
    const double times[7] { 1, 2, 4, 8, 16, 32, 64 };
    EXPECT_NEAR (dyn::prism::timeFromTable (times, 0.15f), std::sqrt (8.0), 1e-6);
}

TEST (DoraziMultiband, LatencyFollowsModeLookaheadAndOversampling)
{
    struct Case
    {
        float processing, lookahead, oversampling;
        int expected;
    };
    for (const auto& c : std::initializer_list<Case> { { 0.0f, 0.0f, 0.0f, 3072 }, { 0.5f, 0.0f, 0.0f, 0 }, { 0.5f, 0.5f, 0.0f, 441 },
                                                       { 1.0f, 0.5f, 0.5f, 441 + 55 }, { 0.0f, 0.0f, 1.0f, 3072 + 55 } })
    {
        const auto slot = doraziUnity ({ { 84, c.processing }, { 44, c.lookahead }, { 85, c.oversampling } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (44100.0);
        EXPECT_EQ (fx->latencySamples(), c.expected) << c.processing << " " << c.lookahead << " " << c.oversampling;
    }
}

TEST (DoraziMultiband, UnityBandsPassTheInputDelayedByTheLatency)
{
    for (float processing : { 0.0f, 0.5f })
        for (float lookahead : { 0.0f, 0.25f })
            for (double rate : classicRates)
            {
                const auto slot = doraziUnity ({ { 84, processing }, { 44, lookahead } });
                auto fx = createEffectForSlot (slot);
                fx->prepare (rate);
                const auto input = noise (12000, 2, 0.5f);
                auto s = input;
                render (*fx, s, slot.params.data(), 120.0, 1000);
                const auto latency = (size_t) fx->latencySamples();
                for (size_t i = latency; i < s.size(); ++i)
                    ASSERT_EQ (s.left[i], input.left[i - latency]) << rate << " mode " << processing << " at " << i;
            }
}

TEST (DoraziMultiband, MinimumPhaseKeepsTheLevelOfEveryTone)
{
    const auto slot = doraziUnity ({ { 84, 1.0f } });
    for (double hz : { 60.0, 500.0, 3000.0, 12000.0 })
    {
        const auto out = renderFresh (dynSlotMaker (slot), slot, sine (hz, 48000.0, 48000, 0.5f), 48000.0, 256);
        EXPECT_NEAR (db (toneLevel (out.left, hz, 48000.0, 24000, 48000) / 0.5), 0.0, 0.05) << hz;
    }
}

TEST (DoraziMultiband, SoloOutputsOnlyThatBand)
{
    for (float processing : { 0.0f, 0.5f, 1.0f })
    {
        const auto slot = doraziUnity ({ { 84, processing }, { 29, 1.0f } }); // solo B3: 1 .. 6 kHz
        for (auto [hz, inside] : std::initializer_list<std::pair<double, bool>> { { 2500.0, true }, { 80.0, false }, { 15000.0, false } })
        {
            const auto out = renderFresh (dynSlotMaker (slot), slot, sine (hz, 48000.0, 48000, 0.5f), 48000.0, 256);
            const double level = db (toneLevel (out.left, hz, 48000.0, 24000, 48000) / 0.5);
            if (inside)
                EXPECT_NEAR (level, 0.0, 0.5) << processing << " " << hz;
            else
                EXPECT_LT (level, -30.0) << processing << " " << hz;
        }
    }
}

TEST (DoraziMultiband, ALoudToneIsCompressedInItsBandOnly)
{
    // Linear phase and the classic detector: a -6 dBFS tone inside B3 is turned down by the band's
    // gain (its envelope in dB dips between the crests, so a little less than the law at -6 dB).
    const auto slot = fxtest::slotWith (doraziKind, { { 84, 0.0f }, { 154, 0.0f } });
    for (double rate : classicRates)
    {
        const auto out = renderFresh (dynSlotMaker (slot), slot, sine (2500.0, rate, (size_t) rate, 0.5f), rate, 256);
        const double level = db (toneLevel (out.left, 2500.0, rate, out.size() / 2, out.size()) / 0.5);
        EXPECT_LT (level, -7.5) << rate;
        EXPECT_GT (level, -9.31 - 0.1) << rate;
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = sine (2500.0, rate, (size_t) rate, 0.5f);
        render (*fx, s, slot.params.data());
        // Band 3's readout is the deepest gain of the block, a little below the tone's mean loss.
        EXPECT_LT (fx->readout (2) * 30.0, level) << rate;
        EXPECT_GT (fx->readout (2) * 30.0, level - 1.5) << rate;
        EXPECT_EQ (fx->readout (0), 0.0f) << rate;   // band 1 hears nothing
        EXPECT_NEAR (fx->readout (4), 0.5f, 1e-3);
    }
}

TEST (DoraziMultiband, SameOutputForAnyBlockSplit)
{
    for (float processing : { 0.0f, 0.5f, 1.0f })
        for (float oversampling : { 0.0f, 1.0f })
        {
            const auto slot = fxtest::slotWith (doraziKind, { { 84, processing }, { 85, oversampling }, { 44, 0.2f }, { 89, 0.8f }, { 100, 1.0f },
                                                             { 106, 0.3f }, { 78, 0.2f }, { 76, 1.0f } });
            expectSameForAnySplit (dynSlotMaker (slot), slot, noise (6000, 6, 0.7f), 1e-6f);
        }
}

#include "fx/dynamics/PrismBandFilter.h"

namespace
{
double doraziFilterDb (dyn::prism::BandFilter f, double w)
{
    std::complex<double> h = f.scale;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    for (int k = 0; k < f.sectionCount; ++k)
    {
        const auto& s = f.sections[k];
        h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
    }
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace

TEST (DoraziMultiband, DynamicBandFiltersShapeTheirBand)
{
    const double rate = 48000.0;
    auto warp = [rate] (double f) { return f > 0.0 ? std::tan (M_PI * f / rate) : 0.0; };
    auto w = [rate] (double f) { return 2.0 * M_PI * f / rate; };
    const double g = std::pow (10.0, -6.0 / 20.0);
    // Edges of order 2 or more: the response is M = (g − 1)·N + 1 with the Butterworth band shape N.
    struct Case
    {
        double low, high;
        int lowOrder, highOrder;
    };
    for (const auto& c : std::initializer_list<Case> { { 0, 500, 0, 4 }, { 500, 0, 4, 0 }, { 1000, 4000, 4, 4 }, { 1000, 8000, 2, 6 }, { 300, 900, 8, 2 } })
    {
        dyn::prism::BandFilter f;
        const double lowT = warp (c.low), highT = warp (c.high);
        dyn::prism::designBandFilter (f, lowT, highT, c.lowOrder, c.highOrder, g, true);
        const int nL = std::max (1, c.lowOrder / 2), nH = std::max (1, c.highOrder / 2);
        for (double hz : { 20.0, 200.0, 700.0, 2000.0, 6000.0, 15000.0 })
        {
            const double m = warp (hz);
            const double lowPart = highT > 0.0 ? 1.0 / (1.0 + std::pow (m / highT, 2.0 * nH)) : 1.0;
            const double r = lowT > 0.0 ? std::pow (m / lowT, 2.0 * nL) : 0.0;
            const double highPart = lowT > 0.0 ? r / (1.0 + r) : 1.0;
            const double expected = 20.0 * std::log10 ((g - 1.0) * lowPart * highPart + 1.0);
            EXPECT_NEAR (doraziFilterDb (f, w (hz)), expected, 0.05) << c.low << "-" << c.high << " at " << hz;
        }
    }
    // The 6 dB/oct path: a bottom band holds its gain at DC; a band with both edges first order is
    // 0 dB at DC and dips to 1 + (g − 1)·v² between its edges.
    dyn::prism::BandFilter bottom;
    dyn::prism::designBandFilter (bottom, 0.0, warp (500.0), 0, 1, g, true);
    EXPECT_NEAR (doraziFilterDb (bottom, 0.0), -6.0, 1e-9);
    dyn::prism::BandFilter both;
    dyn::prism::designBandFilter (both, warp (1000.0), warp (4000.0), 1, 1, g, true);
    EXPECT_NEAR (doraziFilterDb (both, 0.0), 0.0, 1e-9);
    const double v = std::sqrt (warp (4000.0) / warp (1000.0)) / (std::sqrt (warp (4000.0) / warp (1000.0)) + 1.0);
    EXPECT_NEAR (doraziFilterDb (both, w (rate / M_PI * std::atan (std::sqrt (warp (1000.0) * warp (4000.0))))),
                 20.0 * std::log10 (1.0 + (g - 1.0) * v * v), 0.05);
    // Mixed orders: 0 dB at DC, finite everywhere.
    dyn::prism::BandFilter mixed;
    dyn::prism::designBandFilter (mixed, warp (1000.0), warp (4000.0), 1, 4, g, true);
    EXPECT_NEAR (doraziFilterDb (mixed, 0.0), 0.0, 1e-9);
    EXPECT_TRUE (std::isfinite (doraziFilterDb (mixed, w (2000.0))));
    dyn::prism::BandFilter none;
    dyn::prism::designBandFilter (none, 0.0, 0.0, 0, 0, g, true);
    EXPECT_EQ (none.sectionCount, 0);
    EXPECT_NEAR (none.scale, g, 1e-12);
}

TEST (DoraziMultiband, MeasuredDynamicPhaseCompressesThroughBandFilters)
{
    // The default processing: a -6 dBFS tone in B3 comes out turned down by about its band gain.
    const auto slot = fxtest::slotWith (doraziKind, { { 154, 0.0f } });
    for (double rate : classicRates)
    {
        const auto out = renderFresh (dynSlotMaker (slot), slot, sine (2500.0, rate, (size_t) rate, 0.5f), rate, 256);
        const double level = db (toneLevel (out.left, 2500.0, rate, out.size() / 2, out.size()) / 0.5);
        EXPECT_LT (level, -7.0) << rate;
        EXPECT_GT (level, -9.5) << rate;
        // Far below the band nothing changes.
        const auto low = renderFresh (dynSlotMaker (slot), slot, sine (60.0, rate, (size_t) rate, 0.05f), rate, 256);
        EXPECT_NEAR (db (toneLevel (low.left, 60.0, rate, low.size() / 2, low.size()) / 0.05), 0.0, 0.3) << rate;
    }
}
