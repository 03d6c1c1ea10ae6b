#pragma once

#include "model/AutomationTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
class AudioEngine;

/** Set by the piano roll: opens the event lane of a target ("Edit events in piano roll"). */
std::function<void (const AutomationTarget&)>& editEventsHook();

/** Appends the automation and remote-control items of an automatable control. */
void addAutomationItem (juce::PopupMenu& menu, AudioEngine& engine, const AutomationTarget& target, bool withHeaders);
} // namespace kelv
