#include "instruments/RuvovudaState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace kelv
{
namespace
{
std::vector<std::uint8_t> state (bool prefix, size_t nameLength, std::uint32_t tag = 0x485A5231u)
{
    std::vector<std::uint8_t> b;
    auto put = [&] (std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) (v >> (8 * i)));
    };
    if (prefix)
    {
        put (0x44525353u);
        put (0);
    }
    put (tag);
    for (int i = 0; i < 50; ++i)
    {
        float v = i == 3 ? std::nanf ("") : (float) i / 100.0f;
        std::uint32_t u;
        std::memcpy (&u, &v, 4);
        put (u);
    }
    b.insert (b.end(), nameLength, (std::uint8_t) 'a');
    return b;
}

TEST (RuvovudaState, ParsesBothFormsAndCutsTheName)
{
    auto s = zarcore::parseState (state (false, 0));
    ASSERT_TRUE (s.has_value());
    EXPECT_TRUE (s->name.empty());
    EXPECT_FLOAT_EQ (s->params[10], 0.1f);
    EXPECT_EQ (s->params[3], 0.0f);
    auto shortState = state (false, 0);
    shortState.pop_back();
    EXPECT_FALSE (zarcore::parseState (shortState).has_value());
    EXPECT_EQ (state (true, 0).size(), 212u);
    EXPECT_TRUE (zarcore::parseState (state (true, 0, 0x485A5244u)).has_value());
    EXPECT_FALSE (zarcore::parseState (state (false, 0, 0x12345678u)).has_value());
    EXPECT_EQ (zarcore::parseState (state (false, 300))->name.size(), 256u);
}

TEST (RuvovudaState, SteppedParameters)
{
    EXPECT_FLOAT_EQ (zarcore::normalizeParam (11, 7.9f), 0.35f);
    EXPECT_FLOAT_EQ (zarcore::normalizeParam (45, 11.0f), 1.0f);
    EXPECT_FLOAT_EQ (zarcore::normalizeParam (3, 1.5f), 1.0f);
    EXPECT_FLOAT_EQ (zarcore::denormalizeParam (11, 0.35f), 7.0f);
    EXPECT_FLOAT_EQ (zarcore::denormalizeParam (46, 0.5f), 6.0f);
    EXPECT_FLOAT_EQ (zarcore::denormalizeParam (3, 0.4f), 0.4f);
}

TEST (RuvovudaState, RandomBytes)
{
    std::mt19937 rng (9);
    for (int round = 0; round < 500; ++round)
    {
        std::vector<std::uint8_t> b (rng() % 600);
        for (auto& x : b)
            x = (std::uint8_t) rng();
        if (b.size() >= 4 && round % 2 == 0)
        {
            b[0] = 0x31;
            b[1] = 0x52;
            b[2] = 0x5A;
            b[3] = 0x48;
        }
        const auto s = zarcore::parseState (b);
        EXPECT_TRUE (! s || s->name.size() <= 256u);
    }
}
} // namespace
} // namespace kelv
