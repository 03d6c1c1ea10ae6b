#include "instruments/additive/harmova/HarmovaPatch.h"
#include "presets/banks/HarmovaBank.h"
#include "presets/natives/NativeParams.h"
#include "tests/presets/BankTestHelpers.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
ChannelDef zadodezo (const std::string& preset) { return banktest::applied (InstrumentKind::harmova, preset); }

TEST (HarmovaBank, TwentyOnePresetsInOrder)
{
    const auto& bank = banks::factoryBank (InstrumentKind::harmova);
    ASSERT_EQ (bank.size(), 21u);
    const std::pair<size_t, const char*> names[] = { { 0, "Init Saw" }, { 1, "Round Sub Bass" }, { 5, "Supersaw Lead" },
                                                     { 11, "Shimmer Mask" }, { 17, "Drawbar Organ" }, { 20, "Grit Riser" } };
    for (const auto& [index, name] : names)
        EXPECT_EQ (bank[index].name, name);
    EXPECT_EQ (bank[10].tags, (std::vector<std::string> { "harmonizer", "bright", "wide" }));
    EXPECT_EQ (bank[0].category, "Init");
    EXPECT_EQ (bank[19].category, "FX");
}

TEST (HarmovaBank, AssignmentsOverTheDefaults)
{
    EXPECT_EQ (zadodezo ("Init Saw").modelParams, harmovaDefaultParams());
    struct Case
    {
        const char* preset;
        std::vector<std::pair<int, float>> values;
    };
    const Case cases[] = {
        { "Round Sub Bass", { { 2, 900 }, { 54, 2600 }, { 56, 600 }, { 52, 300 }, { 49, 260 }, { 44, 1 }, { 43, 1 }, { 45, 300 }, { 28, 180 }, { 36, 900 }, { 37, 1 }, { 65, 1 } } },
        { "Supersaw Lead", { { 65, 7 }, { 67, 150 }, { 54, 6400 }, { 41, 120 }, { 90, 1 }, { 94, 350 }, { 95, 144 }, { 36, 1100 }, { 89, 3000 } } },
        { "Shimmer Mask", { { 11, 1000 }, { 12, 300 }, { 21, 500 }, { 22, 100 }, { 23, 900 }, { 24, 500 }, { 97, 420 }, { 36, 715 }, { 54, 8192 } } },
        { "Drawbar Organ", { { 11, 1000 }, { 20, 80 }, { 22, 60 }, { 36, 390 }, { 90, 9 }, { 96, 6 }, { 97, 220 } } },
        { "Noise Wind", { { 101, 8 } } },
        { "Phaser Choir", { { 102, 1 } } },
    };
    for (const auto& c : cases)
    {
        const auto channel = zadodezo (c.preset);
        ASSERT_EQ (channel.modelParams.size(), 1156u);
        for (const auto& [number, value] : c.values)
            EXPECT_EQ (natives::readParam (channel, number), value) << c.preset << " " << number;
    }
    for (const char* name : { "Square Growl", "Glide Mono Lead", "Hollow Square Lead", "Dark Drone", "Soft Mallet", "Tine Keys" })
    {
        const auto color = natives::readParam (zadodezo (name), 104);
        EXPECT_TRUE (color && *color >= 1 && *color <= 7) << name;
    }
}

TEST (HarmovaBank, EveryPresetStaysInRangeReplacesTheLastAndPlays)
{
    const auto& specs = *natives::paramAccess (InstrumentKind::harmova)->specs;
    const auto defaults = harmovaDefaultParams();
    for (const auto& preset : banks::factoryBank (InstrumentKind::harmova))
    {
        ChannelDef channel = zadodezo ("Round Sub Bass");
        channel.name = "Mine";
        channel.pluginState = { 9 };
        preset.apply (channel);
        ASSERT_EQ (channel.modelParams.size(), 1156u) << preset.name;
        EXPECT_EQ (channel.name, "Mine");
        EXPECT_EQ (channel.pluginState.size(), 1u);
        for (const auto& spec : specs)
        {
            const float v = channel.modelParams[(size_t) spec.number];
            EXPECT_TRUE (v >= spec.minimum && v <= spec.maximum) << preset.name << " " << spec.name << " " << v;
        }
        for (size_t i = 107; i < defaults.size(); ++i)
            ASSERT_EQ (channel.modelParams[i], defaults[i]) << preset.name << " " << i;
    }
    // Nothing of the earlier preset survives.
    ChannelDef channel = zadodezo ("Round Sub Bass");
    banks::factoryBank (InstrumentKind::harmova)[0].apply (channel);
    EXPECT_EQ (channel.modelParams, defaults);

    for (const char* name : { "Init Saw", "Round Sub Bass", "Velvet Pad", "Glass Pluck", "Drawbar Organ" })
    {
        const double level = banktest::noteLevel (zadodezo (name), 60, 48000.0, 128);
        EXPECT_TRUE (std::isfinite (level)) << name;
        EXPECT_GT (level, 1e-3) << name;
    }
}
} // namespace
} // namespace kelv
