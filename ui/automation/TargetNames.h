#pragma once

#include "model/AutomationTarget.h"

#include <juce_core/juce_core.h>

namespace kelv
{
class AudioEngine;

/** A readable name of an automatable value ("Kick: Volume", "Insert 3: Pan", "Tempo"). */
juce::String describeAutomationTarget (const AudioEngine& engine, const AutomationTarget& target);

/** The target's current value as a percentage, or the empty text when it cannot be read. */
juce::String targetValueText (const AudioEngine& engine, const AutomationTarget& target);
} // namespace kelv
