#include "tests/ui/mainwindow/MainWindowFixture.h"

#include "ui/hints/HintBar.h"
#include "app/platform/Folders.h"
#include "ui/mainwindow/MainWindowHooks.h"

namespace kelv
{
using Fixture = testing::MainWindowFixture;

namespace
{
/** The item with that text, searching submenus; null when absent. */
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    juce::PopupMenu::MenuItemIterator it (menu, true);
    while (it.next())
        if (it.getItem().text.upToFirstOccurrenceOf ("\t", false, false) == text)
            return &it.getItem();
    return nullptr;
}

void choose (MainComponent& main, const juce::String& text)
{
    const auto menu = main.makeToolbarMenu();
    const auto* item = findItem (menu, text);
    ASSERT_NE (item, nullptr) << text;
    ASSERT_TRUE (item->isEnabled) << text;
    item->action();
}

bool ticked (MainComponent& main, const juce::String& text)
{
    const auto menu = main.makeToolbarMenu();
    const auto* item = findItem (menu, text);
    return item != nullptr && item->isTicked;
}

bool enabled (MainComponent& main, const juce::String& text)
{
    const auto menu = main.makeToolbarMenu();
    const auto* item = findItem (menu, text);
    return item != nullptr && item->isEnabled;
}
} // namespace

TEST_F (Fixture, PresetsKeepIconSizeAndScaleAndShowTheRow)
{
    auto& main = window();
    main.setSize (1800, 900);
    auto layout = main.getToolbarLayout();
    layout.iconSize = 2;
    layout.uiScale = 150;
    layout.visible = false;
    main.setToolbarLayout (layout, false);

    choose (main, "Compact");
    const auto& now = main.getToolbarLayout();
    EXPECT_EQ (toolbarlayout::groupsText (now), "transport,master,-record,snap,windows,-file,-meters,-output");
    EXPECT_EQ (now.iconSize, 2);
    EXPECT_EQ (now.uiScale, 150);
    EXPECT_TRUE (now.visible);
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

TEST_F (Fixture, MatchingPresetIsTickedAndResetFollowsTheDefault)
{
    auto& main = window();
    EXPECT_FALSE (enabled (main, "Reset toolbar to default"));
    EXPECT_TRUE (ticked (main, "Default (everything)"));
    auto layout = toolbarlayout::preset (main.getToolbarLayout(), 2);
    layout.iconSize = 0;
    main.setToolbarLayout (layout, false);
    EXPECT_TRUE (ticked (main, "Minimal"));
    EXPECT_TRUE (ticked (main, "Small icons"));
    EXPECT_TRUE (enabled (main, "Reset toolbar to default"));
    choose (main, "Reset toolbar to default");
    EXPECT_TRUE (toolbarlayout::isDefault (main.getToolbarLayout()));
}

TEST_F (Fixture, GroupItemsToggleAndShowTheRow)
{
    auto& main = window();
    auto layout = main.getToolbarLayout();
    layout.visible = false;
    main.setToolbarLayout (layout, false);
    choose (main, "File and undo");
    EXPECT_TRUE (main.getToolbarLayout().visible);
    EXPECT_FALSE (ticked (main, "File and undo"));
    choose (main, "File and undo");
    EXPECT_TRUE (toolbarlayout::isDefault (main.getToolbarLayout()));
    choose (main, "Separators");
    EXPECT_FALSE (main.getToolbarLayout().separators);
    choose (main, "Hide the toolbar panels");
    EXPECT_FALSE (main.getToolbarLayout().visible);
    EXPECT_TRUE (ticked (main, "Hide the toolbar panels"));
}

TEST_F (Fixture, SavedChangesReachTheOptionsFileAndScaleOnlyWithTheSaveFlag)
{
    const auto options = platform::settingsFile ("ui-options.txt");
    options.deleteFile();
    {
        // Built as test modes build it: the options file is never written.
        auto& main = window();
        choose (main, "Large icons");
        EXPECT_EQ (main.getToolbarLayout().iconSize, 2);
        EXPECT_FALSE (options.exists());
    }
    MainComponent full (engine, true);
    choose (full, "Small icons");
    EXPECT_TRUE (options.loadFileAsString().contains ("toolbarIcons=small"));

    auto layout = full.getToolbarLayout();
    layout.uiScale = 125;
    full.setToolbarLayout (layout, false);
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    choose (full, "110%");
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.1f);
    EXPECT_TRUE (options.loadFileAsString().contains ("uiScale=110"));
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

TEST_F (Fixture, EditModeOverlayMovesRemovesAndAddsGroups)
{
    auto& main = window();
    main.setSize (2200, 900);
    auto hidden = main.getToolbarLayout();
    hidden.visible = false;
    main.setToolbarLayout (hidden, false);

    choose (main, "Edit toolbar (drag panels to move, add or remove them)");
    ASSERT_TRUE (main.isEditingToolbar());
    EXPECT_TRUE (main.getToolbarLayout().visible);
    auto& overlay = *main.editOverlay;
    const int T = main.getToolbarHeight();
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 2200, T + toolbar::EditOverlay::bandHeight));
    EXPECT_EQ (main.workspace.getY(), T + toolbar::EditOverlay::bandHeight);

    // Drag the output monitor before the master group.
    const auto master = main.groupBounds (1), output = main.groupBounds (7);
    overlay.mouseDown (mouse (overlay, output.getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier, output.getCentre().toFloat()));
    overlay.mouseUp (mouse (overlay, { (float) master.getX() + 4.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, output.getCentre().toFloat()));
    EXPECT_EQ (toolbarlayout::groupsText (main.getToolbarLayout()), "transport,output,master,record,snap,windows,file,meters");

    // Drag the file group down into the band: removed; its chip adds it back.
    const auto file = main.groupBounds (5);
    overlay.mouseDown (mouse (overlay, file.getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier, file.getCentre().toFloat()));
    overlay.mouseUp (mouse (overlay, { (float) file.getCentreX(), (float) T + 40.0f }, juce::ModifierKeys::leftButtonModifier, file.getCentre().toFloat()));
    EXPECT_TRUE (main.groupBounds (5).isEmpty());
    EXPECT_EQ (overlay.presetBox.getSelectedId(), 0); // custom
    const auto chips = overlay.removedGroupChips();
    ASSERT_EQ (chips.size(), 1u);
    EXPECT_EQ (chips[0].first, 5);
    overlay.mouseDown (mouse (overlay, chips[0].second.getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier, chips[0].second.getCentre().toFloat()));
    EXPECT_FALSE (main.groupBounds (5).isEmpty());

    // The transport cannot be removed.
    const auto transport = main.groupBounds (0);
    overlay.mouseDown (mouse (overlay, transport.getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier, transport.getCentre().toFloat()));
    overlay.mouseUp (mouse (overlay, { (float) transport.getCentreX(), (float) T + 40.0f }, juce::ModifierKeys::leftButtonModifier, transport.getCentre().toFloat()));
    EXPECT_FALSE (main.groupBounds (0).isEmpty());

    // Reset puts the groups back in order; leaving the edit mode removes the overlay.
    overlay.resetButton.onClick();
    EXPECT_EQ (toolbarlayout::matchingPreset (main.getToolbarLayout()), 0);
    EXPECT_EQ (overlay.presetBox.getSelectedId(), 1);
    main.setToolbarEditing (false);
    EXPECT_FALSE (main.isEditingToolbar());
    EXPECT_EQ (main.workspace.getY(), main.getToolbarHeight());
}

TEST_F (Fixture, CustomizePanelEditsItsCopy)
{
    toolbar::CustomizePanel panel ({});
    std::vector<std::string> seen;
    panel.onChange = [&seen] (const toolbarlayout::Layout& l) { seen.push_back (toolbarlayout::groupsText (l)); };
    panel.selectRow (2);
    panel.moveSelected (-1);
    panel.toggleRow (1);
    panel.toggleRow (0); // the transport stays
    panel.setIconSize (0);
    panel.setUiScale (125);
    ASSERT_EQ (seen.size(), 4u);
    EXPECT_EQ (seen[0], "transport,record,master,snap,windows,file,meters,output");
    EXPECT_EQ (seen[1], "transport,-record,master,snap,windows,file,meters,output");
    EXPECT_EQ (panel.getLayout().iconSize, 0);
    EXPECT_EQ (panel.getLayout().uiScale, 125);
    panel.resetToDefault();
    EXPECT_TRUE (toolbarlayout::isDefault (panel.getLayout()));
}

TEST_F (Fixture, UndoCommandTogglesAndStepsNameTheirLevel)
{
    auto& main = window();
    for (double bpm : { 120.0, 121.0, 122.0, 123.0 })
        engine.edit ([bpm] (Song& s) { s.bpm = bpm; }, true);
    const int steps = engine.currentHistoryStep();
    ASSERT_GE (steps, 4);

    main.undoCommand();
    EXPECT_EQ (engine.getSong().bpm, 122.0);
    main.undoCommand(); // a redo waits: the same command redoes
    EXPECT_EQ (engine.getSong().bpm, 123.0);
    main.undoCommand();
    EXPECT_EQ (engine.getSong().bpm, 122.0);

    main.alternateUndo = true;
    main.undoCommand();
    EXPECT_EQ (engine.getSong().bpm, 121.0);
    const auto hint = ui::transientHint();
    ASSERT_TRUE (hint.has_value());
    EXPECT_TRUE (hint->text.startsWith ("Undone: "));
    EXPECT_EQ (hint->value, "Level " + juce::String (steps - 1) + "/" + juce::String (steps + 1));

    main.stepHistory (true);
    EXPECT_EQ (engine.getSong().bpm, 122.0);
    EXPECT_TRUE (ui::transientHint()->text.startsWith ("Redone: "));
    ui::setTransientHint ({}, 0);
}
} // namespace kelv
