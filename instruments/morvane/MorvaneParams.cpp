#include "instruments/morvane/MorvaneParams.h"

#include "instruments/morvane/MorvaneState.h"
#include "model/ChannelDef.h"

#include <cmath>
#include <cstring>

namespace kelv::natives
{
namespace
{
    const std::vector<ParamSpec>& morvaneParamSpecs()
    {
        static const std::vector<ParamSpec> specs = [] {
            struct Row
            {
                int number;
                const char* name;
            };
            static constexpr Row rows[] = {
                { 0, "Master level" },     { 1, "Glide" },          { 4, "Velocity curve" }, { 5, "Transpose" },     { 6, "Fine" },
                { 7, "Overdrive" },        { 8, "Bend range" },     { 9, "Attack" },         { 10, "Decay" },        { 11, "Sustain" },
                { 12, "Release" },         { 13, "Chorus depth" },  { 14, "Chorus mix" },    { 15, "Chorus rate" },  { 16, "Chorus on" },
                { 17, "Delay time" },      { 18, "Delay stereo" },  { 19, "Delay modulation" }, { 20, "Delay feedback" }, { 21, "Delay mix" },
                { 22, "Delay on" },        { 23, "Reverb decay" },  { 24, "Reverb damping" }, { 25, "Reverb mix" },  { 26, "Reverb on" },
                { 27, "EQ 62 Hz" },        { 28, "EQ 125 Hz" },     { 29, "EQ 250 Hz" },     { 30, "EQ 500 Hz" },    { 31, "EQ 1 kHz" },
                { 32, "EQ 2 kHz" },        { 33, "EQ 4 kHz" },      { 34, "EQ 8 kHz" },      { 35, "EQ on" },        { 36, "Noise mix" },
                { 37, "Noise pan" },       { 38, "Noise mute" },    { 39, "Noise velocity" },
            };
            std::vector<ParamSpec> list;
            for (const auto& row : rows)
            {
                ParamSpec spec;
                spec.number = row.number;
                spec.name = row.name;
                spec.integer = row.number == 16 || row.number == 22 || row.number == 26 || row.number == 35 || row.number == 38;
                list.push_back (spec);
            }
            return list;
        }();
        return specs;
    }

    /** The offset of the value's four bytes, or -1 when the state does not hold them. */
    int valueOffset (const std::vector<std::uint8_t>& state, int number)
    {
        const int offset = morvaneParamOffset (state, (unsigned) number);
        return offset >= 0 && (size_t) offset + 4 <= state.size() ? offset : -1;
    }
} // namespace

NativeParams morvaneParams()
{
    NativeParams entry;
    entry.specs = &morvaneParamSpecs();
    entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
        const int offset = valueOffset (channel.pluginState, spec.number);
        if (offset < 0)
            return std::nullopt;
        float v;
        std::memcpy (&v, channel.pluginState.data() + offset, 4);
        return std::isfinite (v) ? v : spec.minimum;
    };
    entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
        const int offset = valueOffset (channel.pluginState, spec.number);
        if (offset < 0)
            return false;
        std::memcpy (channel.pluginState.data() + offset, &value, 4);
        return true;
    };
    return entry;
}
} // namespace kelv::natives
