#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kelv
{
/** The user's music folder (platform::musicFolder) + "Tavlen/Renders", made when missing. */
juce::File defaultRenderFolder();

/** A WAV file in the folder named after name (made legal) that does not exist yet: "Name.wav",
    else "Name2.wav", "Name3.wav"...; a name ending in a digit gets an underscore first. */
juce::File uniqueWavFile (const juce::File& folder, const std::string& name);
} // namespace kelv
