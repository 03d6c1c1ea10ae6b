#pragma once

#include "model/AutomationTarget.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
class AudioEngine;

/** Set by the piano roll: opens the event lane of a target ("Edit events in piano roll"). */
std::function<void (const AutomationTarget&)>& editEventsHook();

/** Appends the automation and remote-control items of an automatable control. */
void addAutomationItem (juce::PopupMenu& menu, AudioEngine& engine, const AutomationTarget& target, bool withHeaders);

/** Appends "Automate plugin parameter": one submenu per parameter of the processor ("1. Name"),
    in groups of 64 when there are more, each with the automation items of the base target for
    that parameter index. */
void addPluginParameterItems (juce::PopupMenu& menu, AudioEngine& engine, juce::AudioProcessor* processor,
                              const AutomationTarget& base);
/** Appends "Automate MIDI controller (CC, aftertouch, pitch bend)": the controllers a channel sends
    (parameters 4096 + CC, 4224 + channel for aftertouch, 4240 + channel for pitch bend), each a
    submenu with the automation items of the base target for that parameter. */
void addMidiControllerItems (juce::PopupMenu& menu, AudioEngine& engine, const AutomationTarget& base);
} // namespace kelv
