#include "presets/natives/StateFloatParams.h"

namespace kelv::natives
{
const std::vector<std::string>& rurEffectParamNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const char* effect : { "Distortion", "Crusher", "Flanger", "Phaser", "Low pass", "High pass", "Delay", "Reverb", "Panner", "Trancer" })
            for (const char* suffix : { " on", " X", " Y", " LFO rate", " LFO amount", " LFO shape", " LFO sync" })
                list.push_back (std::string (effect) + suffix);
        return list;
    }();
    return names;
}
} // namespace kelv::natives
