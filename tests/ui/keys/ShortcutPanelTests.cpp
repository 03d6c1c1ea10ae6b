#include "app/platform/Text.h"
#include "ui/keys/ShortcutPanel.h"
#include "../widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
keys::Chord chord (const char* text) { return keys::parseChord (text).value_or (keys::Chord {}); }

struct ShortcutFixture : public ::testing::Test
{
    ShortcutFixture()
    {
        keyMapFile().deleteFile();
        panel = makeShortcutPanel (true, [this] { ++saves; });
    }
    ~ShortcutFixture() override
    {
        panel.reset();
        keyMapFile().deleteFile();
    }

    std::vector<std::string> listedIds() const
    {
        std::vector<std::string> ids;
        for (int row : panel->rows)
            ids.push_back (keys::actions()[(size_t) row].id);
        return ids;
    }

    bool listed (const std::string& id) const
    {
        const auto ids = listedIds();
        return std::find (ids.begin(), ids.end(), id) != ids.end();
    }

    void search (const juce::String& text)
    {
        panel->searchField.setText (text, false);
        panel->refreshList();
    }

    std::unique_ptr<ShortcutPanel> panel;
    int saves = 0;
};
} // namespace

TEST_F (ShortcutFixture, SearchFindsByWordsIdPlaceAndKeys)
{
    EXPECT_EQ (panel->rows.size(), keys::actions().size());
    EXPECT_EQ (panel->countLabel.getText(), "253 actions");

    search ("Ctrl+L");
    EXPECT_TRUE (listed ("mixer.linkChannels"));
    EXPECT_TRUE (listed ("rack.sendToInserts"));
    EXPECT_FALSE (listed ("file.save"));

    search ("file.saveAs");
    EXPECT_EQ (listedIds(), std::vector<std::string> { "file.saveAs" });

    search ("mute -rack");
    EXPECT_FALSE (listed ("rack.mute1"));
    EXPECT_TRUE (listed ("playlist.tool.mute"));

    search ({});
    panel->placeFilter.setSelectedId (2 + (int) keys::Place::PianoRoll, juce::sendNotificationSync);
    for (int row : panel->rows)
        EXPECT_EQ (keys::actions()[(size_t) row].place, keys::Place::PianoRoll);
    EXPECT_EQ (panel->countLabel.getText(), juce::String ((int) panel->rows.size()) + " actions");
}

TEST_F (ShortcutFixture, AddChangeRemoveResetSaveEveryEdit)
{
    panel->selectAction ("file.save");
    ASSERT_NE (panel->selectedAction(), nullptr);
    EXPECT_EQ (std::string (panel->selectedAction()->id), "file.save");
    EXPECT_FALSE (panel->resetButton.isEnabled());

    panel->startCapture (false);
    EXPECT_TRUE (panel->keyCatcher.isVisible());
    EXPECT_TRUE (panel->cancelButton.isVisible());
    panel->chordCaught (chord ("Ctrl+Alt+F3"));
    EXPECT_FALSE (panel->keyCatcher.isVisible());
    EXPECT_EQ (panel->keyMap.chordsFor ("file.save"), (std::vector<keys::Chord> { chord ("Ctrl+S"), chord ("Ctrl+Alt+F3") }));
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (panel->resetButton.isEnabled());
    const auto written = platform::readTextFile (keyMapFile());
    EXPECT_EQ (written, "{\r\n  \"file.save\": [\"Ctrl+S\", \"Ctrl+Alt+F3\"]\r\n}\r\n");

    // The same chord again changes nothing but still saves; Change leaves the one chord.
    panel->startCapture (false);
    panel->chordCaught (chord ("Ctrl+Alt+F3"));
    EXPECT_EQ (panel->keyMap.chordsFor ("file.save").size(), 2u);
    EXPECT_EQ (saves, 2);
    panel->startCapture (true);
    panel->chordCaught (chord ("Ctrl+Alt+F3"));
    EXPECT_EQ (panel->keyMap.chordsFor ("file.save"), std::vector<keys::Chord> { chord ("Ctrl+Alt+F3") });

    panel->removeButton.onClick();
    EXPECT_TRUE (panel->keyMap.chordsFor ("file.save").empty());
    EXPECT_FALSE (panel->removeButton.isEnabled());

    panel->resetButton.onClick();
    EXPECT_TRUE (panel->keyMap.isDefault ("file.save"));
    EXPECT_EQ (platform::readTextFile (keyMapFile()), "{\r\n}\r\n");

    // A fresh live panel reads what the last one wrote.
    panel->startCapture (false);
    panel->chordCaught (chord ("Shift+F11"));
    ShortcutPanel reread (true, {});
    EXPECT_EQ (reread.keyMap, panel->keyMap);
}

TEST_F (ShortcutFixture, SamePlaceConflictWaitsForTheUser)
{
    // P is the pencil of the playlist; giving it to another playlist action asks first.
    panel->selectAction ("playlist.ripple");
    panel->startCapture (true);
    panel->chordCaught (chord ("P"));
    EXPECT_EQ (panel->messageLabel.getText(), "P is used by \"Tool: Pencil\" in the same place. Assign moves it here.");
    EXPECT_TRUE (panel->assignButton.isVisible());
    EXPECT_TRUE (panel->keyMap.isDefault ("playlist.ripple"));
    EXPECT_EQ (saves, 0);

    panel->cancelButton.onClick();
    EXPECT_TRUE (panel->keyMap.isDefault ("playlist.ripple"));
    EXPECT_TRUE (panel->keyMap.isDefault ("playlist.tool.pencil"));
    EXPECT_FALSE (panel->assignButton.isVisible());

    panel->startCapture (true);
    panel->chordCaught (chord ("P"));
    {
        test::AppLook look;
        panel->setSize (860, 620);
        test::saveShot (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f), "shortcut-conflict", 1);
    }
    panel->assignButton.onClick();
    EXPECT_EQ (panel->keyMap.chordsFor ("playlist.ripple"), std::vector<keys::Chord> { chord ("P") });
    EXPECT_TRUE (panel->keyMap.chordsFor ("playlist.tool.pencil").empty());
    EXPECT_EQ (saves, 1);
}

TEST_F (ShortcutFixture, AcrossPlacesAssignsAtOnceAndNamesOnlyDefaultHolders)
{
    // Ctrl+S saves everywhere by default: a playlist action takes it at once, with a note.
    panel->selectAction ("playlist.ripple");
    panel->startCapture (false);
    panel->chordCaught (chord ("Ctrl+S"));
    EXPECT_EQ (panel->messageLabel.getText(), "Ctrl+S was also \"Save project\" (Everywhere): your key wins there now.");
    EXPECT_FALSE (panel->assignButton.isVisible());

    // An everywhere action that holds the chord only by the user's choice is not named.
    panel->selectAction ("file.new");
    panel->startCapture (false);
    panel->chordCaught (chord ("Ctrl+Alt+F7"));
    panel->selectAction ("playlist.follow");
    panel->startCapture (false);
    panel->chordCaught (chord ("Ctrl+Alt+F7"));
    EXPECT_TRUE (panel->messageLabel.getText().isEmpty());
}

TEST_F (ShortcutFixture, KeyCatcherCancelsOnPlainEscapeAndConsumesEverything)
{
    panel->selectAction ("file.save");
    panel->startCapture (false);
    auto& catcher = panel->keyCatcher;
    EXPECT_TRUE (catcher.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (panel->keyMap.chordsFor ("file.save").back(), chord ("Shift+Esc"));

    panel->startCapture (false);
    EXPECT_TRUE (catcher.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (catcher.isVisible());
    EXPECT_FALSE (panel->cancelButton.isVisible());

    panel->startCapture (false);
    EXPECT_TRUE (catcher.keyPressed (juce::KeyPress (juce::KeyPress::numberPad0)));
    EXPECT_EQ (panel->keyMap.chordsFor ("file.save").back(), chord ("Numpad 0"));

    // Changed only lists the edited action.
    panel->changedOnly.setToggleState (true, juce::dontSendNotification);
    panel->refreshList();
    EXPECT_EQ (listedIds(), std::vector<std::string> { "file.save" });
    panel->resetAll();
    EXPECT_TRUE (panel->rows.empty());
    EXPECT_EQ (panel->countLabel.getText(), "0 actions");
}

TEST (ShortcutPanelSnapshot, TouchesNoFileAndShowsAChangedShortcut)
{
    test::AppLook look;
    keyMapFile().deleteFile();
    auto panel = makeShortcutPanel (false, [] { FAIL(); });
    ASSERT_NE (panel->selectedAction(), nullptr);
    EXPECT_EQ (std::string (panel->selectedAction()->id), "pattern.next");
    EXPECT_EQ (panel->keyMap.chordsFor ("pattern.next"), std::vector<keys::Chord> { chord ("Ctrl+Shift+F9") });
    panel->openKeysFile();
    panel->selectAction ("file.save");
    panel->removeButton.onClick();
    EXPECT_FALSE (keyMapFile().exists());

    EXPECT_EQ (panel->getWidth(), 860);
    EXPECT_EQ (panel->getHeight(), 620);
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    test::saveShot (image, "shortcut-panel", 1);
}
