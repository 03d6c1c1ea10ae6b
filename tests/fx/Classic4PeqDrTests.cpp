// The parametric equaliser's DR modes: the state record and its readers, the band designs, and
// the engine measured on tones and impulses.

#include "ClassicFxChecks.h"

#include "fx/NativeParams.h"
#include "fx/core/ParametricEq.h"
#include "fx/core/PeqDrEngine.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using kelv::peqdr::EqState;

namespace
{
constexpr double peqPi = 3.141592653589793;

/** A state with one band of the given DR type code, everything else off. */
EqState peqOneBand (int style, int code, int freq, int gainCentiDb, int width, int order = 0, int quality = 0)
{
    EqState s;
    s.style = style;
    s.main = style == 2 ? 128 : 0;
    s.type[2] = code;
    s.freq[2] = freq;
    s.gain[2] = gainCentiDb;
    s.width[2] = width;
    s.order[2] = order;
    s.quality = quality;
    return s;
}

EffectSlot peqSlotOf (const EqState& s)
{
    auto slot = initEffectSlot (EffectKind::peq);
    s.toParams (slot.params.data());
    return slot;
}

/** Style-1 DR frequency of a frequency in Hz. */
int peqStyle1Freq (double hz) { return (int) std::lround (std::log (hz / 20.0) / std::log (1000.0) * 65536.0); }

std::vector<std::uint8_t> peqPut (std::vector<std::uint8_t> b, size_t at, std::int32_t v)
{
    std::memcpy (b.data() + at, &v, 4);
    return b;
}

double peqMeasuredGainDb (const EffectSlot& slot, double hz, double rate)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (hz, rate, (size_t) (rate * 0.6), 0.25f);
    render (*fx, s, slot.params.data(), 120.0, 300);
    return db (toneLevel (s.left, hz, rate, (size_t) (rate * 0.3), s.size()) / 0.25);
}
} // namespace

TEST (Classic4PeqDr, ModeSwitch)
{
    struct Case
    {
        float p36;
        int mode;
    };
    for (const auto c : { Case { 0.0f, 0 }, Case { 0.2f, 0 }, Case { 0.25f, 1 }, Case { 0.5f, 1 }, Case { 0.74f, 1 }, Case { 0.75f, 2 },
                          Case { 1.0f, 2 }, Case { -1.0f, 0 }, Case { 7.0f, 0 } })
    {
        float p[192] {};
        p[36] = c.p36;
        EXPECT_EQ (peqdr::modeOf (p), c.mode) << c.p36;
    }
}

TEST (Classic4PeqDr, Eq2StateReader)
{
    EXPECT_FALSE (peqdr::readEq2State (std::vector<std::uint8_t> (300, 0)).has_value());
    const auto plain = peqdr::readEq2State (std::vector<std::uint8_t> (301, 0));
    ASSERT_TRUE (plain.has_value());
    EXPECT_EQ (plain->style, 1);
    EXPECT_EQ (plain->mask, 127);
    EXPECT_EQ (plain->lpSize, 2);
    EXPECT_EQ (plain->lpCrossfade, 0);
    EXPECT_FALSE (plain->linear);

    std::vector<std::uint8_t> st (322, 0);
    st = peqPut (st, 4 + 8, -650);   // band 3 gain
    st = peqPut (st, 32 + 8, 30000); // band 3 freq
    st = peqPut (st, 60 + 8, 20000);
    st = peqPut (st, 88 + 8, 6);
    st = peqPut (st, 116 + 8, -2);
    st = peqPut (st, 144, 250);
    st = peqPut (st, 309, 9);  // clamped to 7
    st = peqPut (st, 313, -4); // clamped to 0
    st[317] = 3;
    st = peqPut (st, 318, 0x155);
    struct Case
    {
        std::int32_t version;
        std::uint32_t qualityWord;
        int quality, mask, lpSize;
        bool linear;
    };
    const Case cases[] = {
        { 4, 0, 0, 0x55, 7, true },        { 4, 1, 2, 0x55, 7, true },       { 4, 1 | (1 << 1), 3, 0x55, 7, true },
        { 4, 1 | (2 << 1), 0, 0x55, 7, true }, { 3, 1, 1, 127, 2, false }, { 3, 1 | (1 << 1), 3, 127, 2, false },
    };
    for (const auto& c : cases)
    {
        auto bytes = peqPut (peqPut (st, 0, c.version), 292, (std::int32_t) c.qualityWord);
        const auto s = peqdr::readEq2State (bytes);
        ASSERT_TRUE (s.has_value());
        EXPECT_EQ (s->quality, c.quality) << c.version << " " << c.qualityWord;
        EXPECT_EQ (s->mask, c.mask) << c.version;
        EXPECT_EQ (s->lpSize, c.lpSize) << c.version;
        EXPECT_EQ (s->linear, c.linear) << c.version;
        EXPECT_EQ (s->gain[2], -650);
        EXPECT_EQ (s->order[2], -2);
        EXPECT_EQ (s->main, 250);
        EXPECT_EQ (peqdr::readLinearPhaseSettings (bytes).first, c.lpSize);
    }
}

TEST (Classic4PeqDr, Eq1StateReader)
{
    EXPECT_FALSE (peqdr::readEq1State (std::vector<std::uint8_t> (111, 0)).has_value());
    for (size_t size : { (size_t) 112, (size_t) 115 })
    {
        const auto s = peqdr::readEq1State (std::vector<std::uint8_t> (size, 0));
        ASSERT_TRUE (s.has_value());
        EXPECT_EQ (s->style, 2);
        EXPECT_EQ (s->main, 128);
    }
    auto st = peqPut (std::vector<std::uint8_t> (116, 0), 112, 64);
    st = peqPut (st, 84 + 4, 5);
    st = peqPut (st, 28 + 4, 40000);
    const auto s = peqdr::readEq1State (st);
    EXPECT_EQ (s->main, 64);
    EXPECT_EQ (s->type[1], 5);
    EXPECT_EQ (s->freq[1], 40000);
    EXPECT_EQ (s->order[1], 0);
    EXPECT_EQ (s->quality, 0);

    // The DR import gives a slot in the matching mode.
    const auto slot = nativeSlotFromDrState ("Rurodi Parametric EQ", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::peq));
    EXPECT_EQ (peqdr::modeOf (slot->params.data()), 2);
    EXPECT_EQ (EqState::fromParams (slot->params.data()).freq[1], 40000);
    const auto slot2 = nativeSlotFromDrState ("Rurodi Parametric EQ 2", std::vector<std::uint8_t> (301, 0), 120.0);
    EXPECT_EQ (peqdr::modeOf (slot2->params.data()), 1);
}

TEST (Classic4PeqDr, StatesSurviveTheTripThroughParameters)
{
    unsigned seed = 9;
    for (int round = 0; round < 300; ++round)
    {
        const auto r = randomBytes (80, seed);
        auto at = [&r] (int i) { return (int) r[(size_t) i]; };
        EqState s;
        s.style = 1 + (round & 1);
        for (int b = 0; b < 7; ++b)
        {
            s.gain[b] = (at (b) * 14 % 3601) - 1800;
            s.freq[b] = at (7 + b) * 257;
            s.width[b] = at (14 + b) * 256;
            s.type[b] = at (21 + b) % 8;
            s.order[b] = s.style == 1 ? at (28 + b) % 7 - 3 : 0;
        }
        if (s.style == 1)
        {
            s.main = at (40) * 14 - 1800;
            s.lpSize = at (41) % 8;
            s.lpCrossfade = at (42) % 4;
        }
        else
            s.main = at (40);
        s.quality = at (43) % 4;
        s.linear = (at (44) & 1) != 0;
        s.mask = at (45) & 127;
        float p[192] {};
        s.toParams (p);
        EXPECT_EQ (EqState::fromParams (p), s) << round;
    }
}

TEST (Classic4PeqDr, MovedKnobsAreReExpressedInDrUnits)
{
    auto s = peqOneBand (2, 6, 30000, 600, 30000);
    s.main = 100;
    float p[192] {};
    s.toParams (p);
    p[4 * 2 + 1] = (float) natives::freqToParam (1000.0);
    p[28] = (float) natives::gainDbToParam (-6.0);
    const auto moved = EqState::fromParams (p);
    EXPECT_NEAR (peqdr::style2FrequencyHz (moved.freq[2]), 1000.0, 1.0);
    EXPECT_NEAR (20.0 * std::log10 (peqdr::mainGainStyle2 (moved.main)), -6.0, 0.1);
    // A frequency above the DR curve's top stops at 16 kHz.
    p[4 * 2 + 1] = 1.0f;
    EXPECT_EQ (EqState::fromParams (p).freq[2], 65536);
}

TEST (Classic4PeqDr, BandDesignRules)
{
    peqdr::Band band;
    peqdr::designBandOf (peqOneBand (1, 0, 30000, 600, 30000), 2, 48000.0, band);
    EXPECT_EQ (band.count, 0);
    EXPECT_EQ (band.active, 0);
    for (int code : { 5, 6, 7 })
    {
        peqdr::designBandOf (peqOneBand (1, code, 30000, 0, 30000), 2, 48000.0, band);
        EXPECT_EQ (band.active, 9600) << code;
        peqdr::designBandOf (peqOneBand (1, code, 30000, 1, 30000), 2, 48000.0, band);
        EXPECT_EQ (band.active, -1) << code;
    }

    // Order -3 low pass at 1 kHz: four sections with the steep table's Q factors.
    const int width = 20000;
    peqdr::designBandOf (peqOneBand (1, 1, peqStyle1Freq (1000.0), 0, width, -3), 2, 48000.0, band);
    ASSERT_EQ (band.count, 4);
    const double qBase = std::pow (1.0 - width / 65536.0, 3.0) * 9.9 + 0.1;
    const double factors[] = { 3.57645154, 1.14173281, 1.04471076, 0.65511858 };
    for (int i = 0; i < 4; ++i)
    {
        const auto& s = band.sections[i];
        const double alpha = (1.0 - s.a2) / (1.0 + s.a2);
        const double cw = -s.a1 / (1.0 + s.a2);
        const double q = std::sqrt (1.0 - cw * cw) / (2.0 * alpha);
        EXPECT_NEAR (q, 0.7071067811865476 * (float) std::pow (qBase, 0.25) * factors[i], 1e-3) << i;
    }

    // A peak at 20 kHz and 44.1 kHz is designed at 0.7 pi.
    peqdr::designBandOf (peqOneBand (1, 6, 65536, 600, 20000), 2, 44100.0, band);
    const auto& p = band.sections[0];
    EXPECT_NEAR (-p.a1 / (1.0 + p.a2), std::cos (0.7 * peqPi), 1e-6);

    // A matched peak of almost no gain is the identity.
    peqdr::Section s;
    peqdr::designMatchedSection (s, 7, 0.1, 1.0, 1.0005);
    EXPECT_EQ (s.b0, 1.0);
    EXPECT_EQ (s.a1, 0.0);

    // A flat state is 0 dB everywhere.
    EqState flat;
    for (double hz : { 0.5, 20.0, 1000.0, 22000.0, 90000.0 })
        EXPECT_EQ (peqdr::Engine::responseDb (flat, 48000.0, hz), 0.0) << hz;
}

TEST (Classic4PeqDr, MeasuredGainFollowsTheCurve)
{
    struct Case
    {
        int style, code, gain, width, order, quality;
        const char* what;
    };
    const Case cases[] = {
        { 1, 6, 1200, 20000, 0, 0, "peak" },
        { 1, 6, -900, 12000, -2, 0, "steep peak" },
        { 1, 5, 800, 30000, 1, 0, "gentle low shelf" },
        { 1, 7, -600, 30000, -1, 0, "steep high shelf" },
        { 1, 1, 0, 30000, -3, 0, "steep low pass" },
        { 1, 3, 0, 30000, 2, 0, "gentle high pass" },
        { 1, 2, 0, 20000, 0, 0, "band pass" },
        { 1, 4, 0, 20000, 0, 0, "notch" },
        { 1, 6, 1200, 20000, 0, 1, "peak, IIR oversampling" },
        { 1, 6, 1200, 20000, 0, 2, "peak, FIR oversampling" },
        { 1, 6, 1200, 20000, 0, 3, "matched peak" },
        { 1, 5, 800, 10000, 0, 3, "matched low shelf" },
        { 1, 7, -800, 10000, 0, 3, "matched high shelf" },
        { 1, 1, 0, 30000, 0, 3, "matched low pass" },
        { 1, 3, 0, 30000, 0, 3, "matched high pass" },
        { 1, 2, 0, 20000, 0, 3, "matched band pass" },
        { 1, 4, 0, 20000, 0, 3, "matched notch" },
        { 2, 6, 1200, 20000, 0, 0, "style 2 peak" },
        { 2, 5, -900, 30000, 0, 0, "style 2 low shelf" },
        { 2, 3, 0, 20000, 0, 0, "style 2 high pass" },
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const int freq = c.style == 1 ? peqStyle1Freq (1000.0) : 26000;
            const auto state = peqOneBand (c.style, c.code, freq, c.gain, c.width, c.order, c.quality);
            const auto slot = peqSlotOf (state);
            for (double hz : { 150.0, 700.0, 1000.0, 1500.0, 6000.0 })
            {
                const double expected = peqdr::Engine::responseDb (state, rate, hz);
                if (expected < -60.0)
                    continue;
                EXPECT_NEAR (peqMeasuredGainDb (slot, hz, rate), expected, 0.25) << c.what << " at " << hz << " Hz, " << rate;
            }
        }
}

TEST (Classic4PeqDr, MatchedDesignsFollowTheAnalogShapeNearNyquist)
{
    // The cookbook sections are squeezed towards Nyquist by the bilinear warp; the matched ones
    // keep the analog prototype's magnitude there.
    const double rate = 44100.0;
    const int width = 30000;
    const double q = 0.7071067811865476 * (std::pow (1.0 - width / 65536.0, 3.0) * 9.9 + 0.1);
    const double fc = 5000.0;
    for (double hz : { 10000.0, 15000.0, 20000.0 })
    {
        const double x = hz / fc;
        const double analogLowPass = -10.0 * std::log10 ((1.0 - x * x) * (1.0 - x * x) + x * x / (q * q));
        const auto matched = peqOneBand (1, 1, peqStyle1Freq (fc), 0, width, 0, 3);
        const auto cookbook = peqOneBand (1, 1, peqStyle1Freq (fc), 0, width, 0, 0);
        EXPECT_NEAR (peqdr::Engine::responseDb (matched, rate, hz), analogLowPass, 1.2) << hz;
        EXPECT_LT (peqdr::Engine::responseDb (cookbook, rate, hz), analogLowPass - 2.0) << hz;
    }
    // A matched peak at 12 kHz: the analog bell on both sides of its centre.
    const double f0 = 12000.0, gainDb = 9.0, bw = 0.1 + 4.9 * 20000.0 / 65536.0;
    const double qp = 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * bw)), A = std::pow (10.0, gainDb / 40.0);
    const auto peak = peqOneBand (1, 6, peqStyle1Freq (f0), 900, 20000, 0, 3);
    for (double hz : { 6000.0, 12000.0, 16000.0, 19000.0 })
    {
        const double x = hz / f0, d = (1.0 - x * x) * (1.0 - x * x);
        const double analog = 10.0 * std::log10 ((d + std::pow (x * A / qp, 2.0)) / (d + std::pow (x / (A * qp), 2.0)));
        EXPECT_NEAR (peqdr::Engine::responseDb (peak, rate, hz), analog, 0.75) << hz;
    }
    // Matched shelves reach their gain below and unity above (and are matched designs, not the
    // cookbook fallback), for both signs of the gain.
    for (int code : { 5, 7 })
        for (int gain : { 800, -800 })
        {
            const auto shelf = peqOneBand (1, code, peqStyle1Freq (1000.0), gain, 10000, 0, 3);
            const double low = peqdr::Engine::responseDb (shelf, rate, 20.0), high = peqdr::Engine::responseDb (shelf, rate, 20000.0);
            EXPECT_NEAR (code == 5 ? low : high, gain / 100.0, 0.2) << code << " " << gain;
            EXPECT_NEAR (code == 5 ? high : low, 0.0, 0.2) << code << " " << gain;
            peqdr::Band matchedBand, cookbookBand;
            peqdr::designBandOf (shelf, 2, rate, matchedBand);
            auto plain = shelf;
            plain.quality = 0;
            peqdr::designBandOf (plain, 2, rate, cookbookBand);
            EXPECT_GT (std::abs (matchedBand.sections[0].b1 - cookbookBand.sections[0].b1), 1e-6) << code << " " << gain;
        }
}

TEST (Classic4PeqDr, MainLevelAndBandMask)
{
    auto s = peqOneBand (1, 6, peqStyle1Freq (1000.0), 1200, 20000);
    s.main = -600;
    EXPECT_NEAR (peqMeasuredGainDb (peqSlotOf (s), 1000.0, 48000.0), 6.0, 0.1);
    s.mask = 127 & ~(1 << 2);
    EXPECT_NEAR (peqMeasuredGainDb (peqSlotOf (s), 1000.0, 48000.0), -6.0, 0.05);
    // Style 2 ignores quality, linear phase and the mask.
    auto two = peqOneBand (2, 6, 26000, 1200, 20000);
    two.main = 64;
    const double reference = peqMeasuredGainDb (peqSlotOf (two), 1000.0, 48000.0);
    two.quality = 2;
    two.linear = true;
    two.mask = 0;
    EXPECT_NEAR (peqMeasuredGainDb (peqSlotOf (two), 1000.0, 48000.0), reference, 1e-6);
    EXPECT_EQ (createEffectForSlot (peqSlotOf (two))->latencySamples(), 0);
}

TEST (Classic4PeqDr, LatencyMatchesTheImpulse)
{
    struct Case
    {
        int quality;
        bool linear;
        int lpSize;
        double rate;
        int latency;
    };
    const Case cases[] = {
        { 0, false, 2, 44100.0, 0 }, { 1, false, 2, 48000.0, 0 }, { 2, false, 2, 44100.0, 44 }, { 2, false, 2, 96000.0, 44 },
        { 0, true, 2, 44100.0, 1536 }, { 0, true, 2, 32000.0, 768 }, { 0, true, 2, 96000.0, 3072 }, { 0, true, 0, 48000.0, 384 },
    };
    for (const auto& c : cases)
    {
        EqState s;
        s.quality = c.quality;
        s.linear = c.linear;
        s.lpSize = c.lpSize;
        const auto slot = peqSlotOf (s);
        auto fx = createEffectForSlot (slot);
        fx->prepare (c.rate);
        EXPECT_EQ (fx->latencySamples(), c.latency) << c.quality << " " << c.linear << " " << c.rate;
        if (c.quality == 1)
            continue; // the IIR half-band is minimum-phase: its short delay is spread, and none is reported
        // The impulse comes after the linear stage's fade-in.
        const size_t at = (size_t) (c.rate * 0.3);
        auto sig = impulse (at + 8192, 1.0f, 1.0f, at);
        render (*fx, sig, slot.params.data(), 120.0, 256);
        size_t best = 0;
        for (size_t i = 0; i < sig.size(); ++i)
            if (std::abs (sig.left[i]) > std::abs (sig.left[best]))
                best = i;
        EXPECT_EQ ((int) (best - at), c.latency) << c.quality << " " << c.linear << " " << c.rate;
        EXPECT_NEAR (sig.left[best], 1.0, 0.1);
    }
}

TEST (Classic4PeqDr, SilenceTailAndSleep)
{
    auto s = peqOneBand (1, 6, peqStyle1Freq (1000.0), 1200, 20000);
    const auto slot = peqSlotOf (s);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto loud = sine (1000.0, 48000.0, 4800);
    render (*fx, loud, slot.params.data());
    // A fifth of a second of near-silence (and a chunk more) puts it to sleep: then the input
    // passes untouched.
    Stereo quiet (48000);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet.left[i] = quiet.right[i] = (i & 1) != 0 ? 5e-7f : -5e-7f;
    const auto input = quiet;
    render (*fx, quiet, slot.params.data(), 120.0, 512);
    for (size_t i = 24000; i < quiet.size(); ++i)
        ASSERT_EQ (quiet.left[i], input.left[i]) << i;
    // Waking up starts from cleared histories: the same as a fresh effect.
    auto again = sine (1000.0, 48000.0, 2048);
    auto fresh = again;
    render (*fx, again, slot.params.data(), 120.0, 512);
    auto reference = createEffectForSlot (slot);
    reference->prepare (48000.0);
    render (*reference, fresh, slot.params.data(), 120.0, 512);
    for (size_t i = 0; i < again.size(); ++i)
        ASSERT_NEAR (again.left[i], fresh.left[i], 1e-6) << i;
}

TEST (Classic4PeqDr, GainEditsKeepHistoriesTypeEditsClearThem)
{
    const double rate = 48000.0;
    auto s = peqOneBand (1, 6, peqStyle1Freq (200.0), 1200, 20000);
    auto slot = peqSlotOf (s);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto sig = sine (200.0, rate, 9600, 0.5f);
    auto jumpAfterEdit = [&] (const EffectSlot& edited) {
        // The edit lands on a crest of the tone, where a restart from zero histories shows most.
        fx->process (sig.left.data(), sig.right.data(), 4860, slot.params.data(), 120.0);
        fx->process (sig.left.data() + 4860, sig.right.data() + 4860, 4740, edited.params.data(), 120.0);
        return std::abs (sig.left[4860] - sig.left[4859]);
    };
    const double normalStep = 0.5 * 4.0 * twoPi * 200.0 / rate; // the largest step of the boosted tone
    auto gainEdit = s;
    gainEdit.gain[2] = 1100;
    EXPECT_LT (jumpAfterEdit (peqSlotOf (gainEdit)), normalStep * 1.2);
    fx->reset();
    sig = sine (200.0, rate, 9600, 0.5f);
    auto typeEdit = s;
    typeEdit.type[2] = 4; // notch: histories cleared, the filter restarts from zero
    EXPECT_GT (jumpAfterEdit (peqSlotOf (typeEdit)), normalStep * 1.2);
}

TEST (Classic4PeqDr, LinearPhaseCrossfadesAndFadesIn)
{
    const double rate = 44100.0;
    EqState s;
    s.linear = true;
    auto slot = peqSlotOf (s);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    const int latency = fx->latencySamples();
    auto sig = sine (1000.0, rate, (size_t) (rate * 0.8), 0.25f);
    auto boosted = s;
    boosted.type[2] = 6;
    boosted.freq[2] = peqStyle1Freq (1000.0);
    boosted.gain[2] = 1200;
    boosted.width[2] = 30000;
    const auto boostedSlot = peqSlotOf (boosted);
    const size_t change = (size_t) (rate * 0.4);
    for (size_t start = 0; start < sig.size(); start += 441)
        fx->process (sig.left.data() + start, sig.right.data() + start, 441,
                     start < change ? slot.params.data() : boostedSlot.params.data(), 120.0);
    auto level = [&] (double from, double to) {
        return db (toneLevel (sig.left, 1000.0, rate, (size_t) (rate * from), (size_t) (rate * to)) / 0.25);
    };
    const double lat = latency / rate;
    // Fade in from silence over 0.1 s, then flat; after the change 0.1 s of crossfade to +12 dB.
    EXPECT_LT (level (0.0, 0.02 + lat), -6.0);
    EXPECT_NEAR (level (0.2, 0.39), 0.0, 0.1);
    const double middle = level (0.44, 0.46);
    EXPECT_GT (middle, 2.0);
    EXPECT_LT (middle, 10.0);
    EXPECT_NEAR (level (0.6, 0.8), 12.0, 0.3);
}

TEST (Classic4PeqDr, SameOutputForAnySplitAndNoAllocation)
{
    const EffectMaker make = [] { return createNativeEffect (EffectKind::peq); };
    for (int quality : { 0, 1, 2, 3 })
    {
        const auto slot = peqSlotOf (peqOneBand (1, 6, peqStyle1Freq (2000.0), -900, 20000, -2, quality));
        expectSameForAnySplit (make, slot, noise (6000, 4), 1e-6f);
    }
    expectSameForAnySplit (make, peqSlotOf (peqOneBand (2, 5, 20000, 900, 20000)), noise (6000, 5), 1e-6f);

    for (bool linear : { false, true })
        for (int quality : { 0, 1, 2, 3 })
        {
            auto state = peqOneBand (1, 6, peqStyle1Freq (2000.0), -900, 20000, -2, quality);
            state.linear = linear;
            const auto slot = peqSlotOf (state);
            auto fx = createEffectForSlot (slot);
            fx->prepare (48000.0);
            auto sig = noise (8192, 6);
            kelv::test::countedAllocations = 0;
            kelv::test::countAllocationsOnThisThread (true);
            render (*fx, sig, slot.params.data(), 120.0, 512);
            fx->reset();
            render (*fx, sig, slot.params.data(), 120.0, 512);
            kelv::test::countAllocationsOnThisThread (false);
            EXPECT_EQ (kelv::test::countedAllocations.load(), 0) << linear << " " << quality;
        }
}

TEST (Classic4PeqDr, RandomStatesNeverLeaveInfinities)
{
    unsigned seed = 77;
    for (int round = 0; round < 200; ++round)
    {
        auto bytes = randomBytes ((size_t) (round * 3 % 400), seed);
        for (const auto& state : { peqdr::readEq2State (bytes), peqdr::readEq1State (bytes) })
        {
            if (! state)
                continue;
            auto slot = peqSlotOf (*state);
            slot.params[38] = 0.0f; // the linear stage is covered above; keep this loop quick
            auto fx = createEffectForSlot (slot);
            fx->prepare (44100.0);
            auto sig = noise (1024, (unsigned) round);
            render (*fx, sig, slot.params.data(), 120.0, 512);
            for (size_t i = 0; i < sig.size(); ++i)
                ASSERT_TRUE (std::isfinite (sig.left[i]) && std::isfinite (sig.right[i])) << round;
        }
    }
}
