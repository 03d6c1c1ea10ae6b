#include "fx/weave/FacetParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::facet
{
namespace
{
    double clamp01 (float x) noexcept { return x > 0.0f ? (x < 1.0f ? (double) x : 1.0) : 0.0; }
    int roundedChoice (float x, int steps) noexcept { return std::clamp ((int) std::lround (clamp01 (x) * steps), 0, steps); }
    float toParam (double v) noexcept { return (float) std::clamp (std::isnan (v) ? 0.0 : v, 0.0, 1.0); }

    std::string print (const char* format, double v)
    {
        char text[48];
        std::snprintf (text, sizeof (text), format, v);
        return text;
    }

    constexpr int slopes[] { 6, 12, 18, 24, 30, 36, 48, 72, 96 };
} // namespace

int bandTypeFromParam (float x) noexcept
{
    const long n = std::lround (16.0 * (double) x);
    if (n < 0 || n > 15 || n % 2 == 0)
        return (int) std::clamp (n, 0L, 16L) / 2;
    if (n == 3 && std::abs (x - 0.1875f) < 0.02f)
        return allPass;
    if (n == 1 && std::abs (x - 0.0625f) < 0.02f)
        return flatTilt;
    return (int) std::clamp (std::lround (8.0 * (double) x), 0L, 8L);
}

float paramFromBandType (int type) noexcept
{
    if (type == flatTilt)
        return 0.0625f;
    if (type == allPass)
        return 0.1875f;
    return (float) std::clamp (type, 0, 8) / 8.0f;
}

const char* bandTypeName (int type) noexcept
{
    static constexpr const char* names[] { "Off",        "Bell",      "Low Shelf",  "High Shelf", "Low Cut", "High Cut",
                                           "Notch",      "Band Pass", "Tilt Shelf", "Flat Tilt",  "All Pass" };
    return names[std::clamp (type, 0, 10)];
}

bool typeHasGain (int type) noexcept
{
    return type == bell || type == lowShelf || type == highShelf || type == tiltShelf || type == flatTilt;
}

double freqFromParam (float x) noexcept { return 10.0 * std::pow (3000.0, clamp01 (x)); }
double gainFromParam (float x) noexcept { return ((double) x - 0.5) * 60.0; }
double qFromParam (float x) noexcept { return 0.025 * std::pow (1600.0, clamp01 (x)); }
int slopeFromParam (float x) noexcept { return slopes[roundedChoice (x, 8)]; }
double outputGainFromParam (float x) noexcept { return ((double) x - 0.5) * 48.0; }
double gainScaleFromParam (float x) noexcept { return 2.0 * (double) x; }
double rangeFromParam (float x) noexcept { return (clamp01 (x) - 0.5) * 60.0; }
double thresholdFromParam (float x) noexcept { return clamp01 (x) * 80.0 - 80.0; }
double attackMsFromParam (float x) noexcept { return 0.25 * std::pow (200.0, clamp01 (x)); }
double releaseMsFromParam (float x) noexcept { return 20.0 * std::pow (200.0, clamp01 (x)); }
double panFromParam (float x) noexcept { return std::clamp (2.0 * (double) x - 1.0, -1.0, 1.0); }
double densityFromParam (float x) noexcept { return clamp01 (x); }

int phaseModeFromParam (float x) noexcept { return roundedChoice (x, 2); }
int placementFromParam (float x) noexcept { return roundedChoice (x, 4); }
int choiceFromParam5 (float x) noexcept { return roundedChoice (x, 4); }
int listenFromParam (float x) noexcept { return x < 0.25f ? 0 : (x < 0.75f ? 1 : 2); }
int soloBandFromParam (float x) noexcept
{
    const long n = std::lround (8.0 * (double) x);
    if (n < 1)
        return -1;
    return (int) std::min (n, 8L) - 1;
}
bool detectorIsSidechain (const float* p) noexcept { return p[detectorIndex] >= 0.5f; }
bool panModeIsMidSide (const float* p) noexcept { return p[panModeIndex] >= 0.5f; }
bool bandEnabled (const float* p, int band) noexcept { return p[bypassBase + band] < 0.5f; }
bool bandIsDynamic (const float* p, int band) noexcept
{
    return typeHasGain (bandTypeFromParam (p[shapeIndex (band)])) && bandEnabled (p, band) && std::abs (rangeFromParam (p[rangeBase + band])) > 0.01;
}
bool bandIsSpectral (const float* p, int band) noexcept { return bandIsDynamic (p, band) && p[spectralBase + band] >= 0.5f; }
bool listenIsTarget (const float* p) noexcept { return p[listenIndex] >= 0.75f; }

float paramFromFreq (double hz) noexcept { return toParam (std::log (std::max (hz, 1e-9) / 10.0) / std::log (3000.0)); }
float paramFromGain (double db) noexcept { return toParam (db / 60.0 + 0.5); }
float paramFromQ (double q) noexcept { return toParam (std::log (std::max (q, 1e-12) / 0.025) / std::log (1600.0)); }
float paramFromSlope (int s) noexcept
{
    if (s < 7)
        return 0.0f;
    if (s < 13)
        return 0.125f;
    if (s < 19)
        return 0.25f;
    if (s < 25)
        return 0.375f;
    if (s <= 30)
        return 0.5f;
    if (s < 37)
        return 0.625f;
    if (s <= 48)
        return 0.75f;
    return s < 73 ? 0.875f : 1.0f;
}
float paramFromThreshold (double db) noexcept { return toParam ((db + 80.0) / 80.0); }

const char* phaseModeName (int mode) noexcept
{
    static constexpr const char* names[] { "Zero Latency", "Natural Phase", "Linear Phase" };
    return names[std::clamp (mode, 0, 2)];
}

const char* placementName (int placement) noexcept
{
    static constexpr const char* names[] { "Stereo", "Left", "Right", "Mid", "Side" };
    return names[std::clamp (placement, 0, 4)];
}

std::string formatParam (int index, float x)
{
    auto bandText = [x] (int field) -> std::string
    {
        switch (field)
        {
            case 0: return bandTypeName (bandTypeFromParam (x));
            case 1:
            {
                const double f = freqFromParam (x);
                return f < 1000.0 ? print ("%.1f Hz", f) : print ("%.2f kHz", f / 1000.0);
            }
            case 2: return print ("%+.2f dB", gainFromParam (x));
            case 3: return print ("%.3f", qFromParam (x));
            default: return std::to_string (slopeFromParam (x)) + " dB/oct";
        }
    };
    if (index >= 0 && index < 40)
        return bandText (index % 5);
    auto inBlock = [index] (int base) { return index >= base && index < base + bandCount; };
    if (inBlock (rangeBase))
        return print ("%+.2f dB", rangeFromParam (x));
    if (inBlock (thresholdBase))
        return print ("%.1f dB", thresholdFromParam (x));
    if (inBlock (bypassBase))
        return x >= 0.5f ? "Off" : "On";
    if (inBlock (placementBase))
        return placementName (placementFromParam (x));
    if (inBlock (spectralBase))
        return x >= 0.5f ? "Spectral" : "Off";
    if (inBlock (densityBase))
        return print ("%.0f%%", 100.0 * clamp01 (x));
    if (inBlock (spectralTiltBase))
        return x >= 0.5f ? "On" : "Off";
    switch (index)
    {
        case outputIndex: return print ("%+.2f dB", outputGainFromParam (x));
        case gainScaleIndex: return print ("%.0f%%", 200.0 * (double) x);
        case attackIndex:
        {
            const double ms = attackMsFromParam (x);
            return print (ms < 10.0 ? "%.2f ms" : "%.1f ms", ms);
        }
        case releaseIndex:
        {
            const double ms = releaseMsFromParam (x);
            return ms < 1000.0 ? print ("%.0f ms", ms) : print ("%.2f s", ms / 1000.0);
        }
        case phaseIndex: return phaseModeName (phaseModeFromParam (x));
        case soloIndex:
        {
            const int band = soloBandFromParam (x);
            return band < 0 ? std::string ("Off") : "Band " + std::to_string (band + 1);
        }
        case detectorIndex: return x >= 0.5f ? "Sidechain" : "Input";
        case analyzerIndex:
        {
            static constexpr const char* names[] { "Off", "Pre", "Post", "Pre + Post" };
            return names[roundedChoice (x, 3)];
        }
        case autoGainIndex: return x >= 0.5f ? "On" : "Off";
        case invertIndex: return x >= 0.5f ? "Inverted" : "Normal";
        case panIndex:
        {
            const double p = panFromParam (x);
            if (std::abs (p) < 0.005)
                return "Centre";
            return std::string (p < 0.0 ? "L " : "R ") + print ("%.0f%%", 100.0 * std::abs (p));
        }
        case panModeIndex: return x >= 0.5f ? "Mid/Side" : "Left/Right";
        case 84: return print ("%.0f dB", 60.0 + 30.0 * roundedChoice (x, 2));
        case 85:
        {
            static constexpr const char* names[] { "Very slow", "Slow", "Medium", "Fast", "Very fast" };
            return names[roundedChoice (x, 4)];
        }
        case 86: return print ("%.1f dB/oct", 1.5 * roundedChoice (x, 4));
        case 87:
        {
            static constexpr double ranges[] { 3.0, 6.0, 12.0, 30.0 };
            return print ("%.0f dB", ranges[roundedChoice (x, 3)]);
        }
        case 88:
        {
            static constexpr const char* names[] { "Clean", "Subtle", "Warm" };
            return names[roundedChoice (x, 2)];
        }
        case resolutionIndex:
        {
            static constexpr const char* names[] { "Low", "Medium", "High", "Very High", "Maximum" };
            return names[choiceFromParam5 (x)];
        }
        case listenIndex:
        {
            static constexpr const char* names[] { "EQ", "Source", "Target" };
            return names[listenFromParam (x)];
        }
        case targetLevelIndex: return x >= 0.5f ? "Matched" : "As is";
        default: return bandText (((index % 5) + 5) % 5);
    }
}
} // namespace kelv::facet
