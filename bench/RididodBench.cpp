// Rididod cost per voice (the drum has one) per sample at 48 kHz: a plain narrow membrane, and
// the costliest settings (the widest membrane, every filter and the bit reducer, the model
// clock four times as fast by pitch and channel pitch).
#include "instruments/rididod/RididodInstrument.h"
#include "model/ChannelDef.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<float> rididodBenchPatch (bool costliest)
{
    std::vector<float> p (38, 0.0f);
    p[2] = 0.7f;
    p[4] = 0.3f;
    p[6] = 0.9f;
    p[7] = 0.6f;
    p[8] = 0.3f;
    p[9] = 0.4f;
    p[10] = 0.5f;
    p[11] = 0.6f;
    p[12] = 0.05f;
    p[19] = p[22] = 0.5f;
    p[25] = 0.5f;
    p[28] = 1.0f;
    p[29] = 0.5f;
    if (costliest)
    {
        p[11] = 1.0f; // from the longest line
        p[12] = 1.0f; // 129 lines wide
        p[13] = 0.3f; // low cut
        p[17] = 0.7f; // self-oscillating filter
        p[15] = p[16] = 0.5f;
        p[19] = 0.8f; // swept mid peak
        p[21] = p[22] = 0.8f;
        p[25] = 0.8f; // high shelf
        p[27] = 0.3f; // bit reducer
        p[29] = 1.0f; // pitch factor 2
    }
    return p;
}

void BM_RididodVoice (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    const bool costliest = state.range (0) != 0;
    kelv::RididodInstrument drum;
    drum.prepare (rate);
    kelv::ChannelDef channel;
    channel.modelParams = rididodBenchPatch (costliest);
    channel.samplerSettings.pitch = costliest ? 12.0f : 0.0f;
    drum.configure (channel, 120.0);
    std::vector<float> left (blockSize), right (blockSize);
    drum.noteOn (60, 0.8f);
    for (auto _ : state)
    {
        if (drum.isSilent())
            drum.noteOn (60, 0.8f);
        drum.render (left.data(), right.data(), blockSize, 1.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
    }
    const double voiceSamples = blockSize * (double) state.iterations();
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_RididodVoice)->ArgNames ({ "costliest" })->Arg (0)->Arg (1);
} // namespace
