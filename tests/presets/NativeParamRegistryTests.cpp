#include "instruments/redizivo/RedIzivoState.h"
#include "model/ChannelDef.h"
#include "presets/natives/NativeParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using IK = InstrumentKind;

ChannelDef zizuzurozaChannel()
{
    ChannelDef c;
    c.instrument = (std::uint8_t) IK::zizuzuroza;
    c.pluginState.assign (428, 0);
    c.pluginState[0] = 7;
    return c;
}

ChannelDef zezadChannel()
{
    ChannelDef c;
    c.instrument = (std::uint8_t) IK::zezad;
    c.pluginState.assign (396, 0);
    std::memcpy (c.pluginState.data(), "SSRD", 4);
    const std::uint32_t length = 388;
    std::memcpy (c.pluginState.data() + 4, &length, 4);
    std::memcpy (c.pluginState.data() + 8, "DrvZ", 4);
    return c;
}

float storedFloat (const ChannelDef& c, int number)
{
    float v;
    std::memcpy (&v, c.pluginState.data() + 12 + 4 * number, 4);
    return v;
}

TEST (NativeParamRegistry, KindsWithoutParameters)
{
    for (auto kind : { IK::ziveda, IK::vuraduv, IK::synth, IK::threeosc, (IK) 200 })
    {
        EXPECT_EQ (natives::paramAccess (kind), nullptr);
        EXPECT_EQ (natives::findParamSpec (kind, 0), nullptr);
        EXPECT_EQ (natives::findParamSpecByName (kind, "Grain attack"), nullptr);
        ChannelDef c;
        c.instrument = (std::uint8_t) kind;
        EXPECT_FALSE (natives::readParam (c, 0).has_value());
        EXPECT_FALSE (natives::readParamNormalized (c, 0).has_value());
        EXPECT_FALSE (natives::writeParam (c, 0, 0.5f));
        EXPECT_FALSE (natives::writeParamNormalized (c, 0, 0.5f));
    }
}

TEST (NativeParamRegistry, ListsAreSortedAndNamedOnce)
{
    for (auto kind : { IK::zezad, IK::zevadez, IK::zizuzuroza, IK::redizivo, IK::harmova, IK::plucked, IK::morvane })
    {
        const auto* entry = natives::paramAccess (kind);
        ASSERT_NE (entry, nullptr) << (int) kind;
        const auto& specs = *entry->specs;
        ASSERT_FALSE (specs.empty());
        for (size_t i = 0; i < specs.size(); ++i)
        {
            if (i > 0)
                EXPECT_LT (specs[i - 1].number, specs[i].number);
            EXPECT_EQ (natives::findParamSpec (kind, specs[i].number), &specs[i]);
            EXPECT_EQ (natives::findParamSpecByName (kind, specs[i].name), &specs[i]) << specs[i].name;
            EXPECT_EQ (specs[i].stepFirst, 0);
            EXPECT_EQ (specs[i].stepLast, 0);
        }
    }
    EXPECT_EQ (natives::paramAccess (IK::zezad)->specs->size(), 94u);
    EXPECT_EQ (natives::paramAccess (IK::zizuzuroza)->specs->size(), 15u);
    EXPECT_EQ (natives::paramAccess (IK::zevadez)->specs->size(), 8u);
    EXPECT_EQ (natives::findParamSpec (IK::zezad, 73), nullptr);
    EXPECT_EQ (natives::findParamSpecByName (IK::zizuzuroza, "grain attack"), nullptr);
    EXPECT_EQ (natives::findParamSpecByName (IK::zizuzuroza, "Grain attack "), nullptr);
    EXPECT_EQ (natives::findParamSpecByName (IK::zizuzuroza, "Grain attack")->number, 0);
}

TEST (NativeParamRegistry, WritesAreLimitedAndRounded)
{
    struct Case
    {
        int number;
        float written, stored;
    };
    // Rurodi Zizuzuroza: 0 "Grain attack" 50..500, 3 "Wave spacing" -1000..1000, all whole.
    const Case cases[] = {
        { 3, 2.5f, 3.0f },   { 3, -2.5f, -3.0f }, { 3, 2.4999f, 2.0f },   { 3, 5000.0f, 1000.0f },
        { 3, -1e9f, -1000.0f }, { 0, 10.0f, 50.0f }, { 0, 499.6f, 500.0f },
    };
    for (const auto& c : cases)
    {
        auto channel = zizuzurozaChannel();
        ASSERT_TRUE (natives::writeParam (channel, c.number, c.written)) << c.written;
        EXPECT_EQ (natives::readParam (channel, c.number), c.stored) << c.written;
    }
    auto channel = zizuzurozaChannel();
    ASSERT_TRUE (natives::writeParamNormalized (channel, 3, 1.5f));
    EXPECT_EQ (natives::readParam (channel, 3), 1000.0f);
    EXPECT_EQ (natives::readParamNormalized (channel, 3), 1.0f);
    ASSERT_TRUE (natives::writeParamNormalized (channel, 3, -1.0f));
    EXPECT_EQ (natives::readParam (channel, 3), -1000.0f);
    EXPECT_EQ (natives::readParamNormalized (channel, 3), 0.0f);

    const auto before = channel.pluginState;
    for (float bad : { NAN, INFINITY, -INFINITY })
    {
        EXPECT_FALSE (natives::writeParam (channel, 3, bad));
        EXPECT_FALSE (natives::writeParamNormalized (channel, 3, bad));
    }
    EXPECT_FALSE (natives::writeParam (channel, 99, 1.0f));
    EXPECT_EQ (channel.pluginState, before);
}

TEST (NativeParamRegistry, ZezadFloatsRoundTrip)
{
    auto channel = zezadChannel();
    const auto& specs = *natives::paramAccess (IK::zezad)->specs;
    for (const auto& spec : specs)
        for (float position : { 0.0f, 0.25f, 0.5f, 1.0f })
        {
            ASSERT_TRUE (natives::writeParamNormalized (channel, spec.number, position)) << spec.name;
            const auto back = natives::readParamNormalized (channel, spec.number);
            ASSERT_TRUE (back.has_value());
            const float step = (spec.integer && spec.maximum > spec.minimum ? 0.5f / (spec.maximum - spec.minimum) : 0.0f) + 1e-5f;
            EXPECT_NEAR (*back, position, step) << spec.name;
        }
    // A stored value outside the range reads limited, a stored NaN as the minimum.
    const auto& first = specs.front();
    const float big = first.maximum + 100.0f, nan = NAN;
    std::memcpy (channel.pluginState.data() + 12 + 4 * first.number, &big, 4);
    EXPECT_EQ (natives::readParam (channel, first.number), first.maximum);
    std::memcpy (channel.pluginState.data() + 12 + 4 * first.number, &nan, 4);
    EXPECT_EQ (natives::readParam (channel, first.number), first.minimum);
    EXPECT_EQ (natives::readParamNormalized (channel, first.number), 0.0f);
    ASSERT_TRUE (natives::writeParam (channel, first.number, first.maximum + 1.0f));
    EXPECT_EQ (storedFloat (channel, first.number), first.maximum);
}

TEST (NativeParamRegistry, RedIzivoRows)
{
    struct Case
    {
        int number;
        std::string name;
        float maximum;
    };
    const Case cases[] = { { 0, "Osc 1 level", 65535.0f }, { 27, "Osc 1 coarse", 48.0f }, { 36, "Chorus", 1.0f },
                           { 54, "Osc 1 wave", 4.0f }, { 57, "LFO shape", 3.0f } };
    EXPECT_EQ (natives::paramAccess (IK::redizivo)->specs->size(), 58u);
    for (const auto& c : cases)
    {
        const auto* spec = natives::findParamSpec (IK::redizivo, c.number);
        ASSERT_NE (spec, nullptr) << c.name;
        EXPECT_EQ (spec->name, c.name);
        EXPECT_EQ (spec->minimum, 0.0f);
        EXPECT_EQ (spec->maximum, c.maximum);
        EXPECT_TRUE (spec->integer);
    }

    // An empty state reads as the default one and becomes it on the first write.
    ChannelDef channel;
    channel.instrument = (std::uint8_t) IK::redizivo;
    const auto defaults = redizivo::defaultState();
    EXPECT_EQ (natives::readParam (channel, 54), (float) *redizivo::stateRow (defaults, 54));
    ASSERT_TRUE (natives::writeParam (channel, 54, 3.4f));
    EXPECT_EQ (channel.pluginState.size(), defaults.size());
    EXPECT_EQ (natives::readParam (channel, 54), 3.0f);
    EXPECT_EQ (natives::readParam (channel, 27), (float) *redizivo::stateRow (defaults, 27));

    channel.pluginState = { 1, 2, 3 };
    EXPECT_FALSE (natives::readParam (channel, 54).has_value());
    EXPECT_FALSE (natives::writeParam (channel, 54, 1.0f));
    EXPECT_EQ (channel.pluginState, (std::vector<std::uint8_t> { 1, 2, 3 }));
}

TEST (NativeParamRegistry, ZadodezoModelParameters)
{
    struct Case
    {
        int number;
        std::string name;
        float minimum, maximum;
    };
    const Case cases[] = { { 0, "Phase randomness", -1000.0f, 1000.0f }, { 54, "Filter frequency", 0.0f, 8192.0f },
                           { 65, "Unison order", 1.0f, 9.0f },            { 103, "Compression type", 0.0f, 4.0f },
                           { 106, "High quality", 0.0f, 1.0f } };
    EXPECT_EQ (natives::paramAccess (IK::harmova)->specs->size(), 107u);
    for (const auto& c : cases)
    {
        const auto* spec = natives::findParamSpecByName (IK::harmova, c.name);
        ASSERT_NE (spec, nullptr) << c.name;
        EXPECT_EQ (spec->number, c.number);
        EXPECT_EQ (spec->minimum, c.minimum);
        EXPECT_EQ (spec->maximum, c.maximum);
    }

    ChannelDef channel;
    channel.instrument = (std::uint8_t) IK::harmova;
    channel.modelParams.assign (1155, 0.0f);
    EXPECT_FALSE (natives::readParam (channel, 0).has_value());
    EXPECT_FALSE (natives::writeParam (channel, 0, 1.0f));
    channel.modelParams.assign (1156 + 20, 0.0f); // compression data may follow the parameters
    channel.modelParams[38] = NAN;
    EXPECT_EQ (natives::readParam (channel, 38), -2400.0f);
    ASSERT_TRUE (natives::writeParam (channel, 0, -2.5f));
    EXPECT_EQ (channel.modelParams[0], -3.0f);
    ASSERT_TRUE (natives::writeParamNormalized (channel, 65, 0.5f));
    EXPECT_EQ (channel.modelParams[65], 5.0f);
    EXPECT_EQ (channel.modelParams.size(), 1176u);
}

TEST (NativeParamRegistry, ZavuvovFields)
{
    ChannelDef channel;
    channel.instrument = (std::uint8_t) IK::plucked;
    const float defaults[] = { 128.0f, 64.0f, 1.0f, 0.0f, 1.0f };
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ (natives::readParam (channel, n), defaults[n]) << n;
    EXPECT_FALSE (natives::findParamSpec (IK::plucked, 5));
    ASSERT_TRUE (natives::writeParam (channel, 0, 99.5f));
    EXPECT_EQ (channel.pluginState.size(), 20u); // the defaults are filled in first
    EXPECT_EQ (natives::readParam (channel, 0), 100.0f);
    EXPECT_EQ (natives::readParam (channel, 1), 64.0f);
    channel.pluginState.resize (19);
    EXPECT_FALSE (natives::readParam (channel, 0).has_value());
    EXPECT_FALSE (natives::writeParam (channel, 0, 1.0f));
}

TEST (NativeParamRegistry, DamagedStatesReadNothingAndRefuseWrites)
{
    std::mt19937 rng (47);
    auto redIzivo = zizuzurozaChannel();
    redIzivo.instrument = (std::uint8_t) IK::redizivo;
    redIzivo.pluginState = redizivo::defaultState();
    const std::vector<ChannelDef> goods { zizuzurozaChannel(), zezadChannel(), redIzivo };
    for (int round = 0; round < 400; ++round)
    {
        auto channel = goods[(size_t) round % goods.size()];
        if (round % 3 == 0)
            channel.instrument = (std::uint8_t) IK::zevadez;
        auto& bytes = channel.pluginState;
        for (int k = 0; k < 4; ++k)
            bytes[rng() % bytes.size()] = (std::uint8_t) rng();
        if (round % 2 == 1)
            bytes.resize (1 + rng() % bytes.size()); // an empty RedIzivo state would read as the default
        const auto kind = (IK) channel.instrument;
        for (const auto& spec : *natives::paramAccess (kind)->specs)
        {
            const auto value = natives::readParam (channel, spec.number);
            if (value)
            {
                EXPECT_TRUE (std::isfinite (*value));
                EXPECT_GE (*value, spec.minimum);
                EXPECT_LE (*value, spec.maximum);
            }
            const auto before = bytes;
            const bool wrote = natives::writeParamNormalized (channel, spec.number, 0.5f);
            if (! wrote)
                ASSERT_EQ (bytes, before) << round << " " << spec.name;
            EXPECT_EQ (bytes.size(), before.size());
        }
    }
}
} // namespace
} // namespace kelv
