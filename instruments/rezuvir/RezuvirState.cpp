#include "instruments/rezuvir/RezuvirState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelv
{
namespace
{
constexpr std::uint32_t containerTag = 0x44525353;
constexpr size_t paramOffset = 268;
constexpr size_t namesOffset = 19564;

std::uint32_t u32At (const std::vector<std::uint8_t>& b, size_t at)
{
    std::uint32_t v;
    std::memcpy (&v, b.data() + at, 4);
    return v;
}

bool isVersion3 (std::uint32_t subtype) { return subtype == 0x444D5333 || subtype == 0x444D4433; }

bool knownSubtype (std::uint32_t s)
{
    return (s >= 0x444D5333 && s <= 0x444D5335) || (s >= 0x444D4433 && s <= 0x444D4435);
}

/** The length field L of a readable container, else 0. */
std::uint32_t readableLength (const std::vector<std::uint8_t>& b)
{
    if (b.size() < 12 || u32At (b, 0) != containerTag)
        return 0;
    const std::uint64_t length = u32At (b, 4);
    if (length == 0 || length + 8 > b.size() || ! knownSubtype (u32At (b, 8)) || length <= 260 || length - 260 < 2880)
        return 0;
    return (std::uint32_t) length;
}

std::string textUpTo (const std::uint8_t* p, size_t max)
{
    size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return std::string (reinterpret_cast<const char*> (p), n);
}
} // namespace

bool parseRezuvirState (const std::vector<std::uint8_t>& bytes, RezuvirState& out)
{
    const auto length = readableLength (bytes);
    if (length == 0)
        return false;
    out.kitName = textUpTo (bytes.data() + 12, 256);
    std::memcpy (out.params.data(), bytes.data() + paramOffset, 4 * rezuvirParamCount);
    out.cutGroups.fill (0);
    const std::int64_t after = (std::int64_t) length - 3140; // bytes after the parameters
    size_t at = 0, count = 0;
    if (after > 18464)
    {
        at = 21612;
        count = (size_t) std::min<std::int64_t> (after - 18464, 16);
    }
    else if (after > 16416 && after < 18464)
    {
        at = namesOffset;
        count = (size_t) std::min<std::int64_t> (after - 16416, 16);
    }
    std::copy_n (bytes.begin() + (long) at, count, out.cutGroups.begin());
    if (isVersion3 (u32At (bytes, 8)))
        for (int pad = 0; pad < rezuvirPadCount; ++pad)
        {
            auto& retriggers = out.params[(size_t) (rezuvirPadParams * pad + 6)];
            retriggers = std::clamp (retriggers * 0.33333334f, 0.0f, 1.0f);
        }
    return true;
}

bool isRezuvirState (const std::vector<std::uint8_t>& bytes)
{
    RezuvirState scratch;
    return parseRezuvirState (bytes, scratch);
}

std::string rezuvirKitName (const std::vector<std::uint8_t>& bytes)
{
    return readableLength (bytes) != 0 ? textUpTo (bytes.data() + 12, 256) : std::string();
}

std::string rezuvirPadName (const std::vector<std::uint8_t>& bytes, unsigned pad)
{
    const auto length = readableLength (bytes);
    if (pad > 15 || length == 0)
        return {};
    const size_t at = namesOffset + 128 * (size_t) pad;
    if (at + 128 > bytes.size() || at + 128 > (size_t) length + 8)
        return {};
    auto name = textUpTo (bytes.data() + at, 128);
    for (const char c : name)
        if ((unsigned char) c < 32)
            return {};
    return name;
}

float rezuvirParam (const std::vector<std::uint8_t>& bytes, unsigned index)
{
    if (index >= (unsigned) rezuvirParamCount || readableLength (bytes) == 0)
        return std::numeric_limits<float>::quiet_NaN();
    float v;
    std::memcpy (&v, bytes.data() + paramOffset + 4 * (size_t) index, 4);
    return v;
}

void setRezuvirParam (std::vector<std::uint8_t>& bytes, unsigned index, float value)
{
    if (index < (unsigned) rezuvirParamCount && readableLength (bytes) != 0)
        std::memcpy (bytes.data() + paramOffset + 4 * (size_t) index, &value, 4);
}
} // namespace kelv
