#include "instruments/ZezadState.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::zezad
{
namespace
{
struct Row
{
    int number;
    const char* name;
    float minimum, maximum, defaultValue;
    bool stepped;
};

constexpr Row rows[] {
    { 0, "Level", 0, 1, 0.5f, false }, { 1, "Pan", 0, 1, 0.5f, false }, { 2, "Attack", 0, 1, 0, false },
    { 3, "Decay", 0, 1, 1, false }, { 4, "Sustain", 0, 1, 1, false }, { 5, "Release", 0, 1, 0, false },
    { 6, "Transpose", 0, 1, 0.5f, false }, { 7, "Fine tune", 0, 1, 0.5f, false }, { 8, "Mono", 0, 1, 0, false },
    { 9, "Glide time mode", 0, 1, 0, false }, { 10, "Glide key mode", 0, 1, 0, false }, { 11, "Glide time", 0, 1, 0, false },
    { 12, "Octaver", 0, 1, 0, false }, { 13, "Unison retrig", 0, 1, 0, false }, { 14, "Unison voices", 0, 1, 0, false },
    { 15, "Unison detune", 0, 1, 0.25f, false }, { 16, "Unison pan", 0, 1, 0, false }, { 17, "Sub phase", 0, 1, 1, false },
    { 18, "Sub harmonic", 0, 1, 0.5f, false }, { 19, "Sub level", 0, 1, 0, false }, { 20, "Sub detune", 0, 1, 0, false },
    { 21, "Sub retrig", 0, 1, 0, false }, { 22, "Sub invert", 0, 1, 0, false }, { 23, "Sub pulse", 0, 1, 0, false },
    { 24, "Sync frequency", 0, 1, 0, false }, { 25, "Sync on", 0, 1, 0, false }, { 26, "Noise", 0, 1, 0, false },
    { 27, "Cutoff", 0, 1, 1, false }, { 28, "Resonance", 0, 1, 0, false }, { 29, "Key tracking", 0, 1, 0, false },
    { 30, "Velocity tracking", 0, 1, 0, false }, { 31, "Filter mode", 0, 1, 0, false }, { 32, "EGF attack", 0, 1, 0, false },
    { 33, "EGF decay", 0, 1, 1, false }, { 34, "EGF sustain", 0, 1, 1, false }, { 35, "EGF release", 0, 1, 1, false },
    { 36, "EGF amount", 0, 1, 0, false }, { 37, "EGF destination", 0, 1, 0, false }, { 38, "LFO shape", 0, 1, 0, false },
    { 39, "LFO speed", 0, 1, 0.5f, false }, { 40, "LFO tempo sync", 0, 1, 0, false }, { 41, "LFO attack", 0, 1, 0, false },
    { 42, "LFO release", 0, 1, 1, false }, { 43, "LFO retrig", 0, 1, 0, false }, { 44, "LFO invert", 0, 1, 0, false },
    { 45, "LFO amount", 0, 1, 0, false }, { 46, "LFO destination", 0, 1, 0, false }, { 47, "Chorus on", 0, 1, 0, false },
    { 48, "Chorus depth", 0, 1, 0.5f, false }, { 49, "Chorus rate", 0, 1, 0.25f, false }, { 50, "Chorus mix", 0, 1, 0.3f, false },
    { 51, "Phaser on", 0, 1, 0, false }, { 52, "Phaser center", 0, 1, 0.3f, false }, { 53, "Phaser rate", 0, 1, 0.2f, false },
    { 54, "Phaser depth", 0, 1, 0.7f, false }, { 55, "Phaser feedback", 0, 1, 0, false }, { 56, "Phaser mix", 0, 1, 0.6f, false },
    { 57, "Delay on", 0, 1, 0, false }, { 58, "Delay left", 0, 1, 0.4f, false }, { 59, "Delay right", 0, 1, 0.4f, false },
    { 60, "Delay feedback", 0, 1, 0.3f, false }, { 61, "Delay depth", 0, 1, 0.25f, false }, { 62, "Delay low cut", 0, 1, 0, false },
    { 63, "Delay high cut", 0, 1, 1, false }, { 64, "Delay mix", 0, 1, 0.5f, false }, { 65, "Reverb on", 0, 1, 0, false },
    { 66, "Reverb decay", 0, 1, 0.5f, false }, { 67, "Reverb high cut", 0, 1, 0.5f, false }, { 68, "Reverb damp", 0, 1, 0.5f, false },
    { 69, "Reverb mix", 0, 1, 0.5f, false }, { 70, "Arp on", 0, 1, 0, false }, { 71, "Arp mode", 0, 1, 0, false },
    { 72, "Arp range", 0, 1, 0.5f, false }, { 74, "Arp division", 0, 6, 1, true }, { 75, "Polyphony", 0, 5, 8, true },
    { 76, "Bend range", 0, 11, 2, true }, { 78, "Mod 1 amount", 0, 1, 0.5f, false }, { 79, "Mod 2 amount", 0, 1, 0.5f, false },
    { 80, "Mod 3 amount", 0, 1, 0.5f, false }, { 81, "Mod 4 amount", 0, 1, 0.5f, false }, { 82, "Mod 5 amount", 0, 1, 0.5f, false },
    { 83, "Mod 6 amount", 0, 1, 0.5f, false }, { 84, "Mod 1 destination", -1, 72, 0, true }, { 85, "Mod 2 destination", -1, 72, 0, true },
    { 86, "Mod 3 destination", -1, 72, 0, true }, { 87, "Mod 4 destination", -1, 72, 0, true }, { 88, "Mod 5 destination", -1, 72, 0, true },
    { 89, "Mod 6 destination", -1, 72, 0, true }, { 90, "Mod 1 source", 0, 131, 0, true }, { 91, "Mod 2 source", 0, 131, 0, true },
    { 92, "Mod 3 source", 0, 131, 0, true }, { 93, "Mod 4 source", 0, 131, 0, true }, { 94, "Mod 5 source", 0, 131, 0, true },
    { 95, "Mod 6 source", 0, 131, 0, true },
};

std::uint32_t u32 (const std::vector<std::uint8_t>& b, size_t off) noexcept
{
    return (std::uint32_t) b[off] | ((std::uint32_t) b[off + 1] << 8) | ((std::uint32_t) b[off + 2] << 16) | ((std::uint32_t) b[off + 3] << 24);
}

const ParamSpec* specFor (int n)
{
    for (const auto& s : paramSpecs())
        if (s.number == n)
            return &s;
    return nullptr;
}
} // namespace

float defaultSlotValue (int slot) noexcept
{
    for (const auto& r : rows)
        if (r.number == slot)
            return r.defaultValue;
    return 0.0f;
}

bool isZezadState (const std::vector<std::uint8_t>& b) noexcept
{
    if (b.size() < 396)
        return false;
    if (std::memcmp (b.data(), "SSRD", 4) != 0)
        return false;
    if (std::memcmp (b.data() + 8, "DrvZ", 4) != 0 && std::memcmp (b.data() + 8, "1rvZ", 4) != 0)
        return false;
    const std::uint32_t length = u32 (b, 4);
    return length > 387 && b.size() - 8 >= length;
}

int stateParam (const std::vector<std::uint8_t>& bytes, int n) noexcept
{
    if (n < 0 || n >= numSlots || ! isZezadState (bytes))
        return -1;
    return 12 + 4 * n;
}

std::optional<float> readStateParam (const std::vector<std::uint8_t>& bytes, unsigned n) noexcept
{
    if (n >= (unsigned) numSlots || ! isZezadState (bytes))
        return std::nullopt;
    float v;
    std::memcpy (&v, bytes.data() + 12 + 4 * n, 4);
    return v;
}

const std::vector<ParamSpec>& paramSpecs()
{
    static const std::vector<ParamSpec> specs = [] {
        std::vector<ParamSpec> list;
        for (const auto& r : rows)
            list.push_back ({ r.number, r.name, r.minimum, r.maximum, r.stepped });
        return list;
    }();
    return specs;
}

std::optional<float> readParam (const ChannelDef& channel, const ParamSpec& spec)
{
    if (spec.number < 0)
        return std::nullopt;
    const auto v = readStateParam (channel.pluginState, (unsigned) spec.number);
    if (! v)
        return std::nullopt;
    if (! std::isfinite (*v))
        return spec.minimum;
    return std::clamp (*v, spec.minimum, spec.maximum);
}

bool writeParam (ChannelDef& channel, const ParamSpec& spec, float value)
{
    if (! std::isfinite (value))
        return false;
    const int offset = stateParam (channel.pluginState, spec.number);
    if (offset < 0)
        return false;
    std::memcpy (channel.pluginState.data() + offset, &value, 4);
    return true;
}

} // namespace kelv::zezad

namespace kelv::natives
{
NativeParams zezadParams()
{
    static const std::vector<ParamSpec> specs = [] {
        std::vector<ParamSpec> list;
        for (const auto& s : zezad::paramSpecs())
            list.push_back ({ s.number, s.name, s.minimum, s.maximum, s.stepped });
        return list;
    }();
    NativeParams entry;
    entry.specs = &specs;
    entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
        const auto* own = zezad::specFor (spec.number);
        return own != nullptr ? zezad::readParam (channel, *own) : std::nullopt;
    };
    entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
        const auto* own = zezad::specFor (spec.number);
        return own != nullptr && zezad::writeParam (channel, *own, value);
    };
    return entry;
}
} // namespace kelv::natives
