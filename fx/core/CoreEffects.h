#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <vector>

// Creators of the core effects whose classes live in their own source files.
namespace kelv
{
std::unique_ptr<Effect> createAutoPan();
std::unique_ptr<Effect> createSqueeze();
std::unique_ptr<Effect> createPitchCorrect();
std::unique_ptr<Effect> createVocoder (const std::vector<std::uint8_t>& state);
} // namespace kelv

namespace kelv::hwinsert
{
/** The hardware insert; with a slot's parameter values it takes its latency and "Ping" from them. */
std::unique_ptr<Effect> createHardwareInsertFx (const float* params = nullptr);
} // namespace kelv::hwinsert
