// Classic effects I and their math kernels: cost of one 256-sample stereo block at 48 kHz with
// default and with the most expensive settings.

#include "fx/EffectFactory.h"
#include "fx/blocks/RackUnits.h"
#include "fx/blocks/SaturatorEngine.h"
#include "fx/blocks/StripEngine.h"
#include "fx/blocks/VozudeRack.h"
#include "fx/blocks/ZavovarEngine.h"
#include "fx/dsp/ClassicMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int classicOneBlock = 256;

void runClassicOne (benchmark::State& state, kelv::EffectKind kind, std::initializer_list<std::pair<int, float>> values)
{
    auto slot = kelv::initEffectSlot (kind);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    std::vector<float> inL (classicOneBlock), inR (classicOneBlock), left, right;
    for (int i = 0; i < classicOneBlock; ++i)
    {
        inL[(size_t) i] = 0.4f * (float) std::sin (0.05 * i);
        inR[(size_t) i] = 0.4f * (float) std::cos (0.031 * i);
    }
    double ticks = 0.0;
    for (auto _ : state)
    {
        left = inL;
        right = inR;
        fx->setPosition (ticks);
        fx->process (left.data(), right.data(), classicOneBlock, slot.params.data(), 120.0);
        ticks += 10.0;
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * classicOneBlock);
}

void BM_MulvexDefault (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::mulvex, {}); }
// The high-pass filter runs 32 stages per channel; the plate reverb twelve lines.
void BM_MulvexFilterHighPass (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::mulvex, { { 0, 4.0f / 11.0f }, { 3, 1.0f } }); }
void BM_MulvexReverb (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::mulvex, { { 0, 6.0f / 11.0f }, { 3, 1.0f } }); }
BENCHMARK (BM_MulvexDefault);
BENCHMARK (BM_MulvexFilterHighPass);
BENCHMARK (BM_MulvexReverb);

void BM_RozevorEverazDefault (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::rozevorEveraz, {}); }
// Eight times oversampled, noise, gate and the pitch-keeping delay.
void BM_RozevorEverazHq (benchmark::State& s)
{
    runClassicOne (s, kelv::EffectKind::rozevorEveraz, { { 5, 1.0f }, { 12, 1.0f }, { 13, 1.0f }, { 14, 0.5f }, { 22, 0.3f }, { 24, 1.0f }, { 34, 0.8f } });
}
BENCHMARK (BM_RozevorEverazDefault);
BENCHMARK (BM_RozevorEverazHq);

void BM_EmphasizerDefault (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::emphasizer, {}); }
void BM_EmphasizerDriven (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::emphasizer, { { 0, 1.0f }, { 2, 1.0f }, { 3, 1.0f } }); }
BENCHMARK (BM_EmphasizerDefault);
BENCHMARK (BM_EmphasizerDriven);

void BM_EmphasisDefault (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::drEmphasis, {}); }
// Sixteen times oversampled peak stage, true peak, M/S and level matching.
void BM_EmphasisHeaviest (benchmark::State& s)
{
    runClassicOne (s, kelv::EffectKind::drEmphasis, { { 3, 1.0f }, { 4, 1.0f }, { 6, 0.5f }, { 10, 1.0f }, { 11, 1.0f }, { 2, 1.0f } });
}
BENCHMARK (BM_EmphasisDefault);
BENCHMARK (BM_EmphasisHeaviest);

void BM_PortavoDefault (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::drPortavo, {}); }
// Tempo mode with triggers, auto-pan and probabilistic reverse and octave draws.
void BM_PortavoBusy (benchmark::State& s)
{
    runClassicOne (s, kelv::EffectKind::drPortavo, { { 3, 0.5f }, { 4, 0.5f }, { 5, 0.5f }, { 6, 0.0f }, { 13, 1.0f }, { 20, 0.2f } });
}
BENCHMARK (BM_PortavoDefault);
BENCHMARK (BM_PortavoBusy);

void BM_FrequencyShifterDefault (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::drFrequencyShifter, {}); }
// The band-limited type redesigns five filter banks every 32 samples.
void BM_FrequencyShifterHq (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::drFrequencyShifter, { { 1, 0.0f }, { 4, 0.5f }, { 6, 0.8f } }); }
BENCHMARK (BM_FrequencyShifterDefault);
BENCHMARK (BM_FrequencyShifterHq);

void BM_LowRaiserDefault (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::drLowRaiser, {}); }
// Multiband with the diffuser: every band and all four lattice stages carry signal.
void BM_LowRaiserMultibandDiffused (benchmark::State& s) { runClassicOne (s, kelv::EffectKind::drLowRaiser, { { 7, 1.0f }, { 8, 0.8f }, { 12, 1.0f } }); }
BENCHMARK (BM_LowRaiserDefault);
BENCHMARK (BM_LowRaiserMultibandDiffused);

/** A version-7 Zavovar state with the default words and straight curves. */
std::vector<std::uint8_t> zavovarBenchState (bool oversampled, bool fir)
{
    std::vector<std::uint8_t> st (510, 0);
    const auto put = [&st] (size_t at, auto v) {
        if (st.size() < at + sizeof (v))
            st.resize (at + sizeof (v), 0);
        std::memcpy (st.data() + at, &v, sizeof (v));
    };
    put (0, (std::uint32_t) 7);
    const std::int32_t globals[7] = { 19800, 1, 48065, 1, 1115, 1000, 32768 };
    const std::int32_t band[13] = { 0, 1000, 1000, 0, 0, 1000, 1115, 0, 2, 5000, 3, 2882, 0 };
    for (size_t i = 0; i < 59; ++i)
        put (4 + 4 * i, i < 7 ? globals[i] : band[(i - 7) % 13]);
    put (500, (std::uint32_t) (oversampled ? 1 : 0));
    st[509] = fir ? 1 : 0;
    for (int c = 0; c < 8; ++c)
    {
        const size_t at = st.size();
        put (at + 8, (std::int32_t) 2);
        put (at + 12 + 24, 1.0);
        put (at + 12 + 32, 1.0);
        st.resize (at + 80, 0);
    }
    return st;
}

void runZavovar (benchmark::State& state, bool oversampled, bool fir)
{
    std::unique_ptr<kelv::hlfx::ZavovarEngine> engine;
    kelv::hlfx::configureZavovar (engine, kelv::hlfx::parseZavovarState (zavovarBenchState (oversampled, fir), kelv::hlfx::zavovar), 48000.0, 1000);
    std::vector<float> left (classicOneBlock), right (classicOneBlock);
    for (auto _ : state)
    {
        for (int i = 0; i < classicOneBlock; ++i)
            left[(size_t) i] = right[(size_t) i] = 0.4f * (float) std::sin (0.05 * i);
        kelv::hlfx::processZavovar (engine, left.data(), right.data(), classicOneBlock);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * classicOneBlock);
}

void BM_ZavovarEngineDefault (benchmark::State& s) { runZavovar (s, false, false); }
// Twice oversampled bands behind the linear-phase crossover.
void BM_ZavovarEngineOversampledFir (benchmark::State& s) { runZavovar (s, true, true); }
BENCHMARK (BM_ZavovarEngineDefault);
BENCHMARK (BM_ZavovarEngineOversampledFir);

// The instrument-rack units: the widest chorus preset (nine voices a side) and the largest plate.
void BM_RackChorusNineVoices (benchmark::State& state)
{
    auto chorus = kelv::hlfx::makeHarmovaChorus (8, 0.5f, 48000.0);
    std::vector<float> inL (classicOneBlock, 0.1f), inR (classicOneBlock, -0.1f), wetL (classicOneBlock), wetR (classicOneBlock);
    for (auto _ : state)
    {
        chorus.process (inL.data(), inR.data(), wetL.data(), wetR.data(), classicOneBlock);
        benchmark::DoNotOptimize (wetL.data());
    }
    state.SetItemsProcessed (state.iterations() * classicOneBlock);
}
void BM_RackPlateReverb (benchmark::State& state)
{
    kelv::hlfx::PlateReverb reverb;
    kelv::hlfx::makeHarmovaReverb (reverb, 3, 48000.0);
    std::vector<float> in (classicOneBlock, 0.1f), outL (classicOneBlock), outR (classicOneBlock);
    for (auto _ : state)
    {
        reverb.process (in.data(), outL.data(), outR.data(), classicOneBlock);
        benchmark::DoNotOptimize (outL.data());
    }
    state.SetItemsProcessed (state.iterations() * classicOneBlock);
}
/** Processes a sine block after block through an engine with process (left, right, n). */
template <typename Engine>
void runEngineBlocks (benchmark::State& state, Engine& engine)
{
    std::vector<float> left (classicOneBlock), right (classicOneBlock);
    for (auto _ : state)
    {
        for (int i = 0; i < classicOneBlock; ++i)
            left[(size_t) i] = right[(size_t) i] = 0.4f * (float) std::sin (0.05 * i);
        engine.process (left.data(), right.data(), classicOneBlock);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * classicOneBlock);
}

void BM_SaturatorEngineDriven (benchmark::State& state)
{
    kelv::mixsuite::ember::SaturatorEngine engine;
    engine.prepare (48000.0);
    kelv::mixsuite::ember::SaturatorSettings settings;
    settings.drive = 8.0;
    settings.mix = 0.7;
    engine.applySettings (settings);
    runEngineBlocks (state, engine);
}
BENCHMARK (BM_SaturatorEngineDriven);

void BM_StripEngineAllModules (benchmark::State& state)
{
    kelv::mixsuite::ridge::StripEngine engine;
    kelv::mixsuite::ridge::StripSettings settings;
    settings.dsOn = settings.dpOn = settings.eqOn = settings.coOn = 1;
    settings.dsFrequency = 6000.0;
    settings.bell1Gain = 3.0;
    settings.bell2Gain = -2.0;
    settings.softKnee = settings.clipper = 1;
    settings.gateThreshold = -60.0;
    engine.update (settings);
    engine.prepare (48000.0);
    runEngineBlocks (state, engine);
}
BENCHMARK (BM_StripEngineAllModules);
// A Vozude rack with every unit: 8x oversampled distortion, chorus, tempo delay and reverb.
void BM_VozudeRackEveryUnit (benchmark::State& state)
{
    kelv::hlfx::VozudeRackParams p;
    p.sampleRate = 48000.0;
    p.distortionMode = 4;
    p.drive = 300;
    p.distortionOversampling = 2;
    p.chorusVoices = 3;
    p.chorusMix = 500;
    p.delayOn = 1;
    p.reverbOn = 1;
    p.reverbDecay = 100;
    const auto rack = kelv::hlfx::makeVozudeRack (p);
    std::vector<float> left (classicOneBlock), right (classicOneBlock);
    for (auto _ : state)
    {
        std::fill (left.begin(), left.end(), 0.2f);
        std::fill (right.begin(), right.end(), -0.2f);
        rack->process (left.data(), right.data(), nullptr, nullptr, classicOneBlock, true);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * classicOneBlock);
}
BENCHMARK (BM_VozudeRackEveryUnit);
BENCHMARK (BM_RackChorusNineVoices);
BENCHMARK (BM_RackPlateReverb);

template <float (*Kernel) (float)>
void runKernel (benchmark::State& state, float lo, float hi)
{
    std::vector<float> x (classicOneBlock);
    for (int i = 0; i < classicOneBlock; ++i)
        x[(size_t) i] = lo + (hi - lo) * (float) i / classicOneBlock;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float v : x)
            sum += Kernel (v);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * classicOneBlock);
}

void BM_FastExpf (benchmark::State& s) { runKernel<kelv::dsp::expf> (s, -20.0f, 20.0f); }
void BM_FastLogf (benchmark::State& s) { runKernel<kelv::dsp::logf> (s, 0.001f, 100.0f); }
void BM_FastSinf (benchmark::State& s) { runKernel<kelv::dsp::sinf> (s, -10.0f, 10.0f); }
void BM_FastTanfSmall (benchmark::State& s) { runKernel<kelv::dsp::tanfSmall> (s, -0.7f, 0.7f); }
BENCHMARK (BM_FastExpf);
BENCHMARK (BM_FastLogf);
BENCHMARK (BM_FastSinf);
BENCHMARK (BM_FastTanfSmall);
} // namespace
