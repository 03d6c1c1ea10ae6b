// Controller channels that make no sound of their own: the cost of one 256-sample block at
// 48 kHz of a Voltage controller with every output busy, and of a MIDI Out channel and a Dashboard
// collecting their messages when all 72 controls (or 72 surface values) change every block.

#include "instruments/GeneratorCreators.h"
#include "instruments/MidiOutState.h"
#include "instruments/voltage/VoltageSettings.h"
#include "model/ChannelDef.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int controllerBenchBlock = 256;

void BM_VoltageControllerBlock (benchmark::State& state)
{
    kelv::voltage::Settings s;
    s.enabled = true;
    s.source = { 0, 1, 2, 3, 4, 5, 6, 8 }; // pitch .. clock: every kind of signal
    kelv::ChannelDef channel;
    channel.instrument = 45;
    channel.pluginState = kelv::voltage::encodeSettings (s);
    auto inst = kelv::voltage::createVoltageInstrument();
    inst->prepare (48000.0);
    inst->configure (channel, 120.0);
    inst->noteOn (60, 0.8f);
    std::vector<float> left (controllerBenchBlock), right (controllerBenchBlock);
    double ticks = 0.0;
    for (auto _ : state)
    {
        inst->setTransportPosition (ticks);
        inst->beginBlock (controllerBenchBlock);
        inst->render (left.data(), right.data(), controllerBenchBlock, 1.0f, 1.0f);
        ticks += controllerBenchBlock * 0.04;
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_VoltageControllerBlock);

void BM_MidiOutAllControlsChanging (benchmark::State& state)
{
    kelv::midiout::State s;
    for (int i = 0; i < kelv::midiout::State::numControls; ++i)
        s.controls[(size_t) i] = { i, true, 0, 0, 127 };
    kelv::ChannelDef channel;
    channel.instrument = 40;
    channel.pluginState = kelv::midiout::encodeState (s);
    auto device = kelv::midiout::createMidiOutDevice();
    device->configure (channel, 120.0);
    std::vector<std::int32_t> out (525);
    device->readMidiOut (out.data(), 525);
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.9f ? 0.0f : value + 0.01f;
        for (int i = 1; i <= 72; ++i)
            device->setParameter (i, value);
        benchmark::DoNotOptimize (device->readMidiOut (out.data(), 525));
    }
}
BENCHMARK (BM_MidiOutAllControlsChanging);

void BM_DashboardAllValuesChanging (benchmark::State& state)
{
    kelv::ChannelDef channel;
    channel.instrument = 44;
    for (int i = 0; i < 72; ++i)
    {
        kelv::SurfaceControl c;
        c.midiType = 0;
        c.midiNumber = i;
        channel.patcher.surface.push_back (c);
    }
    auto dash = kelv::surface::createDashboardInstrument();
    dash->configure (channel, 120.0);
    std::vector<std::int32_t> out (525);
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.9f ? 0.0f : value + 0.01f;
        for (int i = 0; i < 72; ++i)
            dash->setParameter (i, value);
        benchmark::DoNotOptimize (dash->readMidiOut (out.data(), 525));
    }
}
BENCHMARK (BM_DashboardAllValuesChanging);
} // namespace
