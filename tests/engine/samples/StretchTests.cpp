#include "engine/samples/AttackRestore.h"
#include "engine/samples/HalfBinRealFft.h"
#include "engine/samples/OnsetDetector.h"
#include "engine/samples/SampleStretch.h"
#include "engine/samples/StretchEngine.h"
#include "tests/engine/samples/AllocationTrap.h"
#include "tests/engine/samples/SampleTestUtils.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;

namespace
{
std::vector<std::complex<float>> forward (int n, const std::vector<float>& x)
{
    HalfBinRealFft fft;
    fft.resize (n);
    std::vector<std::complex<float>> spectrum ((size_t) n / 2);
    fft.forward (x.data(), spectrum.data());
    return spectrum;
}

/** Dominant frequency by a fine DFT scan around a guess. */
double peakFrequency (const float* x, int n, double rate, double around)
{
    double best = 0.0, bestF = 0.0;
    for (double f = around * 0.95; f <= around * 1.05; f += around * 0.001)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / n);
            re += w * x[i] * std::cos (2.0 * M_PI * f * i / rate);
            im -= w * x[i] * std::sin (2.0 * M_PI * f * i / rate);
        }
        const double mag = re * re + im * im;
        if (mag > best)
        {
            best = mag;
            bestF = f;
        }
    }
    return bestF;
}
} // namespace

TEST (StretchFft, MatchesTheHalfBinDftForEveryOddPart)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int n : { 4, 8, 24, 40, 64, 384, 320, 512 })
    {
        SCOPED_TRACE (n);
        std::vector<float> x ((size_t) n);
        for (auto& v : x)
            v = dist (rng);
        const auto spectrum = forward (n, x);
        for (int k = 0; k < n / 2; ++k)
        {
            std::complex<double> expected;
            for (int t = 0; t < n; ++t)
                expected += (double) x[(size_t) t] * std::polar (1.0, -2.0 * M_PI * t * (k + 0.5) / n);
            EXPECT_NEAR (spectrum[(size_t) k].real(), expected.real(), 1e-3 * n);
            EXPECT_NEAR (spectrum[(size_t) k].imag(), expected.imag(), 1e-3 * n);
        }
        HalfBinRealFft fft;
        fft.resize (n);
        std::vector<float> back ((size_t) n);
        fft.inverse (spectrum.data(), back.data());
        for (int t = 0; t < n; ++t)
            EXPECT_NEAR (back[(size_t) t], n * x[(size_t) t], 1e-3 * n);
    }
}

TEST (StretchFft, PlansAndImpulses)
{
    SplitFft plan;
    plan.resize (3072);
    EXPECT_EQ (plan.powerPart, 1024);
    EXPECT_EQ (plan.oddPart, 3);
    ASSERT_EQ (plan.steps.size(), 6u);
    EXPECT_EQ (plan.steps[2].kind, SplitFft::StepKind::row);
    EXPECT_EQ (plan.steps[3].value, 2048u);
    plan.resize (4096);
    ASSERT_EQ (plan.steps.size(), 1u);
    EXPECT_EQ (plan.steps[0].kind, SplitFft::StepKind::whole);

    std::vector<float> impulse (512, 0.0f);
    impulse[0] = 1.0f;
    for (auto& bin : forward (512, impulse))
        EXPECT_NEAR (std::abs (bin - std::complex<float> (1.0f, 0.0f)), 0.0f, 1e-5f);
    std::fill (impulse.begin(), impulse.end(), 0.0f);
    impulse[256] = 1.0f;
    const auto half = forward (512, impulse);
    EXPECT_NEAR (half[0].imag(), -1.0f, 1e-4f);
    EXPECT_NEAR (half[1].imag(), 1.0f, 1e-4f);
}

TEST (StretchStft, SizesAndWindows)
{
    struct Case
    {
        int block, n;
    };
    // At least an eighth of the block is padding: 4800 and 9600 no longer fit 5120 and 10240,
    // and a power of two is no longer its own size.
    for (auto c : { Case { 4410, 5120 }, Case { 3528, 4096 }, Case { 4800, 6144 }, Case { 5292, 6144 }, Case { 2646, 3072 },
                    Case { 9600, 12288 }, Case { 2205, 2560 }, Case { 1000, 1280 }, Case { 100, 128 }, Case { 17, 32 }, Case { 1, 4 },
                    Case { 4, 4 }, Case { 3200, 4096 }, Case { 3840, 5120 }, Case { 5760, 8192 }, Case { 4096, 5120 } })
    {
        EXPECT_EQ (StretchStft::fftSizeFor (c.block), c.n) << c.block;
        EXPECT_GE (c.n, c.block + c.block / 8) << c.block;
    }

    StretchStft stft;
    stft.configure (1, 1, 4410, 1104);
    stft.applyInterval (1103);
    EXPECT_EQ (stft.analysisOffset, 2205);
    EXPECT_EQ (stft.inputRingLength, 4410 + 1104);
    stft.configure (1, 1, 2205, 552);
    stft.applyInterval (551);
    EXPECT_EQ (stft.synthesisOffset, 1101);

    stft.configure (1, 1, 4800, 1201);
    stft.applyInterval (1200);
    for (int i = 0; i < 1200; i += 97)
    {
        double s = 0.0;
        for (int k = i; k < 4800; k += 1200)
            s += (double) stft.synthesisWindow[(size_t) k] * stft.synthesisWindow[(size_t) k];
        EXPECT_NEAR (s, 1.0, 1e-5);
    }
    stft.reset (0.1f);
    EXPECT_EQ (stft.outputPos, 1200);
    EXPECT_EQ (stft.windowSum[5], 1e-30f);
}

TEST (StretchEngine, StretchAllKeepsLengthAlignmentAndRefusesShortInput)
{
    StretchEngine engine;
    engine.setup (1, 2646, 441);
    const int outCount = 30000, inCount = 15000;
    std::vector<float> in ((size_t) inCount, 0.0f), out ((size_t) outCount, 1.0f);
    for (int i = 0; i < 200; ++i)
        in[(size_t) i] = std::sin (i * 0.3f);
    const float* ip[] = { in.data() };
    float* op[] = { out.data() };
    int shortInput = 1;
    while (shortInput != engine.alignLength ((float) shortInput / outCount) - 1)
        ++shortInput;
    EXPECT_FALSE (engine.stretchAll (ip, shortInput, op, outCount));
    for (auto v : out)
        ASSERT_EQ (v, 0.0f);

    EXPECT_TRUE (engine.stretchAll (ip, inCount, op, outCount));
    // The burst at input frame 0 starts at output frame 0, not after the engine's delays.
    EXPECT_GT (test::rms (out.data(), 400), 0.1);
    EXPECT_LT (test::rms (out.data() + 3000, 20000), 0.01);
}

TEST (StretchEngine, SilenceIsPassedThroughAfterTwoBlocks)
{
    StretchEngine engine;
    engine.setup (1, 400, 100);
    std::vector<float> zeros (300, 0.0f), out (600, 1.0f);
    const float* ip[] = { zeros.data() };
    float* op[] = { out.data() };
    for (int i = 0; i < 3; ++i)
        engine.processSamples (ip, 300, op, 300);
    EXPECT_EQ (engine.silentSamples, 900u);
    EXPECT_TRUE (engine.silenceFresh);
    engine.processSamples (ip, 300, op, 600);
    EXPECT_FALSE (engine.silenceFresh);
    for (auto v : out)
        EXPECT_EQ (v, 0.0f);
}

TEST (StretchEngine, BlockDecisionsFollowTheSpeedOfEachCall)
{
    // Hop 441: equal runs advance one hop a block, a doubled output half a hop, no input none.
    StretchEngine engine;
    engine.setup (1, 2646, 441);
    std::vector<float> in (882), out (1764);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.3f * std::sin ((float) i * 0.05f);
    const float* ip[] = { in.data() };
    float* op[] = { out.data() };

    engine.processSamples (ip, 441, op, 441);
    EXPECT_TRUE (engine.freshSpectrum); // first block: interval 1
    EXPECT_TRUE (engine.reanalysePrevious);
    EXPECT_EQ (engine.localStretch, 441.0f);
    for (int i = 0; i < 3; ++i)
    {
        engine.processSamples (ip, 441, op, 441);
        EXPECT_TRUE (engine.freshSpectrum);
        EXPECT_FALSE (engine.reanalysePrevious);
        EXPECT_EQ (engine.localStretch, 1.0f);
    }
    for (int i = 0; i < 3; ++i)
    {
        engine.processSamples (ip, 441, op, 882);
        EXPECT_TRUE (engine.reanalysePrevious);
        EXPECT_NEAR (engine.localStretch, 2.0f, 0.01f);
    }
    engine.processSamples (ip, 0, op, 882);
    EXPECT_FALSE (engine.freshSpectrum);
    for (auto v : out)
        ASSERT_TRUE (std::isfinite (v));

    // Priming at rate 0 makes the next block seek with the largest stretch.
    engine.primeInput (ip, 100, 0.0);
    EXPECT_EQ (engine.seekStretch, 441.0f);
    engine.processSamples (ip, 441, op, 441);
    EXPECT_TRUE (engine.freshSpectrum);
    EXPECT_TRUE (engine.reanalysePrevious);
    EXPECT_EQ (engine.localStretch, 441.0f);
    EXPECT_FALSE (engine.seekPending);
}

TEST (StretchEngine, PhaseJitterOnlyAboveTwiceTheLengthAndSilenceStaysSilent)
{
    // Hop 440 with twice as much output gives input intervals of exactly 220.
    StretchEngine engine;
    engine.setup (2, 2640, 440);
    std::vector<float> left (440, 0.0f), right (440, 0.0f), outL (1320, 1.0f), outR (1320, 1.0f);
    const float* ip[] = { left.data(), right.data() };
    float* op[] = { outL.data(), outR.data() };
    // Silence before the pass-through starts is processed: zero energies divide nothing.
    engine.processSamples (ip, 440, op, 1320);
    for (size_t i = 0; i < outL.size(); ++i)
        ASSERT_TRUE (outL[i] == 0.0f && outR[i] == 0.0f) << i;

    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.3f * std::sin ((float) i * 0.07f);
    engine.processSamples (ip, 440, op, 880);
    const auto before = engine.jitterState;
    for (int i = 0; i < 3; ++i)
        engine.processSamples (ip, 440, op, 880);
    EXPECT_EQ (engine.localStretch, 2.0f);
    EXPECT_EQ (engine.jitterState, before);
    engine.processSamples (ip, 440, op, 1320);
    EXPECT_NEAR (engine.localStretch, 3.0f, 0.05f);
    EXPECT_NE (engine.jitterState, before);
    for (auto v : outL)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (StretchEngine, RealtimeEnginesAreSizedAndAllocateNothing)
{
    StretchHolder holder;
    EXPECT_EQ (realtimeAlignLength (holder, 1.0), 0);
    makeRealtimeStretcher (holder, 48000.0, 1);
    ASSERT_TRUE (hasRealtimeStretcher (holder));
    EXPECT_EQ (holder->blockLength(), 3840);
    EXPECT_EQ (holder->hop(), 960);
    makeRealtimeStretcher (holder, 48000.0, 2);
    EXPECT_EQ (holder->blockLength(), 4800);
    EXPECT_EQ (holder->hop(), 1200);
    EXPECT_EQ (realtimeAlignLength (holder, 10.0), realtimeAlignLength (holder, 4.0));
    EXPECT_EQ (realtimeAlignLength (holder, 0.1), realtimeAlignLength (holder, 0.25));

    const int longest = realtimeAlignLength (holder, 0.25);
    const auto tone = test::sine (440.0, 48000.0, longest + 48000);
    std::vector<float> outL (128), outR (128), collected;
    {
        test::AllocationTrap trap;
        realtimeAlign (holder, tone.data(), tone.data(), realtimeAlignLength (holder, 2.0));
        int pos = realtimeAlignLength (holder, 2.0);
        for (int block = 0; block < 200; ++block)
        {
            realtimeProcess (holder, tone.data() + pos, tone.data() + pos, 64, outL.data(), outR.data(), 128);
            pos += 64;
            if (block >= 50)
                collected.insert (collected.end(), outL.begin(), outL.end());
            if (block == 49)
                collected.reserve (150 * 128), trap.count();
        }
        EXPECT_LE (trap.count(), 1); // only the test's own reserve
    }
    // Played at half speed, the tone keeps its pitch.
    EXPECT_NEAR (peakFrequency (collected.data(), (int) collected.size(), 48000.0, 440.0), 440.0, 3.0);
}

namespace
{
/** Plays `in` through a sampler-style engine at `stretch` output frames per input frame, in
    blocks of 128 output frames, aligned so output frame 0 is input frame 0. */
std::vector<float> playStretched (double rate, double stretch, std::vector<float> in)
{
    StretchHolder holder;
    makeRealtimeStretcher (holder, rate, 0);
    const int outFrames = (int) ((double) in.size() * stretch);
    int pos = realtimeAlignLength (holder, stretch);
    in.resize (in.size() + (size_t) pos + 1024, 0.0f);
    realtimeAlign (holder, in.data(), in.data(), pos);
    std::vector<float> out ((size_t) outFrames + 128), right (128);
    double carry = 0.0;
    for (int o = 0; o < outFrames; o += 128)
    {
        carry += 128.0 / stretch;
        const int m = (int) carry;
        carry -= m;
        realtimeProcess (holder, in.data() + pos, in.data() + pos, m, out.data() + o, right.data(), 128);
        pos += m;
    }
    out.resize ((size_t) outFrames);
    return out;
}

struct ClickResult
{
    double peakAt = 0.0; // seconds
    double echoDb = 0.0; // loudest sample more than 60 ms from the click, against the click's peak
};

/** One sample click at `at` seconds through the engine. */
ClickResult stretchClick (double rate, double stretch, double at)
{
    std::vector<float> in ((size_t) (rate * 2.0), 0.0f);
    in[(size_t) (at * rate)] = 0.8f;
    const auto out = playStretched (rate, stretch, in);
    size_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i]) > std::abs (out[peak]))
            peak = i;
    // The block's own smear stays within half a block (50 ms) of the click.
    const auto away = (size_t) (0.06 * rate);
    float echo = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
        if (i + away < peak || i > peak + away)
            echo = std::max (echo, std::abs (out[i]));
    return { (double) peak / rate, 20.0 * std::log10 (std::max (echo, 1e-9f) / std::abs (out[peak])) };
}
} // namespace

TEST (StretchEngine, RealtimeClicksKeepTheirPlaceAndTonesTheirLevelAtEveryRate)
{
    // A click stretched by 2 used to come back one transform length (0.107 s) away at -28 dB
    // at 48 and 96 kHz, where the block nearly filled the transform, and tones lost up to 1.5 dB.
    for (const double rate : { 32000.0, 44100.0, 48000.0, 96000.0 })
        for (const double stretch : { 0.5, 1.5, 2.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, stretch " << stretch);
            // Clicks at several places within a hop.
            for (const double at : { 0.5, 0.5063, 0.5125, 0.5188 })
            {
                const auto click = stretchClick (rate, stretch, at);
                EXPECT_NEAR (click.peakAt, at * stretch, 0.003) << at;
                // At 44.1 kHz the 4410-frame block keeps its 5120 transform, whose octave-up echo
                // of a click one transform away sits near -34.5 dB when stretched by 2.
                EXPECT_LT (click.echoDb, rate == 44100.0 && stretch == 2.0 ? -33.5 : -40.0) << at;
            }
            for (const double freq : { 110.0, 880.0, 3000.0 })
            {
                const auto out = playStretched (rate, stretch, test::sine (freq, rate, (int) (rate * 2.0)));
                const int from = (int) out.size() / 4, len = (int) out.size() / 2;
                const double db = 20.0 * std::log10 (test::rms (out.data() + from, len) / (0.5 / std::sqrt (2.0)));
                EXPECT_NEAR (db, 0.0, 1.0) << freq << " Hz";
                EXPECT_NEAR (peakFrequency (out.data() + from, std::min (len, 8192), rate, freq), freq, freq * 0.003) << freq << " Hz";
            }
        }
}

TEST (SampleStretch, KeepsPitchWhileChangingLength)
{
    SampleData source;
    source.sampleRate = 44100.0;
    source.left = test::sine (440.0, 44100.0, 44100);
    source.right = test::sine (660.0, 44100.0, 44100);
    for (double ratio : { 0.75, 1.5, 2.0 })
    {
        for (int method : { 0, 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << ratio << " method " << method);
            auto out = stretchSample (source, ratio, method);
            ASSERT_EQ ((int64_t) out->left.size(), std::llround (ratio * 44100));
            ASSERT_EQ (out->right.size(), out->left.size());
            const int n = (int) out->left.size();
            const int from = n / 4, len = std::min (n / 2, 8192);
            EXPECT_NEAR (peakFrequency (out->left.data() + from, len, 44100.0, 440.0), 440.0, 2.5);
            EXPECT_NEAR (peakFrequency (out->right.data() + from, len, 44100.0, 660.0), 660.0, 3.5);
            EXPECT_NEAR (test::rms (out->left.data() + from, len), 0.5 / std::sqrt (2.0), 0.08);
        }
    }
}

TEST (SampleStretch, EdgeCasesAndDeterminism)
{
    SampleData source;
    source.sampleRate = 44100.0;
    source.left = test::sine (440.0, 44100.0, 10000);
    source.loopStart = 10;
    source.loopEnd = 20;
    for (double ratio : { 1.0, 0.0, -2.0, std::nan ("") })
    {
        auto out = stretchSample (source, ratio, 0);
        EXPECT_EQ (out->left, source.left);
        EXPECT_EQ (out->loopStart, -1);
    }
    SampleData tiny;
    tiny.left = { 1, 2, 3 };
    EXPECT_EQ (stretchSample (tiny, 2.0, 0)->left, tiny.left);

    auto nearUnity = stretchSample (source, 1.0005, 0);
    EXPECT_EQ ((int64_t) nearUnity->left.size(), std::llround (1.0005 * 10000));
    EXPECT_EQ ((int64_t) stretchSample (source, 50.0, 0)->left.size(), 200000);
    EXPECT_EQ ((int64_t) stretchSample (source, 0.01, 0)->left.size(), 500);

    SampleData hundred;
    hundred.left = test::sine (440.0, 44100.0, 100);
    EXPECT_EQ (stretchSample (hundred, 2.0, 0)->left.size(), 200u);

    auto a = stretchSample (source, 1.7, 1), b = stretchSample (source, 1.7, 1);
    EXPECT_EQ (a->left, b->left);
    EXPECT_TRUE (a->right.empty());

    // A mapped source stretches exactly like the same data in memory.
    SampleData mapped;
    mapped.sampleRate = 44100.0;
    mapped.mappedLeft = source.left.data();
    mapped.mappedFrames = (int64_t) source.left.size();
    EXPECT_EQ (stretchSample (mapped, 1.7, 1)->left, a->left);

    for (auto [dr, mode] : std::vector<std::pair<int, int>> { { 1, 0 }, { 10, 0 }, { -3, 0 }, { 3, 1 }, { 9, 2 }, { 2, 2 }, { 5, 0 } })
        EXPECT_EQ (drTypeToMode (dr), mode);
}

TEST (AttackRestore, PasteLengthsAndUntouchedSources)
{
    // One hit at source frame 10000, ratio 2, drum settings at 44100 Hz: the paste starts
    // longestLead (749) frames before the new position, copies the source unstretched from
    // fadeIn (88) frames later and splices back no later than longestPaste (1323) + fadeOut.
    const int n = 30000;
    std::vector<float> srcL ((size_t) n), srcR ((size_t) n), outL ((size_t) (2 * n)), outR ((size_t) (2 * n));
    for (int i = 0; i < n; ++i)
        srcL[(size_t) i] = 0.05f * (float) std::sin (2.0 * M_PI * 200.0 * i / 44100.0);
    for (int k = 0; k < 300; ++k)
        srcL[(size_t) (10000 + k)] += 0.9f * std::exp (-k / 40.0f) * (k % 2 == 0 ? 1.0f : -1.0f);
    for (int i = 0; i < n; ++i)
        srcR[(size_t) i] = -0.5f * srcL[(size_t) i];
    for (size_t i = 0; i < outL.size(); ++i)
    {
        outL[i] = 0.02f * (float) std::sin ((double) i * 0.03);
        outR[i] = -outL[i];
    }
    const std::vector<std::vector<float>> source { srcL, srcR };
    std::vector<std::vector<float>> stretched { outL, outR };
    restoreTransients (stretched, source, 2.0, 44100.0, 6.0, 0.03);

    size_t first = 0;
    while (first < outL.size() && stretched[0][first] == outL[first])
        ++first;
    ASSERT_LT (first, outL.size());
    const int u = (int) first + 749, a = u / 2;
    EXPECT_NEAR (a, 10000, 40);
    for (int k = (int) first + 88; k < u + 1059; ++k)
    {
        ASSERT_EQ (stretched[0][(size_t) k], srcL[(size_t) (k - a)]) << k;
        ASSERT_EQ (stretched[1][(size_t) k], srcR[(size_t) (k - a)]) << k;
    }
    for (size_t k = (size_t) (u + 1323 + 352); k < outL.size(); ++k)
        ASSERT_EQ (stretched[0][k], outL[k]) << k;

    // A steady tone and a source under 256 frames have no attacks: nothing changes.
    for (int frames : { n, 255 })
    {
        const std::vector<std::vector<float>> tone { std::vector<float> (srcL.begin(), srcL.begin() + std::min (frames, 9000)) };
        std::vector<std::vector<float>> out { std::vector<float> (outL.begin(), outL.begin() + 2 * (int) tone[0].size()) };
        const auto before = out;
        restoreTransients (out, tone, 2.0, 44100.0, 6.0, 0.03);
        EXPECT_EQ (out, before) << frames;
    }
}

TEST (AttackRestore, DrumHitsKeepTheirEdge)
{
    // Clicks every 0.25 s over a quiet tone: after a 2x stretch each attack sits at its new place.
    const double rate = 44100.0;
    std::vector<float> x (44100);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.05f * (float) std::sin (2.0 * M_PI * 200.0 * (double) i / rate);
    for (int hit = 1; hit < 4; ++hit)
        for (int k = 0; k < 300; ++k)
            x[(size_t) (hit * 11025 + k)] += 0.9f * std::exp (-k / 40.0f) * (k % 2 == 0 ? 1.0f : -1.0f);
    const auto onsets = detectOnsets (x.data(), (int) x.size(), rate, 6.0);
    ASSERT_EQ (onsets.size(), 3u);
    for (int hit = 1; hit < 4; ++hit)
        EXPECT_NEAR (onsets[(size_t) hit - 1], hit * 11025, 40);

    SampleData source;
    source.left = x;
    auto out = stretchSample (source, 2.0, 1);
    for (int hit = 1; hit < 4; ++hit)
        EXPECT_NEAR (out->left[(size_t) (hit * 22050)], x[(size_t) (hit * 11025)], 0.05f);

    // Steady tones come back exactly as the engine stretched them.
    std::vector<std::vector<float>> steady { test::sine (300.0, rate, 8000) };
    auto copy = steady;
    restoreTransients (copy, steady, 1.0, rate, 9.0, 0.02);
    EXPECT_EQ (copy, steady);
    EXPECT_TRUE (detectOnsets (x.data(), 255, rate, 6.0).empty());
}

TEST (AttackRestore, FadesLastTwoAndEightMillisecondsWithTheirFloors)
{
    // The paste fades in over max(16, int(0.002 sr)) frames and back out over
    // max(32, int(0.008 sr)), both raised cosines; measured from the blend weights of the output.
    struct Case
    {
        double rate;
        int fadeIn, fadeOut;
    };
    for (const auto& c : { Case { 44100.0, 88, 352 }, Case { 48000.0, 96, 384 }, Case { 3000.0, 16, 32 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        const int n = (int) (0.7 * c.rate), hit = (int) (0.23 * c.rate);
        std::vector<float> src ((size_t) n), out ((size_t) (2 * n));
        // Steady noise under the hit: no other shift can match the copy.
        std::uint32_t seed = 7;
        for (int i = 0; i < n; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            src[(size_t) i] = 0.05f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }
        for (int k = 0; k < 300 && hit + k < n; ++k)
            src[(size_t) (hit + k)] += 0.9f * std::exp (-k / 40.0f) * (k % 2 == 0 ? 1.0f : -1.0f);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = 0.3f * (float) std::sin ((double) i * 0.03);
        std::vector<std::vector<float>> stretched { out };
        restoreTransients (stretched, { src }, 2.0, c.rate, 6.0, 0.03);
        const auto& y = stretched[0];

        size_t first = 0;
        while (first < y.size() && y[first] == out[first])
            ++first;
        ASSERT_LT (first, y.size());
        size_t start = first - 1; // the fade's first weight is 0, and the next ones may round to nothing

        // The shift at which the output copies the source exactly for a stretch of frames, then
        // the first frame of the copy (where a sample near zero may miss exact equality).
        const auto copiesFrom = [&] (size_t k, size_t shift, float tolerance)
        { return k >= shift && k - shift < src.size() && std::abs (y[k] - src[k - shift]) <= tolerance; };
        const auto runAt = [&] (size_t k, size_t shift, float tolerance)
        {
            for (size_t r = 0; r < 24; ++r)
                if (! copiesFrom (k + r, shift, tolerance))
                    return false;
            return true;
        };
        size_t shift = 0, copyStart = 0;
        for (size_t s = start / 2; s <= start && shift == 0; ++s)
            for (size_t k = start; k < start + 400 && shift == 0; ++k)
                if (runAt (k, s, 0.0f))
                    shift = s;
        for (copyStart = start; shift != 0 && ! runAt (copyStart, shift, 1e-7f); ++copyStart) {}
        ASSERT_NE (shift, 0u);
        const auto fadeInFits = [&] (size_t from)
        {
            const int length = (int) (copyStart - from);
            for (int j = 0; j < length; ++j)
            {
                const size_t k = from + (size_t) j;
                const double w = 0.5 - 0.5 * std::cos (M_PI * j / length);
                if (std::abs (y[k] - (src[k - shift] * w + out[k] * (1.0 - w))) > 1e-6)
                    return false;
            }
            return true;
        };
        while (start + 4 > first && ! fadeInFits (start))
            --start;
        ASSERT_TRUE (fadeInFits (start));
        EXPECT_EQ ((int) (copyStart - start), c.fadeIn);

        size_t splice = copyStart;
        while (copiesFrom (splice + 1, shift, 1e-7f))
            ++splice;
        for (int j = 1; j < c.fadeOut + 40; ++j)
        {
            const size_t k = splice + (size_t) j;
            const double w = j < c.fadeOut ? 0.5 + 0.5 * std::cos (M_PI * j / c.fadeOut) : 0.0;
            EXPECT_NEAR (y[k], src[k - shift] * w + out[k] * (1.0 - w), 1e-6) << j;
        }
    }
}
