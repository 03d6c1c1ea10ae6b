#pragma once

#include <cmath>

// Render-thread helpers: biquad sections in transposed direct form II, double precision.
namespace kelv::dsp
{
constexpr double pi = 3.14159265358979323846;

struct BiquadCoefs
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** One section with its own left and right states. */
struct StereoBiquad
{
    BiquadCoefs c;
    double s1L = 0.0, s2L = 0.0, s1R = 0.0, s2R = 0.0;

    void clear() noexcept { s1L = s2L = s1R = s2R = 0.0; }

    static double run (const BiquadCoefs& c, double x, double& s1, double& s2) noexcept
    {
        const double y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
    double left (double x) noexcept { return run (c, x, s1L, s2L); }
    double right (double x) noexcept { return run (c, x, s1R, s2R); }
};

/** One section in direct form I, for filters whose coefficients move while they run. */
struct DirectFormOne
{
    BiquadCoefs c;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0; }
    double run (double x) noexcept
    {
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** Audio-EQ-cookbook designs (normalised by a0). */
inline BiquadCoefs normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

inline BiquadCoefs lowPass (double f, double q, double rate) noexcept
{
    const double w0 = 2.0 * pi * f / rate, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    return normalise ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

inline BiquadCoefs highPass (double f, double q, double rate) noexcept
{
    const double w0 = 2.0 * pi * f / rate, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    return normalise ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

inline BiquadCoefs bandPass (double f, double q, double rate) noexcept
{
    const double w0 = 2.0 * pi * f / rate, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    return normalise (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

inline BiquadCoefs notch (double f, double q, double rate) noexcept
{
    const double w0 = 2.0 * pi * f / rate, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    return normalise (1.0, -2.0 * cw, 1.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

inline BiquadCoefs peaking (double f, double q, double gainDb, double rate) noexcept
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * f / rate, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    return normalise (1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
}

/** A peak with a given alpha (the caller chooses bandwidth or Q) and amplitude A. */
inline BiquadCoefs peakingAlpha (double A, double cw, double alpha) noexcept
{
    return normalise (1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
}

/** Shelves with a given alpha (the caller chooses slope or Q). */
inline BiquadCoefs lowShelfAlpha (double A, double cw, double alpha) noexcept
{
    const double sa = 2.0 * std::sqrt (A) * alpha;
    return normalise (A * ((A + 1) - (A - 1) * cw + sa), 2.0 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - sa),
                      (A + 1) + (A - 1) * cw + sa, -2.0 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - sa);
}

inline BiquadCoefs highShelfAlpha (double A, double cw, double alpha) noexcept
{
    const double sa = 2.0 * std::sqrt (A) * alpha;
    return normalise (A * ((A + 1) + (A - 1) * cw + sa), -2.0 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - sa),
                      (A + 1) - (A - 1) * cw + sa, 2.0 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - sa);
}

inline double clamp01 (double v) noexcept { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
inline float clamp01f (float v) noexcept { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

/** Cache test of parameter copies: any difference, or a NaN, means recompute. */
inline bool differs (float a, float b) noexcept { return ! (a == b); }
} // namespace kelv::dsp
