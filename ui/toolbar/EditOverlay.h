#pragma once

#include "ui/mainwindow/ToolbarLayout.h"
#include "ui/widgets/Hints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace kelv::toolbar
{
/** Laid over the toolbar and a 92-pixel band below it while the toolbar is edited: drag a group
    to move it, drag it down into the band to remove it, click a removed group to add it back. */
class EditOverlay : public juce::Component, public ui::HintSource
{
public:
    struct Host
    {
        std::function<toolbarlayout::Layout()> getLayout;
        std::function<void (const toolbarlayout::Layout&)> setLayout;
        std::function<std::array<juce::Rectangle<int>, toolbarlayout::groupCount>()> groupBounds;
        std::function<juce::Rectangle<int>()> toolbarArea;
        std::function<juce::Image (juce::Rectangle<int>)> snapshot;
        std::function<void()> onDone;
    };

    static constexpr int bandHeight = 92;

    EditOverlay (Host host, int toolbarHeight);

    /** Selects the preset box item of the layout's matching preset ("Custom" for none). */
    void syncPresetBox();
    /** Stores the toolbar height and places the preset box, "Reset" and "Done" below it. */
    void setToolbarHeight (int height);
    int getToolbarHeight() const noexcept { return toolbarHeight; }

    /** The layout a drop of group at point gives (the same layout when nothing changes). */
    toolbarlayout::Layout layoutAfterDrop (const toolbarlayout::Layout& layout, int group, juce::Point<int> point) const;
    /** Where the removed groups' chips sit in the band, in layout order. */
    std::vector<std::pair<int, juce::Rectangle<int>>> removedGroupChips() const;

    juce::ComboBox presetBox;
    juce::TextButton resetButton, doneButton;

    ui::Hint getHint (juce::Point<int> position) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    int groupAt (juce::Point<int> point) const;
    void done();

    Host host;
    int toolbarHeight;
    int draggedGroup = -1;
    juce::Image dragImage;
    juce::Point<int> dragPoint, dragOffset;
};

/** The "Customize toolbar" panel: one toggle per group in layout order, move up and down,
    reset, icon size and interface scale. Every change calls onChange with the edited layout. */
class CustomizePanel : public juce::Component
{
public:
    explicit CustomizePanel (const toolbarlayout::Layout& layout);

    std::function<void (const toolbarlayout::Layout&)> onChange;
    const toolbarlayout::Layout& getLayout() const noexcept { return layout; }

    /** Selects a row (a position in the layout's group list). */
    void selectRow (int row);
    void moveSelected (int direction);
    void toggleRow (int row);
    void resetToDefault();
    void setIconSize (int size);
    void setUiScale (int percent);

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void changed();
    void refreshControls();

    toolbarlayout::Layout layout;
    int selected = 0;
    juce::OwnedArray<juce::ToggleButton> toggles;
    juce::TextButton upButton, downButton, resetButton;
    juce::ComboBox iconBox, scaleBox;
};

/** The interface scales offered, in percent. */
constexpr int uiScales[9] = { 80, 90, 100, 110, 125, 150, 175, 200, 250 };
} // namespace kelv::toolbar
