#pragma once

#include "model/PatcherDoc.h"

namespace kelv::rack
{
/** A patcher document holds a hardware insert effect, also inside nested patcher effects. */
bool patcherHasHardwareInsert (const PatcherDoc& doc);
} // namespace kelv::rack
