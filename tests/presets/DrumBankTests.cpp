#include "instruments/PluckedState.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "instruments/rezuvir/RezuvirState.h"
#include "instruments/ziruredid/ZiruRedidPatches.h"
#include "presets/banks/DrumBanks.h"
#include "presets/banks/DrumControls.h"
#include "presets/banks/ModelChannel.h"
#include "presets/natives/FactoryBanks.h"
#include "tests/presets/BankTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using banktest::applied;

TEST (DrumBanks, CountsNamesCategoriesAndTags)
{
    struct Case
    {
        InstrumentKind kind;
        size_t count;
        std::vector<std::string> names; // from the first preset on
        std::string lastName, lastCategory;
        std::vector<std::string> lastTags;
    };
    const Case cases[] = {
        { InstrumentKind::zurikick, 16, { "Init", "Deep 808", "Punchy House", "Tight Techno" }, "Laser Zap", "FX", { "fx", "kick", "analog" } },
        { InstrumentKind::plucked, 12, { "Init", "Nylon", "Bright Steel", "Harp", "Koto" }, "Noise Burst", "FX", { "fx", "string", "pluck" } },
        { InstrumentKind::rididod, 17, { "Init", "Round Kick", "Deep Floor", "Low Tom" }, "Laser Tom", "FX", { "fx", "drum", "physical" } },
        { InstrumentKind::reroza, 16, { "Init", "Nylon Strings", "Steel Pluck" }, "Resonant Chimes", "FX", { "fx", "string", "physical" } },
        { InstrumentKind::rezuvir, 3, { "Acoustic Mesh", "Hand Percussion", "Industrial" }, "Industrial", "Kit", { "kit", "kit", "physical" } },
        { InstrumentKind::ziruredid, 2, { "Analog Kit", "Deep Electro" }, "Deep Electro", "Kit", { "kit", "kit", "analog" } },
    };
    for (const auto& c : cases)
    {
        const auto& bank = banks::factoryBank (c.kind);
        ASSERT_EQ (bank.size(), c.count) << (int) c.kind;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ (bank[i].name, c.names[i]);
        EXPECT_EQ (bank.back().name, c.lastName);
        EXPECT_EQ (bank.back().category, c.lastCategory);
        EXPECT_EQ (bank.back().tags, c.lastTags);
        EXPECT_EQ (banks::presetMenuPath (bank.back()), "Tavlen/" + c.lastCategory + "/" + c.lastName);
    }
    EXPECT_EQ (banks::factoryBank (InstrumentKind::zurikick)[0].tags, (std::vector<std::string> { "kick", "kick", "analog" }));
}

TEST (DrumBanks, KickAndPluckStatesReadBackThroughTheirEngines)
{
    struct Case
    {
        const char* name;
        std::int32_t values[6];
    };
    const Case kicks[] = {
        { "Init", { 0, -600, 64, 128, 32, 0 } },
        { "Deep 808", { -1200, -850, 110, 200, 0, 0 } },
        { "Gabber", { 900, -500, 60, 160, 64, 128 } },
        { "Laser Zap", { 3000, -1200, 170, 110, 0, 0 } },
    };
    for (const auto& c : kicks)
    {
        const auto channel = applied (InstrumentKind::zurikick, c.name);
        ASSERT_TRUE (isZuriKickState (channel.pluginState)) << c.name;
        EXPECT_EQ (channel.pluginState.size(), 28u);
        EXPECT_TRUE (channel.modelParams.empty());
        for (unsigned i = 0; i < 6; ++i)
            EXPECT_EQ (zuriKickParam (channel.pluginState, i), c.values[i]) << c.name << " " << i;
    }
    const Case plucks[] = {
        { "Init", { 128, 64, 1, 0, 1 } },
        { "Muted Pick", { 60, 50, 1, 1, 0 } },
        { "Dark Bass", { 140, 15, 0, 0, 0 } },
        { "Noise Burst", { 30, 128, 0, 1, 1 } },
    };
    for (const auto& c : plucks)
    {
        const auto channel = applied (InstrumentKind::plucked, c.name);
        ASSERT_EQ (channel.pluginState.size(), 20u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (plucked::readField (channel.pluginState, i), (double) c.values[i]) << c.name << " " << i;
    }
}

TEST (DrumBanks, ModelParameterPresetsHoldTheirValues)
{
    struct Case
    {
        InstrumentKind kind;
        const char* name;
        size_t size;
        std::vector<std::pair<int, float>> values;
    };
    const Case cases[] = {
        { InstrumentKind::rididod, "Init", 38, { { 2, 0.88f }, { 12, 0.05f }, { 17, 0 }, { 28, 0.4f }, { 30, 1 }, { 34, 1 }, { 37, 0 } } },
        { InstrumentKind::rididod, "Tabla Ring", 38, { { 3, 0.45f }, { 21, 0.62f }, { 23, 0.4f }, { 28, 0.6f }, { 2, 0.88f } } },
        { InstrumentKind::rididod, "Laser Tom", 38, { { 4, 0 }, { 15, 0.75f }, { 17, 0.8f }, { 3, 0.4f } } },
        { InstrumentKind::reroza, "Init", 146, { { 0, 0.848437f }, { 29, 0.8f }, { 31, 0.4f }, { 79, 6 }, { 83, 4 }, { 86, 3 }, { 89, 0 }, { 113, 0.5f }, { 145, 0 } } },
        { InstrumentKind::reroza, "Bowed Air", 146, { { 0, 0.726562f }, { 90, 5 }, { 87, 2 }, { 111, 3 }, { 79, 6 } } },
        { InstrumentKind::reroza, "Echo Pluck", 146, { { 63, 1 }, { 112, 3 }, { 111, 2 } } },
    };
    for (const auto& c : cases)
    {
        const auto channel = applied (c.kind, c.name);
        ASSERT_EQ (channel.modelParams.size(), c.size) << c.name;
        EXPECT_TRUE (channel.pluginState.empty());
        for (const auto& [index, value] : c.values)
            EXPECT_FLOAT_EQ (channel.modelParams[(size_t) index], value) << c.name << " " << index;
    }
}

TEST (DrumBanks, RezuvirKitsReadBackPadByPad)
{
    const auto channel = applied (InstrumentKind::rezuvir, "Hand Percussion");
    RezuvirState state;
    ASSERT_TRUE (parseRezuvirState (channel.pluginState, state));
    EXPECT_EQ (channel.pluginState.size(), 21644u);
    EXPECT_EQ (rezuvirKitName (channel.pluginState), "Hand Percussion");
    const auto conga = applied (InstrumentKind::rididod, "Conga").modelParams;
    EXPECT_FLOAT_EQ (state.params[0], 0.6f);  // pad 0 level
    EXPECT_FLOAT_EQ (state.params[1], 0.4f);  // pan
    EXPECT_FLOAT_EQ (state.params[4], 43.0f); // note
    for (size_t v = 0; v < 38; ++v)
        EXPECT_FLOAT_EQ (state.params[5 + v], conga[v]) << v;
    EXPECT_FLOAT_EQ (state.params[7 * 44 + 4], 49.0f);
    for (int pad = 8; pad < 16; ++pad)
        for (int v = 0; v < 44; ++v)
            EXPECT_EQ (state.params[(size_t) (pad * 44 + v)], v == 1 ? 0.5f : 0.0f) << pad << " " << v;
    EXPECT_FLOAT_EQ (state.params[705], 0.38f);
    EXPECT_FLOAT_EQ (state.params[716], 1.0f);
    EXPECT_FLOAT_EQ (state.params[717], 0.3f);
}

TEST (DrumBanks, ZiruRedidKitsSpreadOverTheKeyboard)
{
    const auto channel = applied (InstrumentKind::ziruredid, "Analog Kit");
    ASSERT_EQ (channel.modelParams.size(), 4562u);
    EXPECT_EQ (channel.modelParams[4560], 48.0f);
    EXPECT_EQ (channel.modelParams[4561], 4.0f);
    std::vector<std::int32_t> block (ziruRedidBlockSize);
    ziruRedidBlockFromModel (channel.modelParams, block.data());
    auto slotValue = [&] (int key, int v) { return block[(size_t) (ziruRedidSlotOf (key) * 38 + v)]; };
    struct Case
    {
        int key, level, osc1Freq;
    };
    const Case cases[] = { { 48, 128, 170 }, { 60, 128, 170 }, { 36, 128, 170 }, { 50, 128, 330 }, { 57, 128, 575 },
                           { 49, 0, 500 },   { 58, 0, 500 },   { 59, 0, 500 },   { 119, 0, 500 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (slotValue (c.key, 0), c.level) << c.key;
        EXPECT_EQ (slotValue (c.key, 4), c.osc1Freq) << c.key;
    }
    EXPECT_EQ (slotValue (57, 33), 60); // the last pad's ring mod
    EXPECT_EQ (slotValue (49, 35), 50); // an empty key keeps the default send
}

TEST (ModelChannel, RejectsWhatItCannotRead)
{
    struct Case
    {
        const char* engine;
        size_t count;
        bool accepted;
    };
    const Case cases[] = {
        { "reroza", 113, false }, { "reroza", 120, true },    { "plucked", 4, false },    { "plucked", 5, true },
        { "rididod", 37, false }, { "rididod", 38, true },    { "rezuvir", 40, false },   { "rezuvir", 82, true },
        { "rezuvir", 0, false },  { "zurikick", 5, false },   { "zurikick", 6, true },    { "ziruredid", 40, false },
        { "ziruredid", 78, true }, { "Reroza", 120, false },   { "ZuriKick", 6, false },   { "synth", 100, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (banks::modelChannel (c.engine, std::vector<float> (c.count, 1.0f), "").has_value(), c.accepted) << c.engine << " " << c.count;

    auto reroza = banks::modelChannel ("reroza", std::vector<float> (120, 0.25f), "");
    ASSERT_TRUE (reroza);
    EXPECT_EQ (reroza->modelParams.size(), 146u);
    EXPECT_EQ (reroza->modelParams[113], 0.25f);
    EXPECT_EQ (reroza->modelParams[114], 0.0f);
    EXPECT_EQ (reroza->instrument, (std::uint8_t) InstrumentKind::reroza);

    // A preset replaces both fields, so a state-byte engine leaves no model values behind.
    ChannelDef channel;
    channel.pluginState = { 1, 2, 3 };
    channel.modelParams = { 4.0f };
    banks::factoryBank (InstrumentKind::plucked)[0].apply (channel);
    EXPECT_TRUE (channel.modelParams.empty());
    EXPECT_EQ (channel.pluginState.size(), 20u);
}

TEST (ModelChannel, ConvertsValuesAsTheEnginesExpectThem)
{
    auto plucked = banks::modelChannel ("plucked", { 2.9f, -2.9f, 1, 0, 1 }, "");
    ASSERT_TRUE (plucked);
    EXPECT_EQ (plucked::readField (plucked->pluginState, 0), 2.0);
    EXPECT_EQ (plucked::readField (plucked->pluginState, 1), -2.0);

    // Seventeen pads keep sixteen; the name is cut to 255 bytes.
    std::vector<float> pads (17 * 41, 0.0f);
    for (int p = 0; p < 17; ++p)
        pads[(size_t) (p * 41)] = (float) (30 + p);
    auto kit = banks::modelChannel ("rezuvir", pads, std::string (300, 'k'));
    ASSERT_TRUE (kit);
    RezuvirState state;
    ASSERT_TRUE (parseRezuvirState (kit->pluginState, state));
    EXPECT_EQ (state.params[15 * 44 + 4], 45.0f);
    EXPECT_EQ (rezuvirKitName (kit->pluginState), std::string (255, 'k'));
    auto unnamed = banks::modelChannel ("rezuvir", std::vector<float> (41, 0.0f), "");
    EXPECT_EQ (rezuvirKitName (unnamed->pluginState), "Tavlen");

    std::vector<float> pad (39, 0.0f);
    pad[0] = 50.7f;
    pad[1] = 2.5f;
    pad[2] = -2.5f;
    auto keys = banks::modelChannel ("ziruredid", pad, "");
    ASSERT_TRUE (keys);
    const auto slot = (size_t) ziruRedidSlotOf (50) * 38;
    EXPECT_EQ (keys->modelParams[slot], 3.0f);
    EXPECT_EQ (keys->modelParams[slot + 1], -3.0f);
    EXPECT_EQ (keys->modelParams[4560], 50.0f);

    // A pad past the last key has no slot of its own but still fills its pitch class.
    pad[0] = 130.0f;
    auto high = banks::modelChannel ("ziruredid", pad, "");
    EXPECT_EQ (high->modelParams[4560], 60.0f);
    EXPECT_EQ (high->modelParams[(size_t) ziruRedidSlotOf (58) * 38], 3.0f);
    EXPECT_EQ (high->modelParams[(size_t) ziruRedidSlotOf (59) * 38], 0.0f);
}

TEST (DrumBanks, NewChannelsStartFromTheFirstPreset)
{
    for (const auto kind : { InstrumentKind::zurikick, InstrumentKind::plucked, InstrumentKind::rididod, InstrumentKind::reroza,
                             InstrumentKind::rezuvir, InstrumentKind::ziruredid })
    {
        auto channel = banks::makeChannelFromBank (kind, "New");
        ASSERT_TRUE (channel) << (int) kind;
        EXPECT_EQ (channel->name, "New");
        EXPECT_EQ (channel->instrument, (std::uint8_t) kind);
        ChannelDef first;
        banks::factoryBank (kind)[0].apply (first);
        EXPECT_EQ (channel->pluginState, first.pluginState);
        EXPECT_EQ (channel->modelParams, first.modelParams);
    }

    ChannelDef mine;
    mine.instrument = (std::uint8_t) InstrumentKind::rididod;
    mine.name = "Mine";
    mine.mixer = 7;
    auto loaded = banks::applyFactoryPreset (mine, 5);
    ASSERT_TRUE (loaded);
    EXPECT_EQ (loaded->name, "Body Snare");
    EXPECT_EQ (loaded->mixer, 7);
    EXPECT_EQ (loaded->instrument, (std::uint8_t) InstrumentKind::rididod);
}

TEST (DrumBanks, PresetsSound)
{
    struct Case
    {
        InstrumentKind kind;
        const char* name;
        int key;
    };
    const Case cases[] = {
        { InstrumentKind::zurikick, "Deep 808", 48 },       { InstrumentKind::zurikick, "Laser Zap", 60 },
        { InstrumentKind::plucked, "Nylon", 60 },           { InstrumentKind::plucked, "Dark Bass", 40 },
        { InstrumentKind::rididod, "Round Kick", 48 },      { InstrumentKind::rididod, "Closed Hat", 60 },
        { InstrumentKind::reroza, "Steel Pluck", 60 },      { InstrumentKind::reroza, "Music Box", 72 },
        { InstrumentKind::rezuvir, "Acoustic Mesh", 36 },   { InstrumentKind::rezuvir, "Industrial", 38 },
    };
    for (const auto& [rate, block] : { std::pair { 44100.0, 256 }, std::pair { 48000.0, 100 } })
        for (const auto& c : cases)
        {
            const double level = banktest::noteLevel (applied (c.kind, c.name), c.key, rate, block);
            EXPECT_TRUE (std::isfinite (level)) << c.name;
            EXPECT_GT (level, 1e-3) << c.name << " at " << rate;
        }
}
} // namespace
} // namespace kelv
