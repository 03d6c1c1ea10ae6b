#pragma once

#include "fx/EffectKind.h"

#include <cstdint>
#include <string>

namespace kelv
{
/** A built-in effect parameter's normalised value as text in its unit ("-30.0 dB", "1/4 dot.
    (750 ms)", "Q 2.45"). Kinds without a rule give the empty string. */
std::string formatNativeParam (EffectKind kind, std::uint32_t index, float value, double tempo);

/** The same, seeing the slot's other values, for kinds that show a parameter by a mode held in
    another parameter. */
std::string formatEffectParam (EffectKind kind, std::uint32_t index, float value, double tempo, const float* params);
} // namespace kelv
