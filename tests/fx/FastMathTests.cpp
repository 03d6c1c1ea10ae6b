// The fast kernels against the library's double-precision functions, and their fixed edges.

#include "fx/dsp/ClassicMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace kelv;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();

std::uint32_t floatBits (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, 4);
    return b;
}

/** Distance in units of the last place between a float result and the true value. */
double ulpError (float got, double truth)
{
    const float nearest = (float) truth;
    const double ulp = std::nextafter (std::abs (nearest), inf) - std::abs (nearest);
    return std::abs ((double) got - truth) / ulp;
}

struct KernelCase
{
    const char* name;
    float (*kernel) (float);
    double (*truth) (double);
    float lo, hi;
};
} // namespace

TEST (FastMathKernels, StayWithinAboutHalfAnUlpOverTheirRanges)
{
    const KernelCase cases[] = {
        { "expf", dsp::expf, [] (double x) { return std::exp (x); }, -87.0f, 88.0f },
        { "logf", dsp::logf, [] (double x) { return std::log (x); }, 1e-30f, 1e30f },
        { "logf near 1", dsp::logf, [] (double x) { return std::log (x); }, 0.94f, 1.06f },
        { "sinf", dsp::sinf, [] (double x) { return std::sin (x); }, -1000.0f, 1000.0f },
        { "tanf", dsp::tanf, [] (double x) { return std::tan (x); }, -100.0f, 100.0f },
        { "tanfSmall", dsp::tanfSmall, [] (double x) { return std::tan (x); }, -0.785f, 0.785f },
    };
    std::mt19937 random (17);
    for (const auto& c : cases)
    {
        const bool logScale = c.lo > 0.0f && c.hi / c.lo > 100.0f;
        std::uniform_real_distribution<double> pick (logScale ? std::log (c.lo) : c.lo, logScale ? std::log (c.hi) : c.hi);
        double worst = 0.0;
        for (int i = 0; i < 200000; ++i)
        {
            const float x = (float) (logScale ? std::exp (pick (random)) : pick (random));
            const double truth = c.truth ((double) x);
            if (std::abs (truth) < 1e-6)
                continue; // near a zero the relative error of the reduction dominates
            worst = std::max (worst, ulpError (c.kernel (x), truth));
        }
        EXPECT_LT (worst, c.kernel == dsp::tanf ? 1.6 : 0.8) << c.name;
    }
}

TEST (FastMathKernels, PowerMatchesTheLibraryAcrossBasesAndExponents)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<double> base (-20.0, 20.0), exponent (-10.0, 10.0), nearOne (0.94, 1.06);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        const float x = (float) std::exp (base (random)), y = (float) exponent (random);
        const double truth = std::pow ((double) x, (double) y);
        if (truth > 1e-37 && truth < 3e38)
            worst = std::max (worst, ulpError (dsp::powf (x, y), truth));
        const float z = (float) nearOne (random);
        worst = std::max (worst, ulpError (dsp::powf (z, y), std::pow ((double) z, (double) y)));
    }
    EXPECT_LT (worst, 0.8);
}

TEST (FastMathKernels, EdgeValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (dsp::expf (-inf), 0.0f);
    EXPECT_EQ (dsp::expf (inf), inf);
    EXPECT_EQ (dsp::expf (88.73f), inf);
    EXPECT_EQ (dsp::expf (-104.0f), 0.0f);
    EXPECT_EQ (floatBits (dsp::expf (nan)), floatBits (nan));
    EXPECT_EQ (dsp::expf (0.0f), 1.0f);

    EXPECT_EQ (dsp::logf (0.0f), -inf);
    EXPECT_EQ (dsp::logf (-0.0f), -inf);
    EXPECT_EQ (floatBits (dsp::logf (-1.0f)), 0x7FC00000u);
    EXPECT_EQ (floatBits (dsp::logf (-inf)), 0x7FC00000u);
    EXPECT_EQ (dsp::logf (inf), inf);
    EXPECT_EQ (dsp::logf (1.0f), 0.0f);
    EXPECT_NEAR (dsp::logf (std::ldexp (1.0f, -140)), -97.04, 0.005);
    EXPECT_NEAR (dsp::logf (std::numeric_limits<float>::denorm_min()), std::log ((double) std::numeric_limits<float>::denorm_min()), 1e-5);
    // A signalling NaN comes back quiet.
    std::uint32_t signalling = 0x7F800001u;
    float sn;
    std::memcpy (&sn, &signalling, 4);
    EXPECT_EQ (floatBits (dsp::logf (sn)), 0x7FC00001u);

    for (float x : { 0.3f, 1.0f, 7.5f, 1e20f })
        EXPECT_EQ (floatBits (dsp::powf (x, 1.0f)), floatBits (x));
    struct LibraryCase
    {
        float x, y;
    } delegated[] = { { 3.0f, 0.0f }, { 0.0f, 2.0f }, { 0.0f, -1.0f }, { -2.0f, 3.0f }, { -2.0f, 0.5f }, { nan, 2.0f }, { 2.0f, nan }, { inf, 2.0f }, { 2.0f, -inf }, { 0.5f, inf } };
    for (const auto& c : delegated)
    {
        const float expected = std::pow (c.x, c.y), got = dsp::powf (c.x, c.y);
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (got)) << c.x << "^" << c.y;
        else
            EXPECT_EQ (got, expected) << c.x << "^" << c.y;
    }
    EXPECT_EQ (dsp::powf (2.0f, 200.0f), inf);
    EXPECT_EQ (dsp::powf (2.0f, -200.0f), 0.0f);
    EXPECT_EQ (dsp::powf (1.06f, 20000.0f), inf);
    EXPECT_EQ (dsp::powf (0.95f, 20000.0f), 0.0f);

    for (float x : { 1e-5f, -3e-5f, 1e-20f })
        EXPECT_EQ (dsp::sinf (x), x);
    EXPECT_NEAR (dsp::sinf (1.5707964f), 1.0f, 0.6e-7f);

    EXPECT_TRUE (std::isnan (dsp::tanf (nan)));
    EXPECT_TRUE (std::isnan (dsp::tanf (inf)));
    EXPECT_TRUE (std::isnan (dsp::tanfSmall (nan)));
    EXPECT_EQ (dsp::tanf (1e8f), (float) std::tan (1e8));
    EXPECT_EQ (dsp::tanfSmall (1.2f), (float) std::tan ((double) 1.2f));
    for (float x = -0.785f; x <= 0.785f; x += 0.001f)
        ASSERT_EQ (dsp::tanf (x), dsp::tanfSmall (x)) << x;
}

TEST (FastMathKernels, DoubleExponential)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<double> pick (-700.0, 700.0), small (-1.0, 1.0);
    for (int i = 0; i < 100000; ++i)
    {
        const double x = i % 2 ? pick (random) : small (random), truth = std::exp (x);
        ASSERT_NEAR (dsp::expd (x), truth, truth * 4e-16) << x;
    }
    EXPECT_EQ (dsp::expd (std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ (dsp::expd (-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE (std::isnan (dsp::expd (std::nan (""))));
    EXPECT_EQ (dsp::expd (710.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ (dsp::expd (-744.5), 4.9406564584124654e-324);
    EXPECT_EQ (dsp::expd (-746.0), 0.0);
    EXPECT_EQ (dsp::expd (1e-9), 1.0 + 1e-9);
    // The subnormal range keeps its relative accuracy down to a few bits.
    for (double x = -744.0; x < -700.0; x += 0.37)
        ASSERT_NEAR (dsp::expd (x), std::exp (x), std::exp (x) * 1e-9 + 1e-323) << x;
    EXPECT_EQ (dsp::exp (0.0), 1.0);
    EXPECT_NEAR (dsp::log (10.0), 2.302585092994046, 1e-15);
}

TEST (FastMathKernels, ThePlainPathMatchesTheFusedOneAndTheTruth)
{
    struct Case
    {
        const char* name;
        float (*plain) (float);
        float (*dispatched) (float);
        double (*truth) (double);
        float lo, hi;
    } cases[] = {
        { "expf", dsp::plainPath::expf, dsp::expf, [] (double x) { return std::exp (x); }, -80.0f, 80.0f },
        { "logf", dsp::plainPath::logf, dsp::logf, [] (double x) { return std::log (x); }, 0.001f, 1000.0f },
        { "sinf", dsp::plainPath::sinf, dsp::sinf, [] (double x) { return std::sin (x); }, -500.0f, 500.0f },
    };
    std::mt19937 random (11);
    for (const auto& c : cases)
    {
        std::uniform_real_distribution<float> pick (c.lo, c.hi);
        double worst = 0.0;
        for (int i = 0; i < 100000; ++i)
        {
            const float x = pick (random);
            const double truth = c.truth ((double) x);
            if (std::abs (truth) < 1e-6)
                continue;
            const float plain = c.plain (x), dispatched = c.dispatched (x);
            worst = std::max (worst, ulpError (plain, truth));
            // The two paths differ in the last bit at most.
            ASSERT_LE (std::abs ((double) plain - (double) dispatched), std::abs (std::nextafter (dispatched, inf) - dispatched)) << c.name << " " << x;
        }
        EXPECT_LT (worst, 0.8) << c.name;
    }
    for (float y : { -3.5f, 0.5f, 7.25f })
        for (float x : { 0.01f, 0.98f, 1.03f, 42.0f })
            EXPECT_LT (ulpError (dsp::plainPath::powf (x, y), std::pow ((double) x, (double) y)), 0.8) << x << "^" << y;
    for (double x : { -700.0, -1.0, 0.3, 600.0 })
        EXPECT_NEAR (dsp::plainPath::expd (x), std::exp (x), std::exp (x) * 4e-16) << x;
}
