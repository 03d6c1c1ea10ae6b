#include "presets/natives/StateFloatParams.h"

#include "instruments/drgen/vivurirer/VivuRirerState.h"
#include "instruments/rur/RurState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace kelv::natives
{
namespace
{
    using OffsetOf = int (*) (const std::vector<std::uint8_t>&, unsigned);

    /** Read and write of a little-endian float at the parameter's offset in the plugin state; a
        value that does not fit in the state is none, a non-finite one reads as the minimum. */
    template <OffsetOf offsetOf>
    NativeParams floatsInState (const std::vector<ParamSpec>& specs)
    {
        NativeParams entry;
        entry.specs = &specs;
        entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
            const auto& state = channel.pluginState;
            const auto offset = offsetOf (state, (unsigned) spec.number);
            if (offset < 0 || (size_t) offset + 4 > state.size())
                return std::nullopt;
            const std::uint32_t bits = (std::uint32_t) state[(size_t) offset] | ((std::uint32_t) state[(size_t) offset + 1] << 8)
                                       | ((std::uint32_t) state[(size_t) offset + 2] << 16) | ((std::uint32_t) state[(size_t) offset + 3] << 24);
            float value;
            std::memcpy (&value, &bits, 4);
            return std::isfinite (value) ? value : spec.minimum;
        };
        entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
            auto& state = channel.pluginState;
            const auto offset = offsetOf (state, (unsigned) spec.number);
            if (offset < 0 || (size_t) offset + 4 > state.size() || ! std::isfinite (value))
                return false;
            std::uint32_t bits;
            std::memcpy (&bits, &value, 4);
            for (size_t i = 0; i < 4; ++i)
                state[(size_t) offset + i] = (std::uint8_t) (bits >> (8 * i));
            return true;
        };
        return entry;
    }

    int vivuRirerOffset (const std::vector<std::uint8_t>& state, unsigned index)
    {
        return index < (unsigned) vivuRirerParamCount ? vivuRirerParamOffset (state, index) : -1;
    }

    int rurOffset (const std::vector<std::uint8_t>& state, unsigned index)
    {
        return rurParamOffset (state, index);
    }

    std::vector<ParamSpec> unitSpecs (std::initializer_list<std::pair<int, const char*>> names)
    {
        std::vector<ParamSpec> specs;
        for (const auto& [number, name] : names)
            specs.push_back ({ number, name, 0.0f, 1.0f, false });
        return specs;
    }
} // namespace

NativeParams vivuRirerParams()
{
    static const std::vector<ParamSpec> specs = [] {
        constexpr const char* names[vivuRirerParamCount] = {
            "Voices mode",   "Transpose",      "Slide time",    "Mod wheel destination", "Mod wheel amount", "Osc kind",       "Osc mod",
            "Noise",         "Cutoff",         "Resonance",     "Filter key tracking",   "Filter velocity",  "Filter attack",  "Filter decay",
            "Filter sustain", "Filter release", "Filter env amount", "LFO shape",        "LFO destination",  "LFO rate",       "LFO amount",
            "Attack",        "Decay",          "Sustain",       "Release",               "Distortion on",    "Overdrive",      "Decimator",
            "Delay on",      "Delay time",     "Delay feedback", "Delay filter",         "Delay mix",        "Chorus on",      "Chorus rate",
            "Chorus depth",  "Chorus mix",     "Phaser on",     "Phaser speed",          "Phaser width",     "Phaser feedback", "Phaser mix",
            "Phaser frequency",
        };
        std::vector<ParamSpec> list;
        for (int n = 0; n < vivuRirerParamCount; ++n)
            list.push_back ({ n, names[n], 0.0f, 1.0f, false });
        return list;
    }();
    return floatsInState<vivuRirerOffset> (specs);
}

const std::vector<std::string>& rurEffectParamNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const char* effect : { "Distortion", "Crusher", "Flanger", "Phaser", "Low pass", "High pass", "Delay", "Reverb", "Panner", "Trancer" })
            for (const char* suffix : { " on", " X", " Y", " LFO rate", " LFO amount", " LFO shape", " LFO sync" })
                list.push_back (std::string (effect) + suffix);
        return list;
    }();
    return names;
}

NativeParams rurParams()
{
    static const std::vector<ParamSpec> specs = [] {
        auto list = unitSpecs ({ { 0, "Master level" },
                                 { 1, "Panning" },
                                 { 2, "Pitch" },
                                 { 4, "Attack" },
                                 { 5, "Decay" },
                                 { 6, "Sustain" },
                                 { 7, "Release" },
                                 { 8, "Amp level" },
                                 { 10, "Slide time" },
                                 { 11, "Slide" },
                                 { 12, "Cutoff" },
                                 { 13, "Resonance" },
                                 { 14, "Key tracking" },
                                 { 15, "Filter type" },
                                 { 16, "Envelope 1 amount" },
                                 { 17, "Envelope 2 amount" },
                                 { 18, "Envelope 1 invert" },
                                 { 19, "Envelope 2 invert" },
                                 { 20, "Envelope 1 attack" },
                                 { 21, "Envelope 2 attack" },
                                 { 22, "Envelope 1 decay" },
                                 { 23, "Envelope 2 decay" },
                                 { 24, "Envelope 1 destination" },
                                 { 25, "Envelope 2 destination" },
                                 { 26, "LFO 1 retrigger" },
                                 { 27, "LFO 2 retrigger" },
                                 { 28, "LFO 1 amount" },
                                 { 29, "LFO 2 amount" },
                                 { 30, "LFO 1 invert" },
                                 { 31, "LFO 2 invert" },
                                 { 32, "LFO 1 shape" },
                                 { 33, "LFO 2 shape" },
                                 { 34, "LFO 1 rate" },
                                 { 35, "LFO 2 rate" },
                                 { 36, "LFO 1 sync" },
                                 { 37, "LFO 2 sync" },
                                 { 38, "LFO 1 destination" },
                                 { 39, "LFO 2 destination" },
                                 { 40, "Mono" },
                                 { 41, "Unison voices" },
                                 { 42, "Unison detune" },
                                 { 43, "Unison stereo" },
                                 { 44, "Octave" },
                                 { 45, "Noise mix" },
                                 { 46, "Unison phase" },
                                 { 47, "Unison phase retrigger" },
                                 { 48, "Osc 2 mix" },
                                 { 49, "Osc 3 mix" },
                                 { 50, "Modulation" },
                                 { 51, "Modulation kind" },
                                 { 52, "Osc 2 phase offset" },
                                 { 53, "Osc 2 phase retrigger" },
                                 { 54, "Osc 2 invert" },
                                 { 55, "Osc 1 pitch" },
                                 { 56, "Osc 1 detune" },
                                 { 57, "Osc 2 pitch" },
                                 { 58, "Osc 2 detune" },
                                 { 59, "Osc 3 pitch" },
                                 { 60, "Osc 3 detune" } });
        // The effect parameters are numbered by what they set (X 117..126, Y 127..136, ...),
        // ten at a time; the names list them effect by effect.
        constexpr int firstNumberOfSuffix[] = { 147, 117, 127, 137, 177, 157, 167 };
        const auto& effects = rurEffectParamNames();
        for (int s = 0; s < 7; ++s)
            for (int e = 0; e < 10; ++e)
                list.push_back ({ firstNumberOfSuffix[s] + e, effects[(size_t) (7 * e + s)], 0.0f, 1.0f, false });
        for (const auto& extra : unitSpecs ({ { 205, "Pitch bend range" },
                                              { 206, "Output EQ" },
                                              { 207, "EQ band 1" },
                                              { 208, "EQ band 2" },
                                              { 209, "EQ band 3" },
                                              { 210, "EQ band 4" },
                                              { 211, "EQ band 5" } }))
            list.push_back (extra);
        std::sort (list.begin(), list.end(), [] (const ParamSpec& a, const ParamSpec& b) { return a.number < b.number; });
        return list;
    }();
    return floatsInState<rurOffset> (specs);
}
} // namespace kelv::natives
