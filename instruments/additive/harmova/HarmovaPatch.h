#pragma once

#include "instruments/additive/harmova/HarmovaTables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
namespace hlfx
{
    struct ZavovarPreset;
}

constexpr int harmovaParamBlock = 1156;

/** The settings of a Zadodezo channel: the parameter block of its modelParams, the compressor
    preset that follows it, the tempo and the channel pitch. */
struct HarmovaSettings
{
    std::array<float, harmovaParamBlock> params {};
    std::shared_ptr<hlfx::ZavovarPreset> compressorPreset;
    double tempo = 120.0;
    float pitchCents = 0.0f;
};

/** The default parameter block (1156 floats). */
std::vector<float> harmovaDefaultParams();

struct HarmovaSlope
{
    float s = 0, r = 0, l = 0;
};

/** What the voices read: the settings in the units of the renderer. */
struct HarmovaPatch
{
    std::array<std::int32_t, 107> p {};
    double sampleRate = 44100.0;
    int quality = 0, blockLength = 88;

    std::array<double, harmovaPartials> amplitude {}, phase {}, ratio {}, gritOffset {};

    std::array<double, 12> mask {};
    double maskMix = 0, maskLfo = 0, lowProtection = 0;
    double stretch = 1, grit = 0;
    std::int32_t basePitch = -1200;
    double vibratoDepth = 0, vibratoRate = 0, vibratoFadeRate = 0, pitchLfoDepth = 0;
    double masterGain = 0.75, selfOscillation = 0, sub1 = 0, sub3 = 0, sub4 = 0, unisonGain = 1;
    double attackLength = 0, decayLength = -1, releaseLength = 0;

    int filterType = 0;
    double filterWidth = 512, lo = 0, hi = 0, cutoffBase = 0, keyTracking = 0, halfRange = 0, envAmount = 0;
    bool adaptive = true;
    double filterLfo = 0, attackIncrement = 0, decayIncrement = 0;
    HarmovaSlope attackSlope, decaySlope;
    double cutoffSmoothing = 0, trackingSmoothing = 0;

    int resonanceType = 100;
    double gapTime = 0, gapRate = 0, resonanceOffset = 0, resonanceRatio = 1, resonanceScale = 1024.0, resonanceTilt = -0.125;

    int lfoShape = 0;
    bool globalLfo = false;
    double lfoAttackRate = 0, lfoSpeed = 0, lfoKeyOffset = 1200;

    int unisonOrder = 1;
    double unisonThickness = 0, unisonPhaseSpread = 0, phaseRandomness = 0;

    double amplitudeSmoothing = 0, pluckDecayTime = -1, pluckRateBase = 0;
    std::int32_t pluckStartDelay = 0;
    double portamentoTime = 0, tremoloDepth = 0, tremoloRate = 0, tremoloFadeStep = 0;
    std::int64_t tremoloFadeLength = 0;
    double gainSlewLimit = 0;

    double harmonizerMix = 0, harmonizerWidth = 0, harmonizerLfo = 0, harmonizerStrength = 0;
    std::array<std::int32_t, 4> harmonizerType {};

    int phaserType = 0;
    double phaserMix = 0, phaserWidth = 0, phaserWidthLfo = 0, phaserOffsetLfo = 0, phaserSpeed = 0;
};

/** Fills the patch from the settings; allocates nothing once the shared tables exist. */
void compileHarmovaPatch (HarmovaPatch& patch, const HarmovaSettings& settings, double sampleRate, int quality, double tempo) noexcept;

namespace natives
{
    struct ParamSpec;
}
/** The 107 Zadodezo parameters, sorted by number. */
const std::vector<natives::ParamSpec>& harmovaParamSpecs();

/** The parameter as the engine reads it: rounded half away from zero, 0 when not finite. */
std::int32_t harmovaRound (double value) noexcept;
} // namespace kelv
