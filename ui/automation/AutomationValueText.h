#pragma once

#include "model/AutomationTarget.h"

#include <juce_core/juce_core.h>

namespace kelv
{
/** How an automation value (0..1) reads for its target: "266.00 BPM" for the tempo, else a
    percentage with one decimal ("50.0%"). */
juce::String automationValueText (const AutomationTarget& target, float value);

/** The value behind the automation point menus' "Copy value" and "Paste value", shared by every
    editor; below 0 while nothing was copied. Message thread only. */
float& copiedAutomationValue();
} // namespace kelv
