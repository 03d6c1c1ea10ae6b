#include "fx/suites/mixsuite/ModernEngine.h"

#include "fx/suites/mixsuite/MixParams.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelv::mixsuite::ridge
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double ratioPoints[8] = { 1, 1.1, 1.8, 4.3, 10, 21, 38, 63 };

struct Point
{
    double x, y;
};
constexpr Point hpfCorners[] = { { 25, 18.1 }, { 40, 38.1 }, { 60, 74 }, { 100, 108.2 }, { 200, 224.8 }, { 350, 379 }, { 500, 478 } };
constexpr Point lpfCorners[] = { { 3, 3418.8 }, { 5, 4308.2 }, { 8, 8676.2 }, { 12, 13313.6 }, { 20, 23900 } };
constexpr Point slopePoints[] = { { 0, 1 }, { 0.1, 0.88 }, { 0.25, 0.753 }, { 0.5, 0.593 }, { 1, 0 } };

/** Linear in ln x and ln y between points, proportional below the first, held above the last. */
template <size_t n>
double logLogMap (const Point (&points)[n], double x) noexcept
{
    if (x <= points[0].x)
        return points[0].y * x / points[0].x;
    for (size_t i = 1; i < n; ++i)
        if (x <= points[i].x)
        {
            const double t = std::log (x / points[i - 1].x) / std::log (points[i].x / points[i - 1].x);
            return std::exp (std::log (points[i - 1].y) + t * (std::log (points[i].y) - std::log (points[i - 1].y)));
        }
    return points[n - 1].y;
}

double slopeOf (double ratio) noexcept
{
    const double f = ratio >= 1e6 ? 0.0 : 1.0 / std::max (1.0, ratio);
    for (size_t i = 1; i < std::size (slopePoints); ++i)
        if (f <= slopePoints[i].x)
            return slopePoints[i - 1].y + (f - slopePoints[i - 1].x) / (slopePoints[i].x - slopePoints[i - 1].x) * (slopePoints[i].y - slopePoints[i - 1].y);
    return 0.0;
}

double coefficient (double ms, double fs) noexcept { return ms <= 0.0 ? 1.0 : 1.0 - std::exp (-1000.0 / (ms * fs)); }

/** First-order bilinear shelves with gain e at the corner k = tan(pi fc / fs). */
dsp::BiquadCoefs firstOrderShelf (bool low, double e, double k) noexcept
{
    if (low)
        return { (1.0 + e * k) / (1.0 + k), (e * k - 1.0) / (1.0 + k), 0.0, (k - 1.0) / (1.0 + k), 0.0 };
    return { (e + k) / (1.0 + k), (k - e) / (1.0 + k), 0.0, (k - 1.0) / (1.0 + k), 0.0 };
}
} // namespace

double modernRatioFromParam (float value) noexcept
{
    if (value >= 0.999f)
        return 1e9;
    const double r = 8.0 * clampUnit (value);
    if (r >= 7.0)
        return 63.0 * std::pow (2000.0 / 63.0, (r - 7.0) / 0.992);
    const int i = (int) r;
    return ratioPoints[i] * std::pow (ratioPoints[i + 1] / ratioPoints[i], r - i);
}

float modernParamFromRatio (double ratio) noexcept
{
    if (! (ratio > 1.0))
        return 0.0f;
    if (ratio >= 99.5)
        return 1.0f;
    if (ratio >= 63.0)
        return (float) std::min (0.998, ((std::log (ratio / 63.0) / std::log (2000.0 / 63.0)) * 0.992 + 7.0) / 8.0);
    int i = 6;
    for (int k = 0; k < 6; ++k)
        if (ratio <= ratioPoints[k + 1])
        {
            i = k;
            break;
        }
    return (float) ((std::log (ratio / ratioPoints[i]) / std::log (ratioPoints[i + 1] / ratioPoints[i]) + i) / 8.0);
}

ModernSettings ModernSettings::fromParams (const float* p) noexcept
{
    const auto c = [p] (int i) { return clampUnit (p[i]); };
    const auto on = [p] (int i) { return p[i] >= 0.5f; };
    ModernSettings s;
    s.inputDb = 40.0 * c (0) - 20.0;
    s.outputDb = 40.0 * c (29) - 20.0;
    s.invert = on (30);
    s.hpfHz = p[1] > 0.0f ? 20.9 * std::pow (23.923444976076556, std::min (1.0f, p[1])) : 0.0;
    s.lpfKHz = p[2] > 0.0f ? 27.5 * std::pow (0.10909090909090909, std::min (1.0f, p[2])) : 0.0;
    s.curveG = on (15);
    s.lfGainDb = 33.0 * c (3) - 16.5;
    s.lfHz = 40.0 * std::pow (15.0, c (4));
    s.lfBell = on (5);
    s.lmfGainDb = 40.0 * c (6) - 20.0;
    s.lmfKHz = 0.2 * std::pow (10.0, c (7));
    s.lmfQ = 2.0 * c (8) + 0.5;
    s.hmfGainDb = 40.0 * c (9) - 20.0;
    s.hmfKHz = 0.6 * std::pow (11.666666666666668, c (10));
    s.hmfQ = 2.0 * c (11) + 0.5;
    s.hfGainDb = 40.0 * c (12) - 20.0;
    s.hfKHz = 1.5 * std::pow (14.666666666666666, c (13));
    s.hfBell = on (14);
    s.eqOn = on (16);
    s.ratio = modernRatioFromParam (p[17]);
    s.compThresholdDb = 30.0 * c (18) - 20.0;
    s.compReleaseS = 0.1 * std::pow (40.0, c (19));
    s.fastAttack = on (20);
    s.peakDetect = on (77);
    s.autoMakeup = on (68);
    s.makeupOffsetDb = 24.0 * c (74) - 12.0;
    s.compMix = c (31);
    s.expander = on (25);
    s.gateFast = on (24);
    s.gateThresholdDb = 40.0 * c (22) - 30.0;
    s.gateRangeDb = 40.0 * c (21);
    s.gateReleaseS = 0.1 * std::pow (40.0, c (23));
    s.gateHoldS = 4.0 * c (78);
    s.dynamicsOn = on (26);
    s.eqAfter = on (27);
    return s;
}

void ModernEngine::prepare (double rate) noexcept
{
    sampleRate = rate;
    valid = false;
    reset();
}

void ModernEngine::reset() noexcept
{
    hp1x[0] = hp1x[1] = hp1y[0] = hp1y[1] = 0.0;
    highPass.clear();
    lowPass.clear();
    for (auto& b : bands)
        b.clear();
    compEnvelope = compReduction = gateEnvelope = gateReduction = holdCounter = 0.0;
    gateOpen = false;
}

void ModernEngine::design (const ModernSettings& s) noexcept
{
    if (valid && s == designed)
        return;
    designed = s;
    valid = true;
    const double fs = sampleRate;

    hpfOn = s.hpfHz >= 20.5;
    if (hpfOn)
    {
        const double fc = logLogMap (hpfCorners, s.hpfHz);
        const double k = std::tan (pi * fc / fs);
        hp1b0 = 1.0 / (1.0 + k);
        hp1b1 = -1.0 / (1.0 + k);
        hp1a1 = (k - 1.0) / (k + 1.0);
        highPass.c = dsp::highPass (0.996 * fc, 1.0, fs);
    }
    const double lpCorner = s.lpfKHz > 0.0 ? logLogMap (lpfCorners, s.lpfKHz) : 0.0;
    lpfOn = s.lpfKHz > 0.0 && s.lpfKHz < 27.6 && lpCorner < 0.45 * fs;
    if (lpfOn)
        lowPass.c = dsp::lowPass (lpCorner, 1.412 / 2.0, fs);

    // The band corrections are fitted measurements of one console; this build takes the knob
    // values as they stand (frequency factor 1, the gain and Q as set).
    const double gains[4] = { s.lfGainDb, s.lmfGainDb, s.hmfGainDb, s.hfGainDb };
    const double freqs[4] = { s.lfHz, 1000.0 * s.lmfKHz, 1000.0 * s.hmfKHz, 1000.0 * s.hfKHz };
    const double qs[4] = { 0.9, std::clamp (s.lmfQ, 0.5, 2.5), std::clamp (s.hmfQ, 0.5, 2.5), 0.9 };
    for (int b = 0; b < 4; ++b)
    {
        bandOn[b] = s.eqOn && std::abs (gains[b]) >= 0.05;
        if (! bandOn[b])
            continue;
        const double f = std::min (0.47 * fs, freqs[b]);
        const bool shelf = (b == 0 && ! s.lfBell) || (b == 3 && ! s.hfBell);
        if (! shelf)
        {
            bands[b].c = dsp::peaking (f, qs[b], gains[b], fs);
            continue;
        }
        if (s.curveG)
        {
            const double w = 2.0 * pi * f / fs, a = std::pow (10.0, gains[b] / 40.0);
            const double alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
            bands[b].c = b == 0 ? dsp::lowShelfAlpha (a, std::cos (w), alpha) : dsp::highShelfAlpha (a, std::cos (w), alpha);
        }
        else
            bands[b].c = firstOrderShelf (b == 0, std::pow (10.0, gains[b] / 20.0), std::tan (pi * f / fs));
    }
}

float ModernEngine::runSections (float xf, int ch) noexcept
{
    double x = xf;
    if (hpfOn)
    {
        const double y = hp1b0 * x + hp1b1 * hp1x[ch] - hp1a1 * hp1y[ch];
        hp1x[ch] = x;
        hp1y[ch] = y;
        x = runChannel (highPass, y, ch);
    }
    if (lpfOn)
        x = runChannel (lowPass, x, ch);
    for (int b = 0; b < 4; ++b)
        if (bandOn[b])
            x = runChannel (bands[b], x, ch);
    return (float) x;
}

double ModernEngine::responseDb (const ModernSettings& s, double frequencyHz) noexcept
{
    design (s);
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    double m = 1.0;
    if (hpfOn)
        m *= sectionMagnitude ({ hp1b0, hp1b1, 0.0, hp1a1, 0.0 }, w) * sectionMagnitude (highPass.c, w);
    if (lpfOn)
        m *= sectionMagnitude (lowPass.c, w);
    for (int b = 0; b < 4; ++b)
        if (bandOn[b])
            m *= sectionMagnitude (bands[b].c, w);
    return 20.0 * std::log10 (std::max (1e-12, m));
}

double ModernEngine::compressorCurve (const ModernSettings& s, double x) noexcept
{
    if (s.ratio <= 1.0005)
        return x;
    const double h = std::clamp (-s.compThresholdDb / 15.0, -0.7, 1.4);
    const double slope = slopeOf (s.ratio);
    const double compSlope = slope * (s.peakDetect ? 1.0 : 1.135 + 0.03 * h);
    const double kneeOffset = s.peakDetect ? -17.9 : 0.5 * h - 13.5;
    const double kneeWidth = s.peakDetect ? 0.06 : std::max (0.1, 0.82 * h + 0.68);
    double o = x - (s.compThresholdDb + kneeOffset);
    if (o <= 30.0 * kneeWidth)
        o = kneeWidth * std::log (1.0 + std::exp (o / kneeWidth));
    const double makeup = s.autoMakeup ? std::max (0.0, 3.0 - s.compThresholdDb) * (5.0 / 6.0) * slope + s.makeupOffsetDb : 0.0;
    return x - compSlope * o + makeup;
}

void ModernEngine::process (float* left, float* right, int n, const ModernSettings& s) noexcept
{
    design (s);
    compMeter = gateMeter = 0.0f;
    if (n < 1)
        return;
    const double fs = sampleRate;
    const double gIn = std::pow (10.0, s.inputDb / 20.0);
    const double gOut = std::pow (10.0, s.outputDb / 20.0) * (s.invert ? -1.0 : 1.0);
    const double h = std::clamp (-s.compThresholdDb / 15.0, -0.7, 1.4);
    const double slope = slopeOf (s.ratio);
    const double compSlope = slope * (s.peakDetect ? 1.0 : 1.135 + 0.03 * h);
    const double kneeOffset = s.peakDetect ? -17.9 : 0.5 * h - 13.5;
    const double kneeWidth = s.peakDetect ? 0.06 : std::max (0.1, 0.82 * h + 0.68);
    const double attack = coefficient (s.fastAttack ? std::max (2.0, 1.5 * h + 3.0) : std::max (20.0, 18.0 * h + 35.0), fs);
    const double release = coefficient (s.peakDetect ? std::max (5.0, 680.0 * s.compReleaseS - 63.0) : 680.0 * s.compReleaseS, fs);
    const double detectorAttack = coefficient (s.peakDetect ? (s.fastAttack ? 0.04 : 0.001) : 0.05, fs);
    const double detectorRelease = coefficient (s.peakDetect ? 16.7 * slope : 1.0, fs);
    const bool compActive = s.ratio > 1.0005 && s.dynamicsOn;
    const double makeup = compActive && s.autoMakeup ? std::pow (10.0, (std::max (0.0, 3.0 - s.compThresholdDb) * (5.0 / 6.0) * slope + s.makeupOffsetDb) / 20.0) : 1.0;
    const bool gateActive = s.gateRangeDb > 0.05 && s.dynamicsOn;
    const double depth = 0.3976 * std::pow (std::max (0.0, s.gateRangeDb), 1.298);
    const double gateK = s.gateThresholdDb - 17.7;
    const double opening = coefficient (s.gateFast ? 0.1 : 1.0, fs);
    const double gateRelease = coefficient (10.0, fs);
    const double closingStep = 8.4 / std::max (0.05, s.gateReleaseS) / fs;
    double compMax = 0.0, gateMax = 0.0;

    for (int i = 0; i < n; ++i)
    {
        double x[2] = { left[i] * gIn, right[i] * gIn };
        if (! s.eqAfter)
            for (int c = 0; c < 2; ++c)
                x[c] = runSections ((float) x[c], c);
        if (gateActive)
        {
            const double v = std::max (std::abs (x[0]), std::abs (x[1]));
            gateEnvelope = gateEnvelope < v ? v : gateEnvelope + (v - gateEnvelope) * gateRelease;
            const double level = 20.0 * std::log10 (std::max (1e-12, gateEnvelope));
            double target;
            if (s.expander)
            {
                double d = gateK - level;
                if (d <= 9.0)
                    d = 0.3 * std::log (1.0 + std::exp (d / 0.3));
                target = std::min (0.86 * d, depth);
            }
            else
            {
                if (level >= gateK + 3.2)
                {
                    gateOpen = true;
                    holdCounter = s.gateHoldS * fs;
                }
                else if (level < gateK - 1.3 && gateOpen)
                {
                    holdCounter -= 1.0;
                    if (holdCounter <= 0.0)
                        gateOpen = false;
                }
                target = gateOpen ? 0.0 : depth;
            }
            if (gateReduction > target)
                gateReduction += (target - gateReduction) * opening;
            else
                gateReduction = std::min (target, gateReduction + closingStep);
            const double g = std::pow (10.0, -gateReduction / 20.0);
            x[0] *= g;
            x[1] *= g;
            gateMax = std::max (gateMax, gateReduction);
        }
        if (compActive)
        {
            const double v = s.peakDetect ? std::max (std::abs (x[0]), std::abs (x[1])) : (x[0] * x[0] + x[1] * x[1]) / 2.0;
            compEnvelope += (v - compEnvelope) * (compEnvelope < v ? detectorAttack : detectorRelease);
            const double level = s.peakDetect ? 20.0 * std::log10 (std::max (1e-12, compEnvelope)) : 10.0 * std::log10 (std::max (1e-24, compEnvelope)) + 3.0103;
            double o = level - (s.compThresholdDb + kneeOffset);
            if (o <= 30.0 * kneeWidth)
                o = kneeWidth * std::log (1.0 + std::exp (o / kneeWidth));
            const double target = compSlope * o;
            compReduction += (target - compReduction) * (compReduction < target ? attack : release);
            compMax = std::max (compMax, compReduction);
            const double g = std::pow (10.0, -compReduction / 20.0) * makeup * s.compMix + (1.0 - s.compMix);
            x[0] *= g;
            x[1] *= g;
        }
        if (s.eqAfter)
            for (int c = 0; c < 2; ++c)
                x[c] = runSections ((float) x[c], c);
        left[i] = (float) (x[0] * gOut);
        right[i] = (float) (x[1] * gOut);
    }
    compMeter = (float) compMax;
    gateMeter = (float) gateMax;
}
} // namespace kelv::mixsuite::ridge
