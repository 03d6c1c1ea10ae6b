#include "fx/ParamText.h"

#include "fx/NativeParams.h"
#include "fx/classic4/RapidDistEffect.h"
#include "fx/classic4/DelayBankState.h"
#include "fx/classic4/FlangerEffect.h"
#include "fx/classic4/MultibandEffect.h"
#include "fx/classic4/PhaserEffect.h"
#include "fx/classic4/ZangorEffect.h"
#include "fx/core/HardwareInsert.h"
#include "fx/classic1/ClassicOne.h"
#include "fx/classic5/GozoBeatState.h"
#include "fx/classic5/RurodiChorus.h"
#include "fx/classic5/RurodiCompressor.h"
#include "fx/classic5/RurodiLimiter.h"
#include "fx/classic5/SoftClipper.h"
#include "fx/classic5/Spreader.h"
#include "fx/classic5/StereoTools.h"
#include "fx/classic5/TransientProcessor.h"
#include "fx/classic5/VintageChorus.h"
#include "fx/classic5/VorixChorus.h"
#include "fx/classic5/WaveShaperCurve.h"
#include "fx/drbasic/PanziraBalance.h"
#include "fx/drbasic/SendEffect.h"
#include "fx/drbasic/ZorodUzuzozude.h"
#include "fx/convolver/ConvolverEffect.h"
#include "fx/delays/Delay2Effect.h"
#include "fx/delays/Delay3Effect.h"
#include "fx/dirarizi/DiraRiziParams.h"
#include "fx/emitora/EmitoraEffect.h"
#include "fx/extra/SmallExtras.h"
#include "fx/voiceshift/VoiceShiftParams.h"
#include "fx/dynamics/ApexLimiter.h"
#include "fx/dynamics/DynamicsTrio.h"
#include "fx/weave/FacetParams.h"
#include "fx/filters/ClassicFilters.h"
#include "fx/guitar/ZarcoreState.h"
#include "fx/legacy/LegacyEffects.h"
#include "fx/mbdelay/MbDelayState.h"
#include "fx/pitchshifter/PitchShifterState.h"
#include "fx/revora/RevoraEffects.h"
#include "fx/roderizizo/RoderizizoEffect.h"
#include "fx/rozo/RozoState.h"
#include "fx/pitch/PitchEditEngine.h"
#include "fx/pitch/TuneParams.h"
#include "fx/scratcher/ScratcherParams.h"
#include "fx/splitter/SplitterEffect.h"
#include "fx/suites/SuiteEffects.h"
#include "fx/vizofildor/FildorState.h"
#include "fx/voice/Gemini.h"
#include "fx/voice/VoiceTools.h"
#include "fx/xy/XyController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace kelv
{
namespace
{
std::string format (const char* fmt, ...)
{
    char text[96];
    va_list args;
    va_start (args, fmt);
    std::vsnprintf (text, sizeof (text), fmt, args);
    va_end (args);
    return text;
}

double c01 (float v) { return dsp::clamp01 (v); }
int roundInt (double x) { return (int) std::lround (x); }
std::string percent (float v) { return format ("%.0f%%", (double) (100.0f * v)); }
std::string onOffAtHalf (float v) { return v >= 0.5f ? "on" : "off"; }
std::string onOffAbove (float v) { return v > 0.5f ? "on" : "off"; }
std::string pick (float v, int steps, std::initializer_list<const char*> names)
{
    const int i = std::clamp (roundInt (steps * c01 (v)), 0, (int) names.size() - 1);
    return *(names.begin() + i);
}

std::string compressor (std::uint32_t i, float v)
{
    const double x = c01 (v);
    switch (i)
    {
        case 0: return format ("%.1f dB", 60.0 * v - 60.0);
        case 1: return format ("%.1f:1", 1.0 + 19.0 * v);
        case 2: return format ("%.1f ms", 0.1 * std::pow (1000.0, x));
        case 3: return format ("%.0f ms", 10.0 * std::pow (100.0, x));
        case 4: return format ("+%.1f dB", 24.0 * v);
        case 5:
        case 12: return onOffAtHalf (v);
        case 6: return percent (v);
        case 7: return format ("%+.1f dB", (v - 0.5) * 36.0);
        case 8: return v >= 0.5f ? "vintage program" : "classic";
        case 9: return v >= 0.5f ? "manual" : "ARC";
        case 10: return v >= 0.5f ? "opto" : "electro";
        case 11: return v >= 0.5f ? "smooth" : "warm";
        case 13: return v >= 0.5f ? "VAdiz" : "Tavlen";
        case 14:
        {
            const double r = x <= 0.625 ? std::exp ((1.0 - x / 0.625) * std::log (50.0)) : std::exp (-(x - 0.625) * std::log (2.0) / 0.375);
            return format ("%.2f:1", r);
        }
        case 15: return format ("%+.1f dB", (v - 0.5) * 60.0);
        case 16:
        {
            const double t = 0.5 * std::pow (1000.0, x);
            return format (t < 10.0 ? "%.2f ms" : "%.1f ms", t);
        }
        case 17:
        {
            const double t = 5.0 * std::pow (1000.0, x);
            return format (t < 100.0 ? "%.1f ms" : "%.0f ms", t);
        }
        case 18: return v >= 0.5f ? "measured" : "round 150";
        default: return percent (v);
    }
}

std::string autoPan (std::uint32_t i, float v)
{
    const double x = c01 (v);
    switch (i)
    {
        case 0: return format ("%.3g beats", 64.0 * v);
        case 1:
        case 3: return format ("%+.0f%%", 100.0 * (2.0 * v - 1.0));
        case 7: return pick (v, 2, { "DR LFO", "LFO", "Rhythm steps" });
        case 8:
        {
            const double r = 0.01 * std::pow (1000.0, x);
            return r < 1.0 ? format ("%.1f s", 1.0 / r) : format ("%.2f Hz", r);
        }
        case 9: return pick (v, 2, { "Back and forth", "Left to right", "Right to left" });
        case 11: return std::to_string (natives::paramToStepCount (x));
        case 12: return pick (v, 5, { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" });
        case 13:
        case 14:
        case 27: return format ("%+.1f dB", 48.0 * v - 24.0);
        case 15: return v >= 0.5f ? "Analog" : "Digital";
        case 16: return v > 0.5f ? "Rhythm" : "Classic";
        case 17: return format ("%.2f Hz", 0.01 * std::pow (1000.0, x));
        case 18: return v > 0.5f ? "beats" : "Hz";
        case 19: return format ("%.3g beats", std::pow (2.0, 10.0 * x - 4.0));
        case 20: return format ("%.1f deg", 210.0 * v);
        case 21: return format ("%+.1f deg", 210.0 * (v - 0.5));
        case 23: return v > 0.5f ? "8 steps" : "left / right";
        case 26: return v < 0.25f ? "digital" : (v < 0.75f ? "analog" : "analog (hot)");
        case 28: return format ("%+.2f oct", 6.0 * (v - 0.5));
        case 29:
        case 30: return format ("%+.0f deg", 360.0 * (v - 0.5));
        case 31: return format ("%.1f dB", 60.0 * v - 60.0);
        case 32: return format ("%.1f dB", 1.0 + 39.0 * v);
        case 33:
        case 34: return format ("%+.3f", 0.5 * v - 0.25);
        case 35: return v >= 0.5f ? "fold" : "clip";
        case 36: return pick (v, 2, { "off (clock)", "ping-pong", "random step" });
        case 37: return v >= 0.999f ? "off (manual only)" : format ("%.1f dB", 60.0 * v - 60.0);
        case 38: return std::to_string (1 + roundInt (11.0 * x));
        case 39: return pick (v, 2, { "off", "high pass", "low pass" });
        case 40: return format ("%.0f Hz", 20.0 * std::pow (1000.0, x));
        case 41: return "Trigger";
        case 42: return onOffAtHalf (v);
        default: return percent (v);
    }
}

std::string vocoder (std::uint32_t i, float v)
{
    const double x = c01 (v);
    switch (i)
    {
        case 0: return format ("%d", 4 << std::clamp (roundInt (5.0 * x), 0, 5));
        case 1: return format ("%d", 1 + std::clamp (roundInt (2.0 * x), 0, 2));
        case 2: return pick (v, 2, { "modulator", "carrier", "mix" });
        case 3:
        case 7:
        case 12:
        case 16: return onOffAbove (v);
        case 4:
        case 5: return format ("%.0f Hz", 10.0 + 159.9 * (std::pow (101.0, roundInt (65536.0 * x) / 65536.0) - 1.0));
        case 6: return percent (v);
        case 8: return format ("%+.0f ct", 2400.0 * (x - 0.5));
        case 9: return format ("%.0f%%", 5.0 + 195.0 * x);
        case 10:
        case 11: return format ("%d ms", 10 + roundInt (990.0 * x));
        case 13:
        case 14:
        case 15:
        {
            const int n = roundInt (160.0 * x);
            return format ("%.2f", n == 128 ? 1.0 : (std::pow (11.0, n / 128.0) - 1.0) / 10.0);
        }
        default: return percent (v);
    }
}

std::string pitchCorrect (std::uint32_t i, float v)
{
    const double x = c01 (v);
    if (i == 2 || (i >= 5 && i <= 16))
        return v > 0.5f ? "yes" : "no";
    if (i >= 17 && i <= 28)
        return v > 0.5f ? "bypassed" : "-";
    if (i >= 38 && i <= 41)
        return format ("%+.0f%%", 100.0 * (2.0 * x - 1.0));
    switch (i)
    {
        case 0:
        {
            const double d = 1.0 - x;
            return d < 0.01 ? std::string ("instant") : format ("%.1f ms", 1000.0 * (3.0 * d * d * d + 0.001) / 8.82);
        }
        case 1: return format ("%+.0f ct", 200.0 * (x - 0.5));
        case 3: return format ("%.1f Hz", 440.0 * std::pow (2.0, (2.0 * x - 1.0) / 12.0));
        case 4: return pick (v, 5, { "220 Hz min.", "170 Hz min.", "110 Hz min.", "80 Hz min.", "55 Hz min.", "25 Hz min." });
        case 29:
        case 33:
        case 34:
        case 35:
        case 37: return onOffAbove (v);
        case 30: return format ("x%.2f", std::pow (2.0, 2.0 * x - 1.0));
        case 31:
        {
            static const char* const names[] = { "left", "independent", "right" };
            return names[std::clamp ((int) (2.0 * x), 0, 2)];
        }
        case 32: return percent (v);
        case 36: return v > 0.5f ? "mix" : "replace";
        default: return percent (v);
    }
}

std::string byKind (int kind, std::uint32_t i, float v, double tempo)
{
    if (auto text = classic1::formatParam (kind, (int) i, v, tempo))
        return *text;
    const double x = c01 (v);
    switch (kind)
    {
        case 0:
            if (i == 2)
                return format ("%.0f Hz", 200.0 * std::pow (25.0, x));
            return format ("%+.1f dB", (v - 0.5) * 36.0);
        case 1: return compressor (i, v);
        case 2:
            if (i == 0)
            {
                static const char* const names[] = { "1/16", "1/8", "1/8 dot.", "1/4", "1/4 dot.", "1/2", "1/2 dot.", "1 bar" };
                static constexpr double beats[] = { 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4 };
                const int n = std::clamp ((int) (8.0 * x), 0, 7);
                return format ("%s (%.0f ms)", names[n], beats[n] * 60000.0 / std::max (tempo, 20.0));
            }
            if (i == 3)
                return onOffAbove (v);
            return percent (v);
        case 3:
            if (i == 5)
                return v <= 0.001f ? "off" : format ("%.0f Hz", 20.0 * std::pow (150.0, x));
            if (i == 6)
                return v >= 0.999f ? "off" : format ("%.1f kHz", 500.0 * std::pow (44.0, x) / 1000.0);
            if (i == 7)
                return format ("%.0f ms", 1000.0 * v);
            return percent (v);
        case 5:
            if (i == 0)
                return format ("%.1f dB", 12.0 * v - 12.0);
            if (i == 1)
                return format ("+%.1f dB", 24.0 * v);
            if (i == 2)
                return format ("%.0f ms", 10.0 * std::pow (100.0, x));
            return percent (v);
        case 6:
            if (i == 0)
            {
                static const char* const names[] = { "Low-pass", "High-pass", "Band-pass" };
                return names[std::clamp ((int) (3.0 * x), 0, 2)];
            }
            if (i == 1)
                return format ("%.0f Hz", 20.0 * std::pow (1000.0, x));
            if (i == 2)
                return format ("Q %.2f", 0.5 * std::pow (24.0, x));
            return percent (v);
        case 7:
            if (i == 0)
                return format ("+%.1f dB", 36.0 * v);
            if (i == 1)
                return format ("%.0f Hz", 800.0 * std::pow (25.0, x));
            if (i == 3)
                return format ("%+.1f dB", (v - 0.5) * 24.0);
            return percent (v);
        case 8:
            if (i == 0)
                return format ("%.2f Hz", 0.05 * std::pow (100.0, x));
            if (i == 1)
                return format ("%.1f ms", 8.0 * v);
            return percent (v);
        case 9:
            if (i < 28)
            {
                switch (i % 4)
                {
                    case 0: return natives::peqBandTypeName (natives::paramToStep7 (x));
                    case 1:
                    {
                        const double f = 20.0 * std::pow (1000.0, x);
                        return f >= 1000.0 ? format ("%.2f kHz", f / 1000.0) : format ("%.0f Hz", f);
                    }
                    case 2: return format ("%+.1f dB", (v - 0.5) * 36.0);
                    default: return format ("Q %.2f", 0.1 * std::pow (180.0, x));
                }
            }
            if (i == 28)
                return format ("%+.1f dB", (v - 0.5) * 36.0);
            if (i <= 35)
                return format ("%d dB/oct", 12 * roundInt (3.0 * x) + 12);
            return percent (v);
        case 10:
            if (i == 0)
                return v <= 0.0f ? "mute" : format ("%+.1f dB", (v - 0.5) * 48.0);
            if (i == 1)
            {
                const double p = 2.0 * v - 1.0;
                return std::abs (p) < 0.005 ? std::string ("center") : format ("%.0f%% %s", 100.0 * std::abs (p), p < 0 ? "L" : "R");
            }
            if (i <= 5)
                return format ("%.2f", 4.0 * v - 2.0);
            return percent (v);
        case 11:
            if (i == 33)
                return format ("%.1f ms", std::pow (501.0, x) - 1.0);
            if (i == 34)
                return format ("%.1f ms", 2.0 * (std::pow (501.0, x) - 1.0));
            return percent (v);
        case 12:
        {
            const double p = 2.0 * x - 1.0, s = p > 0 ? 1.0 : (p < 0 ? -1.0 : 0.0);
            switch (i)
            {
                case 1: return format ("%+.0f%%", s * 200.0 * (std::pow (6.0, std::abs (p)) - 1.0) / 5.0);
                case 5: return format ("%+.0f%%", s * 100.0 * (std::pow (6.0, std::abs (p)) - 1.0) / 5.0);
                case 2:
                case 6: return format ("%+.0f", 128.0 * p);
                case 3: return format ("%.2f / beat", 0.0192 * (std::pow (10001.0, (123.0 * x + 5.0) / 128.0) - 1.0));
                case 7:
                {
                    const double u = std::max (0.128 * (std::pow (1001.0, (65336.0 * x + 200.0) / 65536.0) - 1.0), 0.03125);
                    return u >= 4.0 ? format ("%.1f bars", u / 4.0) : format ("%.2f beats", u);
                }
                case 8: return pick (v, 4, { "Sine", "Triangle", "Square", "Saw", "Random" });
                case 9: return format ("%.0f\xc2\xb0", 360.0 * x);
                case 10:
                case 11: return onOffAtHalf (v);
                default: return percent (v);
            }
        }
        case 13:
            if (i == 0)
                return format ("%+.0f st", v < 0.0f ? -24.0 : 48.0 * (v - 0.5));
            if (i == 1)
                return format ("%+.0f ct", 200.0 * (v - 0.5));
            if (i == 3)
                return format ("%.0f ms", 20.0 + 100.0 * v);
            return percent (v);
        case 14:
            if (i == 0)
            {
                const double p = 2.0 * x - 1.0, s = p > 0 ? 1.0 : (p < 0 ? -1.0 : 0.0);
                return format ("%+.1f Hz", s * 2000.0 * p * p);
            }
            return percent (v);
        case 16:
            if (i == 0)
                return format ("%.0f Hz", 44100.0 / (1.0 + std::trunc (128.0 * x * x * x)));
            if (i == 1)
                return format ("%.1f bits", std::log2 (65536.0 / (2048.0 * x * x + 1.0)));
            return percent (v);
        case 18:
            if (i == 0 || i == 3)
                return onOffAbove (v);
            if (i == 1 || i == 4)
                return format ("%.0f Hz", 30.0 * std::pow (2.0, 9.0589 * x));
            if (i == 2 || i == 5)
            {
                static constexpr int slopes[] = { 6, 12, 18, 24, 36, 48, 72, 96 };
                return format ("%d dB/oct", slopes[std::clamp (roundInt (7.0 * x), 0, 7)]);
            }
            return percent (v);
        case 19:
            if (i == 0)
                return format ("%.3g beats", 64.0 * v);
            if (i == 1)
                return format ("%d", roundInt (12.0 * x));
            return percent (v);
        case 20: return autoPan (i, v);
        case 21: return vocoder (i, v);
        case 22: return pitchCorrect (i, v);
        case 23:
        {
            static constexpr int scales[12] = { 160, 128, 32768, 1, 4, 65536, 65536, 1, 3, 44100, 44100, 65536 };
            return format ("%d", roundInt (x * scales[std::min<std::uint32_t> (i, 11)]));
        }
        case 24:
            switch (i)
            {
                case 0:
                case 1:
                case 4: return format ("%.0f Hz", 1.25 * std::pow (2.0, 14.0 * x));
                case 3:
                case 5:
                case 7:
                case 12:
                case 13:
                case 17:
                case 23:
                case 24:
                case 33:
                case 35: return onOffAtHalf (v);
                case 8: return v >= 0.5f ? "sine" : "triangle";
                case 25: return format ("%.1f dB", 30.0 * x);
                case 26: return format ("%.0f Hz", 50.0 + 600.0 * x);
                case 27:
                case 28: return format ("%.0f Hz", 5.0 + 195.0 * x * x * x);
                case 34: return format ("%+.1f dB", 30.0 * (x - 0.5));
                default: return percent (v);
            }
        case 45: return gozobeat::formatParam (i, v);
        case 27: return drdyn::formatLimiterParam ((int) i, v);
        case 28: return drdyn::formatCompressorParam ((int) i, v);
        case 29: return drshape::formatWaveShaperParam ((int) i, v);
        case 30: return drshape::formatSoftClipperParam ((int) i, v);
        case 33: return drdelay::formatDelay2Param ((int) i, v);
        case 34: return drdelay::formatDelay3Param ((int) i, v);
        case 35: return stereofx::formatShaperParam ((int) i, v);
        case 36: return stereofx::formatEnhancerParam ((int) i, v);
        case 37: return stereofx::formatTransientParam ((int) i, v);
        case 38: return stereofx::formatSpreaderParam ((int) i, v);
        case 39: return rurodichorusfx::formatParam ((int) i, v);
        case 40: return vorixchorusfx::formatParam ((int) i, v);
        case 41: return vintagechorusfx::formatParam ((int) i, v);
        case 55: return fsplit::formatParam ((int) i, v);
        case 56: return drfilter::formatFastLPParam ((int) i, v);
        case 57: return drfilter::formatFreeFilterParam ((int) i, v);
        case 58: return drfilter::formatFilterParam ((int) i, v);
        case 60: return roderizizo::formatParam ((int) i, v);
        case 61: return mbdelay::formatParam ((int) i, v);
        case 62: return fildor::formatParam ((int) i, v);
        case 63:
        case 64: return tonovofx::formatParam ((int) i, v);
        case 72: return kelvtune::formatParam ((int) i, v);
        case 90: return format ("%.3f", (double) v);
        case 105: return percent (v);
        case 103:
        case 104: return xy::formatParam ((int) kind, (int) i, v);
        case 106: return hwinsert::formatParam ((int) i, v);
        case 65: return facet::formatParam ((int) i, v);
        case 59: return zarcore::formatParameter ((int) i, v);
        case 88:
        case 89: return voicetools::formatParam ((std::uint8_t) kind, (int) i, v);
        case 92: return voiceshift::formatParam ((int) i, v);
        case 66: return apex::formatParam ((int) i, v);
        case 85:
        case 86:
        case 87: return dyn::formatParam ((std::uint8_t) kind, (int) i, v);
        case 31: return formatRevora2Param ((int) i, v);
        case 32: return formatRevora1Param ((int) i, v);
        case 51: return formatDiraRiziParam ((int) i, v);
        case 52: return convolver::formatParam ((int) i, v);
        case 53: return rozofx::formatRozoParam ((int) i, v);
        case 48: return rapiddistfx::formatParam ((int) i, v);
        case 42: return drbasic::panziraParamText ((int) i, v);
        case 43: return drbasic::balanceParamText ((int) i, v);
        case 84: return drbasic::sendParamText ((int) i, v);
        case 44: return drbasic::zorodUzuzozudeParamText ((int) i, v);
        case 49: return zangorfx::formatParam ((int) i, v);
        case 50: return flangerfx::formatParam ((int) i, v);
        case 73: return phaserfx::formatParam ((int) i, v);
        case 46: return drdbank::formatParam ((int) i, v);
        case 47: return drmb::paramText (i, v);
        case 54: return psdr::formatPitchShifterParam ((int) i, v);
        case 96: return drlegacy::formatPhaseInverterParam ((int) i, v);
        case 97: return drlegacy::formatCenterParam ((int) i, v);
        case 98: return drlegacy::formatBassBoostParam ((int) i, v);
        case 99: return drlegacy::formatEq7Param ((int) i, v);
        case 100: return drlegacy::formatDelay1Param ((int) i, v);
        case 107: return drextra::mute2::formatParam ((int) i, v);
        case 108: return drextra::bigclock::formatParam ((int) i, v);
        case 109: return drextra::tuner::formatParam ((int) i, v);
        case 111: return scratcher::formatScratcherParam ((int) i, v);
        case 112: return emitora::formatParam ((int) i, v);
        case 4:
        case 15:
        case 25:
        case 26:
        case 91:
        case 110: return {};
        default:
            // Kinds whose texts belong to their effect family show their value as a percentage
            // until the family's formatter is part of the build.
            return kind <= lastEffectKind ? percent (v) : std::string {};
    }
}
} // namespace

std::string formatNativeParam (EffectKind kind, std::uint32_t index, float value, double tempo)
{
    if (auto text = suites::formatSuiteParam (kind, (int) index, value, nullptr))
        return *text;
    return byKind (static_cast<int> (kind), index, value, tempo);
}

std::string formatEffectParam (EffectKind kind, std::uint32_t index, float value, double tempo, const float* params)
{
    if (auto text = suites::formatSuiteParam (kind, (int) index, value, params))
        return *text;
    if (kind == EffectKind::peq && index <= 35 && params != nullptr && peqdr::modeOf (params) != 0)
    {
        std::array<float, 192> copy;
        std::copy (params, params + 192, copy.begin());
        copy[index] = value;
        if (index >= 29)
            return natives::peqSlopeText (copy.data(), (int) index - 29);
        if ((index & 3) == 3)
            return natives::peqWidthText (copy.data(), (int) index / 4);
    }
    if (kind == EffectKind::rurodiPhaser && index == 0 && params != nullptr)
        return phaserfx::formatSweep (value, params[3] > 0.5f);
    if (kind == EffectKind::geminiDoubler && (index == 6 || index == 9) && params != nullptr && ! voicetools::gemini::eqLawMeasured (params))
        return format ("%+.1f dB", dyn::dbFromParam (value, false));
    return formatNativeParam (kind, index, value, tempo);
}
} // namespace kelv
