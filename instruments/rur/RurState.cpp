#include "instruments/rur/RurState.h"

#include <cstring>

namespace kelv
{
namespace rur
{
namespace
{
constexpr std::uint32_t containerTag = 0x44525353;
constexpr std::uint32_t version3 = 0x53796E33, version4 = 0x53796E34;

std::uint32_t u32At (const std::vector<std::uint8_t>& b, size_t at)
{
    std::uint32_t v = 0;
    std::memcpy (&v, b.data() + at, 4);
    return v;
}

std::string nameAt (const std::vector<std::uint8_t>& b, size_t at)
{
    size_t n = 0;
    while (n < 512 && b[at + n] != 0)
        ++n;
    return std::string (reinterpret_cast<const char*> (b.data() + at), n);
}
} // namespace

std::string normaliseWaveName (std::string name)
{
    for (auto& c : name)
        if (c == '\\')
            c = '/';
    if (const auto slash = name.rfind ('/'); slash != std::string::npos)
        name = name.substr (slash + 1);
    if (const auto dot = name.rfind ('.'); dot != std::string::npos)
        name.resize (dot);
    if (name == "Devils Horn")
        name = "Double Spike";
    return name;
}

std::optional<ReadState> readState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 8 || u32At (bytes, 0) != containerTag)
        return std::nullopt;
    const std::uint64_t length = u32At (bytes, 4);
    if (length < 4 || (std::uint64_t) bytes.size() < length + 8)
        return std::nullopt;
    const auto subtype = u32At (bytes, 8);
    if (subtype != version3 && subtype != version4)
        return std::nullopt;
    const bool v4 = subtype == version4;
    if (length < (v4 ? 4448u : 4436u))
        return std::nullopt;

    ReadState r;
    r.headerOffset = v4 ? 3608 : 3596;
    for (size_t i = 0; i < 3; ++i)
        r.state.waves[i] = normaliseWaveName (nameAt (bytes, 12 + 512 * i));
    std::memcpy (r.state.params.data(), bytes.data() + r.headerOffset, 4 * paramCount);
    return r;
}
} // namespace rur

bool isRurState (const std::vector<std::uint8_t>& bytes) { return rur::readState (bytes).has_value(); }

std::vector<std::string> rurWaveNames (const std::vector<std::uint8_t>& bytes)
{
    const auto r = rur::readState (bytes);
    if (! r)
        return {};
    return { r->state.waves.begin(), r->state.waves.end() };
}

int rurParamOffset (const std::vector<std::uint8_t>& bytes, unsigned index)
{
    if (index >= (unsigned) rur::paramCount)
        return -1;
    const auto r = rur::readState (bytes);
    return r ? r->headerOffset + 4 * (int) index : -1;
}
} // namespace kelv
