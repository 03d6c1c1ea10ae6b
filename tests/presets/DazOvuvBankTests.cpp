#include "instruments/drgen/dazovuv/DazOvuvState.h"
#include "presets/banks/DazOvuvBank.h"
#include "tests/presets/BankTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
std::vector<std::uint8_t> presetState (const std::string& name) { return banktest::applied (InstrumentKind::dazovuv, name).pluginState; }

TEST (DazOvuvBank, TwentyFourPresetsInOrder)
{
    const auto& bank = banks::factoryBank (InstrumentKind::dazovuv);
    ASSERT_EQ (bank.size(), 24u);
    struct Case
    {
        size_t index;
        const char* name;
        const char* category;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        { 0, "Init", "Init", { "init", "saw" } },
        { 1, "Acid Line", "Bass", { "acid", "303", "resonant" } },
        { 6, "Dazzle Lead", "Lead", { "saw", "classic" } },
        { 17, "Gated Chords", "Pluck", { "gate", "trance" } },
        { 20, "Soft Keys", "Keys", { "mellow" } },
        { 23, "Zap", "FX", { "zap", "laser" } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (bank[c.index].name, c.name);
        EXPECT_EQ (bank[c.index].category, c.category);
        EXPECT_EQ (bank[c.index].tags, c.tags);
    }
}

TEST (DazOvuvBank, PatchesStoreTheirValues)
{
    EXPECT_EQ (presetState ("Init"), dazOvuvDefaultState());
    struct Case
    {
        const char* preset;
        std::vector<std::pair<int, float>> values;
    };
    const Case cases[] = {
        { "Acid Line", { { 44, 1 }, { 46, 0.3107232f }, { 72, 0 }, { 0, 0 }, { 1, 1 }, { 66, 0 }, { 18, 0.25f }, { 19, 0.75f }, { 20, 0.3f },
                         { 65, 0 }, { 10, 0.775f }, { 11, 0 }, { 12, 0.2560814f }, { 13, 0 }, { 14, 0.2189993f }, { 23, 0.374903f },
                         { 24, 0.83666f }, { 25, 0.2236907f }, { 15, 0.62f } } },
        { "Gated Chords", { { 49, 1 }, { 50, 0 }, { 51, 1 }, { 52, 1 }, { 53, 0 }, { 54, 1 }, { 55, 0 }, { 56, 1 }, { 57, 1 }, { 58, 0 },
                            { 59, 1 }, { 60, 1 }, { 61, 0 }, { 62, 1 }, { 63, 0 }, { 64, 1 }, { 79, 3 }, { 47, 1 }, { 48, 0.15f },
                            { 75, 2 }, { 6, 0.5052083f }, { 22, 0.1681877f }, { 15, 0.52f } } },
        { "Arp Pluck", { { 4, 1 }, { 5, 0.5f }, { 10, 0.7f }, { 12, 0.2320654f }, { 14, 0.208785f }, { 69, 0.75f }, { 70, 0.3333333f },
                         { 77, 3 }, { 31, 1 }, { 32, 0.43f }, { 34, 0.4f }, { 38, 0.25f }, { 37, 0.6f }, { 15, 0.58f } } },
        { "Dazzle Lead", { { 28, 0.712276f }, { 67, 0.2f }, { 68, 0.75f } } },
        { "Zap", { { 10, 0.05000001f }, { 65, 0.25f } } },
    };
    for (const auto& c : cases)
    {
        const auto state = presetState (c.preset);
        ASSERT_EQ (state.size(), 636u);
        for (const auto& [index, value] : c.values)
        {
            const auto stored = dazOvuvParam (state, index);
            ASSERT_TRUE (stored) << c.preset << " " << index;
            EXPECT_NEAR (*stored, value, 2e-6) << c.preset << " " << index;
        }
    }
}

TEST (DazOvuvBank, PresetsTouchOnlyTheStateAndPlay)
{
    for (const auto& preset : banks::factoryBank (InstrumentKind::dazovuv))
    {
        ChannelDef channel;
        channel.instrument = (std::uint8_t) InstrumentKind::dazovuv;
        channel.name = "Mine";
        channel.modelParams = { 1.0f };
        preset.apply (channel);
        EXPECT_EQ (channel.name, "Mine");
        EXPECT_EQ (channel.modelParams.size(), 1u);
        ASSERT_TRUE (isDazOvuvState (channel.pluginState)) << preset.name;

        channel.modelParams.clear();
        const double level = banktest::noteLevel (channel, 57, 44100.0, 441);
        EXPECT_TRUE (std::isfinite (level)) << preset.name;
        EXPECT_GT (level, 1e-3) << preset.name;
    }
    auto fresh = banks::makeChannelFromBank (InstrumentKind::dazovuv, "DazOvuv");
    ASSERT_TRUE (fresh);
    EXPECT_EQ (fresh->pluginState, dazOvuvDefaultState());
}
} // namespace
} // namespace kelv
