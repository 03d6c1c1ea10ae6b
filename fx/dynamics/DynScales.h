#pragma once

// The laws between a dynamics parameter's normalised slot value and its unit. Engines, texts,
// editors and importers all call these, so one stored value means the same thing everywhere.
// Pure functions: safe on any thread.

#include <algorithm>
#include <array>
#include <cmath>

namespace kelv::dyn
{
inline double limitUnit (float x) noexcept { return x > 0.0f ? (x < 1.0f ? (double) x : 1.0) : 0.0; }

/** An option index of `steps` steps: x·steps to the nearest integer (halves away from zero), 0..steps. */
inline int stepIndex (float x, int steps) noexcept
{
    return std::clamp ((int) std::lround (limitUnit (x) * steps), 0, steps);
}

inline float limitParam (double v) noexcept { return (float) std::clamp (std::isnan (v) ? 0.0 : v, 0.0, 1.0); }

/** Soft knee of an excess d over a knee width w (dB). */
inline double softKnee (double d, double w) noexcept
{
    if (2.0 * d <= -w)
        return 0.0;
    if (w > 0.0 && 2.0 * std::abs (d) < w)
        return (w / 2.0 + d) * (w / 2.0 + d) / (2.0 * w);
    return d;
}

inline int fftSizeForRate (double rate) noexcept { return rate <= 50000.0 ? 4096 : (rate <= 100000.0 ? 8192 : 16384); }
inline int fftDelayForRate (double rate) noexcept { return fftSizeForRate (rate) / 4 * 3; }

constexpr double ln100 = 4.605170185988092;
} // namespace kelv::dyn

namespace kelv::dyn::crest
{
inline int styleIndex (float x) noexcept { return stepIndex (x, 10); }
inline int voicingIndex (float x) noexcept { return stepIndex (x, 3); }
/** The row of the style table: a voicing above 0 replaces the style. */
inline int effectiveStyle (const float* p) noexcept
{
    const int v = voicingIndex (p[50]);
    return v > 0 ? 10 + v : styleIndex (p[0]);
}
inline float styleParamFor (int s) noexcept { return s > 10 ? 0.1f : (float) s / 10.0f; }
inline float voicingParamFor (int s) noexcept { return s <= 10 ? 0.0f : (float) (s - 10) / 3.0f; }
inline double thresholdDb (float x) noexcept { return 60.0 * limitUnit (x) - 60.0; }
inline double ratio (float x) noexcept { return std::exp (std::pow (limitUnit (x), 2.2) * ln100); }
inline float paramFromRatio (double r) noexcept
{
    return limitParam (std::pow (std::log (std::max (r, 1.0)) / ln100, 0.45454545454545453));
}
inline double kneeDb (float x) noexcept { return 72.0 * limitUnit (x); }
inline double rangeDb (float x) noexcept { return 60.0 * limitUnit (x); }
inline double attackMs (float x) noexcept { return 0.005 * std::pow (50000.0, limitUnit (x)); }
inline float paramFromAttackMs (double ms) noexcept
{
    return ms < 0.005 ? 0.0f : limitParam (std::log (std::min (ms, 250.0) / 0.005) / std::log (50000.0));
}
inline double releaseMs (float x) noexcept { return 10.0 * std::pow (250.0, limitUnit (x)); }
inline float paramFromReleaseMs (double ms) noexcept
{
    return ms < 10.0 ? 0.0f : limitParam (std::log (std::min (ms, 2500.0) / 10.0) / std::log (250.0));
}
inline double holdMs (float x) noexcept { return 500.0 * (double) x * (double) x; }
inline float paramFromHoldMs (double ms) noexcept { return (float) std::sqrt (std::clamp (ms / 500.0, 0.0, 1.0)); }
inline double lookaheadMs (float x) noexcept { return 20.0 * limitUnit (x); }
inline double maxLookaheadMs (float x) noexcept
{
    static constexpr double values[] { 0.0, 1.0, 2.0, 5.0, 10.0, 20.0 };
    return values[stepIndex (x, 5)];
}
inline int characterIndex (float x) noexcept { return stepIndex (x, 3); }
inline double driveDb (float x) noexcept { return 48.0 * limitUnit (x) - 24.0; }
inline double scLevelDb (float x) noexcept { return 72.0 * limitUnit (x) - 36.0; }
inline int oversamplingFactor (float x) noexcept { return 1 << stepIndex (x, 3); }
inline double ioGainDb (float x) noexcept { return 72.0 * limitUnit (x) - 36.0; }
inline double dryDb (float x) noexcept
{
    if (x <= 0.0f)
        return -120.0;
    if (x < 0.25f)
        return 40.0 * std::log10 (4.0 * (double) x) - 18.0;
    return 72.0 * limitUnit (x) - 36.0;
}
inline float paramFromDryDb (double db) noexcept
{
    if (db <= -119.0)
        return 0.0f;
    if (db < -18.0)
        return (float) (0.25 * std::pow (10.0, (db + 18.0) / 40.0));
    return (float) std::clamp ((db + 36.0) / 72.0, 0.25, 1.0);
}
inline int linkModeIndex (float x) noexcept { return stepIndex (x, 4); }
inline float paramFromLinkMode (int k) noexcept { return 0.25f * (float) k; }
inline double meterRangeDb (float x) noexcept
{
    static constexpr double values[] { 9.0, 18.0, 36.0, 72.0, 90.0 };
    return values[stepIndex (x, 4)];
}
inline double pan (float x) noexcept { return std::clamp (2.0 * (double) x - 1.0, -1.0, 1.0); }
inline int triggerModeIndex (float x) noexcept { return stepIndex (x, 2); }
inline double triggerSyncBeats (float x) noexcept { return 4.0 / (double) (1 << stepIndex (x, 4)); }
inline double triggerRate (float x) noexcept { return std::pow (2.0, 2.0 * limitUnit (x) - 1.0); }
inline double triggerLength (float x) noexcept { return limitUnit (x); }
inline int triggerChannel (float x) noexcept
{
    const int n = (int) std::lround (128.0 * limitUnit (x));
    return n <= 0 ? -1 : n - 1;
}

/** Columns c0..c13 of the fourteen rows; c5 is the curve type. */
inline constexpr double styleTable[14][14] {
    { 0.334, 0.85, 1.08, 5.3, 0.607, 0, 0, 1.09, 1, 5.68, 0.464, 1, 0, 0 },
    { 0.796, 0.288, 0.814, 18.87, 0.36, 0, 0, 0, 1, 2.88, 1.616, 1, 0, 0 },
    { 0.31, 0.58, 0.722, 6.21, 0.8, 0, 0, 0, 1, 0, 0.002, 0.71, 0, 0 },
    { 0, 1.547, 0.696, 2.88, 0, 1, 0, -5.41, 0.812, 44.32, 0.807, 0.87, -0.8, 0 },
    { 0.235, 0.01, 0, 0, 1, 2, 1.3, 0, 0.808, 0, 0.002, 0, -5.75, 0.473 },
    { 0.335, 0.65, 0.98, 0, 1, 4, 0, 0, 1, 0, 0.002, 0, 0, 0 },
    { 0.3, 1.57, 0.53, 4, 0.17, 0, 0, 0, 1, 0, 0.002, 0, 0, 0 },
    { 0.169, 0.789, 0.88, 7.27, 0.722, 0, 0, 0.77, 1, 2.88, 0.75, 0.39, 0, 0 },
    { 1.611, 0.712, 0, 8.4, 0, 3, 0, -0.17, 3, 0, 0.002, 0.96, 0, 0 },
    { 0.24, 3.57, 0.19, 0, 1, 0, 0, 0, 1, 0, 0.002, 0, 0, 0 },
    { 0.08, 2.36, 1, 0, 1, 0, 0, 0, 1, 0, 0.002, 0, 0, 0 },
    { 0.878, 0.102, 0.75, 17.92, 0.176, 0, 0, 1.86, 1, 28.04, 3.32, 1, 0, 0 },
    { 0.57, 0.223, 0.99, 13.98, 0.488, 0, 0, 0, 1, 4.61, 1, 1, 0, 0 },
    { 0.023, 3.667, 0.19, 1.69, 0.808, 0, 0, -0.77, 1, 0, 3.165, 0.83, 0, 0 },
};

/** Gain change in dB of a style's static curve at a level (negative reduces, positive lifts). */
double styleCurveGainDb (int style, double level, double threshold, double ratio, double knee, double range) noexcept;
/** The same from a parameter set, as editors draw it. */
double curveGainDb (const float* params, double level) noexcept;
/** The character saturators; the caller scales by the drive before and after. Single precision. */
float characterShape (int type, float v) noexcept;
/** 1 while the host-synced trigger pulse is on at a song position in beats, else 0. */
float triggerGateAt (const float* params, double position) noexcept;
} // namespace kelv::dyn::crest

namespace kelv::dyn::sentry
{
inline int styleIndex (float x) noexcept { return stepIndex (x, 4); }
inline float paramFromStyle (int k) noexcept { return 0.25f * (float) k; }
inline double thresholdDb (float x) noexcept { return 60.0 * limitUnit (x) - 60.0; }
inline double ratio (float x) noexcept { return crest::ratio (x); }
inline double rangeDb (float x) noexcept { return 100.0 * limitUnit (x); }
inline double attackMs (float x) noexcept { return 1000.0 * std::pow (limitUnit (x), 4.0); }
inline double releaseMs (float x) noexcept { return 5000.0 * std::pow (limitUnit (x), 3.0); }
inline double holdMs (float x) noexcept { return 250.0 * (double) x * (double) x; }
inline double kneeDb (float x) noexcept { return 30.0 * limitUnit (x); }
inline double lookaheadMs (float x) noexcept { return 10.0 * limitUnit (x); }
inline double filterHz (float x) noexcept { return 5.0 * std::pow (6000.0, limitUnit (x)); }
inline float paramFromFilterHz (double f) noexcept
{
    return f < 5.0 ? 0.0f : limitParam (std::log (std::min (f, 30000.0) / 5.0) / std::log (6000.0));
}
inline double upThresholdDb (float x) noexcept { return 30.0 * limitUnit (x) - 30.0; }
inline double upRatio (float x) noexcept { return 2.0 * limitUnit (x) + 1.0; }
inline double scGainDb (float x) noexcept { return 72.0 * limitUnit (x) - 36.0; }
inline double scMix (float x) noexcept { return 2.0 * limitUnit (x) - 1.0; }
inline double pan (float x) noexcept { return 2.0 * limitUnit (x) - 1.0; }

/** Columns of the five styles: threshold offset dB, minimum attack ms, attack scale, release
    base ms, release scale, hold scale. */
inline constexpr std::array<std::array<double, 6>, 5> styleTable { {
    { 7.9, 0.0, 0.49, 45.0, 0.1, 0.5 },
    { 4.3, 0.15, 0.49, 120.0, 0.25, 0.5 },
    { 0.2, 17.0, 0.49, 100.0, 0.2, 0.5 },
    { 0.0, 0.7, 0.49, 20.0, 0.05, 0.6 },
    { 0.0, 0.0, 0.49, 273.0, 2.73, 0.5 },
} };

inline double styleOffsetDb (int style) noexcept { return styleTable[(size_t) std::clamp (style, 0, 4)][0]; }

/** Gain change in dB at a detector level; offset moves the downward threshold (hysteresis). */
inline double curveGainDb (const float* p, double level, double offset) noexcept
{
    const double k = kneeDb (p[7]);
    const int style = styleIndex (p[0]);
    if (style == 4)
    {
        const double d = level - upThresholdDb (p[14]);
        if (-k >= 2.0 * d)
            return 0.0;
        const double h = upRatio (p[15]) - 1.0;
        return (k > 0.0 && k > 2.0 * std::abs (d)) ? h * (k / 2.0 + d) * (k / 2.0 + d) / (2.0 * k) : h * d;
    }
    const double r = ratio (p[2]);
    if (r <= 1.0001)
        return 0.0;
    const double g = r - 1.0;
    const double d = thresholdDb (p[1]) - styleOffsetDb (style) / std::max (g, 1.0) - offset - level;
    double e = 0.0;
    if (-k >= 2.0 * d)
        e = 0.0;
    else if (k > 0.0 && k > 2.0 * std::abs (d))
        e = g * (k / 2.0 + d) * (k / 2.0 + d) / (2.0 * k);
    else
        e = g * d;
    return -std::min (e, rangeDb (p[3]));
}

/** The curve an editor draws: with ducking in a downward style, full reduction where the gate
    would open and none where it would close. */
inline double displayGainDb (const float* p, double level) noexcept
{
    const double g = curveGainDb (p, level, 0.0);
    if (p[25] >= 0.5f && styleIndex (p[0]) != 4)
        return -rangeDb (p[3]) - g;
    return g;
}
} // namespace kelv::dyn::sentry

namespace kelv::dyn::prism
{
/** Start of band b's block of ten values (B5 and B6 sit after the globals). */
inline int bandBase (int band) noexcept { return band < 4 ? 10 * band : 10 * band + 12; }
inline double thresholdDb (float x) noexcept { return -90.0 * (1.0 - std::sqrt (limitUnit (x))); }
inline float paramFromThresholdDb (double db) noexcept
{
    const double t = db / -90.0;
    return t < 0.0 ? 1.0f : (float) ((1.0 - std::min (t, 1.0)) * (1.0 - std::min (t, 1.0)));
}
inline double ratio (float x) noexcept { return crest::ratio (x); }
inline double rangeDb (float x) noexcept { return 60.0 * limitUnit (x) - 30.0; }
inline double levelDb (float x) noexcept { return 60.0 * limitUnit (x) - 30.0; }
inline double kneeDb (float x) noexcept { return 48.0 * limitUnit (x); }
inline double attackMs (float x) noexcept { return 89.0 * std::pow (limitUnit (x), 3.9) + 0.11; }
inline double releaseMs (float x) noexcept { return 3500.0 * std::pow (limitUnit (x), 3.0) + 130.0; }
inline double crossoverHz (float x) noexcept { return 30.0 * std::pow (600.0, limitUnit (x)); }
inline float paramFromCrossoverHz (double f) noexcept
{
    return f < 30.0 ? 0.0f : limitParam (std::log (std::min (f, 18000.0) / 30.0) / std::log (600.0));
}
inline int slopeDbPerOct (float x) noexcept
{
    static constexpr int slopes[] { 12, 24, 48 };
    return slopes[stepIndex (x, 2)];
}
inline double lookaheadMs (float x) noexcept { return 20.0 * limitUnit (x); }
inline double ioGainDb (float x) noexcept { return 72.0 * limitUnit (x) - 36.0; }
inline int processingIndex (float x) noexcept { return stepIndex (x, 2); }
inline int oversamplingFactor (float x) noexcept { return 1 << stepIndex (x, 2); }
inline double linkAmount (float x) noexcept { return std::clamp (2.0 * (double) x, 0.0, 1.0); }
inline double linkOnlyAmount (float x) noexcept { return std::clamp (2.0 * (double) x - 1.0, 0.0, 1.0); }
inline double filterHz (float x) noexcept { return 30.0 * std::pow (1000.0, limitUnit (x)); }
inline float paramFromFilterHz (double f) noexcept { return limitParam (std::log (std::max (f, 1.0) / 30.0) / std::log (1000.0)); }
inline double bandSlopeDbPerOct (float x) noexcept
{
    const double v = limitUnit (x);
    return v < 0.25 ? 24.0 * v + 6.0 : 48.0 * v;
}
inline float paramFromBandSlope (double s) noexcept
{
    s = std::clamp (s, 6.0, 48.0);
    return (float) (s < 12.0 ? (s - 6.0) / 24.0 : s / 48.0);
}
inline double slopeStepDbPerOct (double s) noexcept
{
    return s < 9.0 ? 6.0 : (s < 18.0 ? 12.0 : (s < 30.0 ? 24.0 : (s < 42.0 ? 36.0 : 48.0)));
}
inline double slopeWeight (int s) noexcept { return s < 1 ? 0.0 : (s <= 12 ? 1.0 / 3.0 : (s <= 24 ? 2.0 / 3.0 : 1.0)); }
inline bool dynamicEngineMeasured (float x) noexcept { return x >= 0.5f; }
inline bool bandLayoutFree (float x) noexcept { return x >= 0.5f; }
inline bool detectorMeasured (float x) noexcept { return x >= 0.5f; }

/** The slope of crossover i (0..4): its own choice, or the global "Slope". */
inline int crossoverSlopeDbPerOct (const float* p, int i) noexcept
{
    i = std::clamp (i, 0, 4);
    const int k = stepIndex (p[118 + i], 3);
    static constexpr int slopes[] { 0, 12, 24, 48 };
    return k > 0 ? slopes[k] : slopeDbPerOct (p[43]);
}
inline int bandCount (const float* p) noexcept { return std::clamp (stepIndex (p[76], 5) + 1, 1, 6); }
inline float paramFromBandCount (int n) noexcept { return n <= 0 ? 0.0f : (float) (std::clamp (n, 1, 6) - 1) / 5.0f; }
inline double panPosition (float x) noexcept { return std::clamp (2.0 * (double) x - 1.0, -1.0, 1.0); }

/** The five crossover frequencies, each at least 5 % above the one below. */
inline std::array<double, 5> crossoverFrequencies (const float* p) noexcept
{
    static constexpr int indexes[] { 40, 41, 42, 72, 73 };
    std::array<double, 5> f {};
    f[0] = crossoverHz (p[40]);
    for (int i = 1; i < 5; ++i)
        f[(size_t) i] = std::max (1.05 * f[(size_t) i - 1], crossoverHz (p[indexes[i]]));
    return f;
}
} // namespace kelv::dyn::prism

namespace kelv::apex
{
inline double gainDb (float x) noexcept { return 30.0 * dyn::limitUnit (x); }
inline double ceilingDb (float x) noexcept { return 30.0 * (dyn::limitUnit (x) - 1.0); }
inline double lookaheadMs (float x) noexcept { return 5.0 * dyn::limitUnit (x); }
inline double releaseMs (float x) noexcept { return std::pow (1000.0, dyn::limitUnit (x)); }
inline float paramFromReleaseMs (double ms) noexcept
{
    return ms > 0.0 ? dyn::limitParam (std::log (ms) / std::log (1000.0)) : 0.0f;
}
inline int styleIndex (float x) noexcept { return dyn::stepIndex (x, 7); }
inline const char* styleName (int index) noexcept
{
    static constexpr const char* names[] { "Clean", "Glue", "Punch", "Dynamic", "Dense", "Loud", "Bus", "Safe" };
    return names[std::clamp (index, 0, 7)];
}
inline double attackMs (float x) noexcept { return 10000.0 * std::pow (dyn::limitUnit (x), 4.0); }
inline int ditherBits (float x) noexcept
{
    static constexpr int bits[] { 0, 16, 18, 20, 22, 24 };
    return bits[dyn::stepIndex (x, 5)];
}
inline int noiseShapingIndex (float x) noexcept { return dyn::stepIndex (x, 3); }
inline int meterScaleIndex (float x) noexcept { return dyn::stepIndex (x, 5); }
inline int oversamplingFactor (float x) noexcept { return 1 << dyn::stepIndex (x, 3); }
inline int displayIndex (float x) noexcept { return dyn::stepIndex (x, 4); }
inline double loudnessTargetLufs (float x) noexcept
{
    static constexpr double targets[] { -23.0, -18.0, -16.0, -14.0, -11.0, -9.0 };
    return targets[dyn::stepIndex (x, 5)];
}
inline int lookaheadSamples (double rate) noexcept { return (int) std::ceil (rate * 0.005) + 4; }
/** The limiter's constant delay: the look-ahead path plus the oversampler's 55 samples. */
inline int latencySamples (double rate, int factor) noexcept { return lookaheadSamples (rate) + (factor >= 2 ? 55 : 0); }
} // namespace kelv::apex
