// The Zavovar slot through the effect factory: cost of one 256-sample stereo block at 48 kHz.

#include "fx/EffectFactory.h"
#include "fx/zavovar/ZavovarEffect.h"
#include "tests/fx/ZavovarTestStates.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int zavovarBenchBlock = 256;

void runZavovarSlot (benchmark::State& state, const kelv::zavovartest::StateSpec& spec, int mix)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::zavovar);
    slot.state = kelv::zavovarfx::encodeSlotState ({ 0, mix, kelv::zavovartest::buildState (spec) });
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    std::vector<float> left (zavovarBenchBlock), right (zavovarBenchBlock);
    for (auto _ : state)
    {
        for (int i = 0; i < zavovarBenchBlock; ++i)
            left[(size_t) i] = right[(size_t) i] = 0.8f * (float) std::sin (0.05 * i);
        fx->process (left.data(), right.data(), zavovarBenchBlock, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * zavovarBenchBlock);
}

void BM_ZavovarSlotDefault (benchmark::State& s) { runZavovarSlot (s, {}, -1); }

// Oversampled bands behind the linear-phase crossover, RMS detectors, saturation and a partial mix.
void BM_ZavovarSlotHeaviest (benchmark::State& s)
{
    kelv::zavovartest::StateSpec spec;
    spec.oversampling = 1;
    spec.fir = 1;
    for (int b = 0; b < 4; ++b)
    {
        spec.bandWord (b, 12) = 1;
        spec.bandWord (b, 4) = b % 2 ? 400 : -400;
        spec.curves[(size_t) (2 * b)] = kelv::zavovartest::limiterCurve (0.3);
    }
    runZavovarSlot (s, spec, 700);
}
} // namespace

BENCHMARK (BM_ZavovarSlotDefault);
BENCHMARK (BM_ZavovarSlotHeaviest);
