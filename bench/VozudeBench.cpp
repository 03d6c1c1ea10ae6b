// Vozude voices at 48 kHz: cost per voice per sample and voices per core for a plain
// patch of one part on one harmonic and for the costliest patch (two parts, every harmonic,
// low notes so that all 516 partials sound, an envelope, a velocity curve and both filters
// with resonance), and that patch playing a spectral image with a pitch plane and a formant
// shift in both parts (the partials move every control block), and the costliest patch with
// its pitch, level, cutoff and timbre mix moved by LFOs, vibrato and the table stages.
#include "bench/VoiceCost.h"
#include "instruments/vozude/VozudeInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/vozude/VozudeImageFixture.h"
#include "tests/instruments/vozude/VozudeSoundFixture.h"

#include <benchmark/benchmark.h>

namespace
{
kelv::test::VozudeSound benchSound (int costly)
{
    kelv::test::VozudeSound sound;
    if (costly == 0)
        return sound;
    sound.a->timbre = { { 0.0, 0.25 }, { 9.0, 0.1 } };
    sound.a->adsr (0.1, 1.0, 0.7, 0.5);
    sound.a->velocityCurve = { { 0.0, 0.1 }, { 1.0, 1.0 } };
    sound.a->filter (0, 1, 4000, 100).resonance (0, 101, 800).filter (1, 15, 5000).resonance (1, 105, 500);
    if (costly == 2)
    {
        kelv::test::VozudeImageBytes image;
        image.columns = 64;
        image.rows = 512;
        image.loopMode = 1;
        image.brightness.resize (64 * 512);
        image.deviation.resize (64 * 512);
        for (size_t i = 0; i < image.brightness.size(); ++i)
        {
            image.brightness[i] = (float) ((i * 37) % 256);
            image.deviation[i] = (float) ((i % 7) * 0.05);
        }
        sound.a->remainder = image.bytes();
        sound.a->params[84] = 20000; // twenty columns a second
        sound.a->params[89] = 1000;
        sound.a->params[87] = 4;     // cubic rows
        sound.a->params[90] = 1;     // pitch plane adds steps
        sound.a->params[92] = 200;
        sound.a->params[94] = 700;   // formant processing
    }
    if (costly == 3)
    {
        // Every block moves: pitch, level, cutoff and timbre mix by LFO, vibrato, and the
        // clip, protection and per-voice gain stages.
        kelv::test::VozudeSoundTarget lfo;
        lfo.lfoOn = true;
        lfo.lfoLevel = 0.55;
        lfo.lfoSettings = { 45820, 0, 0, 0, 0 };
        for (int t : { kelv::vozude::targetPitch, kelv::vozude::targetVolume, kelv::vozude::targetCutoff1, kelv::vozude::targetTimbreMix })
            sound.a->targets[t] = lfo;
        sound.a->targets[kelv::vozude::targetTimbreMix].flat = 0.5;
        sound.a->timbreB = { { 0.0, 0.1 }, { 9.0, 0.25 } };
        sound.a->params[45] = 300;
        sound.a->order ({ 4, 2, 4, 9, 10, 4, 4, 4, 4, 4, 4, 4 });
        sound.a->curves[4] = { { 0.0, 0.6 }, { 5.15, 0.4 } };
        sound.a->curves[5] = { { 0.0, 0.3 }, { 9.0, 0.0 } };
        sound.a->curves[6] = { { 0.0, 0.5 }, { 9.0, 0.2 } };
    }
    sound.b = sound.a;
    sound.b->params[40] = 15000; // a fifth up
    return sound;
}

void BM_VozudeVoices (benchmark::State& state)
{
    const int costly = (int) state.range (0);
    const int notes = (int) state.range (1);
    kelv::ChannelDef channel;
    channel.pluginState = benchSound (costly).state();
    kelv::vozude::VozudeInstrument inst;
    inst.prepare (48000.0);
    inst.configure (channel, 120.0);
    for (int n = 0; n < notes; ++n)
        inst.noteOn ((costly ? 12 : 48) + n, 0.8f);
    kelv::bench::measureVoiceCost (state, inst, notes * (costly != 0 ? 2 : 1), 48000.0);
}
BENCHMARK (BM_VozudeVoices)->Args ({ 0, 1 })->Args ({ 0, 8 })->Args ({ 1, 1 })->Args ({ 1, 8 })->Args ({ 2, 1 })->Args ({ 2, 8 })->Args ({ 3, 1 })->Args ({ 3, 8 })->ArgNames ({ "costly", "notes" });
} // namespace
