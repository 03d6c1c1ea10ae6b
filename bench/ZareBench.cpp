// Spectral generator cost per voice per sample at 48 kHz: the plain test sound (one oscillator,
// constant timbre, linear reads), a typical patch, and the costliest patch (richness 16, quality 4 with windowed-sinc
// reads and 2x oversampling, nine unison voices, an eight-stage filter, a decaying spectrum
// re-rendered every 25 ms, every bus effect).
#include "instruments/zare/ZareInstrument.h"
#include "tests/instruments/zare/ZareFixtures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
/** 0: the plain sound; 1: the costliest patch; 2: a typical one (richness 10, quality 2, three
    unison voices, a two-stage filter, every bus effect). */
kelv::zaretest::StateSpec zareBenchSpec (int which)
{
    auto spec = kelv::zaretest::plainSpec (true);
    spec.params[54] = 0;
    if (which == 2)
        spec = kelv::zaretest::richSpec();
    if (which == 1)
    {
        spec = kelv::zaretest::richSpec();
        spec.params[52] = 16;
        spec.params[54] = 4;
        spec.params[12] = 9;
        spec.params[50] = 8;
        spec.params[6] = 9999;
    }
    return spec;
}

void BM_ZareVoices (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    const int voices = (int) state.range (0);
    auto inst = kelv::zaretest::makeZare (kelv::zaretest::zareChannel (zareBenchSpec ((int) state.range (1))), rate);
    std::vector<float> left (blockSize), right (blockSize);
    const auto start = [&] {
        for (int i = 0; i < voices; ++i)
            inst->noteOn (48 + i, 0.8f);
    };
    start();
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        inst->render (left.data(), right.data(), blockSize, 1.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
        if (++blocks % 400 == 0)
        {
            // Fresh notes before the decaying spectra fall silent.
            state.PauseTiming();
            inst->allNotesOff();
            for (int i = 0; i < 20; ++i)
                inst->render (left.data(), right.data(), blockSize, 1.0f, 1.0f);
            start();
            state.ResumeTiming();
        }
    }
    const double voiceSamples = (double) voices * blockSize * (double) state.iterations();
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ZareVoices)->ArgNames ({ "voices", "patch" })->Args ({ 1, 0 })->Args ({ 12, 0 })->Args ({ 1, 1 })->Args ({ 12, 1 })->Args ({ 12, 2 });
} // namespace
