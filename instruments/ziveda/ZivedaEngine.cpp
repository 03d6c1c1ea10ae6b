// Preparing the FM engine (configuring thread): rates, control period, buffers, voice pool.
#include "instruments/ziveda/ZivedaEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::ziveda
{
namespace
{
constexpr int stringLineCapacity = 4096;
}

uint32_t jumpRandom (uint32_t x, uint64_t n) noexcept
{
    // Affine steps compose: apply (a, c) n times by repeated squaring.
    uint32_t a = 134775813u, c = 1u, accA = 1u, accC = 0u;
    while (n > 0)
    {
        if ((n & 1) != 0)
        {
            accA = accA * a;
            accC = accC * a + c;
        }
        c = c * (a + 1u);
        a = a * a;
        n >>= 1;
    }
    return accA * x + accC;
}

uint64_t stringIncrementOf (double increment, double loopLength) noexcept
{
    const double a = std::isfinite (increment) ? std::clamp (increment, 0.0, 0.5) : 0.0;
    const double steps = std::isfinite (loopLength) ? std::clamp (a * loopLength, 0.0, 4194304.0) : 0.0;
    return (uint64_t) std::nearbyint (steps * 4294967296.0);
}

StringNoise::StringNoise (uint32_t seed) noexcept
    : x (475559465u * seed + 924302730u), y (69069u * seed + 1013904243u), z (seed)
{
}

int32_t StringNoise::next() noexcept
{
    uint32_t d = y - x - borrow;
    borrow = (int32_t) d < 0 ? 1u : 0u;
    if (borrow != 0)
        d -= 18u;
    x = y;
    y = z;
    z = d;
    n = 69069u * n + 1013904243u;
    return (int32_t) (z + n);
}

Engine::Engine() = default;

bool Engine::computeNeedsContinuousRun() const noexcept
{
    if (patch == nullptr)
        return false;
    for (bool g : globalLfo)
        if (g)
            return true;
    for (int j = 0; j < Patch::operatorCount; ++j)
        if (! patch->opWaveforms[(size_t) j].empty() && OperatorShape (patch->state.sections[(size_t) j].shapeBlock).freeRunning())
            return true;
    return false;
}

void Engine::prepare()
{
    if (patch == nullptr)
        return;
    const auto& s = patch->state;
    const int q = highQuality ? 1 : 0;
    oversamplingExponent = s.params.size() >= 800 ? std::clamp (s.param (195 + q), 0, 4) : 0;
    factor = 1 << oversamplingExponent;
    osRate = factor * sampleRate;
    const double base = s.param (193 + q) == 1 ? 8.0 : 96.0;
    controlPeriod = std::max (4, 4 * (int) std::nearbyint (base * osRate / 44100.0 / 4.0));

    for (int f = 0; f < Patch::filterCount; ++f)
        filterSetup[(size_t) f] = makeFilterSetup (s.sections[(size_t) (6 + f)], osRate);
    updateRates();
    for (int k = 0; k < Patch::articulatorCount; ++k)
    {
        const auto& a = patch->articulatorStates[(size_t) k];
        globalLfo[(size_t) k] = (a.curveBFlags & 2u) != 0 && a.curveBActive != 0;
        globalLfoPhase[(size_t) k] = 3u << 30;
    }

    const auto scratch = (size_t) controlPeriod + 4;
    for (auto& b : operatorOut)
        b.assign (scratch, 0.0f);
    for (auto& b : unisonSum)
        b.assign (scratch, 0.0f);
    for (auto& b : filterOut)
        b.assign (scratch, 0.0f);
    filterWork.assign (2 * (size_t) controlPeriod + 8, 0.0f);
    const auto busLength = (size_t) maxBlock * (size_t) factor;
    for (auto* bus : { &mainBus, &fxBus })
        for (auto& b : *bus)
            b.assign (busLength, 0.0f);
    for (auto* bus : { &mainBus64, &fxBus64 })
        for (auto& b : *bus)
            b.assign (busLength, 0.0);

    effects.prepare (*patch, sampleRate, oversamplingExponent, maxBlock, highQuality, tempo);
    const int m = effects.effectExponent;
    decimators.assign (4 * (size_t) oversamplingExponent, DecimatorStage {});
    tailLength = (effects.chorusOn ? (int64_t) factor * (((int64_t) maxBlock << m) + effects.chorusBufferLength) / (1 << m) : 0)
                 + (int64_t) (factor * sampleRate * 100.0 / 44100.0);
    tailSamples = 0;
    idleSamples = 0;
    needsContinuousRun = computeNeedsContinuousRun();

    int unison = std::clamp (s.param (173), 1, 9);
    if (s.param (177) > 0)
        unison *= 2;
    const size_t poolSize = unison < 2 ? 32 : 16 * (size_t) unison;
    voicePool.clear();
    voicePool.resize (poolSize);
    for (auto& v : voicePool)
        for (int j = 0; j < Patch::operatorCount; ++j)
            if (OperatorShape (s.sections[(size_t) j].shapeBlock).stringMode())
                v.operators[(size_t) j].line.reserve (stringLineCapacity);
    voices.clear();
    voices.reserve (poolSize);
    waveCache.prepare();
    voiceRandom = 0;
    totalSamples = 0;
    hasLastNote = false;
}

void Engine::updateRates()
{
    if (patch == nullptr)
        return;
    const double a = controlPeriod / (osRate * 96.0 / 44100.0) * 96.0 / 44100.0;
    const double b = tempo * a / 60.0;
    for (int k = 0; k < Patch::articulatorCount; ++k)
    {
        const auto& st = patch->articulatorStates[(size_t) k];
        rateA[(size_t) k] = (st.curveAFlags & 1u) != 0 ? b : 2.0 * a;
        rateB[(size_t) k] = (st.curveBFlags & 1u) != 0 ? b : 2.0 * a;
        const double g = std::exp ((double) ((float) std::min<uint32_t> (st.settingsB0, 65536u) / 65536.0f) * 9.210440366976517);
        lfoIncrement[(size_t) k] = (st.curveBFlags & 8u) == 0
                                       ? (int64_t) std::nearbyint (std::min ((g - 1.0) * 6871947.6736 * rateB[(size_t) k], 805306368.0))
                                       : 0;
    }
}

Synth::Synth() : engine (std::make_unique<Engine>()) {}

Synth::~Synth()
{
    engine.reset();
    patch.reset();
}

void Synth::prepare (double rate, bool highQuality, int maxBlock)
{
    engine->sampleRate = rate > 0.0 ? rate : 44100.0;
    engine->highQuality = highQuality;
    engine->maxBlock = std::clamp (maxBlock, 16, 8192);
    engine->prepare();
}

void Synth::setPatch (std::shared_ptr<const Patch> next)
{
    patch = next;
    engine->patchRef = std::move (next);
    engine->patch = engine->patchRef.get();
    engine->voices.clear();
    engine->prepare();
}

void Synth::setTempo (double bpm)
{
    if (! (bpm > 0.0) || bpm == engine->tempo)
        return;
    engine->tempo = bpm;
    engine->updateRates();
}
} // namespace kelv::ziveda
