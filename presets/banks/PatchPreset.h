#pragma once

#include "presets/natives/FactoryBanks.h"

namespace kelv::banks
{
/** A preset whose patch edits a fresh default state (the `state` member of a `Patch` made anew at
    each application) and hands its bytes to the channel; nothing else of the channel changes. */
template <typename Patch>
Preset patchPreset (const char* name, const char* category, std::vector<std::string> tags, void (*patch) (Patch&))
{
    Preset preset;
    preset.name = name;
    preset.category = category;
    preset.tags = std::move (tags);
    preset.apply = [patch] (ChannelDef& channel) {
        Patch fresh;
        patch (fresh);
        channel.pluginState = std::move (fresh.state);
    };
    return preset;
}

/** A preset that hands the channel a copy of state bytes made when the bank was built. */
inline Preset fixedStatePreset (const char* name, const char* category, std::vector<std::string> tags, std::vector<std::uint8_t> state)
{
    Preset preset;
    preset.name = name;
    preset.category = category;
    preset.tags = std::move (tags);
    preset.apply = [state = std::move (state)] (ChannelDef& channel) { channel.pluginState = state; };
    return preset;
}
} // namespace kelv::banks
