// The console strip's fitted voicing and 4K modes, its vocal mode and the classic auto make-up.

#include "SuiteChecks.h"

#include "fx/suites/mixsuite/ChannelBlock.h"
#include "fx/suites/mixsuite/MixParams.h"
#include "fx/suites/mixsuite/Strip.h"
#include "fx/suites/mixsuite/VoicingEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::mixsuite;
using namespace kelv::mixsuite::ridge;

namespace
{
auto makeVoicedStrip = [] { return createNativeEffect (EffectKind::ridgeStrip); };

double designGainDb (const VoicingSettings& s, double rate, double hz)
{
    VoicingDesign d;
    designVoicingSections (s, rate, d);
    double m = 1.0;
    for (int i = 0; i < 7; ++i)
        if (d.active[i])
            m *= sectionMagnitude (d.sections[i], 2.0 * dsp::pi * hz / rate);
    return 20.0 * std::log10 (m);
}

/** The frequency and gain of the response's extreme on a fine log sweep. */
std::pair<double, double> extremeOf (const VoicingSettings& s, double rate, double lo, double hi, bool boost)
{
    std::pair<double, double> best { lo, boost ? -1e9 : 1e9 };
    for (double f = lo; f <= hi; f *= 1.002)
    {
        const double g = designGainDb (s, rate, f);
        if (boost ? g > best.second : g < best.second)
            best = { f, g };
    }
    return best;
}

double stripToneDb (const EffectSlot& slot, double hz, double rate, float amplitude)
{
    return suiteToneGainDb (EffectKind::ridgeStrip, slot, hz, rate, amplitude);
}
} // namespace

TEST (MixStripVoicing, BandsReachTheirGainNearTheirKnobAtEveryRate)
{
    struct Case { int band; double hz, gainDb, q; bool bell; };
    const Case cases[] = {
        { 1, 1000.0, 12.0, 1.5, true }, { 1, 400.0, -9.3, 0.7, true }, { 2, 3000.0, -6.0, 2.5, true },
        { 2, 6000.0, 14.2, 1.0, true }, { 0, 120.0, 10.0, 1.0, true }, { 3, 5000.0, -8.0, 1.0, true },
    };
    for (const auto& c : cases)
    {
        VoicingSettings s;
        double* gains[4] = { &s.lfGainDb, &s.lmfGainDb, &s.hmfGainDb, &s.hfGainDb };
        *gains[c.band] = c.gainDb;
        if (c.band == 0) { s.lfHz = c.hz; s.lfBell = c.bell; }
        if (c.band == 1) { s.lmfKHz = c.hz / 1000.0; s.lmfQ = c.q; }
        if (c.band == 2) { s.hmfKHz = c.hz / 1000.0; s.hmfQ = c.q; }
        if (c.band == 3) { s.hfKHz = c.hz / 1000.0; s.hfBell = c.bell; }
        const auto reference = extremeOf (s, 48000.0, c.hz / 3.0, c.hz * 3.0, c.gainDb > 0.0);
        EXPECT_NEAR (reference.second, c.gainDb, 0.6) << c.band << " " << c.hz;
        EXPECT_NEAR (std::log2 (reference.first / c.hz), 0.0, 0.15) << c.band << " " << c.hz;
        for (double rate : { 44100.0, 96000.0 })
        {
            // Other rates reproduce the 48 kHz response.
            const auto other = extremeOf (s, rate, c.hz / 3.0, c.hz * 3.0, c.gainDb > 0.0);
            EXPECT_NEAR (other.second, reference.second, 0.15) << rate << " band " << c.band;
            EXPECT_NEAR (std::log2 (other.first / reference.first), 0.0, 0.02) << rate << " band " << c.band;
        }
        s.variant = 1;
        for (double rate : classicRates)
            EXPECT_NEAR (extremeOf (s, rate, c.hz / 3.0, c.hz * 3.0, c.gainDb > 0.0).second, c.gainDb, 2.0) << "4K " << rate << " band " << c.band;
    }
}

TEST (MixStripVoicing, ShelvesFiltersAndOffSwitches)
{
    VoicingSettings s;
    s.lfGainDb = 12.0;
    s.hfGainDb = -10.0;
    for (int variant : { 0, 1 })
    {
        s.variant = variant;
        for (double rate : classicRates)
        {
            EXPECT_NEAR (designGainDb (s, rate, 20.0), 12.0, 0.8) << variant << " " << rate;
            EXPECT_NEAR (designGainDb (s, rate, 20000.0 * rate / 48000.0 > 19000.0 ? 19000.0 : 15000.0), -10.0, 1.5) << variant << " " << rate;
        }
    }
    VoicingSettings tiny;
    tiny.lmfGainDb = 0.04; // rounds to 0.0 dB: the band is switched off
    VoicingDesign d;
    designVoicingSections (tiny, 48000.0, d);
    for (bool on : d.active)
        EXPECT_FALSE (on);

    // Third-order high-pass: a tone an octave below the corner loses about 18 dB more than one
    // far above it.
    VoicingSettings hp;
    hp.hpfHz = 100.0;
    for (double rate : classicRates)
    {
        EXPECT_NEAR (designGainDb (hp, rate, 5000.0), 0.0, 0.05) << rate;
        EXPECT_LT (designGainDb (hp, rate, 25.0), -30.0) << rate;
    }
    // 4K: the high-pass's Q at its corner (350 Hz knob -> 320.6 Hz, Q 0.726), and the low-pass
    // switched off at 15.9 kHz or more.
    VoicingSettings fourK;
    fourK.variant = 1;
    fourK.hpfHz = 350.0;
    for (double rate : classicRates)
        EXPECT_NEAR (designGainDb (fourK, rate, 320.6), 20.0 * std::log10 (0.726), 0.05) << rate;
    fourK.hpfHz = 0.0;
    fourK.lpfKHz = 16.0;
    designVoicingSections (fourK, 48000.0, d);
    EXPECT_FALSE (d.active[2]);
    fourK.lpfKHz = 5.0;
    // Q about 0.716 at the mapped corner, placed where an analog console has it at 48 kHz.
    const double corner = 48000.0 / dsp::pi * std::atan (dsp::pi * 6830.5 / 48000.0);
    for (double rate : classicRates)
        EXPECT_NEAR (designGainDb (fourK, rate, corner), -2.9, 0.1) << rate;
}

TEST (MixStripVoicing, CompressorModelsAtTheConsolesReferencePoints)
{
    VoicingSettings s;
    s.compThresholdDb = 10.0;
    s.ratio = 1.2;
    auto m = voicingCompModel (s);
    EXPECT_NEAR (m.kneeOffsetDb, -16.4329, 1e-4);
    EXPECT_NEAR (m.kneeWidthDb, 2.24688, 1e-4);
    EXPECT_NEAR (m.slope, 0.0222197, 1e-5);
    EXPECT_NEAR (m.makeupDb, 0.0, 1e-9);

    s.compThresholdDb = -10.0;
    s.ratio = 4.0;
    s.compReleaseS = 0.35;
    m = voicingCompModel (s);
    EXPECT_NEAR (m.kneeOffsetDb, -19.449, 1e-3);
    EXPECT_NEAR (m.slope, 2.13281, 1e-4);
    EXPECT_NEAR (m.makeupDb, 2.9801, 1e-4);
    EXPECT_NEAR (m.releaseAMs, 223.307, 1e-3);
    EXPECT_NEAR (m.releaseBMs, 66.5323, 1e-3);
    EXPECT_NEAR (m.weightB, 0.757915, 1e-6);
    EXPECT_NEAR (m.attackMs, 128.615, 1e-3);
    EXPECT_DOUBLE_EQ (m.detectorAttackMs, 0.021);

    s.ratio = 1.0; // no compression: slope and make-up scale to 0
    m = voicingCompModel (s);
    EXPECT_EQ (m.slope, 0.0);
    EXPECT_EQ (m.makeupDb, 0.0);
    EXPECT_EQ (voicingMakeupDb (-10.0, 1.0), 0.0);
    EXPECT_NEAR (voicingMakeupDb (-10.0, 4.0), 2.9801, 1e-4);

    VoicingSettings k;
    k.variant = 1;
    k.compThresholdDb = 0.0;
    k.ratio = 1e9;
    k.fastAttack = true;
    k.compReleaseS = 0.6;
    k.autoMakeup = true;
    k.makeupOffsetDb = 12.0;
    m = voicingCompModel (k);
    EXPECT_NEAR (m.kneeOffsetDb, -10.809, 1e-9);
    EXPECT_NEAR (m.kneeWidthDb, 1.83, 1e-9);
    EXPECT_NEAR (m.slope, 522.4, 1e-6);
    EXPECT_NEAR (m.makeupDb, 2.5128 + 0.313 * 12.0, 1e-6);
    EXPECT_NEAR (m.weightB, 0.88965, 1e-9);
    EXPECT_NEAR (m.releaseBMs, 49.563, 1e-9);
    EXPECT_NEAR (m.releaseAMs, 695.1, 1e-9);
    EXPECT_NEAR (m.attackMs, std::exp (4.6208 + 1.6279), 1e-6);
    k.autoMakeup = false;
    EXPECT_EQ (voicingCompModel (k).makeupDb, 0.0);
}

TEST (MixStripVoicing, StripPlaysTheVoicingAnd4KModes)
{
    for (double rate : classicRates)
    {
        // Flat settings pass the signal untouched.
        const auto input = noise (4000, 3);
        for (int mode : { 32, 70 })
        {
            const auto flat = renderFresh (makeVoicedStrip, slotWith (EffectKind::ridgeStrip, { { mode, 1.0f } }), input, rate, 256);
            if (mode == 32)
                for (size_t i = 0; i < input.size(); ++i)
                    ASSERT_EQ (flat.left[i], input.left[i]) << rate;
            else
                EXPECT_NEAR (db (rms (flat.left) / rms (input.left)), 0.0, 0.05) << rate;
        }

        // An infinite ratio at -20 dB holds a loud tone down and meters it.
        auto fx = makeVoicedStrip();
        fx->prepare (rate);
        auto loud = sine (1000.0, rate, (size_t) rate, 0.9f);
        render (*fx, loud, slotWith (EffectKind::ridgeStrip, { { 32, 1.0f }, { 17, 1.0f }, { 18, 0.0f } }).params.data());
        EXPECT_LT (db (peak (loud.left, loud.size() / 2)), -8.0) << rate;
        EXPECT_GT (fx->readout (0), 0.2f) << rate;

        // The gate closes on a tone far below its threshold by its full 40 dB range.
        const double quiet = 0.001;
        EXPECT_NEAR (stripToneDb (slotWith (EffectKind::ridgeStrip, { { 32, 1.0f }, { 21, 1.0f }, { 22, 0.75f } }), 1000.0, rate, (float) quiet), -40.0, 0.5) << rate;
        // The expander reduces the same tone by its slope, at most the range.
        const double expanded = stripToneDb (slotWith (EffectKind::ridgeStrip, { { 32, 1.0f }, { 21, 0.5f }, { 22, 0.75f }, { 25, 1.0f } }), 1000.0, rate, (float) quiet);
        EXPECT_NEAR (expanded, -20.0, 0.5) << rate;

        // The equaliser is heard: a +12 dB LMF bell at 1 kHz, and the editor's graph shows it.
        const auto bell = slotWith (EffectKind::ridgeStrip, { { 32, 1.0f }, { 6, 0.9f }, { 7, (float) (std::log (5.0) / std::log (12.5)) } });
        const double heard = stripToneDb (bell, 1000.0, rate, 0.01f);
        EXPECT_NEAR (heard, 12.0, 1.0) << rate;
        EXPECT_NEAR (stripEqCurve (bell.params.data(), rate, 1000.0), heard, 0.05) << rate;
    }

    // 4K noise with "Analog" and "Mic pre" is about -102 dBFS RMS.
    Stereo silence (48000);
    const auto hiss = renderFresh (makeVoicedStrip, slotWith (EffectKind::ridgeStrip, { { 70, 1.0f }, { 69, 1.0f }, { 72, 1.0f } }), silence, 48000.0, 512);
    EXPECT_NEAR (db (rms (hiss.left)), 10.0 * std::log10 (5.99e-11), 0.3);
    EXPECT_NE (hiss.left[100], hiss.right[100]);

    // "Input" moves in 0.1 dB steps: values 0.04 dB apart give the same gain.
    const auto in = noise (512, 9);
    const auto a = renderFresh (makeVoicedStrip, slotWith (EffectKind::ridgeStrip, { { 32, 1.0f }, { 0, 0.5f + 0.5f / 400.0f } }), in, 48000.0, 512);
    const auto b = renderFresh (makeVoicedStrip, slotWith (EffectKind::ridgeStrip, { { 32, 1.0f }, { 0, 0.5f + 0.9f / 400.0f } }), in, 48000.0, 512);
    EXPECT_EQ (a.left, b.left);

    for (int mode : { 32, 70 })
    {
        auto busy = slotWith (EffectKind::ridgeStrip, { { mode, 1.0f }, { 1, 0.3f }, { 2, 0.4f }, { 3, 0.8f }, { 9, 0.2f }, { 17, 0.6f }, { 18, 0.3f },
                                                        { 21, 0.5f }, { 27, 0.0f }, { 31, 0.5f }, { 72, 1.0f }, { 69, 1.0f }, { 75, 1.0f } });
        expectSameForAnySplit (makeVoicedStrip, busy, noise (6000, 4), 0.0f);
    }
}

TEST (MixStripVoicing, VocalModeLatencyAndChain)
{
    const double rate = 48000.0;
    struct Case { bool deEss, dePlos; int latency; };
    for (auto c : { Case { false, false, 0 }, Case { true, false, 48 }, Case { false, true, 480 }, Case { true, true, 528 } })
    {
        // A module that is off still delays the signal by its look-ahead.
        auto slot = slotWith (EffectKind::ridgeStrip, { { 34, 1.0f }, { 42, c.deEss ? 1.0f : 0.0f }, { 48, c.dePlos ? 1.0f : 0.0f } });
        auto fx = makeVoicedStrip();
        fx->prepare (rate);
        auto pulse = impulse (2048);
        render (*fx, pulse, slot.params.data(), 120.0, 2048);
        EXPECT_EQ (fx->latencySamples(), c.latency);
        EXPECT_EQ (suiteLargestAt (pulse.left), (size_t) c.latency);
        EXPECT_NEAR (pulse.left[(size_t) c.latency], 1.0f, 1e-6f);
    }
    // Leaving the vocal mode drops its latency.
    auto fx = makeVoicedStrip();
    fx->prepare (rate);
    Stereo block (256);
    render (*fx, block, slotWith (EffectKind::ridgeStrip, { { 34, 1.0f }, { 48, 1.0f } }).params.data());
    EXPECT_EQ (fx->latencySamples(), 480);
    render (*fx, block, slotWith (EffectKind::ridgeStrip, { { 48, 1.0f } }).params.data());
    EXPECT_EQ (fx->latencySamples(), 0);

    // The compander holds a loud tone down and meters it on lane 0.
    auto loud = sine (1000.0, rate, 48000, 0.9f);
    auto comp = makeVoicedStrip();
    comp->prepare (rate);
    render (*comp, loud, slotWith (EffectKind::ridgeStrip, { { 34, 1.0f }, { 59, 1.0f }, { 61, 0.5f }, { 62, 1.0f } }).params.data());
    EXPECT_LT (db (peak (loud.left, 40000)), -15.0);
    EXPECT_GT (comp->readout (0), 0.2f);
}

TEST (MixStripVoicing, ClassicAutoMakeupBorrowsTheVoicingModel)
{
    // A tone far below the threshold is not compressed: auto make-up lifts it by the model's figure.
    const double rate = 44100.0;
    const float threshold = 0.5f, ratio = 0.4f;
    const double plain = stripToneDb (slotWith (EffectKind::ridgeStrip, { { 17, ratio }, { 18, threshold } }), 1000.0, rate, 0.0001f);
    const double lifted = stripToneDb (slotWith (EffectKind::ridgeStrip, { { 17, ratio }, { 18, threshold }, { 68, 1.0f } }), 1000.0, rate, 0.0001f);
    const double t = compThresholdFromParam (threshold), r = ratioFromParam (ratio);
    EXPECT_GT (voicingMakeupDb (std::clamp (t + 18.0, -20.0, 10.0), r), 0.5);
    EXPECT_NEAR (lifted - plain, voicingMakeupDb (std::clamp (t + 18.0, -20.0, 10.0), r), 0.02);
    // Without a ratio there is nothing to make up.
    EXPECT_NEAR (stripToneDb (slotWith (EffectKind::ridgeStrip, { { 68, 1.0f } }), 1000.0, rate, 0.0001f), 0.0, 0.01);
}
