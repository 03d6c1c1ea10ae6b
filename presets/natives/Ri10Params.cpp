#include "presets/natives/Ri10Params.h"

#include "instruments/drgen/ri10/Ri10State.h"
#include "model/ChannelDef.h"

#include <cmath>

namespace kelv::natives
{
NativeParams ri10Params()
{
    static const std::vector<ParamSpec> specs = [] {
        constexpr const char* names[ri10ParamCount] = { "Attack",        "Decay",         "Release",        "Mod 1 coarse", "Mod 1 fine",
                                                        "Mod 1 init",    "Mod 1 time",    "Mod 1 sustain",  "Mod 1 release", "Mod 1 velocity",
                                                        "Vibrato",       "Waveform",      "Mod thru",       "LFO rate",     "Mod 2 coarse",
                                                        "Mod 2 fine",    "Mod 2 init",    "Mod 2 time",     "Mod 2 sustain", "Mod 2 release",
                                                        "Mod 2 velocity", "Coarse" };
        std::vector<ParamSpec> list;
        for (int n = 0; n < ri10ParamCount; ++n)
        {
            const bool coarse = n == ri10ParamCount - 1;
            list.push_back ({ n, names[n], coarse ? -3.0f : 0.0f, coarse ? 3.0f : 65536.0f, true });
        }
        return list;
    }();
    NativeParams entry;
    entry.specs = &specs;
    entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
        const auto value = ri10Param (channel.pluginState, (unsigned) spec.number);
        return value ? std::optional<float> ((float) *value) : std::nullopt;
    };
    entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
        return setRi10Param (channel.pluginState, (unsigned) spec.number, (int) std::lround (value));
    };
    return entry;
}
} // namespace kelv::natives
