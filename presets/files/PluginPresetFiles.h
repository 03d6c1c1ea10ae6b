#pragma once

#include "presets/files/PresetText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace kelv
{
class AudioEngine;

/** Whether the file is one of the four kinds of hosted-plugin preset file (case ignored). */
bool isPresetFileExtension (const juce::File& file);

namespace pluginpresetui
{
/** "Presets/Plugins" in the settings folder. */
juce::File presetsRoot();
/** The folder of a plugin's user presets: its reported name made safe as a folder name. */
juce::File presetFolder (const juce::String& pluginName);
/** Preset files directly in the plugin's folder, in natural name order with case ignored. */
juce::Array<juce::File> userPresetFiles (const juce::String& pluginName);
/** A ".kelvpreset" plugin preset text of at most 64 MiB; nothing for anything else. */
std::optional<PluginPreset> readKelvPreset (const juce::File& file);

juce::String pluginIdentifier (juce::AudioPluginInstance& instance);
/** A VST3 plugin running in this process. */
bool isVst3 (juce::AudioPluginInstance& instance);
/** The chooser pattern of the preset files the instance can take. */
juce::String presetWildcard (juce::AudioPluginInstance& instance);
/** Every parameter's current value (0..1), in parameter order. */
std::vector<float> parameterValues (juce::AudioPluginInstance& instance);

/** Loads a preset file of any of the four kinds into the instance; false with a message on failure. */
bool load (juce::AudioPluginInstance& instance, const juce::File& file, juce::String& error);
/** Saves the instance's state as the file's kind; false with a message on failure. */
bool save (juce::AudioPluginInstance& instance, const juce::File& file, const juce::String& name, juce::String& error);
/** A double-clicked preset file: into the matching open plugin window, else a new channel of
    the preset's instrument plugin; false with a message when neither works. */
bool applyFromBrowser (AudioEngine& engine, const juce::File& file, juce::String& error);
} // namespace pluginpresetui
} // namespace kelv
