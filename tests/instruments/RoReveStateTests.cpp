#include "instruments/RoReveState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
TEST (RoReveState, LayoutAndVersions)
{
    drkeys::State s;
    s.name = "Grand";
    for (int i = 0; i < 15; ++i)
        s.params[(size_t) i] = i * 10 - 50;
    auto bytes = drkeys::writeState (s);
    EXPECT_EQ (bytes.size(), 65u + 5u);
    auto back = drkeys::parseState (bytes);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->name, "Grand");
    EXPECT_EQ (back->params, s.params);

    auto shortBytes = bytes;
    shortBytes.pop_back();
    EXPECT_FALSE (drkeys::parseState (shortBytes).has_value());
    EXPECT_FALSE (drkeys::parseState ({ 1, 0, 0, 0 }).has_value());
    bytes[0] = 0;
    EXPECT_TRUE (drkeys::parseState (bytes).has_value());
    bytes[0] = 2;
    EXPECT_FALSE (drkeys::parseState (bytes).has_value());
    bytes[0] = 1;
    bytes[3] = 0x80;
    EXPECT_FALSE (drkeys::parseState (bytes).has_value());
}

TEST (RoReveState, NamesAreCutAndLimited)
{
    drkeys::State s;
    s.name = std::string (300, 'x');
    const auto bytes = drkeys::writeState (s);
    EXPECT_EQ (bytes[4], 255);
    EXPECT_EQ (drkeys::parseState (bytes)->name.size(), 255u);

    s.name = std::string ("ab\0cd", 5);
    s.params[0] = 77;
    const auto zero = drkeys::writeState (s);
    const auto parsed = drkeys::parseState (zero);
    EXPECT_EQ (parsed->name, "ab");
    EXPECT_EQ (parsed->params[0], 77);
}

TEST (RoReveState, DerivedValues)
{
    std::array<float, 15> n {};
    for (int i = 0; i < 15; ++i)
        n[(size_t) i] = drkeys::normalizedParam (i, 0);
    EXPECT_FLOAT_EQ (drkeys::normalizedParam (4, 1500), 1.5f);
    n[13] = drkeys::normalizedParam (13, 0);
    auto d = drkeys::deriveValues (n, 44100.0);
    EXPECT_NEAR (d.lfoStep / 6.283 * 44100.0, 0.01, 0.0005);
    EXPECT_NEAR (d.tuneSemitones, 0.0f, 1.0e-6);
    n[13] = drkeys::normalizedParam (13, 65536);
    d = drkeys::deriveValues (n, 44100.0);
    EXPECT_NEAR (d.lfoStep / 6.283 * 44100.0, 100.0, 1.0);
}

TEST (RoReveState, RandomBytes)
{
    std::mt19937 rng (4);
    for (int round = 0; round < 500; ++round)
    {
        std::vector<std::uint8_t> b (rng() % 400);
        for (auto& x : b)
            x = (std::uint8_t) rng();
        if (b.size() > 4 && round % 2 == 0)
        {
            b[0] = 1;
            b[1] = b[2] = b[3] = 0;
        }
        const auto s = drkeys::parseState (b);
        EXPECT_TRUE (! s || s->name.size() <= 255u);
    }
}
} // namespace
} // namespace kelv
