#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kelv
{
class AudioEngine;

/** File > Export > "Project skeleton...": asks for a parent folder, then saves the skeleton there. */
void exportProjectSkeleton (AudioEngine& engine, const juce::File& projectFolder, const juce::String& projectName);

/** Writes the engine song's skeleton into a subfolder of parent named after the project and shows
    what went wrong, if anything; openFolder gets the subfolder when files were written. Returns
    the subfolder, or an invalid file when it could not be made. */
juce::File saveProjectSkeleton (AudioEngine& engine, const juce::File& parent, const juce::String& projectName,
                                const std::function<void (const juce::File&)>& openFolder);
} // namespace kelv
