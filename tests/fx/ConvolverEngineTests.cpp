// The partitioned convolution engine against a direct convolution of the same signals.

#include "ClassicFxChecks.h"

#include "fx/convolver/ConvolverEngine.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::convolver;

namespace
{
/** A decaying noise response of n taps per channel (different channels). */
PreparedImpulse decayingNoise (size_t n, unsigned seed)
{
    PreparedImpulse p;
    const auto s = noise (n, seed, 1.0f);
    p.left = s.left;
    p.right = s.right;
    for (size_t i = 0; i < n; ++i)
    {
        const float env = std::exp (-3.0f * (float) i / (float) n);
        p.left[i] *= env;
        p.right[i] *= env;
    }
    p.tailLength = (std::int32_t) n;
    return p;
}

/** Sparse input: a few clicks and a short noise burst, so that the direct convolution stays cheap. */
std::vector<std::pair<size_t, std::pair<float, float>>> sparseInput (size_t length)
{
    std::vector<std::pair<size_t, std::pair<float, float>>> events { { 0, { 1.0f, 0.5f } }, { 77, { -0.5f, 0.25f } } };
    const auto burst = noise (300, 5, 0.5f);
    for (size_t i = 0; i < burst.size(); ++i)
        events.push_back ({ 1000 + i, { burst.left[i], burst.right[i] } });
    events.push_back ({ length / 3, { 0.75f, -1.0f } });
    return events;
}

Stereo directConvolution (const PreparedImpulse& h, const std::vector<std::pair<size_t, std::pair<float, float>>>& events, size_t length)
{
    std::vector<double> l (length, 0.0), r (length, 0.0);
    for (const auto& [at, value] : events)
        for (size_t k = 0; k < h.left.size() && at + k < length; ++k)
        {
            l[at + k] += (double) value.first * h.left[k];
            r[at + k] += (double) value.second * h.right[k];
        }
    Stereo out (length);
    for (size_t i = 0; i < length; ++i)
    {
        out.left[i] = (float) l[i];
        out.right[i] = (float) r[i];
    }
    return out;
}

/** Wet only at unity: dry 0, wet 1000 at 44.1 kHz (no rate factor), no separation. */
Engine wetEngine (const PreparedImpulse& h)
{
    Engine e;
    e.setSampleRate (44100);
    e.load (h);
    e.setParams ({ 0, 1000, 0, 0 });
    e.reset();
    return e;
}

void expectMatchesDirect (size_t taps, const std::vector<int>& blocks)
{
    const auto h = decayingNoise (taps, (unsigned) taps);
    const size_t length = taps + 2000;
    const auto events = sparseInput (length);
    const auto reference = directConvolution (h, events, length);
    const double scale = std::max (peak (reference.left), peak (reference.right));
    for (int block : blocks)
    {
        Stereo s (length);
        for (const auto& [at, value] : events)
        {
            s.left[at] += value.first;
            s.right[at] += value.second;
        }
        auto engine = wetEngine (h);
        for (size_t start = 0; start < length; start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, length - start);
            engine.process (s.left.data() + start, s.right.data() + start, n);
        }
        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t i = 0; i < length; ++i)
        {
            const double e = std::max (std::abs ((double) s.left[i] - reference.left[i]), std::abs ((double) s.right[i] - reference.right[i]));
            if (e > worst)
                worst = e, worstAt = i;
        }
        EXPECT_LE (worst, 2e-6 * scale + 1e-6) << taps << " taps, block " << block << ", worst at " << worstAt;
    }
}
} // namespace

TEST (ConvolverEngine, TransformMatchesTheDefinition)
{
    for (int n : { 2, 8, 256 })
    {
        Fft fft (n);
        std::vector<std::complex<double>> x ((size_t) n), X ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = { std::sin (i * 1.3), std::cos (i * 0.7) };
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
                X[(size_t) k] += x[(size_t) i] * std::polar (1.0, -2.0 * 3.141592653589793 * k * i / n);
        auto y = x;
        fft.transform (y.data(), false);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR (std::abs (y[(size_t) k] - X[(size_t) k]), 0.0, 1e-9 * n);
        fft.transform (y.data(), true);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (std::abs (y[(size_t) i] / (double) n - x[(size_t) i]), 0.0, 1e-12);
    }
}

TEST (ConvolverEngine, StagesFollowTheResponseLength)
{
    const std::pair<size_t, int> cases[] = { { 1, 0 }, { 128, 0 }, { 129, 1 }, { 2048, 1 }, { 2049, 2 }, { 16385, 3 }, { 70000, 4 } };
    for (auto [taps, stageCount] : cases)
    {
        Engine e;
        e.load (decayingNoise (taps, 1));
        EXPECT_EQ (e.stageCount(), stageCount) << taps;
        EXPECT_TRUE (e.isActive());
    }
}

TEST (ConvolverEngine, ShortResponsesEqualDirectConvolutionAtEveryBlockSize)
{
    for (size_t taps : { 1, 100, 128, 129, 1500, 2048, 2049, 5000 })
        expectMatchesDirect (taps, { 1, 64, 256, 1000, 16384, 20000 });
}

TEST (ConvolverEngine, LongResponsesEqualDirectConvolutionWithoutLatency)
{
    expectMatchesDirect (20000, { 64, 1000, 17000 });
    expectMatchesDirect (70000, { 256, 1000 });
    expectMatchesDirect (441000, { 256, 20000 }); // ten seconds at 44.1 kHz
}

TEST (ConvolverEngine, TapOneTwentyEightIsHeardExactlyOneBlockLater)
{
    PreparedImpulse h;
    h.left.assign (129, 0.0f);
    h.right.assign (129, 0.0f);
    h.left[128] = 0.5f;
    h.right[128] = -0.25f;
    h.tailLength = 129;
    auto e = wetEngine (h);
    auto s = impulse (512);
    e.process (s.left.data(), s.right.data(), 512);
    for (size_t i = 0; i < 512; ++i)
    {
        EXPECT_NEAR (s.left[i], i == 128 ? 0.5f : 0.0f, 1e-7) << i;
        EXPECT_NEAR (s.right[i], i == 128 ? -0.25f : 0.0f, 1e-7) << i;
    }
}

TEST (ConvolverEngine, TailRunsOutThenBlocksPassUnchanged)
{
    const auto h = decayingNoise (3000, 2);
    auto e = wetEngine (h);
    auto s = impulse (256);
    e.process (s.left.data(), s.right.data(), 256);
    // Silent input keeps rendering the tail for tailLength frames ...
    int renderedBlocks = 0;
    for (int k = 0; k < 40; ++k)
    {
        Stereo quiet (256);
        quiet.left[5] = 1e-7f; // below the silence threshold
        const auto before = quiet.left;
        e.process (quiet.left.data(), quiet.right.data(), 256);
        if (quiet.left != before)
            ++renderedBlocks;
    }
    // ... then passes blocks through untouched: 3000 frames plus up to one block.
    EXPECT_GE (renderedBlocks, 11);
    EXPECT_LE (renderedBlocks, 13);
}

TEST (ConvolverEngine, GainsAndSeparationLaws)
{
    Engine e;
    e.setSampleRate (44100);
    e.setParams ({ 1000, 1000, 0, 0 });
    EXPECT_EQ (e.dryGainTarget(), 1.0f);
    EXPECT_FLOAT_EQ (e.wetMatrixTarget().lGain, 1.0f);
    e.setParams ({ 500, 0, 0, 500 });
    EXPECT_NEAR (e.dryGainTarget(), (std::sqrt (11.0) - 1.0) / 10.0, 1e-6);
    EXPECT_EQ (e.wetMatrixTarget(), (StereoMatrix { 0, 0, 0, 0 })) << "separation with no wet gives no wet signal";
    e.setSampleRate (88200);
    e.setParams ({ 0, 1000, 0, 0 });
    EXPECT_FLOAT_EQ (e.wetMatrixTarget().lGain, 0.5f);

    // Separation +1000 averages the channels, -1000 widens to 1.5 L - 0.5 R.
    PreparedImpulse unit { { 1.0f }, { 1.0f }, 1 };
    for (auto [sep, expectedLeft, expectedRight] : { std::tuple { 1000, 0.75f, 0.75f }, std::tuple { -1000, 1.25f, 0.25f } })
    {
        Engine w;
        w.setSampleRate (44100);
        w.load (unit);
        w.setParams ({ 0, 1000, 0, sep });
        w.reset();
        float left[4] = { 1.0f, 1.0f, 1.0f, 1.0f }, right[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        w.process (left, right, 4);
        // L = 1, R = 0.5: the average is 0.75; widened, 1.5 L - 0.5 R = 1.25 and 1.5 R - 0.5 L = 0.25.
        EXPECT_NEAR (left[3], expectedLeft, 1e-6) << sep;
        EXPECT_NEAR (right[3], expectedRight, 1e-6) << sep;
    }
}

TEST (ConvolverEngine, DryGainGlidesByAtMostOneThousandthAFrame)
{
    auto e = wetEngine ({ { 0.0f }, { 0.0f }, 1 }); // a silent response: the output is the dry signal alone
    e.setParams ({ 1000, 0, 0, 0 });
    Stereo s (2000);
    std::fill (s.left.begin(), s.left.end(), 0.5f);
    std::fill (s.right.begin(), s.right.end(), 0.5f);
    // The increment is the whole move spread over the block, but never above 0.001 a frame.
    e.process (s.left.data(), s.right.data(), 500);
    e.process (s.left.data() + 500, s.right.data() + 500, 500);
    e.process (s.left.data() + 1000, s.right.data() + 1000, 1000);
    EXPECT_NEAR (s.left[499], 0.5f * 0.499f, 1e-5);
    EXPECT_NEAR (s.left[999], 0.5f * 0.999f, 1e-4);
    EXPECT_NEAR (s.left[1999], 0.5f, 1e-6);
}

TEST (ConvolverEngine, ProcessResetAndParamsAllocateNothing)
{
    auto e = wetEngine (decayingNoise (70000, 3));
    auto s = noise (40000, 4);
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (size_t start = 0; start + 1000 <= s.size(); start += 1000)
    {
        e.setParams ({ 500, 900, 100, -100 });
        e.process (s.left.data() + start, s.right.data() + start, 1000);
    }
    e.reset();
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}
