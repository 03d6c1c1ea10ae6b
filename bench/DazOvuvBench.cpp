// DazOvuv cost per voice per sample at 48 kHz: the default sound and the costliest settings.
#include "instruments/drgen/dazovuv/DazOvuvInstrument.h"
#include "instruments/drgen/dazovuv/DazOvuvState.h"
#include "model/ChannelDef.h"

#include "bench/VoiceCost.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
/** Sixteen unison voices a note, pulse oscillators with sync and ring modulation, noise, the
    band-pass filter with resonance, every modulation on pitch and pulse width, the gate, the
    chorus and the delay. */
std::vector<std::uint8_t> costliestDazOvuvState()
{
    auto s = kelv::dazOvuvDefaultState();
    const std::pair<int, float> values[] = { { 0, 1 }, { 1, 0.6f }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 0.4f }, { 8, 0.5f }, { 9, 0.3f }, { 10, 0.9f },
                                             { 18, 0.6f }, { 19, 0.7f }, { 20, 0.5f }, { 26, 0.9f }, { 28, 0.5f }, { 31, 1 }, { 39, 1 }, { 47, 0.8f },
                                             { 65, 1.0f }, { 66, 0.5f }, { 67, 0.4f }, { 68, 1.0f }, { 75, 6 }, { 76, 63 } };
    for (auto [index, value] : values)
        std::memcpy (s.data() + 12 + 4 * index, &value, 4);
    return s;
}

void BM_DazOvuvVoices (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const bool costliest = state.range (1) != 0;
    const int notes = (int) state.range (0);
    const int voices = notes * (costliest ? 16 : 1);
    kelv::DazOvuvInstrument synth;
    synth.prepare (rate);
    kelv::ChannelDef channel;
    channel.pluginState = costliest ? costliestDazOvuvState() : kelv::dazOvuvDefaultState();
    synth.configure (channel, 120.0);
    for (int i = 0; i < notes; ++i)
        synth.noteOn (48 + i, 0.8f);
    kelv::bench::measureVoiceCost (state, synth, voices, rate);
}
BENCHMARK (BM_DazOvuvVoices)->Args ({ 12, 0 })->Args ({ 4, 1 })->ArgNames ({ "notes", "costliest" });
} // namespace
