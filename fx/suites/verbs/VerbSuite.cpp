#include "fx/suites/verbs/VerbSuite.h"

#include "fx/suites/verbs/VerbVariants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace kelv::verbs
{
namespace
{
constexpr CurvePoint plateDecayCurve[] = { { 0, 0.5 }, { 0.5, 3 }, { 0.75, 5.9 }, { 0.775, 6.7 }, { 0.8, 8 }, { 0.825, 9.4 }, { 0.85, 11.3 },
                                           { 0.875, 13.1 }, { 0.9, 15.7 }, { 0.925, 18.4 }, { 0.95, 21.7 }, { 0.975, 25.8 }, { 1, 30 } };
constexpr CurvePoint nightDelayCurve[] = { { 0, 0 }, { 0.5, 300 }, { 0.75, 588.5 }, { 0.775, 675 }, { 0.925, 1425 }, { 0.95, 1583.3 }, { 0.975, 1791.7 }, { 1, 2000 } };
constexpr CurvePoint savannaDecayCurve[] = { { 0, 0.2 }, { 0.5, 5 }, { 0.75, 9.81 }, { 0.775, 12.5 }, { 0.8, 16.67 }, { 0.825, 21.25 }, { 0.85, 27.5 },
                                             { 0.875, 33.75 }, { 0.9, 41.67 }, { 0.925, 50 }, { 0.95, 57.5 }, { 0.975, 63.75 }, { 1, 70 } };
constexpr CurvePoint savannaEchoCurve[] = { { 0, 0 }, { 0.5, 100 }, { 0.675, 197.2 }, { 0.7, 250 }, { 0.75, 375 }, { 0.775, 456.2 }, { 0.8, 550 }, { 0.825, 643.8 },
                                            { 0.85, 762.5 }, { 0.875, 918.8 }, { 0.9, 1075 }, { 0.925, 1250 }, { 0.95, 1500 }, { 0.975, 1750 }, { 1, 2000 } };

const char* const seasonModes[] = { "Concert Hall", "Plate", "Room", "Chamber", "Random Space", "Chorus Space", "Ambience", "Bright Hall",
                                    "Nave", "Grit Hall", "Grit Plate", "Smooth Plate", "Smooth Room", "Smooth Space", "Gated", "Drift Chamber",
                                    "Drift Hall", "Drift Space", "Cathedral", "Grand Hall", "Vintage Chamber", "Vintage Hall" };
const char* const eras[] = { "1970s", "1980s", "Now" };
const char* const hallTypes[] = { "Large Room", "Medium Room", "Bright Room", "Large Chamber", "Dark Room", "Dark Chamber",
                                  "Dark Space", "Deep Space", "Mirror Space", "Vast Space", "Distant Space", "Dense Room" };
const char* const plateTypes[] = { "Silver", "Pewter", "Nickel", "Bronze", "Bismuth", "Tin", "Zinc", "Platinum", "Tungsten", "Iron", "Gold", "Lead" };
const char* const nightModes[] = { "Ripple", "Swell", "Fold", "Drift", "Abyss", "Vortex", "Glint", "Pulse", "Expanse", "Haze", "Veil",
                                   "Mist", "Monolith", "Eternity", "Tide", "Shoal", "Spark", "Plateau", "Dusk", "Mirage", "Cluster", "Beacon" };
const char* const syncNames[] = { "ms", "Note", "Dotted", "Triplet" };
const char* const noteNames[] = { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" };
const char* const sunriseModes[] = { "Wide", "Mono", "Small stereo", "Medium stereo", "Dense", "Big stereo", "Bright" };
constexpr double sunriseModePositions[] = { 0, 0.125, 0.25, 0.375, 0.5, 0.625, 1.0 };
const char* const shiftModes[] = { "Single", "Dual", "Single, bright", "Dual, bright", "No shift" };
const char* const echoModes[] = { "Clean", "Tape", "Digital", "Analog", "Detune", "Reverse", "Reverse Up", "Reverse Down", "Reverse Up/Down", "Sparkle", "Swarm", "Lo-fi" };
const char* const savannaModes[] = { "Room", "Chamber", "Plate", "Hall", "Cathedral", "Space", "Freeze", "Gated" };
const char* const savannaColors[] = { "Bright", "Neutral", "Dark", "Vintage" };

template <size_t n>
const char* pickName (const char* const (&names)[n], int i) noexcept
{
    return names[std::clamp (i, 0, (int) n - 1)];
}

double unit (double v) noexcept { return std::isnan (v) ? 0.0 : std::clamp (v, 0.0, 1.0); }

std::string text (const char* format, double value)
{
    char buffer[48];
    std::snprintf (buffer, sizeof (buffer), format, value);
    return buffer;
}

std::string timeMs (double ms) { return ms >= 1000.0 ? text ("%.2f s", ms / 1000.0) : text ("%.1f ms", ms); }
std::string timeS (double s) { return s >= 10.0 ? text ("%.1f s", s) : text ("%.2f s", s); }
std::string frequency (double hz) { return hz >= 1000.0 ? text ("%.2f kHz", hz / 1000.0) : text ("%.0f Hz", hz); }
std::string percent (double v) { return text ("%.0f%%", 100.0 * v); }
std::string plain (double v) { return text ("%.2f", v); }
std::string hertzRate (double hz) { return text ("%.2f Hz", hz); }
std::string multiple (double x) { return text ("%.2f X", x); }

std::string seasonText (int i, double v, double w)
{
    switch (i)
    {
        case 1: return timeMs (seasonPredelayMs (v));
        case 2: return timeS (seasonDecaySeconds (v));
        case 5: return multiple (3.75 * std::pow (w, 2.3219) + 0.25);
        case 6: return frequency (9900.0 * std::pow (w, 4.0444) + 100.0);
        case 7: return text ("%.1f dB", 24.0 * v - 24.0);
        case 8:
        case 13: return frequency (19900.0 * std::pow (w, 1.754) + 100.0);
        case 11: return hertzRate (9.9 * v + 0.1);
        case 14: return frequency (1490.0 * v + 10.0);
        case 15: return eraName (stepIndex (v, 3));
        case 16: return seasonModeName (stepIndex (v, 22));
        default: return percent (v);
    }
}

std::string hallText (int i, double v, double w)
{
    switch (i)
    {
        case 1: return timeMs (500.0 * v);
        case 2: return timeS (hallDecaySeconds (v));
        case 3:
        case 12: return frequency (14900.0 * v + 100.0);
        case 5:
        case 6:
        case 8:
        case 14:
        case 16:
        case 17:
        case 18: return plain (v);
        case 7:
        case 15: return hertzRate (4.95 * v + 0.05);
        case 9: return multiple (1.5 * v + 0.5);
        case 10: return frequency (9900.0 * v + 100.0);
        case 11: return multiple (0.9 * v + 0.1);
        case 13: return timeMs (999.0 * v + 1.0);
        case 19: return hallTypeName (stepIndex (w, 12));
        case 21: return frequency (1000.0 * v);
        default: return percent (v);
    }
}

std::string plateText (int i, double v, double w)
{
    switch (i)
    {
        case 1: return timeMs (seasonPredelayMs (v));
        case 2: return timeS (plateDecaySeconds (v));
        case 3:
        case 4: return percent (2.0 * v);
        case 5: return hertzRate (4.95 * std::pow (w, 2.381) + 0.05);
        case 7: return frequency (1980.0 * v + 20.0);
        case 8:
        case 10: return text ("%+.1f dB", 24.0 * v - 12.0);
        case 9: return frequency (19800.0 * v + 200.0);
        case 11: return plateTypeName (stepIndex (w, 12));
        case 12: return v >= 0.5 ? "on" : "off";
        case 13: return v <= 0.0 ? "off" : frequency (plateLowCutHz (v));
        case 14: return v >= 0.5 ? "measured" : "off";
        case 15: return v >= 0.5 ? "Plate" : "Full";
        default: return percent (v);
    }
}

std::string nightText (int i, double v, double w)
{
    switch (i)
    {
        case 1: return pickName (syncNames, stepIndex (v, 4));
        case 2: return pickName (noteNames, stepIndex (v, 7));
        case 3: return timeMs (nightDelayMs (v));
        case 7: return percent (2.0 * v - 1.0);
        case 8: return frequency (1990.0 * v + 10.0);
        case 9: return frequency (19800.0 * v + 200.0);
        case 10: return hertzRate (9.99 * std::pow (w, 2.328) + 0.01);
        case 12: return nightModeName (stepIndex (v, 22));
        case 13: return "Clear";
        default: return percent (v);
    }
}

std::string sunriseText (int i, double v, double w)
{
    switch (i)
    {
        case 1: return text ("%+.1f st", 24.0 * v - 12.0);
        case 5:
        {
            const float hz = 250.0f * (float) v; // single precision, so 0.02 reads 5 Hz
            return hz < 5.0f ? "off" : frequency (hz);
        }
        case 6: return frequency (14900.0 * v + 100.0);
        case 7: return hertzRate (4.95 * v + 0.05);
        case 9: return sunriseModes[sunriseModeIndex (v)];
        case 10: return pickName (shiftModes, stepIndex (v, 5));
        case 11: return std::lround (w) > 0 ? "Dark" : "Bright";
        default: return percent (v);
    }
}

std::string savannaText (int i, double v, double w)
{
    switch (i)
    {
        case 1: return percent (2.0 * v - 1.0);
        case 2: return pickName (syncNames, stepIndex (v, 4));
        case 3: return pickName (noteNames, std::min (stepIndex (v, 6), 5));
        case 4: return timeMs (savannaEchoMs (v));
        case 7: return text ("%.1f dB", 24.0 * v);
        case 8: return text ("%+.1f ct", 60.0 * v - 30.0);
        case 10: return std::lround (w) <= 0 ? "Echo > Reverb" : "Reverb > Echo";
        case 11: return timeS (savannaDecaySeconds (v));
        case 17: return hertzRate (9.99 * std::pow (w, 2.328) + 0.01);
        case 19: return frequency (980.0 * std::pow (w, 1.807) + 20.0);
        case 20: return frequency (19000.0 * std::pow (w, 1.078) + 1000.0);
        case 21: return echoModeName (stepIndex (v, 12));
        case 22: return savannaModeName (stepIndex (v, 8));
        case 23: return pickName (savannaColors, stepIndex (v, 4));
        default: return percent (v);
    }
}
} // namespace

bool isVerbKind (EffectKind kind) noexcept
{
    const int k = (int) kind;
    return k >= 74 && k <= 79;
}

std::unique_ptr<Effect> createVerb (EffectKind kind)
{
    switch ((int) kind)
    {
        case 75: return createAtriumFx();
        case 76: return createFoilFx();
        case 77: return createNebulaFx();
        case 78: return createHaloFx();
        case 79: return createHorizonFx();
        default: return createEpochFx();
    }
}

std::string formatVerbParam (EffectKind kind, int index, float value)
{
    const double v = value, w = unit (value);
    switch ((int) kind)
    {
        case 74: return seasonText (index, v, w);
        case 75: return hallText (index, v, w);
        case 76: return plateText (index, v, w);
        case 77: return nightText (index, v, w);
        case 78: return sunriseText (index, v, w);
        case 79: return savannaText (index, v, w);
        default: return percent (v);
    }
}

double mapPower (double x, double lo, double hi, double power) noexcept { return lo + (hi - lo) * std::pow (unit (x), power); }
double unmapPower (double value, double lo, double hi, double power) noexcept { return std::pow (unit ((value - lo) / (hi - lo)), 1.0 / power); }

namespace
{
// Piecewise-linear lookup over (x, y) points, or over (y, x) for the inverse.
double lookupTable (double in, const CurvePoint* points, int n, bool inverse) noexcept
{
    const auto key = [inverse] (const CurvePoint& p) { return inverse ? p.y : p.x; };
    const auto value = [inverse] (const CurvePoint& p) { return inverse ? p.x : p.y; };
    if (n < 2)
        return value (points[0]);
    in = std::clamp (std::isnan (in) ? key (points[0]) : in, key (points[0]), key (points[n - 1]));
    for (int i = 1; i < n; ++i)
        if (in <= key (points[i]))
        {
            const double span = key (points[i]) - key (points[i - 1]);
            return span > 0.0 ? value (points[i - 1]) + (in - key (points[i - 1])) / span * (value (points[i]) - value (points[i - 1])) : value (points[i]);
        }
    return value (points[n - 1]);
}
} // namespace

double interpolateTable (double x, const CurvePoint* points, int n) noexcept { return lookupTable (x, points, n, false); }
double inverseInterpolateTable (double y, const CurvePoint* points, int n) noexcept { return lookupTable (y, points, n, true); }

int stepIndex (double v, int n) noexcept
{
    if (n < 2)
        return 0;
    return std::clamp ((int) std::lround ((n - 1) * unit (v)), 0, n - 1);
}

std::pair<double, double> equalPowerGains (double v) noexcept
{
    const double x = unit (v) * 1.5707963267948966;
    return { v >= 1.0 ? 0.0 : std::cos (x), v <= 0.0 ? 0.0 : std::sin (x) };
}

const char* seasonModeName (int i) noexcept { return pickName (seasonModes, i); }
const char* eraName (int i) noexcept { return pickName (eras, i); }
const char* hallTypeName (int i) noexcept { return pickName (hallTypes, i); }
const char* plateTypeName (int i) noexcept { return pickName (plateTypes, i); }
const char* nightModeName (int i) noexcept { return pickName (nightModes, i); }
const char* echoModeName (int i) noexcept { return pickName (echoModes, i); }
const char* savannaModeName (int i) noexcept { return pickName (savannaModes, i); }

int sunriseModeIndex (double v) noexcept
{
    int best = 0;
    for (int i = 1; i < (int) std::size (sunriseModePositions); ++i)
        if (std::abs (v - sunriseModePositions[i]) < std::abs (v - sunriseModePositions[best]))
            best = i;
    return best;
}

double syncedDelayMs (double freeMs, float sync, float note, int noteSteps, double tempoBpm) noexcept
{
    static constexpr double beats[] = { 0.0625, 0.125, 0.25, 0.5, 1, 2, 4 };
    const int s = stepIndex (sync, 4);
    if (! (tempoBpm > 0.0) || s == 0)
        return freeMs;
    const int n = std::clamp ((int) std::lround (noteSteps * unit (note)), 0, noteSteps);
    const double ms = beats[n] * 60000.0 / tempoBpm;
    return s == 2 ? ms * 1.5 : (s == 3 ? ms * 2.0 / 3.0 : ms);
}

double seasonPredelayMs (double v) noexcept { return 500.0 * std::pow (unit (v), 2.3219); }
double seasonDecaySeconds (double v) noexcept { return 69.8 * std::pow (unit (v), 3.3596) + 0.2; }
double hallDecaySeconds (double v) noexcept { return 99.9 * std::pow (unit (v), 5.717) + 0.1; }
double hallDecayToParam (double seconds) noexcept { return std::pow (unit ((seconds - 0.1) / 99.9), 1.0 / 5.717); }
double plateLowCutHz (double v) noexcept { return v <= 0.0 ? 0.0 : 20.0 * std::pow (50.0, std::min (v, 1.0)); }
double plateDecaySeconds (double v) noexcept { return interpolateTable (unit (v), plateDecayCurve, (int) std::size (plateDecayCurve)); }
double nightDelayMs (double v) noexcept { return interpolateTable (unit (v), nightDelayCurve, (int) std::size (nightDelayCurve)); }
double savannaDecaySeconds (double v) noexcept { return interpolateTable (unit (v), savannaDecayCurve, (int) std::size (savannaDecayCurve)); }
double savannaEchoMs (double v) noexcept { return interpolateTable (unit (v), savannaEchoCurve, (int) std::size (savannaEchoCurve)); }
} // namespace kelv::verbs
