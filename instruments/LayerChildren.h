#pragma once

#include "model/ChannelDef.h"

#include <cstdint>
#include <vector>

// Which children of a Layer channel play a note, and the edits of a layer's child list.
namespace kelv::layer
{
/** A child channel a layer plays a key on, with its gain. */
struct ChildGain
{
    std::int32_t channel = -1;
    float gain = 1.0f;
};

/** The children of layer channel `layer` that play `key`. A list entry is a valid child when it
    names another channel that is not a layer; it plays the key when the key lies in its region.
    Random mode picks one playing child (advancing randomState), sequential mode the next one
    (advancing counter); with crossfade each list position gets a gain around the fade position.
    Writes at most maxOut pairs and returns their number. Real-time safe. */
int pickChildren (int layer, int key, const std::vector<ChannelDef>& channels, std::uint32_t& randomState, std::int32_t& counter,
                  ChildGain* out, int maxOut) noexcept;

/** The crossfade gain of list position j of n at fade position x. */
float crossfadeGain (int j, int n, float fade) noexcept;

/** The valid entries of a layer's child list in list order, each once; empty for a bad index. */
std::vector<int> validChildren (const std::vector<ChannelDef>& channels, int layer);
std::vector<ChannelDef*> childChannels (std::vector<ChannelDef>& channels, int layer);
/** The layers (ascending) whose child list holds a channel. */
std::vector<int> layersContaining (const std::vector<ChannelDef>& channels, int channel);

/** One key each from the layer's root key up: region, root note and add-to-key of every child. */
void splitChildren (std::vector<ChannelDef>& channels, int layer);
/** The whole keyboard and the root on C5 for every child. */
void resetChildren (std::vector<ChannelDef>& channels, int layer);
} // namespace kelv::layer
