// Rezuvir cost per pad voice per output sample at 48 kHz: a light pad and the costliest one.
#include "instruments/rezuvir/RezuvirInstrument.h"
#include "instruments/rezuvir/RezuvirState.h"
#include "model/ChannelDef.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{
/** Sixteen pads on keys 40..55, held for 3 s: two lanes each, or 129 lanes with every stage on. */
std::vector<std::uint8_t> drumState (bool costliest)
{
    std::array<float, 720> p {};
    for (int k = 0; k < 16; ++k)
    {
        float* pad = p.data() + 44 * k;
        pad[0] = 0.7f;
        pad[1] = 0.5f;
        pad[4] = (float) (40 + k);
        pad[7] = 1.0f;
        pad[8] = 0.6f;
        pad[9] = 0.5f;
        pad[11] = 0.95f;
        pad[12] = 0.7f;
        pad[13] = 0.3f;
        pad[14] = 0.75f;
        pad[15] = 0.6f;
        pad[16] = 0.5f;
        pad[17] = costliest ? 1.0f : 0.0f;
        pad[23] = 0.5f;
        pad[24] = costliest ? 0.8f : 0.5f;
        pad[27] = costliest ? 0.2f : 0.5f;
        pad[30] = costliest ? 0.8f : 0.5f;
        pad[33] = 1.0f;
        pad[34] = 0.5f;
        if (costliest)
        {
            pad[6] = 1.0f;
            pad[18] = 0.2f;
            pad[22] = 0.8f;
            pad[32] = 0.3f;
        }
    }
    p[705] = 0.5f;
    p[707] = costliest ? 1.0f : 0.0f;
    p[716] = costliest ? 1.0f : 0.0f;
    std::vector<std::uint8_t> b (268 + 2880, 0);
    const std::uint32_t head[3] = { 0x44525353, (std::uint32_t) b.size() - 8, 0x444D5335 };
    std::memcpy (b.data(), head, 12);
    std::memcpy (b.data() + 268, p.data(), 2880);
    return b;
}

void BM_RezuvirPads (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    constexpr int pads = 16;
    kelv::RezuvirInstrument drums;
    drums.prepare (rate);
    kelv::ChannelDef channel;
    channel.pluginState = drumState (state.range (0) != 0);
    drums.configure (channel, 120.0);
    std::vector<float> left (blockSize), right (blockSize);
    const auto hit = [&] {
        for (int k = 0; k < pads; ++k)
            drums.noteOn (40 + k, 1.0f);
    };
    hit();
    int blocks = 0;
    for (auto _ : state)
    {
        drums.render (left.data(), right.data(), blockSize, 1.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
        if (++blocks == 200) // within the 3 s hold
        {
            hit();
            blocks = 0;
        }
    }
    const double voiceSamples = (double) pads * blockSize * (double) state.iterations();
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_RezuvirPads)->Arg (0)->Arg (1)->ArgName ("costliest");
} // namespace
