#pragma once

#include "instruments/Instrument.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace kelv::bench
{
/** Renders 512-sample blocks of the notes already started and reports the cost per voice per
    sample and the voices one core renders in real time at the rate. Voices that end by themselves
    are started again by `restartWhenSilent` whenever the instrument falls silent. */
inline void measureVoiceCost (benchmark::State& state, Instrument& synth, int voices, double rate, const std::function<void()>& restartWhenSilent = {})
{
    constexpr int blockSize = 512;
    std::vector<float> left (blockSize), right (blockSize);
    for (auto _ : state)
    {
        if (restartWhenSilent && synth.isSilent())
            restartWhenSilent();
        synth.render (left.data(), right.data(), blockSize, 1.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
    }
    const double voiceSamples = (double) voices * blockSize * (double) state.iterations();
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / rate, benchmark::Counter::kIsRate);
}
} // namespace kelv::bench
