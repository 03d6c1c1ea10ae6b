#include "io/codecs/ZlibStore.h"

#include <algorithm>

namespace kelv
{
std::vector<std::uint8_t> zlibStore (const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out { 0x78, 0x01 };
    out.reserve (data.size() + data.size() / 65535 * 5 + 16);
    size_t offset = 0;
    do
    {
        const size_t n = std::min<size_t> (65535, data.size() - offset);
        const bool last = offset + n == data.size();
        out.push_back (last ? 1 : 0);
        out.push_back ((std::uint8_t) (n & 0xff));
        out.push_back ((std::uint8_t) (n >> 8));
        out.push_back ((std::uint8_t) (~n & 0xff));
        out.push_back ((std::uint8_t) ((~n >> 8) & 0xff));
        out.insert (out.end(), data.begin() + (std::ptrdiff_t) offset, data.begin() + (std::ptrdiff_t) (offset + n));
        offset += n;
    } while (offset < data.size());

    std::uint32_t a = 1, b = 0;
    for (const auto byte : data)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (adler >> shift));
    return out;
}
} // namespace kelv
