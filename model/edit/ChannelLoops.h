#pragma once

#include "model/Song.h"

#include <string>

namespace kelv
{
/** The channel deck's label of a loop code: "...", "Step", "Beat", "Bar" or the step count. */
std::string channelLoopLabel (int code);
} // namespace kelv
