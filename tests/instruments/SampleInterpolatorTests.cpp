#include "instruments/SampleInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST (PitchRatio, Values)
{
    EXPECT_EQ (pitchRatio (0.0f, 1.0), 1.0);
    EXPECT_NEAR (pitchRatio (1200.0f, 1.0), 2.0, 1.0e-12);
    EXPECT_NEAR (pitchRatio (-1200.0f, 0.5), 0.25, 1.0e-12);
}
} // namespace
} // namespace kelv
