#pragma once

#include "presets/natives/NativeParams.h"

namespace kelv::natives
{
/** The spectral generator's stored values (and the variant's Magic Dust) read and written in
    the channel's state. */
NativeParams zareNativeParams (bool dodarar);
} // namespace kelv::natives
