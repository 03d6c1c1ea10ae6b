#include "instruments/zizuzuroza/ZizuzurozaState.h"
#include "presets/banks/GranularBank.h"
#include "tests/instruments/InstrumentFixtures.h"
#include "tests/presets/BankTestHelpers.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace zizuzuroza;

ChannelDef grains (const std::string& preset) { return banktest::applied (InstrumentKind::zizuzuroza, preset); }

TEST (GranularBank, TwelvePresetsWithTheirValues)
{
    const auto& bank = banks::factoryBank (InstrumentKind::zizuzuroza);
    ASSERT_EQ (bank.size(), 12u);
    EXPECT_EQ (bank[0].name, "Init Grains");
    EXPECT_EQ (bank[2].tags, (std::vector<std::string> { "half speed" }));
    EXPECT_EQ (bank[11].name, "Slice Player");

    const auto init = grains ("Init Grains").pluginState;
    EXPECT_EQ (init, defaultState());
    EXPECT_EQ (init.size(), 428u);

    struct Case
    {
        const char* preset;
        std::vector<int> params; // all twelve
        std::vector<int> choices;
    };
    const Case cases[] = {
        { "Init Grains", { 204, 50, 611, 611, 0, 180, 0, 0, 0, 0, 0, 228 }, { 0, 0, 0 } },
        { "Frozen Pad", { 500, 300, 350, 40, 0, 180, 60, 48, 1, 1, 0, 228 }, { 0, 0, 0 } },
        { "Backwards", { 300, 120, 611, -611, 0, 180, 0, 16, 1, 0, 4000, 228 }, { 0, 0, 0 } },
        { "Shimmer Cloud", { 440, 200, 300, 220, 160, 40, 200, 64, 1, 0, 0, 228 }, { 0, 0, 0 } },
        { "Key Scrub", { 220, 100, 400, 60, 0, 180, 0, 20, 1, 0, 0, 228 }, { 0, 1, 0 } },
        { "Slice Player", { 60, 60, 611, 611, 0, 180, 0, 0, 0, 0, 0, 320 }, { 2, 3, 0 } },
    };
    for (const auto& c : cases)
    {
        // Applied over another preset, nothing of that one survives.
        auto channel = grains ("Grain Spray");
        for (const auto& p : bank)
            if (p.name == c.preset)
                p.apply (channel);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (param (channel.pluginState, i), c.params[(size_t) i]) << c.preset << " " << i;
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ (choice (channel.pluginState, w), c.choices[(size_t) w]) << c.preset << " " << w;
    }
}

TEST (GranularBank, KeepsTheRestOfTheChannel)
{
    ChannelDef channel;
    channel.instrument = (std::uint8_t) InstrumentKind::zizuzuroza;
    channel.pluginState = defaultState();
    for (size_t i = 64; i < channel.pluginState.size(); ++i)
        channel.pluginState[i] = (std::uint8_t) (i * 7);
    channel.modelParams = { 3.0f };
    channel.sample = "loop.wav";
    const auto before = channel;
    const auto& bank = banks::factoryBank (InstrumentKind::zizuzuroza);
    for (const auto& preset : bank)
    {
        auto copy = before;
        preset.apply (copy);
        ASSERT_EQ (copy.pluginState.size(), 428u);
        EXPECT_TRUE (std::equal (copy.pluginState.begin() + 64, copy.pluginState.end(), before.pluginState.begin() + 64)) << preset.name;
        EXPECT_EQ (copy.modelParams, before.modelParams);
        EXPECT_EQ (copy.sample, before.sample);
        auto twice = copy;
        preset.apply (twice);
        EXPECT_EQ (twice.pluginState, copy.pluginState);
    }

    // Bytes of another instrument give the default state with the preset's values.
    ChannelDef foreign;
    foreign.pluginState = { 'S', 'S', 'R', 'D', 1, 2, 3 };
    bank[1].apply (foreign);
    EXPECT_EQ (param (foreign.pluginState, 0), 380);
    EXPECT_EQ (param (foreign.pluginState, 11), 228);
}

TEST (GranularBank, PresetsPlayASample)
{
    const auto sample = test::sineSample (220.0, 44100);
    for (const char* name : { "Init Grains", "Smooth Stretch", "Frozen Pad", "Backwards", "Grain Spray" })
    {
        const double level = banktest::noteLevel (grains (name), 60, 44100.0, 512, sample);
        EXPECT_TRUE (std::isfinite (level)) << name;
        EXPECT_GT (level, 1e-3) << name;
    }
}
} // namespace
} // namespace kelv
