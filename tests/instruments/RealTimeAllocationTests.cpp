// Render paths must not allocate: a counting operator new catches any allocation made while a
// test marks the current thread as the audio thread.
#include "engine/samples/SampleData.h"
#include "instruments/ControllerInstrument.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/PluckedInstrument.h"
#include "instruments/RoReveInstrument.h"
#include "instruments/SamplerInstrument.h"
#include "instruments/SynthInstrument.h"
#include "instruments/ThreeOscInstrument.h"
#include "instruments/ZevaDezInstrument.h"
#include "model/ChannelDef.h"

#include "instruments/ZezadInstrument.h"
#include "instruments/ZezadState.h"

#include "tests/support/AllocationCounting.h"
#include "instruments/redizivo/RedIzivoInstrument.h"
#include "instruments/redizivo/RedIzivoState.h"
#include "instruments/rezuvir/RezuvirInstrument.h"
#include "RezuvirFixtures.h"
#include "instruments/ziveda/ZivedaInstrument.h"
#include "ziveda/ZivedaSoundFixture.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
std::atomic<int>& allocations = kelv::test::countedAllocations;
} // namespace

namespace kelv
{
namespace
{
/** Plays notes through an instrument with the trap on and returns the allocations counted. */
int allocationsWhilePlaying (Instrument& inst)
{
    std::vector<float> l (512), r (512);
    inst.render (l.data(), r.data(), 512, 0.7f, 0.7f); // settings handed over before the trap
    kelv::test::countAllocationsOnThisThread (true);
    allocations = 0;
    for (int round = 0; round < 3; ++round)
    {
        inst.setNextNote (0.2f, 10.0f, false);
        inst.noteOn (60 + round, 0.8f);
        inst.noteOn (64 + round, 0.6f);
        for (int b = 0; b < 20; ++b)
            inst.render (l.data(), r.data(), 256 + b, 0.7f, 0.6f);
        inst.noteOff (60 + round);
        inst.setPitch (100.0f, 5.0f);
        for (int b = 0; b < 20; ++b)
            inst.render (l.data(), r.data(), 64, 0.7f, 0.7f);
    }
    inst.allNotesOff();
    inst.render (l.data(), r.data(), 512, 0.7f, 0.7f);
    kelv::test::countAllocationsOnThisThread (false);
    return allocations;
}

std::shared_ptr<const SampleData> sample()
{
    auto d = std::make_shared<SampleData>();
    d->left.resize (44100);
    for (size_t i = 0; i < d->left.size(); ++i)
        d->left[i] = (float) std::sin ((double) i * 0.05);
    return d;
}

TEST (RealTimeAllocation, InstrumentsRenderWithoutAllocating)
{
    ChannelDef channel;
    channel.synthSettings.chorus = 2;
    channel.synthSettings.osc[1].level = 0.5f;
    channel.synthSettings.osc[1].wave = 5;
    channel.synthSettings.spectrum[0] = 1.0f;
    channel.synthSettings.spectrum[3] = 0.5f;
    channel.synthSettings.filterEnv.amount = 1.0f;
    channel.samplerSettings.cutoff = 3000.0f;
    channel.samplerSettings.lfos[3].amount = 0.3f;
    std::vector<std::uint8_t> threeOscDr (96, 0);
    threeOscDr[0] = 13;

    struct Case
    {
        const char* name;
        std::unique_ptr<Instrument> inst;
    };
    std::vector<Case> cases;
    cases.push_back ({ "synth", std::make_unique<SynthInstrument>() });
    cases.push_back ({ "sampler", std::make_unique<SamplerInstrument> (sample(), false) });
    cases.push_back ({ "audio clip", std::make_unique<SamplerInstrument> (sample(), true) });
    cases.push_back ({ "sampler keeping pitch", std::make_unique<SamplerInstrument> (sample(), false) });
    cases.push_back ({ "threeosc", std::make_unique<ThreeOscInstrument> (nullptr) });
    cases.push_back ({ "plucked", std::make_unique<PluckedInstrument>() });
    cases.push_back ({ "zevadez", std::make_unique<ZevaDezInstrument>() });
    cases.push_back ({ "controller", std::make_unique<ControllerInstrument>() });
    cases.push_back ({ "drum", createInstrument (InstrumentKind::snare, nullptr) });
    cases.push_back ({ "keys without table", drkeys::createInstrument (nullptr) });
    {
        std::vector<std::string> files;
        const auto index = drkeys::parseWti ("[info]\nsamples=1\nfiletype=riff\n[sample0]\nname=a.wav\nhigh=127\n", files);
        drkeys::Pcm16 pcm;
        for (int i = 0; i < 20000; ++i)
            pcm.data.push_back ((std::int16_t) (8000.0 * std::sin (i * 0.05)));
        cases.push_back ({ "keys", drkeys::createInstrument (drkeys::buildWavetable (*index, { pcm })) });
    }
    const auto wave = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("rt-wave", ".saw");
    {
        std::vector<float> cycle (8192);
        for (size_t i = 0; i < cycle.size(); ++i)
            cycle[i] = 2.0f * (float) i / 8192.0f - 1.0f;
        wave.replaceWithData (cycle.data(), cycle.size() * sizeof (float));
    }
    cases.push_back ({ "zezad", std::make_unique<ZezadInstrument>() });
    cases.push_back ({ "redizivo", std::make_unique<RedIzivoInstrument>() });
    cases.push_back ({ "rezuvir", std::make_unique<RezuvirInstrument>() });
    cases.push_back ({ "ziveda", std::make_unique<ZivedaInstrument>() });
    for (auto& c : cases)
    {
        c.inst->prepare (48000.0);
        const std::string name = c.name;
        channel.pluginState = name == "threeosc" ? threeosc::fromDrState (threeOscDr, {}) : std::vector<std::uint8_t> {};
        if (name == "zezad")
        {
            channel.pluginState.assign (400, 0);
            std::memcpy (channel.pluginState.data(), "SSRD", 4);
            channel.pluginState[4] = 388 & 0xff;
            channel.pluginState[5] = 388 >> 8;
            std::memcpy (channel.pluginState.data() + 8, "DrvZ", 4);
            for (int i = 0; i < 96; ++i)
            {
                float v = zezad::defaultSlotValue (i);
                if (i == 47 || i == 57 || i == 65 || i == 51)
                    v = 1.0f; // every effect on
                std::memcpy (channel.pluginState.data() + 12 + 4 * i, &v, 4);
            }
            channel.sample = wave.getFullPathName().toStdString();
        }
        if (name == "rezuvir")
        {
            // Every stage on: body, high-pass, shelf, sweep filter with retriggers, bits, EQ, limiter.
            auto p = test::rezuvirDrumParams();
            p[4] = 60.0f;
            p[6] = 1.0f;
            p[18] = 0.3f;
            p[22] = 0.8f;
            p[24] = 0.8f;
            p[27] = 0.2f;
            p[30] = 0.9f;
            p[32] = 0.5f;
            p[707] = 1.0f;
            p[716] = 1.0f;
            channel.pluginState = test::rezuvirState (p);
        }
        if (name == "redizivo")
        {
            // Every oscillator, noise, warm, ring, LFO and chorus on.
            channel.pluginState = redizivo::defaultState();
            for (unsigned row : { 36u, 39u, 42u, 43u, 44u, 47u, 50u })
                redizivo::setStateRow (channel.pluginState, row, 1);
            redizivo::setStateRow (channel.pluginState, 56, 3);
        }
        if (name == "ziveda")
            channel.pluginState = test::busyZivedaSound().state();
        channel.samplerSettings.keepPitch = name == "sampler keeping pitch";
        c.inst->configure (channel, 128.0);
        c.inst->prepareKeyShift (48000.0);
        EXPECT_EQ (allocationsWhilePlaying (*c.inst), 0) << c.name;
    }
    wave.deleteFile();
}
} // namespace
} // namespace kelv
