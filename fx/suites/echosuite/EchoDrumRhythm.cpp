#include "fx/suites/echosuite/EchoDrum.h"

#include "fx/suites/echosuite/EchoSuite.h"

#include <algorithm>
#include <cmath>

namespace kelv::echosuite::echoform
{
namespace
{
double c (const float* params, int i) noexcept { return readParam (params[i]); }
int noteIndexOf (double v) noexcept { return std::clamp ((int) std::floor (10.0 * v + 1e-4), 0, 9); }
int syncOf (double v) noexcept { return std::clamp ((int) std::floor (4.0 * v + 1e-4), 0, 4); }

/** A synced or free time from a sync, note and time parameter triple. */
double syncedMs (const float* params, int sync, int note, int time, double bpm) noexcept
{
    const int s = syncOf (c (params, sync));
    if (s < 2)
        return echoDrumTimeMs (c (params, time));
    double beats = std::pow (2.0, noteIndexOf (c (params, note)) - 4);
    if (s == 3)
        beats *= 1.5;
    else if (s >= 4)
        beats *= 2.0 / 3.0;
    return beats * 60000.0 / bpm;
}

bool isPrime (int n) noexcept
{
    if (n == 2)
        return true;
    if (n < 2 || n % 2 == 0)
        return false;
    if (n < 9)
        return true;
    for (int d = 3; d * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}
} // namespace

double rhythmBpm (const float* params, double hostTempo) noexcept
{
    if (params[34] >= 0.5f)
        return 270.0 * c (params, 35) + 30.0;
    return hostTempo > 1.0 ? hostTempo : 120.0;
}

double sideDelayMs (const float* params, int side, double hostTempo) noexcept
{
    const int base = side == 0 ? 2 : 5;
    return std::min (syncedMs (params, base, base + 1, base + 2, rhythmBpm (params, hostTempo)), 20000.0);
}

double patternLengthMs (const float* params, double hostTempo) noexcept
{
    const int beats = std::clamp ((int) std::round (7.0 * c (params, 56)), 0, 7) + 1;
    return std::min (beats * 60000.0 / rhythmBpm (params, hostTempo), 19000.0);
}

double rhythmSpacingMs (const float* params, double hostTempo) noexcept
{
    return std::max (1.0, syncedMs (params, 51, 52, 53, rhythmBpm (params, hostTempo)));
}

double freeTapMs (const float* params, int tap, double hostTempo) noexcept
{
    const double total = patternLengthMs (params, hostTempo);
    double t = c (params, 78 + std::clamp (tap, 0, 14)) * total;
    const double edit = c (params, 75);
    if (edit >= 2.0 / 3.0)
    {
        const int grid = std::clamp ((int) (6.0 * c (params, 76)), 0, 5);
        const double step = std::pow (2.0, 1 - grid) * 60000.0 / rhythmBpm (params, hostTempo);
        t = step * std::round (t / step);
        const double lastStep = std::floor ((total - 0.5) / step) * step;
        if (t >= total - 0.5)
            t = lastStep;
        if (t < 0.5)
            t = std::min (lastStep, step);
    }
    return t < 1.0 ? 1.0 : std::min (t, std::max (total - 1.0, 1.0));
}

double shapeGainDb (int shape, double d, double m) noexcept
{
    m = std::clamp (m, 0.0, 1.0);
    switch (shape)
    {
        case 1: return -d * (1.0 - m);
        case 2: return -d * std::abs (1.0 - 2.0 * m);
        case 3: return 20.0 * std::log10 (std::max (1.0 - (1.0 - std::pow (10.0, -d / 20.0)) * m, 1e-6));
        case 4: return -d * m * m * m;
        default: return -d * m;
    }
}

int tapPattern (const float* params, double hostTempo, RhythmTap* taps, double& firstGain) noexcept
{
    const bool free = c (params, 75) >= 1.0 / 3.0;
    const int repeats = std::clamp ((int) std::round (15.0 * c (params, 54)), 0, 15) + 1;
    const double total = patternLengthMs (params, hostTempo);
    const double spacing = rhythmSpacingMs (params, hostTempo);
    int n = repeats;
    if (! free)
        n = std::max (1, std::min (repeats, (int) std::floor (total / spacing + 1e-6) + 1));
    const int shape = std::clamp ((int) (5.0 * c (params, 77)), 0, 4);
    const double decay = 40.0 * c (params, 55);
    double gains[16];
    double energy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        gains[i] = n >= 2 ? std::pow (10.0, shapeGainDb (shape, decay, std::min ((double) i / (n - 1), 1.0)) / 20.0) : 1.0;
        energy += gains[i] * gains[i];
    }
    const double norm = 1.0 / std::sqrt (energy);
    firstGain = gains[0] * norm;
    for (int j = 0; j + 1 < n; ++j)
    {
        taps[j].timeMs = free ? freeTapMs (params, j, hostTempo) : (j + 1) * spacing;
        taps[j].gain = gains[j + 1] * norm * c (params, 58 + j);
    }
    return n - 1;
}

int nearestPrime (int n) noexcept
{
    const int b = std::max (n, 2);
    for (int d = 0;; ++d)
    {
        if (isPrime (b - d))
            return b - d;
        if (isPrime (b + d))
            return b + d;
    }
}

double eraFactor (int mode, int era) noexcept
{
    if (era != 1 && era != 2)
        return 1.0;
    const bool future = era == 2;
    switch (mode)
    {
        case 0: return future ? 1.27 : 1.13;
        case 1: return future ? 2.2 : 1.45;
        case 3: return future ? 1.6 : 1.25;
        case 4: return future ? 2.0 : 1.45;
        case 5: return future ? 1.8 : 1.65;
        default: return 1.0;
    }
}
} // namespace kelv::echosuite::echoform
