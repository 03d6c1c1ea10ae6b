// Vozude voices at 48 kHz: cost per voice per sample and voices per core for a plain
// patch of one part on one harmonic and for the costliest patch (two parts, every harmonic,
// low notes so that all 516 partials sound, an envelope, a velocity curve and both filters
// with resonance).
#include "bench/VoiceCost.h"
#include "instruments/vozude/VozudeInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/vozude/VozudeSoundFixture.h"

#include <benchmark/benchmark.h>

namespace
{
kelv::test::VozudeSound benchSound (bool costly)
{
    kelv::test::VozudeSound sound;
    if (! costly)
        return sound;
    sound.a->timbre = { { 0.0, 0.25 }, { 9.0, 0.1 } };
    sound.a->adsr (0.1, 1.0, 0.7, 0.5);
    sound.a->velocityCurve = { { 0.0, 0.1 }, { 1.0, 1.0 } };
    sound.a->filter (0, 1, 4000, 100).resonance (0, 101, 800).filter (1, 15, 5000).resonance (1, 105, 500);
    sound.b = sound.a;
    sound.b->params[40] = 15000; // a fifth up
    return sound;
}

void BM_VozudeVoices (benchmark::State& state)
{
    const bool costly = state.range (0) != 0;
    const int notes = (int) state.range (1);
    kelv::ChannelDef channel;
    channel.pluginState = benchSound (costly).state();
    kelv::vozude::VozudeInstrument inst;
    inst.prepare (48000.0);
    inst.configure (channel, 120.0);
    for (int n = 0; n < notes; ++n)
        inst.noteOn ((costly ? 12 : 48) + n, 0.8f);
    kelv::bench::measureVoiceCost (state, inst, notes * (costly ? 2 : 1), 48000.0);
}
BENCHMARK (BM_VozudeVoices)->Args ({ 0, 1 })->Args ({ 0, 8 })->Args ({ 1, 1 })->Args ({ 1, 8 })->ArgNames ({ "costly", "notes" });
} // namespace
