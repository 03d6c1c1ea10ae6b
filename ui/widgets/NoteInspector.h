#pragma once

#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kelv
{
class AudioEngine;
struct Note;

/** The note inspector: the first note's key, start and length, and a knob for each note property.
    Turning a knob writes that property to every inspected note of the pattern through the
    engine's edit entry (a drag is one undo step). Indexes that no longer exist are skipped. */
class NoteInspector : public juce::Component
{
public:
    NoteInspector (AudioEngine& engine, int pattern, std::vector<int> notes, int firstNote);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The line at the top: key, start (one-based bar:step:tick) and length (zero-based). */
    juce::String summary() const;
    std::vector<std::unique_ptr<ctlui::Knob>> knobs;

private:
    AudioEngine& engine;
    const int patternIndex;
    const std::vector<int> notes;
    const int firstNote;

    const Note* note (int index) const;
};

/** Opens the note inspector for the notes of the current pattern as a call-out at the screen area. */
void showNoteInspector (AudioEngine& engine, std::vector<int> notes, int firstNote, juce::Rectangle<int> screenArea);
} // namespace kelv
