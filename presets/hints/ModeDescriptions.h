#pragma once

#include "fx/EffectKind.h"

#include <cstdint>

namespace kelv
{
/** What the option chosen in an effect's mode parameter means. */
struct ModeDescription
{
    std::int32_t paramIndex = -1; // the described parameter, -1 when the kind has no mode parameter
    const char* text = nullptr;
    const char* variant = nullptr; // a qualifier of the text (reverbs only)
};

/** The descriptor position of the kind's mode parameter, -1 when it has none. */
int modeParamIndex (EffectKind kind);

/** The description of the current option; params are the slot's 192 values. */
ModeDescription describeModeOption (EffectKind kind, const float* params);
} // namespace kelv
