#pragma once

#include "presets/natives/FactoryBanks.h"

#include <initializer_list>
#include <utility>

namespace kelv::banks
{
/** The 21 factory presets of the Zadodezo synth; each sets a few parameters over the default
    parameter vector. */
std::vector<Preset> harmovaBank();

/** Appends the assignments of "Harmonic mask 1" (number 11) onwards, one per mask value. */
void appendHarmonicMask (std::vector<std::pair<int, float>>& values, std::initializer_list<float> mask);
} // namespace kelv::banks
