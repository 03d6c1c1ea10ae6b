#include "fx/dynamics/DynamicsTrio.h"

#include "fx/EffectDescriptors.h"
#include "fx/dynamics/DynScales.h"
#include "fx/weave/FacetParams.h"

#include <cmath>
#include <cstdio>

namespace kelv::dyn
{
namespace
{
    std::string print (const char* format, double v)
    {
        char text[48];
        std::snprintf (text, sizeof (text), format, v);
        return text;
    }

    std::string panText (float x)
    {
        const double p = 2.0 * limitUnit (x) - 1.0;
        if (std::abs (p) < 0.005)
            return "C";
        return print (p < 0.0 ? "%.0f%% L" : "%.0f%% R", 100.0 * std::abs (p));
    }

    std::string gateText (int index, float v, const std::string& fallback)
    {
        using namespace sentry;
        static constexpr const char* styles[] { "Classic", "Clean", "Vocal", "Guitar", "Upward" };
        switch (index)
        {
            case 0: return styles[styleIndex (v)];
            case 1: return print ("%.1f dB", thresholdDb (v));
            case 2: return ratioText (ratio (v));
            case 3: return print ("%.1f dB", rangeDb (v));
            case 4: return timeText (attackMs (v));
            case 5: return timeText (releaseMs (v));
            case 6: return timeText (holdMs (v));
            case 7: return print ("%.1f dB", kneeDb (v));
            case 8: return timeText (lookaheadMs (v));
            case 10: return v <= 0.0f ? "off" : frequencyText (filterHz (v));
            case 11: return v >= 1.0f ? "off" : frequencyText (filterHz (v));
            case 14: return print ("%.1f dB", upThresholdDb (v));
            case 15: return print ("%.2f : 1", upRatio (v));
            case 16: return print ("%.0f%%", 100.0 * (double) v);
            case 17:
            case 26: return signedDbText (48.0 * limitUnit (v) - 24.0);
            case 18: return v >= 0.5f ? "Mid/Side" : "Left/Right";
            case 19:
            case 21: return signedDbText (scGainDb (v));
            case 20:
            case 22: return print ("%+.2f", scMix (v));
            case 23:
            case 24: return panText (v);
            case 27:
            {
                const int factor = 1 << stepIndex (v, 3);
                return factor == 1 ? std::string ("off") : std::to_string (factor) + "x";
            }
            default: return fallback; // the switches 9, 12, 13 and 25
        }
    }

    std::string compressorText (int index, float v, const std::string& fallback)
    {
        using namespace crest;
        if (index >= 18 && index < 33)
        {
            switch ((index - 18) % 5)
            {
                case 0: return facet::bandTypeName (facet::bandTypeFromParam (v));
                case 1: return frequencyText (facet::freqFromParam (v));
                case 2: return print ("%+.1f dB", facet::gainFromParam (v));
                case 3: return print ("Q %.2f", facet::qFromParam (v));
                default: return std::to_string (facet::slopeFromParam (v)) + " dB/oct";
            }
        }
        static constexpr const char* styles[] { "Clean", "Allround", "Punch", "Upward", "Two-way", "Vari-mu",
                                                "Classic", "Opto", "Vocal", "Bus", "Pumping" };
        switch (index)
        {
            case 0: return styles[styleIndex (v)];
            case 1: return print ("%.1f dB", thresholdDb (v));
            case 2: return ratioText (ratio (v));
            case 3: return print ("%.1f dB", kneeDb (v));
            case 4: return print ("%.1f dB", rangeDb (v));
            case 5: return timeText (attackMs (v));
            case 6: return timeText (releaseMs (v));
            case 8: return timeText (holdMs (v));
            case 9: return timeText (lookaheadMs (v));
            case 10: return maxLookaheadMs (v) <= 0.0 ? std::string ("off") : timeText (maxLookaheadMs (v));
            case 11:
            {
                static constexpr const char* names[] { "off", "warm", "crisp", "bright" };
                return names[characterIndex (v)];
            }
            case 12: return v >= 0.5f ? "pre" : "post";
            case 13: return signedDbText (driveDb (v));
            case 14: return signedDbText (scLevelDb (v));
            case 16:
            case 35: return print ("%.0f%%", 100.0 * (double) v);
            case 33:
            {
                const int factor = oversamplingFactor (v);
                return factor == 1 ? std::string ("off") : std::to_string (factor) + "x";
            }
            case 36:
            case 37: return signedDbText (ioGainDb (v));
            case 38: return v <= 0.0f ? std::string ("-inf dB") : signedDbText (dryDb (v));
            case 40:
            {
                static constexpr const char* names[] { "Stereo", "Mid only", "Side only", "Mid > side", "Side > mid" };
                return names[linkModeIndex (v)];
            }
            case 41: return print ("%.0f dB", meterRangeDb (v));
            case 42: return v >= 0.5f ? "shown" : "hidden";
            case 43:
            case 44: return panText (v);
            case 45:
            {
                static constexpr const char* names[] { "Off", "Host sync", "MIDI" };
                return names[triggerModeIndex (v)];
            }
            case 46:
            {
                static constexpr const char* names[] { "1/1", "1/2", "1/4", "1/8", "1/16" };
                return names[stepIndex (v, 4)];
            }
            case 47: return print ("%.0f%%", 100.0 * triggerRate (v));
            case 48: return print ("%.0f%%", 100.0 * triggerLength (v));
            case 49:
            {
                const int channel = triggerChannel (v);
                return channel < 0 ? std::string ("Off") : print ("Channel %.0f", channel + 1.0);
            }
            case 50:
            {
                static constexpr const char* names[] { "None", "Smooth", "Op-El", "Mastering" };
                return names[voicingIndex (v)];
            }
            default: return fallback; // the switches 7, 15, 17, 34 and 39
        }
    }

    std::string multibandText (int index, float v, const std::string& fallback)
    {
        using namespace prism;
        const bool inBand = (index >= 0 && index < 40) || (index >= 52 && index < 72);
        if (inBand)
        {
            switch ((index < 52 ? index : index - 52) % 10)
            {
                case 0: return print ("%.1f dB", thresholdDb (v));
                case 1: return ratioText (ratio (v));
                case 2: return signedDbText (rangeDb (v));
                case 3: return v >= 0.5f ? "expand" : "compress";
                case 4: return print ("%.1f dB", kneeDb (v));
                case 5:
                case 6: return print ("%.0f%%", 100.0 * (double) v);
                case 7: return signedDbText (levelDb (v));
                default: return fallback;
            }
        }
        auto inRange = [index] (int from, int count) { return index >= from && index < from + count; };
        if (inRange (77, 6))
            return panText (v);
        if (inRange (88, 6))
        {
            if (v <= 0.5f)
                return print ("%.0f%%", 100.0 * linkAmount (v));
            return print ("100%%, %.0f%% only", 100.0 * linkOnlyAmount (v));
        }
        if (inRange (94, 6))
            return v >= 0.5f ? "side" : "mid";
        if (inRange (100, 6))
            return v >= 0.5f ? "free" : "band";
        if (inRange (106, 6) || inRange (112, 6) || inRange (124, 12))
            return frequencyText (filterHz (v));
        if (inRange (118, 5))
        {
            static constexpr const char* names[] { "global", "12 dB/oct", "24 dB/oct", "48 dB/oct" };
            return names[stepIndex (v, 3)];
        }
        if (inRange (136, 12))
            return print ("%.1f dB/oct", bandSlopeDbPerOct (v));
        if (inRange (148, 6))
            return v < 0.25f ? "global" : (v >= 0.75f ? "external" : "plug-in input");
        switch (index)
        {
            case 40:
            case 41:
            case 42:
            case 72:
            case 73: return frequencyText (crossoverHz (v));
            case 43: return std::to_string (slopeDbPerOct (v)) + " dB/oct";
            case 44: return v <= 0.0f ? std::string ("off") : timeText (lookaheadMs (v));
            case 45: return print ("%.0f%%", 100.0 * (double) v);
            case 46:
            case 47: return signedDbText (ioGainDb (v));
            case 76: return std::to_string (std::clamp (stepIndex (v, 5) + 1, 1, 6));
            case 83: return v >= 0.5f ? "external" : "internal";
            case 84:
            {
                static constexpr const char* names[] { "Linear Phase", "Dynamic Phase", "Minimum Phase" };
                return names[processingIndex (v)];
            }
            case 85:
            {
                const int factor = oversamplingFactor (v);
                return factor == 1 ? std::string ("Off") : std::to_string (factor) + "x";
            }
            case 86: return v >= 0.5f ? "mid / side" : "left / right";
            case 87: return v >= 0.5f ? "measured" : "classic";
            case 123: return v >= 0.5f ? "free" : "split";
            case 154: return v >= 0.5f ? "measured" : "classic";
            case 155: return v >= 0.5f ? "round 152" : "round 150";
            default: return timeText (20.0 * (double) v);
        }
    }
} // namespace

std::array<float, 192> startingParams (std::uint8_t kind, const float* slotParams)
{
    std::array<float, 192> values {};
    if (slotParams != nullptr)
        std::copy (slotParams, slotParams + values.size(), values.begin());
    else
    {
        const auto& d = describeNativeEffect (toEffectKind (kind));
        for (size_t i = 0; i < d.params.size() && i < values.size(); ++i)
            values[i] = d.params[i].defaultValue;
    }
    return values;
}

std::unique_ptr<Effect> createEffect (std::uint8_t kind, const float* params)
{
    if (kind == 87)
        return sentry::createGate (params);
    if (kind == 85)
        return crest::createCompressor (params);
    if (kind == 86)
        return prism::createMultiband (params);
    return nullptr;
}

std::string formatParam (std::uint8_t kind, int index, float value)
{
    const std::string onOff = value >= 0.5f ? "on" : "off";
    if (kind == 87)
        return gateText (index, value, onOff);
    if (kind == 85)
        return compressorText (index, value, onOff);
    if (kind == 86)
        return multibandText (index, value, onOff);
    if (! isDynKind (kind))
        return print ("%.2f", (double) value);
    return onOff;
}

std::string frequencyText (double hz) { return hz >= 1000.0 ? print ("%.2f kHz", hz / 1000.0) : print ("%.0f Hz", hz); }
std::string signedDbText (double db) { return print ("%+.1f dB", db); }
std::string valueText (const char* format, double v) { return print (format, v); }

std::string ratioText (double r)
{
    if (r >= 99.5)
        return "100 : 1";
    return print (r < 10.0 ? "%.2f : 1" : "%.1f : 1", r);
}

std::string timeText (double ms)
{
    if (ms >= 1000.0)
        return print ("%.2f s", ms / 1000.0);
    return print (ms >= 100.0 ? "%.0f ms" : (ms >= 10.0 ? "%.1f ms" : "%.2f ms"), ms);
}
} // namespace kelv::dyn
