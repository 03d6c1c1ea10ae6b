#include "instruments/drgen/dizavuzu/DizaVuzuState.h"

#include "io/drp/DrpBytes.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
bool isDizaVuzuState (const std::vector<std::uint8_t>& blob) noexcept
{
    if (blob.size() < dizaVuzuMinStateSize || std::memcmp (blob.data(), "SSRD", 4) != 0)
        return false;
    const auto tag = drp::le::u32At (blob.data() + 8);
    return tag == 0x4B696B31 || tag == 0x4B696B32;
}

std::string dizaVuzuSample (const std::vector<std::uint8_t>& blob)
{
    if (! isDizaVuzuState (blob))
        return {};
    const auto* begin = blob.data() + 268;
    const auto* end = std::find (begin, begin + 1024, (std::uint8_t) 0);
    const std::string path (begin, end);
    const auto cut = path.find_last_of ("/\\");
    return cut == std::string::npos ? path : path.substr (cut + 1);
}

bool readDizaVuzuState (const std::vector<std::uint8_t>& blob, DizaVuzuStateRecord& out)
{
    if (! isDizaVuzuState (blob))
        return false;
    for (size_t i = 0; i < (size_t) dizaVuzuParamCount; ++i)
        std::memcpy (&out.params[i], blob.data() + dizaVuzuParamOffset0 + 4 * i, 4);
    out.noiseSample = dizaVuzuSample (blob);
    return true;
}

int dizaVuzuParamOffset (const std::vector<std::uint8_t>& blob, int index) noexcept
{
    if (! isDizaVuzuState (blob) || index < 0 || index >= dizaVuzuParamCount)
        return -1;
    return (int) dizaVuzuParamOffset0 + 4 * index;
}
} // namespace kelv
