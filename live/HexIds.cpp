#include "live/HexIds.h"

namespace kelv
{
std::string hex64 (std::uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text (16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[(size_t) i] = digits[value & 0xf];
    return text;
}

std::uint64_t parseHex64 (const std::string& text)
{
    if (text.empty() || text.size() > 16)
        return 0;

    std::uint64_t value = 0;
    for (char c : text)
    {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = (value << 4) | (std::uint64_t) digit;
    }
    return value;
}
} // namespace kelv
