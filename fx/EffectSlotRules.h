#pragma once

#include "fx/EffectKind.h"
#include "model/EffectSlot.h"

namespace kelv
{
/** Makes a new slot of a kind: enabled, mix 1, the kind's descriptor defaults, a fresh
    process-unique id, and the kind's own initial content (the Zivez Uziv default state, the
    patcher's input-to-output wire, the visualizer's default scene). */
EffectSlot initEffectSlot (EffectKind kind);

/** The number the project writer puts into the document for one parameter value: the shortest
    decimal that reads back as the same 32-bit float. */
double shortestFloatText (float value) noexcept;
} // namespace kelv
