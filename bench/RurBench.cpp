// RUR cost per voice per sample at 48 kHz: a plain single-copy voice, and the costliest patch
// (16 unison copies, noise, phase modulation, every effect unit and the equaliser).
#include "instruments/rur/RurEngine.h"
#include "instruments/rur/RurWaveTables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
std::vector<std::uint8_t> rurBenchSawFile()
{
    std::vector<std::uint8_t> b = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                    0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 2, 0, 0 };
    for (int i = 0; i < 256; ++i)
    {
        const auto v = (std::int16_t) (32000 - 250 * i);
        b.push_back ((std::uint8_t) (v & 0xff));
        b.push_back ((std::uint8_t) ((std::uint16_t) v >> 8));
    }
    return b;
}

void BM_RurVoices (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    const int voices = (int) state.range (0);
    const bool costliest = state.range (1) != 0;
    static const auto saw = kelv::rur::buildWaveTables (rurBenchSawFile());
    std::array<float, kelv::rur::paramCount> p {};
    p[0] = 0.75f;
    p[1] = p[2] = 0.5f;
    p[6] = 1.0f;
    p[8] = 0.5f;
    p[12] = 0.7f;
    p[13] = 0.3f;
    p[44] = 0.5f;
    for (int i = 55; i <= 60; ++i)
        p[(size_t) i] = 0.5f;
    if (costliest)
    {
        p[41] = 1.0f; // 16 copies
        p[42] = 0.5f;
        p[43] = 0.5f;
        p[45] = 0.3f;
        p[48] = p[49] = 0.5f;
        p[50] = 0.3f;
        p[51] = 0.5f; // phase modulation
        p[16] = p[28] = 0.5f;
        for (int u = 0; u < 10; ++u)
        {
            p[(size_t) (147 + u)] = 1.0f;
            p[(size_t) (117 + u)] = 0.5f;
            p[(size_t) (127 + u)] = 0.5f;
            p[(size_t) (177 + u)] = 0.7f;
        }
        p[206] = 1.0f;
        for (int b = 0; b < 5; ++b)
            p[(size_t) (207 + b)] = 0.6f;
    }
    kelv::rur::Engine engine;
    engine.reset (rate, true);
    engine.setPatch (p, saw->data(), saw->data(), saw->data());
    engine.setTempo (120.0f);
    for (int i = 0; i < voices; ++i)
        engine.startNote (40 + i, 1.0, 1.0, 0.0, 0.0);
    std::vector<float> left (blockSize), right (blockSize);
    double beats = 0.0;
    for (auto _ : state)
    {
        engine.render (left.data(), right.data(), blockSize, beats);
        beats += blockSize / rate * 2.0;
        benchmark::DoNotOptimize (left.data());
    }
    const double voiceSamples = (double) voices * blockSize * (double) state.iterations();
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_RurVoices)->ArgNames ({ "voices", "costliest" })->Args ({ 1, 0 })->Args ({ 16, 0 })->Args ({ 1, 1 })->Args ({ 16, 1 });
} // namespace
