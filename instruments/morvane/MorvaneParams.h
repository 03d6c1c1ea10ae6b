#pragma once

#include "presets/natives/NativeParams.h"

namespace kelv::natives
{
/** The 38 Divuriru parameters the channel settings and preset banks reach (all but glide mode and
    the voice count), read and written in place in the channel's state. */
NativeParams morvaneParams();
} // namespace kelv::natives
