#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;
struct Insert;

namespace mixerinput
{
/** The name of an insert's output channels: long ("Out 1 - Out 2", "Out 3 (mono, L)", with
    " (missing)" when the device lacks them) or short ("→ 1-2", "→ 3 L", " ?" when missing). */
juce::String outputChannelName (AudioEngine& engine, int insert, bool shortForm);
/** The master has its own output unless it plays on the default pair; others when they have one. */
bool hasOwnOutput (const Insert& insert, bool isMaster);
} // namespace mixerinput

namespace mixeroutput
{
struct Target
{
    int channel = 0;
    bool mono = false;
    std::string name;
};

/** The stereo pairs (every even channel with a neighbour), then every channel alone. */
std::vector<Target> targets (const std::vector<std::string>& outputNames);
/** The output target menu of an insert (empty for an invalid one). */
juce::PopupMenu makeMenu (AudioEngine& engine, int insert);
/** Shows the menu asynchronously at the area (screen coordinates), else at the mouse. */
void showMenu (AudioEngine& engine, int insert, juce::Component* target, juce::Rectangle<int> area);
} // namespace mixeroutput

/** Opens the settings window on its audio device page; installed by the main window. */
inline std::function<void()> mixerOpenAudioSettings;
} // namespace kelv
