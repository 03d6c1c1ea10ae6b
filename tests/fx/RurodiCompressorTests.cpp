// The Rurodi Compressor on real signals: static curve by type, the 64-frame peak guard, the DC
// high-pass, latency, side-chain, and its DR state reader.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/RurodiCompressor.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::drdyn;

namespace
{
using Bytes = std::vector<std::uint8_t>;

EffectSlot compressorSlot (int threshold, int ratio, int type = 0, int gain = 0)
{
    CompressorState s;
    s.threshold = threshold;
    s.ratio = ratio;
    s.type = type;
    s.gain = gain;
    s.lookahead = true;
    auto slot = initEffectSlot (EffectKind::rurodiCompressor);
    const auto p = compressorParamsFromState (s);
    std::copy (p.begin(), p.end(), slot.params.begin());
    return slot;
}

/** Renders with a side-chain that holds a constant level, so the detector sits still. */
Stereo renderWithSteadyDetector (const EffectSlot& slot, Stereo s, float detectorLevel, double rate)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    std::vector<float> side (256, detectorLevel);
    for (size_t start = 0; start < s.size(); start += 256)
    {
        const int n = (int) std::min<size_t> (256, s.size() - start);
        fx->setSidechain (side.data(), side.data());
        fx->process (s.left.data() + start, s.right.data() + start, n, slot.params.data(), 120.0);
    }
    return s;
}

} // namespace

TEST (RurodiCompressor, StaticCurveOfTheTypes)
{
    // Threshold -20 dB (0.1), ratio 4:1.
    const double below = 1.0, hard = std::pow (5.0, 0.25 - 1.0);
    const double vintageFloor = std::exp (1.25 * std::pow (4.0, 0.25) * (0.25 - 1.0)); // flat above the vintage knee
    struct Case
    {
        int type;
        float level;
        double gain;
    } cases[] = {
        { 0, 0.5f, hard },   // "Hard": (level / threshold)^(1/ratio - 1)
        { 0, 0.09f, below }, // below the threshold
        { 1, 0.5f, hard },   // "Medium" above its 6 dB knee
        { 3, 0.05f, 0.0 },   // "Soft": its 15 dB knee already reduces a level below the threshold
        { 3, 0.017f, below }, // below the knee
        { 4, 0.5f, hard },   // program-dependent release changes nothing steady
        { 2, 1.5f, vintageFloor },
        { 6, 2.0f, vintageFloor },
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto out = renderWithSteadyDetector (compressorSlot (-200, 40, c.type), sine (1000.0, rate, (size_t) rate, 0.1f), c.level, rate);
            const double measured = rms (out.left, out.size() / 2) / (0.1 / std::sqrt (2.0));
            if (c.gain == 0.0)
            {
                EXPECT_GT (measured, 0.85) << rate;
                EXPECT_LT (measured, 0.95) << rate;
            }
            else
                EXPECT_NEAR (measured, c.gain, 0.003) << rate << " type " << c.type << " level " << c.level;
        }
}

TEST (RurodiCompressor, UnityRatioOnlyFiltersAndDelays)
{
    for (double rate : classicRates)
    {
        const auto slot = compressorSlot (0, 10);
        auto fx = createEffectForSlot (slot);
        const auto input = sine (1000.0, rate, 8192);
        auto out = input;
        fx->prepare (rate);
        render (*fx, out, slot.params.data());
        EXPECT_EQ (fx->latencySamples(), compressorDelayFrames);
        double worst = 0.0;
        for (size_t i = 2000; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out.left[i] - input.left[i - compressorDelayFrames]));
        EXPECT_LT (worst, 0.5 * 3.0 * 2.0 * 3.141592653589793 / 1000.0 + 1e-4) << rate; // the 3 Hz high-pass's phase
        EXPECT_NEAR (db (rms (out.left, 2000) / rms (input.left, 2000)), 0.0, 0.01);

        // Look-ahead off reports no latency; the audio path keeps its 64 frames.
        auto off = slot;
        off.params[6] = 0.0f;
        auto fx2 = createEffectForSlot (off);
        fx2->prepare (rate);
        auto s = impulse (512, 0.5f, 0.5f, 10);
        render (*fx2, s, off.params.data());
        EXPECT_EQ (fx2->latencySamples(), 0);
        EXPECT_EQ (onset (s.left, 0, 0.25f), 10u + compressorDelayFrames);
    }
}

TEST (RurodiCompressor, PeakGuardRampsUnderFullScale)
{
    const double rate = 48000.0;
    const auto slot = compressorSlot (0, 10);
    auto input = sine (440.0, rate, 48000, 0.5f);
    const size_t at = 10000;
    input.left[at] = input.right[at] = 2.0f;
    auto out = input;
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    render (*fx, out, slot.params.data());

    const size_t peakOut = at + compressorDelayFrames;
    EXPECT_NEAR (out.left[peakOut], 0.9885531f, 2e-3f);
    EXPECT_LE (peak (out.left), 0.9886);
    // The applied gain (output over delayed input) moves smoothly: at most the ramp's steepest
    // step of 1.5 / 64 of the reduction per frame.
    double steepest = 0.0;
    for (size_t i = at - 200; i < at + 300; ++i)
    {
        const float a = input.left[i - 1 - compressorDelayFrames], b = input.left[i - compressorDelayFrames];
        if (std::abs (a) < 0.3f || std::abs (b) < 0.3f || i == peakOut || i == peakOut + 1)
            continue;
        steepest = std::max (steepest, (double) std::abs (out.left[i] / b - out.left[i - 1] / a));
    }
    EXPECT_LT (steepest, 1.5 / 64.0 * 0.51 * 2.0);
    // Held low right after the peak, recovered a second later.
    EXPECT_LT (rms (out.left, peakOut + 1, peakOut + 60) / (0.5 / std::sqrt (2.0)), 0.6);
    EXPECT_NEAR (rms (out.left, 40000) / (0.5 / std::sqrt (2.0)), 1.0, 0.01);
}

TEST (RurodiCompressor, RemovesDcOffset)
{
    const double rate = 44100.0;
    const auto slot = compressorSlot (0, 10);
    auto s = sine (200.0, rate, 88200, 0.3f);
    for (size_t i = 0; i < s.size(); ++i)
        s.left[i] += 0.4f;
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    render (*fx, s, slot.params.data());
    double mean = 0.0;
    for (size_t i = 66150; i < s.size(); ++i)
        mean += s.left[i];
    EXPECT_NEAR (mean / (double) (s.size() - 66150), 0.0, 1e-3);
}

TEST (RurodiCompressor, SidechainActsForItsBlockOnly)
{
    const double rate = 48000.0;
    const auto slot = compressorSlot (-200, 100);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto main = sine (500.0, rate, 96000, 0.05f); // below the threshold on its own
    std::vector<float> loud (480, 0.8f);
    for (size_t start = 0; start < main.size(); start += 480)
    {
        if (start < 48000)
            fx->setSidechain (loud.data(), loud.data());
        fx->process (main.left.data() + start, main.right.data() + start, 480, slot.params.data(), 120.0);
    }
    const double in = 0.05 / std::sqrt (2.0);
    EXPECT_NEAR (db (rms (main.left, 24000, 47000) / in), 0.9 * -18.06, 0.5); // (0.8 / 0.1)^(0.1 - 1)
    EXPECT_NEAR (db (rms (main.left, 80000) / in), 0.0, 0.1);
}

TEST (RurodiCompressor, SameOutputForAnyBlockSplit)
{
    auto input = noise (20000, 3, 0.9f);
    for (int i = 5000; i < 5010; ++i)
        input.left[(size_t) i] = 1.8f;
    for (int type : { 0, 2, 5, 7 })
        expectSameForAnySplit ([] { return createRurodiCompressorEffect(); }, compressorSlot (-250, 60, type, 60), input);
}

TEST (RurodiCompressor, StateReaderAndTexts)
{
    Bytes st (28, 0);
    classic5PutI32 (st, 0, 3);
    classic5PutI32 (st, 4, -900); // clamped to -600
    classic5PutI32 (st, 8, 40);
    classic5PutI32 (st, 12, 50);
    classic5PutI32 (st, 16, 250);
    classic5PutI32 (st, 20, 0); // clamped to 1
    classic5PutI32 (st, 24, 9); // clamped to 7
    EXPECT_FALSE (parseCompressorState (Bytes (st.begin(), st.end() - 1)).has_value());
    const auto s = parseCompressorState (st);
    ASSERT_TRUE (s.has_value());
    EXPECT_FALSE (s->lookahead);
    EXPECT_EQ (s->threshold, -600);
    EXPECT_EQ (s->release, 1);
    EXPECT_EQ (s->type, 7);
    auto withBit = st;
    withBit.resize (32, 0);
    withBit[28] = 1;
    EXPECT_TRUE (parseCompressorState (withBit)->lookahead);
    auto v4 = st;
    classic5PutI32 (v4, 0, 4);
    EXPECT_FALSE (parseCompressorState (v4).has_value());

    const auto slot = nativeSlotFromDrState ("rurodi COMPRESSOR", withBit, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiCompressor));
    const float expected[] = { 0.0f, 36.0f / 296.0f, 350.0f / 600.0f, 250.0f / 4000.0f, 0.0f, 1.0f, 1.0f };
    for (int i = 0; i < compressorParamCount; ++i)
        EXPECT_FLOAT_EQ (slot->params[(size_t) i], expected[i]) << i;

    const auto defaults = initEffectSlot (EffectKind::rurodiCompressor);
    const char* texts[] = { "+0.0 dB", "1.0:1", "+0.0 dB", "15.0 ms", "200 ms", "Hard", "on" };
    for (int i = 0; i < compressorParamCount; ++i)
        EXPECT_EQ (formatNativeParam (EffectKind::rurodiCompressor, (std::uint32_t) i, defaults.params[(size_t) i], 120.0), texts[i]) << i;
    EXPECT_EQ (formatCompressorParam (5, 6.0f / 7.0f), "Vintage/R");
    EXPECT_EQ (formatCompressorParam (7, 1.0f), "");
    EXPECT_EQ (compressorParamName (6), "Look-ahead");
    EXPECT_EQ (compressorParamName (7), "");

    unsigned seed = 28;
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = randomBytes (seed % 48, seed);
        if (round & 1 && bytes.size() >= 4)
            classic5PutI32 (bytes, 0, (std::int32_t) (seed % 5));
        if (const auto parsed = parseCompressorState (bytes))
        {
            for (float p : compressorParamsFromState (*parsed))
                ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
        }
    }
}
