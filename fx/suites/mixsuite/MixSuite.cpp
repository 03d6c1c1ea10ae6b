#include "fx/suites/mixsuite/MixSuite.h"

#include "fx/suites/mixsuite/Air.h"
#include "fx/suites/mixsuite/KilnChannel.h"
#include "fx/suites/mixsuite/Leveler.h"
#include "fx/suites/mixsuite/Strip.h"
#include "fx/suites/mixsuite/MixParams.h"

#include <cmath>
#include <cstdio>

namespace kelv::mixsuite
{
namespace
{
std::string onOff (float x) { return x >= 0.5f ? "on" : "off"; }
std::string either (float x, const char* on, const char* off) { return x >= 0.5f ? on : off; }
std::string percent (float x) { return formatValue ("%.0f%%", 100.0 * x); }

std::string kilnText (int index, float x)
{
    switch (index)
    {
        case 0:
        case 1: return formatValue ("%+.1f dB", ridge::kilnIoFromParam (x));
        case 2: return ridge::consoleName (ridge::consoleFromParam (x));
        case 3: return formatValue ("%.1f dB", ridge::kilnDriveFromParam (x));
        case 5:
        {
            const int n = roundHalfAway (8.0 * x);
            return n < 1 ? "None" : std::to_string (std::min (n, 8));
        }
        case 7:
        case 8: return formatValue ("%+.1f dB", ridge::kilnMainFromParam (x));
        default: return either (x, "On", "Off");
    }
}

std::string airText (int index, float x)
{
    switch (index)
    {
        case 0: return formatValue ("%+.1f dB", aether::airFromParam (x));
        case 1: return formatHertz (aether::airFreqFromParam (x));
        case 3: return formatHertz (aether::exciterFreqFromParam (x));
        case 4:
            if (x < 0.05f)
                return "even";
            if (x > 0.95f)
                return "odd";
            return formatValue ("%.0f%% odd", 100.0 * x);
        case 6: return formatValue ("%+.1f dB", 24.0 * clampUnit (x) - 12.0);
        case 7: return onOff (x);
        default: return percent (x);
    }
}

std::string levelerText (int index, float x)
{
    switch (index)
    {
        case 0:
        case 11: return formatValue ("%.0f", 100.0 * x);
        case 1: return formatValue ("%+.1f dB", glow::gainFromParam (x));
        case 2: return either (x, "limit", "compress");
        case 3:
        case 4: return percent (x);
        case 5: return formatValue ("%+.1f dB", glow::trimFromParam (x));
        case 6: return onOff (x);
        case 8:
        case 10: return either (x, "measured", "round 123");
        case 9: return x < 0.25f ? "off" : (x < 0.75f ? "50 Hz" : "60 Hz");
        case 12: return x < 0.25f ? "gain reduction" : (x < 0.75f ? "input" : "output");
        default: return formatValue ("%.2f", x);
    }
}

std::string panText (float x)
{
    const double m = hush::panFromParam (x);
    if (std::abs (m) < 0.0005)
        return "centre";
    return formatValue (m < 0.0 ? "%.0f%% L" : "%.0f%% R", 100.0 * std::abs (m));
}

std::string deEsserGain (float x, bool extended)
{
    if (extended && x <= 0.0f)
        return "-inf dB";
    return formatValue ("%+.1f dB", hush::gainFromParam (x, extended));
}

std::string deEsserText (int index, float x)
{
    switch (index)
    {
        case 0: return formatHertz (hush::wideFreqFromParam (x));
        case 1: return formatValue ("%.1f dB", hush::thresholdFromParam (x));
        case 2: return formatValue ("%.1f dB", hush::rangeFromParam (x));
        case 3: return either (x, "wideband", "split");
        case 4: return either (x, "band", "high-pass");
        case 7: return formatValue ("%.0f ms", hush::releaseFromParam (x));
        case 8:
        case 16: return deEsserGain (x, true);
        case 9: return either (x, "classic split", "modern");
        case 10: return either (x, "allround", "single vocal");
        case 11: return x >= 0.999f ? "off" : formatHertz (hush::wideFreqFromParam (x));
        case 12: return formatValue ("%.1f ms", hush::lookaheadFromParam (x));
        case 13:
        case 23: return percent (x);
        case 14: return either (x, "mid", "stereo");
        case 15: return either (x, "external", "internal");
        case 17: return either (x, "shown", "hidden");
        case 18:
        {
            const int f = hush::oversamplingFactor (x);
            return f == 1 ? "off" : std::to_string (f) + "x";
        }
        case 20:
        case 21: return panText (x);
        case 22: return either (x, "extended", "round 165w");
        case 24: return either (x, "side", "mid");
        default: return onOff (x);
    }
}

std::string deEsserRound (int index, float x)
{
    switch (index)
    {
        case 0: return formatHertz (hush::roundFreqFromParam (x));
        case 8:
        case 16: return deEsserGain (x, false);
        default: return deEsserText (index, x);
    }
}

std::string deEsserClassic (int index, float x)
{
    switch (index)
    {
        case 1: return formatValue ("%.1f dB", hush::classicThresholdFromParam (x));
        case 2:
        case 6:
        case 7: return "-";
        default: return deEsserRound (index, x);
    }
}
} // namespace

bool isMixSuiteKind (EffectKind kind) noexcept
{
    const int k = (int) kind;
    return (k >= 67 && k <= 71) || k == 115;
}

std::unique_ptr<Effect> createEffect (EffectKind kind)
{
    switch (kind)
    {
        case EffectKind::kilnChannel: return ridge::createKilnChannel();
        case EffectKind::aether: return aether::createAir();
        case EffectKind::glowLeveler: return glow::createLeveler();
        case EffectKind::ridgeStrip: return ridge::createStrip();
        default: return nullptr;
    }
}

std::string formatParam (EffectKind kind, int index, float value)
{
    switch (kind)
    {
        case EffectKind::kilnChannel: return kilnText (index, value);
        case EffectKind::aether: return airText (index, value);
        case EffectKind::glowLeveler: return levelerText (index, value);
        case EffectKind::hushDeEsser: return deEsserText (index, value);
        default: return formatValue ("%.2f", value);
    }
}

std::string formatParamInSlot (EffectKind kind, int index, float value, const float* params)
{
    if (params != nullptr && kind == EffectKind::glowLeveler && glow::isVoicing (params) && (index == 0 || index == 1 || index == 3))
        return formatValue ("%.1f", 100.0 * value);
    if (params != nullptr && kind == EffectKind::hushDeEsser)
    {
        if (hush::isClassic (params))
            return deEsserClassic (index, value);
        if (params[22] < 0.5f)
            return deEsserRound (index, value);
    }
    return formatParam (kind, index, value);
}

std::string formatValue (const char* format, double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}

std::string formatHertz (double hz)
{
    return hz >= 1000.0 ? formatValue ("%.2f kHz", hz / 1000.0) : formatValue ("%.0f Hz", hz);
}
} // namespace kelv::mixsuite
