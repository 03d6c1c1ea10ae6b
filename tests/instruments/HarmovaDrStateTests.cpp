// Zadodezo channels from DR states: settings, point lists and the bytes that are not such a state.
#include "instruments/HarmovaDrState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kelv
{
namespace
{
/** A state of the given version: settings 1, 2, 3 ..., then n point pairs when n >= 0. */
std::vector<std::uint8_t> harmovaState (std::int32_t version, int n = -1, int pairsStored = -1)
{
    const int main = version <= 8 ? 99 : 100;
    std::vector<std::int32_t> units { version };
    for (int i = 0; i < main + 7; ++i)
        units.push_back (i + 1);
    if (n >= 0)
    {
        units.push_back (n);
        for (int i = 0; i < 2 * (pairsStored < 0 ? n : pairsStored); ++i)
        {
            const float v = 0.5f * (float) i;
            std::int32_t bits;
            std::memcpy (&bits, &v, 4);
            units.push_back (bits);
        }
    }
    std::vector<std::uint8_t> bytes (units.size() * 4);
    std::memcpy (bytes.data(), units.data(), bytes.size());
    return bytes;
}

void putFloat (std::vector<std::uint8_t>& b, size_t unit, float v) { std::memcpy (b.data() + 4 * unit, &v, 4); }

TEST (HarmovaDrState, SettingsByVersion)
{
    const auto v8 = harmovaState (8);
    ASSERT_EQ (v8.size(), 428u);
    const auto old = readHarmovaDrState (v8);
    ASSERT_TRUE (old.has_value());
    ASSERT_EQ (old->size(), 1156u);
    EXPECT_EQ ((*old)[0], 1.0f);
    EXPECT_EQ ((*old)[98], 99.0f);
    EXPECT_EQ ((*old)[99], 0.0f); // versions up to 8 have 99 main settings
    EXPECT_EQ ((*old)[100], 100.0f);
    EXPECT_EQ ((*old)[106], 106.0f);
    EXPECT_EQ ((*old)[107], 0.0f); // 428 bytes cannot hold the point count

    const auto v12 = readHarmovaDrState (harmovaState (12));
    ASSERT_TRUE (v12.has_value());
    EXPECT_EQ ((*v12)[99], 100.0f);
    EXPECT_EQ ((*v12)[106], 107.0f);

    EXPECT_FALSE (readHarmovaDrState (harmovaState (13)).has_value());
    EXPECT_FALSE (readHarmovaDrState (harmovaState (3)).has_value());
    EXPECT_FALSE (readHarmovaDrState ({ 9, 0, 0 }).has_value());
    auto shortState = harmovaState (12);
    shortState.pop_back();
    EXPECT_FALSE (readHarmovaDrState (shortState).has_value());
}

TEST (HarmovaDrState, PointLists)
{
    auto bytes = harmovaState (10, 3);
    putFloat (bytes, 109 + 1, std::numeric_limits<float>::infinity());
    putFloat (bytes, 109 + 2, std::numeric_limits<float>::quiet_NaN());
    const auto p = readHarmovaDrState (bytes);
    ASSERT_TRUE (p.has_value());
    EXPECT_EQ ((*p)[107], 1.0f);
    EXPECT_EQ ((*p)[108], 0.0f);
    EXPECT_EQ ((*p)[109], 0.0f); // infinite
    EXPECT_EQ ((*p)[110], 0.0f); // not a number
    EXPECT_EQ ((*p)[113], 2.5f);
    EXPECT_EQ ((*p)[114], 0.0f);

    // A count of 1000 copies 524 pairs, and only when all 1000 are there.
    const auto many = readHarmovaDrState (harmovaState (9, 1000));
    ASSERT_TRUE (many.has_value());
    EXPECT_EQ ((*many)[107], 1.0f);
    EXPECT_EQ ((*many)[1155], 0.5f * 1047.0f);
    const auto cut = readHarmovaDrState (harmovaState (9, 1000, 999));
    ASSERT_TRUE (cut.has_value());
    EXPECT_EQ ((*cut)[107], 0.0f);
    EXPECT_EQ ((*cut)[108], 0.0f);

    for (int n : { 0, -5, std::numeric_limits<std::int32_t>::max() })
    {
        auto odd = harmovaState (11, 0);
        std::memcpy (odd.data() + 4 * 108, &n, 4);
        const auto r = readHarmovaDrState (odd);
        ASSERT_TRUE (r.has_value()) << n;
        EXPECT_EQ ((*r)[107], 0.0f) << n;
    }
}

TEST (HarmovaDrState, RandomAndTruncatedBytes)
{
    std::mt19937 rng (13);
    const auto good = harmovaState (12, 40);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes (good.begin(), good.begin() + (long) (rng() % (good.size() + 1)));
        for (int k = 0; k < 6 && ! bytes.empty(); ++k)
            bytes[rng() % bytes.size()] = (std::uint8_t) rng();
        if (round % 4 == 0 && bytes.size() > 440)
        {
            const std::int32_t n = (std::int32_t) rng();
            std::memcpy (bytes.data() + 4 * 108, &n, 4);
        }
        const auto r = readHarmovaDrState (bytes);
        if (r)
        {
            ASSERT_EQ (r->size(), 1156u);
            for (float x : *r)
                ASSERT_TRUE (std::isfinite (x));
        }
    }
}
} // namespace
} // namespace kelv
