// The auto sampler's work after the render: slicing the default plan's recording (twelve zones,
// six seconds each at 44.1 kHz, stereo) with fades, the end on silence and normalising.
#include "io/export/AutoSamplerPlan.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kelv;

static void autoSamplerSlicing (benchmark::State& state)
{
    AutoSamplerSettings settings;
    settings.normalize = true;
    settings.declickIn = true;
    const auto plan = planSamples (settings, 130.0);
    const double rate = 44100.0;
    const auto frames = (size_t) std::llround ((double) plan.entries.size() * (double) plan.slotTicks / 960.0 * 60.0 / plan.bpm * rate);
    std::vector<float> left (frames), right (frames);
    for (size_t i = 0; i < frames; ++i)
    {
        // A decaying tone in every slot, silent for its last half.
        const double t = std::fmod ((double) i / rate, 6.0);
        left[i] = t < 3.0 ? (float) (std::sin (i * 0.05) * std::exp (-t)) : 0.0f;
        right[i] = left[i] * 0.5f;
    }
    for (auto _ : state)
    {
        auto slices = sliceRecording (left.data(), right.data(), (int) frames, rate, plan, settings);
        benchmark::DoNotOptimize (slices.data());
    }
    state.SetItemsProcessed ((std::int64_t) state.iterations() * (std::int64_t) frames);
}
BENCHMARK (autoSamplerSlicing)->Unit (benchmark::kMillisecond);
