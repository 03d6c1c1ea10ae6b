#pragma once

#include "io/VizoFildorState.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** A modulation link of a single converted unit: the modulator slot's output (0..1) moves a
    parameter of the unit's EQ along a 33-point curve. */
struct FildorLink
{
    std::int32_t source = 0;
    std::int32_t target = 0;
    std::int32_t parameter = 0;
    std::vector<float> curve;
};

/** The parametric-EQ band that stands for one unit's filter. */
struct FildorBandSpec
{
    std::uint8_t bandType = 0;
    double frequency = 1000.0;
    double q = 0.707;
    double gain = 0.0;
    std::int32_t stages = 1;
    bool supported = false;
    std::vector<double> frequencies;
};

struct FildorParamTarget
{
    std::int32_t slot = 0;
    std::int32_t parameter = 0;
    std::function<float (float)> convert;
};

struct VizoFildorConversion
{
    std::vector<EffectSlot> effects;
    std::function<std::optional<FildorParamTarget> (std::int32_t)> paramFor; // single active unit only
    std::vector<std::string> warnings;
    std::vector<FildorLink> links;
};

/** Rebuilds a DR Vizo Fildor from built-in effects; empty only when the state cannot be read. */
std::optional<VizoFildorConversion> vizoFildorEffects (const std::vector<std::uint8_t>& state);

/** The same from an already parsed state. */
std::optional<VizoFildorConversion> vizoFildorEffects (const VizoFildorState& parsed);

FildorBandSpec fildorBand (const VizoFildorUnit& unit, double cutoff, double resonance);
EffectSlot peqFromFildorBand (const FildorBandSpec& band, double level);
} // namespace kelv
