// The rack's RO Reve path: channels with the same zones and index share one sample table while
// any instrument holds it.
#include "engine/rack/ChannelInstruments.h"
#include "engine/samples/SampleData.h"
#include "instruments/RoReveIndex.h"
#include "instruments/RoReveInstrument.h"
#include "instruments/RoReveState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace kelv;

ChannelDef keysChannel (int root, const std::string& sample)
{
    std::vector<std::string> files;
    const auto index = drkeys::parseWti ("[info]\nsamples=1\nfiletype=riff\n[sample0]\nname=a.wav\nroot=" + std::to_string (root) + "\n", files);
    ChannelDef c;
    c.instrument = 34;
    SampleZone zone;
    zone.sample = sample;
    c.zones = { zone };
    c.modelParams = drkeys::encodeIndex (*index);
    c.pluginState = drkeys::writeState ({ "Set", {} });
    return c;
}

struct Loader
{
    int loads = 0;
    RackState::Factories factories;

    Loader()
    {
        factories.loadSample = [this] (const std::string& path) -> std::shared_ptr<const SampleData>
        {
            ++loads;
            if (path != "tone.wav")
                return nullptr;
            auto d = std::make_shared<SampleData>();
            d->sampleRate = 44100.0;
            for (int i = 0; i < 4410; ++i)
                d->left.push_back ((float) std::sin (i * 0.06));
            return d;
        };
    }

    const drkeys::Wavetable* tableOf (const std::shared_ptr<Instrument>& inst) const
    {
        auto* keys = dynamic_cast<drkeys::DrKeysInstrument*> (inst.get());
        EXPECT_NE (keys, nullptr);
        return keys != nullptr ? keys->getEngine().getTable() : nullptr;
    }

    std::shared_ptr<Instrument> make (const ChannelDef& c) { return makeChannelInstrument (c, 44100.0, 120.0, factories, nullptr); }
};
} // namespace

TEST (RoReveTables, EqualChannelsShareOneTableWhileItLives)
{
    Loader loader;
    auto a = loader.make (keysChannel (60, "tone.wav"));
    auto b = loader.make (keysChannel (60, "tone.wav"));
    ASSERT_NE (loader.tableOf (a), nullptr);
    EXPECT_EQ (loader.tableOf (a), loader.tableOf (b));
    EXPECT_EQ (loader.loads, 1);

    // One model value changed: a table of its own.
    auto other = loader.make (keysChannel (62, "tone.wav"));
    EXPECT_NE (loader.tableOf (other), loader.tableOf (a));
    EXPECT_EQ (loader.loads, 2);

    // Once no instrument holds the set, the next build loads it again.
    a.reset();
    b.reset();
    auto again = loader.make (keysChannel (60, "tone.wav"));
    EXPECT_NE (loader.tableOf (again), nullptr);
    EXPECT_EQ (loader.loads, 3);
}

TEST (RoReveTables, UnusableChannelsPlayWithoutATable)
{
    Loader loader;
    auto missing = keysChannel (60, "gone.wav");
    auto noIndex = keysChannel (60, "tone.wav");
    noIndex.modelParams = { 1.0f, 2.0f };
    auto twoZones = keysChannel (60, "tone.wav");
    twoZones.zones.push_back (twoZones.zones[0]); // the index names one file
    for (const auto* c : { &missing, &noIndex, &twoZones })
    {
        auto inst = loader.make (*c);
        EXPECT_EQ (loader.tableOf (inst), nullptr);
        inst->noteOn (60, 1.0f);
        std::vector<float> l (256), r (256);
        inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
        for (float x : l)
            ASSERT_EQ (x, 0.0f);
    }
    // A failed load is not cached: the missing sample is asked for again.
    const int before = loader.loads;
    loader.make (missing);
    EXPECT_EQ (loader.loads, before + 1);
}
