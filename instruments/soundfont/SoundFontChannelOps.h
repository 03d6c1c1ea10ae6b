#pragma once

#include <functional>
#include <string>

#include <juce_core/juce_core.h>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct Song;

namespace sf
{
/** Names the channel an operation or editor works on; it is looked up again on every use. */
struct SfTarget
{
    std::function<ChannelDef* (Song&)> channel;
    int rackIndex = -1; // -1: not a rack channel

    /** Rack channel number index; finds nothing when the index is out of range. */
    static SfTarget rack (int index);
};

/** Changes the target channel with one undo step when it exists and is a SoundFont channel. */
void editTarget (AudioEngine& engine, const SfTarget& target, std::function<void (ChannelDef&)> change);
/** Points the target channel at a font file, bank and preset. */
void loadInto (AudioEngine& engine, const SfTarget& target, const std::string& file, int bank, int preset);
void setChannelSoundFont (AudioEngine& engine, int channelIndex, const std::string& file, int bank, int preset);
/** The lowest bank and preset of a font file; false when its preset list cannot be read. */
bool firstPreset (const std::string& file, int& bank, int& preset);
/** The file's first preset on that SoundFont channel, or on a new SoundFont channel. */
bool loadFileOnChannel (AudioEngine& engine, const juce::File& file, int channelIndex);

juce::String presetDragText (const std::string& file, int bank, int preset);
bool parsePresetDragText (const juce::String& text, std::string& file, int& bank, int& preset);
} // namespace sf

/** Adds a SoundFont channel (at the position, or at the end), selects it and records the file in
    the library; returns its index. */
int addSoundFontChannel (AudioEngine& engine, const std::string& file, int bank, int preset, int insertPosition);
} // namespace kelv
