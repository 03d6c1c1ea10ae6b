#include "tests/ui/mainwindow/MainWindowFixture.h"
#include "tests/ui/widgets/WidgetTestSupport.h"
#include "ui/workspace/Workspace.h"

namespace kelv
{
/** The main window with the named layouts of the View menu (alert windows need a display). */
struct ScreenNamedLayouts : public testing::MainWindowFixture
{
};

TEST (WorkspaceLayoutText, RoundTripsAndRefusesWhatDoesNotRead)
{
    Workspace workspace;
    workspace.setSize (1200, 800);
    workspace.hidePanel (workspace::mixer);
    workspace.toggleMaximised (workspace::playlist);
    const auto text = workspace.layoutText();
    EXPECT_TRUE (text.startsWith ("kelv-layout 1\n"));

    Workspace other;
    other.setSize (1200, 800);
    ASSERT_TRUE (other.restoreLayout (text.replace ("\n", "\r\n")));
    EXPECT_FALSE (other.isPanelVisible (workspace::mixer));
    EXPECT_TRUE (other.isPanelMaximised (workspace::playlist));
    EXPECT_EQ (other.layoutText(), text);

    // Text that does not read leaves the layout as it was.
    for (const char* bad : { "", "kelv-layout 2\npanel 0 1 0", "kelv-layout 1\npanel 9 1 0", "kelv-layout 1\npanel 3 1",
                             "kelv-layout 1\npanel 3 x 0", "kelv-layout 1\nwindow 3 1 0" })
    {
        EXPECT_FALSE (other.restoreLayout (bad)) << bad;
        EXPECT_EQ (other.layoutText(), text) << bad;
    }
}

TEST_F (ScreenNamedLayouts, SaveListAndLoad)
{
    KELV_NEEDS_DISPLAY();
    const auto folder = layoutsFolder();
    folder.deleteRecursively();
    auto& main = window();
    main.setSize (1400, 900);

    auto items = test::itemsOf (main.layoutsMenu());
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "(none saved yet)");
    EXPECT_FALSE (items[0].isEnabled);
    EXPECT_EQ (items[2].text, "Open layouts folder");

    main.workspace.hidePanel (workspace::mixer);
    const auto save = [&] (const juce::String& name, int result) {
        auto dialog = MainComponent::makeSaveLayoutWindow();
        EXPECT_EQ (dialog->getName(), "Save layout as");
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "My layout");
        dialog->getTextEditor ("name")->setText (name);
        main.finishSaveLayout (*dialog, result);
    };
    save ("   ", 1);
    save ("Ignored", 0);
    EXPECT_FALSE (folder.exists());
    save (" Mixing setup ", 1);
    save ("a/b:c", 1);
    const auto file = folder.getChildFile ("Mixing setup.txt");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));
    EXPECT_TRUE (folder.getChildFile ("abc.txt").existsAsFile());
    folder.getChildFile ("notes.md").replaceWithText ("kelv-layout 1\n");
    folder.getChildFile ("broken.txt").replaceWithText ("not a layout");

    items = test::itemsOf (main.layoutsMenu());
    juce::StringArray names;
    for (const auto& item : items)
        if (! item.isSeparator)
            names.add (item.text);
    EXPECT_EQ (names.joinIntoString ("|"), "abc|broken|Mixing setup|Open layouts folder");

    main.workspace.resetLayout();
    EXPECT_TRUE (main.workspace.isPanelVisible (workspace::mixer));
    test::findItem (items, "Mixing setup")->action();
    EXPECT_FALSE (main.workspace.isPanelVisible (workspace::mixer));
    test::findItem (items, "broken")->action();
    EXPECT_FALSE (main.workspace.isPanelVisible (workspace::mixer));
    folder.deleteRecursively();
}
} // namespace kelv
