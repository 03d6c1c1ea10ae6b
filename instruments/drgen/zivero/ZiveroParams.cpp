#include "instruments/drgen/zivero/ZiveroParams.h"

#include "instruments/drgen/zivero/ZiveroState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
const std::array<int, ziveroClassicCount> ziveroClassicSlots = { 85, 89, 88, 86, 87, 48, 49, 50, 51, 81, 0,  5,  6,  7,  8,  9,  10, 34,
                                                                 36, 37, 38, 43, 44, 45, 39, 47, 61, 62, 63, 64, 69, 82, 83, 72, 52, 53 };

namespace
{
    const char* const oxuNames[155] = {
        "DCO1 LFO1", "DCO1 LFO1 wide", "DCO1 LFO2", "DCO1 LFO2 wide", "DCO1 env2", "DCO1 PW", "DCO1 PW source", "DCO1 pulse", "DCO1 saw",
        "DCO1 sub", "DCO1 sub level", "DCO1 sub phase", "DCO2 on", "DCO2 semitones", "DCO2 detune", "DCO2 saw", "DCO2 sub", "DCO2 sub level",
        "DCO2 sub phase", "DCO2 PW", "DCO2 LFO1", "DCO2 LFO1 wide", "DCO2 LFO2", "DCO2 LFO2 wide", "DCO2 env2", "DCO2 PW source", "DCO2 pulse",
        "DCO2 sync", "Cross mod 1>2", "Cross mod 2>1", "Cross mod 1>2 shape", "Cross mod 2>1 shape", "DCO1 level", "DCO2 level", "Noise", "AM",
        "High-pass", "Cutoff", "Resonance", "Key follow", "Filter slope", "Filter FM", "Filter FM shape", "Env polarity", "Env amount", "VCF LFO1",
        "VCF LFO2", "VCA source", "LFO1 rate", "LFO1 sync", "LFO1 delay", "LFO1 trig mode", "LFO1 retrig", "LFO1 phase", "LFO2 rate", "LFO2 sync",
        "LFO2 delay", "LFO2 trig mode", "LFO2 shape", "LFO2 retrig", "LFO2 phase", "Env1 attack", "Env1 decay", "Env1 sustain", "Env1 release",
        "Env2 attack", "Env2 decay", "Env2 sustain", "Env2 release", "Chorus", "Chorus noise", "Chorus gate", "Volume", "Velocity to volume", "Pan",
        "Mono", "Legato", "Retrigger", "Release mode", "Portamento mode", "Portamento", "LFO trigger", "Hold", "Octave", nullptr, "Arp on",
        "Arp rate", "Arp sync", "Arp range", "Arp mode", "Arp gate", nullptr, "Mod 1 amount", "Mod 2 amount", "Mod 3 amount", "Mod 4 amount",
        "Mod 5 amount", "Mod 6 amount", "Mod 7 amount", "Mod 8 amount", "EQ on", "EQ low Q", "EQ mid Q", "EQ high Q", "EQ low gain", "EQ mid gain",
        "EQ high gain", "EQ low freq", "EQ mid freq", "EQ high freq", "Delay on", "Delay sync", "Delay amount", "Delay time", "Delay right tap",
        "Delay feedback", "Delay feedback cutoff", "Delay feedback filter", "Delay stereo", "Delay blur", "Delay tone", "Reverb on",
        "Reverb low cut", "Reverb high cut", "Reverb predelay", "Reverb predelay feedback", "Reverb size", "Reverb diffusion", "Reverb decay",
        "Reverb damping", "Reverb width", "Reverb dry", "Reverb early", "Reverb wet", "Saturation on", "Saturation", "Saturation post",
        "Vorix chorus on", "Vorix chorus delay", "Vorix chorus feedback", "Vorix chorus rate", "Vorix chorus depth", "Vorix chorus movement",
        "Vorix chorus movement rate", "Vorix chorus lines", "Vorix chorus high cut", "Vorix chorus low cut", "Vorix chorus mix",
        "Vorix chorus spread", "X offset", "Y offset", "VCA smooth", "Saturation HQ", "Master detune", "HPF on"
    };

    const char* const classicNames[ziveroClassicCount] = { "Arp on",    "Arp mode",      "Arp range", "Arp rate", "Arp sync",    "LFO rate",
                                                           "LFO sync",  "LFO delay",     "LFO trig mode", "LFO trigger", "DCO LFO", "PW",
                                                           "PW source", "Pulse",         "Saw",       "Sub",      "Sub level",   "Noise",
                                                           "High-pass", "Cutoff",        "Resonance", "Env polarity", "Env amount", "VCF LFO",
                                                           "Key follow", "VCA source",   "Attack",    "Decay",    "Sustain",     "Release",
                                                           "Chorus",    "Hold",          "Octave",    "Volume",   "LFO retrig",  "LFO phase" };

    struct Defaults
    {
        std::array<float, ziveroSlotCount> classic {}, oxu {};
        Defaults()
        {
            for (int s : { 3, 8, 10, 15, 17, 23, 32, 33, 37, 40, 73, 90, 154 })
                classic[(size_t) s] = 1.0f;
            for (int s : { 11, 13, 18, 47, 48, 62, 66, 67, 72, 74, 83, 92, 93, 94, 95, 96, 97, 98, 99, 101, 102, 103, 104, 105, 106, 107, 108, 109,
                           149, 150, 256, 257 })
                classic[(size_t) s] = 0.5f;
            for (int s : { 14, 54, 63 })
                classic[(size_t) s] = 0.33f;
            oxu = classic;
            oxu[110] = oxu[118] = 1.0f;
            oxu[112] = oxu[114] = oxu[152] = oxu[153] = 0.5f;
            const std::pair<int, float> further[] = { { 70, 0.09f },          { 113, 0.60716665f }, { 116, 0.74983335f }, { 120, 0.75f },
                                                      { 122, 0.20130828f },   { 123, 0.7865f },     { 125, 0.5231f },     { 126, 0.5231f },
                                                      { 127, 0.7762f },       { 128, 0.382f },      { 129, 0.2256f },     { 130, 0.5231f },
                                                      { 131, 0.8003f },       { 132, 0.8003333f },  { 133, 0.4869f } };
            for (auto [s, v] : further)
                oxu[(size_t) s] = v;
        }
    };

    const Defaults& defaults()
    {
        static const Defaults d;
        return d;
    }

    std::optional<float> readAt (const ChannelDef& channel, int number, bool wantExtended)
    {
        const auto preset = readZiveroState (channel.pluginState);
        if (! preset.valid || preset.extended != wantExtended)
            return std::nullopt;
        const int off = ziveroParamOffset (channel.pluginState, number);
        if (off < 0)
            return std::nullopt;
        float v = 0.0f;
        if ((size_t) off + 4 <= channel.pluginState.size())
            std::memcpy (&v, channel.pluginState.data() + off, 4);
        if (! std::isfinite (v))
            v = 0.0f;
        return std::clamp (v, 0.0f, 1.0f);
    }

    bool writeAt (ChannelDef& channel, int number, float value, bool wantExtended)
    {
        if (! std::isfinite (value))
            return false;
        const auto preset = readZiveroState (channel.pluginState);
        if (! preset.valid || preset.extended != wantExtended)
            return false;
        const int off = ziveroParamOffset (channel.pluginState, number);
        if (off < 0 || (size_t) off + 4 > channel.pluginState.size())
            return false;
        std::memcpy (channel.pluginState.data() + off, &value, 4);
        return true;
    }
} // namespace

float ziveroDefault (int slot) { return slot < 0 || slot >= ziveroSlotCount ? 0.0f : defaults().classic[(size_t) slot]; }
float ziveroOxuDefault (int slot) { return slot < 0 || slot >= ziveroSlotCount ? 0.0f : defaults().oxu[(size_t) slot]; }

const char* ziveroOxuParamName (int slot) { return slot < 0 || slot > 154 ? nullptr : oxuNames[slot]; }
const char* ziveroClassicParamName (int number) { return number < 0 || number >= ziveroClassicCount ? nullptr : classicNames[number]; }

const std::vector<natives::ParamSpec>& ziveroParamSpecs()
{
    static const auto specs = [] {
        std::vector<std::pair<int, const char*>> list;
        for (int i = 0; i < ziveroClassicCount; ++i)
            list.emplace_back (i, classicNames[i]);
        return natives::makeParamSpecs (list);
    }();
    return specs;
}

const std::vector<natives::ParamSpec>& ziveroOxuParamSpecs()
{
    static const auto specs = [] {
        std::vector<std::pair<int, const char*>> list;
        for (int i = 0; i <= 154; ++i)
            if (oxuNames[i] != nullptr)
                list.emplace_back (i, oxuNames[i]);
        return natives::makeParamSpecs (list);
    }();
    return specs;
}

namespace natives
{
    std::vector<ParamSpec> makeParamSpecs (const std::vector<std::pair<int, const char*>>& list)
    {
        std::vector<ParamSpec> specs;
        specs.reserve (list.size());
        for (const auto& [number, name] : list)
        {
            ParamSpec s;
            s.number = number;
            s.name = name;
            s.minimum = 0.0f;
            s.maximum = 1.0f;
            specs.push_back (std::move (s));
        }
        std::sort (specs.begin(), specs.end(), [] (const ParamSpec& a, const ParamSpec& b) { return a.number < b.number; });
        return specs;
    }

    std::optional<float> readZiveroParam (const ChannelDef& channel, int number) { return readAt (channel, number, false); }
    std::optional<float> readZiveroOxuParam (const ChannelDef& channel, int number) { return readAt (channel, number, true); }
    bool writeZiveroParam (ChannelDef& channel, int number, float value) { return writeAt (channel, number, value, false); }
    bool writeZiveroOxuParam (ChannelDef& channel, int number, float value) { return writeAt (channel, number, value, true); }

    void ziveroParams (NativeParams& entry)
    {
        entry.specs = &ziveroParamSpecs();
        entry.read = [] (const ChannelDef& c, const ParamSpec& s) { return readZiveroParam (c, s.number); };
        entry.write = [] (ChannelDef& c, const ParamSpec& s, float v) { return writeZiveroParam (c, s.number, v); };
    }

    void ziveroOxuParams (NativeParams& entry)
    {
        entry.specs = &ziveroOxuParamSpecs();
        entry.read = [] (const ChannelDef& c, const ParamSpec& s) { return readZiveroOxuParam (c, s.number); };
        entry.write = [] (ChannelDef& c, const ParamSpec& s, float v) { return writeZiveroOxuParam (c, s.number, v); };
    }
} // namespace natives
} // namespace kelv
