// Classic effects IV: cost of one 256-sample stereo block at 48 kHz, default and most expensive
// settings of each engine.

#include "fx/EffectFactory.h"
#include "fx/classic4/DelayBankEffect.h"
#include "fx/core/PeqDrState.h"
#include "fx/dsp/FftFilter.h"
#include "instruments/RenderState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int classic4Block = 256;

/** A tone with a little of its octave: enough movement for every engine to do its full work. */
std::vector<float> classic4Signal (double phase)
{
    std::vector<float> v (classic4Block);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = (float) (0.4 * std::sin (0.05 * (double) i + phase) + 0.1 * std::sin (0.1 * (double) i));
    return v;
}

void runClassic4Slot (benchmark::State& state, const kelv::EffectSlot& slot, bool highQuality = false)
{
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    kelv::setHighQualityRendering (highQuality);
    const auto inL = classic4Signal (0.0), inR = classic4Signal (1.0);
    auto left = inL, right = inR;
    for (auto _ : state)
    {
        std::copy (inL.begin(), inL.end(), left.begin());
        std::copy (inR.begin(), inR.end(), right.begin());
        fx->process (left.data(), right.data(), classic4Block, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
    kelv::setHighQualityRendering (false);
    state.SetItemsProcessed (state.iterations() * classic4Block);
}

void runClassic4 (benchmark::State& state, kelv::EffectKind kind, std::initializer_list<std::pair<int, float>> values, bool highQuality = false)
{
    auto slot = kelv::initEffectSlot (kind);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    runClassic4Slot (state, slot, highQuality);
}

/** The equaliser in its EQ 2 mode: one peak band plain, or seven steep bands with FIR
    oversampling, or the linear-phase stage at its largest size. */
void runClassic4Peq (benchmark::State& state, int bands, int order, int quality, bool linear, int lpSize)
{
    kelv::peqdr::EqState eq;
    for (int b = 0; b < bands; ++b)
    {
        eq.type[b] = 6;
        eq.freq[b] = 8000 * (b + 1);
        eq.gain[b] = 600;
        eq.width[b] = 20000;
        eq.order[b] = order;
    }
    eq.quality = quality;
    eq.linear = linear;
    eq.lpSize = lpSize;
    auto slot = kelv::initEffectSlot (kelv::EffectKind::peq);
    eq.toParams (slot.params.data());
    runClassic4Slot (state, slot);
}

void Classic4PeqDrOneBand (benchmark::State& s) { runClassic4Peq (s, 1, 0, 0, false, 2); }
void Classic4PeqDrSevenSteepFir (benchmark::State& s) { runClassic4Peq (s, 7, -3, 2, false, 2); }
void Classic4PeqDrSevenSteepMatched (benchmark::State& s) { runClassic4Peq (s, 7, -3, 3, false, 2); }
void Classic4PeqDrLinearLargest (benchmark::State& s) { runClassic4Peq (s, 7, -3, 0, true, 7); }

void Classic4PanziraDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiPanzira, {}); }
void Classic4PanziraLfo (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiPanzira, { { 0, 0.3f }, { 3, 0.5f }, { 4, 1.0f }, { 5, 1.0f } }); }
void Classic4BalanceDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiBalance, {}); }
void Classic4BalanceTurned (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiBalance, { { 0, 0.8f }, { 1, 0.5f } }); }
void Classic4SendDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiSend, {}); }

/** A send with a target, a pan and a dry level, into a buffer pair given every block. */
void Classic4SendPanned (benchmark::State& state)
{
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiSend);
    slot.params[0] = 0.7f;
    slot.params[2] = 0.5f;
    slot.params[3] = 0.01f;
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    const auto inL = classic4Signal (0.0), inR = classic4Signal (1.0);
    auto left = inL, right = inR, sendL = inL, sendR = inR;
    for (auto _ : state)
    {
        std::copy (inL.begin(), inL.end(), left.begin());
        std::copy (inR.begin(), inR.end(), right.begin());
        fx->setSendOutputAt (0, sendL.data(), sendR.data());
        fx->process (left.data(), right.data(), classic4Block, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (sendL.data());
    }
    state.SetItemsProcessed (state.iterations() * classic4Block);
}

void Classic4ZorodDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiZorodUzuzozude, {}); }
void Classic4ZorodDriven (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiZorodUzuzozude, { { 0, 0.6f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 1.0f } }); }

void Classic4ZangorDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiZangor, {}); }
void Classic4ZangorNineVoices (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiZangor, { { 0, 1.0f }, { 1, 1.0f }, { 3, 1.0f } }); }

void Classic4FlangerDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiFlanger, {}); }
void Classic4FlangerDeep (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiFlanger, { { 1, 1.0f }, { 2, 1.0f }, { 5, 0.5f }, { 6, 1.0f } }); }
void Classic4PhaserDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiPhaser, {}); }
void Classic4PhaserMostStages (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiPhaser, { { 5, 1.0f }, { 0, 1.0f } }); }

void Classic4DelayBankDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiDelayBank, {}); }

/** All eight banks on with both filters at three sections, windows and sends, at 4x. */
void Classic4DelayBankBusy (benchmark::State& state)
{
    auto busy = kelv::drdbank::defaultState();
    for (size_t b = 0; b < 8; ++b)
    {
        auto& r = busy.records[b];
        r.on = true;
        r.filter1Type = 6;
        r.filter2Type = 1;
        r.filter1Order = r.filter2Order = 2;
        r.steps = 4;
        busy.values[(size_t) kelv::drdbank::bankValue ((int) b, 15)] = 60;
    }
    busy.values[kelv::drdbank::oversamplingIndex] = 2;
    auto slot = kelv::initEffectSlot (kelv::EffectKind::rurodiDelayBank);
    slot.state = kelv::drdbank::writeState (busy);
    runClassic4Slot (state, slot);
}

void Classic4MultibandDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiMultiband, {}); }
void Classic4MultibandLinearLimited (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiMultiband, { { 1, 1.0f }, { 2, 1.0f } }); }

void Classic4VocoderDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::vocoder, {}); }
void Classic4Vocoder128Bands (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::vocoder, { { 0, 1.0f }, { 1, 1.0f } }); }

void Classic4RapidDistDefault (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiRapidDist, {}); }
void Classic4RapidDistInterpolating (benchmark::State& s) { runClassic4 (s, kelv::EffectKind::rurodiRapidDist, { { 0, 1.0f }, { 3, 0.5f } }, true); }

/** The linear-phase filter at a size the equaliser uses: one 256-sample stereo block. */
void Classic4FftFilter4096 (benchmark::State& state)
{
    kelv::peqdr::FftFilter filter;
    filter.prepare (4096);
    filter.setResponse (std::vector<float> (2049, 0.5f));
    auto left = classic4Signal (0.0), right = classic4Signal (1.0);
    for (auto _ : state)
    {
        for (int i = 0; i < classic4Block; ++i)
            filter.processSample (left[(size_t) i], right[(size_t) i]);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * classic4Block);
}
} // namespace

BENCHMARK (Classic4FftFilter4096);
BENCHMARK (Classic4PeqDrOneBand);
BENCHMARK (Classic4PeqDrSevenSteepFir);
BENCHMARK (Classic4PeqDrSevenSteepMatched);
BENCHMARK (Classic4PeqDrLinearLargest);
BENCHMARK (Classic4PanziraDefault);
BENCHMARK (Classic4PanziraLfo);
BENCHMARK (Classic4BalanceDefault);
BENCHMARK (Classic4BalanceTurned);
BENCHMARK (Classic4SendDefault);
BENCHMARK (Classic4SendPanned);
BENCHMARK (Classic4ZorodDefault);
BENCHMARK (Classic4ZorodDriven);
BENCHMARK (Classic4ZangorDefault);
BENCHMARK (Classic4ZangorNineVoices);
BENCHMARK (Classic4FlangerDefault);
BENCHMARK (Classic4FlangerDeep);
BENCHMARK (Classic4PhaserDefault);
BENCHMARK (Classic4PhaserMostStages);
BENCHMARK (Classic4DelayBankDefault);
BENCHMARK (Classic4DelayBankBusy);
BENCHMARK (Classic4MultibandDefault);
BENCHMARK (Classic4MultibandLinearLimited);
BENCHMARK (Classic4VocoderDefault);
BENCHMARK (Classic4Vocoder128Bands);
BENCHMARK (Classic4RapidDistDefault);
BENCHMARK (Classic4RapidDistInterpolating);
