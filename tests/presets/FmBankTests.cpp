#include "instruments/drgen/ri10/Ri10State.h"
#include "instruments/redizivo/RedIzivoState.h"
#include "presets/banks/FmBanks.h"
#include "tests/presets/BankTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelv
{
namespace
{
std::int32_t wordAt (const std::vector<std::uint8_t>& state, size_t at)
{
    std::int32_t v;
    std::memcpy (&v, state.data() + at, 4);
    return v;
}

TEST (FmBanks, NamesInOrder)
{
    struct Case
    {
        InstrumentKind kind;
        std::vector<std::pair<size_t, std::string>> names;
        std::vector<std::string> lastTags;
    };
    const Case cases[] = {
        { InstrumentKind::ri10, { { 0, "Init FM" }, { 1, "Tine E-Piano" }, { 7, "Crystal Bell" }, { 14, "Laser Drop" } }, { "fx", "metallic" } },
        { InstrumentKind::redizivo, { { 0, "Init Pulse" }, { 4, "Warm Sync Lead" }, { 12, "Toy Organ" }, { 14, "Random Bleeps" } }, { "s&h", "random" } },
    };
    for (const auto& c : cases)
    {
        const auto& bank = banks::factoryBank (c.kind);
        ASSERT_EQ (bank.size(), 15u);
        for (const auto& [index, name] : c.names)
            EXPECT_EQ (bank[index].name, name);
        EXPECT_EQ (bank.back().tags, c.lastTags);
        EXPECT_EQ (bank.front().category, "Init");
    }
}

TEST (FmBanks, Ri10StatesHoldTheScaledPatch)
{
    const auto init = banktest::applied (InstrumentKind::ri10, "Init FM").pluginState;
    ASSERT_EQ (init.size(), 92u);
    EXPECT_EQ (wordAt (init, 0), 1);
    EXPECT_EQ (wordAt (init, 8), 42598);
    EXPECT_EQ (wordAt (init, 56), 26214);
    EXPECT_EQ (wordAt (init, 88), 0);
    EXPECT_EQ (ri10Param (init, 3), 12452); // 0.19

    struct Case
    {
        const char* preset;
        std::vector<std::pair<unsigned, std::int32_t>> values;
    };
    const Case cases[] = {
        { "Tine E-Piano", { { 1, 47186 }, { 3, 12675 }, { 10, 9830 }, { 14, 39409 }, { 16, 14418 }, { 21, 0 } } },
        { "Punch FM Bass", { { 1, 36045 }, { 5, 40632 }, { 14, 12452 }, { 21, -1 } } },
        { "Crystal Bell", { { 1, 57672 }, { 3, 19362 }, { 4, 44564 }, { 14, 28343 }, { 17, 39322 } } },
        { "FM Organ", { { 1, 65536 } } },
        { "Solid Sub FM", { { 1, 65536 }, { 21, -1 } } },
        { "Slap Bass", { { 21, -1 } } },
    };
    for (const auto& c : cases)
    {
        const auto state = banktest::applied (InstrumentKind::ri10, c.preset).pluginState;
        for (const auto& [index, value] : c.values)
            EXPECT_EQ (ri10Param (state, index), value) << c.preset << " " << index;
    }
    for (const auto& preset : banks::factoryBank (InstrumentKind::ri10))
    {
        ChannelDef channel;
        preset.apply (channel);
        const bool lowered = preset.name == "Punch FM Bass" || preset.name == "Solid Sub FM" || preset.name == "Slap Bass";
        EXPECT_EQ (ri10Param (channel.pluginState, 21), lowered ? -1 : 0) << preset.name;
        if (preset.name == "Tine E-Piano")
            continue; // its Mod 2 velocity is 0.6
        for (const unsigned i : { 8u, 19u, 20u })
            EXPECT_EQ (ri10Param (channel.pluginState, i), 32768) << preset.name << " " << i;
    }
}

TEST (FmBanks, RedIzivoStatesGoThroughTheSetter)
{
    struct Case
    {
        const char* preset;
        std::vector<std::pair<unsigned, int>> rows;
    };
    const Case cases[] = {
        { "Init Pulse", { { 0, 58982 }, { 42, 0 }, { 43, 0 }, { 40, 1 }, { 39, 0 }, { 36, 0 }, { 27, 24 }, { 30, 24 }, { 33, 24 }, { 18, 32768 }, { 11, 65535 } } },
        { "Analog Bass", { { 30, 12 }, { 42, 1 }, { 3, 36044 }, { 13, 53739 }, { 38, 0 } } },
        { "Toy Organ", { { 30, 43 } } },
        { "Warm Sync Lead", { { 47, 1 }, { 57, 2 }, { 36, 1 }, { 31, 36700 }, { 1, 34734 } } },
        { "Ring Lead", { { 44, 1 }, { 30, 31 } } },
        { "Noise Sweep", { { 54, 3 }, { 16, 26214 }, { 42, 0 } } },
    };
    for (const auto& c : cases)
    {
        const auto state = banktest::applied (InstrumentKind::redizivo, c.preset).pluginState;
        ASSERT_EQ (state.size(), redizivo::stateSize);
        for (const auto& [row, value] : c.rows)
            EXPECT_EQ (redizivo::stateRow (state, row), value) << c.preset << " " << row;
    }
}

TEST (FmBanks, PresetsReplaceTheStateAndPlay)
{
    for (const auto kind : { InstrumentKind::ri10, InstrumentKind::redizivo })
    {
        for (const auto& preset : banks::factoryBank (kind))
        {
            ChannelDef channel;
            channel.instrument = (std::uint8_t) kind;
            channel.name = "Mine";
            channel.pluginState.assign (700, 1);
            channel.modelParams = { 2.0f };
            preset.apply (channel);
            EXPECT_EQ (channel.name, "Mine");
            EXPECT_EQ (channel.modelParams.size(), 1u);
            EXPECT_EQ (channel.pluginState.size(), kind == InstrumentKind::ri10 ? 92u : redizivo::stateSize);
            channel.modelParams.clear();
            const double level = banktest::noteLevel (channel, preset.category == "Bass" ? 40 : 60, 44100.0, 256);
            EXPECT_TRUE (std::isfinite (level)) << preset.name;
            EXPECT_GT (level, 1e-3) << preset.name;
        }
        auto fresh = banks::makeChannelFromBank (kind, "New");
        ASSERT_TRUE (fresh);
        EXPECT_EQ (fresh->pluginState, banktest::applied (kind, banks::factoryBank (kind)[0].name).pluginState);
    }
}
} // namespace
} // namespace kelv
