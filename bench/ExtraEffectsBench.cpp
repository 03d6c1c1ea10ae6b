// Mute 2 and the display tap per 256-sample stereo block at 48 kHz, and one tuner analysis.
#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "fx/EffectFactory.h"
#include "fx/emitora/EmitoraEffect.h"
#include "fx/extra/TunerDetector.h"
#include "fx/pitch/PitchDetector.h"
#include "fx/scratcher/ScratcherEffect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void runExtraKind (benchmark::State& state, kelv::EffectKind kind, float muteParam)
{
    auto fx = kelv::createNativeEffect (kind);
    fx->prepare (48000.0);
    auto slot = kelv::initEffectSlot (kind);
    slot.params[0] = muteParam;
    std::vector<float> left (256, 0.25f), right (256, -0.25f);
    for (auto _ : state)
    {
        fx->process (left.data(), right.data(), 256, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
}

void BM_ExtraMute2Block (benchmark::State& state) { runExtraKind (state, kelv::EffectKind::rurodiMute2, 0.0f); }
void BM_ExtraDisplayTapBlock (benchmark::State& state) { runExtraKind (state, kelv::EffectKind::tuner, 0.5f); }

// One analysis per iteration (a hop of input), at the fastest setting and with Bass (the longest lags).
void BM_TunerAnalysis (benchmark::State& state)
{
    kelv::drextra::tuner::TunerDetector detector;
    detector.prepare (48000.0);
    detector.configure (440.0, 1.0f, state.range (0) != 0);
    std::vector<float> tone (48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (6.283185307179586 * 110.0 * (double) i / 48000.0);
    detector.analyse (tone.data(), 24000);
    const int hop = detector.hop();
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + (size_t) hop > tone.size())
            at = 0;
        detector.analyse (tone.data() + at, hop);
        at += (size_t) hop;
        benchmark::DoNotOptimize (detector.reading().frequency);
    }
}
// Emitora per 256-sample block: default (saturation and diffusion) and both parts on bounce (32 taps a channel).
void BM_EmitoraBlock (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::emitora);
    if (state.range (0) != 0)
    {
        slot.params[38] = kelv::emitora::fromSteps (38, 1);
        slot.params[39] = kelv::emitora::fromSteps (39, 1);
    }
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    std::vector<float> left (256), right (256);
    unsigned noise = 1;
    for (auto _ : state)
    {
        for (size_t i = 0; i < 256; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            left[i] = right[i] = (float) (noise >> 9) / 8388608.0f - 1.0f;
        }
        fx->process (left.data(), right.data(), 256, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
}
// Scratcher per 256-sample block with a one-second platter: motor (free) mode and timecode mode.
void BM_ScratcherBlock (benchmark::State& state)
{
    std::vector<float> wave (44100);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.5f * (float) std::sin (0.0628 * (double) i);
    kelv::scratcher::ScratcherEffect fx (kelv::scratcher::makeTurntable (wave.data(), nullptr, wave.size(), 44100.0));
    fx.prepare (48000.0);
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiScratcher);
    slot.params[8] = 1.0f;
    if (state.range (0) != 0)
        slot.params[14] = kelv::scratcher::timecodeValue (3);
    std::vector<float> left (256), right (256);
    double phase = 0.0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < 256; ++i, phase += 0.1309)
        {
            left[i] = 0.4f * (float) std::cos (phase);
            right[i] = 0.4f * (float) std::sin (phase);
        }
        fx.process (left.data(), right.data(), 256, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
}
// The pitch track of 60 s of a sung-like tone at 44.1 kHz (one frame every 256 samples).
void BM_PitchTrackMinute (benchmark::State& state)
{
    std::vector<float> voice (44100 * 60);
    double phase = 0.0;
    for (size_t i = 0; i < voice.size(); ++i)
    {
        phase += 6.283185307179586 * (220.0 + 6.0 * std::sin ((double) i * 0.0006)) / 44100.0;
        voice[i] = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.08 * std::sin (3.0 * phase));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::pitch::detectPitchTrack (voice.data(), (int) voice.size(), 44100.0, 256, 70.0, 1000.0, 0.15f));
}
} // namespace

BENCHMARK (BM_PitchTrackMinute)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ScratcherBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EmitoraBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ExtraMute2Block);
BENCHMARK (BM_ExtraDisplayTapBlock);
BENCHMARK (BM_TunerAnalysis)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
