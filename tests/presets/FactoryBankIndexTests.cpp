#include "presets/natives/FactoryBanks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelv
{
namespace
{
int bankBuilds = 0;

std::vector<banks::Preset> countedBank()
{
    ++bankBuilds;
    std::vector<banks::Preset> bank;
    bank.push_back ({ "Init", "Init", { "init", "sine" }, [] (ChannelDef& c) { c.pluginState = { 1, 2, 3 }; c.instrument = 0; } });
    bank.push_back ({ "Screamer", "Lead", { "fm" }, [] (ChannelDef& c) { c.pluginState = { 9 }; } });
    bank.push_back ({ "Broken", "", {}, nullptr });
    return bank;
}

std::vector<banks::Preset> emptyBank() { return {}; }

TEST (FactoryBankIndex, PresetAddresses)
{
    struct Case
    {
        std::string text;
        int expected;
    };
    const Case cases[] = {
        { "kelvbank:0", 0 },
        { "kelvbank:26", 26 },
        { "kelvbank:", -1 },
        { "kelvbank:1a", -1 },
        { "kelvbank:-3", -1 },
        { "KELVBANK:3", -1 },
        { "kelvbank: 3", -1 },
        { "kelvbank:00000000000000001", 1 },
        { "kelvbank:10000009", 10000009 },
        { "kelvbank:100000091", -1 },
        { "kelvbank:99999999999999999999", -1 },
        { "other:3", -1 },
        { "", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (banks::parsePresetUri (c.text), c.expected) << c.text;
    for (int index : { 0, 1, 9, 10, 999, 1000000, 10000009 })
        EXPECT_EQ (banks::parsePresetUri (banks::presetUri (index)), index);
    EXPECT_EQ (banks::presetUri (0), "kelvbank:0");
}

TEST (FactoryBankIndex, MenuPaths)
{
    EXPECT_EQ (banks::presetMenuPath ({ "Vexic Lead", "Lead", {}, nullptr }), "Tavlen/Lead/Vexic Lead");
    EXPECT_EQ (banks::presetMenuPath ({ "Plain", "", {}, nullptr }), "Tavlen/Plain");
}

TEST (FactoryBankIndex, BuildsOnceAndAppliesPresets)
{
    const auto kind = InstrumentKind::vayler; // no built-in bank
    EXPECT_FALSE (banks::hasFactoryBank (kind));
    EXPECT_TRUE (banks::factoryBank (InstrumentKind::synth).empty());

    banks::registerFactoryBank (kind, countedBank);
    bankBuilds = 0;
    const auto& first = banks::factoryBank (kind);
    const auto& second = banks::factoryBank (kind);
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (bankBuilds, 1);
    EXPECT_TRUE (banks::hasFactoryBank (kind));
    const auto kinds = banks::factoryBankKinds();
    EXPECT_NE (std::find (kinds.begin(), kinds.end(), kind), kinds.end());
    EXPECT_TRUE (std::is_sorted (kinds.begin(), kinds.end()));

    ChannelDef channel;
    channel.instrument = (std::uint8_t) kind;
    channel.name = "Mine";
    channel.mixer = 5;
    for (int bad : { -1, 2, 3 })
        EXPECT_FALSE (banks::applyFactoryPreset (channel, bad).has_value()) << bad;
    const auto applied = banks::applyFactoryPreset (channel, 0);
    ASSERT_TRUE (applied.has_value());
    EXPECT_EQ (applied->name, "Init");
    EXPECT_EQ (applied->instrument, (std::uint8_t) kind); // the preset cannot change the kind
    EXPECT_EQ (applied->instanceId, channel.instanceId);
    EXPECT_EQ (applied->mixer, 5);
    EXPECT_EQ (applied->pluginState, (std::vector<std::uint8_t> { 1, 2, 3 }));

    const auto made = banks::makeChannelFromBank (kind, "DO Vidori");
    ASSERT_TRUE (made.has_value());
    EXPECT_EQ (made->name, "DO Vidori");
    EXPECT_EQ (made->instrument, (std::uint8_t) kind);
    EXPECT_EQ (made->pluginState, (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_NE (made->instanceId, channel.instanceId);

    // A new builder replaces the bank; an empty bank counts as none.
    banks::registerFactoryBank (kind, emptyBank);
    EXPECT_FALSE (banks::hasFactoryBank (kind));
    EXPECT_FALSE (banks::makeChannelFromBank (kind, "x").has_value());
    banks::registerFactoryBank (kind, nullptr);
    EXPECT_FALSE (banks::hasFactoryBank (kind));
    const auto after = banks::factoryBankKinds();
    EXPECT_EQ (std::find (after.begin(), after.end(), kind), after.end());
}
} // namespace
} // namespace kelv
