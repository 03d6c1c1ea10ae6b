#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::mixsuite::glow
{
/** "Redide Viradev": an optical leveler with a measured model and a classic feedback engine. */
std::unique_ptr<Effect> createLeveler();

/** The measured engine's dial curves (dials 0..100). */
double thresholdCurveDb (double dial) noexcept;
double emphasisCurveDb (double dial) noexcept;
double gainDialToDb (double dial) noexcept;
double gainDbToDial (double db) noexcept;
double makeupCurveDb (double dial) noexcept;
double thresholdOffsetDb (double peakReductionDial, double emphasisDial) noexcept;
} // namespace kelv::mixsuite::glow
