// A small self-contained DEFLATE decoder for states and tables read from outside: every
// malformed input and every output past the cap fails cleanly, and no partial output escapes.
#include "io/codecs/Inflate.h"

#include <algorithm>
#include <array>

namespace kelv
{
namespace
{
constexpr int maxBits = 15;

struct BitReader
{
    const std::uint8_t* data;
    size_t size;
    size_t pos = 0;
    std::uint32_t buffer = 0;
    int count = 0;
    bool failed = false;

    int bit() noexcept
    {
        if (count == 0)
        {
            if (pos >= size)
            {
                failed = true;
                return 0;
            }
            buffer = data[pos++];
            count = 8;
        }
        const int b = (int) (buffer & 1);
        buffer >>= 1;
        --count;
        return b;
    }

    std::uint32_t bits (int n) noexcept
    {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= (std::uint32_t) bit() << i;
        return v;
    }

    void alignToByte() noexcept { count = 0; }
};

/** A canonical Huffman code: how many codes of each length, and the symbols in code order. */
struct Huffman
{
    std::array<std::uint16_t, maxBits + 1> counts {};
    std::array<std::uint16_t, 288> symbols {};

    /** False for an over-subscribed set of lengths; an incomplete one is accepted. */
    bool build (const std::uint8_t* lengths, int n) noexcept
    {
        counts.fill (0);
        for (int s = 0; s < n; ++s)
            ++counts[lengths[s]];
        counts[0] = 0;
        int left = 1;
        for (int len = 1; len <= maxBits; ++len)
        {
            left = left * 2 - counts[(size_t) len];
            if (left < 0)
                return false;
        }
        std::array<std::uint16_t, maxBits + 2> offsets {};
        for (int len = 1; len <= maxBits; ++len)
            offsets[(size_t) len + 1] = (std::uint16_t) (offsets[(size_t) len] + counts[(size_t) len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0)
                symbols[offsets[lengths[s]]++] = (std::uint16_t) s;
        return true;
    }

    /** The next symbol, bit by bit against the first code of each length; -1 when no code matches. */
    int decode (BitReader& in) const noexcept
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= maxBits; ++len)
        {
            code |= in.bit();
            if (in.failed)
                return -1;
            const int count = counts[(size_t) len];
            if (code - first < count)
                return symbols[(size_t) (index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr std::uint16_t lengthBase[29] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
constexpr std::uint8_t lengthExtra[29] = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
constexpr std::uint16_t distanceBase[30] = { 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577 };
constexpr std::uint8_t distanceExtra[30] = { 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13 };

bool decodeCodes (BitReader& in, const Huffman& literals, const Huffman& distances, std::vector<std::uint8_t>& out, size_t maxOutput)
{
    for (;;)
    {
        const int symbol = literals.decode (in);
        if (symbol < 0)
            return false;
        if (symbol < 256)
        {
            if (out.size() >= maxOutput)
                return false;
            out.push_back ((std::uint8_t) symbol);
            continue;
        }
        if (symbol == 256)
            return true;
        if (symbol > 285)
            return false;
        const size_t length = lengthBase[symbol - 257] + in.bits (lengthExtra[symbol - 257]);
        const int d = distances.decode (in);
        if (d < 0 || d > 29)
            return false;
        const size_t distance = distanceBase[d] + in.bits (distanceExtra[d]);
        if (in.failed || distance > out.size() || length > maxOutput - out.size())
            return false;
        const size_t from = out.size() - distance;
        for (size_t i = 0; i < length; ++i)
            out.push_back (out[from + i]); // may overlap its own output
    }
}

bool fixedBlock (BitReader& in, std::vector<std::uint8_t>& out, size_t maxOutput)
{
    static const auto codes = []
    {
        std::pair<Huffman, Huffman> h;
        std::uint8_t lengths[288];
        for (int s = 0; s < 288; ++s)
            lengths[s] = (std::uint8_t) (s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8);
        h.first.build (lengths, 288);
        for (int s = 0; s < 30; ++s)
            lengths[s] = 5;
        h.second.build (lengths, 30);
        return h;
    }();
    return decodeCodes (in, codes.first, codes.second, out, maxOutput);
}

bool dynamicBlock (BitReader& in, std::vector<std::uint8_t>& out, size_t maxOutput)
{
    const int nlen = (int) in.bits (5) + 257;
    const int ndist = (int) in.bits (5) + 1;
    const int ncode = (int) in.bits (4) + 4;
    if (in.failed || nlen > 286 || ndist > 30)
        return false;
    static constexpr std::uint8_t order[19] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
    std::uint8_t lengths[320] = {};
    for (int i = 0; i < ncode; ++i)
        lengths[order[i]] = (std::uint8_t) in.bits (3);
    Huffman lengthCode;
    if (in.failed || ! lengthCode.build (lengths, 19))
        return false;
    std::fill (std::begin (lengths), std::end (lengths), (std::uint8_t) 0);
    for (int i = 0; i < nlen + ndist;)
    {
        const int symbol = lengthCode.decode (in);
        if (symbol < 0)
            return false;
        if (symbol < 16)
        {
            lengths[i++] = (std::uint8_t) symbol;
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16)
        {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + (int) in.bits (2);
        }
        else if (symbol == 17)
            repeat = 3 + (int) in.bits (3);
        else
            repeat = 11 + (int) in.bits (7);
        if (in.failed || i + repeat > nlen + ndist)
            return false;
        while (repeat-- > 0)
            lengths[i++] = value;
    }
    if (lengths[256] == 0)
        return false;
    Huffman literals, distances;
    if (! literals.build (lengths, nlen) || ! distances.build (lengths + nlen, ndist))
        return false;
    return decodeCodes (in, literals, distances, out, maxOutput);
}
} // namespace

std::optional<std::vector<std::uint8_t>> inflate (const std::uint8_t* data, size_t size, bool raw, size_t maxOutput)
{
    if (data == nullptr && size > 0)
        return std::nullopt;
    if (! raw)
    {
        // Method 8, no preset dictionary, header check bits a multiple of 31.
        if (size < 2 || (data[0] & 0x0f) != 8 || (data[1] & 0x20) != 0 || ((data[0] << 8) | data[1]) % 31 != 0)
            return std::nullopt;
        data += 2;
        size -= 2;
    }
    BitReader in { data, size };
    std::vector<std::uint8_t> out;
    for (bool last = false; ! last;)
    {
        last = in.bit() != 0;
        const auto type = in.bits (2);
        if (in.failed)
            return std::nullopt;
        bool ok = false;
        if (type == 0)
        {
            in.alignToByte();
            if (size - in.pos < 4)
                return std::nullopt;
            const auto len = (size_t) (in.data[in.pos] | (in.data[in.pos + 1] << 8));
            const auto nlen = (size_t) (in.data[in.pos + 2] | (in.data[in.pos + 3] << 8));
            in.pos += 4;
            if (nlen != (~len & 0xffff) || size - in.pos < len || len > maxOutput - out.size())
                return std::nullopt;
            out.insert (out.end(), in.data + in.pos, in.data + in.pos + len);
            in.pos += len;
            ok = true;
        }
        else if (type == 1)
            ok = fixedBlock (in, out, maxOutput);
        else if (type == 2)
            ok = dynamicBlock (in, out, maxOutput);
        if (! ok || in.failed)
            return std::nullopt;
    }
    return out;
}
} // namespace kelv
