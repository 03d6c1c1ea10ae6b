#include "ui/workspace/HistoryPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/theme/Theme.h"

namespace kelv
{
HistoryPanel::HistoryPanel (AudioEngine& engineToUse) : engine (engineToUse)
{
    titleLabel.setText (tr ("Undo history"), juce::dontSendNotification);
    titleLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    hintLabel.setText (tr ("Click a step to go back (or forward) to it. Newest at the bottom."), juce::dontSendNotification);
    hintLabel.setFont (juce::Font (12.0f));
    hintLabel.setColour (juce::Label::textColourId, theme::textDim);
    stepList.setModel (this);
    stepList.setRowHeight (24);
    stepList.setColour (juce::ListBox::backgroundColourId, theme::background);
    stepList.setOutlineThickness (0);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (hintLabel);
    addAndMakeVisible (stepList);
    engine.addChangeListener (this);
    refresh();
    setSize (340, 420);
}

HistoryPanel::~HistoryPanel()
{
    engine.removeChangeListener (this);
    stepList.setModel (nullptr);
}

juce::String HistoryPanel::labelOf (int step) const
{
    const auto label = engine.historyLabel (step);
    return trArgs (label.text, { juce::String::fromUTF8 (label.argument.c_str()) });
}

void HistoryPanel::refresh()
{
    stepLabels.clearQuick();
    const int steps = engine.historyStepCount();
    for (int i = 0; i < steps; ++i)
        stepLabels.add (labelOf (i));
    currentStep = engine.currentHistoryStep();
    stepList.updateContent();
    stepList.scrollToEnsureRowIsOnscreen (currentStep);
    stepList.repaint();
}

void HistoryPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const int steps = engine.historyStepCount();
    if (stepLabels.size() != steps || currentStep != engine.currentHistoryStep())
    {
        refresh();
        return;
    }
    // Only the newest step's label can have changed (an edit merged into it): one label, one row.
    const int newest = steps - 1;
    const auto label = labelOf (newest);
    if (stepLabels[newest] != label)
    {
        stepLabels.set (newest, label);
        stepList.repaintRow (newest);
    }
}

int HistoryPanel::getNumRows()
{
    return stepLabels.size();
}

void HistoryPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const bool current = row == currentStep;
    if (current)
    {
        g.fillAll (theme::accentDeep);
        g.setColour (theme::accent);
        g.fillRect (0, 2, 3, height - 4);
    }
    g.setColour (theme::textFaint);
    g.setFont (juce::Font (11.0f));
    g.drawText (juce::String (row), 8, 0, 28, height, juce::Justification::centredRight, true);

    g.setColour (row > currentStep ? theme::textFaint : theme::text);
    g.setFont (juce::Font (13.0f, current ? juce::Font::bold : juce::Font::plain));
    g.drawText (stepLabels[row], 44, 0, width - 50, height, juce::Justification::centredLeft, true);
}

void HistoryPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    engine.goToHistoryStep (row);
}

void HistoryPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
}

void HistoryPanel::resized()
{
    auto area = getLocalBounds().reduced (10);
    titleLabel.setBounds (area.removeFromTop (24));
    hintLabel.setBounds (area.removeFromTop (22));
    area.removeFromTop (4);
    stepList.setBounds (area);
}

std::unique_ptr<juce::Component> makeHistoryPanel (AudioEngine& engine)
{
    return std::make_unique<HistoryPanel> (engine);
}
} // namespace kelv
