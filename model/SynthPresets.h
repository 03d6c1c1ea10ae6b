#pragma once

#include "model/ChannelDef.h"

#include <string>
#include <vector>

namespace kelv
{
struct SynthPreset
{
    std::string name;
    SynthSettings settings;
};

/** The nine factory presets of the built-in synth, a new vector on each call. */
std::vector<SynthPreset> defaultSynthPatch();

/** A synth channel voiced by the named preset (default settings when there is no such preset). */
ChannelDef makeSynthChannel (const char* name, const char* presetName, int insert, float volume);

/** The preset settings that words in a channel's name point to, else the default settings. */
SynthSettings channelNameFromSample (const std::string& name);
} // namespace kelv
