// Reroza cost per voice per sample at 48 kHz: a plain bowed string, and the costliest settings
// (every effect, all eight resonators, all eight modulation slots, saturation and drive).
#include "instruments/reroza/RerozaInstrument.h"
#include "model/ChannelDef.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<float> rerozaBenchPatch (bool costliest)
{
    std::vector<float> p (146, 0.0f);
    p[0] = 0.375f;
    p[1] = 0.5f;
    p[4] = 1.0f;
    p[6] = p[11] = 0.9f;
    p[9] = p[14] = 0.5f;
    p[17] = p[18] = p[19] = 0.5f;
    p[24] = 0.1f;
    p[28] = 0.5f;
    p[29] = 0.7f;
    p[32] = 0.3f;
    p[111] = 3.0f;
    p[113] = 0.5f;
    if (costliest)
    {
        p[16] = p[33] = 0.5f; // saturation and hi-cut drive
        p[20] = p[22] = 0.5f; // comb
        for (int k = 0; k < 8; ++k)
        {
            p[(size_t) (39 + k)] = 0.1f * (float) (k + 1);
            p[(size_t) (47 + k)] = 0.5f;
            p[(size_t) (55 + k)] = 1.0f;
            p[(size_t) (79 + 4 * k)] = (float) (1 + k % 8);
            p[(size_t) (80 + 4 * k)] = 0.2f;
            p[(size_t) (82 + 4 * k)] = (float) (3 + k);
        }
        p[63] = p[70] = p[74] = 1.0f;
        p[64] = p[65] = p[66] = p[67] = p[68] = p[69] = 0.5f;
        p[71] = p[72] = p[73] = 0.5f;
        p[75] = p[76] = p[77] = 0.5f;
        p[38] = 0.5f;
    }
    return p;
}

void BM_RerozaVoices (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    const int voices = (int) state.range (0);
    kelv::RerozaInstrument strings;
    strings.prepare (rate);
    kelv::ChannelDef channel;
    channel.modelParams = rerozaBenchPatch (state.range (1) != 0);
    strings.configure (channel, 120.0);
    std::vector<float> left (blockSize), right (blockSize);
    for (int i = 0; i < voices; ++i)
        strings.noteOn (48 + i, 0.8f);
    for (auto _ : state)
    {
        strings.render (left.data(), right.data(), blockSize, 1.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
    }
    const double voiceSamples = (double) voices * blockSize * (double) state.iterations();
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_RerozaVoices)->ArgNames ({ "voices", "costliest" })->Args ({ 1, 0 })->Args ({ 12, 0 })->Args ({ 1, 1 })->Args ({ 12, 1 });
} // namespace
