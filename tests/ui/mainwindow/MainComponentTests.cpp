#include "tests/ui/mainwindow/MainWindowFixture.h"

#include "ui/theme/Theme.h"

namespace kelv
{
using Fixture = testing::MainWindowFixture;

namespace
{
bool visibleWithArea (const juce::Component& c)
{
    return c.isVisible() && ! c.getBounds().isEmpty();
}

double colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}
} // namespace

TEST_F (Fixture, PanelNamesAndTooltipWithoutKeys)
{
    EXPECT_EQ (MainComponent::panelName (0), "Playlist");
    EXPECT_EQ (MainComponent::panelName (4), "Browser");
    EXPECT_EQ (MainComponent::panelName (5), "");
    EXPECT_EQ (MainComponent::panelName (-1), "");
    EXPECT_EQ (window().tooltipWithKeys ("Undo", "no.such.action"), "Undo");
}

TEST_F (Fixture, PaintsToolbarAndPanelsAtTwoSizes)
{
    for (auto size : { juce::Point<int> (1920, 1080), juce::Point<int> (1180, 642) })
    {
        const auto image = paintAt (size.x, size.y);
        if (const auto folder = juce::SystemStats::getEnvironmentVariable ("KELV_SNAPSHOT_DIR", {}); folder.isNotEmpty())
        {
            juce::FileOutputStream out (juce::File (folder).getChildFile ("main-" + juce::String (size.x) + ".png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        auto& main = window();
        const int T = main.getToolbarHeight();
        EXPECT_EQ (T, 2 * main.getButtonSize() + 12);

        // The toolbar strip and its bottom line in the palette colours.
        EXPECT_LT (colourDistance (image.getPixelAt (size.x - 3, 2), theme::controlFill), 4.0);
        EXPECT_LT (colourDistance (image.getPixelAt (size.x / 2, T - 1), theme::controlOutline), 4.0);

        // Transport always; the five panels below the toolbar, each with its title bar.
        EXPECT_FALSE (main.groupBounds (0).isEmpty());
        EXPECT_TRUE (visibleWithArea (main.playButton));
        EXPECT_TRUE (visibleWithArea (main.tempoDisplay));
        EXPECT_TRUE (visibleWithArea (main.menuBar));
        EXPECT_TRUE (visibleWithArea (main.hintBar));
        EXPECT_EQ (main.workspace.getY(), T);
        EXPECT_EQ (main.workspace.getBottom(), size.y);
        for (int p = 0; p < workspace::panelCount; ++p)
        {
            const auto bounds = main.workspace.panelBounds (p);
            EXPECT_GT (bounds.getWidth(), 100) << p;
            EXPECT_GT (bounds.getHeight(), 100) << p;
            for (int q = p + 1; q < workspace::panelCount; ++q)
                EXPECT_FALSE (bounds.intersects (main.workspace.panelBounds (q))) << p << " " << q;
        }

        // The picture is not blank: many distinct colours.
        std::set<juce::uint32> colours;
        for (int y = 0; y < size.y; y += 7)
            for (int x = 0; x < size.x; x += 7)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 20u);

        // At full HD only the last groups by drop priority may give way.
        if (size.x == 1920)
            for (int g : { 0, 1, 2, 3, 4, 5 })
                EXPECT_FALSE (main.groupBounds (g).isEmpty()) << g;
    }
}

TEST_F (Fixture, NarrowingDropsGroupsInPriorityOrder)
{
    auto& main = window();
    auto shownGroups = [&main] (int width) {
        main.setSize (width, 700);
        std::vector<int> shown;
        for (int g = 0; g < toolbarlayout::groupCount; ++g)
            if (! main.groupBounds (g).isEmpty())
                shown.push_back (g);
        return shown;
    };
    std::vector<int> previous = shownGroups (2300);
    EXPECT_EQ (previous.size(), 8u);
    std::vector<int> dropOrder;
    for (int width = 2300; width >= 300; width -= 10)
    {
        const auto now = shownGroups (width);
        for (int g : previous)
            if (std::find (now.begin(), now.end(), g) == now.end()
                && std::find (dropOrder.begin(), dropOrder.end(), g) == dropOrder.end())
                dropOrder.push_back (g);
        previous = now;
        EXPECT_FALSE (main.groupBounds (0).isEmpty()) << width;
    }
    // Output monitor, meters, file go first; the transport never.
    ASSERT_GE (dropOrder.size(), 3u);
    EXPECT_EQ (dropOrder[0], 7);
    EXPECT_EQ (dropOrder[1], 6);
    EXPECT_EQ (dropOrder[2], 5);
    EXPECT_EQ (std::find (dropOrder.begin(), dropOrder.end(), 0), dropOrder.end());
}

TEST_F (Fixture, WideWindowUsesLargeIconsAndHiddenToolbarIsOneRow)
{
    auto& main = window();
    main.setSize (2400, 900);
    EXPECT_EQ (main.getButtonSize(), 37);
    main.setSize (2399, 900);
    EXPECT_EQ (main.getButtonSize(), 31);

    auto layout = main.getToolbarLayout();
    layout.visible = false;
    main.setToolbarLayout (layout, false);
    EXPECT_EQ (main.getToolbarHeight(), 31 + 6);
    for (int g = 0; g < toolbarlayout::groupCount; ++g)
        EXPECT_TRUE (main.groupBounds (g).isEmpty());
    EXPECT_TRUE (main.getSeparatorXs().empty());
    EXPECT_FALSE (main.playButton.isVisible());
    EXPECT_TRUE (visibleWithArea (main.menuBar));
    EXPECT_EQ (main.workspace.getY(), 37);
}

TEST_F (Fixture, SeparatorsOffDrawLinesInsteadOfBoxes)
{
    auto& main = window();
    main.setSize (1920, 800);
    auto layout = main.getToolbarLayout();
    layout.separators = false;
    main.setToolbarLayout (layout, false);
    const auto image = main.createComponentSnapshot (main.getLocalBounds());
    ASSERT_FALSE (main.getSeparatorXs().empty());
    const int x = main.getSeparatorXs().back();
    EXPECT_LT (colourDistance (image.getPixelAt (x, main.getToolbarHeight() / 2), theme::controlOutline.brighter (0.08f)), 4.0);
}

TEST_F (Fixture, PanelButtonsShowAndHidePanels)
{
    auto& main = window();
    main.setSize (1600, 900);
    EXPECT_TRUE (main.panelButtons[3].getToggleState());
    main.panelButtons[3].onClick();
    // The mixer was visible but not focused: a click focuses it.
    EXPECT_TRUE (main.workspace.isPanelVisible (3));
    EXPECT_EQ (main.workspace.focusedPanel, 3);
    main.togglePanel (3);
    EXPECT_FALSE (main.workspace.isPanelVisible (3));
    EXPECT_FALSE (main.panelButtons[3].getToggleState());
    main.togglePanel (3);
    EXPECT_TRUE (main.panelButtons[3].getToggleState());
}

TEST_F (Fixture, TitleFollowsTheModifiedFlagAndName)
{
    auto& main = window();
    engine.songModified = false;
    EXPECT_EQ (main.titleText(), "Tavlen");
    main.projectName = "Beat";
    engine.songModified = true;
    EXPECT_EQ (main.titleText(), "* Tavlen - Beat");
    main.importSource = " (imported from MIDI)";
    EXPECT_EQ (main.titleText(), "* Tavlen - Beat (imported from MIDI)");
}

TEST_F (Fixture, ModeButtonsFlipTheModeWithoutUndo)
{
    auto& main = window();
    const int undoSteps = engine.currentHistoryStep();
    const auto before = engine.getSong().mode;
    (before == 1 ? main.patternModeButton : main.songModeButton).onClick();
    EXPECT_NE (engine.getSong().mode == 1, before == 1);
    EXPECT_EQ (engine.currentHistoryStep(), undoSteps);
    // The button of the mode already on does nothing.
    (before == 1 ? main.patternModeButton : main.songModeButton).onClick();
    EXPECT_NE (engine.getSong().mode == 1, before == 1);
}

TEST_F (Fixture, ToolbarMenuTogglesGroupsAndPresets)
{
    auto& main = window();
    main.setSize (1920, 900);
    auto menu = main.makeToolbarMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    bool toggled = false;
    while (it.next())
        if (it.getItem().text == "Output monitor" && it.getItem().action)
        {
            it.getItem().action();
            toggled = true;
            break;
        }
    ASSERT_TRUE (toggled);
    EXPECT_TRUE (main.groupBounds (7).isEmpty());
    EXPECT_EQ (toolbarlayout::groupsText (main.getToolbarLayout()), "transport,master,record,snap,windows,file,meters,-output");
}
} // namespace kelv

namespace kelv
{
TEST_F (Fixture, HintsOfTheToolbarAndTheHintBar)
{
    auto& main = window();
    main.setSize (1600, 900);
    const auto toolbar = main.getHint ({ 5, main.getToolbarHeight() - 2 });
    EXPECT_TRUE (toolbar.text.startsWith ("Toolbar: [RMB] toolbar menu"));
    EXPECT_TRUE (toolbar.hasMenu);
    EXPECT_TRUE (main.getHint ({ 5, main.getToolbarHeight() + 2 }).isEmpty());

    // The tempo display's hint as the hint bar shows it: name and value left, mouse help right.
    const auto hint = ui::hintAt (&main.tempoDisplay, { 2, 5 });
    main.hintBar.setHint (hint, false);
    EXPECT_EQ (main.hintBar.getText(), "Tempo: " + main.tempoDisplay.valueText (engine.getSong().bpm));
    EXPECT_TRUE (main.hintBar.getKeyText().startsWith ("[LMB] drag the whole number"));

    // A transient hint wins over the hover hint until it expires; idle shows the status text.
    ui::Hint note;
    note.text = "Saved";
    ui::setTransientHint (note, 60000);
    main.refreshHint();
    EXPECT_EQ (main.hintBar.getText(), "Saved");
    ui::setTransientHint (note, 0);
    main.refreshHint();
    EXPECT_EQ (main.hintBar.getText(), main.statusText());
}
} // namespace kelv
