#include "instruments/GeneratorCreators.h"
#include "instruments/vexic/VexicState.h"
#include "presets/banks/VexicBank.h"
#include "presets/natives/FactoryBanks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
float floatAt (const std::vector<std::uint8_t>& state, size_t at)
{
    float v;
    std::memcpy (&v, state.data() + at, 4);
    return v;
}

float paramOf (const std::vector<std::uint8_t>& state, int i) { return floatAt (state, vexic::paramsOffset + 4 * (size_t) i); }

std::vector<std::uint8_t> presetState (const std::string& name)
{
    for (const auto& p : banks::factoryBank (InstrumentKind::vexic))
        if (p.name == name)
        {
            ChannelDef c;
            p.apply (c);
            return c.pluginState;
        }
    ADD_FAILURE() << name;
    return {};
}

TEST (VexicBank, TwentySevenPresetsInOrder)
{
    const auto& bank = banks::factoryBank (InstrumentKind::vexic);
    ASSERT_EQ (bank.size(), 27u);
    EXPECT_EQ (bank[0].name, "Init");
    EXPECT_EQ (bank[0].tags, (std::vector<std::string> { "init", "sine" }));
    EXPECT_EQ (bank[20].name, "E-Piano");
    EXPECT_EQ (bank[20].category, "Keys");
    EXPECT_EQ (bank[24].tags, (std::vector<std::string> { "fm", "riser", "noise" }));
    EXPECT_EQ (bank[26].name, "Alien Texture");
    EXPECT_EQ (bank[26].category, "FX");
    EXPECT_TRUE (banks::hasFactoryBank (InstrumentKind::vexic));
}

TEST (VexicBank, PresetsReplaceOnlyTheStateWithACompleteOne)
{
    ChannelDef channel;
    channel.instrument = (std::uint8_t) InstrumentKind::vexic;
    channel.pluginState = vexic::defaultDrState();
    channel.pluginState[vexic::paramsOffset] = 7;
    channel.modelParams = { 1.0f, 2.0f };
    channel.sample = "engine.dll";
    channel.mixer = 4;
    const auto init = banks::applyFactoryPreset (channel, 0);
    ASSERT_TRUE (init.has_value());
    EXPECT_EQ (init->pluginState, vexic::defaultDrState());
    EXPECT_EQ (init->modelParams, channel.modelParams);
    EXPECT_EQ (init->sample, channel.sample);
    EXPECT_EQ (init->mixer, 4);
    for (int i = 0; i < 27; ++i)
    {
        const auto a = banks::applyFactoryPreset (channel, i), b = banks::applyFactoryPreset (*a, i);
        EXPECT_EQ (a->pluginState.size(), 10050u) << i;
        EXPECT_TRUE (isDrVexicState (a->pluginState)) << i;
        EXPECT_EQ (a->pluginState, b->pluginState) << i;
    }
}

TEST (VexicBank, PatchesStoreTheStatesOwnCoding)
{
    const auto sub = presetState ("FM Sub Bass");
    struct Case
    {
        int param;
        float value;
    };
    for (const auto& c : { Case { 301, 0.0f }, Case { 10, 0.3107232f }, Case { 26, 1.0f }, Case { 32, 0.5012626f }, Case { 104, 0.0f },
                           Case { 68, 0.7745967f }, Case { 74, 0.06848661f }, Case { 80, 0.2659148f }, Case { 86, 0.3872983f },
                           Case { 92, 0.2114743f }, Case { 110, 0.225f }, Case { 3, 0.07952707f }, Case { 4, 0.3760603f },
                           Case { 6, 0.2419793f }, Case { 0, 0.55f }, Case { 49, 0.0f }, Case { 56, 0.0f } })
        EXPECT_NEAR (paramOf (sub, c.param), c.value, 2e-7) << c.param;

    const auto wobble = presetState ("Wobble Bass");
    EXPECT_EQ (floatAt (wobble, 76), 1.0f);
    EXPECT_EQ (floatAt (wobble, 80), 0.5f);
    EXPECT_EQ (floatAt (wobble, 84), 0.33333334f);
    for (size_t at = 588; at < 1100; at += 4)
        ASSERT_EQ (floatAt (wobble, at), 0.0f) << at;
    EXPECT_EQ (paramOf (wobble, 306), 0.0f);
    EXPECT_NEAR (paramOf (wobble, 22), 0.2783158f, 2e-7);
    EXPECT_EQ (paramOf (wobble, 23), 0.5f);

    const auto organ = presetState ("Organ Pad");
    EXPECT_EQ (floatAt (organ, 76 + 4 * 4), 0.0f);
    EXPECT_EQ (floatAt (organ, 76 + 4 * 5), 0.35f);
    const auto harp = presetState ("Harp Pluck");
    EXPECT_EQ (floatAt (harp, 76 + 4 * 2), 0.33333334f);
    EXPECT_EQ (floatAt (harp, 76 + 4 * 4), 0.04f);

    EXPECT_NEAR (paramOf (presetState ("Rubber Bass"), 6), 0.06848661f, 2e-7); // a release of 0.01 s
    EXPECT_NEAR (paramOf (presetState ("Alien Texture"), 146), 1.002513f, 2e-6);
    const auto supersaw = presetState ("Supersaw Lead");
    EXPECT_EQ (paramOf (supersaw, 237), 1.0f);
    EXPECT_EQ (paramOf (supersaw, 315), 0.0f);
    EXPECT_EQ (paramOf (supersaw, 305), 4.0f);
    EXPECT_NEAR (paramOf (supersaw, 3), 0.09457416f, 2e-7);
    EXPECT_NEAR (paramOf (supersaw, 6), 0.3385887f, 2e-7);
}

TEST (VexicBank, EveryPresetPlays)
{
    for (const auto& preset : banks::factoryBank (InstrumentKind::vexic))
    {
        ChannelDef channel;
        channel.instrument = (std::uint8_t) InstrumentKind::vexic;
        preset.apply (channel);
        auto synth = createVexicInstrument();
        synth->prepare (48000.0);
        synth->configure (channel, 120.0);
        synth->noteOn (60, 0.8f);
        std::vector<float> l (48000), r (48000);
        for (int pos = 0; pos < 48000; pos += 480)
            synth->render (l.data() + pos, r.data() + pos, 480, 1.0f, 1.0f);
        double energy = 0.0;
        bool finite = true;
        for (float x : l)
        {
            energy += (double) x * x;
            finite = finite && std::isfinite (x);
        }
        EXPECT_TRUE (finite) << preset.name;
        EXPECT_GT (std::sqrt (energy / 48000.0), 0.005) << preset.name;
    }
}
} // namespace
} // namespace kelv
