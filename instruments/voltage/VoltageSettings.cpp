#include "instruments/voltage/VoltageSettings.h"

#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::voltage
{
namespace
{
    template <typename T>
    void put (std::vector<std::uint8_t>& out, T v)
    {
        std::uint8_t raw[sizeof (T)];
        std::memcpy (raw, &v, sizeof v);
        out.insert (out.end(), raw, raw + sizeof v);
    }

    std::int32_t& rawParameter (Settings& s, int index) { return index < 8 ? s.offset[(size_t) index] : s.scale[(size_t) index - 8]; }
} // namespace

std::optional<Settings> decodeSettings (const std::vector<std::uint8_t>& b)
{
    using namespace drbytes;
    if (b.size() < 4)
        return std::nullopt;
    const auto version = u32 (b, 0);
    if (version < 1 || version > 3 || b.size() < 103 || (version >= 2 && b.size() < 115))
        return std::nullopt;
    Settings s;
    for (size_t i = 0; i < 8; ++i)
    {
        s.offset[i] = std::clamp (i32 (b, 4 + 4 * i), 0, 65536);
        s.scale[i] = std::clamp (i32 (b, 36 + 4 * i), 0, 65536);
        s.source[i] = std::min<std::uint8_t> (b[68 + i], 9);
        s.unipolar[i] = b[79 + i] != 0;
    }
    s.enabled = b[76] != 0;
    s.range = std::min<std::int32_t> (b[77], 2);
    s.pitchStandard = b[78] != 0 ? 1 : 0;
    for (size_t k = 0; k < 3; ++k)
        s.insert[k] = std::clamp (i32 (b, 87 + 4 * k), 0, 125);
    s.clockPpq = std::clamp (i32 (b, 99), 1, 960);
    if (version >= 2)
    {
        s.pulseLength = std::clamp (i32 (b, 103), 1, 500);
        const double scale = f64 (b, 107);
        s.pitchScale = std::isfinite (scale) && scale > 0.0 && scale < 10.0 ? scale : 1.0;
    }
    if (version == 3 && b.size() >= 123)
        s.reserved = f64 (b, 115);
    return s;
}

std::vector<std::uint8_t> encodeSettings (const Settings& s)
{
    std::vector<std::uint8_t> out;
    put (out, (std::uint32_t) 3);
    for (auto v : s.offset)
        put (out, v);
    for (auto v : s.scale)
        put (out, v);
    out.insert (out.end(), s.source.begin(), s.source.end());
    out.push_back ((std::uint8_t) (s.enabled ? 1 : 0));
    out.push_back ((std::uint8_t) s.range);
    out.push_back ((std::uint8_t) s.pitchStandard);
    for (bool u : s.unipolar)
        out.push_back (u ? 1 : 0);
    for (auto v : s.insert)
        put (out, v);
    put (out, s.clockPpq);
    put (out, s.pulseLength);
    put (out, s.pitchScale);
    put (out, s.reserved);
    return out;
}

const char* outputName (int index) noexcept
{
    static const char* const names[] = { "Main L", "Main R", "Out 2 L", "Out 2 R", "Out 3 L", "Out 3 R", "Out 4 L", "Out 4 R" };
    return names[std::clamp (index, 0, 7)];
}

const char* sourceName (int source) noexcept
{
    static const char* const names[] = { "Pitch", "Gate", "Trigger", "Velocity", "Volume", "Pan", "Mod X", "Mod Y", "Clock", "None" };
    return names[std::clamp (source, 0, 9)];
}

float offsetValue (const Settings& s, int output) noexcept
{
    const auto i = (size_t) std::clamp (output, 0, 7);
    const float o = (float) s.offset[i] / 65536.0f;
    return s.unipolar[i] ? o : 2.0f * o - 1.0f;
}

float scaleValue (const Settings& s, int output) noexcept
{
    return 2.0f * (float) s.scale[(size_t) std::clamp (output, 0, 7)] / 65536.0f - 1.0f;
}

float interfaceValue (Range range, float v) noexcept
{
    switch (range)
    {
        case Range::unipolar10: return std::clamp (v / 2.0f + 0.5f, 0.0f, 1.0f);
        case Range::bipolar5: return std::clamp (v / 2.0f, -1.0f, 1.0f);
        default: return std::clamp (v, -1.0f, 1.0f);
    }
}

float pitchValue (const Settings& s, double key) noexcept
{
    const double semitones = key - 60.0;
    return (float) (s.pitchStandard == 1 ? s.pitchScale * semitones * 0.01 : s.pitchScale * semitones / 120.0);
}

float parameterValue (const Settings& s, int index) noexcept
{
    if (index < 0 || index > 15)
        return 0.0f;
    return (float) (index < 8 ? s.offset[(size_t) index] : s.scale[(size_t) index - 8]) / 65536.0f;
}

void setParameterValue (Settings& s, int index, float value) noexcept
{
    if (index < 0 || index > 15 || ! std::isfinite (value))
        return;
    rawParameter (s, index) = (std::int32_t) std::lround (std::clamp (value, 0.0f, 1.0f) * 65536.0f);
}

std::string parameterName (int index)
{
    if (index < 0 || index > 15)
        return {};
    return std::string (outputName (index & 7)) + (index < 8 ? " offset" : " scale");
}
} // namespace kelv::voltage
