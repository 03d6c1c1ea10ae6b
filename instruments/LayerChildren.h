#pragma once

#include "model/ChannelDef.h"

#include <string>

#include <cstdint>
#include <vector>

// Which children of a Layer channel play a note, and the edits of a layer's child list.
namespace kelv
{
struct Song;
}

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
void splitChildren (const ChannelDef& layer, const std::vector<ChannelDef*>& children);
/** The whole keyboard and the root on C5 for every child. */
void resetChildren (std::vector<ChannelDef>& channels, int layer);
void resetChildren (const std::vector<ChannelDef*>& children);

/** Takes every entry naming a channel out of the layer's list; the others keep their order. */
void removeChild (std::vector<ChannelDef>& channels, int layer, int channel);
/** The whole keyboard for the child at a position of the list; nothing past its end. */
void wholeKeyboardFor (const std::vector<ChannelDef*>& children, int position);
/** Puts the layer's children and the layer into the filter group of that name (appended when new). */
void groupChildren (Song& song, int layer, const std::string& name);
/** Removes the listed channels from the song, highest first, so no removal shifts another. */
void deleteChildren (Song& song, std::vector<int> channels);
} // namespace kelv::layer
