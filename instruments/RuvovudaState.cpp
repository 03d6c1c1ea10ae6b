#include "instruments/RuvovudaState.h"
#include "app/platform/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::zarcore
{
namespace
{
std::uint32_t u32 (const std::uint8_t* d) noexcept
{
    return (std::uint32_t) d[0] | ((std::uint32_t) d[1] << 8) | ((std::uint32_t) d[2] << 16) | ((std::uint32_t) d[3] << 24);
}

bool isPedal (unsigned index) noexcept { return index >= 45 && index <= 49; }
} // namespace

std::optional<State> parseState (const std::vector<std::uint8_t>& bytes)
{
    size_t p = 0;
    if (bytes.size() >= 8 && u32 (bytes.data()) == 0x44525353u)
        p = 8;
    if (bytes.size() < p + 204)
        return std::nullopt;
    const std::uint32_t tag = u32 (bytes.data() + p);
    if (tag != 0x485A5231u && tag != 0x485A5244u)
        return std::nullopt;
    State s;
    for (size_t i = 0; i < 50; ++i)
    {
        float v;
        std::memcpy (&v, bytes.data() + p + 4 + i * 4, 4);
        s.params[i] = std::isfinite (v) ? v : 0.0f;
    }
    const size_t start = p + 204;
    size_t end = start;
    while (end < bytes.size() && end - start < 256 && bytes[end] != 0)
        ++end;
    s.name = validUtf8 (bytes.data() + start, end - start, 256); // from a DR state: JUCE gets valid text
    return s;
}

float normalizeParam (unsigned index, float value) noexcept
{
    if (index == 11)
        value = std::trunc (value) / 20.0f;
    else if (isPedal (index))
        value = std::trunc (value) / 11.0f;
    if (! (value >= 0.0f))
        return 0.0f;
    return std::min (value, 1.0f);
}

float denormalizeParam (unsigned index, float value) noexcept
{
    const float limited = value >= 0.0f ? std::min (value, 1.0f) : 0.0f;
    if (index == 11)
        return (float) std::lroundf (20.0f * limited);
    if (isPedal (index))
        return (float) std::lroundf (11.0f * limited);
    return value;
}
} // namespace kelv::zarcore
