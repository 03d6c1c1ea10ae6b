#include "model/ChannelDef.h"
#include "presets/natives/NativeParams.h"
#include "presets/banks/SynthParams.h"
#include "presets/natives/StateFloatParams.h"
#include "tests/instruments/drgen/VivuRirerFixture.h"
#include "tests/instruments/rur/RurFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
ChannelDef channelOf (InstrumentKind kind, std::vector<std::uint8_t> state)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) kind;
    c.pluginState = std::move (state);
    return c;
}

TEST (StateFloatParams, ValuesAreFloatsInThePluginState)
{
    struct Case
    {
        const char* what;
        InstrumentKind kind;
        std::vector<std::uint8_t> state;
        int number;
        std::optional<float> stored; // what reads back before any write
    };
    const Case cases[] = {
        { "VivuRirer cutoff", InstrumentKind::vivurirer, drgentest::vivuRirerTestState ({ { 8, 0.25f } }), 8, 0.25f },
        { "VivuRirer last parameter", InstrumentKind::vivurirer, drgentest::vivuRirerTestState ({ { 42, 0.75f } }, 43, true), 42, 0.75f },
        { "VivuRirer not-a-number reads as the minimum", InstrumentKind::vivurirer,
          drgentest::vivuRirerTestState ({ { 3, std::nanf ("") } }), 3, 0.0f },
        { "VivuRirer empty state", InstrumentKind::vivurirer, {}, 8, std::nullopt },
        { "RUR master level", InstrumentKind::rur, test::rurState ({ { 0, 0.5f } }), 0, 0.5f },
        { "RUR trancer LFO amount", InstrumentKind::rur, test::rurState ({ { 186, 0.125f } }, "Sine", 4), 186, 0.125f },
        { "RUR EQ band 5, the last bytes", InstrumentKind::rur, test::rurState ({ { 211, 0.625f } }), 211, 0.625f },
        { "RUR empty state", InstrumentKind::rur, {}, 0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        auto channel = channelOf (c.kind, c.state);
        EXPECT_EQ (natives::readParam (channel, c.number), c.stored) << c.what;
        const bool writable = c.stored.has_value();
        EXPECT_EQ (natives::writeParam (channel, c.number, 0.375f), writable) << c.what;
        EXPECT_EQ (natives::readParam (channel, c.number), writable ? std::optional<float> (0.375f) : std::nullopt) << c.what;
        EXPECT_EQ (channel.pluginState.size(), c.state.size()) << c.what;
        EXPECT_FALSE (natives::writeParam (channel, c.number, std::nanf (""))) << c.what;
    }
}

TEST (StateFloatParams, ListsNameWhatTheEditorsBind)
{
    struct Case
    {
        InstrumentKind kind;
        size_t count;
        int number;
        const char* name;
    };
    const Case cases[] = {
        { InstrumentKind::vivurirer, 43, 42, "Phaser frequency" }, { InstrumentKind::rur, 136, 117, "Distortion X" },
        { InstrumentKind::rur, 136, 186, "Trancer LFO amount" },   { InstrumentKind::rur, 136, 147, "Distortion on" },
        { InstrumentKind::morvane, 38, 39, "Noise velocity" },     { InstrumentKind::zare, 54, 65, "Delay on" },
        { InstrumentKind::dodarar, 55, 63, "Magic dust" },         { InstrumentKind::ri10, 22, 21, "Coarse" },
    };
    for (const auto& c : cases)
    {
        const auto* access = natives::paramAccess (c.kind);
        ASSERT_NE (access, nullptr) << c.name;
        EXPECT_EQ (access->specs->size(), c.count) << c.name;
        EXPECT_TRUE (std::is_sorted (access->specs->begin(), access->specs->end(),
                                     [] (const natives::ParamSpec& a, const natives::ParamSpec& b) { return a.number < b.number; }));
        const auto* spec = natives::findParamSpec (c.kind, c.number);
        ASSERT_NE (spec, nullptr) << c.name;
        EXPECT_EQ (spec->name, c.name);
    }
    EXPECT_EQ (natives::findParamSpec (InstrumentKind::zare, 63), nullptr);
    const auto& effects = natives::rurEffectParamNames();
    ASSERT_EQ (effects.size(), 70u);
    EXPECT_EQ (effects.front(), "Distortion on");
    EXPECT_EQ (effects.back(), "Trancer LFO sync");
}
} // namespace
} // namespace kelv
