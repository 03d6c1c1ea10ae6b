#include "fx/NativeParams.h"

#include "fx/core/PeqDrEngine.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace kelv::natives
{
using dsp::clamp01;

int paramToStep7 (double v) noexcept { return (int) std::clamp (std::round (7.0 * v), 0.0, 7.0); }
double stepToParam7 (int step) noexcept { return step / 7.0; }
double paramToFreq (double v) noexcept { return 20.0 * std::pow (1000.0, clamp01 (v)); }
double freqToParam (double hz) noexcept { return clamp01 (std::log (std::max (hz, 1.0) / 20.0) / std::log (1000.0)); }
double paramToGainDb (double v) noexcept { return v < 0.0 ? -18.0 : (std::min (v, 1.0) - 0.5) * 36.0; }
double gainDbToParam (double db) noexcept { return clamp01 (db / 36.0 + 0.5); }
double paramToQ (double v) noexcept { return 0.1 * std::pow (180.0, clamp01 (v)); }
double qToParam (double q) noexcept { return clamp01 (std::log (std::max (q, 0.01) / 0.1) / std::log (180.0)); }
int paramToChoice4 (double v) noexcept { return (int) std::round (3.0 * clamp01 (v)) + 1; }
double choice4ToParam (int n) noexcept { return n <= 0 ? 0.0 : (n < 4 ? (n - 1) / 3.0 : 1.0); }
int paramToChoice3 (double v) noexcept { return (int) std::clamp (std::round (2.0 * clamp01 (v)), 0.0, 2.0); }
double paramToRate (double v) noexcept { return 0.01 * std::pow (1000.0, clamp01 (v)); }
double rateToParam (double hz) noexcept { return clamp01 (std::log (std::max (hz, 0.000001) / 0.01) / std::log (1000.0)); }

int paramToStepCount (double v) noexcept
{
    const int e = (int) std::round (6.0 * clamp01 (v));
    return e < 0 ? 2 : (e < 6 ? e + 2 : 8);
}

double paramToStepBeats (double v) noexcept
{
    const int n = (int) std::clamp (std::round (5.0 * clamp01 (v)), 0.0, 5.0);
    return 4.0 / std::pow (2.0, n);
}

double paramToDb24 (double v) noexcept { return 48.0 * clamp01 (v) - 24.0; }

const char* peqBandTypeName (int type) noexcept
{
    static const char* const names[] = { "Off", "Peak", "Low shelf", "High shelf", "Low cut", "High cut", "Band-pass", "Notch" };
    return names[std::clamp (type, 0, 7)];
}

bool paramToBool (const float* params) noexcept { return peqdr::modeOf (params) != 0; }

namespace
{
void put (PeqSection& s, const dsp::BiquadCoefs& c) noexcept
{
    s.b0 = c.b0;
    s.b1 = c.b1;
    s.b2 = c.b2;
    s.a1 = c.a1;
    s.a2 = c.a2;
    s.state[0] = s.state[1] = s.state[2] = s.state[3] = 0.0;
}

// Butterworth section Qs of the orders 2, 4, 6 and 8.
constexpr double butterworthQ[4][4] = {
    { 0.70710678, 0, 0, 0 },
    { 0.5411961, 1.30656296, 0, 0 },
    { 0.51763809, 0.70710678, 1.93185165, 0 },
    { 0.50979558, 0.60134489, 0.89997622, 2.56291545 },
};
} // namespace

int peqBandDesign (const float* p, int b, double fs, PeqSection* out) noexcept
{
    if (b < 0 || b > 6 || fs <= 0.0)
        return 0;
    const int type = paramToStep7 (p[4 * b]);
    const double f = paramToFreq (p[4 * b + 1]);
    const double gainDb = paramToGainDb (p[4 * b + 2]);
    const double q = paramToQ (p[4 * b + 3]);
    const double fc = std::min (0.45 * fs, f);
    const double w = 2.0 * dsp::pi * fc / fs;
    const double cw = std::cos (w), sw = std::sin (w);

    switch (type)
    {
        case 1:
            if (std::abs (gainDb) < 0.01)
                return 0;
            put (out[0], dsp::peaking (fc, q, gainDb, fs));
            return 1;
        case 2:
        case 3:
        {
            if (std::abs (gainDb) < 0.01)
                return 0;
            const double A = std::pow (10.0, gainDb / 40.0);
            const double S = std::clamp (q, 0.1, 4.0);
            const double alpha = sw / 2.0 * std::sqrt (std::max (0.01, (1.0 / S - 1.0) * (A + 1.0 / A) + 2.0));
            put (out[0], type == 2 ? dsp::lowShelfAlpha (A, cw, alpha) : dsp::highShelfAlpha (A, cw, alpha));
            return 1;
        }
        case 4:
        case 5:
        {
            const int r = (int) std::round (3.0 * clamp01 (p[29 + b]));
            for (int i = 0; i <= r; ++i)
            {
                const double qi = r == 0 ? q : q * butterworthQ[r][i] / 0.70710678;
                put (out[i], type == 4 ? dsp::highPass (fc, qi, fs) : dsp::lowPass (fc, qi, fs));
            }
            return r + 1;
        }
        case 6:
            put (out[0], dsp::bandPass (fc, q, fs));
            return 1;
        case 7:
            put (out[0], dsp::notch (fc, q, fs));
            return 1;
        default:
            return 0;
    }
}

double peqBandResponse (const float* p, double fs, double hz) noexcept
{
    if (peqdr::modeOf (p) != 0)
        return peqdr::Engine::responseDb (peqdr::EqState::fromParams (p), fs, hz);
    const double w = hz < 1.0 ? 2.0 * dsp::pi / fs : 2.0 * dsp::pi * std::min (hz, 0.499 * fs) / fs;
    double result = paramToGainDb (p[28]);
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    PeqSection sections[4];
    for (int b = 0; b < 7; ++b)
    {
        const int n = peqBandDesign (p, b, fs, sections);
        for (int i = 0; i < n; ++i)
        {
            const auto& s = sections[i];
            const auto h = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
            const double m = std::abs (h);
            if (std::isfinite (m))
                result += 20.0 * std::log10 (std::max (m, 1e-9));
        }
    }
    return result;
}

std::string peqSlopeText (const float* p, int band)
{
    const double v = p[29 + std::clamp (band, 0, 6)];
    const int mode = peqdr::modeOf (p);
    if (mode == 2)
        return "12 dB/oct";
    if (mode == 1)
    {
        static const char* const names[] = { "Steep 8", "Steep 6", "Steep 4", "2", "Gentle 4", "Gentle 6", "Gentle 8" };
        return names[(int) std::clamp (std::round (6.0 * v), 0.0, 6.0)];
    }
    return std::to_string (12 * (int) std::round (3.0 * v) + 12) + " dB/oct";
}

std::string peqWidthText (const float* p, int band)
{
    const float v = p[4 * std::clamp (band, 0, 6) + 3];
    char text[48];
    if (peqdr::modeOf (p) != 0)
        std::snprintf (text, sizeof (text), "BW %.0f%%", (double) (100.0f * v));
    else
        std::snprintf (text, sizeof (text), "Q %.2f", paramToQ (v));
    return text;
}

PanGains panGains (double x) noexcept
{
    const double a = (1.0 + x) * dsp::pi / 4.0;
    const double gl = std::sqrt (2.0) * std::cos (a), gr = std::sqrt (2.0) * std::sin (a);
    if (x == 0.0)
        return { gl, 0.0, 0.0, gr };
    if (x < 0.0)
        return { (1.0 - (1.0 - gr) / 2.0) * gl, (1.0 - gr) * gl / 2.0, 0.0, gr };
    return { gl, 0.0, (1.0 - gl) * gr / 2.0, (1.0 - (1.0 - gl) / 2.0) * gr };
}
} // namespace kelv::natives

namespace kelv::peqdr
{
int modeOf (const float* params) noexcept
{
    const double r = std::round (2.0 * (double) params[36]);
    return r == 1.0 ? 1 : (r == 2.0 ? 2 : 0);
}
} // namespace kelv::peqdr
