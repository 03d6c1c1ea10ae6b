// RedIzivo cost per voice per sample at 48 kHz: the default sound and the costliest settings.
#include "instruments/redizivo/RedIzivoInstrument.h"
#include "instruments/redizivo/RedIzivoState.h"
#include "model/ChannelDef.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
/** Every oscillator on with both octave layers and warm, noise on the third, ring modulation,
    LFO on every target, the filter with every blend, and the chorus. */
std::vector<std::uint8_t> costliestState()
{
    using namespace kelv::redizivo;
    auto s = defaultState();
    for (unsigned row : { 36u, 39u, 40u, 42u, 43u, 44u, 45u, 46u, 47u, 48u, 49u, 50u, 51u, 52u, 53u })
        setStateRow (s, row, 1);
    for (unsigned row : { 1u, 4u, 14u, 15u, 16u })
        setStateRow (s, row, 50000);
    setStateRow (s, 56, 3);
    return s;
}

void BM_RedIzivoVoices (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    const int voices = (int) state.range (0);
    kelv::RedIzivoInstrument synth;
    synth.prepare (rate);
    kelv::ChannelDef channel;
    channel.pluginState = state.range (1) != 0 ? costliestState() : kelv::redizivo::defaultState();
    synth.configure (channel, 120.0);
    std::vector<float> left (blockSize), right (blockSize);
    const auto start = [&] {
        for (int i = 0; i < voices; ++i)
            synth.noteOn (48 + i, 0.8f);
    };
    start();
    int blocks = 0;
    for (auto _ : state)
    {
        synth.render (left.data(), right.data(), blockSize, 1.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
        if (++blocks == 400) // restart the notes before long envelopes could end
        {
            state.PauseTiming();
            synth.allNotesOff();
            for (int i = 0; i < 200; ++i)
                synth.render (left.data(), right.data(), blockSize, 1.0f, 1.0f);
            start();
            blocks = 0;
            state.ResumeTiming();
        }
    }
    const double voiceSamples = (double) voices * blockSize * (double) state.iterations();
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices_per_core_48k"] = benchmark::Counter (voiceSamples / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_RedIzivoVoices)->Args ({ 12, 0 })->Args ({ 12, 1 })->ArgNames ({ "voices", "costliest" });
} // namespace
