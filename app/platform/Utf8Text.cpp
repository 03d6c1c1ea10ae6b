#include "app/platform/Utf8Text.h"

#include <cstdint>

namespace kelv
{
namespace
{
    /** The length of the well-formed sequence at `i`, or 0 when it is malformed. */
    size_t sequenceLength (std::string_view s, size_t i) noexcept
    {
        const auto at = [&] (size_t k) { return (std::uint8_t) s[i + k]; };
        const auto b0 = at (0);
        if (b0 < 0x80)
            return 1;
        const auto left = s.size() - i;
        const auto continuation = [&] (size_t k) { return k < left && (at (k) & 0xC0) == 0x80; };

        if (b0 >= 0xC2 && b0 <= 0xDF)
            return continuation (1) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF)
        {
            if (! continuation (1) || ! continuation (2))
                return 0;
            const auto b1 = at (1);
            if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0)) // overlong, surrogate
                return 0;
            return 3;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4)
        {
            if (! continuation (1) || ! continuation (2) || ! continuation (3))
                return 0;
            const auto b1 = at (1);
            if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90)) // overlong, above U+10FFFF
                return 0;
            return 4;
        }
        return 0;
    }
} // namespace

bool isValidUtf8 (std::string_view bytes) noexcept
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto n = sequenceLength (bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string validUtf8 (std::string_view bytes)
{
    if (isValidUtf8 (bytes))
        return std::string (bytes);

    std::string out;
    out.reserve (bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();)
    {
        const auto n = sequenceLength (bytes, i);
        if (n == 0)
        {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append (bytes.data() + i, n);
        i += n;
    }
    return out;
}

std::string validUtf8 (const void* data, size_t size)
{
    return validUtf8 (std::string_view (static_cast<const char*> (data), size));
}
std::string validUtf8 (const void* data, size_t size, size_t maxBytes)
{
    auto text = validUtf8 (data, size);
    if (text.size() > maxBytes)
    {
        auto cut = maxBytes;
        while (cut > 0 && ((std::uint8_t) text[cut] & 0xC0) == 0x80)
            --cut;
        text.resize (cut);
    }
    return text;
}
} // namespace kelv
