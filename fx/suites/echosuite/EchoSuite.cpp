#include "fx/suites/echosuite/EchoSuite.h"

#include "fx/suites/echosuite/EchoDrum.h"
#include "fx/suites/echosuite/EchoDrumVoicings.h"
#include "fx/suites/echosuite/EchoVariants.h"
#include "fx/suites/echosuite/SpiralEcho.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::echosuite
{
namespace
{
const char* const noteNames[] = { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "8/1" };
const char* const orbitModes[] = { "Rise", "Rise / fall", "Through-zero +", "Through-zero \u2212", "Tri chorus", "Octo chorus",
                                   "Doubler", "Drift rise", "Drift rise / fall", "Ensemble", "Symphonic" };
const char* const latticeSyncNames[] = { "off", "1/64", "1/32T", "1/64.", "1/32", "1/16T", "1/32.", "1/16", "1/8T",
                                         "1/16.", "1/8", "1/4T", "1/8.", "1/4", "1/2T", "1/4.", "1/2", "1/1" };
const char* const latticeDelaySyncNames[] = { "free", "free", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "1/16.",
                                              "1/8.", "1/4.", "1/2.", "1/1.", "1/16T", "1/8T", "1/4T", "1/2T", "1/1T" };
constexpr double latticeDelaySyncBeats[] = { 0, 0, 0.25, 0.5, 1, 2, 4, 8, 0.375, 0.75, 1.5, 3, 6, 1.0 / 6.0, 1.0 / 3.0, 2.0 / 3.0, 4.0 / 3.0, 8.0 / 3.0 };
constexpr int latticeTaps[] = { 1, 1, 2, 3, 3, 3, 4, 8, 8, 16 };

double signedPower (double c, double power) noexcept
{
    const double b = 2.0 * c - 1.0;
    return (b < 0.0 ? -1.0 : (b > 0.0 ? 1.0 : 0.0)) * std::pow (std::abs (b), power);
}

std::string plain (double c) { return formatNumber ("%.2f", c); }
std::string either (double c, const char* on, const char* off) { return c >= 0.5 ? on : off; }


int floorIndex (double c, int n, double e, int top) noexcept { return std::clamp ((int) std::floor (n * c + e), 0, top); }
int truncIndex (double c, int n, int top) noexcept { return std::clamp ((int) (n * c), 0, top); }
int nearestIndex (double c, int n) noexcept { return std::clamp ((int) std::round (n * c), 0, n); }

template <size_t n>
std::string pickText (const char* const (&names)[n], int i)
{
    return names[std::clamp (i, 0, (int) n - 1)];
}

std::string echoDrumText (int index, double c)
{
    static const char* const styles[] = { "Single", "Ratio", "Quad", "Dual", "Ping-pong" };
    static const char* const syncs[] = { "ms", "note", "dotted", "triplet" };
    static const char* const modes[] = { "Tape", "Lo-Fi", "Hi-Fi tape", "Bucket brigade", "Analog", "Digital", "Clean", "Phaser", "Shifter", "Pitch", "Reverse", "Detune" };
    static const char* const hybrids[] = { "off", "clean", "analog" };
    static const char* const eras[] = { "past", "present", "future" };
    static const char* const tapeVoicings[] = { "off", "ping-pong tape", "studio tape", "studio tape (hot)" };
    static const char* const edits[] = { "even", "free", "grid" };
    static const char* const grids[] = { "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };
    static const char* const shapes[] = { "decay", "reverse", "swell", "fade", "nonlin" };
    static const char* const modShapes[] = { "sine", "triangle", "square", "saw", "random" };
    static const char* const modSyncs[] = { "free", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars" };
    static const char* const saturations[] = { "auto", "clean", "tape", "tube", "squash", "grit", "ceiling" };
    const auto onOff = [c] { return std::string (c >= 0.5 ? "on" : "off"); };
    const auto signedPercent = [c] { return formatNumber ("%+.0f%%", (2.0 * c - 1.0) * 100.0); };
    if ((index >= 58 && index <= 72))
        return formatPercent (100.0 * c);
    if (index >= 78 && index <= 92)
        return formatNumber ("%.1f%% of the pattern", 100.0 * c);
    switch (index)
    {
        case 0:
        case 14:
        case 16:
        case 20:
        case 21:
        case 22:
        case 28:
        case 47: return formatPercent (100.0 * c);
        case 15: return c <= 0.0 ? std::string ("off") : formatPercent (100.0 * c);
        case 1: return pickText (styles, floorIndex (c, 5, 0.0, 4));
        case 2:
        case 5:
        case 51: return pickText (syncs, floorIndex (c, 4, 1e-4, 4) - 1);
        case 3:
        case 6:
        case 52: return pickText (noteNames, floorIndex (c, 10, 1e-4, 9));
        case 4:
        case 7:
        case 53: return formatMillis (echoDrumTimeMs (c));
        case 8: return formatNumber ("%+.1f ms", (2.0 * c - 1.0) * 20.0);
        case 9:
        case 12:
        case 45:
        case 48:
        case 94: return signedPercent();
        case 10: return formatNumber ("%.1f%%", 99.0 * c + 1.0);
        case 11: return formatPercent (200.0 * c);
        case 13: return formatNumber ("%.1f dB", 24.0 * c);
        case 17: return formatHertz (1990.0 * c + 10.0);
        case 18: return formatHertz (19800.0 * c + 200.0);
        case 19: return formatNumber ("%.2f Hz", std::pow (c, 2.3277) * 9.99 + 0.01);
        case 23: return formatNumber ("%+.1f Hz", (2.0 * c - 1.0 < 0.0 ? -1.0 : 1.0) * std::pow (std::abs (2.0 * c - 1.0), 5.0) * 1000.0);
        case 24: return formatNumber ("%+.2f Hz", (2.0 * c - 1.0 < 0.0 ? -1.0 : 1.0) * std::pow (std::abs (2.0 * c - 1.0), 2.5) * 10.0);
        case 25: return formatNumber ("%+.2f st", (2.0 * c - 1.0) * 24.0);
        case 26: return formatNumber ("%+.0f c", (2.0 * c - 1.0) * 100.0);
        case 27: return pickText (modes, floorIndex (c, 12, 0.0, 11));
        case 29: return formatNumber ("%+.1f dB", 36.0 * c - 18.0);
        case 30: return c >= 0.5 ? "pairs" : "alternate";
        case 31:
        case 32: return c >= 0.5 ? "inverted" : "normal";
        case 33: return hybrids[c < 0.25 ? 0 : (c < 0.75 ? 1 : 2)];
        case 34: return c >= 0.5 ? "own BPM" : "project";
        case 35: return formatNumber ("%.1f BPM", 270.0 * c + 30.0);
        case 36: return c >= 0.5 ? "right" : "left";
        case 42: return c >= 0.5 ? "swell" : "repeat";
        case 43:
        case 44: return formatNumber ("%+.1f%%", (2.0 * c - 1.0) * 25.0);
        case 54: return formatNumber ("%.0f", nearestIndex (c, 15) + 1.0);
        case 55: return formatNumber ("%.1f dB", 40.0 * c);
        case 56:
        {
            const int beats = nearestIndex (c, 7) + 1;
            return beats == 1 ? std::string ("1 beat") : formatNumber ("%.0f beats", beats);
        }
        case 57: return pickText (eras, nearestIndex (c, 2));
        case 74: return pickText (tapeVoicings, nearestIndex (c, 3));
        case 75: return edits[c < 1.0 / 3.0 ? 0 : (c < 2.0 / 3.0 ? 1 : 2)];
        case 76: return pickText (grids, truncIndex (c, 6, 5));
        case 77: return pickText (shapes, truncIndex (c, 5, 4));
        case 93: return formatNumber ("%+.1f dB", 48.0 * (c - 0.5));
        case 95: return c >= 0.5 ? "post" : "loop";
        case 96: return pickText (modShapes, truncIndex (c, 5, 4));
        case 97: return pickText (modSyncs, truncIndex (c, 7, 6));
        case 98:
        case 99:
        case 100: return formatNumber ("%+.1f dB", 36.0 * (c - 0.5));
        case 101:
        {
            const int i = nearestIndex (c, 31);
            return i == 0 ? std::string ("off") : std::string (echoform::voicingRecord (i - 1).name);
        }
        case 102: return pickText (saturations, nearestIndex (c, 6));
        case 103: return std::to_string (1 << std::min (nearestIndex (c, 3), 3)) + "x";
        case 104: return c >= 0.5 ? "measured" : "classic";
        case 105: return formatNumber ("%.1f ms", 25.0 * c);
        case 37:
        case 38:
        case 39:
        case 40:
        case 41:
        case 46:
        case 49:
        case 50:
        case 73: return onOff();
        default: return formatNumber ("%.2f", c);
    }
}

std::string spiralText (int index, double c, float v)
{
    switch (index)
    {
        case 0:
        case 4: return formatPercent (100.0 * c);
        case 1: return formatNumber ("%+.2f Hz", spiralShiftHz (v));
        case 2: return formatMillis (spiralDelayMs (v));
        case 3:
        {
            const int n = spiralSyncIndex (v);
            if (n < 1)
                return "off";
            if (n <= 8)
                return noteNames[n - 1];
            if (n <= 15)
                return std::string (noteNames[n - 9]) + ".";
            return std::string (noteNames[n - 16]) + "T";
        }
        case 5: return formatHertz (spiralLowCutHz (v));
        case 6: return formatHertz (spiralHighCutHz (v));
        case 7: return either (c, "stereo", "mono");
        default: return plain (c);
    }
}

std::string orbitText (int index, double c, float v)
{
    switch (index)
    {
        case 0: return formatPercent (100.0 * c);
        case 1: return formatNumber ("%+.2f Hz", orbitRateHz (v));
        case 2: return formatMillis (orbitDepthMs (v));
        case 3: return formatNumber ("%+.0f%%", (2.0 * c - 1.0) * 100.0);
        case 4: return formatNumber ("%+.2f ms", orbitManualMs (v));
        case 5: return orbitModeName (orbitModeIndex (v));
        default: return plain (c);
    }
}

std::string latticeText (int index, double c, float v)
{
    switch (index)
    {
        case 2: return formatPercent (200.0 * c);
        case 3: return formatMillis (latticeDelayMs (v));
        case 6:
        case 7: return formatNumber ("%+.0f%%", (2.0 * c - 1.0) * 100.0);
        case 9: return formatNumber ("%+.1f dB", (2.0 * c - 1.0) * 12.0);
        case 11: return formatMillis (490.0 * c + 10.0);
        case 12:
        case 17: return formatNumber ("%.2f Hz", 9.99 * c + 0.01);
        case 14:
        case 16: return formatHertz (1990.0 * c + 10.0);
        case 15: return formatHertz (19900.0 * c + 100.0);
        case 19: return formatNumber ("%.2f Hz", 19.95 * c + 0.05);
        case 21: return formatNumber ("%.1fx", 99.0 * c + 1.0);
        case 22: return formatNumber ("%.1f dB", 24.0 * c);
        case 23: return formatNumber ("%.1f dB", 24.0 * c - 24.0);
        case 24: return formatNumber ("%.1f dB", 90.0 * c - 120.0);
        case 26: return formatMillis (999.0 * c + 1.0);
        case 27: return either (c, "dark", "bright");
        case 28: return latticeSyncNames[std::clamp ((int) std::round (17.0 * c), 0, 17)];
        case 29: return formatNumber ("%.0f", latticeTapCount (v));
        case 30:
        case 31: return either (c, "on", "off");
        case 32: return either (c, "post", "pre");
        case 33: return either (c, "1/2x", "1x");
        case 34:
            switch (latticeInputPan (v))
            {
                case 2: return "swapped";
                case 3: return "mono";
                case 4: return "mono left";
                case 5: return "mono right";
                default: return "stereo";
            }
        case 35: return latticeDelaySyncNames[latticeSyncIndex (v)];
        default: return index >= 0 && index < 36 ? formatPercent (100.0 * c) : plain (c);
    }
}
} // namespace

bool isEchoSuiteKind (EffectKind kind) noexcept
{
    return ((int) kind & ~3) == 80;
}

std::unique_ptr<Effect> createEffect (EffectKind kind)
{
    switch (kind)
    {
        case EffectKind::vadovavo: return echoform::createEchoDrum();
        case EffectKind::spiralEcho: return spiral::createSpiralEcho();
        case EffectKind::orbit: return createOrbit();
        case EffectKind::latticeMod: return createLatticeMod();
        default: return nullptr;
    }
}

std::string formatEchoParam (EffectKind kind, int index, float v)
{
    const double c = readParam (v);
    switch (kind)
    {
        case EffectKind::vadovavo: return echoDrumText (index, c);
        case EffectKind::spiralEcho: return spiralText (index, c, v);
        case EffectKind::orbit: return orbitText (index, c, v);
        case EffectKind::latticeMod: return latticeText (index, c, v);
        default: return plain (c);
    }
}

double echoDrumTimeMs (double c) noexcept
{
    static constexpr double xs[] = { 0, 0.5, 0.76, 0.82, 0.88, 0.94, 1 };
    static constexpr double ys[] = { 0, 500, 1000, 1500, 3000, 6000, 20000 };
    c = std::clamp (std::isnan (c) ? 0.0 : c, 0.0, 1.0);
    for (int i = 1; i < 7; ++i)
        if (c <= xs[i])
            return ys[i - 1] + (c - xs[i - 1]) / (xs[i] - xs[i - 1]) * (ys[i] - ys[i - 1]);
    return ys[6];
}

double readParam (float v) noexcept
{
    if (! std::isfinite (v))
        return 0.0;
    return std::clamp ((double) v, 0.0, 1.0);
}

bool switchOn (float v) noexcept { return v >= 0.5f; }

std::string formatNumber (const char* format, double x)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, x);
    return text;
}

std::string formatPercent (double p) { return formatNumber ("%.0f%%", p); }
std::string formatMillis (double t)
{
    if (t >= 1000.0)
        return formatNumber ("%.2f s", t / 1000.0);
    return formatNumber (t < 10.0 ? "%.2f ms" : "%.1f ms", t);
}
std::string formatHertz (double f) { return f >= 1000.0 ? formatNumber ("%.2f kHz", f / 1000.0) : formatNumber ("%.0f Hz", f); }

double spiralShiftHz (float v) noexcept { return signedPower (readParam (v), 5.0) * 1000.0; }
double spiralDelayMs (float v) noexcept { return std::pow (readParam (v), 3.322) * 999.99 + 0.01; }
double spiralDelayParam (double ms) noexcept
{
    const double x = std::isnan (ms) ? 0.0 : std::clamp ((ms - 0.01) / 999.99, 0.0, 1.0);
    return std::pow (x, 0.30102347983142685);
}
int spiralSyncIndex (float v) noexcept { return std::clamp ((int) std::floor (23.0 * readParam (v)), 0, 23); }
double spiralSyncBeats (int i) noexcept
{
    if (i <= 0 || i > 23)
        return 0.0;
    if (i <= 8)
        return std::pow (2.0, i - 5);
    if (i <= 15)
        return 1.5 * std::pow (2.0, i - 13);
    return 2.0 / 3.0 * std::pow (2.0, i - 20);
}
double spiralFeedbackGain (float v) noexcept { return 1.5 * readParam (v); }
double spiralLowCutHz (float v) noexcept { return 2980.0 * readParam (v) + 20.0; }
double spiralHighCutHz (float v) noexcept { return 14950.0 * readParam (v) + 50.0; }

double orbitRateHz (float v) noexcept { return signedPower (readParam (v), 3.333) * 10.0; }
double orbitDepthMs (float v) noexcept { return std::pow (readParam (v), 2.322) * 50.0; }
double orbitManualMs (float v) noexcept { return signedPower (readParam (v), 4.0) * 50.0; }
double orbitFeedback (float v) noexcept { return signedPower (readParam (v), 1.5) * 0.7; }
int orbitModeIndex (float v) noexcept { return std::clamp ((int) std::floor (11.0 * readParam (v) + 0.001) - 1, 0, 10); }
double orbitModeParam (int i) noexcept { return (i + 1) / 11.0; }
const char* orbitModeName (int i) noexcept { return orbitModes[std::clamp (i, 0, 10)]; }

int latticeTapCount (float v) noexcept { return latticeTaps[std::clamp ((int) std::floor (24.0 * readParam (v) + 1e-4), 0, 9)]; }
double latticeDelayMs (float v) noexcept { return 1000.0 * readParam (v); }
int latticeSyncIndex (float v) noexcept { return std::clamp ((int) std::floor (17.0 * readParam (v) + 1e-5), 0, 17); }
double latticeSyncBeats (int i) noexcept { return latticeDelaySyncBeats[std::clamp (i, 0, 17)]; }
int latticeInputPan (float v) noexcept { return std::clamp ((int) std::round (8.0 * readParam (v)), 0, 8); }
} // namespace kelv::echosuite
