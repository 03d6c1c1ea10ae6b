// configure may reach an instrument while the audio thread renders it: settings change hands
// without waiting or tearing, and rendering keeps producing finite sound.
#include "engine/samples/SampleData.h"
#include "instruments/SamplerInstrument.h"
#include "instruments/SynthInstrument.h"
#include "instruments/ThreeOscInstrument.h"
#include "model/ChannelDef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace kelv
{
namespace
{
void hammer (Instrument& inst, std::vector<ChannelDef> settings)
{
    std::atomic<bool> stop { false };
    std::thread configurer ([&] {
        for (int i = 0; ! stop.load(); ++i)
            inst.configure (settings[(size_t) i % settings.size()], 100.0 + i % 40);
    });
    std::vector<float> l (256), r (256);
    bool finite = true;
    for (int block = 0; block < 3000; ++block)
    {
        if (block % 50 == 0)
            inst.noteOn (48 + block % 24, 0.8f);
        if (block % 50 == 25)
            inst.allNotesOff();
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        inst.render (l.data(), r.data(), 256, 0.7f, 0.7f);
        for (float x : l)
            finite = finite && std::isfinite (x);
    }
    stop.store (true);
    configurer.join();
    EXPECT_TRUE (finite);
}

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
    hammer (synth, settings);

    auto d = std::make_shared<SampleData>();
    d->left.assign (20000, 0.25f);
    SamplerInstrument sampler (d, false);
    sampler.prepare (44100.0);
    hammer (sampler, settings);

    ThreeOscInstrument threeOsc (nullptr);
    threeOsc.prepare (44100.0);
    hammer (threeOsc, settings);
}
} // namespace
} // namespace kelv
