#include "fx/suites/mixsuite/MixParams.h"

#include <algorithm>
#include <cmath>

namespace kelv::mixsuite
{
int roundHalfAway (double x) noexcept
{
    if (! std::isfinite (x))
        return x > 0 ? 1 << 30 : (x < 0 ? -(1 << 30) : 0);
    return (int) std::round (std::clamp (x, -1.0e9, 1.0e9));
}

double clampUnit (double x) noexcept { return std::isnan (x) ? 0.0 : std::clamp (x, 0.0, 1.0); }

double paramFromEighths (int n) noexcept { return std::clamp (n, 0, 8) / 8.0; }
double paramFromFifths (int n) noexcept { return std::clamp (n, 0, 5) / 5.0; }
int choiceFromParam3 (double x) noexcept { return x < 0.25 ? 0 : (x < 0.75 ? 1 : 2); }
int choiceFromParam4 (double x) noexcept { return std::clamp (roundHalfAway (3.0 * clampUnit (x)), 0, 3); }
double dbFromParam36 (double x) noexcept { return 36.0 * clampUnit (x); }
} // namespace kelv::mixsuite

namespace kelv::mixsuite::ridge
{
namespace
{
constexpr double consoleQTable[21] = { 3.5, 3.25, 3, 2.75, 2.5, 2.25, 2, 1.88, 1.75, 1.63, 1.5, 1.37, 1.25, 1.13, 1, 0.88, 0.75, 0.62, 0.5, 0.3, 0.1 };
bool on (const float* params, int index) noexcept { return params != nullptr && params[index] >= 0.5f; }
} // namespace

double hpfFromParam (double x) noexcept { return x <= 0.0 ? 0.0 : 16.0 * std::pow (21.875, std::min (x, 1.0)); }
double lpfFromParam (double x) noexcept { return x <= 0.0 ? 0.0 : 22000.0 * std::pow (3.0 / 22.0, std::min (x, 1.0)); }
double bandGainFromParam (double x, bool blackCurve) noexcept { return (blackCurve ? 18.0 : 15.0) * (2.0 * clampUnit (x) - 1.0); }
double lfFreqFromParam (double x) noexcept { return 30.0 * std::pow (15.0, clampUnit (x)); }
double lmfFreqFromParam (double x) noexcept { return 200.0 * std::pow (12.5, clampUnit (x)); }
double hmfFreqFromParam (double x) noexcept { return 600.0 * std::pow (35.0 / 3.0, clampUnit (x)); }
double hfFreqFromParam (double x) noexcept { return 1500.0 * std::pow (32.0 / 3.0, clampUnit (x)); }
double qFromParam (double x) noexcept { return 0.5 * std::pow (5.0, clampUnit (x)); }
double ratioFromParam (double x) noexcept
{
    if (x >= 0.999)
        return 1e9;
    const double u = clampUnit (x);
    return 19.0 * u * u + 1.0;
}
double compThresholdFromParam (double x) noexcept { return 40.0 * clampUnit (x) - 40.0; }
double releaseFromParam (double x) noexcept { return 0.1 * std::pow (40.0, clampUnit (x)); }
double gateRangeFromParam (double x) noexcept { return 60.0 * clampUnit (x); }
double gateThresholdFromParam (double x) noexcept { return 80.0 * clampUnit (x) - 80.0; }
double ioGainFromParam (double x) noexcept { return 40.0 * clampUnit (x) - 20.0; }
double gateHoldFromParam (double x) noexcept { return 4.0 * clampUnit (x); }
bool isConsoleVoicing (const float* params) noexcept { return on (params, 32); }
bool isVocalStrip (const float* params) noexcept { return on (params, 34); }
bool is4KVoicing (const float* params) noexcept { return on (params, 70); }
bool isModernVoicing (const float* params) noexcept { return on (params, 76); }

double consoleQ (double p) noexcept
{
    const double position = 20.0 * clampUnit (p);
    const int i = std::min (19, (int) position);
    return consoleQTable[i] + (position - i) * (consoleQTable[i + 1] - consoleQTable[i]);
}

double consoleQPosition (double q) noexcept
{
    q = std::clamp (std::isnan (q) ? 1.0 : q, 0.1, 3.5);
    for (int i = 0; i < 20; ++i)
    {
        const double a = consoleQTable[i], b = consoleQTable[i + 1];
        if (q <= a && q >= b)
            return (i + (a - q) / (a - b)) / 20.0;
    }
    return 1.0;
}

double consoleQFromParam (double x) noexcept { return consoleQ (1.0 - clampUnit (x)); }
double consoleCompThresholdFromParam (double x) noexcept { return 30.0 * clampUnit (x) - 20.0; }
double consoleGateRangeFromParam (double x) noexcept { return 40.0 * clampUnit (x); }
double consoleGateThresholdFromParam (double x) noexcept { return 40.0 * clampUnit (x) - 30.0; }

double fourKQFromParam (double x) noexcept { return 0.5 * std::pow (6.0, clampUnit (x)); }
double paramFromFourKQ (double q) noexcept
{
    if (! (q >= 0.5))
        return 0.0;
    return clampUnit (std::log (2.0 * std::min (q, 3.0)) / std::log (6.0));
}
int colourFromParam (double x) noexcept { return std::clamp (roundHalfAway (2.0 * x), 0, 2); }
double paramFromColour (int n) noexcept { return std::clamp (n, 0, 2) * 0.5; }
double micGainFromParam (double x) noexcept { return 50.0 * clampUnit (x); }
double makeupOffsetFromParam (double x) noexcept { return 24.0 * clampUnit (x) - 12.0; }

double modernHpfFromParam (double x) noexcept { return x <= 0.0 ? 0.0 : 20.9 * std::pow (500.0 / 20.9, std::min (x, 1.0)); }
double modernLpfFromParam (double x) noexcept { return x <= 0.0 ? 0.0 : 27.5 * std::pow (3.0 / 27.5, std::min (x, 1.0)); }
double modernLfFreqFromParam (double x) noexcept { return 40.0 * std::pow (15.0, clampUnit (x)); }
double modernLmfFreqFromParam (double x) noexcept { return 0.2 * std::pow (10.0, clampUnit (x)); }
double modernHmfFreqFromParam (double x) noexcept { return 0.6 * std::pow (35.0 / 3.0, clampUnit (x)); }
double modernHfFreqFromParam (double x) noexcept { return 1.5 * std::pow (44.0 / 3.0, clampUnit (x)); }
double modernLfGainFromParam (double x) noexcept { return 33.0 * clampUnit (x) - 16.5; }
double modernBandGainFromParam (double x) noexcept { return 40.0 * clampUnit (x) - 20.0; }
double modernQFromParam (double x) noexcept { return 2.0 * clampUnit (x) + 0.5; }

int driveModelFromParam (double x) noexcept { return std::clamp (roundHalfAway (8.0 * x), 0, 8); }
const char* driveModelName (int n) noexcept
{
    static const char* const names[] = { "Saturate", "Console E", "Console G", "Console A", "Console N", "Console Y", "Tube", "Guitar amp", "Bass amp" };
    return names[std::clamp (n, 0, 8)];
}
std::pair<double, double> driveAmountRange (int model) noexcept
{
    model = std::clamp (model, 0, 8);
    if (model == 0)
        return { -24.0, 24.0 };
    return { 0.0, model <= 6 ? 18.0 : 11.0 };
}
double driveAmountFromParam (int model, double x) noexcept
{
    const auto [lo, hi] = driveAmountRange (model);
    return lo + clampUnit (x) * (hi - lo);
}
double paramFromDriveAmount (int model, double v) noexcept
{
    const auto [lo, hi] = driveAmountRange (model);
    return clampUnit ((v - lo) / (hi - lo));
}
double driveInputFromParam (double x) noexcept { return 48.0 * clampUnit (x) - 24.0; }
double driveTrimFromParam (double x) noexcept { return 48.0 * clampUnit (x) - 24.0; }

double kilnIoFromParam (double x) noexcept { return 36.0 * clampUnit (x) - 18.0; }
double kilnMainFromParam (double x) noexcept { return 48.0 * clampUnit (x) - 24.0; }
double kilnDriveFromParam (double x) noexcept { return 18.0 * clampUnit (x); }
int consoleFromParam (double x) noexcept { return std::clamp (roundHalfAway (5.0 * x), 0, 5); }
const char* consoleName (int n) noexcept
{
    static const char* const names[] = { "British E", "British G", "American A", "British N", "Y", "Tube" };
    return names[std::clamp (n, 0, 5)];
}
int groupFromParam (double x) noexcept { return std::clamp (roundHalfAway (8.0 * x), 0, 8); }
} // namespace kelv::mixsuite::ridge

namespace kelv::mixsuite::glow
{
double gainFromParam (double x) noexcept { return 30.0 * clampUnit (x); }
double peakDriveFromParam (double x) noexcept { return 60.0 * clampUnit (x) - 20.0; }
double trimFromParam (double x) noexcept { return 36.0 * clampUnit (x) - 18.0; }
double humFrequency (double x) noexcept { return x < 0.25 ? 0.0 : (x < 0.75 ? 50.0 : 60.0); }
bool isVoicing (const float* params) noexcept { return params != nullptr && params[7] >= 0.5f; }
} // namespace kelv::mixsuite::glow

namespace kelv::mixsuite::hush
{
double freqFromParam (double x, bool wide) noexcept { return wide ? wideFreqFromParam (x) : roundFreqFromParam (x); }
double paramFromFreq (double f, bool wide) noexcept
{
    f = std::max (std::isnan (f) ? 1.0 : f, 1.0);
    return clampUnit (wide ? std::log10 (f / 2000.0) : std::log (f / 2000.0) / std::log (8.0));
}
double roundFreqFromParam (double x) noexcept { return 2000.0 * std::pow (2.0, 3.0 * clampUnit (x)); }
double wideFreqFromParam (double x) noexcept { return 2000.0 * std::pow (10.0, clampUnit (x)); }
double thresholdFromParam (double x) noexcept { return 60.0 * clampUnit (x) - 60.0; }
double classicThresholdFromParam (double x) noexcept { return 80.0 * clampUnit (x) - 80.0; }
double rangeFromParam (double x) noexcept { return 24.0 * clampUnit (x); }
double releaseFromParam (double x) noexcept { return 10.0 * std::pow (25.0, clampUnit (x)); }
double lookaheadFromParam (double x) noexcept { return roundHalfAway (1500.0 * clampUnit (x)) / 100.0; }
double paramFromLookahead (double ms) noexcept { return clampUnit (ms / 15.0); }
double panFromParam (double x) noexcept { return 2.0 * clampUnit (x) - 1.0; }
double gainFromParam (double x, bool extended) noexcept
{
    const double u = clampUnit (x);
    if (! extended)
        return 24.0 * u - 12.0;
    if (u >= 0.2)
        return 72.0 * u - 36.0;
    return u > 0.0 ? 40.0 * std::log10 (u) + 6.3588 : -200.0;
}
double paramFromGain (double db, bool extended) noexcept
{
    if (! extended)
        return clampUnit ((db + 12.0) / 24.0);
    if (db >= -21.6)
        return clampUnit ((db + 36.0) / 72.0);
    if (db <= -199.0 || std::isnan (db))
        return 0.0;
    return std::clamp (std::pow (10.0, (db - 6.3588) / 40.0), 0.0, 0.2);
}
int oversamplingFactor (double x) noexcept { return 1 << std::min (roundHalfAway (3.0 * clampUnit (x)), 3); }
bool isClassic (const float* params) noexcept { return params != nullptr && params[9] >= 0.5f; }
bool isExtendedModern (const float* params) noexcept { return params != nullptr && params[22] >= 0.5f && params[9] < 0.5f; }
bool isVocalModern (const float* params) noexcept { return params != nullptr && params[19] >= 0.5f && params[9] < 0.5f; }
} // namespace kelv::mixsuite::hush

namespace kelv::mixsuite::aether
{
double airFromParam (double x) noexcept { return 15.0 * clampUnit (x); }
double airFreqFromParam (double x) noexcept { return 5000.0 * std::pow (2.0, 2.0 * clampUnit (x)); }
double exciterFreqFromParam (double x) noexcept { return 1000.0 * std::pow (12.0, clampUnit (x)); }
} // namespace kelv::mixsuite::aether
