// Voice Shift: cost of one 256-sample stereo block at 48 kHz on a sung-like tone, with the default
// settings and with the most expensive ones (robot mode steered by a held key, linked formants,
// full drive, half mix).

#include "fx/EffectFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
constexpr int voiceShiftBlock = 256;

void runVoiceShift (benchmark::State& state, std::initializer_list<std::pair<int, float>> values)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::voiceShift);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    kelv::KeySet keys[1];
    keys[0].add (64);
    std::vector<float> left (voiceShiftBlock), right (voiceShiftBlock);
    double phase = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < voiceShiftBlock; ++i)
        {
            phase += 6.283185307179586 * 233.0 / 48000.0;
            left[(size_t) i] = (float) (0.4 * std::sin (phase) + 0.15 * std::sin (2.0 * phase));
            right[(size_t) i] = 0.8f * left[(size_t) i];
        }
        fx->setNoteInput (keys, 1);
        fx->process (left.data(), right.data(), voiceShiftBlock, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
}

void VoiceShiftDefault (benchmark::State& state) { runVoiceShift (state, {}); }
void VoiceShiftHeaviest (benchmark::State& state)
{
    runVoiceShift (state, { { 3, 1.0f }, { 2, 1.0f }, { 1, 0.8f }, { 4, 1.0f }, { 5, 0.5f }, { 6, 1.0f / 128.0f } });
}
} // namespace

BENCHMARK (VoiceShiftDefault);
BENCHMARK (VoiceShiftHeaviest);
