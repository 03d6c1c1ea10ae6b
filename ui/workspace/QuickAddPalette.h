#pragma once

#include "model/ChannelDef.h"
#include "model/EffectSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;

/** Where the quick-add palette's choices go: a new channel, or an effect for the selected insert. */
struct QuickAddTargets
{
    std::function<void (ChannelDef)> addChannel;
    std::function<void (EffectSlot)> addEffect;
    bool effectsFirst = false;
};

/** A keyboard-driven panel that adds an instrument channel or an effect: two lists filtered by
    one text field; Up/Down move, Tab switches lists, Enter adds, Esc closes. It never edits the
    song itself: a choice builds a record and hands it to the targets. */
class QuickAddPalette final : public juce::Component, public juce::TextEditor::Listener, public juce::KeyListener
{
public:
    struct Entry
    {
        juce::String name, detail;
        std::function<void()> action;
        std::string key;
    };

    class EntryList final : public juce::ListBox, public juce::ListBoxModel
    {
    public:
        EntryList();
        void setFilter (const juce::String& text);
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

        std::vector<Entry> entries, shown;
        std::function<void (const Entry&)> onChoose;
    };

    QuickAddPalette (AudioEngine& engine, QuickAddTargets targets);
    ~QuickAddPalette() override;

    void chooseHighlighted();

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    QuickAddTargets targets;
    juce::TextEditor filterField;
    juce::Label instrumentsLabel, effectsLabel, hintLabel;
    EntryList instrumentList, effectList;
    EntryList* activeList = &instrumentList;

private:
    void choose (const Entry& entry);
};

/** The palette for the engine's plugins and the song's tempo at this moment. */
std::unique_ptr<juce::Component> makeQuickAddPalette (AudioEngine& engine, QuickAddTargets targets);
} // namespace kelv
