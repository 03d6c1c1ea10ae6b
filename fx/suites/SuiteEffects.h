#pragma once

#include "fx/Effect.h"
#include "fx/EffectKind.h"

#include <memory>
#include <optional>
#include <string>

// The framework's one door into the mixing, reverb and echo suites.
namespace kelv::suites
{
/** A suite effect of the kind, or null when the kind is not a suite's or its engine is not built. */
std::unique_ptr<Effect> createSuiteEffect (EffectKind kind);

/** A suite effect that reads the slot's values at construction (the de-esser); null otherwise. */
std::unique_ptr<Effect> createSuiteEffectForSlot (EffectKind kind, const float* params);

/** The value text of a suite kind (params may be null: no slot context); empty for other kinds. */
std::optional<std::string> formatSuiteParam (EffectKind kind, int index, float value, const float* params);
} // namespace kelv::suites
