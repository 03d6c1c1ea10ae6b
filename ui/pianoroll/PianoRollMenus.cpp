#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/notetools/MidiClipboard.h"
#include "ui/notetools/NoteSelection.h"
#include "ui/notetools/Scales.h"
#include "ui/pianoroll/BackgroundWave.h"
#include "ui/theme/Icons.h"
#include "ui/theme/MenuKey.h"
#include "ui/theme/Theme.h"

#include <cmath>
#include <tuple>

namespace kelv
{
namespace
{
using Op = std::function<std::vector<int> (Pattern&, const std::vector<int>&)>;
using Safe = juce::Component::SafePointer<PianoRollComponent>;

/** An item whose action runs only while the piano roll still exists. */
void addItem (juce::PopupMenu& menu, Safe safe, const juce::String& text, bool enabled, bool ticked,
              std::function<void (PianoRollComponent&)> action)
{
    menu.addItem (text, enabled, ticked, [safe, action = std::move (action)] {
        if (auto* roll = safe.getComponent())
            action (*roll);
    });
}

Op chopOp (std::int64_t step)
{
    return [step] (Pattern& p, const std::vector<int>& s) { return p.chopToGrid (s, step); };
}

Op joinOp()
{
    return [] (Pattern& p, const std::vector<int>& s) {
        p.joinTouching (s);
        return std::vector<int>();
    };
}

Op legatoOp()
{
    return [] (Pattern& p, const std::vector<int>& s) {
        p.makeLegato (s);
        return s;
    };
}
} // namespace

juce::Colour noteGroupColour (int group, float proportion, float brightness)
{
    if (group < 1)
        return theme::noteLow.interpolatedWith (theme::noteHigh, proportion);
    const auto c = juce::Colour::fromHSV (std::fmod ((float) group * 0.0625f + 0.02f, 1.0f), 0.62f, 0.95f, 1.0f);
    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * brightness));
}

void PianoRollComponent::ColourSwatch::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto r = getLocalBounds().reduced (3).toFloat();
    g.setColour (noteGroupColour (group, 0.85f, 0.952f));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (over || down ? theme::text : theme::darkest.withAlpha (0.7f));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    g.setColour (theme::darkest.withAlpha (0.85f));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (juce::String (group + 1), r, juce::Justification::centred, false);
}

juce::String PianoRollComponent::menuKeyText (const char* actionId) const
{
    const auto text = toolKeyText ? toolKeyText (actionId) : juce::String();
    return text.isEmpty() ? juce::String() : "\t" + text;
}

void PianoRollComponent::showMoreMenu()
{
    moreMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&moreButton));
}

juce::PopupMenu PianoRollComponent::moreMenu()
{
    const Safe safe (this);
    const auto step = snapTicks();
    const auto bar = engine.getSong().barTicks();
    const bool scaleChosen = scaleBox.getSelectedId() > 99;

    juce::PopupMenu menu;
    menu.addSubMenu (theme::markMenuKey (tr ("File"), 'F'), fileMenu());
    menu.addSubMenu (theme::markMenuKey (tr ("Edit"), 'E'), editMenu());
    menu.addSubMenu (theme::markMenuKey (tr ("View"), 'V'), viewMenu());
    menu.addSubMenu (tr ("Time markers"), markersMenu());
    menu.addSeparator();
    menu.addSectionHeader (tr ("Note operations (selection, or all notes)"));
    addItem (menu, safe, tr ("Chop to grid") + "\tCtrl+U", true, false, [step] (auto& r) { r.runOperation (chopOp (step)); });
    addItem (menu, safe, tr ("Join touching notes") + "\tCtrl+G", true, false, [] (auto& r) { r.runOperation (joinOp()); });
    addItem (menu, safe, tr ("Make legato") + "\tCtrl+L", true, false, [] (auto& r) { r.runOperation (legatoOp()); });
    addItem (menu, safe, tr ("Shrink to grid") + "\tShift+D", true, false, [step] (auto& r) {
        r.runOperation (Op ([step] (Pattern& p, const std::vector<int>& s) {
            p.shrinkToGrid (s, step);
            return s;
        }));
    });
    addItem (menu, safe, tr ("Quantise starts") + menuKeyText ("pianoRoll.quantizeStarts"), true, false, [] (auto& r) { r.quantizeOperation (0); });
    addItem (menu, safe, tr ("Quantise starts 50% (halfway to the grid)") + menuKeyText ("pianoRoll.quantizeHalf"), true, false,
             [] (auto& r) { r.quantizeOperation (2); });
    addItem (menu, safe, tr ("Quantise starts and lengths") + menuKeyText ("pianoRoll.quickQuantize"), true, false,
             [] (auto& r) { r.quantizeOperation (1); });
    for (const int direction : { -1, 1 })
        addItem (menu, safe, tr (direction < 0 ? "Rotate left within the bar" : "Rotate right within the bar") + (direction < 0 ? "\tCtrl+Shift+Left" : "\tCtrl+Shift+Right"),
                 true, false, [step, bar, direction] (auto& r) {
                     r.runOperation (Op ([=] (Pattern& p, const std::vector<int>& s) {
                         p.rotateWithinBar (s, step, bar, direction);
                         return s;
                     }));
                 });
    menu.addSeparator();
    menu.addSubMenu (theme::markMenuKey (tr ("Tools"), 'T'), toolsMenu());
    menu.addSubMenu (theme::markMenuKey (tr ("Select"), 'S'), selectMenu());
    menu.addSubMenu (tr ("Zoom"), zoomMenu());
    menu.addSeparator();
    addItem (menu, safe, tr ("Snap notes to the scale"), scaleChosen, snapToScaleOn, [] (auto& r) { r.setSnapToScale (! r.snapToScaleOn); });
    addItem (menu, safe, tr ("Fold to the scale (hide the other keys and their notes)"), scaleChosen, foldToScale,
             [] (auto& r) { r.setFoldToScale (! r.foldToScale); });
    addItem (menu, safe, tr ("Chord stamp: the clicked key is the top note"), true, chordFromTop, [] (auto& r) { r.chordFromTop = ! r.chordFromTop; });
    addItem (menu, safe, tr ("Stamp: none (single notes)") + menuKeyText ("pianoRoll.stampNone"), chordBox.getSelectedId() != 1, false,
             [] (auto& r) { r.runAction ("pianoRoll.stampNone"); });
    addItem (menu, safe, tr ("Move the notes onto the scale"), scaleChosen, false, [] (auto& r) {
        const int root = r.scaleRoot(), scale = r.scaleIndex();
        r.runOperation (Op ([root, scale] (Pattern& p, const std::vector<int>& s) {
            for (const int i : s)
                if (i >= 0 && i < (int) p.notes.size())
                    p.notes[(size_t) i].key = snapToScale (p.notes[(size_t) i].key, root, scale);
            return s;
        }));
    });
    menu.addSeparator();
    addItem (menu, safe, tr ("Note names on every key"), true, pianorolloptions::noteNamesEveryKey(), [] (auto& r) {
        pianorolloptions::setNoteNamesEveryKey (! pianorolloptions::noteNamesEveryKey());
        if (r.onOptionsChanged)
            r.onOptionsChanged();
        r.repaint();
    });
    addItem (menu, safe, tr ("Resize notes from the left edge too") + "\tCtrl+Alt+Home", true, leftEdgeResize,
             [] (auto& r) { r.leftEdgeResize = ! r.leftEdgeResize; });
    addItem (menu, safe, tr ("Show ghost notes") + "\tAlt+V", true, ghostsOn,
             [] (auto& r) { r.ghostsButton.setToggleState (! r.ghostsButton.getToggleState(), juce::sendNotificationSync); });
    addItem (menu, safe, tr ("Ghost notes are editable") + "\tCtrl+Alt+V", true, ghostsEditable, [] (auto& r) {
        r.ghostsEditable = ! r.ghostsEditable;
        if (r.ghostsEditable && ! r.ghostsOn)
            r.ghostsButton.setToggleState (true, juce::sendNotificationSync);
        r.repaint();
    });
    menu.addSubMenu (tr ("Shadow channels"), shadowChannelsMenu());
    menu.addSeparator();
    menu.addSubMenu ("MIDI", midiMenu());
    return menu;
}

juce::PopupMenu PianoRollComponent::editMenu()
{
    const Safe safe (this);
    const auto step = snapTicks();
    const bool some = ! selectedNotes.empty();
    const bool range = timeSelection[0] >= 0 && timeSelection[0] < timeSelection[1];
    juce::PopupMenu menu;
    addItem (menu, safe, theme::markMenuKey (tr ("Cut"), 't') + "\tCtrl+X", some, false, [] (auto& r) { r.cutSelection(); });
    addItem (menu, safe, theme::markMenuKey (tr ("Copy"), 'C') + "\tCtrl+C", true, false, [] (auto& r) { r.copySelection(); });
    addItem (menu, safe, theme::markMenuKey (tr ("Paste"), 'P') + "\tCtrl+V", ! noteClipboard().empty(), false, [] (auto& r) { r.paste(); });
    addItem (menu, safe, theme::markMenuKey (tr ("Duplicate"), 'u') + "\tCtrl+B", true, false, [] (auto& r) { r.duplicateSelection(); });
    addItem (menu, safe, theme::markMenuKey (tr ("Delete"), 'D') + "\tDel", some, false, [] (auto& r) { r.deleteSelection(); });
    addItem (menu, safe, theme::markMenuKey (tr ("Delete all"), 'a') + menuKeyText ("pianoRoll.deleteAll"), true, false, [] (auto& r) { r.runAction ("pianoRoll.deleteAll"); });
    menu.addSeparator();
    struct Nudge
    {
        const char* text;
        const char* keys;
        std::int64_t ticks;
        int rows;
    };
    for (const auto& n : { Nudge { "Shift left", "\tShift+Left", -step, 0 }, Nudge { "Shift right", "\tShift+Right", step, 0 },
                           Nudge { "Transpose up", "\tShift+Up", 0, 1 }, Nudge { "Transpose down", "\tShift+Down", 0, -1 },
                           Nudge { "Transpose one octave up", "\tCtrl+Up", 0, 12 },
                           Nudge { "Transpose one octave down", "\tCtrl+Down", 0, -12 } })
        addItem (menu, safe, tr (n.text) + n.keys, some, false, [n] (auto& r) { r.nudge (n.ticks, n.rows); });
    menu.addSeparator();
    const std::pair<const char*, const char*> spaces[] = { { "Insert space", "pianoRoll.insertSpace" },
                                                           { "Slice & insert space", "pianoRoll.sliceInsertSpace" },
                                                           { "Delete space", "pianoRoll.deleteSpace" },
                                                           { "Trim", "pianoRoll.trimSpace" } };
    for (const auto& [text, id] : spaces)
        addItem (menu, safe, tr (text) + menuKeyText (id), range, false, [id = std::string (id)] (auto& r) { r.runAction (id); });
    return menu;
}

juce::PopupMenu PianoRollComponent::viewMenu()
{
    const Safe safe (this);
    juce::PopupMenu menu;
    addItem (menu, safe, tr ("Note grid highlights") + menuKeyText ("pianoRoll.gridHighlights"), true,
             pianorolloptions::gridHighlights(), [] (auto& r) { r.runAction ("pianoRoll.gridHighlights"); });
    addItem (menu, safe, tr ("Show chord name for selection") + menuKeyText ("pianoRoll.showChordName"), true,
             pianorolloptions::showChordName(), [] (auto& r) { r.runAction ("pianoRoll.showChordName"); });
    addItem (menu, safe, tr ("Background waveform") + menuKeyText ("pianoRoll.backgroundWave"), true, backgroundWaveShown(),
             [] (auto& r) { r.runAction ("pianoRoll.backgroundWave"); });
    if (const auto wave = backgroundWaveState().wave)
        addItem (menu, safe, trArgs ("Remove the background waveform ({0})", { wave->file.getFileName() }), true, false,
                 [] (auto& r) { r.removeBackgroundWave(); });
    return menu;
}

juce::PopupMenu PianoRollComponent::zoomMenu()
{
    const Safe safe (this);
    juce::PopupMenu menu;
    const std::array<std::array<const char*, 3>, 8> zooms { {
        { "Zoom in", "\tPageUp", "pianoRoll.zoomIn" },
        { "Zoom out", "\tPageDown", "pianoRoll.zoomOut" },
        { "Zoom: one bar", "\tShift+1", "pianoRoll.zoom1" },
        { "Zoom: four bars", "\tShift+2", "pianoRoll.zoom2" },
        { "Zoom: sixteen bars", "\tShift+3", "pianoRoll.zoom3" },
        { "Zoom to show everything", "\tShift+4", "pianoRoll.zoomAll" },
        { "Zoom to the selection", "\tShift+5", "pianoRoll.zoomSelection" },
        { "Centre the view on the playhead", "\tShift+0", "pianoRoll.centrePlayhead" },
    } };
    for (const auto& z : zooms)
        addItem (menu, safe, tr (z[0]) + z[1], true, false, [id = std::string (z[2])] (auto& r) { r.runAction (id); });
    menu.addSeparator();
    const auto setHeight = [] (PianoRollComponent& r, int height) {
        r.keyHeight = height;
        r.updateScrollbars();
        r.repaint();
    };
    addItem (menu, safe, tr ("Taller keys") + "\tCtrl+Alt+Wheel", true, false,
             [setHeight] (auto& r) { setHeight (r, juce::jmin (r.keyHeight + 2, 116)); });
    addItem (menu, safe, tr ("Shorter keys"), true, false, [setHeight] (auto& r) { setHeight (r, juce::jmax (r.keyHeight - 2, 6)); });
    return menu;
}

juce::PopupMenu PianoRollComponent::selectMenu()
{
    const Safe safe (this);
    using Rule = std::vector<int> (*) (const Pattern&, const std::vector<int>&);
    const auto byRule = [] (Rule rule) {
        return [rule] (PianoRollComponent& r) { r.setSelection (rule (r.pattern(), r.visibleNoteIndexes())); };
    };
    juce::PopupMenu menu;
    addItem (menu, safe, theme::markMenuKey (tr ("All"), 'a') + "\tCtrl+A", true, false, [] (auto& r) { r.selectAll(); });
    addItem (menu, safe, theme::markMenuKey (tr ("Invert selection"), 'I') + "\tShift+I", true, false, [] (auto& r) { r.runAction ("pianoRoll.invertSelection"); });
    addItem (menu, safe, theme::markMenuKey (tr ("Deselect"), 'D') + "\tEsc", ! selectedNotes.empty(), false, [] (auto& r) { r.setSelection ({}); });
    menu.addSeparator();
    const std::tuple<const char*, char, const char*> rules[] = { { "Select one at random", 'r', "pianoRoll.selectRandomOne" },
                                                                 { "Select more at random", 'r', "pianoRoll.selectRandomMore" },
                                                                 { "Select odd (swung) notes", 'o', "pianoRoll.selectOddSteps" } };
    for (const auto& [text, key, id] : rules)
        addItem (menu, safe, theme::markMenuKey (tr (text), key) + menuKeyText (id), true, false, [id = std::string (id)] (auto& r) { r.runAction (id); });
    menu.addSeparator();
    addItem (menu, safe, tr ("Odd notes (every other one)"), true, false, byRule (&notetools::everyOtherNote));
    addItem (menu, safe, tr ("Even notes"), true, false, [] (auto& r) {
        const auto visible = r.visibleNoteIndexes();
        r.setSelection (notetools::without (visible, notetools::everyOtherNote (r.pattern(), visible)));
    });
    addItem (menu, safe, tr ("Random (half of the notes)"), true, false, [] (auto& r) {
        r.setSelection (notetools::selectRandomShare (r.pattern(), r.visibleNoteIndexes(), 0.5f, juce::Random::getSystemRandom().nextInt()));
    });
    addItem (menu, safe, theme::markMenuKey (tr ("Muted notes"), 'm'), true, false, byRule (&notetools::mutedNotes));
    addItem (menu, safe, tr ("Overlapping notes"), true, false, byRule (&notetools::overlappingNotes));
    addItem (menu, safe, tr ("Stacked notes (hidden duplicates)"), true, false, byRule (&notetools::stackedNotes));
    addItem (menu, safe, theme::markMenuKey (tr ("Same colour as the selection"), 'c') + "\tShift+C", true, false, [] (auto& r) { r.runAction ("pianoRoll.selectByColour"); });
    menu.addSeparator();
    addItem (menu, safe, tr ("Group the selected notes") + "\tShift+G", selectedNotes.size() >= 2, false,
             [] (auto& r) { r.runAction ("pianoRoll.groupNotes"); });
    addItem (menu, safe, tr ("Ungroup the selected notes") + "\tAlt+G", ! selectedNotes.empty(), false,
             [] (auto& r) { r.runAction ("pianoRoll.ungroupNotes"); });
    return menu;
}

juce::PopupMenu PianoRollComponent::toolsMenu()
{
    const Safe safe (this);
    const auto step = snapTicks();
    juce::PopupMenu menu;
    addItem (menu, safe, tr ("Quick legato") + "\tCtrl+L", true, false, [] (auto& r) { r.runOperation (legatoOp()); });
    menu.addSeparator();
    addItem (menu, safe, tr ("Quick quantize") + menuKeyText ("pianoRoll.quickQuantize"), true, false, [] (auto& r) { r.quantizeOperation (1); });
    addItem (menu, safe, tr ("Quick quantize start times") + menuKeyText ("pianoRoll.quantizeStarts"), true, false,
             [] (auto& r) { r.quantizeOperation (0); });
    addItem (menu, safe, tr ("Quick quantize 50% (halfway to the grid)") + menuKeyText ("pianoRoll.quantizeHalf"), true, false,
             [] (auto& r) { r.quantizeOperation (2); });
    menu.addSeparator();
    addItem (menu, safe, tr ("Quick chop") + "\tCtrl+U", true, false, [step] (auto& r) { r.runOperation (chopOp (step)); });
    menu.addSeparator();
    addItem (menu, safe, tr ("Glue notes") + "\tCtrl+G", true, false, [] (auto& r) { r.runOperation (joinOp()); });
    menu.addSeparator();

    juce::PopupMenu velocity;
    for (const bool loudest : { true, false })
        addItem (velocity, safe, tr (loudest ? "Loudest quarter" : "Quietest quarter"), true, false, [loudest] (auto& r) {
            r.setSelection (notetools::selectVelocityShare (r.pattern(), r.visibleNoteIndexes(), 0.25f, loudest));
        });
    velocity.addSeparator();
    const std::pair<const char*, float> ranges[] = { { "75-100%", 0.75f }, { "50-75%", 0.5f }, { "25-50%", 0.25f }, { "0-25%", 0.0f } };
    for (const auto& [text, low] : ranges)
        addItem (velocity, safe, trArgs ("Velocity {0}", { text }), true, false, [low = low] (auto& r) {
            r.setSelection (notetools::selectByVelocity (r.pattern(), r.visibleNoteIndexes(), low, low + 0.25f));
        });
    if (! selectedNotes.empty())
    {
        const auto& notes = pattern().notes;
        const float v = selectedNotes[0] < (int) notes.size() ? notes[(size_t) selectedNotes[0]].velocity : 0.0f;
        velocity.addSeparator();
        addItem (velocity, safe, trArgs ("Same velocity as the selected note ({0}%)", { juce::String (std::lround (100.0f * v)) }), true,
                 false, [v] (auto& r) {
                     r.setSelection (notetools::selectByVelocity (r.pattern(), r.visibleNoteIndexes(), v - 0.005f, v + 0.005f));
                 });
    }
    menu.addSubMenu (tr ("Select by velocity"), velocity);
    return menu;
}

namespace
{
/** A channel of the shadow channels menu: a tick when its notes show as ghosts, bold when focused. */
class ChannelItem : public juce::PopupMenu::CustomComponent
{
public:
    ChannelItem (const juce::String& name, bool tickedToUse, bool boldToUse)
        : text (name), ticked (tickedToUse), bold (boldToUse)
    {
    }

    void getIdealSize (int& width, int& height) override
    {
        const auto t = juce::Font (13.0f, juce::Font::bold).getStringWidth (text);
        width = t < 100 ? 140 : t < 380 ? t + 40 : 420;
        height = 22;
    }

    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds();
        if (isItemHighlighted())
            g.fillAll (theme::accent.withAlpha (0.35f));
        const auto tick = area.removeFromLeft (juce::jmin (area.getWidth(), 24));
        if (ticked)
            drawIcon (g, 8, juce::Rectangle<float> (12.0f, 12.0f).withCentre (tick.toFloat().getCentre()), theme::text);
        g.setColour (ticked ? theme::text : theme::textDim);
        g.setFont (juce::Font (13.0f, bold ? juce::Font::bold : juce::Font::plain));
        g.drawText (text, area.withTrimmedRight (8), juce::Justification::centredLeft, true);
    }

    const juce::String text;
    const bool ticked, bold;
};
} // namespace

juce::PopupMenu PianoRollComponent::shadowChannelsMenu()
{
    const Safe safe (this);
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Shadow channels"));
    addItem (menu, safe, tr ("All"), true, false, [] (auto& r) { r.setShadowChannels ([] (int, bool) { return true; }); });
    addItem (menu, safe, tr ("None"), true, false, [] (auto& r) { r.setShadowChannels ([] (int, bool) { return false; }); });
    menu.addSeparator();
    const auto& channels = engine.getSong().channels;
    for (int j = 0; j < (int) channels.size(); ++j)
    {
        juce::PopupMenu::Item item;
        item.customComponent = new ChannelItem (juce::String::fromUTF8 (channels[(size_t) j].name.c_str()), ! channels[(size_t) j].ghostHidden,
                                                j == engine.getFocusedChannel());
        item.action = [safe, j] {
            if (auto* roll = safe.getComponent())
                roll->setShadowChannels ([j] (int i, bool shown) { return i == j ? ! shown : shown; });
        };
        menu.addItem (std::move (item));
    }
    return menu;
}

void PianoRollComponent::setShadowChannels (const std::function<bool (int index, bool shown)>& decide)
{
    engine.edit (
        [&decide] (Song& song) {
            for (int i = 0; i < (int) song.channels.size(); ++i)
                song.channels[(size_t) i].ghostHidden = ! decide (i, ! song.channels[(size_t) i].ghostHidden);
        },
        false);
    if (! ghostsOn)
        ghostsButton.setToggleState (true, juce::sendNotificationSync);
    repaint();
}

juce::PopupMenu PianoRollComponent::midiMenu()
{
    const Safe safe (this);
    juce::PopupMenu menu;
    const std::pair<const char*, const char*> items[] = { { "Import .mid into this channel...", "pianoRoll.importMidi" },
                                                          { "Export pattern as .mid...", "pianoRoll.exportMidi" } };
    for (const auto& [text, id] : items)
        addItem (menu, safe, tr (text) + menuKeyText (id), true, false, [id = std::string (id)] (auto& r) { r.runAction (id); });
    return menu;
}

juce::PopupMenu PianoRollComponent::fileMenu()
{
    const Safe safe (this);
    struct Entry
    {
        const char* text;
        char key;
        const char* action;
        bool enabled;
    };
    const Entry entries[] = {
        { "Open score...", 'O', "pianoRoll.openScore", true },
        { "Browse scores", 'B', "pianoRoll.browseScores", (bool) onBrowseScores },
        { "Save score as...", 'S', "pianoRoll.saveScore", true },
        { nullptr, 0, nullptr, true },
        { "Import MIDI file...", 'I', "pianoRoll.importMidi", true },
        { "Export as MIDI file...", 'E', "pianoRoll.exportMidi", true },
        { "Paste from MIDI clipboard...", 'P', "pianoRoll.pasteMidiClipboard", clipboardHasMidi() },
        { "Copy to MIDI clipboard", 'C', "pianoRoll.copyMidiClipboard", true },
    };
    juce::PopupMenu menu;
    for (const auto& e : entries)
    {
        if (e.text == nullptr)
            menu.addSeparator();
        else
            addItem (menu, safe, theme::markMenuKey (tr (e.text), e.key) + menuKeyText (e.action), e.enabled, false,
                     [id = std::string (e.action)] (auto& r) { r.runAction (id); });
    }
    return menu;
}

juce::PopupMenu PianoRollComponent::colourMenu()
{
    const auto colourItem = [] (int id, int group, bool enabled, bool ticked) {
        juce::PopupMenu::Item item (trArgs ("Colour {0}", { juce::String (group + 1) }));
        item.itemID = id;
        item.isEnabled = enabled;
        item.isTicked = ticked;
        item.colour = noteGroupColour (group, 0.9f, 0.968f);
        return item;
    };
    const auto visible = visibleNoteIndexes();
    const bool some = ! selectedNotes.empty();
    juce::PopupMenu menu, colourSelected, selectBy;
    menu.addSectionHeader (tr ("Colour for new notes"));
    for (int g = 0; g < 16; ++g)
    {
        menu.addItem (colourItem (g + 1, g, true, g == colourSwatch.group));
        colourSelected.addItem (colourItem (2001 + g, g, true, false));
        selectBy.addItem (colourItem (3001 + g, g, ! notetools::selectByColour (pattern(), visible, g).empty(), false));
    }
    menu.addSeparator();
    menu.addItem (1000, tr ("Colour the selected notes with it") + "\tAlt+C", some);
    menu.addSubMenu (tr ("Colour the selected notes"), colourSelected, some);
    menu.addSubMenu (tr ("Select by colour") + "\tShift+C", selectBy);
    return menu;
}

void PianoRollComponent::showColourMenu()
{
    colourMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&colourSwatch), [safe = Safe (this)] (int id) {
        if (auto* roll = safe.getComponent())
            roll->colourMenuChosen (id);
    });
}

void PianoRollComponent::colourMenuChosen (int id)
{
    if (id >= 1 && id <= 16)
    {
        colourSwatch.group = id - 1;
        colourSwatch.repaint();
    }
    else if (id == 1000)
        colourSelection (colourSwatch.group);
    else if (id >= 2001 && id <= 2016)
        colourSelection (id - 2001);
    else if (id >= 3001 && id <= 3016)
        selectByColour (id - 3001);
}
} // namespace kelv
