// The single-precision helpers against the standard library, and their fixed edge behaviour.

#include "fx/dsp/ClassicMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelv;

TEST (ClassicMath, CosineEdgesAndAccuracy)
{
    EXPECT_EQ (dsp::cosf (0.0f), 1.0f);
    EXPECT_EQ (dsp::cosf (1e-5f), 1.0f);
    EXPECT_NEAR (dsp::cosf (3.14159265f), -1.0f, 1.2e-7f);
    EXPECT_TRUE (std::isnan (dsp::cosf (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (dsp::cosf (std::numeric_limits<float>::infinity())));
    for (float x = -40.0f; x <= 40.0f; x += 0.0137f)
    {
        ASSERT_EQ (dsp::cosf (x), dsp::cosf (-x)) << x;
        ASSERT_NEAR (dsp::cosf (x), (float) std::cos ((double) x), 2e-7f) << x;
    }
    // Near the zeros of the cosine the three-part reduction keeps the result accurate.
    for (int n = 1; n < 2000; n += 2)
    {
        const float x = (float) (n * 1.5707963267948966);
        ASSERT_NEAR (dsp::cosf (x), (float) std::cos ((double) x), 1e-9f + 1e-6f * std::abs ((float) std::cos ((double) x))) << n;
    }
}

TEST (ClassicMath, Log10EdgesAndAccuracy)
{
    EXPECT_EQ (dsp::log10f (1.0f), 0.0f);
    EXPECT_NEAR (dsp::log10f (10.0f), 1.0f, 1.2e-7f);
    EXPECT_EQ (dsp::log10f (0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (dsp::log10f (-0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (dsp::log10f (-1.0f)));
    EXPECT_TRUE (std::isnan (dsp::log10f (-std::numeric_limits<float>::infinity())));
    EXPECT_EQ (dsp::log10f (std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_NEAR (dsp::log10f (std::numeric_limits<float>::denorm_min()), -44.85f, 0.01f);
    // The two branches meet at 1.0625: neighbouring inputs differ by their true difference.
    const double trueStep = std::log10 (1.0625) - std::log10 ((double) 1.0624999f);
    EXPECT_NEAR ((double) dsp::log10f (1.0625f) - (double) dsp::log10f (1.0624999f), trueStep, 2.0 * 1.9e-9);
    for (float x = 1e-30f; x < 1e30f; x *= 1.37f)
        ASSERT_NEAR (dsp::log10f (x), (float) std::log10 ((double) x), 4e-7f * std::max (1.0f, std::abs ((float) std::log10 ((double) x)))) << x;
    // Below 1 the exponent's part and the table's part nearly cancel: the error stays absolute.
    for (float x = 0.9f; x < 1.1f; x += 0.0001f)
        ASSERT_NEAR (dsp::log10f (x), (float) std::log10 ((double) x), 3e-8f) << x;
}

TEST (ClassicMath, FastSineCosine)
{
    float s = -1.0f, c = -1.0f;
    dsp::fastSinCos (0.0f, &s, &c);
    EXPECT_EQ (s, 0.0f);
    EXPECT_EQ (c, 1.0f);
    dsp::fastSinCos (1.5707963f, &s, &c);
    EXPECT_NEAR (s, 1.0f, 1e-6f);
    EXPECT_NEAR (c, 0.0f, 1e-6f);
    for (float x = -20.0f; x <= 20.0f; x += 0.01f)
    {
        dsp::fastSinCos (x, &s, &c);
        ASSERT_NEAR (s, (float) std::sin ((double) x), 2e-6f) << x;
        ASSERT_NEAR (c, (float) std::cos ((double) x), 2e-6f) << x;
    }
}
