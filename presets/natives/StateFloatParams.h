#pragma once

#include <string>
#include <vector>

namespace kelv::natives
{
/** The names of RUR's 70 effect parameters, effect by effect in page order, each with its seven
    settings: " on", " X", " Y", " LFO rate", " LFO amount", " LFO shape", " LFO sync". */
const std::vector<std::string>& rurEffectParamNames();
} // namespace kelv::natives
