// Grain voices: the default settings at the sample's own pitch, and a costly case (an octave and
// a half up, so every grain resamples with widened taps, at high-quality width, random starts and
// short overlapping grains). Items are voice-samples at 48 kHz.
#include "engine/samples/SampleData.h"
#include "instruments/zizuzuroza/ZizuzurozaInstrument.h"
#include "model/ChannelDef.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void BM_ZizuzurozaVoices (benchmark::State& state)
{
    const bool costly = state.range (0) != 0;
    auto sample = std::make_shared<kelv::SampleData>();
    sample->sampleRate = 44100.0;
    sample->left.resize (441000);
    for (size_t i = 0; i < sample->left.size(); ++i)
        sample->left[i] = (float) std::sin ((double) i * 0.0628);
    kelv::ChannelDef channel;
    channel.pluginState = kelv::zizuzuroza::defaultState();
    kelv::zizuzuroza::setParam (channel.pluginState, 8, 1);
    if (costly)
    {
        kelv::zizuzuroza::setParam (channel.pluginState, 0, 80);
        kelv::zizuzuroza::setParam (channel.pluginState, 2, 125);
        kelv::zizuzuroza::setParam (channel.pluginState, 6, 200);
        kelv::zizuzuroza::setParam (channel.pluginState, 7, 40);
    }
    kelv::ZizuzurozaInstrument inst (sample);
    inst.prepare (48000.0);
    inst.configure (channel, 120.0);
    const int voices = 8;
    std::vector<float> l (512), r (512);
    inst.render (l.data(), r.data(), 512, 1.0f, 1.0f);
    for (int v = 0; v < voices; ++v)
        inst.noteOn (costly ? 78 + v : 60, 0.8f);
    for (auto _ : state)
    {
        inst.render (l.data(), r.data(), 512, 1.0f, 1.0f);
        benchmark::DoNotOptimize (l.data());
    }
    state.SetItemsProcessed (state.iterations() * 512 * voices);
}
BENCHMARK (BM_ZizuzurozaVoices)->Arg (0)->Arg (1)->ArgName ("costly");
} // namespace
