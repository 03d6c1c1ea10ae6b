// Cost of one 256-sample stereo block at 48 kHz for each core effect with its default settings
// (and a few busier settings).

#include "fx/EffectFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void runEffect (benchmark::State& state, kelv::EffectSlot slot)
{
    constexpr int block = 256;
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    std::vector<float> left (block), right (block), inL (block), inR (block);
    unsigned x = 1;
    for (int i = 0; i < block; ++i)
    {
        x = x * 1664525u + 1013904223u;
        inL[(size_t) i] = 0.3f * (float) std::sin (0.05 * i) + 0.05f * ((float) (x >> 8) / 8388608.0f - 1.0f);
        inR[(size_t) i] = 0.3f * (float) std::sin (0.031 * i);
    }
    double ticks = 0.0;
    for (auto _ : state)
    {
        left = inL;
        right = inR;
        fx->setPosition (ticks);
        fx->setIntState (1);
        fx->process (left.data(), right.data(), block, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
        ticks += block / 48000.0 * 2.0 * 960.0;
    }
    state.SetItemsProcessed (state.iterations() * block);
}

kelv::EffectSlot slotOf (kelv::EffectKind kind, std::initializer_list<std::pair<int, float>> values = {})
{
    auto slot = kelv::initEffectSlot (kind);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    return slot;
}
} // namespace

#define KELV_FX_BENCH(name, ...) \
    static void BM_Fx_##name (benchmark::State& s) { runEffect (s, slotOf (__VA_ARGS__)); } \
    BENCHMARK (BM_Fx_##name);

KELV_FX_BENCH (Eq, kelv::EffectKind::eq)
KELV_FX_BENCH (Compressor, kelv::EffectKind::compressor)
KELV_FX_BENCH (CompressorVoicing, kelv::EffectKind::compressor, { { 8, 1.0f } })
KELV_FX_BENCH (Delay, kelv::EffectKind::delay)
KELV_FX_BENCH (Reverb, kelv::EffectKind::reverb)
KELV_FX_BENCH (Limiter, kelv::EffectKind::limiter)
KELV_FX_BENCH (Filter, kelv::EffectKind::filter)
KELV_FX_BENCH (Distortion, kelv::EffectKind::distortion)
KELV_FX_BENCH (Chorus, kelv::EffectKind::chorus)
KELV_FX_BENCH (ParametricEq, kelv::EffectKind::peq)
KELV_FX_BENCH (ParametricEqSevenBands, kelv::EffectKind::peq,
               { { 2, 0.6f }, { 6, 0.4f }, { 10, 0.6f }, { 14, 0.4f }, { 18, 0.6f }, { 22, 0.4f }, { 26, 0.6f } })
KELV_FX_BENCH (Utility, kelv::EffectKind::utility)
KELV_FX_BENCH (VolumeGate, kelv::EffectKind::volumeGate)
KELV_FX_BENCH (PeakController, kelv::EffectKind::peakController)
KELV_FX_BENCH (PitchShift, kelv::EffectKind::pitchShift, { { 0, 0.75f } })
KELV_FX_BENCH (FreqShift, kelv::EffectKind::freqShift, { { 0, 0.75f } })
KELV_FX_BENCH (LoFi, kelv::EffectKind::lofi)
KELV_FX_BENCH (Crossover, kelv::EffectKind::crossover, { { 0, 1.0f }, { 3, 1.0f }, { 2, 1.0f }, { 5, 1.0f } })
KELV_FX_BENCH (RhythmGain, kelv::EffectKind::rhythmGain, { { 1, 0.5f } })
KELV_FX_BENCH (AutoPan, kelv::EffectKind::autoPan)
KELV_FX_BENCH (AutoPanRhythm, kelv::EffectKind::autoPan, { { 16, 1.0f } })
KELV_FX_BENCH (Vocoder, kelv::EffectKind::vocoder)
KELV_FX_BENCH (Vocoder128Bands, kelv::EffectKind::vocoder, { { 0, 1.0f }, { 1, 1.0f } })
KELV_FX_BENCH (PitchCorrect, kelv::EffectKind::pitchCorrect)
KELV_FX_BENCH (PitchCorrectFormant, kelv::EffectKind::pitchCorrect, { { 29, 1.0f } })
KELV_FX_BENCH (Squeeze, kelv::EffectKind::squeeze, { { 3, 1.0f } })
KELV_FX_BENCH (HardwareInsert, kelv::EffectKind::hardwareInsert)

static void BM_Fx_ParallelTwoBranches (benchmark::State& s)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::parallel);
    slot.branches.resize (2);
    slot.branches[0].chain = { kelv::initEffectSlot (kelv::EffectKind::compressor), kelv::initEffectSlot (kelv::EffectKind::filter) };
    slot.branches[1].chain = { kelv::initEffectSlot (kelv::EffectKind::delay) };
    runEffect (s, slot);
}
BENCHMARK (BM_Fx_ParallelTwoBranches);

// The classic filters: defaults, and the dearest settings (resonance, a second stage, Center).
KELV_FX_BENCH (ClassicFastLP, kelv::EffectKind::rurodiFastLP)
KELV_FX_BENCH (ClassicFastLPResonant, kelv::EffectKind::rurodiFastLP, { { 0, 0.5f }, { 1, 1.0f } })
KELV_FX_BENCH (ClassicFreeFilter, kelv::EffectKind::rurodiFreeFilter)
KELV_FX_BENCH (ClassicFreeFilterShelfCenter, kelv::EffectKind::rurodiFreeFilter, { { 0, 1.0f }, { 3, 1.0f }, { 4, 1.0f } })
KELV_FX_BENCH (ClassicFilter, kelv::EffectKind::rurodiFilter)
KELV_FX_BENCH (ClassicFilterTwoStagesCenter, kelv::EffectKind::rurodiFilter, { { 0, 0.5f }, { 5, 1.0f }, { 6, 1.0f } })

// The Frequency Splitter: defaults (three bands, 24 dB/oct), 96 dB/oct, and FFT mode at its
// highest quality.
KELV_FX_BENCH (FrequencySplitter, kelv::EffectKind::frequencySplitter)
KELV_FX_BENCH (FrequencySplitterSteep, kelv::EffectKind::frequencySplitter, { { 2, 1.0f }, { 3, 1.0f } })
KELV_FX_BENCH (FrequencySplitterFftHighest, kelv::EffectKind::frequencySplitter, { { 4, 1.0f }, { 6, 1.0f } })

// The Multiband Delay: defaults (gentle split), steep split with Keep pitch, and the linear-phase split.
KELV_FX_BENCH (MultibandDelay, kelv::EffectKind::multibandDelay)
KELV_FX_BENCH (MultibandDelaySteepKeepPitch, kelv::EffectKind::multibandDelay, { { 4, 0.5f }, { 5, 1.0f }, { 2, 0.5f } })
KELV_FX_BENCH (MultibandDelayLinearPhase, kelv::EffectKind::multibandDelay, { { 4, 1.0f }, { 2, 0.5f } })
