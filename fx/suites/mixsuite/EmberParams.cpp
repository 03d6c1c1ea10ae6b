#include "fx/suites/mixsuite/EmberParams.h"

#include "fx/suites/mixsuite/MixParams.h"

#include <algorithm>
#include <cmath>

namespace kelv::mixsuite
{
double tableAt (const double* table, int segments, double x) noexcept
{
    const double p = segments * clampUnit (x);
    const int i = std::min (segments - 1, (int) p);
    return table[i] + (p - i) * (table[i + 1] - table[i]);
}

double tablePosition (const double* table, double v) noexcept
{
    if (! (v > table[0]))
        return 0.0;
    for (int i = 0; i < 20; ++i)
        if (v <= table[i + 1])
            return (i + (v - table[i]) / std::max (1e-12, table[i + 1] - table[i])) / 20.0;
    return 1.0;
}
} // namespace kelv::mixsuite

namespace kelv::mixsuite::ember
{
namespace
{
constexpr double lfoRates[21] = { 0.02, 0.145, 0.27, 0.395, 0.52, 1.02, 1.52, 2.02, 2.52, 3.02, 3.52,
                                  6.395, 9.27, 12.145, 15.019, 32.519, 50.018, 100.02, 150.01, 250.01, 500 };
constexpr double attackTimes[41] = { 1, 4.33, 7.66, 10.99, 14.32, 17.65, 20.98, 25.97, 30.97, 34.81, 38.65, 42.5, 46.34, 50.18,
                                     56.66, 63.79, 70.93, 78.42, 85.92, 93.41, 100.9, 108.4, 115.9, 123.4, 130.9, 143.4, 155.8,
                                     168.3, 185.1, 202.9, 220.8, 253.2, 285.7, 318.2, 350.6, 405.6, 460.5, 560.4, 660.3, 793.5, 1000 };
constexpr double releaseTimes[41] = { 50, 66.5, 83, 99.5, 116, 132.5, 149, 173.7, 198.5, 217.5, 236.6, 255.6, 274.7, 293.7,
                                      325.8, 361.1, 396.5, 433.6, 470.7, 507.9, 545, 582.1, 619.2, 656.4, 693.5, 755.4, 817.2,
                                      879.1, 962.2, 1051, 1139, 1300, 1461, 1622, 1782, 2055, 2327, 2822, 3317, 3977, 5000 };
constexpr double modAmounts[21] = { 0, 0.001, 0.002, 0.018, 0.034, 0.05, 0.072, 0.094, 0.116, 0.138, 0.16,
                                    0.21, 0.26, 0.31, 0.36, 0.498, 0.635, 0.773, 0.91, 0.955, 1 };
const char* const targetNames[27] = { "None", "Input gain", "Output gain", "Mix", "B1 drive", "B2 drive", "B3 drive", "B4 drive", "B5 drive",
                                      "B6 drive", "B1 level", "B2 level", "B3 level", "B4 level", "B5 level", "B6 level", "B1 mix", "B2 mix",
                                      "B3 mix", "B4 mix", "B5 mix", "B6 mix", "Crossover 1", "Crossover 2", "Crossover 3", "Crossover 4", "Crossover 5" };
constexpr int targetParams[27] = { -1, 28, 6, 5, 0, 17, 21, 25, 96, 100, 15, 19, 23, 27, 98, 102, 14, 18, 22, 26, 97, 101, 10, 11, 12, 93, 94 };
constexpr int slopeOverrides[6] = { 0, 6, 12, 24, 36, 48 };
constexpr int slopeParams[5] = { 133, 134, 135, 136, 137 };
constexpr int crossoverSlopeParam = 13;

bool on (const float* p, int i) noexcept { return p != nullptr && p[i] >= 0.5f; }
} // namespace

double driveScaleFromParam (double x) noexcept { return 36.0 * clampUnit (x) / 3.6; }
double toneFromParam (double x) noexcept { return 2.0 * clampUnit (x) - 1.0; }
double lowCutFromParam (double x) noexcept { return x <= 0.0 ? 0.0 : 20.0 * std::pow (25.0, std::min (x, 1.0)); }
double highCutFromParam (double x) noexcept { return x >= 1.0 ? 0.0 : 2000.0 * std::pow (10.0, clampUnit (x)); }
double wideLowCutFromParam (double x) noexcept { return x <= 0.0 ? 0.0 : 20.0 * std::pow (50.0, std::min (x, 1.0)); }
double wideHighCutFromParam (double x) noexcept { return x >= 1.0 ? 0.0 : 1000.0 * std::pow (20.0, clampUnit (x)); }
double inputFromParam (double x) noexcept { return 48.0 * clampUnit (x) - 24.0; }
double levelFromParam (double x) noexcept { return 36.0 * clampUnit (x) - 18.0; }
double bandEqFromParam (double x) noexcept { return 36.0 * clampUnit (x) - 18.0; }
int oversamplingFromParam (double x) noexcept { return x < 0.25 ? 2 : (x < 0.75 ? 4 : 8); }
int voiceFromParam (double x) noexcept { return std::clamp (roundHalfAway (5.0 * clampUnit (x)), 0, 5); }
const char* voiceName (int voice) noexcept
{
    static const char* const names[] = { "Off", "Tape pre", "Console", "Grit", "Triode", "Pentode" };
    return names[std::clamp (voice, 0, 5)];
}
int bandCountFromParam (double x) noexcept { return roundHalfAway (3.0 * clampUnit (x)) + 1; }
int bandCount (const float* params) noexcept
{
    const int n = roundHalfAway (2.0 * clampUnit (params[92]));
    return n > 0 ? 4 + std::min (n, 2) : bandCountFromParam (params[9]);
}
std::pair<double, double> paramsFromBandCount (int n) noexcept
{
    n = std::clamp (n, 1, 6);
    return { (std::min (n, 4) - 1) / 3.0, n < 5 ? 0.0 : (n - 4) * 0.5 };
}
double crossoverFromParam (double x) noexcept { return 30.0 * std::pow (600.0, clampUnit (x)); }
double paramFromCrossover (double hz) noexcept { return std::log (hz / 30.0) / std::log (600.0); }
int slopeFromParam (double x) noexcept { return x < 0.25 ? 12 : (x < 0.75 ? 24 : 48); }
int slopeOverrideFromParam (double x) noexcept { return slopeOverrides[std::clamp (roundHalfAway (5.0 * clampUnit (x)), 0, 5)]; }
double paramFromSlope (double s) noexcept { return s <= 6 ? 0.2 : (s <= 12 ? 0.4 : (s <= 24 ? 0.6 : (s <= 36 ? 0.8 : 1.0))); }
int crossoverSlope (const float* params, int n) noexcept
{
    const int own = slopeOverrideFromParam (params[slopeParams[std::clamp (n, 0, 4)]]);
    return own != 0 ? own : slopeFromParam (params[crossoverSlopeParam]);
}
double bandWeight (double f, double fc, double slope) noexcept
{
    const double s = slope < 7.0 ? 6.0 : slope;
    return 1.0 / (1.0 + std::pow (std::max (f, 0.0) / std::max (fc, 1.0), s / 6.0));
}
int bandStateFromParam (double x) noexcept { return std::clamp (roundHalfAway (2.0 * clampUnit (x)), 0, 2); }
double feedbackFromParam (double x) noexcept { return clampUnit (x); }
double feedbackFreqFromParam (double x) noexcept { return 10.0 * std::pow (100.0, clampUnit (x)); }
double dynamicsFromParam (double x) noexcept { return 2.0 * clampUnit (x) - 1.0; }
double panFromParam (double x) noexcept { return std::clamp (2.0 * x - 1.0, -1.0, 1.0); }
std::pair<double, double> panGains (double r) noexcept
{
    r = std::clamp (std::isnan (r) ? 0.0 : r, -1.0, 1.0);
    return { r > 0.0 ? 1.0 - r : 1.0, r < 0.0 ? 1.0 + r : 1.0 };
}
int characterFromParam (double x) noexcept { return std::clamp (roundHalfAway (28.0 * clampUnit (x)), 0, 28); }
int paramIndex (int band, int field) noexcept
{
    field = std::clamp (field, 0, 3);
    band = std::clamp (band, 0, 5);
    if (band == 0)
    {
        static constexpr int first[4] = { 1, 0, 14, 15 };
        return first[field];
    }
    return (band <= 3 ? 12 : 79) + 4 * band + field;
}
bool isMidSide (const float* params) noexcept { return on (params, 83); }
bool isLinearPhase (const float* params) noexcept { return on (params, 138); }
bool isEffectLawMeasured (const float* params) noexcept { return on (params, 157); }
int linearPhaseLatency (double sampleRate) noexcept { return sampleRate <= 50000.0 ? 3072 : (sampleRate <= 100000.0 ? 6144 : 12288); }
double scaleDb (double db) noexcept { return std::max (0.0, (db + 60.7) / 30.0); }
double quarterScaleFromParam (double x) noexcept { return std::pow (2.0, -2.0 * clampUnit (x)); }

double lfoRateFromParam (double x) noexcept { return tableAt (lfoRates, 20, x); }
double paramFromLfoRate (double hz) noexcept { return tablePosition (lfoRates, hz); }
int lfoShapeFromParam (double x) noexcept { return std::clamp (roundHalfAway (4.0 * clampUnit (x)), 0, 4); }
double lfoValue (int shape, double phase) noexcept
{
    const double f = phase - std::floor (phase);
    const bool firstHalf = f < 0.5;
    if (shape == 2)
        return firstHalf ? 1.0 : -1.0;
    double b = firstHalf ? 2.0 * f : 2.0 * (f - 0.5);
    const double s = firstHalf ? -1.0 : 1.0;
    if (shape == 0)
        b = 0.5 - 0.5 * std::cos (3.14159265358979323846 * b);
    else if (shape == 3)
        b = b * b;
    else if (shape == 4)
        b = std::sqrt (b);
    return s * (1.0 - 2.0 * b);
}
double envAttackFromParam (double x) noexcept { return tableAt (attackTimes, 40, x); }
double envReleaseFromParam (double x) noexcept { return tableAt (releaseTimes, 40, x); }
int modSourceFromParam (double x) noexcept { return std::clamp (roundHalfAway (3.0 * clampUnit (x)), 0, 3); }
int modTargetFromParam (double x) noexcept { return std::clamp (roundHalfAway (26.0 * clampUnit (x)), 0, 26); }
const char* modTargetName (int target) noexcept { return targetNames[std::clamp (target, 0, 26)]; }
int modTargetParam (int target) noexcept { return target >= 0 && target <= 26 ? targetParams[target] : -1; }
double modDepthScale (int target, double amount) noexcept
{
    if (target == 1)
        return amount * 72.0 / 48.0;
    if (target == 2 || (target >= 10 && target <= 15))
        return amount * 72.0 / 36.0;
    if (target == 3 || (target >= 16 && target <= 21))
        return amount;
    if (target >= 4 && target <= 9)
        return amount * 30.0 / 36.0;
    if (target >= 22 && target <= 26)
        return amount * 6.1092475827643655 / 6.396929655216146;
    return 0.0;
}
double modAmountFromParam (double x) noexcept
{
    const double b = 2.0 * clampUnit (x) - 1.0;
    const double magnitude = tableAt (modAmounts, 20, std::abs (b));
    return b < 0.0 ? -magnitude : (b > 0.0 ? magnitude : 0.0);
}
double paramFromModAmount (double a) noexcept
{
    const double sign = a < 0.0 ? -1.0 : (a > 0.0 ? 1.0 : 0.0);
    return 0.5 + 0.5 * sign * tablePosition (modAmounts, std::min (std::abs (a), 1.0));
}
bool hasModulation (const float* params) noexcept
{
    for (int slot = 0; slot < 4; ++slot)
    {
        const int base = 145 + 3 * slot;
        if (modSourceFromParam (params[base]) != 0 && modTargetFromParam (params[base + 1]) != 0 && std::abs (modAmountFromParam (params[base + 2])) > 1e-9)
            return true;
    }
    return false;
}
} // namespace kelv::mixsuite::ember
