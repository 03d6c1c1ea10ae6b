#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv::roderizizo
{
/** The Roderizizo from a slot's state bytes (a "KVRD" chunk or a bare DO Rodive state); without a
    readable state it passes the audio unchanged. */
std::unique_ptr<Effect> createRoderizizoEffect (const std::vector<std::uint8_t>& stateBytes);

/** Display texts of the 13 slot parameters. */
std::string formatParam (int index, float value);

/** The soft clipper after the chain: unchanged up to 0.78125, then rising smoothly toward 1. */
float softClip (float x) noexcept;
} // namespace kelv::roderizizo
