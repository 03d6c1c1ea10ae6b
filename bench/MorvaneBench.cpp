// The additive morphing channel: cost per voice per sample and voices per core at 48 kHz, for a
// plain 32-partial sound and for the costliest patch (four 128-partial sounds morphing with
// tremolo, modulation, filtered noise and every master effect including drive).
#include "instruments/GeneratorCreators.h"
#include "instruments/morvane/MorvaneNoiseSample.h"
#include "model/ChannelDef.h"
#include "tests/instruments/morvane/MorvaneFixture.h"
#include "VoiceCost.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace kelv;

morvane::MorvanePatch morvaneBenchPatch (bool costly)
{
    auto p = morvanetest::plainPatch (0.0, 0.0, 1.0, 0.3);
    auto& levels = p.sounds[0].zones[0].frames[0].partialLevels;
    const int partials = costly ? 128 : 32;
    for (int j = 0; j < partials; ++j)
        levels[(size_t) j] = 1.0f / std::cbrt ((float) (j + 1));
    if (! costly)
        return p;
    auto& frames = p.sounds[0].zones[0].frames;
    frames.push_back (frames[0]);
    for (auto& pan : frames[1].partialPans)
        pan = 0.3f;
    for (auto& detune : frames[1].partialDetune)
        detune = 0.01f;
    for (size_t s = 1; s < 4; ++s)
        p.sounds[s] = p.sounds[0];
    for (auto& sound : p.sounds)
    {
        sound.tremoloMode = 1.0;
        sound.tremoloRate = 0.5;
        sound.detuneDepth = 0.5;
        sound.panDepth = 0.5;
    }
    p.morph.morphMode = 0;
    p.morphPath = { { 0.2, 0.3, 50 }, { 0.8, 0.7, 50 } };
    p.morph.loopMode = 3;
    p.morph.loopEnd = 100;
    p.morph.speed = 0.5;
    kelv::morvane::MorvaneEnvelope env;
    env.points = { { 0.0, 20 }, { 1.0, 20 } };
    env.loopEnd = 40;
    env.loopMode = 1;
    p.envelopes = { env, env, env, env };
    p.matrix[0] = { 5, 30, 0.7 };
    p.matrix[1] = { 6, 31, 0.7 };
    p.matrix[2] = { 7, 3, 0.51 };
    p.noiseFilterType = 1.0;
    p.noiseFilterCutoff = 0.5;
    p.noiseSpeed = 0.5;
    p.noiseLoopMode = 1.0;
    p.noiseSampleName = "bench.wav";
    p.params[36] = 0.5;
    p.params[37] = 0.5;
    p.params[7] = 0.5;
    for (int i : { 13, 14, 15, 16, 19, 20, 21, 22, 23, 24, 25, 26, 35 })
        p.params[(size_t) i] = i == 16 || i == 22 || i == 26 || i == 35 ? 1.0 : 0.5;
    return p;
}

void BM_MorvaneVoices (benchmark::State& state)
{
    const bool costly = state.range (0) != 0;
    const int voices = (int) state.range (1);
    constexpr double rate = 48000.0;
    std::vector<float> noise (48000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = (float) std::sin ((double) i * 0.37) * 0.3f;
    const morvanetest::ScratchFile wav (morvanetest::waveBytes (1, 1, 16, 48000, morvanetest::pcm16 (noise)));
    ChannelDef channel;
    channel.instrument = 17;
    channel.pluginState = morvanetest::writeState (morvaneBenchPatch (costly));
    channel.sample = wav.path();
    auto synth = createMorvaneInstrument();
    synth->prepare (rate);
    synth->configure (channel, 120.0);
    for (int v = 0; v < voices; ++v)
        synth->noteOn (40 + 2 * v, 0.8f);
    bench::measureVoiceCost (state, *synth, voices, rate);
}
BENCHMARK (BM_MorvaneVoices)->Args ({ 0, 1 })->Args ({ 0, 16 })->Args ({ 1, 1 })->Args ({ 1, 16 })->ArgNames ({ "costly", "voices" });
} // namespace
