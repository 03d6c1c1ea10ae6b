#include "instruments/ZezadState.h"
#include "model/ChannelDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
std::vector<std::uint8_t> zezadState (size_t size = 400, std::uint32_t body = 388, const char* subtype = "DrvZ")
{
    std::vector<std::uint8_t> b (size, 0);
    std::memcpy (b.data(), "SSRD", 4);
    for (int i = 0; i < 4; ++i)
        b[4 + (size_t) i] = (std::uint8_t) (body >> (8 * i));
    std::memcpy (b.data() + 8, subtype, 4);
    return b;
}

void setSlot (std::vector<std::uint8_t>& b, int slot, float v) { std::memcpy (b.data() + 12 + 4 * slot, &v, 4); }

TEST (ZezadState, Validation)
{
    EXPECT_TRUE (zezad::isZezadState (zezadState (396, 388)));
    EXPECT_FALSE (zezad::isZezadState (zezadState (395, 387)));
    EXPECT_FALSE (zezad::isZezadState (zezadState (396, 387)));
    EXPECT_FALSE (zezad::isZezadState (zezadState (396, 389)));
    EXPECT_TRUE (zezad::isZezadState (zezadState (396, 388, "1rvZ")));
    EXPECT_FALSE (zezad::isZezadState (zezadState (396, 388, "XrvZ")));
    EXPECT_EQ (zezad::stateParam (zezadState(), 96), -1);
    EXPECT_EQ (zezad::stateParam (zezadState(), 95), 392);
}

TEST (ZezadState, ParameterTableAndAccess)
{
    const auto& specs = zezad::paramSpecs();
    EXPECT_EQ (specs.size(), 94u);
    EXPECT_TRUE (std::is_sorted (specs.begin(), specs.end(), [] (auto& a, auto& b) { return a.number < b.number; }));
    auto find = [&] (int n) { return *std::find_if (specs.begin(), specs.end(), [n] (auto& s) { return s.number == n; }); };

    ChannelDef ch;
    ch.pluginState = zezadState();
    ch.pluginState.push_back (0x77);
    setSlot (ch.pluginState, 84, 7.0f);
    setSlot (ch.pluginState, 90, 200.0f);
    setSlot (ch.pluginState, 0, std::nanf (""));
    EXPECT_EQ (*zezad::readParam (ch, find (84)), 7.0f);
    EXPECT_EQ (*zezad::readParam (ch, find (90)), 131.0f);
    EXPECT_EQ (*zezad::readParam (ch, find (0)), 0.0f);
    EXPECT_EQ (*zezad::readParam (ch, find (75)), 0.0f);

    const auto before = ch.pluginState;
    EXPECT_FALSE (zezad::writeParam (ch, find (1), INFINITY));
    EXPECT_EQ (ch.pluginState, before);
    EXPECT_TRUE (zezad::writeParam (ch, find (1), 5.0f)); // stored unlimited
    EXPECT_EQ (*zezad::readStateParam (ch.pluginState, 1), 5.0f);
    EXPECT_EQ (ch.pluginState.back(), 0x77);

    ch.instrument = (std::uint8_t) InstrumentKind::zezad;
    EXPECT_EQ (natives::paramAccess (InstrumentKind::zezad)->specs->size(), 94u);
    EXPECT_EQ (*natives::readParam (ch, 84), 7.0f);
    EXPECT_FALSE (natives::readParam (ch, 73).has_value());
}

TEST (ZezadState, RandomBytes)
{
    std::mt19937 rng (21);
    for (int round = 0; round < 300; ++round)
    {
        auto b = zezadState (396 + rng() % 20, 388 + rng() % 30);
        for (int k = 0; k < 3; ++k)
            b[rng() % b.size()] = (std::uint8_t) rng();
        b.resize (rng() % (b.size() + 1));
        // A slot is found only in a valid state, inside its bytes, and reads the float stored there.
        const bool valid = zezad::isZezadState (b);
        for (int n = -1; n < 98; ++n)
        {
            const int offset = zezad::stateParam (b, n);
            const auto value = zezad::readStateParam (b, (unsigned) n);
            ASSERT_EQ (offset, valid && n >= 0 && n < 96 ? 12 + 4 * n : -1) << round << " slot " << n;
            ASSERT_EQ (value.has_value(), offset >= 0) << round << " slot " << n;
            if (offset >= 0)
            {
                ASSERT_LE ((size_t) offset + 4, b.size());
                float stored;
                std::memcpy (&stored, b.data() + offset, 4);
                ASSERT_EQ (std::memcmp (&stored, &*value, 4), 0) << round << " slot " << n;
            }
        }
        if (valid)
            ASSERT_GE (b.size(), 396u);
    }
}
} // namespace
} // namespace kelv
