#include "ui/keys/ShortcutPanel.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "app/platform/Text.h"
#include "ui/browser/SearchQuery.h"
#include "ui/theme/Palette.h"
#include "ui/workspace/ToolWindow.h"

namespace kelv
{
namespace
{
juce::Colour paletteEntry (int index) { return theme::paletteSnapshot()[(size_t) index]; }

juce::String text (const std::string& s) { return juce::String::fromUTF8 (s.c_str()); }

/** The description in the user's language; numbered actions get their number. */
juce::String translatedDescription (const keys::Action& action)
{
    const std::string id = action.id;
    size_t digits = id.size();
    while (digits > 0 && id[digits - 1] >= '0' && id[digits - 1] <= '9')
        --digits;
    return trArgs (action.description, { text (id.substr (digits)) });
}

constexpr juce::uint32 warningColour = 0xfff5b942;
} // namespace

juce::File keyMapFile()
{
    return dataFolder().getChildFile ("keys.json");
}

juce::String placeName (keys::Place place)
{
    switch (place)
    {
        case keys::Place::Everywhere: return tr ("Everywhere");
        case keys::Place::ChannelDeck: return tr ("Channel Deck");
        case keys::Place::PianoRoll: return tr ("Piano Roll");
        case keys::Place::Playlist: return tr ("Playlist");
        case keys::Place::Mixer: return tr ("Mixer");
        case keys::Place::Browser: return tr ("Browser");
    }
    return {};
}

//==============================================================================
ShortcutPanel::KeyCatcher::KeyCatcher()
{
    setWantsKeyboardFocus (true);
}

void ShortcutPanel::KeyCatcher::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (paletteEntry (0));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (paletteEntry (12));
    g.drawRoundedRectangle (area, 4.0f, 1.5f);
    g.setColour (paletteEntry (9));
    g.setFont (juce::Font (13.0f));
    g.drawText (tr ("Press the new keys now (Esc cancels)"), 10, 0, getWidth() - 20, getHeight(), juce::Justification::centredLeft, true);
}

bool ShortcutPanel::KeyCatcher::keyPressed (const juce::KeyPress& press)
{
    const auto chord = keys::chordOf (press);
    if (chord.key == keys::keycode::esc && chord.modifiers == 0)
    {
        if (onCancel)
            onCancel();
    }
    else if (chord.key != 0 && onChord)
        onChord (chord);
    return true;
}

void ShortcutPanel::KeyCatcher::focusLost (FocusChangeType)
{
    if (! onCancel)
        return;
    // A focus change that comes straight back must not end the capture: decide later.
    juce::MessageManager::callAsync ([catcher = juce::Component::SafePointer<KeyCatcher> (this)] {
        if (catcher != nullptr && catcher->isVisible() && ! catcher->hasKeyboardFocus (true) && catcher->onCancel)
            catcher->onCancel();
    });
}

//==============================================================================
ShortcutPanel::ShortcutPanel (bool isLive, std::function<void()> changed)
    : live (isLive), onChanged (std::move (changed)), keyMap (keys::KeyMap::defaults())
{
    if (live && keyMapFile().existsAsFile())
        keyMap.read (platform::readTextFile (keyMapFile()).toStdString(), nullptr);
    if (! live)
        if (const auto chord = keys::parseChord ("Ctrl+Shift+F9"))
            keyMap.setChords ("pattern.next", { *chord });

    searchField.setFont (juce::Font (13.0f));
    searchField.setIndents (8, 6);
    searchField.setTextToShowWhenEmpty (tr ("Search an action or a key (e.g. \"Ctrl+L\")"), paletteEntry (11));
    searchField.onTextChange = [this] { refreshList(); };

    placeFilter.addItem (tr ("All places"), 1);
    for (int p = 0; p <= 5; ++p)
        placeFilter.addItem (placeName ((keys::Place) p), p + 2);
    placeFilter.setSelectedId (1, juce::dontSendNotification);
    placeFilter.onChange = [this] { refreshList(); };
    placeFilter.setColour (juce::ComboBox::outlineColourId, paletteEntry (8));

    changedOnly.setButtonText (tr ("Changed only"));
    changedOnly.onClick = [this] { refreshList(); };

    countLabel.setFont (juce::Font (12.0f));
    countLabel.setColour (juce::Label::textColourId, paletteEntry (10));
    countLabel.setJustificationType (juce::Justification::centredRight);

    actionList.setModel (this);
    actionList.setRowHeight (30);
    actionList.setColour (juce::ListBox::backgroundColourId, paletteEntry (0));
    actionList.setColour (juce::ListBox::outlineColourId, paletteEntry (7));
    actionList.setOutlineThickness (1);

    titleLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, paletteEntry (9));
    worksLabel.setFont (juce::Font (12.0f));
    worksLabel.setColour (juce::Label::textColourId, paletteEntry (10));
    messageLabel.setFont (juce::Font (12.0f));
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (warningColour));

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &addButton, "Add shortcut" }, { &changeButton, "Change" },      { &removeButton, "Remove" },
        { &resetButton, "Reset to default" }, { &resetAllButton, "Reset all..." }, { &openFileButton, "Open keys.json" },
        { &assignButton, "Assign anyway" }, { &cancelButton, "Cancel" },
    };
    for (auto& [button, label] : buttons)
        button->setButtonText (tr (label));
    for (auto* accent : { &addButton, &assignButton })
    {
        accent->setColour (juce::TextButton::buttonColourId, paletteEntry (12));
        accent->setColour (juce::TextButton::textColourOffId, paletteEntry (16));
    }
    addButton.onClick = [this] { startCapture (false); };
    changeButton.onClick = [this] { startCapture (true); };
    removeButton.onClick = [this] { applyChords ({}); };
    resetButton.onClick = [this] {
        if (const auto* action = selectedAction())
            applyChords (action->defaultChords);
    };
    resetAllButton.onClick = [this] { confirmResetAll(); };
    openFileButton.onClick = [this] { openKeysFile(); };
    assignButton.onClick = [this] { assignPending (true); };
    cancelButton.onClick = [this] { stopCapture(); };

    keyCatcher.onChord = [this] (keys::Chord chord) { chordCaught (chord); };
    keyCatcher.onCancel = [this] { stopCapture(); };

    for (auto* c : std::initializer_list<juce::Component*> { &searchField, &placeFilter, &changedOnly, &countLabel, &actionList, &titleLabel,
                                                             &worksLabel, &messageLabel, &addButton, &changeButton, &removeButton,
                                                             &resetButton, &resetAllButton, &openFileButton, &assignButton, &cancelButton })
        addAndMakeVisible (c);
    addChildComponent (keyCatcher);
    assignButton.setVisible (false);
    cancelButton.setVisible (false);

    refreshList();
    if (! live)
        selectAction ("pattern.next");
    updateDetails();
    setSize (860, 620);
}

ShortcutPanel::~ShortcutPanel()
{
    keyCatcher.onCancel = nullptr;
    actionList.setModel (nullptr);
}

const keys::Action* ShortcutPanel::selectedAction() const
{
    const int row = actionList.getSelectedRow();
    if (row < 0 || row >= (int) rows.size())
        return nullptr;
    return &keys::actions()[(size_t) rows[(size_t) row]];
}

void ShortcutPanel::selectAction (const std::string& id)
{
    const int index = keys::actionIndex (id);
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r] == index)
            actionList.selectRow ((int) r);
}

void ShortcutPanel::refreshList()
{
    const auto query = search::parseQuery (searchField.getText().toStdString());
    const int filter = placeFilter.getSelectedId();
    const auto* previous = selectedAction();
    const std::string previousId = previous != nullptr ? previous->id : "";

    rows.clear();
    const auto& registry = keys::actions();
    for (size_t i = 0; i < registry.size(); ++i)
    {
        const auto& action = registry[i];
        if (filter >= 2 && (int) action.place != filter - 2)
            continue;
        if (changedOnly.getToggleState() && keyMap.isDefault (action.id))
            continue;
        auto searchText = translatedDescription (action) + " " + text (keys::describe (action)) + " " + action.id + " "
                          + placeName (action.place);
        for (const auto& chord : keyMap.chordsFor (action.id))
            searchText << " " << text (keys::chordText (chord));
        if (query.matches (searchText.toStdString()))
            rows.push_back ((int) i);
    }

    actionList.updateContent();
    actionList.deselectAllRows();
    if (! previousId.empty())
        selectAction (previousId);
    countLabel.setText (trArgs ("{0} actions", { juce::String ((int) rows.size()) }), juce::dontSendNotification);
    updateDetails();
}

void ShortcutPanel::updateDetails()
{
    const auto* action = selectedAction();
    if (action == nullptr)
    {
        titleLabel.setText (tr ("Select an action to change its shortcut"), juce::dontSendNotification);
        worksLabel.setText ({}, juce::dontSendNotification);
    }
    else
    {
        titleLabel.setText (translatedDescription (*action), juce::dontSendNotification);
        auto works = trArgs ("Works: {0}", { placeName (action->place) });
        if (action->place != keys::Place::Everywhere)
            works << juce::String::fromUTF8 ("  \xc2\xb7  ") << tr ("wins over a shortcut of the same keys that works everywhere");
        worksLabel.setText (works, juce::dontSendNotification);
    }
    const bool hasChords = action != nullptr && ! keyMap.chordsFor (action->id).empty();
    addButton.setEnabled (action != nullptr);
    changeButton.setEnabled (hasChords);
    removeButton.setEnabled (hasChords);
    resetButton.setEnabled (action != nullptr && ! keyMap.isDefault (action->id));

    if (pending.key == 0)
    {
        assignButton.setVisible (false);
        cancelButton.setVisible (keyCatcher.isVisible());
        if (! keyCatcher.isVisible())
            messageLabel.setText ({}, juce::dontSendNotification);
    }
    repaint();
}

int ShortcutPanel::getNumRows()
{
    return (int) rows.size();
}

void ShortcutPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    if (selected)
        g.fillAll (paletteEntry (15));
    else if (row % 2 == 1)
        g.fillAll (paletteEntry (1).withAlpha (0.5f));

    const auto& action = keys::actions()[(size_t) rows[(size_t) row]];
    if (! keyMap.isDefault (action.id))
    {
        g.setColour (paletteEntry (12));
        g.fillEllipse (6.0f, (float) (height - 6) / 2.0f, 6.0f, 6.0f);
    }

    const int keysX = width - std::min (width / 3, 260);
    g.setColour (paletteEntry (9));
    g.setFont (juce::Font (13.0f));
    g.drawText (translatedDescription (action), 18, 0, keysX - 150, height, juce::Justification::centredLeft, true);
    g.setColour (paletteEntry (10));
    g.setFont (juce::Font (12.0f));
    g.drawText (placeName (action.place), keysX - 128, 0, 120, height, juce::Justification::centredLeft, true);

    const auto& chords = keyMap.chordsFor (action.id);
    if (chords.empty())
    {
        g.setColour (paletteEntry (11));
        g.drawText (juce::String::fromUTF8 ("\xe2\x80\x94"), keysX, 0, 40, height, juce::Justification::centredLeft, false);
        return;
    }
    int x = keysX;
    for (const auto& chord : chords)
    {
        if (x > width - 40)
            break;
        x += drawChordCap (g, chord, x, height / 2, false) + 6;
    }
}

int ShortcutPanel::drawChordCap (juce::Graphics& g, const keys::Chord& chord, int x, int centreY, bool highlighted)
{
    const auto label = text (keys::chordText (chord));
    const juce::Font font (12.0f, juce::Font::bold);
    const int width = (int) std::ceil (font.getStringWidthFloat (label)) + 14;
    g.setColour (paletteEntry (highlighted ? 5 : 4));
    g.fillRoundedRectangle ((float) x, (float) (centreY - 10), (float) width, 20.0f, 4.0f);
    g.setColour (paletteEntry (8));
    g.drawRoundedRectangle ((float) x + 0.5f, (float) (centreY - 10) + 0.5f, (float) width - 1.0f, 19.0f, 4.0f, 1.0f);
    g.setColour (paletteEntry (9));
    g.setFont (font);
    g.drawText (label, x, centreY - 10, width, 20, juce::Justification::centred, false);
    return width;
}

void ShortcutPanel::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    startCapture (true);
}

void ShortcutPanel::selectedRowsChanged (int)
{
    stopCapture();
    updateDetails();
}

void ShortcutPanel::startCapture (bool replace)
{
    if (selectedAction() == nullptr)
        return;
    replacing = replace;
    pending = {};
    keyCatcher.setVisible (true);
    if (isShowing())
        keyCatcher.grabKeyboardFocus();
    messageLabel.setText ({}, juce::dontSendNotification);
    updateDetails();
}

void ShortcutPanel::stopCapture()
{
    keyCatcher.setVisible (false);
    pending = {};
    assignButton.setVisible (false);
    cancelButton.setVisible (false);
    messageLabel.setText ({}, juce::dontSendNotification);
    repaint();
}

void ShortcutPanel::applyChords (std::vector<keys::Chord> list)
{
    const auto* action = selectedAction();
    if (action == nullptr)
        return;
    keyMap.setChords (action->id, std::move (list));
    stopCapture();
    save();
    actionList.repaint();
    updateDetails();
}

void ShortcutPanel::assignPending (bool takeOver)
{
    const auto* action = selectedAction();
    if (action == nullptr || pending.key == 0)
        return;
    const auto chord = pending;
    if (takeOver)
        for (const auto& user : keyMap.usersInPlace (chord, action->place, action->id))
        {
            auto list = keyMap.chordsFor (user);
            std::erase (list, chord);
            keyMap.setChords (user, std::move (list));
        }

    std::vector<keys::Chord> list;
    if (replacing)
        list.push_back (chord);
    else
    {
        list = keyMap.chordsFor (action->id);
        if (std::find (list.begin(), list.end(), chord) == list.end())
            list.push_back (chord);
    }
    pending = {};
    applyChords (std::move (list));
}

void ShortcutPanel::chordCaught (keys::Chord chord)
{
    const auto* action = selectedAction();
    if (action == nullptr)
        return;
    keyCatcher.setVisible (false);
    pending = chord;
    const auto chordName = text (keys::chordText (chord));
    const auto users = keyMap.usersInPlace (chord, action->place, action->id);
    if (users.empty())
    {
        const std::string id = action->id;
        assignPending (false);
        juce::StringArray named;
        for (const auto& other : keyMap.usersAcrossPlaces (chord, id))
            if (const auto* record = keys::findAction (other))
                if (std::find (record->defaultChords.begin(), record->defaultChords.end(), chord) != record->defaultChords.end())
                    named.add ("\"" + translatedDescription (*record) + "\" (" + placeName (record->place) + ")");
        if (! named.isEmpty())
            messageLabel.setText (trArgs ("{0} was also {1}: your key wins there now.", { chordName, named.joinIntoString (", ") }),
                                  juce::dontSendNotification);
        return;
    }

    juce::StringArray named;
    for (const auto& user : users)
        if (const auto* record = keys::findAction (user))
            named.add ("\"" + translatedDescription (*record) + "\"");
    messageLabel.setText (trArgs ("{0} is used by {1} in the same place. Assign moves it here.", { chordName, named.joinIntoString (", ") }),
                          juce::dontSendNotification);
    assignButton.setVisible (true);
    cancelButton.setVisible (true);
    repaint();
}

void ShortcutPanel::confirmResetAll()
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (tr ("Reset all shortcuts"))
                       .withMessage (tr ("Every shortcut goes back to Tavlen's default keys."))
                       .withButton (tr ("Reset all"))
                       .withButton (tr ("Cancel"))
                       .withAssociatedComponent (this);
    juce::AlertWindow::showAsync (options, [panel = juce::Component::SafePointer<ShortcutPanel> (this)] (int result) {
        if (result == 1 && panel != nullptr)
            panel->resetAll();
    });
}

void ShortcutPanel::resetAll()
{
    keyMap.resetToDefaults();
    save();
    refreshList();
}

void ShortcutPanel::openKeysFile()
{
    save();
    if (live)
        keyMapFile().startAsProcess();
}

void ShortcutPanel::save()
{
    if (! live)
        return;
    keyMapFile().replaceWithText (text (keyMap.changesToText()), false, false, "\r\n");
    if (onChanged)
        onChanged();
}

void ShortcutPanel::paint (juce::Graphics& g)
{
    g.fillAll (paletteEntry (2));
    g.setColour (paletteEntry (3));
    g.fillRect (detailsBand);
    g.setColour (paletteEntry (7));
    g.fillRect (detailsBand.getX(), detailsBand.getY(), detailsBand.getWidth(), 1);

    if (keyCatcher.isVisible())
        return;
    const auto* action = selectedAction();
    if (action == nullptr)
        return;
    const auto& chords = keyMap.chordsFor (action->id);
    if (chords.empty())
    {
        g.setColour (paletteEntry (11));
        g.setFont (juce::Font (13.0f));
        g.drawText (tr ("(no shortcut)"), chordRow, juce::Justification::centredLeft, false);
        return;
    }
    int x = chordRow.getX();
    for (const auto& chord : chords)
        x += drawChordCap (g, chord, x, chordRow.getCentreY(), true) + 8;
}

void ShortcutPanel::resized()
{
    auto area = getLocalBounds();
    detailsBand = area.removeFromBottom (std::min (area.getHeight(), 150));
    area = area.withTrimmedLeft (14).withTrimmedRight (14);

    area.removeFromTop (12);
    auto top = area.removeFromTop (std::min (area.getHeight(), 30));
    searchField.setBounds (top.removeFromLeft (std::min (top.getWidth() / 2, 340)));
    top.removeFromLeft (8);
    placeFilter.setBounds (top.removeFromLeft (150));
    top.removeFromLeft (12);
    changedOnly.setBounds (top.removeFromLeft (130));
    countLabel.setBounds (top);
    area.removeFromTop (10);
    actionList.setBounds (area.withTrimmedBottom (12));

    auto band = detailsBand.withTrimmedLeft (14).withTrimmedRight (14).withTrimmedTop (std::min (12, detailsBand.getHeight()));
    auto take = [&band] (int height) { return band.removeFromTop (std::min (height, band.getHeight())); };
    auto row1 = take (24);
    resetAllButton.setBounds (row1.removeFromRight (110));
    row1.removeFromRight (8);
    openFileButton.setBounds (row1.removeFromRight (120));
    titleLabel.setBounds (row1);
    worksLabel.setBounds (take (18));
    take (6);
    chordRow = take (30);
    keyCatcher.setBounds (chordRow.withWidth (std::min (chordRow.getWidth(), 380)));
    take (6);
    auto row4 = take (28);
    for (auto* button : { &addButton, &changeButton, &removeButton })
    {
        button->setBounds (row4.removeFromLeft (120));
        row4.removeFromLeft (8);
    }
    resetButton.setBounds (row4.removeFromLeft (140));
    take (6);
    auto row5 = take (24);
    cancelButton.setBounds (row5.removeFromRight (90));
    row5.removeFromRight (8);
    assignButton.setBounds (row5.removeFromRight (130));
    row5.removeFromRight (8);
    messageLabel.setBounds (row5);
}

std::unique_ptr<ShortcutPanel> makeShortcutPanel (bool live, std::function<void()> onChanged)
{
    return std::make_unique<ShortcutPanel> (live, std::move (onChanged));
}

void openShortcutManager (std::function<void()> onChanged)
{
    openToolWindow (makeShortcutPanel (true, std::move (onChanged)), tr ("Manage shortcuts"), "shortcuts");
}
} // namespace kelv
