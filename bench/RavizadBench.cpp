// The Ravizad vocoder: cost of one 256-sample stereo block at 48 kHz with the state's default
// settings, in draft mode, and with the most expensive settings (100 bands of order 4 with four
// unison voices, RMS detection, shaping, noise and the unvoiced detector).

#include "fx/classic4/RavizadEffect.h"
#include "tests/fx/RavizadTestStates.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int ravizadBlock = 256;

kelv::ravizad::RavizadState ravizadBenchDefault()
{
    auto s = kelv::fxtest::ravizadNeutralState();
    const kelv::ravizad::RavizadState defaults;
    s.modLevel = defaults.modLevel;
    s.carLevel = defaults.carLevel;
    s.toMod = defaults.toMod;
    s.toNoise = defaults.toNoise;
    s.fromConsonants = defaults.fromConsonants;
    s.vdz = 0;
    return s;
}

void runRavizad (benchmark::State& state, const kelv::ravizad::RavizadState& settings)
{
    kelv::ravizad::RavizadEffect fx (kelv::fxtest::ravizadStateBytes (settings));
    fx.prepare (48000.0);
    fx.reset();
    std::vector<float> inL (ravizadBlock), inR (ravizadBlock), sideL (ravizadBlock), sideR (ravizadBlock);
    for (int i = 0; i < ravizadBlock; ++i)
    {
        inL[(size_t) i] = inR[(size_t) i] = (float) (0.3 * std::sin (0.05 * i) + 0.2 * std::sin (0.31 * i) + 0.1 * std::sin (1.3 * i));
        sideL[(size_t) i] = sideR[(size_t) i] = (float) (0.4 * std::sin (0.13 * i));
    }
    auto left = inL, right = inR;
    const std::vector<float> params (192, 0.0f);
    for (auto _ : state)
    {
        std::copy (inL.begin(), inL.end(), left.begin());
        std::copy (inR.begin(), inR.end(), right.begin());
        fx.setSidechain (sideL.data(), sideR.data());
        fx.process (left.data(), right.data(), ravizadBlock, params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * ravizadBlock);
}

void BM_RavizadDefault (benchmark::State& state)
{
    runRavizad (state, ravizadBenchDefault());
}

void BM_RavizadDraft (benchmark::State& state)
{
    auto s = ravizadBenchDefault();
    s.draftStored = 0;
    runRavizad (state, s);
}

void BM_RavizadHeaviest (benchmark::State& state)
{
    auto s = ravizadBenchDefault();
    s.bands = 100;
    s.order = 4;
    s.unison = 4;
    s.holdRms = true;
    s.noise = 6000;
    s.fromCar = true;
    s.curves[11] = kelv::fxtest::ravizadFlatCurve (0.4);
    s.curves[12] = kelv::fxtest::ravizadFlatCurve (0.7);
    runRavizad (state, s);
}
} // namespace

BENCHMARK (BM_RavizadDefault);
BENCHMARK (BM_RavizadDraft);
BENCHMARK (BM_RavizadHeaviest);
