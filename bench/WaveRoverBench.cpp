// Vora Zerezediv cost per voice per sample at 48 kHz: the default patch with the six-point
// interpolator, and the costliest setting (windowed sinc of half width 256, as in high-quality renders).
#include "engine/samples/SampleData.h"
#include "instruments/waverover/WaveRoverEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void BM_WaveRoverVoices (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr int rate = 48000;
    const int voices = (int) state.range (0);
    kelv::SampleData source;
    source.left.resize (44100 * 8);
    source.right.resize (source.left.size());
    for (size_t i = 0; i < source.left.size(); ++i)
        source.left[i] = source.right[i] = 0.5f * (float) std::sin (0.0628 * (double) i);
    kelv::waverov::Engine engine;
    engine.setSampleRate (rate);
    engine.setTempo (30.0f); // a long curve: notes outlast the run
    engine.setSincHalfWidth (state.range (1) != 0 ? 256 : 0);
    engine.setState (std::make_shared<const kelv::waverov::State> (kelv::waverov::defaultState()));
    engine.setSample (kelv::waverov::makeSample (source));
    std::vector<float> out (2 * blockSize);
    for (auto _ : state)
    {
        if (engine.isIdle()) // every note plays its key's own patch at the key's own speed; all end together
            for (int i = 0; i < voices; ++i)
                engine.startVoice ({ 40 + i, 0.0f, 0.0f, 1.0f, (float) (100 * (i - 20)) });
        engine.render (out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
    }
    const double voiceSamples = (double) voices * blockSize * (double) state.iterations();
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_WaveRoverVoices)->ArgNames ({ "voices", "sinc" })->Args ({ 1, 0 })->Args ({ 16, 0 })->Args ({ 1, 1 })->Args ({ 8, 1 });
} // namespace
