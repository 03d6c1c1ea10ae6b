#pragma once

#include "model/Insert.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kelv
{
class AudioEngine;

namespace mixerpresets
{
/** The existing folders that hold mixer track states: DO Rodive's (when installed), then the user's. */
std::vector<juce::File> stateFolders();
/** The user's own state folder (not created here). */
juce::File userStateFolder();
/** A file's bytes; empty above 64 MiB or when it cannot be read. */
std::vector<std::uint8_t> readFileBytes (const juce::File& file);
/** A ".kelvtrack" file, or a ".drst" file below a "Mixer presets" folder or holding a mixer track. */
bool isMixerStateFile (const juce::File& file);
/** The track a state file holds; a nameless ".kelvtrack" track takes the file's name. */
std::optional<Insert> read (const juce::File& file);
/** Writes track t's state (hosted plugins' states captured first); false when it failed. */
bool write (AudioEngine& engine, int t, const juce::File& file);
/** Applies a state file to the listed inserts in one undo step; false when nothing changed. */
bool loadOnTracks (AudioEngine& engine, std::vector<int> inserts, const juce::File& file);
/** Inserts a new insert from a state file at a position (1..count); its index, or -1. */
int insertTrack (AudioEngine& engine, int position, const juce::File& file);
/** Every state file of the state folders, sorted by name. */
juce::Array<juce::File> listStateFiles();
} // namespace mixerpresets
} // namespace kelv
