#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
class AudioEngine;

/** Lists the engine's undo history, oldest at the top, marks the step the song is at and jumps
    to a step when its row is clicked. Follows the engine's change messages. */
class HistoryPanel final : public juce::Component, public juce::ListBoxModel, public juce::ChangeListener
{
public:
    explicit HistoryPanel (AudioEngine& engine);
    ~HistoryPanel() override;

    /** Rebuilds every row and scrolls the current one into view. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    AudioEngine& engine;
    juce::Label titleLabel, hintLabel;
    juce::ListBox stepList;
    juce::StringArray stepLabels;
    int currentStep = 0;

private:
    juce::String labelOf (int step) const;
};

/** The undo history panel (340 by 420), filled and listening to the engine. */
std::unique_ptr<juce::Component> makeHistoryPanel (AudioEngine& engine);
} // namespace kelv
