#include "ui/soundfont/SoundFontEditor.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "instruments/soundfont/FontLibrary.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "model/Song.h"
#include "ui/browser/SearchQuery.h"
#include "ui/soundfont/SoundFontPreview.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SkinPaint.h"
#include "ui/widgets/FileChoosers.h"

#include <cmath>

namespace kelv::sf
{
namespace
{
juce::String utf8 (const std::string& s) { return juce::String::fromUTF8 (s.c_str()); }

juce::String bankProgramText (int bank, int program)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%03d:%03d  ", bank, program);
    return text;
}

juce::File folderListFile() { return dataFolder().getChildFile ("soundfont-folders.txt"); }
} // namespace

std::vector<std::string> readSoundFontFolderLines()
{
    std::vector<std::string> lines;
    const auto file = folderListFile();
    if (! file.existsAsFile())
        return lines;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        lines.push_back (line.toStdString());
    return lines;
}

void writeSoundFontFolderLines (const std::vector<std::string>& lines)
{
    juce::StringArray kept;
    for (const auto& line : lines)
        if (utf8 (line).trim().isNotEmpty())
            kept.add (utf8 (line));
    const auto file = folderListFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (kept.joinIntoString ("\n") + "\n", false, false, "\r\n");
}

SoundFontEditor::SoundFontEditor (AudioEngine& engineToUse, SfTarget targetToEdit) : engine (engineToUse), target (std::move (targetToEdit))
{
    list.setRowHeight (20);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff0a0b0e));
    list.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff2a2d34));
    list.setOutlineThickness (1);
    list.setMultipleSelectionEnabled (false);

    startLibrary (false);

    loadButton.setButtonText (tr ("Load SoundFont..."));
    loadButton.setTooltip (tr ("Open a .sf2 / .sf3 / .sfz file"));
    loadButton.onClick = [this] { chooseFont(); };
    prevButton.setTooltip (tr ("Previous preset"));
    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.setTooltip (tr ("Next preset"));
    nextButton.onClick = [this] { stepPreset (1); };
    prevButton.setButtonText (juce::String::fromUTF8 ("\xe2\x97\x80"));
    nextButton.setButtonText (juce::String::fromUTF8 ("\xe2\x96\xb6"));
    patchButton.setTooltip (tr ("The preset (bank:patch): click for the list of this SoundFont's presets"));
    patchButton.onClick = [this] { makePatchMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&patchButton).withMaximumNumColumns (3)); };
    for (auto* b : { &loadButton, &prevButton, &nextButton, &patchButton })
        addAndMakeVisible (*b);

    const auto addKnob = [this] (int param, const char* caption)
    {
        knobs.push_back (std::make_unique<SfKnob> (engine, target, param, tr (caption)));
        addAndMakeVisible (*knobs.back());
    };
    for (const auto& [param, caption] : std::initializer_list<std::pair<int, const char*>> {
             { 10, "Attack" }, { 11, "Decay" }, { 12, "Sustain" }, { 13, "Release" }, { 14, "Delay" }, { 15, "Amount" },
             { 16, "Speed" }, { 17, "Cutoff" }, { 18, "Env mod" }, { 19, "Resonance" }, { 2, "Level" }, { 6, "Level" },
             { 28, "Volume" }, { 20, "Bend range" }, { 26, "Polyphony" }, { 30, "Transpose" }, { 31, "Mod wheel" } })
        addKnob (param, caption);

    const char* levelTip = "On: the knob scales the preset's send (100 % = as the preset); off: the preset's own send";
    struct ToggleRow
    {
        int param;
        const char* caption;
        const char* tip;
    };
    for (const auto& t : std::initializer_list<ToggleRow> {
             { 3, "Level", levelTip },
             { 4, "Built-in", "Use the built-in reverb" },
             { 7, "Level", levelTip },
             { 8, "Built-in", "Use the built-in chorus" },
             { 23, "Velocity to cutoff", "Softer notes are darker (the SoundFont default modulator)" },
             { 24, "EMU volume envelope", "The attack of EMU sound cards (curved in decibels)" },
             { 27, "Use loops", "Play the samples' loops (off: every sample plays once)" } })
    {
        toggles.push_back (std::make_unique<SfToggle> (engine, target, t.param, tr (t.caption), tr (t.tip)));
        addAndMakeVisible (*toggles.back());
    }

    const auto addChoice = [this] (int param, const char* caption, SfChoice::MenuProvider provider)
    {
        choices.push_back (std::make_unique<SfChoice> (engine, target, param, tr (caption), std::move (provider)));
        addAndMakeVisible (*choices.back());
    };
    addChoice (21, "Resampling", {});
    for (int param : { 5, 9 })
    {
        juce::WeakReference<SoundFontEditor> self (this);
        addChoice (param, "Send to", [self, param] (std::function<void (int)> setter)
        { return self != nullptr ? self->makeRouteMenu (param, std::move (setter)) : juce::PopupMenu(); });
        choices.back()->setTooltip (tr ("Also send the effect's input to a mixer insert (put your own reverb or chorus there)"));
    }
    addChoice (22, "Program mode", {});
    addChoice (29, "Velocity curve", {});
    choice (21)->setTooltip (tr ("How transposed samples are interpolated: linear (crunchy) to 16-point sinc (extreme HQ)"));
    choice (22)->setTooltip (tr ("Automatic: drum kits (bank 128) play their samples out; Instrument: notes stop at the note-off; Drums: one-shot"));
    choice (29)->setTooltip (tr ("How velocity sets the level (SoundFont: the standard curve)"));

    thisFontButton.setButtonText (tr ("This SoundFont"));
    searchAllButton.setButtonText (tr ("Search all"));
    searchAllButton.setTooltip (tr ("Every preset of every SoundFont in your folders"));
    for (auto* b : { &thisFontButton, &searchAllButton })
    {
        b->setClickingTogglesState (true);
        b->setRadioGroupId (158);
        b->onClick = [this] { setSearchAll (searchAllButton.getToggleState()); };
        addAndMakeVisible (*b);
    }
    searchBox.setTextToShowWhenEmpty (tr ("Search presets: piano, 808, pad..."), juce::Colour (0xff60656f));
    searchBox.onTextChange = [this]
    {
        if (! searchAll && searchBox.getText().isNotEmpty())
            searchAllButton.setToggleState (true, juce::sendNotificationSync);
        refreshList();
    };
    searchBox.onReturnKey = [this]
    {
        if (list.getNumRows() > 0)
        {
            list.selectRow (0);
            list.grabKeyboardFocus();
        }
    };
    addAndMakeVisible (searchBox);
    foldersButton.setButtonText (tr ("Folders..."));
    foldersButton.setTooltip (tr ("The folders searched for SoundFonts (and a rescan)"));
    foldersButton.onClick = [this] { showFoldersMenu(); };
    addAndMakeVisible (foldersButton);
    statusLabel.setFont (juce::Font (10.5f));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff60656f));
    addAndMakeVisible (statusLabel);

    list.onClick = [this] (const Row& row) { clickRow (row); };
    list.onActivate = [this] (const Row& row)
    {
        loadInto (engine, target, row.path, row.bank, row.program);
        syncFromChannel();
    };
    list.onMenu = [this] (const Row& row) { makeRowMenu (row).showMenuAsync (juce::PopupMenu::Options()); };
    addAndMakeVisible (list);

    thisFontButton.setToggleState (true, juce::dontSendNotification);
    setSize (800, 500);
    syncFromChannel();
    startTimer (200);
}

SoundFontEditor::~SoundFontEditor()
{
    stopTimer();
    if (previewKey >= 0 && target.rackIndex >= 0)
        engine.noteFromUi (target.rackIndex, previewKey, 0.0f, false, false);
}

SfKnob* SoundFontEditor::knob (int param)
{
    for (auto& k : knobs)
        if (k->param == param)
            return k.get();
    return nullptr;
}

SfToggle* SoundFontEditor::toggle (int param)
{
    for (auto& t : toggles)
        if (t->param == param)
            return t.get();
    return nullptr;
}

SfChoice* SoundFontEditor::choice (int param)
{
    for (auto& c : choices)
        if (c->param == param)
            return c.get();
    return nullptr;
}

std::string SoundFontEditor::channelFontPath()
{
    const auto* c = soundFontChannel (engine, target);
    return c != nullptr ? c->sample : std::string();
}

int SoundFontEditor::currentBank() { return (int) currentParam (engine, target, 0); }
int SoundFontEditor::currentProgram() { return (int) currentParam (engine, target, 1); }

void SoundFontEditor::syncFromChannel()
{
    const auto path = channelFontPath();
    if (path != fontPath)
    {
        fontPath = path;
        fontHandle = path.empty() ? nullptr : acquireFont (FontCache::instance(), path);
        presets.clear();
        rowsReady = false;
    }
    if (! rowsReady && fontHandle != nullptr && fontHandle->ready.load (std::memory_order_acquire) && fontHandle->font != nullptr)
    {
        const auto& font = *fontHandle->font;
        for (const auto& p : font.presets)
            presets.push_back ({ fontPath, font.name, p.name, presetCategory (p.bank, p.program, p.name), p.bank, p.program });
        rowsReady = true;
    }
    updateTitle();
    refreshList();
    for (auto* child : getChildren())
        child->repaint();
}

void SoundFontEditor::refreshList()
{
    const auto path = channelFontPath();
    const int bank = currentBank(), program = currentProgram();
    const auto query = searchBox.getText().toStdString();
    std::vector<Row> rows;
    auto& library = FontLibrary::instance();
    if (searchAll)
    {
        for (auto& hit : library.search (query, 2000))
            rows.push_back ({ hit.path, hit.fontName, hit.name, hit.category, hit.bank, hit.program });
    }
    else
    {
        const auto parsed = search::parseQuery (query);
        for (const auto& row : presets)
            if (query.empty() || parsed.matches (row.name + " | " + row.category))
                rows.push_back (row);
    }
    const auto shown = rows.size();
    list.setRows (std::move (rows), path, bank, program);
    if (searchAll)
    {
        auto status = trArgs ("{0} presets in {1} SoundFonts", { juce::String (library.presetCount()), juce::String ((int) library.fontsCopy().size()) });
        if (library.scanning.load())
            status += tr (" (indexing...)");
        statusLabel.setText (status + "  -  " + trArgs ("{0} shown", { juce::String ((int) shown) }), juce::dontSendNotification);
    }
    else
        statusLabel.setText (trArgs ("{0} presets", { juce::String ((int) presets.size()) }), juce::dontSendNotification);
}

void SoundFontEditor::setSearchAll (bool on)
{
    searchAll = on;
    list.showFont = on;
    refreshList();
}

void SoundFontEditor::updateTitle()
{
    const int bank = currentBank(), program = currentProgram();
    juce::String name;
    for (const auto& p : presets)
        if (p.bank == bank && p.program == program)
            name = utf8 (p.name);
    patchButton.setButtonText (bankProgramText (bank, program) + (name.isEmpty() ? juce::String ("--") : name));

    const auto path = channelFontPath();
    const auto file = juce::File (utf8 (path)).getFileName();
    if (path.empty())
        titleText = tr ("No SoundFont loaded");
    else if (fontHandle == nullptr)
        titleText = file;
    else if (! fontHandle->ready.load (std::memory_order_acquire))
        titleText = trArgs ("{0} (loading...)", { file });
    else if (const auto* font = fontHandle->live.load (std::memory_order_acquire); font == nullptr)
        titleText = trArgs ("{0} (could not be loaded: {1})", { file, tr (fontHandle->errorText().c_str()) });
    else
        titleText = font->name.empty() ? file : utf8 (font->name) + "  (" + file + ")";
    repaint (titleArea);
}

void SoundFontEditor::stepPreset (int step)
{
    if (presets.empty())
        return;
    const int bank = currentBank(), program = currentProgram();
    int here = 0;
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].bank == bank && presets[i].program == program)
            here = (int) i;
    const int count = (int) presets.size();
    const auto& next = presets[(size_t) ((here + step + count) % count)];
    loadInto (engine, target, channelFontPath(), next.bank, next.program);
    syncFromChannel();
}

juce::PopupMenu SoundFontEditor::makePatchMenu()
{
    juce::PopupMenu menu;
    if (presets.empty())
    {
        menu.addItem (tr ("(no SoundFont loaded)"), false, false, [] {});
        return menu;
    }
    const int bank = currentBank(), program = currentProgram();
    juce::WeakReference<SoundFontEditor> self (this);
    for (const auto& p : presets)
        menu.addItem (bankProgramText (p.bank, p.program) + utf8 (p.name), true, p.bank == bank && p.program == program, [self, p]
        {
            if (self == nullptr)
                return;
            loadInto (self->engine, self->target, p.path, p.bank, p.program);
            self->syncFromChannel();
        });
    return menu;
}

juce::PopupMenu SoundFontEditor::makeRowMenu (const Row& row)
{
    juce::PopupMenu menu;
    juce::WeakReference<SoundFontEditor> self (this);
    auto& e = engine;
    menu.addItem (tr (target.rackIndex < 0 ? "Load into this node" : "Load into this channel"), [self, row]
    {
        if (self == nullptr)
            return;
        loadInto (self->engine, self->target, row.path, row.bank, row.program);
        self->syncFromChannel();
    });
    menu.addItem (tr ("Load into a new channel"), [&e, row] { addSoundFontChannel (e, row.path, row.bank, row.program, -1); });
    menu.addItem (tr ("Preview"), [&e, row] { previewSoundFontPreset (e, row.path, row.bank, row.program); });
    menu.addSeparator();
    menu.addItem (tr ("Show in folder"), [row] { juce::File (utf8 (row.path)).revealToUser(); });
    return menu;
}

juce::PopupMenu SoundFontEditor::makeRouteMenu (int param, std::function<void (int)> setter)
{
    juce::PopupMenu menu;
    const int current = (int) currentParam (engine, target, param);
    menu.addItem (tr ("None"), true, current < 0, [setter] { setter (-1); });
    const auto& inserts = engine.getSong().mixer;
    const int count = std::min ((int) inserts.size(), 126);
    for (int i = 0; i < count; ++i)
    {
        juce::String text;
        if (i == 0)
            text = tr ("Master");
        else if (! inserts[(size_t) i].name.empty())
            text = juce::String (i) + ": " + utf8 (inserts[(size_t) i].name);
        else
            text = trArgs ("Insert {0}", { juce::String (i) });
        menu.addItem (text, true, i == current, [setter, i] { setter (i); });
    }
    return menu;
}

void SoundFontEditor::clickRow (const Row& row)
{
    if (row.path == channelFontPath())
    {
        loadInto (engine, target, row.path, row.bank, row.program);
        juce::WeakReference<SoundFontEditor> self (this);
        delayed.after (60, [self]
        {
            if (self != nullptr)
                self->playOnChannel();
        });
    }
    else
        previewSoundFontPreset (engine, row.path, row.bank, row.program);
    updateTitle();
}

void SoundFontEditor::playOnChannel()
{
    if (previewKey >= 0 && target.rackIndex >= 0)
        engine.noteFromUi (target.rackIndex, previewKey, 0.0f, false, false);
    if (target.rackIndex < 0)
    {
        previewSoundFontPreset (engine, channelFontPath(), currentBank(), currentProgram());
        return;
    }
    const int key = currentBank() == 128 ? 38 : 60;
    previewKey = key;
    engine.noteFromUi (target.rackIndex, key, 0.8f, true, false);
    noteOffTime = juce::Time::getMillisecondCounter() + 450;
}

void SoundFontEditor::chooseFont()
{
    const auto path = channelFontPath();
    const auto initial = path.empty() ? juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) : juce::File (utf8 (path));
    ui::makeChooser (chooser, tr ("Load SoundFont"), initial, "*.sf2;*.sf3;*.sfz");
    juce::WeakReference<SoundFontEditor> self (this);
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [self] (const juce::FileChooser& fc)
    {
        if (self == nullptr || fc.getResult() == juce::File())
            return;
        const auto chosen = fc.getResult().getFullPathName().toStdString();
        int bank = 0, program = 0;
        if (! firstPreset (chosen, bank, program))
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Load SoundFont"),
                                                    tr ("This file is not a SoundFont Tavlen can read."));
            return;
        }
        loadInto (self->engine, self->target, chosen, bank, program);
        FontLibrary::instance().addFile (chosen);
        self->syncFromChannel();
    });
}

void SoundFontEditor::showFoldersMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("SoundFont folders"));
    for (const auto& folder : defaultFolders())
        menu.addItem (utf8 (folder), false, false, [] {});
    menu.addSeparator();
    menu.addItem (tr ("Add folder..."), [this]
    {
        ui::makeChooser (chooser, tr ("Add a SoundFont folder"), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), {});
        ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                           [] (const juce::FileChooser& fc)
        {
            if (fc.getResult() == juce::File())
                return;
            auto lines = readSoundFontFolderLines();
            const auto chosen = fc.getResult().getFullPathName().toStdString();
            if (std::find (lines.begin(), lines.end(), chosen) == lines.end())
                lines.push_back (chosen);
            writeSoundFontFolderLines (lines);
            startLibrary (true);
        });
    });
    juce::PopupMenu remove;
    for (const auto& line : readSoundFontFolderLines())
        if (utf8 (line).trim().isNotEmpty())
            remove.addItem (utf8 (line).trim(), [line]
            {
                auto lines = readSoundFontFolderLines();
                std::erase (lines, line);
                writeSoundFontFolderLines (lines);
                startLibrary (true);
            });
    menu.addSubMenu (tr ("Remove folder"), remove, remove.getNumItems() > 0);
    menu.addItem (tr ("Rescan now"), [] { startLibrary (true); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&foldersButton));
}

void SoundFontEditor::timerCallback()
{
    if (previewKey >= 0 && (std::int32_t) (juce::Time::getMillisecondCounter() - noteOffTime) >= 0)
    {
        if (target.rackIndex >= 0)
            engine.noteFromUi (target.rackIndex, previewKey, 0.0f, false, false);
        previewKey = -1;
    }
    const auto* c = soundFontChannel (engine, target);
    if (c == nullptr)
        return;
    auto& library = FontLibrary::instance();
    const int generation = library.generation.load();
    const bool scanning = library.scanning.load();
    const bool becameReady = fontHandle != nullptr && ! rowsReady && fontHandle->ready.load (std::memory_order_acquire);
    const auto values = cleanParams (c->modelParams);
    if (! becameReady && generation == lastGeneration && c->sample == fontPath && scanning == lastScanning && values[0] == lastBank
        && values[1] == lastProgram)
        return;
    lastGeneration = generation;
    lastScanning = scanning;
    lastBank = values[0];
    lastProgram = values[1];
    syncFromChannel();
}

void SoundFontEditor::resized()
{
    auto area = getLocalBounds().reduced (12, 8);
    auto bar = area.removeFromTop (32);
    loadButton.setBounds (bar.removeFromLeft (130).reduced (0, 4));
    bar.removeFromLeft (8);
    nextButton.setBounds (bar.removeFromRight (26).reduced (0, 4));
    patchButton.setBounds (bar.removeFromRight (std::min (bar.getWidth() / 2, 260)).reduced (2, 4));
    prevButton.setBounds (bar.removeFromRight (26).reduced (0, 4));
    titleArea = bar.reduced (4, 0);
    area.removeFromTop (18);
    area.removeFromTop (4);

    juce::Rectangle<int> controls, browser;
    if (getWidth() >= 700)
    {
        controls = area.removeFromLeft (std::min (area.getWidth() * 3 / 5, 470));
        area.removeFromLeft (10);
    }
    else
    {
        controls = area.removeFromTop (std::min (area.getHeight() / 2 + 120, 380));
        area.removeFromTop (8);
    }
    browser = area;

    sections.clear();
    const int rowHeight = controls.getHeight() < 280 ? 70 : std::min ((controls.getHeight() - 70) / 3, 96);
    const int column = controls.getWidth() / 2 - 4;
    const auto knobSection = [this] (juce::Rectangle<int> bounds, const char* title, std::initializer_list<int> params)
    {
        sections.push_back ({ bounds.toFloat(), tr (title) });
        auto inner = bounds.withTrimmedLeft (6).withWidth (std::max (bounds.getWidth() - 12, 0));
        const int slot = (int) params.size() > 0 ? inner.getWidth() / (int) params.size() : 0;
        for (int p : params)
            if (auto* k = knob (p))
            {
                auto s = inner.removeFromLeft (slot).reduced (2, 0);
                s.removeFromTop (18);
                s.removeFromBottom (4);
                k->setBounds (s);
            }
    };
    const auto sendSection = [this] (juce::Rectangle<int> bounds, const char* title, int level, int custom, int builtIn, int route)
    {
        sections.push_back ({ bounds.toFloat(), tr (title) });
        const int iw = bounds.getWidth() - 12;
        const int top = bounds.getY() + 18;
        const int ch = bounds.getHeight() - 22;
        int x = bounds.getX() + 6;
        const int knobWidth = std::max (std::min (iw / 3, 64), 0);
        if (auto* k = knob (level))
            k->setBounds (x, top, knobWidth, std::max (ch, 0));
        x += knobWidth + 4;
        const int rest = std::max (bounds.getX() + 6 + iw - x, 0);
        const int toggleWidth = rest / 2;
        const int toggleHeight = std::max (std::min (ch / 2, 22), 0);
        if (auto* t = toggle (custom))
            t->setBounds (x, top, toggleWidth, toggleHeight);
        if (auto* t = toggle (builtIn))
            t->setBounds (x, top + toggleHeight, toggleWidth, toggleHeight);
        x += toggleWidth + 4;
        const int choiceHeight = std::max (std::min (ch, 34), 0);
        if (auto* c = choice (route))
            c->setBounds (x, top + (ch - choiceHeight) / 2, std::max (bounds.getX() + 6 + iw - x, 0), choiceHeight);
    };
    for (int row = 0; row < 3; ++row)
    {
        auto line = controls.removeFromTop (rowHeight);
        controls.removeFromTop (6);
        auto left = line.removeFromLeft (column);
        line.removeFromLeft (8);
        if (row == 0)
        {
            knobSection (left, "Envelope", { 10, 11, 12, 13 });
            knobSection (line, "Pitch LFO", { 14, 15, 16, 31 });
        }
        else if (row == 1)
        {
            knobSection (left, "Filter", { 17, 18, 19 });
            knobSection (line, "Voice", { 28, 20, 26, 30 });
        }
        else
        {
            sendSection (left, "Reverb", 2, 3, 4, 5);
            sendSection (line, "Chorus", 6, 7, 8, 9);
        }
    }
    sections.push_back ({ controls.toFloat(), tr ("Options") });
    {
        auto inner = controls.reduced (8, 0);
        const int top = controls.getY() + 18;
        const int contentHeight = controls.getHeight() - 22;
        const int choiceHeight = std::max (std::min (contentHeight / 2, 34), 0);
        const int first = inner.getWidth() / 3;
        const int second = std::min (inner.getWidth() / 3, inner.getWidth() - first);
        const int widths[3] = { first, second, std::max (inner.getWidth() - first - second, 0) };
        const int toggleHeight = std::max (std::min (contentHeight - choiceHeight - 2, 20), 0);
        int x = inner.getX();
        const int choiceParams[3] = { 21, 22, 29 }, toggleParams[3] = { 23, 24, 27 };
        for (int i = 0; i < 3; ++i)
        {
            if (auto* c = choice (choiceParams[i]))
                c->setBounds (juce::Rectangle<int> (x, top, widths[i], choiceHeight).reduced (3, 0));
            if (auto* t = toggle (toggleParams[i]))
                t->setBounds (juce::Rectangle<int> (x, top + choiceHeight + 2, widths[i], toggleHeight).reduced (3, 0));
            x += widths[i];
        }
    }

    auto modes = browser.removeFromTop (24);
    const int half = modes.getWidth() / 2;
    thisFontButton.setBounds (modes.removeFromLeft (half).reduced (1, 0));
    searchAllButton.setBounds (modes.reduced (1, 0));
    browser.removeFromTop (6);
    auto searchRow = browser.removeFromTop (24);
    foldersButton.setBounds (searchRow.removeFromRight (80));
    searchRow.removeFromRight (4);
    searchBox.setBounds (searchRow);
    browser.removeFromTop (6);
    statusLabel.setBounds (browser.removeFromBottom (18));
    browser.removeFromBottom (4);
    list.setBounds (browser);
    listArea = browser;
}

void SoundFontEditor::paint (juce::Graphics& g)
{
    const skin::ScopedArt art (31);
    const auto accent = art.accent();
    const auto palette = theme::paletteSnapshot();
    skin::canvas (g, getLocalBounds().toFloat(), accent);
    g.setColour (palette[10]);
    g.setFont (11.0f);
    g.drawFittedText (tr ("Tavlen Soundfont: plays SoundFont 2 / 3 banks and SFZ instruments. Search presets across all your SoundFonts, "
                          "click to preview, double-click to load."),
                      12, 40, getWidth() - 24, std::max (std::min (18, getHeight() - 40), 0), juce::Justification::centredLeft, 1, 0.75f);
    g.setColour (palette[9]);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawFittedText (titleText, titleArea, juce::Justification::centredLeft, 1, 0.7f);
    for (const auto& s : sections)
    {
        skin::section (g, s.bounds, 6.0f, false, accent);
        skin::sectionLabel (g, { s.bounds.getX(), s.bounds.getY() + 1.0f, s.bounds.getWidth(), 16.0f }, upperCaseText (s.title), accent, 10.5f);
    }
    const auto screenArea = listArea.expanded (2).toFloat();
    skin::screen (g, screenArea.withWidth (std::max (screenArea.getWidth(), 0.0f)).withHeight (std::max (screenArea.getHeight(), 0.0f)), 6.0f,
                  accent);
}
} // namespace kelv::sf

namespace kelv
{
std::unique_ptr<juce::Component> makeSoundFontEditor (AudioEngine& engine, int channelIndex)
{
    return std::make_unique<sf::SoundFontEditor> (engine, sf::SfTarget::rack (channelIndex));
}

std::unique_ptr<juce::Component> makeSoundFontEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> finder)
{
    sf::SfTarget target;
    target.channel = std::move (finder);
    target.rackIndex = -1;
    return std::make_unique<sf::SoundFontEditor> (engine, std::move (target));
}
} // namespace kelv
