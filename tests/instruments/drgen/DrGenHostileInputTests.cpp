// Pitches, slides and channel settings that are not numbers leave every re-created generator
// playing finite sound.
#include "instruments/GeneratorCreators.h"
#include "tests/instruments/drgen/DizaVuzuFixture.h"
#include "tests/instruments/drgen/VivuRirerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kelv
{
namespace
{
using namespace drgentest;

TEST (DrGenHostileInput, NonFinitePitchesAndSlidesKeepTheSoundFinite)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Instrument>()> make;
        std::function<void (ChannelDef&)> fill;
    };
    const std::vector<Case> cases {
        { "zurikick", [] { return createZuriKickInstrument(); }, [] (ChannelDef& c) { c.pluginState.assign (28, 0); } },
        { "ri10", [] { return createRi10Instrument(); },
          [] (ChannelDef& c)
          {
              c.pluginState.assign (92, 0);
              c.pluginState[0] = 2;
          } },
        { "vivurirer", [] { return createVivuRirerInstrument(); },
          [] (ChannelDef& c)
          {
              c.pluginState = vivuRirerTestState ({});
              c.sample = vivuRirerSine().path();
          } },
        { "dizavuzu", [] { return createDizaVuzuInstrument(); },
          [] (ChannelDef& c)
          {
              c.pluginState = dizaVuzuTestState (dizaVuzuTone());
              c.sample = dizaVuzuFolder().path();
          } },
    };
    const float nan = std::nanf (""), inf = std::numeric_limits<float>::infinity();
    for (const auto& c : cases)
    {
        ChannelDef channel;
        c.fill (channel);
        channel.samplerSettings.pitch = nan;
        auto inst = c.make();
        inst->prepare (44100.0);
        inst->configure (channel, 120.0);
        inst->setNextNote (0.0f, inf, false);
        inst->noteOn (60, 0.9f);
        inst->setNextNote (nan, nan, false);
        inst->noteOn (64, 0.9f);
        inst->slideTo (67, nan, 100.0f);
        inst->slideTo (67, 100.0f, inf);
        inst->setPitch (nan, 5.0f);
        inst->setParameter (0, inf);
        for (float x : test::renderBlocks (*inst, 8192).left)
            ASSERT_TRUE (std::isfinite (x)) << c.name;
    }
}
} // namespace
} // namespace kelv
