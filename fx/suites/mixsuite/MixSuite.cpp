#include "fx/suites/mixsuite/MixSuite.h"
#include "fx/blocks/ClassicSaturator.h"

#include "fx/suites/mixsuite/Air.h"
#include "fx/suites/mixsuite/DeEsser.h"
#include "fx/suites/mixsuite/EmberCurves.h"
#include "fx/suites/mixsuite/EmberParams.h"
#include "fx/suites/mixsuite/KilnChannel.h"
#include "fx/suites/mixsuite/Leveler.h"
#include "fx/suites/mixsuite/Saturator.h"
#include "fx/suites/mixsuite/Strip.h"
#include "fx/suites/mixsuite/MixParams.h"
#include "fx/suites/mixsuite/ModernEngine.h"

#include <cmath>
#include <cstdio>
#include <algorithm>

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

const char* const vocalOrders[24] = { "DsDpEqCo", "DsDpCoEq", "DsEqDpCo", "DsEqCoDp", "DsCoDpEq", "DsCoEqDp", "DpDsEqCo", "DpDsCoEq",
                                      "DpEqDsCo", "DpEqCoDs", "DpCoDsEq", "DpCoEqDs", "EqDsDpCo", "EqDsCoDp", "EqDpDsCo", "EqDpCoDs",
                                      "EqCoDsDp", "EqCoDpDs", "CoDsDpEq", "CoDsEqDp", "CoDpDsEq", "CoDpEqDs", "CoEqDsDp", "CoEqDpDs" };

std::string hertzOrOff (double hz) { return hz <= 0.0 ? "off" : formatHertz (hz); }
std::string gainText (double db) { return formatValue ("%+.1f dB", db); }

std::string stripVocal (int index, float x)
{
    const double u = clampUnit (x);
    switch (index)
    {
        case 34: return either (x, "vocal strip", "off");
        case 35:
        case 36:
        case 55: return gainText (48.0 * u - 36.0);
        case 37: return vocalOrders[std::clamp (roundHalfAway (23.0 * u), 0, 23)];
        case 39:
        case 57: return formatHertz (1000.0 * std::pow (20.0, u));
        case 40:
        case 46:
        case 61: return formatValue ("%.1f dB", 48.0 * u - 48.0);
        case 41:
        case 47: return either (x, "split", "broadband");
        case 45: return formatHertz (20.0 * std::pow (12.5, u));
        case 52: return formatHertz (30.0 * std::pow (10.0, u));
        case 54: return formatHertz (200.0 * std::pow (50.0, u));
        case 58: return gainText (24.0 * u - 12.0);
        case 60: return x <= 0.0f ? "off" : formatValue ("%.1f dB", 96.0 * u - 96.0);
        case 62: return formatValue ("%.1f : 1", 1.0 + (std::pow (250.0, u) - 1.0) * 49.0 / 249.0);
        case 63: return formatValue ("%.1f ms", 99.9 * u + 0.1);
        case 64: return formatValue ("%.0f ms", 1999.5 * u + 0.5);
        case 65: return gainText (48.0 * u);
        case 66: return either (x, "soft", "hard");
        default: return onOff (x);
    }
}

std::string strip4KRows (int index, float x, bool& handled);
std::string stripModernRows (int index, float x, bool& handled);

std::string stripText (int index, float x)
{
    const double u = clampUnit (x);
    switch (index)
    {
        case 0:
        case 29: return gainText (ridge::ioGainFromParam (x));
        case 1: return hertzOrOff (ridge::hpfFromParam (x));
        case 2: return hertzOrOff (ridge::lpfFromParam (x));
        case 3:
        case 6:
        case 9:
        case 12:
        {
            const double g = 2.0 * u - 1.0;
            return gainText (15.0 * g) + " / " + formatValue ("%+.1f", 18.0 * g);
        }
        case 4: return formatHertz (ridge::lfFreqFromParam (x));
        case 7: return formatHertz (ridge::lmfFreqFromParam (x));
        case 10: return formatHertz (ridge::hmfFreqFromParam (x));
        case 13: return formatHertz (ridge::hfFreqFromParam (x));
        case 8:
        case 11: return formatValue ("Q %.2f", ridge::qFromParam (x));
        case 5:
        case 14: return either (x, "bell", "shelf");
        case 15: return either (x, "black", "brown");
        case 17: return x >= 0.999f ? "inf : 1" : formatValue ("%.1f : 1", ridge::ratioFromParam (x));
        case 18: return formatValue ("%.1f dB", ridge::compThresholdFromParam (x));
        case 19:
        case 23: return formatValue ("%.2f s", ridge::releaseFromParam (x));
        case 21: return x <= 0.0f ? "off" : formatValue ("%.0f dB", 60.0 * std::min (x, 1.0f));
        case 22: return formatValue ("%.1f dB", ridge::gateThresholdFromParam (x));
        case 25: return either (x, "expander", "gate");
        case 27: return either (x, "dyn > EQ", "EQ > dyn");
        case 30: return either (x, "inverted", "normal");
        case 31:
        case 84: return percent (x);
        case 32: return either (x, "E console", "classic");
        case 33: return either (x, "split", "with EQ");
        case 70: return either (x, "4K console", "off");
        case 80: return ridge::driveModelName (ridge::driveModelFromParam (x));
        case 81: return formatValue ("%.1f", 10.0 * x);
        case 82:
        case 83:
        {
            const double v = 48.0 * u - 24.0;
            return formatValue (std::abs (v) >= 9.95 ? "%+.0f dB" : "%+.1f dB", v);
        }
        case 71:
        case 73:
        case 74:
        {
            bool handled = false;
            return strip4KRows (index, x, handled);
        }
        case 76:
        case 77:
        case 78:
        {
            bool handled = false;
            return stripModernRows (index, x, handled);
        }
        default:
            if ((index >= 34 && index <= 66 && index != 38 && index != 42 && index != 43 && index != 44 && index != 48 && index != 49
                 && index != 50 && index != 51 && index != 53 && index != 56 && index != 59))
                return stripVocal (index, x);
            return onOff (x);
    }
}

std::string stripEConsole (int index, float x)
{
    const double u = clampUnit (x);
    switch (index)
    {
        case 3:
        case 6:
        case 9:
        case 12: return gainText (15.0 * (2.0 * u - 1.0));
        case 8:
        case 11: return formatValue ("Q %.2f", ridge::consoleQFromParam (x));
        case 15: return "-";
        case 18: return gainText (ridge::consoleCompThresholdFromParam (x));
        case 21: return x <= 0.0f ? "off" : formatValue ("%.1f dB", 40.0 * std::min (x, 1.0f));
        case 22: return gainText (ridge::consoleGateThresholdFromParam (x));
        default: return stripText (index, x);
    }
}

std::string strip4KRows (int index, float x, bool& handled)
{
    handled = true;
    switch (index)
    {
        case 2:
        {
            const double hz = ridge::lpfFromParam (x);
            return x <= 0.0f || hz >= 15900.0 ? "off" : formatHertz (hz);
        }
        case 8:
        case 11: return formatValue ("Q %.2f", ridge::fourKQFromParam (x));
        case 69: return either (x, "VCA on", "VCA off");
        case 71:
        {
            static const char* const colours[] = { "brown", "black", "orange" };
            return colours[ridge::colourFromParam (x)];
        }
        case 73: return formatValue ("%.1f dB", ridge::micGainFromParam (x));
        case 74: return gainText (ridge::makeupOffsetFromParam (x));
        default: handled = false; return {};
    }
}

std::string stripModernRows (int index, float x, bool& handled)
{
    handled = true;
    switch (index)
    {
        case 1: return hertzOrOff (ridge::modernHpfFromParam (x));
        case 2: return hertzOrOff (1000.0 * ridge::modernLpfFromParam (x));
        case 3: return gainText (ridge::modernLfGainFromParam (x));
        case 6:
        case 9:
        case 12: return gainText (ridge::modernBandGainFromParam (x));
        case 4: return formatHertz (ridge::modernLfFreqFromParam (x));
        case 7: return formatHertz (1000.0 * ridge::modernLmfFreqFromParam (x));
        case 10: return formatHertz (1000.0 * ridge::modernHmfFreqFromParam (x));
        case 13: return formatHertz (1000.0 * ridge::modernHfFreqFromParam (x));
        case 8:
        case 11: return formatValue ("Q %.2f", ridge::modernQFromParam (x));
        case 15: return either (x, "G type", "E type");
        case 17:
        {
            const double ratio = ridge::modernRatioFromParam (x);
            if (ratio > 1000000.0)
                return "inf : 1";
            return formatValue (ratio < 10.0 ? "%.1f : 1" : "%.0f : 1", ratio);
        }
        case 76: return either (x, "modern console", "off");
        case 77: return either (x, "peak", "RMS");
        case 78: return formatValue ("%.2f s", ridge::gateHoldFromParam (x));
        default: handled = false; return {};
    }
}

std::string strip4K (int index, float x)
{
    bool handled = false;
    auto text = strip4KRows (index, x, handled);
    return handled ? text : stripEConsole (index, x);
}

std::string stripModern (int index, float x)
{
    bool handled = false;
    auto text = stripModernRows (index, x, handled);
    return handled ? text : strip4K (index, x);
}

std::string panPairText (float x)
{
    const double r = 2.0 * x - 1.0;
    if (std::abs (r) < 0.005)
        return "centre";
    const auto [l, rr] = ember::panGains (r);
    const auto side = [] (double g) { return g <= 0.0 ? std::string ("-inf") : formatValue ("%.1f", 20.0 * std::log10 (g)); };
    return side (l) + " / " + side (rr) + " dB";
}

std::string saturatorText (int index, float x)
{
    const double u = clampUnit (x);
    static const char* const styles[] = { "tube", "tape", "transistor", "fuzz" };
    if (index == 0)
        return gainText (36.0 * u) + formatValue (" (%.1f)", ember::driveScaleFromParam (x));
    if (index == 1 || index == 16 || index == 20 || index == 24 || index == 95 || index == 99)
        return styles[choiceFromParam4 (x)];
    if (index == 17 || index == 21 || index == 25 || index == 96 || index == 100)
        return gainText (36.0 * u);
    if (index == 5 || index == 14 || index == 18 || index == 22 || index == 26 || index == 97 || index == 101 || index == 81)
        return percent (x);
    if (index == 6 || index == 15 || index == 19 || index == 23 || index == 27 || index == 98 || index == 102)
        return gainText (36.0 * u - 18.0);
    if ((index >= 10 && index <= 12) || index == 93 || index == 94)
        return formatHertz (ember::crossoverFromParam (x));
    if ((index >= 84 && index <= 87) || index == 121 || index == 122)
    {
        const double r = 2.0 * x - 1.0, a = std::min (std::abs (r), 1.0);
        return a < 0.005 ? std::string ("centre") : formatValue ("%.0f%% ", 100.0 * a) + (r < 0.0 ? "L/M" : "R/S");
    }
    if ((index >= 88 && index <= 91) || (index >= 123 && index <= 126))
        return panPairText (x);
    if (index >= 127 && index <= 132)
        return ember::characterName (std::min (roundHalfAway (28.0 * u), 28));
    if (index >= 133 && index <= 137)
    {
        const int slope = ember::slopeOverrideFromParam (x);
        return slope == 0 ? std::string ("global") : std::to_string (slope) + " dB/oct";
    }
    const auto bandField = [] (int i) { return (i >= 29 && i <= 64) ? (i - 29) % 9 : ((i >= 103 && i <= 120) ? (i - 103) % 9 : -1); };
    switch (bandField (index))
    {
        case 0: return onOff (x);
        case 1:
        {
            static const char* const states[] = { "normal", "solo", "mute" };
            return states[ember::bandStateFromParam (x)];
        }
        case 2:
        case 3:
        case 4:
        case 5: return gainText (ember::bandEqFromParam (x));
        case 6: return formatValue ("%.0f%%", 100.0 * u);
        case 7: return formatHertz (ember::feedbackFreqFromParam (x));
        case 8: return formatValue ("%+.2f", ember::dynamicsFromParam (x));
        default: break;
    }
    if (index >= 145 && index <= 156)
    {
        switch ((index - 145) % 3)
        {
            case 0:
            {
                static const char* const sources[] = { "Off", "LFO 1", "LFO 2", "Envelope" };
                return sources[ember::modSourceFromParam (x)];
            }
            case 1: return ember::modTargetName (ember::modTargetFromParam (x));
            default: return formatValue ("%+.3f", ember::modAmountFromParam (x));
        }
    }
    switch (index)
    {
        case 2: return formatValue ("%+.0f%%", 100.0 * ember::toneFromParam (x));
        case 3: return hertzOrOff (ember::lowCutFromParam (x));
        case 4: return x >= 1.0f ? "off" : formatHertz (ember::highCutFromParam (x));
        case 28: return gainText (ember::inputFromParam (x));
        case 8: return x < 0.25f ? "2x" : (x < 0.75f ? "4x" : "8x");
        case 9:
        {
            const int n = ember::bandCountFromParam (x);
            return n == 1 ? std::string ("1 band") : std::to_string (n) + " bands";
        }
        case 92:
        {
            const int n = roundHalfAway (2.0 * u);
            return n == 0 ? std::string ("off") : std::to_string (n + 4) + " bands";
        }
        case 13: return x < 0.25f ? "12 dB/oct" : (x < 0.75f ? "24 dB/oct" : "48 dB/oct");
        case 67: return either (x, "30 dB/oct", "gentle");
        case 68: return ember::voiceName (ember::voiceFromParam (x));
        case 70: return x <= 0.0f ? "off" : formatHertz (20.0 * std::pow (50.0, u));
        case 76: return formatHertz (dsp::classicLowCutFromParam (x));
        case 71: return x >= 1.0f ? "off" : formatHertz (1000.0 * std::pow (20.0, u));
        case 79: return formatHertz (dsp::classicHighCutFromParam (x));
        case 72: return either (x, "Classic", "Ember");
        case 73:
        {
            static const char* const classicStyles[] = { "A", "E", "N", "T", "P" };
            return classicStyles[std::clamp (roundHalfAway (4.0 * u), 0, 4)];
        }
        case 74: return formatValue ("%.1f", dsp::classicDriveFromParam (x));
        case 78: return gainText (dsp::classicToneFromParam (x));
        case 80: return either (x, "steep", "gentle");
        case 82: return gainText (dsp::classicOutputFromParam (x));
        case 83: return either (x, "Mid/Side", "Left/Right");
        case 138: return either (x, "Linear phase", "Minimum phase");
        case 139:
        case 141:
        {
            const double r = ember::lfoRateFromParam (x);
            return formatValue (r < 10.0 ? "%.2f Hz" : "%.1f Hz", r);
        }
        case 140:
        case 142:
        {
            static const char* const shapes[] = { "Sine", "Triangle", "Square", "Ease in", "Ease out" };
            return shapes[ember::lfoShapeFromParam (x)];
        }
        case 143: return formatValue ("%.1f ms", ember::envAttackFromParam (x));
        case 144:
        {
            const double t = ember::envReleaseFromParam (x);
            return t < 1000.0 ? formatValue ("%.0f ms", t) : formatValue ("%.2f s", t / 1000.0);
        }
        case 157: return either (x, "measured", "static");
        case 159: return either (x, "measured", "round 136");
        case 65:
        case 66:
        case 69:
        case 7:
        case 75:
        case 77:
        case 158: return onOff (x);
        default: return formatValue ("%.2f", x);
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
        case EffectKind::hushDeEsser: return hush::createDeEsser();
        case EffectKind::ember: return ember::createSaturator();
        default: return nullptr;
    }
}

std::unique_ptr<Effect> createDeEsserForSlot (const float* params)
{
    return hush::createDeEsser (params);
}

std::unique_ptr<Effect> createSaturatorForSlot (const float* params)
{
    return ember::createSaturator (params);
}

std::string formatParam (EffectKind kind, int index, float value)
{
    switch (kind)
    {
        case EffectKind::kilnChannel: return kilnText (index, value);
        case EffectKind::aether: return airText (index, value);
        case EffectKind::glowLeveler: return levelerText (index, value);
        case EffectKind::hushDeEsser: return deEsserText (index, value);
        case EffectKind::ridgeStrip: return stripText (index, value);
        case EffectKind::ember: return saturatorText (index, value);
        default: return formatValue ("%.2f", value);
    }
}

std::string formatParamInSlot (EffectKind kind, int index, float value, const float* params)
{
    if (params != nullptr && kind == EffectKind::ridgeStrip)
    {
        if (index == 81)
        {
            const int model = ridge::driveModelFromParam (params[80]);
            const double amount = ridge::driveAmountFromParam (model, value);
            return formatValue (model == 0 ? "%+.1f dB" : (model <= 6 ? "%.1f dB" : "%.2f"), amount);
        }
        if (ridge::isModernVoicing (params))
            return stripModern (index, value);
        if (ridge::is4KVoicing (params))
            return strip4K (index, value);
        if (ridge::isConsoleVoicing (params))
            return stripEConsole (index, value);
        if (index == 3 || index == 6 || index == 9 || index == 12)
            return gainText ((params[15] > 0.5f ? 18.0 : 15.0) * (2.0 * clampUnit (value) - 1.0));
    }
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
