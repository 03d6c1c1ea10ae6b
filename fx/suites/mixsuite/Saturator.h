#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::mixsuite::ember
{
/** "Deduv Saturator"; params, when given, is the slot's array, read for the latency report. */
std::unique_ptr<Effect> createSaturator (const float* params = nullptr);

/** The make-up of a curve at a drive gain: the RMS of a quarter-scale sine over the RMS of its
    shaped version without DC. */
float autoGain (int curve, float gain) noexcept;
} // namespace kelv::mixsuite::ember
