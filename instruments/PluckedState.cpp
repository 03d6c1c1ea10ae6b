#include "instruments/PluckedState.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>

namespace kelv::plucked
{
const char* const fieldNames[fieldCount] { "Decay", "Color", "Normalize", "Gate", "Widen" };

namespace
{
void put (std::vector<std::uint8_t>& s, size_t offset, std::int32_t v)
{
    const auto u = (std::uint32_t) v;
    for (int b = 0; b < 4; ++b)
        s[offset + (size_t) b] = (std::uint8_t) (u >> (8 * b));
}

std::int32_t get (const std::vector<std::uint8_t>& s, size_t offset)
{
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b)
        u |= (std::uint32_t) s[offset + (size_t) b] << (8 * b);
    return (std::int32_t) u;
}
} // namespace

bool looksLikeDrState (const std::vector<std::uint8_t>& state) noexcept
{
    return state.size() >= 20;
}

std::optional<double> readField (const std::vector<std::uint8_t>& state, int index)
{
    if (index < 0 || index >= fieldCount)
        return std::nullopt;
    if (state.empty())
        return fieldDefaults[index];
    if (state.size() < 20)
        return std::nullopt;
    return get (state, (size_t) index * 4);
}

bool writeField (std::vector<std::uint8_t>& state, int index, double value)
{
    if (! std::isfinite (value) || index < 0 || index >= fieldCount)
        return false;
    const auto v = (std::int32_t) std::round (std::clamp (value, (double) fieldMin[index], (double) fieldMax[index]));
    if (state.empty())
    {
        state.assign (20, 0);
        for (int i = 0; i < fieldCount; ++i)
            put (state, (size_t) i * 4, fieldDefaults[i]);
    }
    if (state.size() < 20)
        return false;
    put (state, (size_t) index * 4, v);
    return true;
}
} // namespace kelv::plucked

namespace kelv::natives
{
NativeParams pluckedParams()
{
    static const std::vector<ParamSpec> specs = [] {
        std::vector<ParamSpec> list;
        for (int i = 0; i < plucked::fieldCount; ++i)
            list.push_back ({ i, plucked::fieldNames[i], (float) plucked::fieldMin[i], (float) plucked::fieldMax[i], true });
        return list;
    }();
    NativeParams entry;
    entry.specs = &specs;
    entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
        const auto value = plucked::readField (channel.pluginState, spec.number);
        return value ? std::optional<float> ((float) *value) : std::nullopt;
    };
    entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
        return plucked::writeField (channel.pluginState, spec.number, value);
    };
    return entry;
}
} // namespace kelv::natives
