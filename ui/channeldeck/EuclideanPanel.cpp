#include "ui/channeldeck/EuclideanPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "model/edit/PatternOps.h"
#include "ui/channeldeck/ChannelDeckComponent.h"
#include "ui/theme/Palette.h"
#include "ui/workspace/ToolWindow.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
int clampedChannel (const Song& song, int channel)
{
    return std::clamp (channel, 0, std::max ((int) song.channels.size() - 1, 0));
}

int patternStepsOf (const Song& song)
{
    const auto* p = currentPatternOf (song);
    return p != nullptr ? song.patternSteps (*p) : 16;
}

std::vector<Note> notesOf (const Song& song)
{
    const auto* p = currentPatternOf (song);
    return p != nullptr ? p->notes : std::vector<Note>();
}
} // namespace

EuclideanPanel::EuclideanPanel (AudioEngine& engineToUse, int channelToFill)
    : engine (engineToUse),
      channel (clampedChannel (engineToUse.getSong(), channelToFill)),
      patternIndex (engineToUse.getSong().currentPattern),
      steps (patternStepsOf (engineToUse.getSong())),
      savedNotes (notesOf (engineToUse.getSong()))
{
    const struct
    {
        juce::Label& label;
        juce::Slider& slider;
        const char* text;
        double low, high, initial;
    } rows[] = { { pulsesLabel, pulses, "Pulses", 0, 32, 5 },
                 { lengthLabel, length, "Length (steps)", 1, 32, 16 },
                 { rotationLabel, rotation, "Rotation", -16, 16, 0 } };
    for (const auto& row : rows)
    {
        row.label.setText (tr (row.text), juce::dontSendNotification);
        addAndMakeVisible (row.label);
        row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
        row.slider.setRange (row.low, row.high, 1.0);
        row.slider.setValue (row.initial, juce::dontSendNotification);
        row.slider.onValueChange = [this] { preview(); };
        addAndMakeVisible (row.slider);
    }

    const auto& song = engine.getSong();
    const auto name = validChannel (song, channel) ? juce::String::fromUTF8 (song.channels[(size_t) channel].name.c_str())
                                                   : juce::String();
    title.setText (trArgs ("Euclidean fill: {0}", { name }), juce::dontSendNotification);
    title.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (title);

    acceptButton.setButtonText (tr ("Accept"));
    acceptButton.setColour (juce::TextButton::buttonColourId, theme::paletteSnapshot()[12]);
    acceptButton.onClick = [this] { accept(); };
    addAndMakeVisible (acceptButton);
    cancelButton.setButtonText (tr ("Cancel"));
    cancelButton.onClick = [this] { closeToolWindowOf (this); };
    addAndMakeVisible (cancelButton);

    setSize (380, 330);
    preview();
}

EuclideanPanel::~EuclideanPanel()
{
    if (! accepted)
        restore();
}

std::vector<bool> EuclideanPanel::rhythm() const
{
    return euclideanSteps ((int) pulses.getValue(), (int) length.getValue(), (int) rotation.getValue());
}

void EuclideanPanel::write (bool undoable)
{
    if (patternIndex < 0 || patternIndex >= (int) engine.getSong().patterns.size())
        return;
    const auto bits = rhythm();
    engine.edit ([this, bits] (Song& s) {
        if (patternIndex < 0 || patternIndex >= (int) s.patterns.size())
            return;
        auto& p = s.patterns[(size_t) patternIndex];
        p.notes = savedNotes;
        p.setChannelSteps (channel, bits, steps);
    }, undoable);
}

void EuclideanPanel::preview()
{
    write (false);
    repaint();
}

void EuclideanPanel::restore()
{
    if (patternIndex < 0 || patternIndex >= (int) engine.getSong().patterns.size())
        return;
    engine.edit ([this] (Song& s) {
        if (patternIndex >= 0 && patternIndex < (int) s.patterns.size())
            s.patterns[(size_t) patternIndex].notes = savedNotes;
    }, false);
}

void EuclideanPanel::accept()
{
    restore();
    write (true);
    accepted = true;
    closeToolWindowOf (this);
}

void EuclideanPanel::paint (juce::Graphics& g)
{
    const auto palette = theme::paletteSnapshot();
    g.fillAll (palette[2]);
    const auto bits = rhythm();
    if (bits.empty())
        return;
    const float centreX = (float) getWidth() / 2.0f, centreY = 210.0f, radius = 50.0f;
    for (size_t i = 0; i < bits.size(); ++i)
    {
        const double angle = juce::MathConstants<double>::twoPi * (double) i / (double) bits.size();
        const float x = centreX + radius * (float) std::sin (angle);
        const float y = centreY - radius * (float) std::cos (angle);
        g.setColour (bits[i] ? palette[12] : palette[20]);
        g.fillEllipse (x - 6.0f, y - 6.0f, 12.0f, 12.0f);
        if (i == 0)
        {
            g.setColour (palette[9]);
            g.drawEllipse (x - 8.0f, y - 8.0f, 16.0f, 16.0f, 1.0f);
        }
    }
}

void EuclideanPanel::resized()
{
    auto area = getLocalBounds().reduced (12, 10);
    title.setBounds (area.removeFromTop (24));
    area.removeFromTop (6);
    const std::pair<juce::Label*, juce::Slider*> rows[] = { { &pulsesLabel, &pulses },
                                                            { &lengthLabel, &length },
                                                            { &rotationLabel, &rotation } };
    for (const auto& [label, slider] : rows)
    {
        auto row = area.removeFromTop (30);
        label->setBounds (row.removeFromLeft (120));
        slider->setBounds (row);
    }
    auto buttons = area.removeFromBottom (28);
    acceptButton.setBounds (buttons.removeFromRight (100));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (90));
}

//==============================================================================
void closeEuclideanPanels()
{
    while (auto* window = findToolWindow ("euclidean"))
        delete window;
}

void ChannelDeckComponent::showAdvancedFill (int channel)
{
    // Without a pattern there is nothing to fill.
    if (! validChannel (engine.getSong(), channel) || currentPatternOf (engine.getSong()) == nullptr || ! ui::canShowWindows())
        return;
    // The open panel restores its pattern before the new one saves it.
    closeEuclideanPanels();
    openToolWindow (std::make_unique<EuclideanPanel> (engine, channel), tr ("Euclidean fill"), "euclidean");
}
} // namespace kelv
