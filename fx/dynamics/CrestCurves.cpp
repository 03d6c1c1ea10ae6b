// The compressor's static curves, saturators and trigger rule, shared by its engine and editors.

#include "fx/dynamics/DynScales.h"

#include <cmath>

namespace kelv::dyn::crest
{
namespace
{
    constexpr double programKnots[6] { 0.3333, 0.5, 0.75, 0.875, 0.95, 0.99 };
    constexpr double programTable[6][10] {
        { 0, 0.071, 0.118, 0.189, 0.28, 0.383, 0.491, 0.599, 0.701, 0.797 },
        { 0, 0.102, 0.2, 0.311, 0.422, 0.524, 0.615, 0.695, 0.764, 0.824 },
        { 0, 0.263, 0.442, 0.561, 0.645, 0.708, 0.758, 0.797, 0.829, 0.856 },
        { 0, 0.478, 0.637, 0.723, 0.776, 0.813, 0.841, 0.863, 0.881, 0.896 },
        { 0, 0.545, 0.677, 0.742, 0.783, 0.812, 0.833, 0.85, 0.863, 0.875 },
        { 0, 0.665, 0.767, 0.811, 0.839, 0.857, 0.871, 0.882, 0.892, 0.9 },
    };

    /** Reduction share of a program-dependent row at an excess m (dB). */
    double programRow (int row, double m) noexcept
    {
        const auto& r = programTable[row];
        if (m >= 18.0)
            return 1.0 - 18.0 * (1.0 - r[9]) / m;
        const int i = std::clamp ((int) (m / 2.0), 0, 8);
        const double t = m / 2.0 - i;
        return r[i] + (r[i + 1] - r[i]) * t;
    }

    double programShare (double m, double s) noexcept
    {
        if (s <= programKnots[0])
            return programRow (0, m) * s / programKnots[0];
        if (s >= programKnots[5])
            return programRow (5, m);
        int j = 0;
        while (j < 4 && programKnots[j + 1] < s)
            ++j;
        const double t = (s - programKnots[j]) / (programKnots[j + 1] - programKnots[j]);
        return programRow (j, m) + (programRow (j + 1, m) - programRow (j, m)) * t;
    }
} // namespace

double styleCurveGainDb (int style, double level, double threshold, double ratioValue, double knee, double range) noexcept
{
    const double s = 1.0 - 1.0 / ratioValue;
    const auto& c = styleTable[std::clamp (style, 0, 13)];
    const double w = c[9] * s + knee * c[4] + c[3];
    switch ((int) c[5])
    {
        case 1:
        {
            const double e = softKnee (level - threshold, w);
            const double y = ((threshold + 30.0) * c[12] + c[7] + threshold - (level - e)) * s * c[8];
            return std::clamp (y, -range, std::min (range, 30.0));
        }
        case 2:
        {
            double o = 0.0;
            if (level >= -90.0)
                o = std::clamp (threshold - 6.0 - level, 0.0, 30.0) * c[13] * s;
            const double y = s * softKnee (level - threshold - 4.0 - c[7], w);
            return std::clamp (c[12] * s + o - c[8] * y, -range, std::min (range, 30.0));
        }
        case 3:
        {
            const double wp = std::max (w, 0.5);
            const double sp = std::min (s * c[8], 1.0);
            double u = (level - threshold - c[7]) / wp;
            if (u <= 30.0)
                u = std::log1p (std::exp (u));
            return -std::min (wp * sp * u, range);
        }
        case 4:
        {
            const double d = level - threshold;
            const double p = std::max (d, 0.0);
            const double e = knee > 0.0 ? softKnee (d, knee) : p;
            const double m = knee / 4.0 + p;
            const double f = m <= 0.0 ? 0.0 : std::min (programShare (m, s) / 0.96, 1.0);
            return -std::min (e * s * f, range);
        }
        default:
        {
            const double y = s * c[8] * softKnee (level - threshold - c[7], w);
            return -std::min (y, range);
        }
    }
}

double curveGainDb (const float* p, double level) noexcept
{
    const double range = rangeDb (p[4]);
    return styleCurveGainDb (effectiveStyle (p), level, thresholdDb (p[1]), ratio (p[2]), kneeDb (p[3]), range <= 0.01 ? 0.01 : range);
}

float characterShape (int type, float v) noexcept
{
    switch (type)
    {
        case 1:
            if (v > 6.5f)
                return 6.5f + 2.0f * std::tanh ((v - 6.5f) / 2.0f);
            if (v < -3.0f)
                return -3.0f - 1.5f * std::tanh ((-3.0f - v) / 1.5f);
            return v;
        case 2:
        {
            const float w = v + 0.0083f * v * v * v;
            return w >= 0.0f ? 16.0f * std::tanh (w / 16.0f) : 12.0f * std::tanh (w / 12.0f);
        }
        case 3:
        {
            const float w = v + 0.0007f * (std::sqrt ((v / 0.1f) * (v / 0.1f) + 1.0f) - 1.0f);
            const float k = w >= 0.0f ? 7.75f : 5.5f;
            const float a = std::abs (w / k);
            return w / std::pow (1.0f + std::pow (a, 1.5f), 2.0f / 3.0f);
        }
        default: return v;
    }
}

float triggerGateAt (const float* p, double position) noexcept
{
    const double period = triggerRate (p[47]) * triggerSyncBeats (p[46]);
    if (position < 0.0 || period <= 0.0)
        return 0.0f;
    const double q = position / period;
    return triggerLength (p[48]) > q - std::floor (q) ? 1.0f : 0.0f;
}
} // namespace kelv::dyn::crest
