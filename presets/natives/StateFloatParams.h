#pragma once

#include "presets/natives/NativeParams.h"

#include <string>
#include <vector>

namespace kelv::natives
{
/** The VivuRirer parameters: 43 values of 0..1, each a float at its place in the plugin state. */
NativeParams vivuRirerParams();

/** The names of RUR's 70 effect parameters, effect by effect in page order, each with its seven
    settings: " on", " X", " Y", " LFO rate", " LFO amount", " LFO shape", " LFO sync". */
const std::vector<std::string>& rurEffectParamNames();

/** The RUR parameters: 136 values of 0..1 numbered up to 211, floats in the plugin state. */
NativeParams rurParams();
} // namespace kelv::natives
