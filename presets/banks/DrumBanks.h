#pragma once

#include "presets/natives/FactoryBanks.h"

// The factory banks of the drum and pluck models; each preset keeps its engine's values and turns
// them into the model's state only when it is applied.
namespace kelv::banks
{
std::vector<Preset> zuriKickBank();
std::vector<Preset> pluckedBank();
std::vector<Preset> rididodBank();
std::vector<Preset> rerozaBank();
std::vector<Preset> rezuvirBank();
std::vector<Preset> ziruRedidBank();
} // namespace kelv::banks
