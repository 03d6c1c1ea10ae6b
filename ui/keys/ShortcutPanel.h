#pragma once

#include "ui/keys/KeyMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kelv
{
/** The user's key bindings file: "keys.json" in the data folder. */
juce::File keyMapFile();

/** The translated name of a place where keys work; empty for an unknown place. */
juce::String placeName (keys::Place place);

/** The keyboard shortcut manager: every action with its chords, searchable and filtered by place;
    chords are added, changed, removed or reset, and a chord another action of the same place holds
    is moved only when the user confirms. A live panel reads "keys.json" and rewrites it after
    every edit, then calls onChanged. */
class ShortcutPanel final : public juce::Component, public juce::ListBoxModel
{
public:
    ShortcutPanel (bool live, std::function<void()> onChanged);
    ~ShortcutPanel() override;

    /** Takes one key press while a capture runs; Esc cancels, everything is consumed. */
    class KeyCatcher final : public juce::Component
    {
    public:
        KeyCatcher();
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void focusLost (FocusChangeType) override;

        std::function<void (keys::Chord)> onChord;
        std::function<void()> onCancel;
    };

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void refreshList();
    void updateDetails();
    void startCapture (bool replace);
    void stopCapture();
    void applyChords (std::vector<keys::Chord> list);
    void assignPending (bool takeOver);
    void chordCaught (keys::Chord chord);
    void confirmResetAll();
    /** What "Reset all" does once confirmed. */
    void resetAll();
    void openKeysFile();
    void save();

    /** The registry record of the selected row, or null. */
    const keys::Action* selectedAction() const;
    /** Selects the row of an action (tests and the screenshot mode). */
    void selectAction (const std::string& id);

    /** Draws one chord cap from x, centred on centreY; returns its width. */
    static int drawChordCap (juce::Graphics& g, const keys::Chord& chord, int x, int centreY, bool highlighted);

    const bool live;
    std::function<void()> onChanged;
    keys::KeyMap keyMap;
    std::vector<int> rows;
    keys::Chord pending;
    bool replacing = false;

    juce::TextEditor searchField;
    juce::ComboBox placeFilter;
    juce::ToggleButton changedOnly;
    juce::Label countLabel;
    juce::ListBox actionList;
    juce::Label titleLabel, worksLabel, messageLabel;
    KeyCatcher keyCatcher;
    juce::TextButton addButton, changeButton, removeButton, resetButton, resetAllButton, openFileButton, assignButton,
        cancelButton;

private:
    juce::Rectangle<int> detailsBand, chordRow;
};

/** The panel alone; a panel that is not live touches no file (screenshots). */
std::unique_ptr<ShortcutPanel> makeShortcutPanel (bool live, std::function<void()> onChanged);

/** Opens the live shortcut manager in the tool window "shortcuts", replacing an open one. */
void openShortcutManager (std::function<void()> onChanged);
} // namespace kelv
