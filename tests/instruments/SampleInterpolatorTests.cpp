#include "instruments/SampleInterpolator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelv
{
namespace
{
TEST (SampleInterpolator, QualityTableAndClamping)
{
    struct Case
    {
        int quality, halfWidth;
    };
    for (auto c : { Case { -3, 1 }, Case { 0, 1 }, Case { 1, 1 }, Case { 2, 3 }, Case { 3, 8 }, Case { 4, 12 },
                    Case { 9, 256 }, Case { 12, 256 } })
    {
        SampleInterpolator ip;
        ip.setQuality (c.quality);
        EXPECT_EQ (ip.halfWidth, c.halfWidth) << c.quality;
        EXPECT_EQ (ip.lastRatio, -1.0);
    }
}

TEST (SampleInterpolator, RatioWidensAndLowPassesTheSinc)
{
    struct Case
    {
        double ratio;
        int halfWidth;
        double cutoff;
    };
    const double pi = 3.141592653589793;
    for (auto c : { Case { 1.0, 12, pi }, Case { -1.0, 12, pi }, Case { 0.5, 12, pi }, Case { -2.0, 12, pi / 2 },
                    Case { 12.4, 12, pi / 12.4 }, Case { 13.0, 16, pi / 13.0 }, Case { 200.0, 200, pi / 200.0 },
                    Case { 1000.0, 512, pi / 1000.0 } })
    {
        SampleInterpolator ip;
        ip.setQuality (4);
        ip.setRatio (c.ratio);
        EXPECT_EQ (ip.halfWidth, c.halfWidth) << c.ratio;
        EXPECT_DOUBLE_EQ (ip.cutoff, c.cutoff) << c.ratio;
    }
    SampleInterpolator linear;
    linear.setQuality (1);
    linear.setRatio (50.0);
    EXPECT_EQ (linear.halfWidth, 1);
    EXPECT_EQ (linear.lastRatio, 50.0);
}

TEST (SampleInterpolator, LinearAndHermiteAreExactOnTheirPoints)
{
    SampleInterpolator ip;
    ip.setQuality (1);
    const float w[2] { 1.0f, 3.0f };
    float l, r;
    ip.interpolate (w, w, 0.25, l, r);
    EXPECT_FLOAT_EQ (l, 1.5f);

    ip.setQuality (2);
    const float y[6] { 0.0f, 1.0f, 4.0f, 9.0f, 16.0f, 25.0f }; // x^2 passes through all
    ip.interpolate (y, y, 0.0, l, r);
    EXPECT_NEAR (l, 4.0f, 1.0e-5);
    ip.interpolate (y, y, 0.5, l, r);
    EXPECT_NEAR (l, 6.25f, 1.0e-4);
}

TEST (SampleInterpolator, SincReadsASineAccurately)
{
    for (int quality : { 3, 4, 6, 9 })
    {
        SampleInterpolator ip;
        ip.setQuality (quality);
        ip.setRatio (1.0);
        const int n = ip.halfWidth;
        std::vector<float> window ((size_t) (2 * n));
        const double f = 0.05; // cycles per sample
        for (double frac : { 0.0, 0.3, 0.77 })
        {
            for (int k = 0; k < 2 * n; ++k)
                window[(size_t) k] = (float) std::sin (2.0 * 3.141592653589793 * f * (k - (n - 1)));
            float l, r;
            ip.interpolate (window.data(), window.data(), frac, l, r);
            EXPECT_NEAR (l, std::sin (2.0 * 3.141592653589793 * f * frac), 0.01) << quality << " " << frac;
            EXPECT_EQ (l, r);
        }
    }
}

TEST (SampleInterpolator, FastReadsAreLowPassed)
{
    SampleInterpolator ip;
    ip.setQuality (4);
    ip.setRatio (4.0);
    const int n = ip.halfWidth;
    std::vector<float> window ((size_t) (2 * n));
    for (int k = 0; k < 2 * n; ++k)
        window[(size_t) k] = (k % 2 == 0) ? 1.0f : -1.0f; // Nyquist: far above the new cut-off
    float l, r;
    ip.interpolate (window.data(), window.data(), 0.5, l, r);
    EXPECT_LT (std::abs (l), 0.05f);
    std::fill (window.begin(), window.end(), 1.0f); // DC keeps unit gain
    ip.interpolate (window.data(), window.data(), 0.5, l, r);
    EXPECT_NEAR (l, 1.0f, 0.02f);
}

/** The windowed sinc of the given half-width and cut-off read directly in double precision. */
double directSinc (const std::vector<float>& w, int n, double cutoff, double frac)
{
    const double pi = 3.141592653589793;
    const double x = std::max (frac, 1.0e-25);
    double sum = 0.0;
    for (int k = -(n - 1); k <= n; ++k)
    {
        const double t = x - k;
        const double c = std::cos (pi / n * t);
        sum += std::sin (cutoff * t) / (pi * t) * (0.18 + 0.5 * c + 0.32 * c * c) * w[(size_t) (k + n - 1)];
    }
    return sum;
}

TEST (SampleInterpolator, TabulatedKernelsMatchTheDirectKernel)
{
    // The sampler's qualities read through polyphase tables; the tables must give the kernel's
    // own values: within -90 dB of full scale at speeds up to 1, and the low-pass of faster
    // reads with its cut-off on a grid of 16 steps per octave.
    SampleInterpolator::prepareKernelTables();
    const double pi = 3.141592653589793;
    std::uint32_t seed = 12345;
    const auto noise = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return (float) ((double) (seed >> 8) / 8388608.0 - 1.0);
    };
    for (int quality : { 4, 5 })
        for (double speed : { 0.25, 1.0, 1.03, 1.5, 3.7, 11.0 })
        {
            SampleInterpolator ip;
            ip.setQuality (quality);
            ip.setRatio (speed);
            const int n = ip.halfWidth;
            ASSERT_NE (ip.kernelTable, nullptr) << quality << " " << speed;
            const double gridCutoff = speed <= 1.0 ? pi : pi / std::exp2 (std::round (std::log2 (speed) * 16.0) / 16.0);
            double worst = 0.0;
            std::vector<float> left ((size_t) (2 * n)), right ((size_t) (2 * n));
            for (int trial = 0; trial < 200; ++trial)
            {
                for (int k = 0; k < 2 * n; ++k)
                {
                    left[(size_t) k] = noise();
                    right[(size_t) k] = noise();
                }
                const double frac = trial / 200.0 + 0.0013;
                float l = 0.0f, r = 0.0f, mono = 0.0f, monoRight = 0.0f;
                ip.interpolate (left.data(), right.data(), frac, l, r);
                ip.interpolate (left.data(), left.data(), frac, mono, monoRight);
                worst = std::max ({ worst, std::abs (l - directSinc (left, n, gridCutoff, frac)), std::abs (r - directSinc (right, n, gridCutoff, frac)) });
                EXPECT_EQ (mono, l); // a mono window read once gives the same value
                EXPECT_EQ (monoRight, l);
            }
            EXPECT_LT (worst, 3.0e-5 * n) << quality << " " << speed;
        }

    // Wider kernels (widened by fast reads, or other qualities) compute their weights per read.
    SampleInterpolator wide;
    wide.setQuality (4);
    wide.setRatio (13.0);
    EXPECT_EQ (wide.kernelTable, nullptr);
    wide.setQuality (6);
    wide.setRatio (1.0);
    EXPECT_EQ (wide.kernelTable, nullptr);
}

TEST (SampleInterpolator, RunsReadLikeSingleReadsAndStopAtTheirBounds)
{
    SampleInterpolator::prepareKernelTables();
    std::vector<float> left (4000), right (4000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = (float) std::sin (0.031 * (double) i);
        right[i] = (float) std::cos (0.017 * (double) i);
    }
    for (int quality : { 2, 4, 5, 6 })
        for (double speed : { 1.0, 0.77, 1.9 })
            for (bool mono : { false, true })
            {
                SampleInterpolator ip;
                ip.setQuality (quality);
                ip.setRatio (speed);
                const int n = ip.halfWidth;
                const float* r = mono ? left.data() : right.data();
                const std::int64_t lowest = n - 1 + 10, highest = 3000;
                double position = (double) (lowest + 2); // starts exactly on a frame
                float outL[64], outR[64];
                double positions[64];
                int total = 0;
                for (int guard = 0; guard < 1000; ++guard)
                {
                    const double before = position;
                    const int read = ip.readRun (left.data(), r, position, speed, lowest, highest, 64, outL, outR, positions);
                    for (int j = 0; j < read; ++j)
                    {
                        const double p = positions[j];
                        const auto at = (std::int64_t) std::floor (p);
                        float l, rr;
                        if (speed == 1.0 && p == (double) at)
                        {
                            l = left[(size_t) at];
                            rr = r[at];
                        }
                        else
                            ip.interpolate (left.data() + at - n + 1, r + at - n + 1, p - (double) at, l, rr);
                        ASSERT_EQ (outL[j], l) << quality << " " << speed << " " << p;
                        ASSERT_EQ (outR[j], rr) << quality << " " << speed << " " << p;
                        ASSERT_EQ (p, j == 0 ? before : positions[j - 1] + speed);
                    }
                    total += read;
                    if (read < 64)
                    {
                        EXPECT_GT ((std::int64_t) std::floor (position), highest) << quality << " " << speed;
                        break;
                    }
                }
                EXPECT_GT (total, 100) << quality << " " << speed;
            }
}

TEST (PitchRatio, Values)
{
    EXPECT_EQ (pitchRatio (0.0f, 1.0), 1.0);
    EXPECT_NEAR (pitchRatio (1200.0f, 1.0), 2.0, 1.0e-12);
    EXPECT_NEAR (pitchRatio (-1200.0f, 0.5), 0.25, 1.0e-12);
}
} // namespace
} // namespace kelv
