#pragma once

#include "model/Clip.h"

#include <vector>

namespace kelv
{
/** Overlapping audio clips on one playlist track fade into each other over their overlap:
    recomputes every clip's automatic fade lengths (all 0 when the setting is off). */
void updateAutoCrossfades (std::vector<Clip>& clips, bool enabled);
} // namespace kelv
