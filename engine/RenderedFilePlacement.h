#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kelv
{
class AudioEngine;

/** Places the rendered files that the engine's audio formats can open as audio clips on new
    playlist tracks, as one undoable edit; files that cannot be opened are skipped. Returns the
    number of files handed to the edit. Message thread. */
int placeRenderedFiles (AudioEngine& engine, const std::vector<juce::File>& files);
} // namespace kelv
