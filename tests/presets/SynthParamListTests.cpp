#include "model/ChannelDef.h"
#include "presets/banks/SynthParams.h"
#include "presets/natives/NativeParams.h"
#include "tests/instruments/drgen/VivuRirerFixture.h"
#include "tests/instruments/rur/RurFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelv
{
namespace
{
using IK = InstrumentKind;

TEST (SynthParamLists, NamesNumbersAndRanges)
{
    struct Case
    {
        IK kind;
        size_t count;
        int number;
        const char* name;
        float minimum, maximum;
        bool stepped;
    };
    const Case cases[] = {
        { IK::ri10, 22, 0, "Attack", 0, 65536, true },
        { IK::ri10, 22, 11, "Waveform", 0, 65536, true },
        { IK::ri10, 22, 20, "Mod 2 velocity", 0, 65536, true },
        { IK::ri10, 22, 21, "Coarse", -3, 3, true },
        { IK::vivurirer, 43, 0, "Voices mode", 0, 1, false },
        { IK::vivurirer, 43, 25, "Distortion on", 0, 1, false },
        { IK::vivurirer, 43, 42, "Phaser frequency", 0, 1, false },
        { IK::rur, 136, 0, "Master level", 0, 1, false },
        { IK::rur, 136, 60, "Osc 3 detune", 0, 1, false },
        { IK::rur, 136, 117, "Distortion X", 0, 1, false },
        { IK::rur, 136, 150, "Phaser on", 0, 1, false },
        { IK::rur, 136, 186, "Trancer LFO amount", 0, 1, false },
        { IK::rur, 136, 211, "EQ band 5", 0, 1, false },
        { IK::harmova, 107, 0, "Phase randomness", -1000, 1000, true },
        { IK::harmova, 107, 54, "Filter frequency", 0, 8192, true },
        { IK::harmova, 107, 65, "Unison order", 1, 9, true },
        { IK::harmova, 107, 106, "High quality", 0, 1, true },
        { IK::redizivo, 58, 0, "Osc 1 level", 0, 65535, true },
        { IK::redizivo, 58, 27, "Osc 1 coarse", 0, 48, true },
        { IK::redizivo, 58, 57, "LFO shape", 0, 3, true },
        { IK::morvane, 38, 38, "Noise mute", 0, 1, true },
        { IK::morvane, 38, 39, "Noise velocity", 0, 1, false },
    };
    for (const auto& c : cases)
    {
        const auto* entry = natives::paramAccess (c.kind);
        ASSERT_NE (entry, nullptr) << (int) c.kind;
        EXPECT_EQ (entry->specs->size(), c.count);
        const auto* spec = natives::findParamSpec (c.kind, c.number);
        ASSERT_NE (spec, nullptr) << c.name;
        EXPECT_EQ (spec->name, c.name);
        EXPECT_EQ (spec->minimum, c.minimum) << c.name;
        EXPECT_EQ (spec->maximum, c.maximum) << c.name;
        EXPECT_EQ (spec->integer, c.stepped) << c.name;
    }
    for (const auto kind : { IK::ri10, IK::vivurirer, IK::rur })
    {
        const auto& specs = *natives::paramAccess (kind)->specs;
        EXPECT_TRUE (std::is_sorted (specs.begin(), specs.end(), [] (const auto& a, const auto& b) { return a.number <= b.number; }));
    }
    for (const int gap : { 3, 9, 61, 116, 187, 204, 212 })
        EXPECT_EQ (natives::findParamSpec (IK::rur, gap), nullptr) << gap;
    int negative = 0;
    for (const auto& spec : ri10::paramSpecs())
        negative += spec.minimum < 0 ? 1 : 0;
    EXPECT_EQ (negative, 1);
}

TEST (SynthParamLists, Ri10ReadsAndWritesWholeValues)
{
    ChannelDef channel;
    channel.instrument = (std::uint8_t) IK::ri10;
    channel.pluginState.assign (92, 0);
    EXPECT_TRUE (natives::writeParam (channel, 3, 1234.5f));
    EXPECT_EQ (natives::readParam (channel, 3), 1235.0f);
    EXPECT_TRUE (natives::writeParam (channel, 21, -7.0f));
    EXPECT_EQ (natives::readParam (channel, 21), -3.0f);
    EXPECT_TRUE (natives::writeParamNormalized (channel, 21, 1.0f));
    EXPECT_EQ (natives::readParam (channel, 21), 3.0f);
    EXPECT_TRUE (natives::writeParamNormalized (channel, 0, 0.5f));
    EXPECT_EQ (natives::readParam (channel, 0), 32768.0f);

    channel.pluginState.resize (91);
    EXPECT_FALSE (natives::readParam (channel, 0));
    EXPECT_FALSE (natives::writeParam (channel, 0, 1.0f));
}

TEST (SynthParamLists, FloatStatesRoundTripInPlace)
{
    struct Case
    {
        IK kind;
        std::vector<std::uint8_t> state;
        int number;
    };
    const Case cases[] = {
        { IK::vivurirer, drgentest::vivuRirerTestState ({}), 42 },
        { IK::vivurirer, drgentest::vivuRirerTestState ({}), 8 },
        { IK::rur, test::rurState (test::rurPlainPatch()), 0 },
        { IK::rur, test::rurState (test::rurPlainPatch()), 186 },
        { IK::rur, test::rurState (test::rurPlainPatch(), "Sine", 4), 211 },
    };
    for (const auto& c : cases)
    {
        ChannelDef channel;
        channel.instrument = (std::uint8_t) c.kind;
        channel.pluginState = c.state;
        const auto size = channel.pluginState.size();
        EXPECT_TRUE (natives::writeParam (channel, c.number, 0.375f)) << c.number;
        EXPECT_EQ (natives::readParam (channel, c.number), 0.375f) << c.number;
        EXPECT_TRUE (natives::writeParam (channel, c.number, 2.0f));
        EXPECT_EQ (natives::readParam (channel, c.number), 1.0f);
        EXPECT_EQ (channel.pluginState.size(), size);

        // A stored NaN reads as the minimum.
        const auto* entry = natives::paramAccess (c.kind);
        EXPECT_TRUE (entry->write (channel, *natives::findParamSpec (c.kind, c.number), std::numeric_limits<float>::quiet_NaN()));
        EXPECT_EQ (natives::readParam (channel, c.number), 0.0f);
    }

    // A state too short for the last parameter reads nothing and refuses the write.
    ChannelDef shortState;
    shortState.instrument = (std::uint8_t) IK::vivurirer;
    shortState.pluginState = drgentest::vivuRirerTestState ({}, 42);
    EXPECT_FALSE (natives::readParam (shortState, 42));
    const auto before = shortState.pluginState;
    EXPECT_FALSE (natives::writeParam (shortState, 42, 0.5f));
    EXPECT_EQ (shortState.pluginState, before);
}
} // namespace
} // namespace kelv
