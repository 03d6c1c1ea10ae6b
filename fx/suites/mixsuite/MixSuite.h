#pragma once

#include "fx/Effect.h"
#include "fx/EffectKind.h"

#include <memory>
#include <string>

// The mixing suite's face to the effect framework: which kinds it makes and how their values read.
namespace kelv::mixsuite
{
/** True for the suite's kinds 67..71 and 115. */
bool isMixSuiteKind (EffectKind kind) noexcept;

/** A new effect of a suite kind; null for other kinds and for kinds whose engine is not built yet
    (the framework then keeps its pass-through stand-in). */
std::unique_ptr<Effect> createEffect (EffectKind kind);

/** The de-esser made with the slot's parameter values, which it reads at construction. */
std::unique_ptr<Effect> createDeEsserForSlot (const float* params);
/** The saturator made with the slot's parameter values (its latency report reads them). */
std::unique_ptr<Effect> createSaturatorForSlot (const float* params);

/** A value as text without the slot's other values. */
std::string formatParam (EffectKind kind, int index, float value);

/** The same, seeing the slot's other values; null params behave as formatParam. */
std::string formatParamInSlot (EffectKind kind, int index, float value, const float* params);

std::string formatValue (const char* format, double value);
/** "%.0f Hz" below 1000, "%.2f kHz" from there. */
std::string formatHertz (double hz);
} // namespace kelv::mixsuite
