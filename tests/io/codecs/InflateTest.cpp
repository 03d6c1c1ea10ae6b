#include "io/codecs/Inflate.h"
#include "io/codecs/ZlibStore.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes compressed (const Bytes& data, int level)
{
    uLongf size = compressBound ((uLong) data.size());
    Bytes out (size);
    compress2 (out.data(), &size, data.data(), (uLong) data.size(), level);
    out.resize (size);
    return out;
}

std::optional<Bytes> inflated (const Bytes& b, size_t cap = 1 << 24)
{
    return inflate (b.data(), b.size(), false, cap);
}

Bytes sampleText (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    Bytes b (n);
    for (auto& x : b)
        x = (std::uint8_t) ("abcdefgh  \n"[rng() % 11]);
    return b;
}

TEST (Inflate, DecodesWhatTheReferenceCompressorWrites)
{
    for (size_t n : { (size_t) 0, (size_t) 1, (size_t) 1000, (size_t) 100000 })
        for (int level : { 0, 1, 6, 9 })
        {
            const auto data = sampleText (n, (unsigned) n);
            EXPECT_EQ (inflated (compressed (data, level)), data) << n << " at level " << level;
        }
}

TEST (Inflate, HeaderChecks)
{
    auto stream = compressed (sampleText (50, 1), 6);
    ASSERT_EQ (stream[0], 0x78);
    struct Case
    {
        std::uint8_t first, second;
        bool decodes;
    };
    for (const auto& c : { Case { 0x78, 0x9C, true }, Case { 0x78, 0x9D, false }, Case { 0x79, 0x9C, false }, Case { 0x78, 0xBB, false } })
    {
        stream[0] = c.first;
        stream[1] = c.second;
        EXPECT_EQ (inflated (stream).has_value(), c.decodes) << (int) c.second;
    }
    const Bytes one { 0x78 };
    EXPECT_FALSE (inflated (one));
}

TEST (Inflate, BlocksCapsAndTrailers)
{
    // A stored block with a wrong complement, and an empty final stored block.
    EXPECT_FALSE (inflated ({ 0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFE, 1, 2, 3, 4, 5 }));
    EXPECT_EQ (inflated ({ 0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF }), Bytes {});

    // Trailer wrong or missing still decodes; a stream cut before its final block does not.
    const auto data = sampleText (3000, 5);
    auto stream = compressed (data, 9);
    stream[stream.size() - 1] ^= 0xff;
    EXPECT_EQ (inflated (stream), data);
    stream.resize (stream.size() - 4);
    EXPECT_EQ (inflated (stream), data);
    stream.resize (stream.size() / 2);
    EXPECT_FALSE (inflated (stream));

    // The output cap, on literals and on copies.
    const Bytes ten (10, 'x'), eleven (11, 'x');
    EXPECT_EQ (inflated (zlibStore (ten), 10), ten);
    EXPECT_FALSE (inflated (zlibStore (eleven), 10));
    EXPECT_FALSE (inflated (compressed (Bytes (5000, 0), 9), 4999));
    EXPECT_EQ (inflated (compressed (Bytes (5000, 0), 9), 5000), Bytes (5000, 0));
}

TEST (Inflate, OverlappingCopyAtDistanceOne)
{
    // Fixed block: literal 'A', length 258 (symbol 285) at distance 1 (code 0), end of block.
    // Bits, least significant first: BFINAL 1, BTYPE 01; 'A' = 0x41 -> code 0x30 + 0x41 (8 bits);
    // 285 -> 11000101 (8 bits); distance 0 -> 00000 (5 bits); 256 -> 0000000 (7 bits).
    std::vector<int> bits { 1, 1, 0 };
    const auto code = [&] (unsigned value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bits.push_back ((int) ((value >> i) & 1));
    };
    code (0x30 + 0x41, 8);
    code (0xC5, 8);
    code (0, 5);
    code (0, 7);
    Bytes stream { 0x78, 0x01 };
    for (size_t i = 0; i < bits.size(); ++i)
    {
        if (i % 8 == 0)
            stream.push_back (0);
        stream.back() |= (std::uint8_t) (bits[i] << (i % 8));
    }
    EXPECT_EQ (inflated (stream), Bytes (259, 'A'));
}

TEST (Inflate, RandomAndTruncatedInputFailsCleanly)
{
    std::mt19937 rng (11);
    const auto good = compressed (sampleText (20000, 2), 9);
    for (int i = 0; i < 3000; ++i)
    {
        Bytes b;
        if (i % 2 == 0)
        {
            b.assign (good.begin(), good.begin() + (std::ptrdiff_t) (rng() % good.size()));
            for (int k = 0; k < 3 && b.size() > 2; ++k)
                b[2 + rng() % (b.size() - 2)] = (std::uint8_t) rng();
        }
        else
        {
            b.resize (rng() % 400);
            for (auto& x : b)
                x = (std::uint8_t) rng();
        }
        const auto out = inflate (b.data(), b.size(), i % 4 == 1, 65536);
        if (out)
            EXPECT_LE (out->size(), 65536u);
    }
}

TEST (ZlibStore, StoredBlocksAndChecksum)
{
    EXPECT_EQ (zlibStore ({}), (Bytes { 0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01 }));
    const auto data = sampleText (70000, 9);
    const auto stream = zlibStore (data);
    ASSERT_EQ (stream.size(), 2 + 5 + 65535 + 5 + 4465 + 4u);
    EXPECT_EQ (stream[2], 0);
    EXPECT_EQ (stream[2 + 5 + 65535], 1);
    EXPECT_EQ (stream[2 + 5 + 65535 + 1] | (stream[2 + 5 + 65535 + 2] << 8), 4465);
    EXPECT_EQ (inflated (stream), data);
    // The reference decompressor agrees, trailer included.
    Bytes back (data.size());
    uLongf size = (uLongf) back.size();
    EXPECT_EQ (uncompress (back.data(), &size, stream.data(), (uLong) stream.size()), Z_OK);
    EXPECT_EQ (back, data);
}
} // namespace
} // namespace kelv
