#include "engine/AudioEngine.h"
#include "tests/ui/channeldeck/DeckFixture.h"
#include "ui/channeldeck/ChannelDeckComponent.h"
#include "ui/channeldeck/RackOptions.h"
#include "ui/notetools/NoteProperties.h"
#include "model/edit/PatternOps.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include "ui/theme/MenuKey.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace decktest;

//==============================================================================
TEST_F (Deck, SizeFollowsStepsRowsAndTheVisibleWidth)
{
    EXPECT_EQ (deck.stepCount(), 16);
    EXPECT_EQ (deck.extraSteps, (900 - 296) / 22 - 16);
    EXPECT_EQ (deck.getWidth(), (16 + deck.extraSteps) * 22 + 296);
    EXPECT_EQ (deck.getHeight(), 5 * 30 + 38);

    edit ([] (Song& s) { s.patterns[0].length = 122880 * 2; });
    deck.refreshFilter();
    EXPECT_EQ (deck.stepCount(), 512);
    EXPECT_EQ (deck.shownStepCount(), 512);

    edit ([] (Song& s) { s.patterns[0].length = 1; });
    deck.refreshFilter();
    EXPECT_EQ (deck.stepCount(), 16);

    edit ([] (Song& s) { s.patterns.clear(); });
    deck.refreshFilter();
    EXPECT_EQ (deck.stepCount(), 16);
    const auto image = deck.createComponentSnapshot (deck.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (400, 20), theme::boxFill); // only the background
}

TEST_F (Deck, FilterValuesAndGroupsNamedLikeTheBuiltInFilters)
{
    edit ([] (Song& s) {
        s.channelGroups = { "Drums", "Audio clips", "Unsorted" };
        s.channels[0].group = 0;
        s.channels[1].group = 1;
        s.channels[2].group = 2;
        s.channels[3].instrument = 6; // an audio-clip channel
    });
    struct Case
    {
        int set, expected;
    };
    for (const auto c : { Case { 5, -1 }, Case { -2, -2 }, Case { -7, -1 }, Case { 1, 1 }, Case { -3, -3 }, Case { 3, -1 } })
    {
        deck.setFilter (c.set);
        EXPECT_EQ (deck.filterGroup, c.expected) << c.set;
    }

    const auto shown = [&] (int group) {
        std::vector<int> result;
        for (int i = 0; i < 5; ++i)
            if (channelMatchesFilter (song(), i, group))
                result.push_back (i);
        return result;
    };
    EXPECT_EQ (shown (-1), (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (shown (0), (std::vector<int> { 0 }));
    EXPECT_EQ (shown (-2), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (shown (-3), (std::vector<int> { 2, 4 }));

    deck.setFilter (-3);
    EXPECT_EQ (deck.filterName(), "Unsorted");
    EXPECT_EQ (deck.visibleRowCount(), 2);
    EXPECT_EQ (deck.rowTop (4), 4 + 30);
    EXPECT_EQ (deck.rowAt (4 + 30 + 5), 4);
    EXPECT_EQ (deck.rowAt (4 + 60 + 5), 5); // the add-channel row
    deck.setFilter (0);
    EXPECT_EQ (deck.filterName(), "Drums");
}

TEST_F (Deck, GraphLaneOpensUnderTheFocusedChannel)
{
    engine.setChannelSelection ({ 2 }, 2);
    deck.toggleGraphEditor();
    const int top = deck.rowTop (2);
    int channel = -1;
    EXPECT_EQ (deck.hitTest (400, top + 80, channel), Area::Lane);
    EXPECT_EQ (channel, 2);
    EXPECT_EQ (deck.hitTest (100, top + 80, channel), Area::LaneChooser);
    EXPECT_EQ (deck.rowTop (3), top + 102);
    EXPECT_EQ (deck.rowAt (top + 102 + 5), 3);
    EXPECT_EQ (deck.getHeight(), 5 * 30 + 72 + 38);
}

TEST_F (Deck, HitTestOfTheLeftColumnPinnedWhileScrolled)
{
    struct Case
    {
        int x;
        Area area;
    };
    const int y = deck.rowTop (1) + 15;
    for (const auto& c : { Case { 5, Area::Mute }, Case { 30, Area::Pan }, Case { 60, Area::Volume }, Case { 90, Area::Insert },
                           Case { 200, Area::Name }, Case { 275, Area::Select }, Case { 300, Area::Step } })
    {
        int channel = -1;
        EXPECT_EQ (deck.hitTest (c.x, y, channel), c.area) << c.x;
        EXPECT_EQ (channel, 1);
    }
    int channel = -1;
    EXPECT_EQ (deck.hitTest (150, deck.rowTop (5) + 10, channel), Area::AddChannel);
    EXPECT_EQ (deck.hitTest (500, deck.rowTop (5) + 10, channel), Area::None);

    deck.setTopLeftPosition (-500, 0);
    EXPECT_EQ (deck.scrollX, 500);
    EXPECT_EQ (deck.hitTest (505, y, channel), Area::Mute);
    EXPECT_EQ (deck.hitTest (700, y, channel), Area::Name);
    EXPECT_EQ (deck.hitTest (800, y, channel), Area::Step);
}

//==============================================================================
TEST_F (Deck, StepPaintingGestures)
{
    // Press an unlit cell and drag over three cells: each is lit, one undo step each.
    press (stepPoint (1, 0), leftButton);
    dragTo (stepPoint (1, 0) + juce::Point<float> (5, 0), leftButton); // same cell: nothing more
    dragTo (stepPoint (1, 1), leftButton);
    dragTo (stepPoint (1, 2), leftButton);
    release (stepPoint (1, 2), leftButton);
    EXPECT_TRUE (pattern().hasStepNote (1, 0));
    EXPECT_TRUE (pattern().hasStepNote (1, 1));
    EXPECT_TRUE (pattern().hasStepNote (1, 2));
    EXPECT_EQ (undoSteps(), 3);
    EXPECT_EQ (deck.paintMode, 0);

    // Starting on a lit cell clears the lit ones it crosses and leaves unlit ones alone.
    press (stepPoint (1, 1), leftButton);
    dragTo (stepPoint (1, 2), leftButton);
    dragTo (stepPoint (1, 3), leftButton);
    release (stepPoint (1, 3), leftButton);
    EXPECT_TRUE (pattern().hasStepNote (1, 0));
    EXPECT_FALSE (pattern().hasStepNote (1, 1));
    EXPECT_FALSE (pattern().hasStepNote (1, 2));
    EXPECT_FALSE (pattern().hasStepNote (1, 3));

    // The right button erases.
    click (stepPoint (1, 0), rightButton);
    EXPECT_FALSE (pattern().hasStepNote (1, 0));
    click (stepPoint (1, 5), rightButton);
    EXPECT_FALSE (pattern().hasStepNote (1, 5));
}

TEST_F (Deck, MutedRemovalKeepsTheNoteAndItsProperties)
{
    rackoptions::setMuteRemovedSteps (true);
    click (stepPoint (0, 4), leftButton);
    edit ([] (Song& s) { s.patterns[0].notes[0].velocity = 0.3f; });
    click (stepPoint (0, 4), leftButton);
    ASSERT_EQ (pattern().notes.size(), 1u);
    EXPECT_TRUE (pattern().notes[0].muted);
    click (stepPoint (0, 4), leftButton);
    rackoptions::setMuteRemovedSteps (false);
    ASSERT_EQ (pattern().notes.size(), 1u);
    EXPECT_FALSE (pattern().notes[0].muted);
    EXPECT_FLOAT_EQ (pattern().notes[0].velocity, 0.3f);
}

TEST_F (Deck, StepsAfterThePatternEndLengthenAnExplicitLength)
{
    EXPECT_GT (deck.shownStepCount(), 20);
    click (stepPoint (0, 20), leftButton);
    EXPECT_TRUE (pattern().hasStepNote (0, 20));
    EXPECT_EQ (pattern().length, 7680);

    edit ([] (Song& s) { s.patterns[0].length = 0; });
    click (stepPoint (0, 21), leftButton);
    EXPECT_EQ (pattern().length, 0);

    EXPECT_EQ (Pattern::extendLengthToStep (3840, 15, 240, 3840), 3840);
    EXPECT_EQ (Pattern::extendLengthToStep (3840, 16, 240, 3840), 7680);
    EXPECT_EQ (Pattern::extendLengthToStep (3840, -1, 240, 3840), 3840);
    EXPECT_EQ (Pattern::extendLengthToStep (3840, 40, 240, 0), 3840);
}

TEST_F (Deck, ClickOnALoopRepeatEditsTheStepItRepeats)
{
    edit ([] (Song& s) {
        s.patterns[0].loopOn = true;
        s.patterns[0].loopMode = 2;
        s.patterns[0].setChannelLoop (2, 3);
    });
    EXPECT_EQ (deck.loopSteps (2), 3);
    click (stepPoint (2, 7), leftButton);
    EXPECT_TRUE (pattern().hasStepNote (2, 1));
    EXPECT_FALSE (pattern().hasStepNote (2, 7));
}

TEST_F (Deck, AudioClipRowsAndMiniRollsTakeNoSteps)
{
    edit ([] (Song& s) {
        s.channels[3].instrument = 6;
        Note n;
        n.channel = 4;
        n.key = 64;
        n.length = 960;
        s.patterns[0].notes.push_back (n);
    });
    int opened = 0;
    deck.onOpenPianoRoll = [&] { ++opened; };
    const int before = undoSteps();
    click (stepPoint (3, 2), leftButton);
    click (stepPoint (4, 6), rightButton);
    EXPECT_EQ (undoSteps(), before);
    EXPECT_EQ (pattern().notes.size(), 1u);
    EXPECT_EQ (opened, 0);

    click (stepPoint (4, 6), leftButton);
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (engine.getFocusedChannel(), 4);
    EXPECT_EQ (engine.getSelectedChannels(), std::vector<int> { 4 });
    EXPECT_EQ (undoSteps(), before);
}

//==============================================================================
TEST_F (Deck, GraphLaneRampAndReset)
{
    edit ([] (Song& s) {
        for (int step : { 0, 1, 2, 4 })
            s.patterns[0].addStepNotes (1, { step }, 0.78f);
        s.patterns[0].sortNotes();
    });
    engine.setChannelSelection ({ 1 }, 1);
    deck.toggleGraphEditor();
    const int b = deck.laneRect().getY() + 66;
    const auto laneX = [&] (int step) { return (float) (deck.stepRect (1, step).getCentreX()); };

    press ({ laneX (0), (float) b }, rightButton);
    dragTo ({ laneX (4), (float) b - 60.0f }, rightButton);
    release ({ laneX (4), (float) b - 60.0f }, rightButton);
    const auto velocityAt = [&] (int step) {
        return pattern().notes[(size_t) pattern().notesOnStep (1, step).front()].velocity;
    };
    EXPECT_FLOAT_EQ (velocityAt (0), 0.0f);
    EXPECT_FLOAT_EQ (velocityAt (1), 0.25f);
    EXPECT_FLOAT_EQ (velocityAt (2), 0.5f);
    EXPECT_FLOAT_EQ (velocityAt (4), 1.0f);

    // Choose the pan lane, set a value, then Alt+click puts it back to the centre.
    const int chooserTop = deck.laneRect().getY();
    click ({ 12.0f + 88.0f + 20.0f, (float) chooserTop + 15.0f }, leftButton);
    EXPECT_EQ (deck.graphLane, 1);
    click ({ laneX (2), (float) b - 60.0f }, leftButton);
    EXPECT_FLOAT_EQ (pattern().notes[(size_t) pattern().notesOnStep (1, 2).front()].pan, 1.0f);
    click ({ laneX (2), (float) b - 10.0f }, altLeft);
    EXPECT_FLOAT_EQ (pattern().notes[(size_t) pattern().notesOnStep (1, 2).front()].pan, 0.0f);
}

TEST (NoteProperties, ScalesAndDefaults)
{
    Note n;
    n.pan = -1.0f;
    n.finePitch = 60.0f;
    EXPECT_FLOAT_EQ (noteProperty (n, NoteProperty::pan), 0.0f);
    EXPECT_FLOAT_EQ (noteProperty (n, NoteProperty::finePitch), 0.75f);
    setNoteProperty (n, NoteProperty::finePitch, 2.0f);
    EXPECT_FLOAT_EQ (n.finePitch, 120.0f);
    EXPECT_FLOAT_EQ (notePropertyDefault (NoteProperty::velocity), 0.78f);
    EXPECT_FLOAT_EQ (notePropertyDefault (NoteProperty::modY), 0.5f);
    EXPECT_FLOAT_EQ (notePropertyDefault ((NoteProperty) 6), 0.0f);
    EXPECT_TRUE (isBipolarNoteProperty (NoteProperty::pan));
    EXPECT_FALSE (isBipolarNoteProperty (NoteProperty::release));
}

//==============================================================================
TEST_F (Deck, RowControlsDragResetMenuAndWheel)
{
    const int top = deck.rowTop (2);
    const juce::Point<float> pan (40.0f, (float) top + 15.0f), volume (68.0f, (float) top + 15.0f),
        insert (96.0f, (float) top + 15.0f);

    edit ([] (Song& s) { s.channels[2].pan = 0.6f; });
    click (pan, altLeft);
    EXPECT_FLOAT_EQ (song().channels[2].pan, 0.0f);

    // A vertical drag on the volume knob raises the volume; the hint over another row's pan knob
    // describes the dragged volume knob.
    press (volume, leftButton);
    dragTo (volume - juce::Point<float> (0.0f, 30.0f), leftButton);
    EXPECT_GT (song().channels[2].volume, 0.78f);
    const auto hint = deck.getHint ({ 40, deck.rowTop (0) + 15 });
    EXPECT_TRUE (hint.text.startsWith ("Hat - Volume")) << hint.text;
    release (volume - juce::Point<float> (0.0f, 30.0f), leftButton);
    EXPECT_EQ (deck.knobDragRegion, Area::None);

    const auto spec = deck.specFor (Area::Insert, 2);
    EXPECT_EQ (spec.fromText ("Master"), std::optional<double> (0.0));
    EXPECT_EQ (spec.fromText ("m"), std::optional<double> (0.0));
    EXPECT_EQ (spec.fromText ("Insert 12"), std::optional<double> (12.0));
    EXPECT_EQ (spec.fromText ("x"), std::nullopt);
    EXPECT_EQ (spec.toText (0.0), "Master");
    EXPECT_EQ (spec.toText (3.0), "Insert 3");

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.234375f; // one notch
    ui::lastScrollTime = 0.0;
    const int insertBefore = song().channels[2].mixer;
    deck.mouseWheelMove (mouse (insert), wheel);
    EXPECT_EQ (song().channels[2].mixer, insertBefore + 1);

    deck.setValue (Area::Insert, 2, 4.4);
    EXPECT_EQ (song().channels[2].mixer, 4);
    const int before = undoSteps();
    deck.setValue (Area::Insert, 2, 3.6);
    EXPECT_EQ (undoSteps(), before);

    const auto menu = deck.makeValueMenu (Area::Insert, 2);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_TRUE (texts.contains ("Next free insert"));
    EXPECT_FALSE (texts.contains ("Show this insert in the Mixer"));
}

TEST_F (Deck, NameButtonClickAuditionAndDragReorder)
{
    std::vector<std::tuple<int, int, bool>> sent;
    deck.audition.send = [&] (int channel, int key, float, bool on) { sent.emplace_back (channel, key, on); };
    const auto name = [&] (int channel) { return juce::Point<float> (200.0f, (float) deck.rowTop (channel) + 15.0f); };

    press (name (1), ctrlLeft);
    EXPECT_EQ (engine.getFocusedChannel(), 1);
    EXPECT_EQ (sent.size(), 1u);
    release (name (1), ctrlLeft);
    EXPECT_EQ (sent, (std::vector<std::tuple<int, int, bool>> { { 1, 60, true }, { 1, 60, false } }));
    EXPECT_EQ (deck.lastEditorChannel, -1); // no editor

    click (name (1), leftButton);
    EXPECT_EQ (deck.lastEditorChannel, 1);

    // A drag of three rows moves the channel down three places, one row at a time.
    press (name (0), leftButton);
    dragTo (name (0) + juce::Point<float> (0.0f, 2.0f), leftButton);
    EXPECT_EQ (song().channels[0].name, "Kick");
    dragTo (name (3), leftButton);
    release (name (3), leftButton);
    EXPECT_EQ (song().channels[3].name, "Kick");
    EXPECT_EQ (song().channels[0].name, "Snare");
    EXPECT_EQ (engine.getFocusedChannel(), 3);
}

TEST_F (Deck, SelectLightsClickRangeAndDrags)
{
    const auto light = [&] (int channel) { return juce::Point<float> (275.0f, (float) deck.rowTop (channel) + 15.0f); };
    click (light (3), leftButton);
    EXPECT_EQ (engine.getSelectedChannels(), std::vector<int> { 3 });
    click (light (1), shiftLeft);
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (deck.anchorChannel, 3);
    click (light (4), ctrlLeft);
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 1, 2, 3, 4 }));

    // A left drag replaces the selection; a right drag adds to the one at the press.
    press (light (0), leftButton);
    dragTo (light (1), leftButton);
    release (light (1), leftButton);
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 0, 1 }));
    press (light (3), rightButton);
    dragTo (light (4), rightButton);
    release (light (4), rightButton);
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 0, 1, 3, 4 }));

    deck.mouseDoubleClick (mouse (light (2), leftButton));
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 0, 1, 2, 3, 4 }));
}

//==============================================================================
TEST_F (Deck, MovingSelectedChannels)
{
    deck.setSelection ({ 2, 3 }, 2);
    EXPECT_TRUE (deck.moveSelected (1));
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 3, 4 }));
    EXPECT_EQ (song().channels[2].name, "Bass");
    const int steps = undoSteps();
    EXPECT_FALSE (deck.moveSelected (1));
    EXPECT_EQ (song().channels[2].name, "Bass");
    EXPECT_EQ (undoSteps(), steps + 1); // recorded even when nothing moved

    deck.setSelection ({ 0, 3 }, 0);
    EXPECT_FALSE (deck.moveSelected (-1));

    deck.setSelection ({ 1, 2 }, 1);
    EXPECT_TRUE (deck.moveSelected (-5));
    EXPECT_EQ (song().channels[2].name, "Kick");
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 0, 1 }));

    engine.setChannelSelection ({ 4 }, 4);
    deck.moveCurrent (1, false);
    EXPECT_EQ (engine.getFocusedChannel(), 4);
}

TEST_F (Deck, CloneDeleteMuteAndSolo)
{
    deck.setSelection ({ 0, 2 }, 0);
    deck.cloneSelected();
    ASSERT_EQ (song().channels.size(), 7u);
    EXPECT_EQ (song().channels[1].name, "Kick #2");
    EXPECT_EQ (song().channels[4].name, "Hat #2");
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 1, 4 }));
    deck.setSelection ({ 0 }, 0);
    deck.cloneSelected();
    EXPECT_EQ (song().channels[1].name, "Kick #3");

    deck.selectAll();
    deck.deleteSelected();
    EXPECT_EQ (song().channels.size(), 8u);
    deck.setSelection ({ 6, 7 }, 6);
    deck.deleteSelected();
    EXPECT_EQ (song().channels.size(), 6u);
    EXPECT_EQ (engine.getSelectedChannels(), std::vector<int> { 5 });

    edit ([] (Song& s) {
        s.channels[1].muted = true;
        s.channels[3].soloLock = true;
        s.channels[3].muted = false;
    });
    deck.solo (1);
    EXPECT_FALSE (song().channels[1].muted);
    EXPECT_TRUE (song().channels[0].muted);
    EXPECT_FALSE (song().channels[3].muted);
    deck.solo (1);
    for (const auto& c : song().channels)
        EXPECT_FALSE (c.muted) << c.name;

    const int before = undoSteps();
    deck.toggleMute (99);
    EXPECT_EQ (undoSteps(), before);
    click ({ 12.0f, (float) deck.rowTop (2) + 15.0f }, leftButton);
    EXPECT_TRUE (song().channels[2].muted);
}

TEST_F (Deck, SortingByColourAndByInsert)
{
    edit ([] (Song& s) {
        s.channels[0].colour = 0xffff8000; // orange
        s.channels[1].colour = 0xff808080; // grey
        s.channels[2].colour = 0xffff0000; // pure red
        s.channels[3].colour = 0;
        s.channels[4].colour = juce::Colour::fromHSV (350.0f / 360.0f, 1.0f, 1.0f, 1.0f).getARGB();
    });
    deck.sortChannels (ChannelSort::byColour);
    std::vector<std::string> names;
    for (const auto& c : song().channels)
        names.push_back (c.name);
    EXPECT_EQ (names, (std::vector<std::string> { "Bass", "Hat", "Kick", "Snare", "Clap" }));
    EXPECT_EQ (engine.getSelectedChannels(), std::vector<int> { 0 });
}

//==============================================================================
TEST_F (Deck, HintsByArea)
{
    edit ([] (Song& s) {
        s.channels[1].instrument = 5;
        s.channels[1].receiveFrom = "Kick";
    });
    const int y = deck.rowTop (1) + 15;
    const auto nameHint = deck.getHint ({ 200, y });
    EXPECT_TRUE (nameHint.text.startsWith ("Snare - [LMB] open/close the editor"));
    EXPECT_TRUE (nameHint.text.contains ("(pitch: [RMB]"));
    EXPECT_TRUE (nameHint.text.endsWith ("(locked: receives the notes of Kick)"));
    EXPECT_EQ (nameHint.value, "Sampler");
    EXPECT_TRUE (nameHint.hasMenu);

    const auto volume = deck.getHint ({ 60, y });
    EXPECT_TRUE (volume.automatable);
    EXPECT_EQ (volume.value, "78%");
    EXPECT_FALSE (deck.getHint ({ 90, y }).automatable);

    deck.mouseMove (mouse (stepPoint (1, 20)));
    const auto after = deck.getHint (stepPoint (1, 20).toInt());
    EXPECT_TRUE (after.text.contains ("After the pattern's end")) << after.text;
    EXPECT_EQ (after.value.toStdString(), formatPosition (20 * 240, 4));
    EXPECT_EQ (deck.getHint ({ 150, deck.rowTop (5) + 10 }).text, "Add a channel (or drop audio files on the rack)");
    EXPECT_TRUE (deck.getHint ({ 500, deck.rowTop (5) + 10 }).isEmpty());
}

TEST_F (Deck, AddChannelTakesTheFilterGroupAndSelectsIt)
{
    edit ([] (Song& s) { s.channelGroups = { "Drums" }; });
    deck.setFilter (0);
    const int added = deck.addChannel (channelNamed ("Lead"), true, -1);
    EXPECT_EQ (added, 5);
    EXPECT_EQ (song().channels[5].group, 0);
    EXPECT_EQ (engine.getFocusedChannel(), 5);
    EXPECT_EQ (deck.visibleRowCount(), 1);
}

//==============================================================================
TEST_F (Deck, PaintsRowsStepsLaneAndMiniRoll)
{
    edit ([] (Song& s) {
        s.channels[0].colour = 0xff3d8bff;
        s.channels[1].icon = 5;
        s.channels[2].muted = true;
        s.channels[3].receiveFrom = "Kick";
        s.channels[4].name = "A channel with a very long name that does not fit";
        s.patterns[0].addStepNotes (0, { 0, 4, 8, 12 }, 0.78f);
        s.patterns[0].addStepNotes (1, { 4, 12 }, 0.78f);
        s.patterns[0].addNotes (4, { { { 0, 2, 60 } }, { { 2, 1, 63 } }, { { 4, 4, 67 } }, { { 10, 2, 55 } } });
        s.patterns[0].sortNotes();
    });
    engine.setChannelSelection ({ 0, 1 }, 1);
    deck.toggleGraphEditor();
    deck.setHover (Area::Step, 0, 2);
    const auto image = deck.createComponentSnapshot (deck.getLocalBounds());
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("KELV_SNAPSHOT_DIR", {}); folder.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (folder).getChildFile ("channel-deck.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // A lit step of channel 0 shows its readable colour; an unlit one its step group colour.
    const auto lit = image.getPixelAt (deck.stepRect (0, 4).getCentreX(), deck.stepRect (0, 4).getCentreY());
    const auto unlit = image.getPixelAt (deck.stepRect (0, 5).getCentreX(), deck.stepRect (0, 5).getCentreY());
    EXPECT_NE (lit, unlit);
    EXPECT_GT (lit.getBlue(), lit.getRed());
    // The lane shows the focused channel's velocity bars in the accent.
    const auto bar = image.getPixelAt (deck.stepRect (1, 4).getCentreX(), deck.laneRect().getY() + 50);
    EXPECT_GT (bar.getRed(), 150);
    // The mini roll's background is the dark panel colour.
    const auto roll = image.getPixelAt (deck.stepRect (4, 14).getCentreX(), deck.rowTop (4) + 25);
    EXPECT_EQ (roll, theme::background);
}

//==============================================================================
namespace
{
juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    return texts;
}
} // namespace

TEST_F (Deck, FilterMenuAndGroupEdits)
{
    edit ([] (Song& s) {
        s.channelGroups = { "Drums", "Audio clips", "Keys" };
        s.channels[0].group = 0;
        s.channels[1].group = 1;
        s.channels[2].group = 2;
    });
    const auto menu = deck.makeFilterMenu();
    const auto texts = menuTexts (menu);
    EXPECT_TRUE (texts.contains ("Drums"));
    EXPECT_TRUE (texts.contains ("Keys"));
    EXPECT_EQ (texts.indexOf ("Audio clips", false, texts.indexOf ("Audio clips") + 1), -1); // only the special item
    EXPECT_TRUE (texts.contains ("Group selected...\tAlt+G"));
    const auto* moveTo = test::findSubMenu (menu, "Move selected channels to");
    ASSERT_NE (moveTo, nullptr);
    EXPECT_EQ (menuTexts (*moveTo), (juce::StringArray { "(no group)", "Drums", "Audio clips", "Keys" }));

    deck.setSelection ({ 3, 4 }, 3);
    const int before = undoSteps();
    deck.createGroup ("Leads");
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (song().channelGroups.back(), "Leads");
    EXPECT_EQ (deck.filterGroup, 3);
    EXPECT_EQ (deck.visibleRowCount(), 2);
    EXPECT_EQ (deck.filterName(), "Leads");

    deck.renameGroup (3, "Lines");
    EXPECT_EQ (song().channelGroups[3], "Lines");
    deck.renameGroup (9, "Stale"); // an index that no longer exists changes nothing
    EXPECT_EQ (song().channelGroups.size(), 4u);

    // Deleting group 0 of four: its channels lose their group, later groups drop by one.
    deck.setFilter (0);
    deck.deleteGroup (0);
    EXPECT_EQ (deck.filterGroup, -1);
    EXPECT_EQ (song().channelGroups, (std::vector<std::string> { "Audio clips", "Keys", "Lines" }));
    EXPECT_EQ (song().channels[0].group, -1);
    EXPECT_EQ (song().channels[1].group, 0);
    EXPECT_EQ (song().channels[2].group, 1);
    EXPECT_EQ (song().channels[3].group, 2);

    deck.setSelection ({ 0 }, 0);
    deck.moveSelectedToGroup (7);
    EXPECT_EQ (song().channels[0].group, -1);
    deck.moveSelectedToGroup (1);
    EXPECT_EQ (song().channels[0].group, 1);
}

TEST_F (Deck, LoopPointsFromMenusGesturesAndWheel)
{
    // A non-zero loop point switches looping on in advanced looping; 0 does not.
    deck.setLoopPoint (0, 0);
    EXPECT_FALSE (pattern().loopOn);
    edit ([] (Song& s) {
        Note n;
        n.channel = 1;
        n.position = 960;
        n.length = 41; // last tick 1000
        s.patterns[0].notes.push_back (n);
    });
    deck.setLoopPoint (1, 998);
    EXPECT_EQ (pattern().channelLoopCode (1), 8);
    EXPECT_TRUE (pattern().loopOn);
    EXPECT_EQ (pattern().loopMode, 3);
    deck.setLoopPoint (2, 998);
    EXPECT_EQ (pattern().channelLoopCode (2), 4);
    edit ([] (Song& s) { s.beatsPerBar = 3; });
    deck.setLoopPoint (3, 997);
    EXPECT_EQ (pattern().channelLoopCode (3), 12);
    edit ([] (Song& s) { s.beatsPerBar = 4; });

    EXPECT_TRUE (deck.hasLoopColumn());
    deck.refreshFilter();
    const int right = deck.visibleRight();
    const auto box = [&] (int channel) { return juce::Point<float> ((float) right - 20.0f, (float) deck.rowTop (channel) + 15.0f); };
    int channel = -1;
    EXPECT_EQ (deck.hitTest ((int) box (2).x, (int) box (2).y, channel), Area::LoopBox);

    // Dragging 12 px up from a box showing 4 sets 6; far down stops at 1, far up at the step count.
    press (box (2), leftButton);
    dragTo (box (2) - juce::Point<float> (0.0f, 12.0f), leftButton);
    EXPECT_EQ (pattern().channelLoopCode (2), 6);
    dragTo (box (2) + juce::Point<float> (0.0f, 300.0f), leftButton);
    EXPECT_EQ (pattern().channelLoopCode (2), 1);
    dragTo (box (2) - juce::Point<float> (0.0f, 900.0f), leftButton);
    EXPECT_EQ (pattern().channelLoopCode (2), deck.stepCount());
    release (box (2), leftButton);
    EXPECT_EQ (deck.loopDragChannel, -1);

    // The wheel on a box showing "..." starts from the pattern's steps.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.234375f;
    deck.mouseWheelMove (mouse (box (4)), wheel);
    EXPECT_EQ (pattern().channelLoopCode (4), 15);

    deck.mouseDoubleClick (mouse (box (4), leftButton));
    EXPECT_EQ (pattern().channelLoopCode (4), -3);
    const auto hint = deck.getHint (box (4).toInt());
    EXPECT_EQ (hint.value, "Bar");

    const auto pointMenu = menuTexts (deck.makeLoopPointMenu (1));
    EXPECT_TRUE (pointMenu.contains ("Every 8 steps"));
    EXPECT_TRUE (pointMenu.contains ("Set to next bar"));
}

TEST_F (Deck, LoopTypeSwitchesLoopingOn)
{
    const auto texts = menuTexts (deck.makeLoopMenu());
    EXPECT_TRUE (texts.contains ("Looping on"));
    deck.setLoopType (2);
    EXPECT_TRUE (pattern().loopOn);
    EXPECT_EQ (pattern().loopMode, 2);
    EXPECT_TRUE (deck.isLooping());
    deck.toggleLooping();
    EXPECT_FALSE (deck.isLooping());
}

TEST_F (Deck, ClipboardPastesRowsWithTheirGaps)
{
    edit ([] (Song& s) {
        s.channels.push_back (channelNamed ("Lead"));
        auto& p = s.patterns[0];
        p.addStepNotes (1, { 0, 8 }, 0.5f);
        p.addStepNotes (2, { 1 }, 0.6f);
        p.addStepNotes (3, { 2, 6 }, 0.7f);
        p.addStepNotes (4, { 3 }, 0.8f);
        p.setChannelLoop (2, 5);
        p.sortNotes();
    });
    const auto stepsOf = [&] (int channel) {
        std::vector<std::int64_t> positions;
        for (const auto& n : pattern().notes)
            if (n.channel == channel)
                positions.push_back (n.position / 240);
        return positions;
    };

    deck.setSelection ({ 2, 4 }, 2);
    const int before = undoSteps();
    deck.copySelected();
    EXPECT_EQ (undoSteps(), before);
    ASSERT_EQ (rackClipboard.size(), 4u); // channels 2 to 5
    EXPECT_TRUE (rackClipboard[0].copied);
    EXPECT_FALSE (rackClipboard[1].copied);
    EXPECT_TRUE (rackClipboard[2].copied);

    // Pasting at channel 1 replaces channels 1 and 3 and leaves channel 2 alone.
    deck.setSelection ({ 1 }, 1);
    deck.pasteSelected();
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (stepsOf (1), (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ (stepsOf (2), (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ (stepsOf (3), (std::vector<std::int64_t> { 3 }));
    EXPECT_EQ (pattern().channelLoopCode (1), 5);

    // At channel 4 only channel 4 is filled: channel 6 does not exist.
    deck.setSelection ({ 4 }, 4);
    deck.pasteSelected();
    EXPECT_EQ (stepsOf (4), (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ (stepsOf (5), (std::vector<std::int64_t> {}));

    // Cut of channels without notes replaces the clipboard and records nothing.
    deck.setSelection ({ 5 }, 5);
    const int steps = undoSteps();
    deck.cutSelected();
    EXPECT_EQ (undoSteps(), steps);
    ASSERT_EQ (rackClipboard.size(), 1u);
    EXPECT_TRUE (rackClipboard[0].notes.empty());
    deck.setSelection ({ 3 }, 3);
    deck.cutSelected();
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_TRUE (stepsOf (3).empty());
    rackClipboard.clear();
}

TEST_F (Deck, FillAndRotateSelectedRows)
{
    edit ([] (Song& s) {
        s.channels[2].instrument = 6;
        s.patterns[0].addStepNotes (0, { 4 }, 0.5f);
        Note late;
        late.channel = 1;
        late.position = 3610;
        s.patterns[0].notes.push_back (late);
        late.position = 3840;
        s.patterns[0].notes.push_back (late);
        s.patterns[0].addStepNotes (1, { 15 }, 0.5f);
        s.patterns[0].sortNotes();
    });
    deck.setSelection ({ 0, 2 }, 0);
    deck.fillSelected (4);
    EXPECT_EQ (pattern().notesOnStep (0, 4).size(), 1u);
    for (int step : { 0, 8, 12 })
        EXPECT_TRUE (pattern().hasStepNote (0, step)) << step;
    EXPECT_TRUE (pattern().channelNoteIndexes (2).empty());

    deck.setSelection ({ 1 }, 1);
    deck.rotateSelected (1);
    std::vector<std::int64_t> positions;
    for (const int i : pattern().channelNoteIndexes (1))
        positions.push_back (pattern().notes[(size_t) i].position);
    std::sort (positions.begin(), positions.end());
    EXPECT_EQ (positions, (std::vector<std::int64_t> { 0, 10, 3840 }));
    deck.rotateSelected (-1);
    EXPECT_TRUE (pattern().hasStepNote (1, 15));
}

TEST_F (Deck, RefreshKeepsTheKnobCacheAndRebuildsItWhenChannelsChange)
{
    deck.changeListenerCallback (&engine);
    ASSERT_EQ (deck.knobCache.size(), 5u);
    edit ([] (Song& s) { s.channels[3].volume = 0.25f; });
    deck.changeListenerCallback (&engine.liveEditBroadcaster);
    EXPECT_FLOAT_EQ (deck.knobCache[3].volume, 0.25f);

    edit ([] (Song& s) { s.channels.push_back (channelNamed ("Pad")); });
    deck.changeListenerCallback (&engine.liveEditBroadcaster);
    EXPECT_EQ (deck.knobCache.size(), 6u);
    EXPECT_EQ (deck.getHeight(), 6 * 30 + 38);

    // Not playing: no play step, and the timer leaves it so.
    deck.timerCallback();
    EXPECT_EQ (deck.playStep, -1);
}

TEST_F (Deck, ChannelMenuItemsRunTheirActions)
{
    edit ([] (Song& s) {
        s.patterns[0].addStepNotes (2, { 0, 4 }, 0.5f);
        s.patterns[0].addStepNotes (3, { 1 }, 0.5f);
        s.patterns[0].sortNotes();
    });
    engine.setChannelSelection ({ 2 }, 2);
    const auto pick = [&] (const juce::String& text) {
        const auto menu = deck.buildChannelMenu (2);
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (theme::splitMenuKey (it.getItem().text.upToFirstOccurrenceOf ("\t", false, false)).text == text)
            {
                EXPECT_TRUE (it.getItem().isEnabled) << text;
                if (it.getItem().action)
                    it.getItem().action();
                return true;
            }
        return false;
    };

    // The second column begins with "Cut".
    const auto menu = deck.buildChannelMenu (2);
    bool afterBreak = false;
    juce::String firstOfSecondColumn;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (afterBreak && firstOfSecondColumn.isEmpty() && it.getItem().text.isNotEmpty())
            firstOfSecondColumn = it.getItem().text;
        if (it.getItem().shouldBreakAfter)
            afterBreak = true;
    }
    EXPECT_EQ (firstOfSecondColumn, "Cu&t\tCtrl+X"); // key letter t marked

    ASSERT_TRUE (pick ("Lock active/mute state"));
    EXPECT_TRUE (song().channels[2].soloLock);
    ASSERT_TRUE (pick ("Cut itself"));
    EXPECT_EQ (song().channels[2].cut, 2 + 1000);
    EXPECT_EQ (song().channels[2].cutBy, 2 + 1000);
    ASSERT_TRUE (pick ("Random color"));
    EXPECT_NE (song().channels[2].colour, 0u);
    ASSERT_TRUE (pick ("Clear notes in this pattern"));
    EXPECT_TRUE (pattern().channelNoteIndexes (2).empty());
    EXPECT_FALSE (pattern().channelNoteIndexes (3).empty());
    ASSERT_TRUE (pick ("Graph editor"));
    EXPECT_TRUE (deck.graphEditorOpen);

    // Renaming changes only the name and colour.
    const auto mixer = song().channels[3].mixer;
    deck.renameTo (3, juce::String::fromUTF8 ("Cl\xc3\xa4p"), 0xff112233u);
    EXPECT_EQ (song().channels[3].name, "Cl\xc3\xa4p");
    EXPECT_EQ (song().channels[3].colour, 0xff112233u);
    EXPECT_EQ (song().channels[3].mixer, mixer);
    EXPECT_FALSE (pattern().channelNoteIndexes (3).empty());

    // Removing the channel while the menu is open: its actions do nothing.
    const auto stale = deck.buildChannelMenu (4);
    edit ([] (Song& s) { s.channels.pop_back(); });
    const int before = undoSteps();
    for (juce::PopupMenu::MenuItemIterator it (stale); it.next();)
        if (it.getItem().text == "Lock active/mute state" && it.getItem().action)
            it.getItem().action();
    EXPECT_EQ (undoSteps(), before);
}

//==============================================================================
TEST (NoteAudition, RetriggerRelease)
{
    std::vector<std::tuple<int, int, float, bool>> sent;
    NoteAudition a;
    a.send = [&] (int c, int k, float v, bool on) { sent.emplace_back (c, k, v, on); };
    a.play (0, 60, 0.8f, 0);
    a.play (0, 60, 0.8f, 0);
    EXPECT_EQ (sent, (std::vector<std::tuple<int, int, float, bool>> { { 0, 60, 0.8f, true }, { 0, 60, 0.0f, false }, { 0, 60, 0.8f, true } }));
    EXPECT_EQ (a.sounding().size(), 1u);

    sent.clear();
    for (const auto& [c, k] : { std::pair { 0, 128 }, std::pair { 0, -1 }, std::pair { -1, 60 } })
        a.play (c, k, 0.5f, 0);
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (a.sounding().size(), 1u);

    a.play (1, 60, 0.5f, 65);
    a.play (1, 62, 0.5f, 66);
    a.play (2, 64, 0.5f, 65);
    sent.clear();
    a.release (65);
    EXPECT_EQ (sent, (std::vector<std::tuple<int, int, float, bool>> { { 1, 60, 0.0f, false }, { 2, 64, 0.0f, false } }));
    EXPECT_EQ (a.sounding().size(), 2u);

    sent.clear();
    a.stopAll();
    EXPECT_EQ (sent.size(), 2u);
    EXPECT_TRUE (a.sounding().empty());
    sent.clear();
    a.stopAll();
    EXPECT_TRUE (sent.empty());
}

TEST (NoteAudition, WithoutSendAndOnDestruction)
{
    int releases = 0;
    {
        NoteAudition a;
        a.play (0, 60, 0.5f, 0);
        EXPECT_EQ (a.sounding().size(), 1u);
        a.stopAll();
        EXPECT_TRUE (a.sounding().empty());
        a.send = [&] (int, int, float, bool on) { releases += on ? 0 : 1; };
        a.play (0, 60, 0.5f, 0);
        a.play (0, 61, 0.5f, 0);
    }
    EXPECT_EQ (releases, 2);
}
} // namespace kelv
