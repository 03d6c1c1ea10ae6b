#pragma once

#include "model/Pattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kelv
{
class AudioEngine;

/** Fills one channel's steps of a pattern with a Euclidean rhythm. Every slider change is
    written into the pattern at once without an undo step; "Accept" leaves one undo step, any
    other way of closing puts the pattern's notes back as they were when the panel opened. */
class EuclideanPanel : public juce::Component
{
public:
    EuclideanPanel (AudioEngine& engine, int channel);
    ~EuclideanPanel() override;

    /** Writes the sliders' rhythm without an undo step. */
    void preview();
    /** Puts the saved notes back without an undo step. */
    void restore();
    /** Restores, then writes the rhythm as one undo step and closes the tool window. */
    void accept();
    /** The rhythm of the sliders, Length steps long. */
    std::vector<bool> rhythm() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    AudioEngine& engine;
    const int channel;
    const int patternIndex;
    const int steps;
    const std::vector<Note> savedNotes;
    bool accepted = false;

    juce::Label title;
    juce::Label pulsesLabel, lengthLabel, rotationLabel;
    juce::Slider pulses, length, rotation;
    juce::TextButton acceptButton, cancelButton;

private:
    void write (bool undoable);

    JUCE_DECLARE_NON_COPYABLE (EuclideanPanel)
};

/** Destroys the open Euclidean fill panel's window at once, which restores its pattern. */
void closeEuclideanPanels();
} // namespace kelv
