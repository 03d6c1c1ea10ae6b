#include "model/ChannelDef.h"
#include "presets/banks/DrumControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kelv
{
namespace
{
ChannelDef drumChannelOf (InstrumentKind kind, size_t modelValues = 0)
{
    ChannelDef channel;
    channel.instrument = (std::uint8_t) kind;
    channel.modelParams.assign (modelValues, 0.5f);
    return channel;
}

std::vector<std::int32_t> pluckedWordsOf (const ChannelDef& channel)
{
    std::vector<std::int32_t> words;
    for (size_t i = 0; i + 4 <= channel.pluginState.size(); i += 4)
    {
        std::uint32_t w = 0;
        for (int b = 3; b >= 0; --b)
            w = (w << 8) | channel.pluginState[i + (size_t) b];
        words.push_back ((std::int32_t) w);
    }
    return words;
}
} // namespace

TEST (DrumControlTables, SizesOfTheTablesAndTheirNumberedLists)
{
    struct Row
    {
        InstrumentKind kind;
        size_t controls;
        size_t specs;
    };
    const Row rows[] = {
        { InstrumentKind::zurikick, 6, 6 },   { InstrumentKind::plucked, 5, 5 },    { InstrumentKind::rididod, 38, 38 },
        { InstrumentKind::rezuvir, 115, 685 }, { InstrumentKind::dizavuzu, 23, 23 }, { InstrumentKind::ziruredid, 36, 4320 },
        { InstrumentKind::reroza, 113, 113 },  { InstrumentKind::vayler, 26, 26 },   { InstrumentKind::synth, 0, 0 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (drumcontrols::controlsFor (row.kind).size(), row.controls) << (int) row.kind;
        const auto& specs = drumcontrols::paramSpecs (row.kind);
        EXPECT_EQ (specs.size(), row.specs) << (int) row.kind;
        EXPECT_TRUE (std::is_sorted (specs.begin(), specs.end(), [] (const auto& a, const auto& b) { return a.number < b.number; }));
        for (size_t i = 1; i < specs.size(); ++i)
            ASSERT_NE (specs[i].number, specs[i - 1].number) << (int) row.kind << " " << specs[i].name;
    }

    const auto& reroza = drumcontrols::paramSpecs (InstrumentKind::reroza);
    const auto lfo = std::find_if (reroza.begin(), reroza.end(), [] (const auto& s) { return s.number == 38; });
    ASSERT_NE (lfo, reroza.end());
    EXPECT_EQ (lfo->name, "LFO rate");
    EXPECT_EQ ((lfo + 1)->name, "Res 1 freq");
    EXPECT_EQ (reroza.back().number, 113);
    EXPECT_EQ (std::count_if (reroza.begin(), reroza.end(), [] (const auto& s) { return s.number == 78; }), 0);
}

TEST (DrumControlTables, PadsAndKeysFindTheirValueIndexes)
{
    const auto* level = drumcontrols::findControl (InstrumentKind::ziruredid, "Level");
    ASSERT_NE (level, nullptr);
    struct Row
    {
        int key;
        int index;
    };
    for (const auto& row : { Row { 60, 456 }, Row { 48, 0 }, Row { 47, 38 * 71 }, Row { 0, 38 * 24 }, Row { 119, 38 * 119 }, Row { 120, -1 }, Row { -1, -1 } })
        EXPECT_EQ (drumcontrols::valueIndex (InstrumentKind::ziruredid, *level, row.key), row.index) << row.key;

    const auto& zSpecs = drumcontrols::paramSpecs (InstrumentKind::ziruredid);
    const auto c5 = std::find_if (zSpecs.begin(), zSpecs.end(), [] (const auto& s) { return s.number == 456; });
    ASSERT_NE (c5, zSpecs.end());
    EXPECT_EQ (c5->name, "C5 Level");

    const auto* retrig = drumcontrols::findControl (InstrumentKind::rezuvir, "Mallet retrig");
    ASSERT_NE (retrig, nullptr);
    for (const auto& row : { Row { 15, 665 }, Row { 20, 665 }, Row { -3, 5 }, Row { 0, 5 } })
        EXPECT_EQ (drumcontrols::valueIndex (InstrumentKind::rezuvir, *retrig, row.key), row.index) << row.key;
    EXPECT_EQ (drumcontrols::findControl (InstrumentKind::rezuvir, "Pad 16 solo")->number, 663);
    EXPECT_EQ (drumcontrols::findControl (InstrumentKind::rezuvir, "mallet retrig"), nullptr);

    auto kit = drumChannelOf (InstrumentKind::ziruredid, 4561);
    EXPECT_EQ (drumcontrols::selectedZiruRedidKey (kit), 0); // 0.5 stored, truncated to key 0
    kit.modelParams[4560] = 72.9f;
    EXPECT_EQ (drumcontrols::selectedZiruRedidKey (kit), 72);
    kit.modelParams[4560] = 500.0f;
    EXPECT_EQ (drumcontrols::selectedZiruRedidKey (kit), 60);
    kit.modelParams[4560] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (drumcontrols::selectedZiruRedidKey (kit), 60);
    EXPECT_EQ (drumcontrols::selectedZiruRedidKey (drumChannelOf (InstrumentKind::ziruredid, 10)), 60);
    EXPECT_EQ (drumcontrols::selectedZiruRedidKey (drumChannelOf (InstrumentKind::reroza, 5000)), 0);
}

TEST (DrumControlValues, PluckStatesStartFromTheirDefaults)
{
    auto pluck = drumChannelOf (InstrumentKind::plucked);
    const auto* color = drumcontrols::findControl (InstrumentKind::plucked, "Color");
    const auto* decay = drumcontrols::findControl (InstrumentKind::plucked, "Decay");
    ASSERT_NE (color, nullptr);
    ASSERT_NE (decay, nullptr);
    EXPECT_EQ (drumcontrols::readControl (pluck, *color, 0), 64.0f);
    EXPECT_TRUE (pluck.pluginState.empty());
    EXPECT_TRUE (drumcontrols::writeControl (pluck, *decay, 100.4f, 0));
    EXPECT_EQ (pluckedWordsOf (pluck), (std::vector<std::int32_t> { 100, 64, 1, 0, 1 }));
    EXPECT_TRUE (drumcontrols::writeControl (pluck, *decay, 999.0f, 0));
    EXPECT_EQ (drumcontrols::readControl (pluck, *decay, 0), 256.0f);
    EXPECT_FALSE (drumcontrols::writeControl (pluck, *decay, std::numeric_limits<float>::quiet_NaN(), 0));
    EXPECT_FALSE (drumcontrols::writeValue (pluck, 5, 1.0f));
    EXPECT_FALSE (drumcontrols::readValue (pluck, 5).has_value());

    auto shortState = drumChannelOf (InstrumentKind::plucked);
    shortState.pluginState.assign (7, 0);
    EXPECT_FALSE (drumcontrols::readValue (shortState, 0).has_value());
    EXPECT_FALSE (drumcontrols::writeValue (shortState, 0, 1.0f));
    EXPECT_EQ (shortState.pluginState.size(), 7u);
}

TEST (DrumControlValues, ModelValuesNeverGrowAndNonFiniteValuesReadAsZero)
{
    auto reroza = drumChannelOf (InstrumentKind::reroza, 146);
    EXPECT_FALSE (drumcontrols::writeValue (reroza, 150, 0.5f));
    EXPECT_EQ (reroza.modelParams.size(), 146u);
    EXPECT_TRUE (drumcontrols::writeValue (reroza, 145, 0.25f));
    EXPECT_EQ (reroza.modelParams[145], 0.25f);
    reroza.modelParams[3] = std::numeric_limits<float>::infinity();
    EXPECT_EQ (drumcontrols::readValue (reroza, 3), 0.0f);
    EXPECT_FALSE (drumcontrols::readValue (reroza, -1).has_value());
    EXPECT_FALSE (drumcontrols::readValue (reroza, 146).has_value());

    const auto* source = drumcontrols::findControl (InstrumentKind::reroza, "Mod 2 source");
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->number, 83);
    EXPECT_TRUE (drumcontrols::writeControl (reroza, *source, 6.5f, 0));
    EXPECT_EQ (reroza.modelParams[83], 7.0f);
    EXPECT_TRUE (drumcontrols::writeControl (reroza, *source, -2.5f, 0));
    EXPECT_EQ (reroza.modelParams[83], 0.0f);

    auto synth = drumChannelOf (InstrumentKind::synth, 10);
    EXPECT_FALSE (drumcontrols::readValue (synth, 0).has_value());
    EXPECT_FALSE (drumcontrols::writeValue (synth, 0, 0.1f));

    auto rezuvir = drumChannelOf (InstrumentKind::rezuvir);
    EXPECT_FALSE (drumcontrols::readValue (rezuvir, 5).has_value());
    EXPECT_FALSE (drumcontrols::writeValue (rezuvir, 5, 1.0f));
    EXPECT_TRUE (rezuvir.pluginState.empty());
}

TEST (DrumControlValues, TheParameterRegistryReachesTheSameValuesByNumber)
{
    auto kit = drumChannelOf (InstrumentKind::ziruredid, 4561);
    ASSERT_TRUE (natives::writeParam (kit, 456, 90.4f));
    EXPECT_EQ (kit.modelParams[456], 90.0f);
    const auto* level = drumcontrols::findControl (InstrumentKind::ziruredid, "Level");
    EXPECT_EQ (drumcontrols::readControl (kit, *level, 60), 90.0f);
    EXPECT_EQ (natives::findParamSpec (InstrumentKind::ziruredid, 456)->name, "C5 Level");

    auto reroza = drumChannelOf (InstrumentKind::reroza, 146);
    ASSERT_TRUE (natives::writeParamNormalized (reroza, 83, 0.5f));
    EXPECT_EQ (reroza.modelParams[83], 4.0f);
    EXPECT_FALSE (natives::writeParam (reroza, 78, 0.5f));
}

TEST (DrumControlValues, HostileStatesAndIndexesNeverCrash)
{
    std::mt19937 random (104);
    for (const auto kind : { InstrumentKind::plucked, InstrumentKind::rezuvir, InstrumentKind::zurikick, InstrumentKind::dizavuzu,
                             InstrumentKind::vayler, InstrumentKind::ziruredid })
        for (int round = 0; round < 50; ++round)
        {
            auto channel = drumChannelOf (kind, random() % 5000);
            channel.pluginState.resize (random() % 4000);
            for (auto& b : channel.pluginState)
                b = (std::uint8_t) random();
            for (const auto& control : drumcontrols::controlsFor (kind))
            {
                const auto pad = (int) (random() % 300) - 100;
                if (const auto value = drumcontrols::readControl (channel, control, pad))
                {
                    ASSERT_TRUE (std::isfinite (*value));
                }
                drumcontrols::writeControl (channel, control, (float) (random() % 1000) - 500.0f, pad);
            }
            drumcontrols::selectedZiruRedidKey (channel);
        }
}
} // namespace kelv
