// Vayler cost per string per sample at 48 kHz, six strings sounding: the default sound and the
// costliest settings. The engine file is the synthetic one the tests write.
#include "instruments/vayler/VaylerInstrument.h"
#include "tests/instruments/vayler/VaylerFixtures.h"

#include "bench/VoiceCost.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_VaylerStrings (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const bool costliest = state.range (0) != 0;
    // Costliest: pick samples, two coils, fuzz amplifier with feedback, a resonant cabinet and the
    // rotating speaker, which runs filters per sample on both sides.
    const auto channel = costliest ? kelv::test::vaylerChannel ({ { 0, 3 }, { 1, 2 }, { 12, 3 }, { 13, 65535 }, { 15, 65535 }, { 19, 2 }, { 20, 12 } })
                                   : kelv::test::vaylerChannel();
    kelv::VaylerInstrument synth;
    synth.prepare (rate);
    synth.configure (channel, 120.0);
    for (int i = 0; i < 6; ++i)
        synth.noteOn (40 + 5 * i, 0.8f);
    kelv::bench::measureVoiceCost (state, synth, 6, rate);
}
BENCHMARK (BM_VaylerStrings)->Arg (0)->Arg (1)->ArgName ("costliest");
} // namespace
