// The monophonic bass voice: the plain sound (first engine, no effects), and the costly patch
// (second engine with data-file waves, distortion, delay and reverb, played by the sequencer).
#include "bench/VoiceCost.h"
#include "instruments/tranzirabass/TranziraBassInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TranziraBassFixtures.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_TranziraBassVoice (benchmark::State& state)
{
    using namespace kelv::tranzirabasstest;
    const bool costly = state.range (0) != 0;
    BlobSpec spec;
    if (costly)
    {
        spec.model = 2;
        spec.sequencerOn = true;
        for (auto& p : spec.patterns)
            for (auto& step : p.steps)
                step.gate = step.accent = true;
        for (auto& sound : spec.sounds)
            sound[14] = sound[27] = sound[32] = sound[41] = 1.0f;
    }
    static const EngineFile file;
    kelv::ChannelDef channel;
    channel.pluginState = makeBlob (spec);
    channel.sample = file.path();
    kelv::TranziraBassInstrument inst;
    inst.prepare (48000.0);
    inst.configure (channel, 120.0);
    std::vector<float> l (512), r (512);
    inst.render (l.data(), r.data(), 512, 1.0f, 1.0f);
    inst.noteOn (48, 0.9f);
    kelv::bench::measureVoiceCost (state, inst, 1, 48000.0);
}
BENCHMARK (BM_TranziraBassVoice)->Arg (0)->Arg (1)->ArgName ("costly");
} // namespace
