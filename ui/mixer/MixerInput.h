#pragma once

#include "engine/AudioEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace kelv
{
/** Toggles an insert's record arm (not the master), explaining why an arm was refused. */
void armInsertToggle (AudioEngine& engine, int insert);

namespace mixerinput
{
struct InputChoice
{
    int channel = 0;
    bool stereo = true;
    juce::String name;
};

/** The pairs of the device's inputs (while both channels exist), then every channel alone. */
std::vector<InputChoice> inputChoices (const std::vector<std::string>& inputNames);
/** The label of an insert's audio input: empty without one; "In {n}" for an unnamed channel. */
juce::String inputLabel (int input, bool stereo, const std::vector<std::string>& inputNames);
/** The input menu of an insert: input source, record source, monitoring, record safe. */
juce::PopupMenu makeMenu (AudioEngine& engine, int insert, std::function<void()> done);
/** Opens the device inputs when needed, then shows the menu at the target (or the mouse). */
void showMenu (AudioEngine& engine, int insert, juce::Component* target, std::function<void()> done);
/** Asks for the file an insert records to; arms the insert once a file is chosen. */
void chooseRecordTo (AudioEngine& engine, int insert);
/** Shows a recording notice to the user (nothing for code 0). */
void explain (const AudioEngine::RecordingNotice& notice);
/** Warns when the insert now takes the same input as the master, which would be heard twice. */
void warnDoubleMonitoring (AudioEngine& engine, int insert);
} // namespace mixerinput
} // namespace kelv
