// Dynamics effects: cost of one 256-sample stereo block at 48 kHz with default and with the most
// expensive settings, and the loudness meter alone.

#include "fx/EffectFactory.h"
#include "fx/dynamics/LoudnessMeter.h"
#include "fx/guitar/ZarcoreState.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace
{
constexpr int dynBlock = 256;

std::vector<float> dynSignal (unsigned seed)
{
    std::vector<float> v (dynBlock);
    unsigned x = seed;
    for (int i = 0; i < dynBlock; ++i)
    {
        x = x * 1664525u + 1013904223u;
        v[(size_t) i] = 0.6f * (float) std::sin (0.05 * i) + 0.3f * ((float) (x >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

void runDynSlot (benchmark::State& state, kelv::EffectKind kind, const std::vector<std::pair<int, float>>& values,
                 std::vector<std::uint8_t> slotState = {})
{
    auto slot = kelv::initEffectSlot (kind);
    slot.state = std::move (slotState);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (48000.0);
    const auto inL = dynSignal (1), inR = dynSignal (2);
    std::vector<float> left (dynBlock), right (dynBlock), side (dynBlock, 0.5f);
    for (auto _ : state)
    {
        left = inL;
        right = inR;
        fx->setSidechain (side.data(), side.data());
        fx->process (left.data(), right.data(), dynBlock, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * dynBlock);
}

void BM_ZirovavLimiterDefault (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::apexLimiter, {}); }
void BM_ZirovavLimiterHeaviest (benchmark::State& state)
{
    // 8x oversampling, true peak, side chain, dither with weighted shaping, DC filter.
    runDynSlot (state, kelv::EffectKind::apexLimiter, { { 0, 0.3f }, { 15, 1.0f }, { 19, 1.0f }, { 9, 1.0f }, { 10, 1.0f }, { 13, 1.0f } });
}
void BM_RavodorivuDefault (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::sentryGate, {}); }
void BM_RavodorivuHeaviest (benchmark::State& state)
{
    // 8x oversampling, look-ahead, both detector filters, mid/side lanes, hysteresis, dry path.
    runDynSlot (state, kelv::EffectKind::sentryGate,
                { { 27, 1.0f }, { 9, 1.0f }, { 8, 0.5f }, { 10, 0.3f }, { 11, 0.7f }, { 18, 1.0f }, { 12, 1.0f }, { 16, 0.5f }, { 7, 0.5f } });
}

void BM_RavuderezDefault (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::crestCompressor, {}); }
void BM_RavuderezHeaviest (benchmark::State& state)
{
    // 8x oversampling, 20 ms look-ahead, bright character, three detector bands, auto release and
    // threshold, the two-way style with its peak window, mid/side linking and a dry path.
    runDynSlot (state, kelv::EffectKind::crestCompressor,
                { { 33, 1.0f }, { 10, 1.0f }, { 9, 0.5f }, { 11, 1.0f }, { 18, 0.125f }, { 23, 0.25f }, { 28, 0.375f }, { 22, 1.0f },
                  { 7, 1.0f }, { 39, 1.0f }, { 0, 0.4f }, { 40, 0.25f }, { 38, 0.3f } });
}

void BM_RezuzErDefault (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::facetEq, {}); }
void BM_RezuzErHeaviest (benchmark::State& state)
{
    // Eight dynamic bells that move with the signal, spread over stereo, left, right, mid and side,
    // with auto gain, mid/side pan and the warm character.
    std::vector<std::pair<int, float>> values;
    for (int band = 0; band < 8; ++band)
    {
        values.push_back ({ 5 * band, 0.125f });
        values.push_back ({ 5 * band + 2, 0.6f });
        values.push_back ({ 42 + band, band % 2 == 0 ? 0.2f : 0.8f });
        values.push_back ({ 50 + band, 0.4f });
        values.push_back ({ 72 + band, 0.25f * (float) (band % 5) });
    }
    for (auto v : { std::pair<int, float> { 80, 1.0f }, { 82, 0.3f }, { 83, 1.0f }, { 88, 1.0f } })
        values.push_back (v);
    runDynSlot (state, kelv::EffectKind::facetEq, values);
}

void BM_RezuzErLinearPhase (benchmark::State& state)
{
    // Linear phase at the medium resolution with two dynamic bells that keep the response moving.
    runDynSlot (state, kelv::EffectKind::facetEq, { { 60, 1.0f }, { 5, 0.125f }, { 47, 0.2f }, { 10, 0.125f }, { 48, 0.8f } });
}

void BM_RezuzErSpectral (benchmark::State& state)
{
    // Two spectral bands with density smoothing in linear phase.
    runDynSlot (state, kelv::EffectKind::facetEq,
                { { 60, 1.0f }, { 5, 0.125f }, { 43, 0.2f }, { 91, 1.0f }, { 99, 0.8f }, { 10, 0.125f }, { 44, 0.8f }, { 92, 1.0f }, { 100, 0.5f } });
}

void BM_DoraziMultibandDefault (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::prismMultiband, {}); }
void BM_DoraziMultibandHeaviest (benchmark::State& state)
{
    // Linear phase, six bands, 4x oversampling, look-ahead, external side chain and free side-chain
    // filters with the measured detector.
    runDynSlot (state, kelv::EffectKind::prismMultiband,
                { { 84, 0.0f }, { 85, 1.0f }, { 76, 1.0f }, { 44, 0.5f }, { 83, 1.0f }, { 100, 1.0f }, { 101, 1.0f }, { 106, 0.3f }, { 113, 0.7f } });
}

void BM_RuvovudaDefault (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::zarcore, {}); }
void BM_RuvovudaHeaviest (benchmark::State& state)
{
    // Distortion, reverb, chorus, compressor and tube drive in the boxes, a 0.2 s stereo cabinet
    // impulse and the output equaliser.
    std::vector<std::uint8_t> wav { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 3, 0, 2, 0 };
    auto put = [&wav] (std::uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back ((std::uint8_t) (v >> (8 * i))); };
    const int frames = 9600;
    put (48000);
    put (48000 * 8);
    wav.insert (wav.end(), { 8, 0, 32, 0, 'd', 'a', 't', 'a' });
    put ((std::uint32_t) frames * 8);
    for (int i = 0; i < 2 * frames; ++i)
    {
        float v = (float) std::exp (-i / 2000.0) * (i % 7 == 0 ? 0.5f : -0.1f);
        std::uint32_t u;
        std::memcpy (&u, &v, 4);
        put (u);
    }
    runDynSlot (state, kelv::EffectKind::zarcore,
                { { 11, 0.05f }, { 45, 1.0f / 11.0f }, { 46, 5.0f / 11.0f }, { 47, 2.0f / 11.0f }, { 48, 9.0f / 11.0f }, { 49, 1.0f }, { 2, 1.0f } },
                kelv::zarcore::writeImpulseChunk ({ { 1, wav } }));
}

void BM_CalmDenoiser (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::quellDenoiser, {}); }
void BM_CalmDenoiserMatched (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::quellDenoiser, { { 3, 1.0f } }); }

void BM_TwinDoublerDefault (benchmark::State& state) { runDynSlot (state, kelv::EffectKind::geminiDoubler, {}); }
void BM_TwinDoublerHeaviest (benchmark::State& state)
{
    // All four voices in the plain engine with drift, feedback and both shelves.
    runDynSlot (state, kelv::EffectKind::geminiDoubler,
                { { 33, 1.0f }, { 43, 1.0f }, { 17, 0.5f }, { 27, 0.5f }, { 37, 0.5f }, { 47, 0.5f }, { 19, 0.8f }, { 29, 0.8f }, { 39, 0.8f }, { 49, 0.8f } });
}

void BM_LoudnessMeterBlock (benchmark::State& state)
{
    kelv::apex::LoudnessMeter meter;
    meter.prepare (48000.0);
    const auto left = dynSignal (1), right = dynSignal (2);
    for (auto _ : state)
    {
        meter.process (left.data(), right.data(), dynBlock);
        benchmark::DoNotOptimize (meter.momentaryLufs);
    }
    state.SetItemsProcessed (state.iterations() * dynBlock);
}
} // namespace

BENCHMARK (BM_ZirovavLimiterDefault);
BENCHMARK (BM_ZirovavLimiterHeaviest);
BENCHMARK (BM_RavodorivuDefault);
BENCHMARK (BM_RavodorivuHeaviest);
BENCHMARK (BM_RavuderezDefault);
BENCHMARK (BM_RavuderezHeaviest);
BENCHMARK (BM_RezuzErDefault);
BENCHMARK (BM_RezuzErHeaviest);
BENCHMARK (BM_RezuzErLinearPhase);
BENCHMARK (BM_RezuzErSpectral);
BENCHMARK (BM_DoraziMultibandDefault);
BENCHMARK (BM_DoraziMultibandHeaviest);
BENCHMARK (BM_RuvovudaDefault);
BENCHMARK (BM_RuvovudaHeaviest);
BENCHMARK (BM_CalmDenoiser);
BENCHMARK (BM_CalmDenoiserMatched);
BENCHMARK (BM_TwinDoublerDefault);
BENCHMARK (BM_TwinDoublerHeaviest);
BENCHMARK (BM_LoudnessMeterBlock);
