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

TEST (ClassicMath, DoubleExponentialAndLogarithmEdges)
{
    const double inf = std::numeric_limits<double>::infinity(), tiny = std::numeric_limits<double>::denorm_min();
    struct Case
    {
        double x, expected;
    };
    const Case expCases[] = {
        { 0.0, 1.0 }, { -0.0, 1.0 }, { tiny, 1.0 }, { -tiny, 1.0 }, { -inf, 0.0 }, { inf, inf },
        { 709.79, inf }, { -745.13, tiny }, { -745.14, 0.0 }, { -800.0, 0.0 }, { 1000.0, inf },
    };
    for (const auto& c : expCases)
        EXPECT_EQ (dsp::exp (c.x), c.expected) << c.x;
    EXPECT_TRUE (std::isfinite (dsp::exp (709.78)));
    EXPECT_TRUE (std::isnan (dsp::exp (std::numeric_limits<double>::quiet_NaN())));
    for (double x = -700.0; x < 700.0; x += 0.731)
        ASSERT_NEAR (dsp::exp (x) / std::exp (x), 1.0, 4e-16) << x;

    EXPECT_EQ (dsp::log (-0.0), -inf);
    EXPECT_EQ (dsp::log (0.0), -inf);
    EXPECT_EQ (dsp::log (inf), inf);
    EXPECT_TRUE (std::isnan (dsp::log (-1.0)));
    EXPECT_TRUE (std::isnan (dsp::log (-inf)));
    EXPECT_TRUE (std::isnan (dsp::log (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_NEAR (dsp::log (tiny), -744.4400719213812, 1e-12);
    for (double x = 1e-300; x < 1e300; x *= 3.7)
        ASSERT_NEAR (dsp::log (x), std::log (x), 4e-16 * std::max (1.0, std::abs (std::log (x)))) << x;
}

TEST (ClassicMath, DoubleSineCosineAndHyperbolics)
{
    double s = 0.0, c = 0.0;
    EXPECT_EQ (dsp::sincos (1e7, &s, &c), std::cos (1e7));
    EXPECT_EQ (s, std::sin (1e7));
    EXPECT_EQ (c, std::cos (1e7));
    dsp::sincos (std::numeric_limits<double>::quiet_NaN(), &s, &c);
    EXPECT_TRUE (std::isnan (s));
    EXPECT_TRUE (std::isnan (c));
    for (double x = -50.0; x < 50.0; x += 0.0917)
    {
        ASSERT_NEAR (dsp::sinOf (x), std::sin (x), 2e-16) << x;
        ASSERT_NEAR (dsp::cosOf (x), std::cos (x), 2e-16) << x;
    }

    EXPECT_EQ (dsp::sinh (1e-13), 0.0);
    EXPECT_EQ (dsp::sinh (-1e-13), 0.0);
    EXPECT_NEAR (dsp::sinh (2.0), std::sinh (2.0), 1e-15);
    EXPECT_EQ (dsp::tanh (30.0), 1.0);
    EXPECT_EQ (dsp::tanh (-30.0), -1.0);
    EXPECT_EQ (dsp::tanh (0.0), 0.0);
    // Each branch of the hyperbolic tangent against the library.
    for (double x : { 1e-6, 1e-5, 2e-5, 0.1, 0.3465, 0.34658, 1.0, 5.0, 22.9, -0.2, -3.0 })
        EXPECT_NEAR (dsp::tanh (x), std::tanh (x), 3e-16) << x;
}

TEST (ClassicMath, DoublePowers)
{
    struct Case
    {
        double a, b, expected;
    };
    const Case cases[] = {
        { 0.0, 2.0, 0.0 }, { 2.0, -3.0, 0.125 }, { 5.0, 0.0, 1.0 }, { 0.0, 0.0, 1.0 }, { -2.0, 3.0, -8.0 },
        { 3.0, 4.0, 81.0 }, { 4.0, 0.5, 2.0 }, { 2.0, 10.0, 1024.0 }, { -1.0, 2147483647.0, -1.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dsp::pow (c.a, c.b), c.expected) << c.a << "^" << c.b;
    EXPECT_TRUE (std::isnan (dsp::pow (-8.0, 1.0 / 3.0)));
    EXPECT_NEAR (dsp::pow (10.0, 0.37), std::pow (10.0, 0.37), 1e-15);
    EXPECT_EQ (dsp::ipow (3.0, 0), 1.0);
    EXPECT_EQ (dsp::ipow (2.0, -2), 0.25);
    EXPECT_EQ (dsp::ipow (1.0, std::numeric_limits<std::int64_t>::min()), 1.0);
    EXPECT_EQ (dsp::ipow (2.0, 62), 4611686018427387904.0);
}
