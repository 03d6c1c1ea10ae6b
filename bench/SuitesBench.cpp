// Mixing, reverb and echo suites: cost of one 256-sample stereo block at 48 kHz with default and
// with the most expensive settings, and the oversampler alone.

#include "fx/EffectFactory.h"
#include "fx/suites/mixsuite/Oversampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int suiteBlock = 256;

std::vector<float> suiteSignal (unsigned seed)
{
    std::vector<float> v (suiteBlock);
    unsigned x = seed;
    for (int i = 0; i < suiteBlock; ++i)
    {
        x = x * 1664525u + 1013904223u;
        v[(size_t) i] = 0.3f * (float) std::sin (0.05 * i) + 0.1f * ((float) (x >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

void runSuiteEffect (benchmark::State& state, kelv::EffectKind kind, std::initializer_list<std::pair<int, float>> values)
{
    auto slot = kelv::initEffectSlot (kind);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    const auto inL = suiteSignal (1), inR = suiteSignal (2);
    std::vector<float> left (suiteBlock), right (suiteBlock);
    for (auto _ : state)
    {
        left = inL;
        right = inR;
        fx->process (left.data(), right.data(), suiteBlock, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * suiteBlock);
}

void BM_SuiteOversampler8x (benchmark::State& state)
{
    kelv::dsp::Oversampler os;
    os.setFactor (8);
    const auto in = suiteSignal (3);
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (float x : in)
            sink += os.process (x, [] (float v) { return v / (1.0f + std::abs (v)); });
        benchmark::DoNotOptimize (sink);
    }
    state.SetItemsProcessed (state.iterations() * suiteBlock);
}
BENCHMARK (BM_SuiteOversampler8x);
} // namespace

#define KELV_SUITE_BENCH(name, kind, ...) \
    static void BM_Suite_##name (benchmark::State& s) { runSuiteEffect (s, kelv::EffectKind::kind, __VA_ARGS__); } \
    BENCHMARK (BM_Suite_##name);

KELV_SUITE_BENCH (RaraChannelDefault, kilnChannel, {})
KELV_SUITE_BENCH (RaraChannelNoiseTube, kilnChannel, { { 2, 1.0f }, { 3, 1.0f }, { 4, 0.0f } })
KELV_SUITE_BENCH (RezevuZadaDefault, epochVerb, {})
KELV_SUITE_BENCH (RezevuZadaModulatedSeventies, epochVerb, { { 16, 18.0f / 21.0f }, { 12, 1.0f }, { 15, 0.0f }, { 4, 1.0f } })
KELV_SUITE_BENCH (WhirlwindEchoDefault, spiralEcho, {})
KELV_SUITE_BENCH (WhirlwindEchoFullFeedback, spiralEcho, { { 1, 0.9f }, { 4, 1.0f } })
KELV_SUITE_BENCH (GreatHallDefault, atrium, {})
KELV_SUITE_BENCH (IronPlateMeasuredInfinite, foilPlate, { { 12, 1.0f }, { 14, 1.0f }, { 6, 1.0f } })
KELV_SUITE_BENCH (NightSkyDefault, nebula, {})
KELV_SUITE_BENCH (SunriseDualShimmer, halo, { { 2, 0.9f }, { 10, 0.25f } })
KELV_SUITE_BENCH (SavannaDefault, horizon, {})
KELV_SUITE_BENCH (SavannaEchoDetune, horizon, { { 9, 1.0f }, { 21, 4.0f / 11.0f }, { 5, 0.8f } })
KELV_SUITE_BENCH (DriftDefault, orbit, {})
KELV_SUITE_BENCH (DriftOctoChorus, orbit, { { 5, 6.0f / 11.0f } })
KELV_SUITE_BENCH (WeaveModDefault, latticeMod, {})
KELV_SUITE_BENCH (WeaveModSixteenTapsDiffused, latticeMod, { { 29, 1.0f }, { 30, 1.0f }, { 31, 1.0f }, { 20, 0.5f } })
KELV_SUITE_BENCH (DavuriDefault, aether, {})
KELV_SUITE_BENCH (DavuriClassicExciter, aether, { { 7, 0.0f }, { 0, 0.6f }, { 2, 0.8f } })
KELV_SUITE_BENCH (RedideViradevMeasured, glowLeveler, {})
KELV_SUITE_BENCH (RedideViradevClassicAnalog, glowLeveler, { { 7, 0.0f }, { 9, 1.0f }, { 6, 1.0f } })
KELV_SUITE_BENCH (DezodavuZevuvDefault, ridgeStrip, {})
KELV_SUITE_BENCH (DezodavuZevuvFullClassicDriven, ridgeStrip, { { 1, 0.5f }, { 2, 0.5f }, { 3, 0.8f }, { 17, 0.6f }, { 21, 0.5f }, { 28, 1.0f }, { 79, 1.0f }, { 69, 1.0f } })
KELV_SUITE_BENCH (DirozivDeEsserDefault, hushDeEsser, {})
KELV_SUITE_BENCH (DirozivDeEsserOversampled8x, hushDeEsser, { { 18, 1.0f }, { 11, 0.5f } })
KELV_SUITE_BENCH (DirozivDeEsserVocal, hushDeEsser, { { 19, 1.0f } })
KELV_SUITE_BENCH (DezodavuZevuvModern, ridgeStrip, { { 76, 1.0f }, { 17, 0.6f }, { 21, 0.5f }, { 3, 0.7f }, { 1, 0.3f } })
KELV_SUITE_BENCH (DezodavuZevuvVoicingFull, ridgeStrip, { { 32, 1.0f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.8f }, { 6, 0.2f }, { 9, 0.7f }, { 12, 0.3f }, { 17, 0.6f }, { 21, 0.5f }, { 75, 1.0f } })
KELV_SUITE_BENCH (DezodavuZevuv4KFull, ridgeStrip, { { 70, 1.0f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.8f }, { 6, 0.2f }, { 17, 0.6f }, { 21, 0.5f }, { 72, 1.0f }, { 69, 1.0f }, { 31, 0.5f } })
KELV_SUITE_BENCH (DezodavuZevuvVocalFull, ridgeStrip, { { 34, 1.0f }, { 38, 1.0f }, { 42, 1.0f }, { 44, 1.0f }, { 48, 1.0f }, { 50, 1.0f }, { 59, 1.0f }, { 67, 1.0f } })
KELV_SUITE_BENCH (EchoDrumAnalogPingPong, vadovavo, { { 33, 1.0f }, { 1, 1.0f }, { 11, 0.6f } })
KELV_SUITE_BENCH (EchoDrumDefault, vadovavo, {})
KELV_SUITE_BENCH (EchoDrumMeasuredVoicing, vadovavo, { { 101, 6.0f / 31.0f }, { 104, 1.0f }, { 15, 0.5f }, { 13, 0.7f }, { 98, 0.8f }, { 73, 1.0f }, { 103, 1.0f } })
KELV_SUITE_BENCH (EchoDrumRhythmDiffusedPhaser, vadovavo, { { 50, 1.0f }, { 75, 0.9f }, { 54, 1.0f }, { 15, 1.0f }, { 27, 7.5f / 12.0f }, { 28, 0.5f }, { 103, 1.0f }, { 73, 1.0f } })
KELV_SUITE_BENCH (DeduvSaturatorDefault, ember, {})
KELV_SUITE_BENCH (DeduvSaturatorClassicPunished, ember, { { 72, 1.0f }, { 73, 1.0f }, { 74, 1.0f }, { 75, 1.0f }, { 77, 1.0f }, { 80, 1.0f }, { 78, 0.8f } })
KELV_SUITE_BENCH (DeduvSaturatorCharacterFeedback8x, ember, { { 0, 0.8f }, { 127, 0.5f }, { 35, 0.6f }, { 8, 1.0f }, { 31, 0.7f }, { 37, 0.8f } })
KELV_SUITE_BENCH (DeduvSaturatorSixBandsLinear, ember, { { 92, 1.0f }, { 138, 1.0f }, { 0, 0.5f }, { 8, 0.5f } })
KELV_SUITE_BENCH (DeduvSaturatorSixBands8xModulated, ember, { { 92, 1.0f }, { 0, 0.5f }, { 8, 1.0f }, { 13, 1.0f }, { 145, 0.34f }, { 146, 0.2f }, { 147, 0.9f } })
KELV_SUITE_BENCH (CompressorVoicedVintage, compressor, { { 8, 1.0f }, { 0, 0.4f }, { 1, 0.6f }, { 18, 1.0f } })
KELV_SUITE_BENCH (EchoDrumPingPongTapeSmeared, vadovavo, { { 74, 0.34f }, { 11, 0.5f } })
