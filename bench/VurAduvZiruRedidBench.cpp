// VurAduv (one bass voice) and ZiruRedid Live (16 percussion voices) cost per voice per sample
// at 48 kHz: the default sound and the costliest settings. The engine files are the synthetic
// ones the tests write; notes start again whenever the instrument falls silent.
#include "instruments/GeneratorCreators.h"
#include "tests/instruments/vuraduv/VurAduvFixtures.h"
#include "tests/instruments/ziruredid/ZiruRedidFixtures.h"

#include "bench/VoiceCost.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double benchRate = 48000.0;

void BM_VurAduvVoice (benchmark::State& state)
{
    const bool costliest = state.range (0) != 0;
    auto synth = kelv::createVurAduvInstrument();
    synth->prepare (benchRate);
    // Costliest: every band and the saturation on, and the note always sliding.
    synth->configure (costliest ? kelv::test::vurAduvChannel (65535.0f, 65535.0f, 65535.0f) : kelv::test::vurAduvChannel(), 120.0);
    const auto start = [&] {
        synth->noteOn (48, 0.8f);
        if (costliest)
            synth->slideTo (60, 0.0f, 1.0e9f);
    };
    start();
    kelv::bench::measureVoiceCost (state, *synth, 1, benchRate, start);
}
BENCHMARK (BM_VurAduvVoice)->Arg (0)->Arg (1)->ArgName ("costliest");

void BM_ZiruRedidVoices (benchmark::State& state)
{
    const bool costliest = state.range (0) != 0;
    auto patch = kelv::test::ziruRedidRingPatch();
    patch[13] = 127; // long rings, so the voices stay
    if (costliest)
    {
        // Both oscillators with width, a noise-driven osc1, the wave layer, ring modulation and
        // retriggers: every stage of a voice runs on every sample.
        for (auto [index, value] : std::initializer_list<std::pair<int, int>> {
                 { 3, 40 }, { 5, 90 }, { 7, 127 }, { 8, 90 }, { 11, 90 }, { 15, 5 }, { 17, 64 }, { 18, 100 }, { 19, 60 }, { 20, 127 }, { 32, 1 }, { 33, 100 } })
            patch[(size_t) index] = value;
    }
    auto synth = kelv::createZiruRedidInstrument();
    synth->prepare (benchRate);
    synth->configure (kelv::test::ziruRedidChannel (kelv::test::ziruRedidModel (patch)), 120.0);
    const auto start = [&] {
        for (int k = 0; k < 16; ++k)
            synth->noteOn (72 + k, 0.8f);
    };
    start();
    kelv::bench::measureVoiceCost (state, *synth, 16, benchRate, start);
}
BENCHMARK (BM_ZiruRedidVoices)->Arg (0)->Arg (1)->ArgName ("costliest");
} // namespace
