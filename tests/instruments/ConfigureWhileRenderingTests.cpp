// configure may reach an instrument while the audio thread renders it: settings change hands
// without waiting or tearing, and rendering keeps producing finite sound.
#include "engine/samples/SampleData.h"
#include "instruments/SamplerInstrument.h"
#include "instruments/SynthInstrument.h"
#include "instruments/ThreeOscInstrument.h"
#include "model/ChannelDef.h"
#include "ConfigureHammer.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using test::hammerConfigure;

TEST (ConfigureWhileRendering, SynthSamplerAndThreeOsc)
{
    std::vector<ChannelDef> settings (3);
    settings[1].synthSettings.osc[0].wave = 5;
    settings[1].synthSettings.spectrum[0] = 1.0f;
    settings[1].synthSettings.spectrumDecay[0] = 2.0f;
    settings[2].synthSettings.chorus = 3;
    settings[1].samplerSettings.filterEnv.amount = 2.0f;
    settings[2].samplerSettings.slices = { 0.0f, 0.5f };
    std::vector<std::uint8_t> dr (96, 0);
    dr[0] = 13;
    settings[0].pluginState = threeosc::fromDrState (dr, {});
    settings[1].pluginState = settings[0].pluginState;
    threeosc::setParam (settings[1].pluginState, 1, 3);
    settings[2].pluginState = settings[0].pluginState;
    threeosc::setParam (settings[2].pluginState, 25, 1);

    SynthInstrument synth;
    synth.prepare (44100.0);
    hammerConfigure (synth, settings);

    auto d = std::make_shared<SampleData>();
    d->left.assign (20000, 0.25f);
    SamplerInstrument sampler (d, false);
    sampler.prepare (44100.0);
    hammerConfigure (sampler, settings);

    ThreeOscInstrument threeOsc (nullptr);
    threeOsc.prepare (44100.0);
    hammerConfigure (threeOsc, settings);
}
} // namespace
} // namespace kelv
