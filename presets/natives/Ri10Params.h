#pragma once

#include "presets/natives/NativeParams.h"

namespace kelv::natives
{
/** The Rurodi RI10 parameters: 21 whole values of 0..65536 and "Coarse" of -3..3, read from and
    written into the channel's plugin state. */
NativeParams ri10Params();
} // namespace kelv::natives
