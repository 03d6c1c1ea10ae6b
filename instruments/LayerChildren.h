#pragma once

#include "model/ChannelDef.h"

#include <cstdint>
#include <vector>

namespace kelv::layer
{
/** A child channel a layer plays a key on, with its gain. */
struct ChildGain
{
    std::int32_t channel = -1;
    float gain = 1.0f;
};

/** The children of layer channel `layer` that play `key`: eligible children are valid channels
    other than the layer, not layers themselves, whose key range holds the key. Random mode picks
    one child (advancing randomState), sequential mode the next one (advancing counter),
    crossfade gives each child a gain around the layer's fade position. Writes at most maxOut
    pairs into out and returns their number. Real-time safe. */
int pickChildren (int layer, int key, const std::vector<ChannelDef>& channels, std::uint32_t& randomState, std::int32_t& counter,
                  ChildGain* out, int maxOut) noexcept;
} // namespace kelv::layer
