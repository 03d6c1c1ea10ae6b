#include "engine/rack/SamplePrecompute.h"
#include "engine/samples/SampleData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
kelv::SampleData monoSample (int frames, float value = 0.1f)
{
    kelv::SampleData s;
    s.left.assign ((size_t) frames, value);
    s.sampleRate = 44100.0;
    return s;
}
} // namespace

TEST (SamplePrecompute, NeedsProcessingOnlyForRealSettings)
{
    kelv::SamplerSettings s;
    EXPECT_FALSE (kelv::samplerNeedsProcessing (s));
    s.regionStart = 0.25f;
    s.regionEnd = 0.75f;
    EXPECT_FALSE (kelv::samplerNeedsProcessing (s));
    s.drChannel.push_back (1);
    EXPECT_TRUE (kelv::samplerNeedsProcessing (s));
    kelv::SamplerSettings t;
    t.precomputed.eq = 100;
    EXPECT_TRUE (kelv::samplerNeedsProcessing (t));
    EXPECT_EQ (kelv::processSample (monoSample (1000), kelv::SamplerSettings {}), nullptr);
    EXPECT_EQ (kelv::processSample (monoSample (1), t), nullptr);
}

TEST (SamplePrecompute, RegionsAreCutAndShortOnesWidened)
{
    kelv::SamplerSettings s;
    s.precomputed.clip = true;
    s.regionStart = 0.25f;
    s.regionEnd = 0.75f;
    auto out = kelv::processSample (monoSample (1000), s);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->frames(), 501); // frames 250..750
    EXPECT_FLOAT_EQ (out->left[250], 0.1f);

    s.regionStart = 0.5f;
    s.regionEnd = 0.5f;
    out = kelv::processSample (monoSample (100001), s);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->frames(), 42);
}

TEST (SamplePrecompute, StereoDelayMakesMonoStereo)
{
    auto in = monoSample (2000, 0.0f);
    in.left[10] = 1.0f;
    kelv::SamplerSettings s;
    s.precomputed.stereoDelay = 2048 + 441;
    const auto out = kelv::processSample (in, s);
    ASSERT_NE (out, nullptr);
    ASSERT_TRUE (out->isStereo());
    EXPECT_FLOAT_EQ (out->left[451], 1.0f);
    EXPECT_FLOAT_EQ (out->right[10], 1.0f);
    EXPECT_FLOAT_EQ (out->left[10], 0.0f);
}

TEST (SamplePrecompute, CrossfadeMovesTheLoopStart)
{
    auto in = monoSample (10000, 0.5f);
    in.loopStart = 0;
    in.loopEnd = 10000;
    kelv::SamplerSettings s;
    s.precomputed.crossfade = 1024;
    const auto out = kelv::processSample (in, s);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->loopStart, 5000);
    EXPECT_EQ (out->loopEnd, 10000);
}

TEST (SamplePrecompute, ReverseFadeOutFadesTheStoredStart)
{
    kelv::SamplerSettings s;
    s.reverse = true;
    s.precomputed.fadeOut = 256;
    const auto out = kelv::processSample (monoSample (1000, 1.0f), s);
    ASSERT_NE (out, nullptr);
    EXPECT_NEAR (out->left.front(), 0.0f, 1e-3f);
    EXPECT_NEAR (out->left.back(), 1.0f, 1e-3f);
}

TEST (SamplePrecompute, TrimKeepsTheLoopAndReverbStaysFinite)
{
    auto in = monoSample (4000, 0.0f);
    for (int i = 1000; i < 3000; ++i)
        in.left[(size_t) i] = (i % 2) ? 0.5f : -0.5f;
    in.loopStart = 500;
    in.loopEnd = 3500;
    kelv::SamplerSettings s;
    s.precomputed.trim = 100;
    auto out = kelv::processSample (in, s);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->frames(), 3000); // silence inside the loop stays: frames 500..3499
    EXPECT_EQ (out->loopStart, 0);
    EXPECT_EQ (out->loopEnd, 3000);

    kelv::SamplerSettings r;
    r.precomputed.reverb = 128;
    for (bool type : { false, true })
    {
        r.precomputed.reverbType = type ? 1 : 0;
        out = kelv::processSample (monoSample (2000, 0.3f), r);
        ASSERT_NE (out, nullptr);
        EXPECT_GT (out->frames(), 2000);
        for (float v : out->left)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (SamplePrecompute, RandomSettingsNeverLeaveTheBuffers)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed] (int range) { seed = seed * 1664525u + 1013904223u; return (int) ((seed >> 8) % (std::uint32_t) range); };
    for (int round = 0; round < 300; ++round)
    {
        kelv::SampleData in;
        const int frames = 2 + next (3000);
        in.left.resize ((size_t) frames);
        for (auto& v : in.left)
            v = (float) (next (2001) - 1000) / 1000.0f;
        if (next (2) != 0)
            in.right = in.left;
        if (next (2) != 0)
        {
            in.loopStart = next (frames);
            in.loopEnd = next (frames + 1);
        }
        in.sampleRate = next (3) == 0 ? 0.0 : 22050.0 + next (80000);
        kelv::SamplerSettings s;
        s.regionStart = (float) next (1001) / 1000.0f;
        s.regionEnd = (float) next (1001) / 1000.0f;
        s.reverse = next (2) != 0;
        s.useLoopPoints = next (2) != 0;
        auto& p = s.precomputed;
        p.removeDc = next (2); p.normalize = next (2); p.reversePolarity = next (2); p.fadeStereo = next (2);
        p.swapStereo = next (2); p.pingPong = next (2); p.clip = next (2);
        p.fadeIn = next (1025); p.fadeOut = next (1025); p.crossfade = next (2049); p.trim = next (3) == 0 ? next (32769) : 0;
        p.boost = next (257); p.eq = next (257); p.ringMix = next (257); p.ringFreq = next (257); p.stereoDelay = next (4097);
        p.cutoff = 16 + next (1009); p.resonance = next (641); p.reverb = next (4) == 0 ? next (257) : 0; p.reverbType = next (2);
        p.pogo = next (513);
        const auto out = kelv::processSample (in, s);
        if (out == nullptr)
            continue;
        ASSERT_GE (out->frames(), 1);
        if (out->loopStart >= 0)
        {
            ASSERT_LT (out->loopStart, out->loopEnd);
            ASSERT_LE (out->loopEnd, out->frames());
        }
        ASSERT_LE (out->regionStart, out->regionEnd);
    }
}

TEST (SamplePrecompute, ReverbMixesSevenTenthsDryWithThreeTenthsWet)
{
    // An impulse: frame 0 holds 0.7 of the dry signal plus the wet signal's first frame; later
    // frames are wet only, until the shortest delay line gives back what it took in.
    auto impulse = monoSample (3000, 0.0f);
    impulse.left[0] = 1.0f;
    kelv::SamplerSettings s;
    s.precomputed.reverb = 128;

    // Type clear: the three allpasses turn 1 into -0.343 at once, the four combs pass it on
    // (S(0) = -1.372), and the wet signal smooths S over three frames.
    s.precomputed.reverbType = 0;
    auto out = kelv::processSample (impulse, s);
    ASSERT_NE (out, nullptr);
    ASSERT_TRUE (out->isStereo());
    EXPECT_NEAR (out->left[0], 0.7 + 0.3 * 0.25 * -1.372, 1e-6);
    EXPECT_NEAR (out->left[1], 0.3 * 0.5 * -1.372, 1e-6);
    EXPECT_NEAR (out->left[2], 0.3 * 0.25 * -1.372, 1e-6);
    for (size_t i = 3; i < 42; ++i)
        ASSERT_EQ (out->left[i], 0.0f) << i;
    EXPECT_NE (out->left[42], 0.0f); // the 43-frame allpass holds 42 frames
    EXPECT_EQ (out->right[0], out->left[0]);

    // Type set: six combs (sum 6), three allpasses (-2.058), the low-pass (s = -0.6174), the
    // feedback line's first value -0.6174 and the left allpass of 97: wet = 0.3 x -0.302526.
    s.precomputed.reverbType = 1;
    out = kelv::processSample (impulse, s);
    ASSERT_NE (out, nullptr);
    EXPECT_NEAR (out->left[0], 0.7 + 0.3 * 0.3 * -0.302526, 1e-6);
    EXPECT_NEAR (out->left[1], 0.3 * 0.3 * -0.7 * 0.302526, 1e-6);
}

TEST (SamplePrecompute, ReverbTimeIsTheCombsSixtyDecibelDecay)
{
    // A comb of length n feeds back 10^(-3n / (44100 T)): its echoes lose 60 dB in T seconds,
    // so the tail after a burst falls by 30 dB in T / 2.
    auto burst = monoSample (2205, 0.0f);
    for (size_t i = 0; i < burst.left.size(); ++i)
        burst.left[i] = 0.9f * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * (double) i / 44100.0);
    for (const int reverb : { 64, 128 })
    {
        kelv::SamplerSettings s;
        s.precomputed.reverb = reverb;
        s.precomputed.reverbType = reverb == 128 ? 1 : 0;
        const auto out = kelv::processSample (burst, s);
        ASSERT_NE (out, nullptr);
        const double t = reverb / 256.0;
        const auto level = [&] (double from)
        {
            double sum = 0.0;
            const auto a = (size_t) (from * 44100.0), b = std::min (a + 2205, out->left.size());
            for (size_t i = a; i < b; ++i)
                sum += (double) out->left[i] * out->left[i] + (double) out->right[i] * out->right[i];
            return std::sqrt (sum / 4410.0);
        };
        const double dropDb = 20.0 * std::log10 (level (0.06 + t / 2.0) / level (0.06));
        EXPECT_NEAR (dropDb, -30.0, 4.0) << reverb;
    }
}

TEST (SamplePrecompute, TiltEqualiserIsAOnePoleWithTheIntegerCoefficient)
{
    // y = q y + x with q = (((eq x 192) >> 8) - 96) / 128: a step of 0.1 settles at 0.1 / (1 - q).
    struct Case
    {
        int eq;
        double q;
    };
    for (const auto& c : { Case { 201, 54.0 / 128.0 }, Case { 50, -59.0 / 128.0 }, Case { 0, -0.75 }, Case { 256, 96.0 / 128.0 } })
    {
        kelv::SamplerSettings s;
        s.precomputed.eq = c.eq;
        const auto out = kelv::processSample (monoSample (2000, 0.1f), s);
        ASSERT_NE (out, nullptr) << c.eq;
        EXPECT_NEAR (out->left[0], 0.1, 1e-6) << c.eq;
        EXPECT_NEAR (out->left[1], 0.1 + 0.1 * c.q, 1e-6) << c.eq;
        EXPECT_NEAR (out->left[1999], 0.1 / (1.0 - c.q), 1e-5) << c.eq;
    }
}
