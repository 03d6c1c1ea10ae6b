#pragma once

#include "fx/Effect.h"

#include <memory>
#include <string>

// The five legacy DO Rodive effects: Phase Inverter, Center, Bass Boost, 7 Band EQ and the first
// Delay. The creators run outside rendering; the effects' process calls allocate nothing.
namespace kelv::drlegacy
{
std::unique_ptr<Effect> createPhaseInverterEffect();
std::unique_ptr<Effect> createCenterEffect();
std::unique_ptr<Effect> createBassBoostEffect();
std::unique_ptr<Effect> createEq7Effect();
std::unique_ptr<Effect> createDelay1Effect();

/** Parameter texts; an index outside the effect's list gives the empty string. */
std::string formatPhaseInverterParam (int index, float value);
std::string formatCenterParam (int index, float value);
std::string formatBassBoostParam (int index, float value);
std::string formatEq7Param (int index, float value);
std::string formatDelay1Param (int index, float value);

/** The slowest tempo for which the first Delay's echo line is reserved in prepare; slower host
    tempos give the longest echo that fits. */
constexpr double delay1SlowestTempo = 30.0;
} // namespace kelv::drlegacy
