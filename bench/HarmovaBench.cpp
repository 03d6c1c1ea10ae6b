// Zadodezo cost per voice per sample at 48 kHz: the default sound and the costliest settings.
#include "instruments/additive/harmova/HarmovaInstrument.h"
#include "model/ChannelDef.h"

#include "bench/VoiceCost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
/** The finest control rate, nine unison voices a note, low notes with all 528 partials, grit,
    vibrato, pitch LFO, resonance, the phaser, the harmonizer, the harmonic mask, chorus, delay and
    reverb. */
std::vector<float> costliestHarmovaParams()
{
    auto p = kelv::harmovaDefaultParams();
    const std::pair<int, float> values[] = { { 106, 2 }, { 65, 9 }, { 40, 300 }, { 41, 400 }, { 42, 200 }, { 54, 5000 }, { 58, 400 }, { 59, 700 },
                                             { 101, 2 }, { 71, 600 }, { 73, 5000 }, { 102, 3 }, { 79, 700 }, { 80, 600 }, { 83, 500 }, { 23, 500 },
                                             { 25, 500 }, { 90, 3 }, { 91, 500 }, { 92, 2 }, { 93, 500 }, { 94, 400 }, { 95, 96 }, { 96, 4 }, { 97, 600 } };
    for (auto [index, value] : values)
        p[(size_t) index] = value;
    return p;
}

void BM_HarmovaVoices (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const bool costliest = state.range (1) != 0;
    const int notes = (int) state.range (0);
    const int voices = notes * (costliest ? 9 : 1);
    kelv::HarmovaInstrument synth;
    synth.prepare (rate);
    kelv::ChannelDef channel;
    channel.modelParams = costliest ? costliestHarmovaParams() : kelv::harmovaDefaultParams();
    synth.configure (channel, 120.0);
    synth.afterConfigure();
    for (int i = 0; i < notes; ++i)
        synth.noteOn ((costliest ? 24 : 48) + i, 0.8f);
    kelv::bench::measureVoiceCost (state, synth, voices, rate);
}
BENCHMARK (BM_HarmovaVoices)->Args ({ 12, 0 })->Args ({ 8, 1 })->ArgNames ({ "notes", "costliest" });
} // namespace
