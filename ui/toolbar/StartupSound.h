#pragma once

#include "engine/samples/SampleData.h"

namespace kelv
{
/** The built-in start-up sound: a short rising chord with a soft attack and decay, 48000 Hz stereo. */
SamplePtr makeStartupSound();
} // namespace kelv
