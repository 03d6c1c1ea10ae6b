#include "presets/banks/SynthParams.h"

#include "instruments/drgen/ri10/Ri10State.h"
#include "instruments/drgen/vivurirer/VivuRirerState.h"
#include "instruments/rur/RurState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace natives
{
    void addSpec (std::vector<ParamSpec>& list, std::int32_t number, const char* name, float minimum, float maximum, bool stepped)
    {
        ParamSpec spec;
        spec.number = number;
        spec.name = name;
        spec.minimum = minimum;
        spec.maximum = maximum;
        spec.integer = stepped;
        list.push_back (std::move (spec));
    }

    namespace
    {
        void sortByNumber (std::vector<ParamSpec>& list)
        {
            std::sort (list.begin(), list.end(), [] (const ParamSpec& a, const ParamSpec& b) { return a.number < b.number; });
        }

        int roundHalfAway (float value) { return (int) std::lround (value); }

        using OffsetOf = int (*) (const std::vector<std::uint8_t>&, unsigned);

        /** The offset of the parameter's four bytes, or -1 when the state does not hold them. */
        int valueOffset (OffsetOf offsetOf, const std::vector<std::uint8_t>& state, int number)
        {
            const int offset = offsetOf (state, (unsigned) number);
            return offset >= 0 && (size_t) offset + 4 <= state.size() ? offset : -1;
        }

        /** An entry whose values are floats stored in place at the offsets the state's reader finds. */
        template <OffsetOf offsetOf>
        NativeParams floatsInState (const std::vector<ParamSpec>& specs)
        {
            NativeParams entry;
            entry.specs = &specs;
            entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
                const int offset = valueOffset (offsetOf, channel.pluginState, spec.number);
                if (offset < 0)
                    return std::nullopt;
                float v;
                std::memcpy (&v, channel.pluginState.data() + offset, 4);
                return std::isfinite (v) ? v : spec.minimum;
            };
            entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
                const int offset = valueOffset (offsetOf, channel.pluginState, spec.number);
                if (offset < 0)
                    return false;
                std::memcpy (channel.pluginState.data() + offset, &value, 4);
                return true;
            };
            return entry;
        }

        /** A run of continuous 0..1 specs numbered from 0. */
        template <size_t count>
        void addUnitRun (std::vector<ParamSpec>& list, const char* const (&names)[count])
        {
            for (size_t i = 0; i < count; ++i)
                addSpec (list, (std::int32_t) i, names[i], 0.0f, 1.0f, false);
        }
    } // namespace

    NativeParams ri10Params()
    {
        NativeParams entry;
        entry.specs = &ri10::paramSpecs();
        entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
            if (const auto value = ri10Param (channel.pluginState, (unsigned) spec.number))
                return (float) *value;
            return std::nullopt;
        };
        entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
            return setRi10Param (channel.pluginState, (unsigned) spec.number, roundHalfAway (value));
        };
        return entry;
    }

    NativeParams vivuRirerParams() { return floatsInState<vivuRirerParamOffset> (vivurirer::paramSpecs()); }

    NativeParams rurParams() { return floatsInState<rurParamOffset> (rur::paramSpecs()); }
} // namespace natives

const std::vector<natives::ParamSpec>& ri10::paramSpecs()
{
    static const std::vector<natives::ParamSpec> specs = [] {
        static const char* const names[] = { "Attack", "Decay", "Release", "Mod 1 coarse", "Mod 1 fine", "Mod 1 init", "Mod 1 time",
                                             "Mod 1 sustain", "Mod 1 release", "Mod 1 velocity", "Vibrato", "Waveform", "Mod thru",
                                             "LFO rate", "Mod 2 coarse", "Mod 2 fine", "Mod 2 init", "Mod 2 time", "Mod 2 sustain",
                                             "Mod 2 release", "Mod 2 velocity" };
        std::vector<natives::ParamSpec> list;
        for (size_t i = 0; i < std::size (names); ++i)
            natives::addSpec (list, (std::int32_t) i, names[i], 0.0f, 65536.0f, true);
        natives::addSpec (list, 21, "Coarse", -3.0f, 3.0f, true);
        natives::sortByNumber (list);
        return list;
    }();
    return specs;
}

const std::vector<natives::ParamSpec>& vivurirer::paramSpecs()
{
    static const std::vector<natives::ParamSpec> specs = [] {
        static const char* const names[] = { "Voices mode", "Transpose", "Slide time", "Mod wheel destination", "Mod wheel amount",
                                             "Osc kind", "Osc mod", "Noise", "Cutoff", "Resonance", "Filter key tracking",
                                             "Filter velocity", "Filter attack", "Filter decay", "Filter sustain", "Filter release",
                                             "Filter env amount", "LFO shape", "LFO destination", "LFO rate", "LFO amount", "Attack",
                                             "Decay", "Sustain", "Release", "Distortion on", "Overdrive", "Decimator", "Delay on",
                                             "Delay time", "Delay feedback", "Delay filter", "Delay mix", "Chorus on", "Chorus rate",
                                             "Chorus depth", "Chorus mix", "Phaser on", "Phaser speed", "Phaser width",
                                             "Phaser feedback", "Phaser mix", "Phaser frequency" };
        std::vector<natives::ParamSpec> list;
        natives::addUnitRun (list, names);
        natives::sortByNumber (list);
        return list;
    }();
    return specs;
}

const std::vector<natives::ParamSpec>& rur::paramSpecs()
{
    static const std::vector<natives::ParamSpec> specs = [] {
        struct Row
        {
            int number;
            const char* name;
        };
        static constexpr Row rows[] = {
            { 0, "Master level" }, { 1, "Panning" }, { 2, "Pitch" }, { 4, "Attack" }, { 5, "Decay" }, { 6, "Sustain" }, { 7, "Release" },
            { 8, "Amp level" }, { 10, "Slide time" }, { 11, "Slide" }, { 12, "Cutoff" }, { 13, "Resonance" }, { 14, "Key tracking" },
            { 15, "Filter type" }, { 16, "Envelope 1 amount" }, { 17, "Envelope 2 amount" }, { 18, "Envelope 1 invert" },
            { 19, "Envelope 2 invert" }, { 20, "Envelope 1 attack" }, { 21, "Envelope 2 attack" }, { 22, "Envelope 1 decay" },
            { 23, "Envelope 2 decay" }, { 24, "Envelope 1 destination" }, { 25, "Envelope 2 destination" }, { 26, "LFO 1 retrigger" },
            { 27, "LFO 2 retrigger" }, { 28, "LFO 1 amount" }, { 29, "LFO 2 amount" }, { 30, "LFO 1 invert" }, { 31, "LFO 2 invert" },
            { 32, "LFO 1 shape" }, { 33, "LFO 2 shape" }, { 34, "LFO 1 rate" }, { 35, "LFO 2 rate" }, { 36, "LFO 1 sync" },
            { 37, "LFO 2 sync" }, { 38, "LFO 1 destination" }, { 39, "LFO 2 destination" }, { 40, "Mono" }, { 41, "Unison voices" },
            { 42, "Unison detune" }, { 43, "Unison stereo" }, { 44, "Octave" }, { 45, "Noise mix" }, { 46, "Unison phase" },
            { 47, "Unison phase retrigger" }, { 48, "Osc 2 mix" }, { 49, "Osc 3 mix" }, { 50, "Modulation" }, { 51, "Modulation kind" },
            { 52, "Osc 2 phase offset" }, { 53, "Osc 2 phase retrigger" }, { 54, "Osc 2 invert" }, { 55, "Osc 1 pitch" },
            { 56, "Osc 1 detune" }, { 57, "Osc 2 pitch" }, { 58, "Osc 2 detune" }, { 59, "Osc 3 pitch" }, { 60, "Osc 3 detune" },
            { 205, "Pitch bend range" }, { 206, "Output EQ" }, { 207, "EQ band 1" }, { 208, "EQ band 2" }, { 209, "EQ band 3" },
            { 210, "EQ band 4" }, { 211, "EQ band 5" },
        };
        static const char* const effects[] = { "Distortion", "Crusher", "Flanger", "Phaser", "Low pass", "High pass", "Delay", "Reverb", "Panner", "Trancer" };
        static const std::pair<const char*, int> suffixes[] = { { " X", 117 }, { " Y", 127 }, { " LFO rate", 137 }, { " on", 147 },
                                                                { " LFO shape", 157 }, { " LFO sync", 167 }, { " LFO amount", 177 } };
        std::vector<natives::ParamSpec> list;
        for (const auto& row : rows)
            natives::addSpec (list, row.number, row.name, 0.0f, 1.0f, false);
        for (int e = 0; e < (int) std::size (effects); ++e)
            for (const auto& [suffix, first] : suffixes)
                natives::addSpec (list, first + e, (std::string (effects[e]) + suffix).c_str(), 0.0f, 1.0f, false);
        natives::sortByNumber (list);
        return list;
    }();
    return specs;
}
} // namespace kelv
