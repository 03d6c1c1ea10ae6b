#include "instruments/drgen/dazovuv/DazOvuvState.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace kelv
{
namespace
{
struct DazOvuvRow
{
    int number;
    const char* name;
    float maximum;
    bool integer;
    float defaultValue;
};

constexpr float gateStepDefaults[16] = { 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0 };

const DazOvuvRow dazOvuvRows[] = {
    { 0, "Osc A shape", 1, true, 0 },
    { 1, "Osc A pulse width", 1, false, 1 },
    { 2, "Sync", 1, true, 0 },
    { 3, "Ring mod", 1, true, 0 },
    { 4, "Osc B shape", 1, true, 0 },
    { 5, "Osc B pulse width", 1, false, 1 },
    { 6, "Osc B semitones", 1, false, 0.5f },
    { 7, "Osc B detune", 1, false, 0 },
    { 8, "Osc balance", 1, false, 0 },
    { 9, "Noise", 1, false, 0 },
    { 10, "Mod env amount", 1, false, 0.5f },
    { 11, "Mod env attack", 1, false, 0 },
    { 12, "Mod env decay", 1, false, 1 },
    { 13, "Mod env sustain", 1, false, 1 },
    { 14, "Mod env release", 1, false, 1 },
    { 15, "Gain", 1, false, 0.5f },
    { 16, "Fine", 1, false, 0.5f },
    { 17, "Transpose", 1, false, 0.5f },
    { 18, "Cutoff", 1, false, 1 },
    { 19, "Resonance", 1, false, 0 },
    { 20, "Key tracking", 1, false, 0 },
    { 21, "Velocity tracking", 1, false, 0 },
    { 22, "Amp attack", 1, false, 0 },
    { 23, "Amp decay", 1, false, 1 },
    { 24, "Amp sustain", 1, false, 1 },
    { 25, "Amp release", 1, false, 0 },
    { 26, "LFO amount", 1, false, 0.5f },
    { 27, "LFO retrigger", 1, true, 0 },
    { 28, "LFO rate", 1, false, 0.2f },
    { 29, "Unison detune", 1, false, 0.1f },
    { 30, "Unison pan", 1, false, 0 },
    { 31, "Delay on", 1, true, 0 },
    { 32, "Delay time L", 1, false, 3.0f / 7.0f },
    { 33, "Delay time R", 1, false, 3.0f / 7.0f },
    { 34, "Delay feedback", 1, false, 0.5f },
    { 35, "Delay modulation", 1, false, 0.3f },
    { 36, "Delay low cut", 1, false, 0 },
    { 37, "Delay high cut", 1, false, 1 },
    { 38, "Delay wet", 1, false, 0.5f },
    { 39, "Chorus on", 1, true, 0 },
    { 40, "Chorus rate", 1, false, 0.5f },
    { 41, "Chorus depth", 1, false, 0.5f },
    { 42, "Chorus wet", 1, false, 0.4f },
    { 43, "Mod wheel amount", 1, false, 0.5f },
    { 44, "Mono", 1, true, 0 },
    { 45, "Octaver", 1, true, 0 },
    { 46, "Glide time", 1, false, 0 },
    { 47, "Gate mix", 1, false, 0 },
    { 48, "Gate smooth", 1, false, 0 },
    // 49..64: the gate steps, filled in below
    { 65, "Mod env destination", 1, false, 0 },
    { 66, "Filter mode", 1, false, 0 },
    { 67, "LFO destination", 1, false, 0 },
    { 68, "LFO shape", 1, false, 0.5f },
    { 69, "Arpeggiator mode", 1, false, 0 },
    { 70, "Arpeggiator range", 1, false, 0 },
    { 71, "Mod wheel destination", 1, false, 0 },
    { 72, "Glide held", 1, true, 0 },
    { 73, "Glide static", 1, true, 0 },
    { 75, "Unison voices", 6, true, 0 },
    { 76, "Polyphony", 63, true, 12 },
    { 77, "Arpeggiator speed", 6, true, 1 },
    { 78, "Bend range", 23, true, 0 },
    { 79, "Gate speed", 6, true, 0 },
    { 80, "LFO sync", 10, true, 0 },
    { 157, "Mod wheel", 1, false, 0 },
    { 158, "Pitch bend", 1, false, 0 },
};

const DazOvuvRow* findRow (int i) noexcept
{
    for (const auto& row : dazOvuvRows)
        if (row.number == i)
            return &row;
    return nullptr;
}

float readFloat (const std::uint8_t* p) noexcept
{
    std::uint32_t bits = (std::uint32_t) p[0] | (std::uint32_t) p[1] << 8 | (std::uint32_t) p[2] << 16 | (std::uint32_t) p[3] << 24;
    float v;
    std::memcpy (&v, &bits, 4);
    return v;
}

void writeFloat (std::uint8_t* p, float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, 4);
    for (int b = 0; b < 4; ++b)
        p[b] = (std::uint8_t) (bits >> (8 * b));
}
} // namespace

bool isDazOvuvState (const std::vector<std::uint8_t>& blob) noexcept
{
    if (blob.size() < 16 || std::memcmp (blob.data(), "SSRD", 4) != 0)
        return false;
    for (const char* tag : { "ED3V", "ED4V", "3reV", "4reV" })
        if (std::memcmp (blob.data() + 8, tag, 4) == 0)
            return true;
    return false;
}

int dazOvuvStoredCount (const std::vector<std::uint8_t>& blob) noexcept
{
    return isDazOvuvState (blob) ? (int) std::min<size_t> (dazOvuvStoredParams, (blob.size() - 12) / 4) : 0;
}

int dazOvuvParamOffset (const std::vector<std::uint8_t>& blob, int i) noexcept
{
    return i >= 0 && i < dazOvuvStoredCount (blob) ? 12 + 4 * i : -1;
}

std::optional<float> dazOvuvParam (const std::vector<std::uint8_t>& blob, int i) noexcept
{
    const int offset = dazOvuvParamOffset (blob, i);
    if (offset < 0)
        return std::nullopt;
    return readFloat (blob.data() + offset);
}

const std::vector<natives::ParamSpec>& dazOvuvParamSpecs()
{
    static const std::vector<natives::ParamSpec> specs = [] {
        std::vector<natives::ParamSpec> list;
        for (const auto& row : dazOvuvRows)
        {
            if (row.number == 65)
                for (int step = 1; step <= 16; ++step)
                    list.push_back ({ 48 + step, "Gate step " + std::to_string (step), 0.0f, 1.0f, false });
            list.push_back ({ row.number, row.name, 0.0f, row.maximum, row.integer });
        }
        return list;
    }();
    return specs;
}

std::pair<float, float> dazOvuvModControls (const ChannelDef& channel) noexcept
{
    const auto& p = channel.modelParams;
    if (p.empty())
        return { 0.0f, 0.5f };
    const float wheel = std::isfinite (p[0]) ? std::clamp (p[0], 0.0f, 1.0f) : 0.0f;
    float bend = 0.5f;
    if (p.size() > 1)
        bend = std::isfinite (p[1]) ? std::clamp (p[1], 0.0f, 1.0f) : 0.5f;
    return { wheel, bend };
}

bool setDazOvuvModControl (ChannelDef& channel, int index, float value)
{
    if (index != dazOvuvModWheelParam && index != dazOvuvPitchBendParam)
        return false;
    const auto [wheel, bend] = dazOvuvModControls (channel);
    channel.modelParams = { wheel, bend };
    const bool isWheel = index == dazOvuvModWheelParam;
    channel.modelParams[isWheel ? 0 : 1] = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : (isWheel ? 0.0f : 0.5f);
    return true;
}

float dazOvuvDefaultParam (int i) noexcept
{
    if (i < 1 || i > 77)
        return 0.0f;
    if (i >= 49 && i <= 64)
        return gateStepDefaults[i - 49];
    const auto* row = findRow (i);
    return row != nullptr ? row->defaultValue : 0.0f;
}

std::vector<std::uint8_t> dazOvuvDefaultState()
{
    std::vector<std::uint8_t> blob (636, 0);
    std::memcpy (blob.data(), "SSRD", 4);
    blob[4] = (std::uint8_t) (628 & 0xff);
    blob[5] = (std::uint8_t) (628 >> 8);
    std::memcpy (blob.data() + 8, "4reV", 4);
    for (int i = 0; i < dazOvuvStoredParams; ++i)
        writeFloat (blob.data() + 12 + 4 * i, i < 81 || i == 155 ? dazOvuvDefaultParam (i) : -1.0f);
    return blob;
}

namespace natives
{
    NativeParams dazOvuvParams()
    {
        NativeParams entry;
        entry.specs = &dazOvuvParamSpecs();
        entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
            const auto [wheel, bend] = dazOvuvModControls (channel);
            if (spec.number == dazOvuvModWheelParam)
                return wheel;
            if (spec.number == dazOvuvPitchBendParam)
                return bend;
            const auto v = dazOvuvParam (channel.pluginState, spec.number);
            if (! v)
                return std::nullopt;
            return std::isfinite (*v) ? *v : spec.minimum;
        };
        entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
            if (spec.number == dazOvuvModWheelParam || spec.number == dazOvuvPitchBendParam)
                return setDazOvuvModControl (channel, spec.number, value);
            const int offset = dazOvuvParamOffset (channel.pluginState, spec.number);
            if (offset < 0)
                return false;
            writeFloat (channel.pluginState.data() + offset, value);
            return true;
        };
        return entry;
    }
} // namespace natives
} // namespace kelv
