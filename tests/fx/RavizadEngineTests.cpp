// The Ravizad band engine: band design (stages, widths, envelope times, silence hold), and blocks
// of real signals vocoded at several rates, in full and draft mode, split in any way.

#include "FxTestSignals.h"
#include "RavizadTestStates.h"

#include "fx/classic4/RavizadEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::ravizad;

namespace
{
std::vector<float> interleaved (const Stereo& s)
{
    std::vector<float> out (2 * s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        out[2 * i] = s.left[i];
        out[2 * i + 1] = s.right[i];
    }
    return out;
}

Stereo split (const std::vector<float>& v)
{
    Stereo s (v.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
    {
        s.left[i] = v[2 * i];
        s.right[i] = v[2 * i + 1];
    }
    return s;
}

Stereo sum (const Stereo& a, const Stereo& b)
{
    Stereo s = a;
    for (size_t i = 0; i < s.size(); ++i)
    {
        s.left[i] += b.left[i];
        s.right[i] += b.right[i];
    }
    return s;
}

/** Runs an engine over whole signals in blocks of `block` frames; `in` is the modulator. */
Stereo vocode (Engine& e, const Stereo& mod, const Stereo& car, int block)
{
    const auto m = interleaved (mod), c = interleaved (car);
    std::vector<float> out (m.size());
    for (size_t start = 0; start < mod.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, mod.size() - start);
        e.process (m.data() + 2 * start, m.data() + 2 * start, c.data() + 2 * start, out.data() + 2 * start, n);
    }
    return split (out);
}

std::unique_ptr<Engine> preparedEngine (const RavizadState& s, double rate, bool draft = false)
{
    auto e = createEngine();
    e->prepare (s, rate, 2048, draft);
    e->reset();
    e->raiseJump();
    return e;
}

Stereo carrierChord (double rate, size_t n)
{
    return sum (sum (sine (300.0, rate, n, 0.3f), sine (1000.0, rate, n, 0.3f)), sine (4000.0, rate, n, 0.3f));
}
} // namespace

TEST (RavizadEngineDesign, StagesOfOrderAndFlatness)
{
    auto s = ravizadNeutralState();
    s.bands = 5;
    s.order = 1;
    s.flatness = 0;
    auto e = preparedEngine (s, 48000.0);
    for (const auto& band : e->bandList())
    {
        const auto& set = band.sets[4];
        ASSERT_EQ (set.stageCount, 1);
        // Stage frequencies are kept at the rate the stage runs at.
        EXPECT_NEAR (set.stages[0].freq, std::min (set.freq / set.oversampling, 0.4 * 48000.0), 1e-3 * set.freq);
    }

    s.order = 4;
    s.flatness = 100;
    s.bands = 20;
    e = preparedEngine (s, 48000.0);
    const auto& set = e->bandList()[8].sets[4];
    ASSERT_EQ (set.stageCount, 4);
    EXPECT_NEAR (set.stages[0].bandWidth / set.stages[1].bandWidth, 4.0 / 11.0, 1e-5);
    EXPECT_NEAR (set.stages[3].bandWidth, set.stages[0].bandWidth, 1e-6);
    EXPECT_EQ (set.stages[1].bandWidth, set.stages[2].bandWidth);
    // The outer stages sit half a (full) stage width below and above the centre.
    const double sb = set.stages[1].bandWidth;
    EXPECT_NEAR (std::log2 (set.stages[0].freq / set.freq), -0.5 * sb, 1e-4);
    EXPECT_NEAR (std::log2 (set.stages[3].freq / set.freq), 0.5 * sb, 1e-4);
}

TEST (RavizadEngineDesign, SmootherStagesAndTimes)
{
    struct Case
    {
        double attackCurve, releaseCurve;
        int stages;
    };
    for (const auto& c : { Case { 1, 1, 2 }, Case { 0, 0, 2 }, Case { 2, 1, 2 }, Case { 3, 1, 4 }, Case { 1, 4, 4 }, Case { 1, 100, 8 } })
    {
        std::array<SmootherStage, 8> st {};
        const int n = designSmoother (st, 400.0, c.attackCurve, 800.0, c.releaseCurve);
        EXPECT_EQ (n, c.stages) << c.attackCurve << " " << c.releaseCurve;
        if (c.attackCurve <= 1 && c.releaseCurve <= 1) // curve 1: one effective stage, the second passes its input
        {
            EXPECT_NEAR (std::pow (st[0].attack, 400.0), 0.01, 1e-9);
            EXPECT_EQ (st[1].attack, 0.0);
            EXPECT_EQ (st[1].release, 0.0);
        }
    }
    // Release curve 4: four stages of R/2 each, reaching 1 % after R/2 samples.
    std::array<SmootherStage, 8> st {};
    ASSERT_EQ (designSmoother (st, 100.0, 1.0, 800.0, 4.0), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (std::pow (st[(size_t) i].release, 400.0), 0.01, 1e-9);
    EXPECT_EQ (st[1].attack, 0.0); // past the attack stages the input passes
}

TEST (RavizadEngineDesign, MinimumTimesAndSilenceHold)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto s = ravizadNeutralState();
        s.attack = 0;
        s.release = 0;
        auto e = preparedEngine (s, rate);
        // With minimum times on, no envelope is faster than 1/800 s: one attack stage at least that long.
        for (const auto& band : e->bandList())
        {
            const auto& sm = band.sets[4].smoother[0];
            EXPECT_GE (sm.attack, std::exp (-4.605170185988092 / (rate / 800.0)) - 1e-12);
        }
        EXPECT_NE (e->silenceHoldSamples(), Engine::never);
        EXPECT_GT (e->silenceHoldSamples(), (int) (0.5 * rate));

        s.noise = 100;
        EXPECT_EQ (preparedEngine (s, rate)->silenceHoldSamples(), Engine::never);
        s.noise = 0;
        s.carInput = -1;
        EXPECT_EQ (preparedEngine (s, rate)->silenceHoldSamples(), Engine::never);
    }
}

TEST (RavizadEngineDesign, HighBandsOversampleAndDraftLowBandsSlowDown)
{
    auto s = ravizadNeutralState();
    auto full = preparedEngine (s, 48000.0);
    EXPECT_EQ (full->bandList().back().sets[5].oversampling, 2);
    EXPECT_EQ (full->bandList().front().sets[5].oversampling, 1);
    for (const auto& band : full->bandList())
        EXPECT_EQ (band.shift, 0);
    auto draft = preparedEngine (s, 48000.0, true);
    EXPECT_EQ (draft->bandList().front().shift, 4);
    EXPECT_EQ (draft->bandList().back().shift, 0);
    EXPECT_EQ (draft->latency(), 16);
}

TEST (RavizadEngine, TheModulatorPicksItsBandOfTheCarrier)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (bool draft : { false, true })
        {
            auto e = preparedEngine (ravizadNeutralState(), rate, draft);
            const size_t n = (size_t) (rate * 0.5);
            const auto out = vocode (*e, sine (1000.0, rate, n, 0.5f), carrierChord (rate, n), 512);
            const size_t from = n / 2, to = n;
            const double at1k = toneLevel (out.left, 1000.0, rate, from, to);
            EXPECT_GT (at1k, 0.01) << rate;
            EXPECT_GT (db (at1k / toneLevel (out.left, 300.0, rate, from, to)), 30.0) << rate << " draft " << draft;
            EXPECT_GT (db (at1k / toneLevel (out.left, 4000.0, rate, from, to)), 30.0) << rate << " draft " << draft;
            EXPECT_NEAR (at1k, toneLevel (out.right, 1000.0, rate, from, to), 1e-6);

            // A silent modulator opens no band.
            auto quiet = preparedEngine (ravizadNeutralState(), rate, draft);
            const auto silent = vocode (*quiet, Stereo (n), carrierChord (rate, n), 512);
            EXPECT_LT (peak (silent.left), 1e-6);
        }
}

TEST (RavizadEngine, AnyBlockSplitGivesTheSameOutput)
{
    for (bool draft : { false, true })
    {
        auto s = ravizadNeutralState();
        s.unison = 2;
        s.carLevel = 6400;
        s.modLevel = 6400;
        s.toMod = s.fromConsonants = true;
        const double rate = 48000.0;
        const size_t n = 12000;
        const auto mod = noise (n, 3, 0.4f), car = carrierChord (rate, n);
        auto reference = preparedEngine (s, rate, draft);
        const auto expected = vocode (*reference, mod, car, 2048);
        for (int block : { 64, 256, 1000, 7 })
        {
            auto e = preparedEngine (s, rate, draft);
            const auto out = vocode (*e, mod, car, block);
            for (size_t i = 0; i < n; ++i)
                ASSERT_NEAR (out.left[i], expected.left[i], 1e-5) << "block " << block << " frame " << i << " draft " << draft;
        }
    }
}

TEST (RavizadEngine, DraftDelaysTheDryCarrierBySixteenFrames)
{
    auto s = ravizadNeutralState();
    s.carLevel = 12800; // unity
    s.carLp = 65536;    // no low-pass
    s.wet = 0;
    for (bool draft : { false, true })
        for (int block : { 7, 64, 1000 })
        {
            auto e = preparedEngine (s, 44100.0, draft);
            Stereo car (400);
            car.left[100] = car.right[100] = 1.0f;
            car.left[0] = car.right[0] = 0.5f;
            const auto out = vocode (*e, Stereo (400), car, block);
            const size_t delay = draft ? 16 : 0;
            EXPECT_EQ (out.left[100 + delay], 1.0f) << block;
            EXPECT_EQ (out.left[delay], 0.5f) << block;
            for (size_t i = 0; i < delay; ++i)
                EXPECT_EQ (out.left[i], 0.0f);
            EXPECT_EQ (onset (out.left, delay + 1, 1e-6f), 100 + delay) << block;
        }
}

TEST (RavizadEngine, SilenceGatePassesTheInsertSignal)
{
    auto s = ravizadNeutralState();
    auto e = preparedEngine (s, 48000.0);
    const int hold = e->silenceHoldSamples();
    const int block = 512;
    const auto own = sine (440.0, 48000.0, (size_t) block);
    const auto in = interleaved (own);
    std::vector<float> zeros (2 * block, 0.0f), out (2 * block);
    const auto loud = interleaved (carrierChord (48000.0, (size_t) block));
    const auto mod = interleaved (sine (1000.0, 48000.0, (size_t) block));
    // Right after a reset a silent block already passes; a block with signal arms the hold.
    e->process (in.data(), zeros.data(), zeros.data(), out.data(), block);
    EXPECT_EQ (out, in);
    e->process (in.data(), mod.data(), loud.data(), out.data(), block);
    int blocks = 0;
    // Silent modulator and carrier: the decaying tail until the hold runs out, then the insert's signal.
    for (; blocks * block < hold + 2 * block; ++blocks)
    {
        e->process (in.data(), zeros.data(), zeros.data(), out.data(), block);
        if ((blocks + 1) * block < hold)
            ASSERT_NE (out, in) << blocks;
    }
    EXPECT_EQ (out, in);
    // A block with signal vocodes again.
    e->process (in.data(), mod.data(), loud.data(), out.data(), block);
    EXPECT_NE (out, in);
}

TEST (RavizadEngine, FreezeHoldsTheEnvelopes)
{
    auto s = ravizadNeutralState();
    s.freeze = 1;
    auto e = preparedEngine (s, 48000.0);
    const size_t n = 9600;
    const auto out = vocode (*e, sine (1000.0, 48000.0, n), carrierChord (48000.0, n), 256);
    EXPECT_LT (peak (out.left), 1e-6); // the held values are 0 after a reset
}

TEST (RavizadEngine, NegativeBandOffsetNeverInvertsTheCarrier)
{
    auto s = ravizadNeutralState();
    s.curves[2] = ravizadFlatCurve (0.5 - 0.5 * std::log (1.0 + 1024.0 * 0.01) / std::log (1025.0)); // offset -0.01
    auto e = preparedEngine (s, 48000.0);
    const size_t n = 9600;
    // A quiet modulator stays under the offset: no band opens.
    auto out = vocode (*e, sine (1000.0, 48000.0, n, 1e-4f), carrierChord (48000.0, n), 256);
    EXPECT_LT (peak (out.left), 1e-6);
    e = preparedEngine (s, 48000.0);
    out = vocode (*e, sine (1000.0, 48000.0, n, 0.5f), carrierChord (48000.0, n), 256);
    EXPECT_GT (toneLevel (out.left, 1000.0, 48000.0, n / 2, n), 0.01);
}

TEST (RavizadEngine, RmsDetectionReadsASineLowerThanPeak)
{
    // RMS mode reads a steady band at 0.7071 of its peak; its gain base of 1.5 enters both the
    // analysis and the synthesis gains.
    auto s = ravizadNeutralState();
    const double rate = 48000.0;
    const size_t n = 24000;
    auto peakEngine = preparedEngine (s, rate);
    const auto viaPeak = vocode (*peakEngine, sine (1000.0, rate, n), carrierChord (rate, n), 256);
    s.holdRms = true;
    auto rmsEngine = preparedEngine (s, rate);
    const auto viaRms = vocode (*rmsEngine, sine (1000.0, rate, n), carrierChord (rate, n), 256);
    const double ratio = toneLevel (viaRms.left, 1000.0, rate, n / 2, n) / toneLevel (viaPeak.left, 1000.0, rate, n / 2, n);
    EXPECT_NEAR (ratio, 2.25 * 0.70710678, 0.05);
}

TEST (RavizadEngine, NoiseRestartsEveryBlock)
{
    auto s = ravizadNeutralState();
    s.noise = 12800;
    s.noiseHp = 0;
    const size_t n = 128;
    const auto mod = sine (3000.0, 48000.0, n, 0.5f);
    auto one = preparedEngine (s, 48000.0), two = preparedEngine (s, 48000.0);
    const auto whole = vocode (*one, mod, Stereo (n), 128);
    const auto halves = vocode (*two, mod, Stereo (n), 64);
    EXPECT_GT (peak (whole.left), 0.0);
    EXPECT_NE (whole.left, halves.left);
}

TEST (RavizadEngine, ConsonantDetectorPassesHissAndHoldsBackVowels)
{
    // Dry modulator only, multiplied by the zero-crossing envelope: busy signals pass, low tones not.
    auto s = ravizadNeutralState();
    s.wet = 0;
    s.modLevel = 12800;
    s.modHp = 0;
    s.toMod = s.fromConsonants = true;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const size_t n = (size_t) (rate * 0.3);
        struct Case
        {
            Stereo input;
            double lo, hi;
        };
        for (const auto& c : { Case { noise (n, 8, 0.3f), 0.5, 1.01 }, Case { sine (150.0, rate, n, 0.3f), 0.0, 0.01 } })
        {
            auto e = preparedEngine (s, rate);
            const auto out = vocode (*e, c.input, Stereo (n), 256);
            const double ratio = rms (out.left, n / 2) / rms (c.input.left, n / 2);
            EXPECT_GE (ratio, c.lo) << rate;
            EXPECT_LE (ratio, c.hi) << rate;
        }
        // Frozen, the zero-crossing measure is 0: nothing of the dry modulator remains.
        auto frozen = s;
        frozen.freeze = 1;
        auto e = preparedEngine (frozen, rate);
        EXPECT_LT (peak (vocode (*e, noise (n, 8, 0.3f), Stereo (n), 256).left), 1e-6);
    }
}

TEST (RavizadEngineDesign, UnisonVoicesSpreadPitchAndRotatePans)
{
    auto s = ravizadNeutralState();
    s.unison = 2;
    s.unisonPan = 128;
    s.unisonPitch = 500;
    auto e = preparedEngine (s, 48000.0);
    const double expected[2][3] = { { -0.5, 0.0, 0.5 }, { 0.0, 0.5, -0.5 } }; // [band][voice]
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k <= 2; ++k)
            EXPECT_NEAR (e->bandList()[(size_t) b].sets[(size_t) (4 - k)].pan, expected[b][k], 1e-6) << b << " " << k;
    // Voices 0 and 2 analyse half an octave below and above the band (pitch offsets -1 and 1).
    const auto& band = e->bandList()[20];
    EXPECT_NEAR (band.sets[4].ratio, std::pow (2.0, -0.5), 1e-9);
    EXPECT_NEAR (band.sets[3].ratio, 1.0, 1e-9);
    EXPECT_NEAR (band.sets[2].ratio, std::pow (2.0, 0.5), 1e-9);
}

TEST (RavizadEngineDesign, ShapingTableFollowsItsCurve)
{
    auto s = ravizadNeutralState();
    s.curves[12] = { { 0.0, 1.0 }, { 0.0, 1.0 } };
    auto e = preparedEngine (s, 48000.0);
    // Entry for envelope level x sits at position ln(1 + 2x)/ln 9 of the curve (0..4 maps to 0..1).
    for (double x : { 0.0, 0.1, 0.5, 1.0, 2.5, 4.0, 9.0 })
    {
        const double p = std::log (1.0 + 2.0 * std::min (x, 4.0)) / std::log (9.0);
        const double expected = ravizadCurveGain ((float) p) * 8191.75;
        EXPECT_NEAR (e->shapeLookup ((float) x), expected, 2.0 + 0.01 * expected) << x;
        EXPECT_EQ (e->shapeLookup ((float) -x), -e->shapeLookup ((float) x));
    }
    s.curves[12] = ravizadFlatCurve (0.5); // unity gain everywhere
    e = preparedEngine (s, 48000.0);
    EXPECT_EQ (e->shapeLookup (0.37f), 8192.0f);
}
