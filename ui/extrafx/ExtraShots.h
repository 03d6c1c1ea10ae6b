#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
class AudioEngine;

/** Draws the extra effects' editors (and three generic editors) in prepared states into PNG
    pictures in a folder, tests the turntable editor's drops and writes "report.txt". True when
    every picture and test succeeded. */
bool runDrExtraShots (AudioEngine& engine, const juce::File& folder);
} // namespace kelv
