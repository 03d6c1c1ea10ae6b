#pragma once

#include "ui/fxeditor/SlotGoneWatcher.h"
#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace kelv
{
class AudioEngine;

/** The editor of one Formula Controller slot: knobs a, b and c, an output monitor and the
    formula with its compile status. */
class FormulaEditor : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    FormulaEditor (AudioEngine& engine, int insert, int slot);
    ~FormulaEditor() override;

    /** Checks the text box's formula; with apply, stores it in the slot. */
    void compile (bool apply);
    juce::PopupMenu makeExamplesMenu();
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** One tick of the 30 Hz timer. */
    void tick() { timerCallback(); }

    /** The output of the last 240 ticks. */
    class Monitor : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
        std::array<float, 240> history {};
        int next = 0;
    };

    AudioEngine& engine;
    const int insert, slot;
    std::array<std::unique_ptr<ctlui::Knob>, 3> knobs;
    juce::TextEditor formulaBox;
    juce::TextButton compileButton, examplesButton;
    juce::Label statusLabel, helpLabel;
    Monitor monitor;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
};

class FormulaWindow : public juce::DocumentWindow
{
public:
    FormulaWindow (AudioEngine& engine, int insert, int slot, const juce::String& title);
    void closeButtonPressed() override;
    static void closeAll();

private:
    ui::SlotGoneWatcher watcher;
};

void openFormulaWindow (AudioEngine& engine, int insert, int slot);
std::unique_ptr<juce::Component> makeFormulaEditor (AudioEngine& engine, int insert, int slot);
/** The open window of a slot, or null. */
FormulaWindow* findFormulaWindow (int insert, int slot);
} // namespace kelv
