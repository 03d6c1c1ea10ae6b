#include "PianoRollFixture.h"
#include "../widgets/WidgetTestSupport.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"
#include "ui/notetools/DrumNames.h"
#include "ui/notetools/KeyRows.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include "ui/theme/MenuKey.h"

#include <gtest/gtest.h>

namespace kelv
{
TEST (NoteNames, SpellsKeysInEveryStyle)
{
    EXPECT_EQ (noteName (-1, 0, false), "B");
    EXPECT_EQ (noteName (11, 1, false), "H");
    EXPECT_EQ (noteName (10, 1, true), "B");
    EXPECT_EQ (noteName (61, 2, true), "Reb");
    EXPECT_EQ (noteName (3, 7, false), "D#");
    EXPECT_EQ (noteNameWithOctave (60), "C5");
    EXPECT_EQ (noteNameWithOctave (0), "C0");
    EXPECT_EQ (noteNameWithOctave (127), "G10");
    pianorolloptions::setNoteNames (2);
    pianorolloptions::setNoteFlats (true);
    EXPECT_EQ (noteNameWithOctave (61), "Reb5"); // follows the option at the next call
    pianorolloptions::setNoteNames (0);
    pianorolloptions::setNoteFlats (false);
}

TEST (KeyRows, FoldsToTheScaleAndOffsetsByShownRows)
{
    const auto all = KeyRows::build (2, 0, true); // no scale: every key
    EXPECT_EQ (all.rowCount, 128);
    EXPECT_EQ (all.rowOfKey[127], 0);
    EXPECT_EQ (all.keyAtRow[127], 0);

    const auto penta = KeyRows::build (2, 4, true); // major pentatonic on D
    EXPECT_LT (penta.rowCount, 128);
    for (int k = 0; k < 128; ++k)
    {
        const int pc = ((k - 2) % 12 + 12) % 12;
        const bool inScale = pc == 0 || pc == 2 || pc == 4 || pc == 7 || pc == 9;
        EXPECT_EQ (penta.rowOfKey[k] >= 0, inScale) << k;
    }
    // D5 = 62 is shown; 63 is folded away and becomes the next shown key above (64).
    EXPECT_EQ (KeyRows::offsetKey (penta, 63, 0), 64);
    EXPECT_EQ (KeyRows::offsetKey (penta, 62, 1), 64);
    EXPECT_EQ (KeyRows::offsetKey (penta, 62, -1), 59);
}

TEST (StretchNotes, ScalesFromTheStartWithAMinimumLength)
{
    const std::vector<Note> notes { note (960, 480, 60), note (1440, 480, 62) };
    const auto twice = stretchNotes (notes, 960, 1920, 2880, 1);
    EXPECT_EQ (twice[0].position, 960);
    EXPECT_EQ (twice[0].length, 960);
    EXPECT_EQ (twice[1].position, 1920);
    EXPECT_EQ (twice[1].length, 960);
    const auto squeezed = stretchNotes (notes, 960, 1920, 960, 10);
    EXPECT_EQ (squeezed[1].position, 965); // scaled to the 10-tick minimum span
    EXPECT_GE (squeezed[1].length, 10);
}

TEST (GhostNotesFromClips, TakesOtherPatternsUnderTheEarliestUnmutedClip)
{
    Song song = songWithNotes ({ note (0, 240, 60) });
    Pattern other;
    other.notes = { note (0, 960, 48), note (960, 960, 50), note (0, 240, 70, 1) };
    song.patterns.push_back (other);
    Clip muted, reference, overlapping;
    muted.pattern = 0, muted.start = 0, muted.length = 3840, muted.muted = true;
    reference.pattern = 0, reference.start = 3840, reference.length = 3840;
    overlapping.pattern = 1, overlapping.start = 4800, overlapping.length = 3840, overlapping.track = 1;
    song.playlist = { muted, reference, overlapping };

    pianorolloptions::setStretchedClipsLoop (false);
    const auto ghosts = ghostNotesFromClips (song, 0, 0, 2000);
    ASSERT_EQ (ghosts.size(), 2u); // channel 1's note is left out
    EXPECT_EQ (ghosts[0].position, 960);  // 4800 in song time, 960 into the reference clip
    EXPECT_EQ (ghosts[0].key, 48);
    EXPECT_EQ (ghosts[1].position, 1920);
    EXPECT_EQ (ghostNotesFromClips (song, 0, 0, 1).size(), 1u);
    pianorolloptions::setStretchedClipsLoop (true);
}

TEST_F (PianoRollFixture, LayoutPlacesTheGridLaneAndToolbar)
{
    auto& pr = make ({});
    EXPECT_EQ (pr.gridArea(), juce::Rectangle<int> (72, 70, 916, 458));
    EXPECT_EQ (pr.laneArea(), juce::Rectangle<int> (72, 528, 916, 72));
    EXPECT_EQ (pr.vScroll.getBounds(), juce::Rectangle<int> (988, 70, 12, 458));
    EXPECT_EQ (pr.playButton.getBounds(), juce::Rectangle<int> (4, 3, 26, 26));
    EXPECT_FALSE (pr.chordLabel.isVisible()); // the toolbar needs about 1120 px for everything
    pr.setSize (1200, 600);
    EXPECT_TRUE (pr.chordLabel.isVisible());

    // Narrower than the toolbar: the optional controls go from the right, the others shrink.
    pr.setSize (560, 400);
    EXPECT_FALSE (pr.scaleBox.isVisible());
    EXPECT_FALSE (pr.scaleSnapButton.isVisible());
    EXPECT_TRUE (pr.moreButton.isVisible());
    pr.setSize (60, 100);
    EXPECT_EQ (pr.gridArea().getWidth(), 0);
    EXPECT_EQ (pr.gridArea().getHeight(), 0);
    EXPECT_FALSE (pr.createComponentSnapshot (pr.getLocalBounds()).isNull());

    // Equal title bar widths lay nothing out again.
    pr.setSize (1000, 600);
    pr.setTitleBarSpace (100, 50);
    EXPECT_EQ (pr.playButton.getX(), 104);
    pr.playButton.setBounds (0, 0, 1, 1);
    pr.setTitleBarSpace (100, 50);
    EXPECT_EQ (pr.playButton.getX(), 0);
}

TEST_F (PianoRollFixture, KeysAndTicksMapToPixels)
{
    auto& pr = make ({});
    EXPECT_EQ (pr.keyToY (127), 70 - 602);
    EXPECT_EQ (pr.yToKey (pr.keyToY (60)), 60);
    EXPECT_EQ (pr.yToKey (pr.keyToY (60) + 13), 60);
    EXPECT_EQ (pr.yToKey (-100000), 127);
    EXPECT_EQ (pr.yToKey (100000), 0);
    EXPECT_DOUBLE_EQ (pr.tickToX (960), 72 + 96);
    EXPECT_DOUBLE_EQ (pr.xToTick (72 + 96), 960);
    EXPECT_EQ (pr.snapTicks(), 240);
    EXPECT_EQ (pr.scrollExtentTicks(), 3840 + 4 * 3840);

    // Fold to D major pentatonic: the top key stays at the top when it is in the scale.
    pr.scrollY = pr.rowForKey (98) * pr.keyHeight; // D8 at the top
    pr.scaleBox.setSelectedId (100 * 4 + 2 + 1, juce::sendNotificationSync);
    EXPECT_EQ (pr.scaleIndex(), 4);
    EXPECT_EQ (pr.scaleRoot(), 2);
    EXPECT_TRUE (pr.scaleSnapButton.isEnabled());
    pr.setFoldToScale (true);
    EXPECT_LT (pr.keyRows.rowCount, 128);
    EXPECT_EQ (pr.yToKey (70), 98);
    EXPECT_EQ (pr.rowForKey (75), pr.rowForKey (76)); // a folded key takes the next shown row above
}

TEST_F (PianoRollFixture, ScrollToNotesCentresAndFits)
{
    auto& pr = make ({ note (0, 240, 48), note (480, 240, 72) });
    pr.pixelsPerTick = 0.3;
    pr.viewStartTick = 500;
    pr.scrollToNotes (true);
    EXPECT_EQ (pr.viewStartTick, 0.0);
    EXPECT_DOUBLE_EQ (pr.pixelsPerTick, 916.0 / 3840.0); // one bar fills the grid
    EXPECT_EQ (pr.yToKey (70 + 458 / 2), 60);

    engine.edit ([] (Song& s) { s.patterns[0].notes.clear(); }, false);
    pr.scrollToNotes (false);
    EXPECT_DOUBLE_EQ (pr.pixelsPerTick, 916.0 / 3840.0);
    EXPECT_EQ (pr.yToKey (70 + 458 / 2), 66);
}

TEST_F (PianoRollFixture, HitTestFindsZonesGhostsAndTheLane)
{
    auto& pr = make ({ note (0, 960, 60), note (960, 10, 60), note (480, 960, 60), note (0, 960, 64, 1) });
    const int y60 = pr.keyToY (60) + 5;
    struct Case
    {
        int x, y;
        int note;
        PianoRollComponent::NoteZone zone;
        int ghost;
    };
    const Case cases[] = {
        { 72 + 3, y60, 0, PianoRollComponent::noteStart, -1 },    // left edge of a 96 px note
        { 72 + 30, y60, 0, PianoRollComponent::noteBody, -1 },
        { 72 + 60, y60, 2, PianoRollComponent::noteBody, -1 },    // overlapping: the later note is hit
        { 72 + 96 + 2, y60, 2, PianoRollComponent::noteBody, -1 }, // note 2 lies over the narrow note 1
        { 72 + 120, y60, 2, PianoRollComponent::noteBody, -1 },
        { 72 + 48 + 96 - 2, y60, 2, PianoRollComponent::noteEnd, -1 },
        { 72 + 30, pr.keyToY (64) + 5, -1, PianoRollComponent::none, 3 },
        { 72 + 500, y60, -1, PianoRollComponent::none, -1 },
    };
    for (const auto& c : cases)
    {
        const auto hit = pr.hitAt ({ c.x, c.y });
        EXPECT_EQ (hit.note, c.note) << c.x;
        EXPECT_EQ (hit.zone, c.zone) << c.x;
        EXPECT_EQ (hit.ghostNote, c.ghost) << c.x;
    }
    // A note narrower than 4 px: hit over 4 px, an end zone of 2 px and no start zone.
    engine.edit ([] (Song& s) { s.patterns[0].notes = { note (960, 10, 60) }; }, false);
    EXPECT_EQ (pr.hitAt ({ 72 + 96 + 1, y60 }).zone, PianoRollComponent::noteBody);
    EXPECT_EQ (pr.hitAt ({ 72 + 96 + 3, y60 }).zone, PianoRollComponent::noteEnd);
    EXPECT_EQ (pr.hitAt ({ 72 + 96 + 4, y60 }).note, -1);
    // The lane takes the nearest note start within 4 px.
    EXPECT_EQ (pr.hitAt ({ 72 + 96 + 4, 560 }).note, 0);
    EXPECT_EQ (pr.hitAt ({ 72 + 96 + 5, 560 }).note, -1);
    // Keyboard column: the key under the point.
    EXPECT_EQ (pr.hitAt ({ 10, y60 }).key, 60);
    // "All": notes of every channel are hit, ghosts never.
    engine.edit ([] (Song& s) { s.patterns[0].notes = { note (0, 960, 64, 1) }; }, false);
    EXPECT_EQ (pr.hitAt ({ 72 + 30, pr.keyToY (64) + 5 }).ghostNote, 0);
    pr.allChannels = true;
    EXPECT_EQ (pr.hitAt ({ 72 + 30, pr.keyToY (64) + 5 }).note, 0);
    EXPECT_EQ (pr.ghostNoteAt (72 + 30, pr.keyToY (64) + 5), -1);
}

TEST_F (PianoRollFixture, StretchHandleSitsRightOfTheSelectionInsideTheGrid)
{
    auto& pr = make ({ note (0, 480, 60), note (480, 480, 62), note (0, 480, 70, 1) });
    EXPECT_TRUE (pr.stretchHandleRect().isEmpty());
    pr.setSelection ({ 2 });
    EXPECT_TRUE (pr.stretchHandleRect().isEmpty()); // only another channel's notes
    pr.setSelection ({ 0, 1 });
    const auto r = pr.stretchHandleRect();
    EXPECT_FLOAT_EQ (r.getX(), (float) pr.tickToX (960) + 2.0f);
    EXPECT_FLOAT_EQ (r.getWidth(), 9.0f);
    EXPECT_FLOAT_EQ (r.getHeight(), 18.0f);
    pr.scrollY = 0; // the keys far below: the handle stays 10 px inside the grid
    pr.updateScrollbars();
    EXPECT_FLOAT_EQ (pr.stretchHandleRect().getCentreY(), 528.0f - 10.0f);
    pr.viewStartTick = 20000;
    EXPECT_TRUE (pr.stretchHandleRect().isEmpty());
}

TEST_F (PianoRollFixture, MouseGesturesLeaveTheSongWithOneUndoStepEach)
{
    struct Case
    {
        const char* name;
        std::vector<Note> before;
        std::function<void (PianoRollFixture&)> act;
        std::vector<std::array<std::int64_t, 3>> after; // position, length, key of every note, sorted
    };
    const Case cases[] = {
        { "pencil adds a note on the grid", {},
          [] (PianoRollFixture& f) { f.gesture (f.at (1000, 62), f.at (1000, 62)); },
          { { 960, 480, 62 } } },
        { "pencil drag places the new note", {},
          [] (PianoRollFixture& f) { f.gesture (f.at (1000, 62), f.at (2000, 64)); },
          { { 1920, 480, 64 } } },
        { "body drag moves", { note (0, 480, 60) },
          [] (PianoRollFixture& f) { f.gesture (f.at (100, 60), f.at (100 + 1920, 62)); },
          { { 1920, 480, 62 } } },
        { "moves stop at tick 0 and key 127 for the whole group", { note (480, 480, 125), note (960, 480, 120) },
          [] (PianoRollFixture& f) {
              f.roll->scrollY = 0;
              f.roll->updateScrollbars();
              f.roll->setSelection ({ 0, 1 });
              f.gesture (f.at (700, 125), f.at (0, 127) + juce::Point<float> (-50.0f, -40.0f));
          },
          { { 0, 480, 127 }, { 480, 480, 122 } } },
        { "shift at the press drags a copy", { note (0, 480, 60) },
          [] (PianoRollFixture& f) { f.gesture (f.at (100, 60), f.at (100 + 960, 60), juce::ModifierKeys::shiftModifier); },
          { { 0, 480, 60 }, { 960, 480, 60 } } },
        { "end drag resizes to the nearest grid line", { note (0, 480, 60) },
          [] (PianoRollFixture& f) { f.gesture (f.at (470, 60), f.at (1000, 60)); },
          { { 0, 960, 60 } } },
        { "end drag with Alt goes below the grid, not below 10 ticks", { note (0, 480, 60) },
          [] (PianoRollFixture& f) { f.gesture (f.at (470, 60), f.at (-500, 60), juce::ModifierKeys::altModifier); },
          { { 0, 10, 60 } } },
        { "start drag keeps the end", { note (960, 960, 60) },
          [] (PianoRollFixture& f) { f.gesture (f.at (965, 60), f.at (1200, 60)); },
          { { 1200, 720, 60 } } },
        { "right button erases", { note (0, 480, 60), note (960, 480, 62) },
          [] (PianoRollFixture& f) { f.gesture (f.at (100, 60), f.at (100, 60), {}, true); },
          { { 960, 480, 62 } } },
        { "right button with Ctrl deletes whatever the tool", { note (0, 480, 60) },
          [] (PianoRollFixture& f) {
              f.roll->runToolAction ("pianoRoll.tool.zoom");
              f.gesture (f.at (100, 60), f.at (100, 60), juce::ModifierKeys::ctrlModifier, true);
          },
          {} },
        { "eraser drag deletes what it passes", { note (0, 480, 60), note (960, 480, 60), note (1920, 480, 64) },
          [] (PianoRollFixture& f) {
              f.roll->runToolAction ("pianoRoll.tool.eraser");
              f.gesture (f.at (100, 60), f.at (1100, 60));
          },
          { { 1920, 480, 64 } } },
        { "brush lays stamps end to end while moving right", {},
          [] (PianoRollFixture& f) {
              f.roll->runToolAction ("pianoRoll.tool.brush");
              f.gesture (f.at (0, 60), f.at (1500, 62));
          },
          { { 0, 480, 60 }, { 480, 480, 61 }, { 960, 480, 61 }, { 1440, 480, 62 } } }, // each on the key under the mouse then
        { "brush with Shift removes the channel's overlapping notes first", { note (0, 960, 50), note (0, 960, 70, 1) },
          [] (PianoRollFixture& f) {
              f.roll->runToolAction ("pianoRoll.tool.brush");
              f.gesture (f.at (0, 60), f.at (100, 60), juce::ModifierKeys::shiftModifier);
          },
          { { 0, 960, 70 }, { 0, 480, 60 } } },
        { "drum brush adds one hit per cell on the key under the mouse", { note (480, 240, 62) },
          [] (PianoRollFixture& f) {
              f.roll->runToolAction ("pianoRoll.tool.drumPaint");
              f.gesture (f.at (0, 62), f.at (1000, 62));
          },
          { { 0, 240, 62 }, { 240, 240, 62 }, { 480, 240, 62 }, { 720, 240, 62 }, { 960, 240, 62 } } },
        { "stretch handle doubles the selection", { note (0, 480, 60), note (480, 480, 62) },
          [] (PianoRollFixture& f) {
              f.roll->setSelection ({ 0, 1 });
              const auto h = f.roll->stretchHandleRect().getCentre();
              f.gesture (h, { (float) f.roll->tickToX (1920), h.y });
          },
          { { 0, 960, 60 }, { 960, 960, 62 } } },
    };
    for (const auto& c : cases)
    {
        make (c.before);
        const int steps = engine.currentHistoryStep();
        c.act (*this);
        std::vector<std::array<std::int64_t, 3>> got;
        for (const auto& n : notes())
            got.push_back ({ n.position, n.length, n.key });
        EXPECT_EQ (got, c.after) << c.name;
        EXPECT_EQ (engine.currentHistoryStep(), steps + 1) << c.name;
        EXPECT_EQ (roll->dragMode, PianoRollComponent::dragNone) << c.name;
        engine.undo();
        EXPECT_EQ (notes().size(), c.before.size()) << c.name;
    }
}

TEST_F (PianoRollFixture, MuteSelectZoomAndListenTools)
{
    auto& pr = make ({ note (0, 480, 60), note (960, 480, 60), note (1920, 480, 67), note (0, 960, 64) });
    pr.runToolAction ("pianoRoll.tool.mute");
    gesture (at (100, 60), at (1100, 60)); // pressed on an unmuted note: mutes what it passes
    EXPECT_TRUE (notes()[0].muted);
    EXPECT_TRUE (notes()[1].muted);
    EXPECT_FALSE (notes()[2].muted);
    gesture (at (1100, 60), at (100, 60)); // pressed on a muted note: unmutes
    EXPECT_FALSE (notes()[0].muted);
    EXPECT_FALSE (notes()[1].muted);

    // A Ctrl box selects the notes it touches, clipped to the grid; Shift adds to the selection.
    pr.runToolAction ("pianoRoll.tool.pencil");
    gesture (at (1500, 61), at (100, 59) + juce::Point<float> (0.0f, 8.0f), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 0, 1 }));
    gesture (at (1850, 68), at (2000, 66), juce::ModifierKeys::shiftModifier); // off notes: a box that adds
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 0, 1, 2 }));
    // A box that moved no more than 2 px selects nothing new.
    gesture (at (3000, 60), at (3000, 60) + juce::Point<float> (1.0f, 1.0f), juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (pr.getSelection().empty());
    // A Lasso click on a note selects just that note.
    pr.runToolAction ("pianoRoll.tool.lasso");
    gesture (at (1000, 60), at (1000, 60));
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 1 }));

    // Zoom: a click zooms in 2x keeping the tick under the pointer; a range fills the grid; right click zooms out.
    pr.runToolAction ("pianoRoll.tool.zoom");
    const auto x = at (1000, 60);
    gesture (x, x);
    EXPECT_DOUBLE_EQ (pr.pixelsPerTick, 0.2);
    EXPECT_NEAR (pr.xToTick ((int) x.x), 1000.0, 5.0);
    gesture (at (960, 60), at (1920, 60));
    EXPECT_NEAR (pr.pixelsPerTick, 916.0 / 960.0 > 0.5 ? 0.5 : 916.0 / 960.0, 1e-9);
    gesture (x, x, {}, true);
    EXPECT_DOUBLE_EQ (pr.pixelsPerTick, 0.25);
    EXPECT_EQ (notes().size(), 4u); // the Zoom tool's right click deletes nothing

    // Listen: the unmuted notes under the pointer sound; leaving one releases only its key.
    std::vector<std::pair<int, bool>> sent;
    pr.keyAudition.setSend ([&sent] (int, int key, float, bool down) { sent.push_back ({ key, down }); });
    pr.viewStartTick = 0;
    pr.pixelsPerTick = 0.1;
    pr.updateScrollbars();
    pr.runToolAction ("pianoRoll.tool.listen");
    held = 5.0;
    pr.mouseDown (event (at (100, 60), juce::ModifierKeys::leftButtonModifier, at (100, 60)));
    EXPECT_EQ (pr.pressedKeys, (std::vector<int> { 60, 64 }));
    pr.mouseDrag (event (at (700, 60), juce::ModifierKeys::leftButtonModifier, at (100, 60)));
    EXPECT_EQ (pr.pressedKeys, (std::vector<int> { 64 }));
    pr.mouseUp (event (at (700, 60), {}, at (100, 60)));
    held.reset();
    EXPECT_TRUE (pr.pressedKeys.empty());
    EXPECT_EQ (sent, (std::vector<std::pair<int, bool>> { { 60, true }, { 64, true }, { 60, false }, { 64, false } }));
}

TEST_F (PianoRollFixture, DragStatusShowsWhatTheGestureDoes)
{
    auto& pr = make ({ note (0, 480, 59), note (960, 480, 70) });
    const auto down = at (100, 59);
    held = 7.0;
    pr.mouseDown (event (down, juce::ModifierKeys::leftButtonModifier, down));
    pr.mouseDrag (event (at (100 + 480, 62), juce::ModifierKeys::leftButtonModifier, down));
    auto status = ui::transientHint();
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (status->text, "Moving 1 note(s): then [Shift] keeps the pitch  [Ctrl] keeps the time  [Alt] no snap");
    EXPECT_EQ (status->value, "D5  +3 st  +2 steps");
    pr.mouseDrag (event (at (100, 59), juce::ModifierKeys::leftButtonModifier, down));
    EXPECT_EQ (ui::transientHint()->value, "B4  +0 st  0 steps");
    pr.mouseUp (event (at (100, 59), {}, down));
    held.reset();
    EXPECT_FALSE (ui::transientHint().has_value()); // the release clears it

    // Resizing to 1.5 steps.
    held = 8.0;
    const auto end = at (470, 59);
    pr.mouseDown (event (end, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier, end));
    pr.mouseDrag (event (at (360, 59), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier, end));
    EXPECT_EQ (ui::transientHint()->value, "1.50 steps");
    pr.mouseUp (event (at (360, 59), {}, end));
    held.reset();

    // The keyboard column: louder further right, never below 1.
    EXPECT_EQ (juce::roundToInt (pr.keyVelocityAt (70, 60) * 127.0f), 127);
    EXPECT_EQ (juce::roundToInt (pr.keyVelocityAt (0, 60) * 127.0f), 2);
    EXPECT_EQ (juce::roundToInt (pr.keyVelocityAt (-5, 61) * 127.0f), 1);
}

TEST_F (PianoRollFixture, MiddleButtonKeyboardAndRulerGestures)
{
    auto& pr = make ({ note (0, 480, 60), note (960, 480, 60), note (1920, 480, 62), note (2900, 240, 64) });
    const auto middle = juce::ModifierKeys::middleButtonModifier;
    const auto press = [&] (juce::Point<float> a, juce::Point<float> b, juce::ModifierKeys mods) {
        pr.mouseDown (event (a, mods, a));
        pr.mouseDrag (event (b, mods, a));
        pr.mouseUp (event (b, {}, a));
    };
    // Plain middle drag in the grid pans, stopping at tick 0 and at the vertical limit.
    pr.viewStartTick = 480;
    press ({ 400, 300 }, { 400 + 96, 300 + 20 }, juce::ModifierKeys (middle));
    EXPECT_DOUBLE_EQ (pr.viewStartTick, 0.0);
    EXPECT_EQ (pr.scrollY, 602 - 20);
    press ({ 400, 300 }, { 400, -5000 }, juce::ModifierKeys (middle));
    EXPECT_EQ (pr.scrollY, 128 * 14 - 458);
    // On the keyboard column it changes the key height, never past 116 or below 6.
    press ({ 20, 300 }, { 20, 300 - 16 }, juce::ModifierKeys (middle));
    EXPECT_EQ (pr.keyHeight, 14 + 2 * 4);
    press ({ 20, 300 }, { 20, 300 + 10000 }, juce::ModifierKeys (middle));
    EXPECT_EQ (pr.keyHeight, 6);
    press ({ 20, 300 }, { 20, 300 - 10000 }, juce::ModifierKeys (middle));
    EXPECT_EQ (pr.keyHeight, 116);
    pr.keyHeight = 14;
    pr.updateScrollbars();
    // On the ruler it zooms: 100 px up halves the visible span.
    const double before = pr.pixelsPerTick;
    pr.mouseDown (event ({ 400, 60 }, juce::ModifierKeys (middle), { 400, 60 }));
    for (int i = 1; i <= 4; ++i)
        pr.mouseDrag (event ({ 400, 60.0f - 25.0f * (float) i }, juce::ModifierKeys (middle), { 400, 60 }));
    pr.mouseUp (event ({ 400, -40 }, {}, { 400, 60 }));
    EXPECT_NEAR (pr.pixelsPerTick, before * 2.0, 1e-9);

    pr.pixelsPerTick = 0.1;
    pr.viewStartTick = 0;
    pr.scrollY = 602;
    pr.updateScrollbars();
    // Ctrl on a key selects its visible notes at once.
    const auto key60 = at (0, 60).withX (20.0f);
    pr.mouseDown (event (key60, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, key60));
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 0, 1 }));
    pr.mouseUp (event (key60, {}, key60));

    // A Ctrl drag on the ruler selects the notes starting in the range, up to the end of the cell under its right end.
    const juce::Point<float> r0 { (float) pr.tickToX (900), 60.0f }, r1 { (float) pr.tickToX (2890), 60.0f };
    pr.mouseDown (event (r0, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, r0));
    pr.mouseDrag (event (r1, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, r0));
    pr.mouseUp (event (r1, {}, r0));
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (pr.timeSelection[0], 720);
    EXPECT_EQ (pr.timeSelection[1], 3120);

    // A left press on the ruler moves the song position; with Shift it does nothing.
    const juce::Point<float> seekPoint { (float) pr.tickToX (1000), 60.0f };
    pr.mouseDown (event (seekPoint, juce::ModifierKeys::leftButtonModifier, seekPoint));
    pr.mouseUp (event (seekPoint, {}, seekPoint));
    EXPECT_DOUBLE_EQ (engine.getTransport().pendingSeek.load(), 960.0);
    engine.getTransport().pendingSeek.store (-1.0);
    pr.mouseDown (event (seekPoint, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, seekPoint));
    pr.mouseUp (event (seekPoint, {}, seekPoint));
    EXPECT_DOUBLE_EQ (engine.getTransport().pendingSeek.load(), -1.0);
}

TEST_F (PianoRollFixture, NoteOperationsAreOneUndoStepEach)
{
    const auto positions = [this] {
        std::vector<std::int64_t> p;
        for (const auto& n : notes())
            p.push_back (n.position);
        return p;
    };
    auto& pr = make ({ note (119, 240, 60), note (120, 240, 62), note (121, 240, 64) });
    const int start = engine.currentHistoryStep();
    pr.runAction ("pianoRoll.quantizeStarts");
    EXPECT_EQ (positions(), (std::vector<std::int64_t> { 0, 240, 240 }));
    engine.undo();
    pr.runAction ("pianoRoll.quantizeHalf");
    EXPECT_EQ (positions(), (std::vector<std::int64_t> { 59, 180, 181 }));
    EXPECT_EQ (engine.currentHistoryStep(), start + 1);
    EXPECT_TRUE (pr.getSelection().empty()); // operating on every visible note leaves nothing selected

    // Chop with snap off: a note of 4 ticks becomes four of one tick, all selected.
    make ({ note (10, 4, 60) });
    roll->snapBox.setSelectedId (2, juce::sendNotificationSync); // "(none)"
    roll->setSelection ({ 0 });
    roll->runOperation ([step = roll->snapTicks()] (Pattern& p, const std::vector<int>& scope) { return p.chopToGrid (scope, step); });
    EXPECT_EQ (notes().size(), 4u);
    EXPECT_EQ (roll->getSelection().size(), 4u);

    // Space operations need a time selection; without one only a hint shows.
    make ({ note (0, 480, 60), note (960, 480, 60), note (1920, 480, 62) });
    const int before = engine.currentHistoryStep();
    roll->runAction ("pianoRoll.insertSpace");
    EXPECT_EQ (engine.currentHistoryStep(), before);
    EXPECT_EQ (ui::transientHint()->text, "Select a time range on the ruler first (Ctrl+drag)");
    roll->setTimeSelection (960, 1920);
    roll->runAction ("pianoRoll.deleteSpace");
    EXPECT_EQ (positions(), (std::vector<std::int64_t> { 0, 960 }));
    EXPECT_EQ (notes()[1].key, 62);
    EXPECT_EQ (roll->getSelection(), (std::vector<int> { 1 })); // the notes that moved

    // Copy, then paste on another channel; duplicate moves by whole bars.
    make ({ note (0, 1000, 60), note (0, 4000, 72, 1) });
    roll->setSelection ({ 0 });
    roll->copySelection();
    engine.selectChannel (1);
    roll->changeListenerCallback (&engine);
    roll->paste();
    ASSERT_EQ (notes().size(), 3u);
    EXPECT_EQ (notes().back().channel, 1);
    EXPECT_EQ (notes().back().key, 60);
    roll->setSelection ({});
    engine.undo();
    engine.selectChannel (0);
    roll->changeListenerCallback (&engine);
    roll->setSelection ({ 0 });
    roll->duplicateSelection();
    EXPECT_EQ (positions(), (std::vector<std::int64_t> { 0, 0, 3840 }));
    engine.selectChannel (1);
    roll->changeListenerCallback (&engine);
    roll->duplicateSelection(); // nothing selected: the visible notes of channel 1
    EXPECT_EQ (notes().back().position, 7680);

    // Delete and colour the selection; with nothing selected nothing happens.
    roll->setSelection ({});
    const int steps = engine.currentHistoryStep();
    roll->deleteSelection();
    roll->colourSelection (3);
    EXPECT_EQ (engine.currentHistoryStep(), steps);
    roll->setSelection ({ 1 });
    roll->colourSelection (40);
    EXPECT_EQ (notes()[1].colourGroup, 15);
    roll->deleteSelection();
    EXPECT_EQ (notes().size(), 3u);
}

TEST_F (PianoRollFixture, WheelScrollsZoomsAndChangesNoteProperties)
{
    auto& pr = make ({ note (0, 480, 60), note (960, 480, 64) });
    const auto wheel = [&] (juce::Point<float> p, float dy, juce::ModifierKeys mods = {}, bool smooth = false, float dx = 0.0f) {
        roll->mouseWheelMove (event (p, mods, p), juce::MouseWheelDetails { dx, dy, false, smooth, false });
    };
    // A smooth wheel scrolls at once, 7 x three rows per unit; a notched one animates to one step of three rows.
    wheel ({ 400, 300 }, 0.5f, {}, true);
    EXPECT_EQ (pr.scrollY, 602 - juce::roundToInt (7 * 42 * 0.5));
    const int afterSmooth = pr.scrollY;
    wheel ({ 400, 300 }, -1.0f);
    EXPECT_TRUE (pr.scrollAnimating);
    for (int i = 0; i < 40 && pr.scrollAnimating; ++i)
        pr.stepSmoothScroll();
    EXPECT_EQ (pr.scrollY, afterSmooth + 42);
    // The plain horizontal wheel scrolls 60 px a notch; Shift + horizontal does nothing.
    pr.viewStartTick = 0;
    pr.updateScrollbars();
    wheel ({ 400, 300 }, 0.0f, {}, false, -1.0f);
    for (int i = 0; i < 40 && pr.scrollAnimating; ++i)
        pr.stepSmoothScroll();
    EXPECT_NEAR (pr.viewStartTick, 600.0, 1e-6);
    wheel ({ 400, 300 }, 0.0f, juce::ModifierKeys::shiftModifier, false, -1.0f);
    EXPECT_FALSE (pr.scrollAnimating);

    // Ctrl zooms keeping the tick under the pointer.
    const double tickUnder = pr.xToTick (500);
    wheel ({ 500, 300 }, 1.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (pr.pixelsPerTick, 0.12, 1e-9);
    EXPECT_NEAR (pr.xToTick (500), tickUnder, 1e-6);
    // Ctrl + Alt away from the notes (over the keys) changes key heights within 6..116.
    for (int i = 0; i < 80; ++i)
        wheel ({ 20, 300 }, 1.0f, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    EXPECT_EQ (pr.keyHeight, 116);
    for (int i = 0; i < 80; ++i)
        wheel ({ 20, 300 }, -1.0f, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    EXPECT_EQ (pr.keyHeight, 6);

    // Alt over a note steps its velocity by 4/127 (1/127 with Ctrl); steps within 700 ms are one undo step.
    make ({ note (0, 480, 60), note (960, 480, 64) });
    const int steps = engine.currentHistoryStep();
    const float v = notes()[0].velocity;
    wheel (at (100, 60), 1.0f, juce::ModifierKeys::altModifier);
    wheel (at (100, 60), 1.0f, juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (notes()[0].velocity, v + 5.0f / 127.0f, 1e-6);
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);
    EXPECT_EQ (roll->soundingKey, 60);
    // Over empty grid with nothing selected the nearest note changes.
    wheel (at (1600, 64), -1.0f, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (notes()[1].velocity, 0.78f - 4.0f / 127.0f, 1e-6);
    // Pan lane: the middle snaps to 0.
    roll->laneBox.setSelectedId (2, juce::sendNotificationSync);
    Note n;
    roll->setLaneValue (n, 0.51f);
    EXPECT_EQ (n.pan, 0.0f);
    roll->setLaneValue (n, 1.0f);
    EXPECT_EQ (n.pan, 1.0f);
    roll->laneBox.setSelectedId (3, juce::sendNotificationSync);
    roll->setLaneValue (n, 0.75f);
    EXPECT_EQ (n.finePitch, 60.0f);
    EXPECT_FLOAT_EQ (roll->laneValueOf (n), 0.75f);
}

TEST_F (PianoRollFixture, KnifeCutsWhatTheLineCrosses)
{
    const auto spans = [this] {
        std::vector<std::array<std::int64_t, 3>> got;
        for (const auto& n : notes())
            got.push_back ({ n.position, n.length, n.key });
        return got;
    };
    auto& pr = make ({ note (0, 960, 60), note (0, 960, 62), note (0, 960, 64, 1) });
    engine.edit ([] (Song& s) { s.patterns[0].notes[0].slide = true; }, false);
    pr.runToolAction ("pianoRoll.tool.knife");
    // A click cuts at the nearest grid line.
    gesture (at (500, 60), at (500, 60));
    EXPECT_EQ (spans(), (std::vector<std::array<std::int64_t, 3>> { { 0, 480, 60 }, { 0, 960, 62 }, { 0, 960, 64 }, { 480, 480, 60 } }));
    EXPECT_TRUE (notes()[0].slide);
    EXPECT_FALSE (notes()[3].slide); // the right part has slide and porta off
    engine.undo();
    // A click at the note's start cuts nothing; neither does a click on empty grid.
    const int steps = engine.currentHistoryStep();
    gesture (at (10, 60), at (10, 60));
    gesture (at (2000, 60), at (2000, 60));
    EXPECT_EQ (engine.currentHistoryStep(), steps);
    // A vertical line cuts every crossed note of the edited channel at the same tick, never another channel's.
    gesture (at (720, 65), at (720, 59));
    EXPECT_EQ (spans(), (std::vector<std::array<std::int64_t, 3>> { { 0, 720, 60 }, { 0, 720, 62 }, { 0, 960, 64 }, { 720, 240, 60 }, { 720, 240, 62 } }));
    EXPECT_TRUE (pr.getSelection().empty());
}

TEST_F (PianoRollFixture, ChordStampAndGroupsSelectTogether)
{
    auto& pr = make ({ note (0, 480, 60), note (960, 480, 64) });
    engine.edit ([] (Song& s) { s.patterns[0].notes[0].noteTag = s.patterns[0].notes[1].noteTag = 3; }, false);
    gesture (at (100, 60), at (100, 60));
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 0, 1 })); // the whole group

    pr.chordBox.setSelectedId (2, juce::sendNotificationSync); // Major
    gesture (at (2000, 60), at (2000, 60));
    int stamped = 0;
    for (const auto& n : notes())
        stamped += n.position == 1920 ? 1 : 0;
    EXPECT_EQ (stamped, 3);
    EXPECT_EQ (pr.getSelection().size(), 3u);
}

TEST_F (PianoRollFixture, HintsAndCursorsFollowTheToolAndPlace)
{
    auto& pr = make ({ note (0, 960, 60) });
    const auto body = at (400, 60).toInt();
    EXPECT_TRUE (pr.getHint (body).text.startsWith ("Note: [LMB] drag moves"));
    EXPECT_EQ (pr.getHint (body).value, "C5  78%");
    EXPECT_TRUE (pr.getHint (at (3000, 60).toInt()).text.startsWith ("[LMB] add a note"));
    EXPECT_EQ (pr.getHint (at (3000, 60).toInt()).value, "C5");
    EXPECT_TRUE (pr.getHint ({ 10, body.y }).text.startsWith ("Keyboard:"));
    EXPECT_TRUE (pr.getHint ({ 300, 60 }).text.startsWith ("Ruler:"));
    EXPECT_TRUE (pr.getHint ({ 300, 560 }).text.startsWith ("Velocity lane"));
    EXPECT_TRUE (pr.runToolAction ("pianoRoll.tool.eraser"));
    EXPECT_EQ (pr.toolStrip.getTool(), EditTool::eraser);
    EXPECT_EQ (pr.getHint (body).text, "[LMB] click or drag deletes");
    EXPECT_FALSE (pr.runToolAction ("pianoRoll.tool.slip")); // not a piano roll tool
    EXPECT_FALSE (pr.runToolAction ("pianoRoll.zoomIn"));

    pr.updateHover (body, {});
    EXPECT_EQ (pr.hover.note, 0);
    pr.mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0, &pr, &pr,
                                    juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ (pr.hover, PianoRollComponent::HitInfo());
}

TEST_F (PianoRollFixture, ChannelChangesClearTheSelectionAndLeaveAll)
{
    auto& pr = make ({ note (0, 480, 60), note (0, 480, 64, 1) });
    pr.setSelection ({ 0 });
    pr.allChannels = true;
    engine.selectChannel (1);
    pr.changeListenerCallback (&engine);
    EXPECT_FALSE (pr.allChannels);
    EXPECT_TRUE (pr.getSelection().empty());
    EXPECT_EQ (pr.channelBox.getSelectedId(), 2);
}

TEST_F (PianoRollFixture, PaintsASongAtTwoSizes)
{
    std::vector<Note> notes;
    for (int i = 0; i < 16; ++i)
    {
        auto n = note (i * 240, i % 4 == 3 ? 720 : 240, 60 + (i * 5) % 12);
        n.velocity = (float) i / 15.0f;
        n.muted = i == 6;
        n.slide = i == 9;
        n.colourGroup = i == 12 ? 5 : 0;
        notes.push_back (n);
    }
    notes.push_back (note (0, 1920, 55, 1));
    auto& pr = make (notes);
    engine.edit ([] (Song& s) {
        s.patterns[0].addMarker ({ 1920, "Chorus", 0, 4, 0 });
        s.channels[0].keyLabels[62] = "Snare";
    }, false);
    pr.setSelection ({ 4, 5 });
    pr.keyHeight = 16;
    pr.scrollToNotes (true);
    pr.timeSelection[0] = 2880;
    pr.timeSelection[1] = 3360;
    const auto image = pr.createComponentSnapshot (pr.getLocalBounds(), true, 1.0f);
    // A selected note is drawn in the light accent, a muted one grey.
    const auto selected = at (4 * 240 + 60, 60 + (4 * 5) % 12).toInt();
    EXPECT_GT (image.getPixelAt (selected.x, selected.y).getRed(), 200);
    const auto muted = at (6 * 240 + 60, 60 + (6 * 5) % 12).toInt();
    EXPECT_EQ (image.getPixelAt (muted.x, muted.y), theme::noteMuted);
    EXPECT_EQ (image.getPixelAt (500, 10), theme::controlFill); // toolbar band
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("pianoroll.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    pr.setSize (420, 260);
    EXPECT_FALSE (pr.createComponentSnapshot (pr.getLocalBounds(), true, 1.0f).isNull());
}
TEST_F (PianoRollFixture, KeysEditTheSelectionWithOneUndoStepEach)
{
    using K = juce::KeyPress;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;
    const auto press = [this] (int code, int mods = 0) { return roll->handleKey (K (code, juce::ModifierKeys (mods), 0)); };
    const auto keys = [this] {
        std::vector<int> k;
        for (const auto& n : notes())
            k.push_back (n.key);
        return k;
    };

    // Arrows without a selection are left to the main window; Ctrl + Left/Right are never used.
    auto& pr = make ({ note (0, 240, 60), note (480, 240, 120) });
    EXPECT_FALSE (press (K::upKey));
    EXPECT_FALSE (press (K::rightKey));
    pr.setSelection ({ 0, 1 });
    EXPECT_FALSE (press (K::leftKey, ctrl));
    EXPECT_FALSE (press (K::upKey, alt));

    // Each key is one undo step; an octave up stops the whole selection at key 127.
    const int start = engine.currentHistoryStep();
    EXPECT_TRUE (press (K::upKey, ctrl));
    EXPECT_EQ (keys(), (std::vector<int> { 67, 127 }));
    EXPECT_TRUE (press (K::rightKey, shift));
    EXPECT_EQ (notes()[0].position, 240); // one snap step (the line snap is 240 ticks here)
    EXPECT_TRUE (press (K::leftKey));
    EXPECT_TRUE (press (K::leftKey));
    EXPECT_EQ (notes()[0].position, 0); // never before tick 0
    EXPECT_EQ (notes()[1].position, 480);
    EXPECT_EQ (engine.currentHistoryStep(), start + 4);

    // Ctrl + Shift + Right rotates within the bar; lower-case letters count as their capitals.
    EXPECT_TRUE (press (K::rightKey, ctrl | shift));
    EXPECT_EQ (notes()[0].position, 240);
    EXPECT_TRUE (press ('p', ctrl));
    EXPECT_TRUE (notes()[0].porta && notes()[1].porta);
    EXPECT_TRUE (press ('P', ctrl));
    EXPECT_FALSE (notes()[0].porta || notes()[1].porta);
    EXPECT_TRUE (press ('m', alt));
    EXPECT_TRUE (notes()[0].muted && notes()[1].muted);
    EXPECT_TRUE (press ('M', alt | shift));
    EXPECT_FALSE (notes()[0].muted);

    // Escape and Ctrl + D drop the selection and the time selection.
    pr.setTimeSelection (0, 960);
    EXPECT_TRUE (press ('d', ctrl));
    EXPECT_TRUE (pr.getSelection().empty());
    EXPECT_EQ (pr.timeSelection[0], -1);
    pr.setTimeSelection (0, 960);
    pr.setSelection ({ 0 });
    EXPECT_TRUE (press (K::escapeKey));
    EXPECT_TRUE (pr.getSelection().empty());
    EXPECT_EQ (pr.timeSelection[1], -1);

    // Cut and paste through the keys; Delete removes the selection.
    pr.setSelection ({ 1 });
    EXPECT_TRUE (press ('x', ctrl));
    EXPECT_EQ (notes().size(), 1u);
    EXPECT_TRUE (press ('v', ctrl));
    EXPECT_EQ (notes().size(), 2u);
    EXPECT_EQ (pr.getSelection().size(), 1u);
    EXPECT_TRUE (press (K::deleteKey));
    EXPECT_EQ (notes().size(), 1u);
    EXPECT_FALSE (press ('q'));
}

TEST_F (PianoRollFixture, KeysFollowTheScaleFoldedRowsAndTheGhostToggles)
{
    using K = juce::KeyPress;
    const auto press = [this] (int code, int mods = 0) { return roll->handleKey (K (code, juce::ModifierKeys (mods), 0)); };
    auto& pr = make ({ note (0, 240, 64), note (240, 240, 71), note (480, 240, 127) });
    pr.scaleBox.setSelectedId (101, juce::sendNotificationSync); // C major
    pr.setSnapToScale (true);
    pr.setSelection ({ 0, 1, 2 });
    press (K::upKey);
    EXPECT_EQ (notes()[0].key, 65); // E to F: one semitone
    EXPECT_EQ (notes()[1].key, 72); // B to C
    EXPECT_EQ (notes()[2].key, 127); // G9 has no scale key above
    press (K::upKey);
    EXPECT_EQ (notes()[0].key, 67); // F to G: two semitones

    // Folded rows: one shown row; Ctrl moves a whole octave, which is still a key of the scale.
    pr.setSnapToScale (false);
    pr.setFoldToScale (true);
    pr.setSelection ({ 0 });
    press (K::downKey);
    EXPECT_EQ (notes()[0].key, 65);
    press (K::upKey, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (notes()[0].key, 77);
    pr.setFoldToScale (false);

    // Alt + V toggles the ghosts button; Ctrl + Alt + V makes ghosts editable and shows them.
    ASSERT_TRUE (pr.ghostsOn);
    press ('v', juce::ModifierKeys::altModifier);
    EXPECT_FALSE (pr.ghostsOn);
    EXPECT_FALSE (pr.ghostsButton.getToggleState());
    press ('v', juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (pr.ghostsEditable);
    EXPECT_TRUE (pr.ghostsOn);
    press (K::homeKey, juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (pr.leftEdgeResize);
}

TEST_F (PianoRollFixture, ChannelStepsSlideAndToolActions)
{
    auto& pr = make ({ note (0, 240, 60, 1) });
    addPadAndKeys();
    struct Step
    {
        const char* id;
        int from, to;
    };
    for (const auto& step : { Step { "pianoRoll.nextChannel", 0, 1 }, Step { "pianoRoll.nextChannel", 3, 3 },
                              Step { "pianoRoll.previousChannel", 0, 0 }, Step { "pianoRoll.nextChannelWithNotes", 1, 3 },
                              Step { "pianoRoll.nextChannelWithNotes", 3, 3 }, Step { "pianoRoll.previousChannelWithNotes", 3, 1 },
                              Step { "pianoRoll.previousChannelWithNotes", 1, 1 } })
    {
        engine.selectChannel (step.from);
        EXPECT_TRUE (pr.runToolAction (step.id));
        EXPECT_EQ (engine.getFocusedChannel(), step.to) << step.id << " from " << step.from;
    }
    const bool slide = pr.slideButton.getToggleState();
    EXPECT_TRUE (pr.runToolAction ("pianoRoll.slide"));
    EXPECT_NE (pr.slideButton.getToggleState(), slide);
    EXPECT_TRUE (pr.runToolAction ("pianoRoll.tool.knife"));
    EXPECT_EQ (pr.toolStrip.getTool(), EditTool::knife);
    EXPECT_FALSE (pr.runToolAction ("pianoRoll.zoomIn"));
}

TEST_F (PianoRollFixture, ViewActionsZoomWithinTheirLimits)
{
    auto& pr = make ({ note (100, 10, 60) });
    EXPECT_FALSE (pr.runAction ("pianoRoll.noSuchThing"));
    EXPECT_FALSE (pr.runAction ("pianoRoll.tool.pencil")); // the tool ids belong to runToolAction

    pr.pixelsPerTick = 0.5;
    pr.viewStartTick = 480.0;
    EXPECT_TRUE (pr.runAction ("pianoRoll.zoomIn"));
    EXPECT_EQ (pr.pixelsPerTick, 0.5);
    EXPECT_EQ (pr.viewStartTick, 480.0);
    pr.pixelsPerTick = 1.0 / 120.0;
    pr.updateScrollbars(); // the whole pattern fits: the view start goes to 0
    const double before = pr.viewStartTick;
    pr.runAction ("pianoRoll.zoomOut");
    EXPECT_EQ (pr.pixelsPerTick, 1.0 / 120.0);
    EXPECT_EQ (pr.viewStartTick, before);

    // Zooming in keeps the tick under the middle of the grid.
    pr.pixelsPerTick = 0.1;
    const double middle = pr.xToTick (72 + (1000 - 84) / 2);
    pr.runAction ("pianoRoll.zoomIn");
    EXPECT_NEAR (pr.xToTick (72 + (1000 - 84) / 2), middle, 1e-6);

    // One bar fills the grid from the bar the view starts in.
    pr.viewStartTick = 5000.0;
    pr.runAction ("pianoRoll.zoom1");
    EXPECT_EQ (pr.viewStartTick, 3840.0);
    EXPECT_DOUBLE_EQ (pr.pixelsPerTick, 916.0 / 3840.0);
    pr.runAction ("pianoRoll.zoomAll");
    EXPECT_EQ (pr.viewStartTick, 0.0);
    EXPECT_DOUBLE_EQ (pr.pixelsPerTick, 916.0 / 3840.0);

    // The selection with a step of margin each side: 0 .. 350, key 60 in the middle rows.
    pr.runAction ("pianoRoll.zoomSelection");
    EXPECT_EQ (pr.viewStartTick, 0.0);
    EXPECT_DOUBLE_EQ (pr.pixelsPerTick, 916.0 / 350.0 > 0.5 ? 0.5 : 916.0 / 350.0);
    EXPECT_EQ (pr.scrollY, (127 - 60) * pr.keyHeight - (600 - 142) / 2);

    // With nothing playing, centring uses the transport position inside the pattern.
    pr.pixelsPerTick = 0.1;
    pr.runAction ("pianoRoll.centrePlayhead");
    EXPECT_EQ (pr.viewStartTick, 0.0);

    const bool highlights = pianorolloptions::gridHighlights();
    EXPECT_TRUE (pr.runAction ("pianoRoll.gridHighlights"));
    EXPECT_NE (pianorolloptions::gridHighlights(), highlights);
    pr.runAction ("pianoRoll.gridHighlights");
}

TEST_F (PianoRollFixture, SelectionActionsFollowTheirRules)
{
    auto& pr = make ({ note (0, 10, 60), note (240, 10, 62), note (480, 10, 64), note (600, 10, 65), note (0, 10, 70, 1) });
    const int start = engine.currentHistoryStep();
    EXPECT_TRUE (pr.runAction ("pianoRoll.groupNotes")); // nothing selected: handled, nothing recorded
    EXPECT_EQ (engine.currentHistoryStep(), start);

    pr.runAction ("pianoRoll.selectOddSteps");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 1, 3 })); // 240 and 600 (600 + 120 lies on step 3)
    pr.runAction ("pianoRoll.invertSelection");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 0, 2 })); // only the edited channel's notes

    pr.setSelection ({});
    for (int i = 1; i <= 5; ++i)
    {
        pr.runAction ("pianoRoll.selectRandomOne");
        EXPECT_EQ (pr.getSelection().size(), (size_t) juce::jmin (i, 4));
    }
    pr.setSelection ({});
    pr.runAction ("pianoRoll.selectRandomMore");
    EXPECT_EQ (pr.getSelection().size(), 2u);

    // Same colour: the group of the lowest selected index.
    engine.edit ([] (Song& s) {
        s.patterns[0].notes[1].colourGroup = 3;
        s.patterns[0].notes[3].colourGroup = 3;
        s.patterns[0].notes[2].colourGroup = 7;
    }, false);
    pr.setSelection ({ 2, 1 });
    pr.runAction ("pianoRoll.selectByColour");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 1, 3 }));
    pr.setSelection ({});
    pr.runAction ("pianoRoll.selectByColour"); // the swatch's group 0
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 0 }));
}

TEST_F (PianoRollFixture, AutoMarkersAndMidiExportNames)
{
    auto& pr = make ({ note (0, 480, 60) });
    pr.setTimeSelection (250, 900);
    const int start = engine.currentHistoryStep();
    EXPECT_TRUE (pr.runAction ("pianoRoll.markerAuto"));
    EXPECT_TRUE (pr.runAction ("pianoRoll.markerAuto")); // a marker is already there: nothing new
    ASSERT_EQ (engine.getSong().patterns[0].markers.size(), 1u);
    EXPECT_EQ (engine.getSong().patterns[0].markers[0].tick, 240); // snapped to the 240-tick line
    EXPECT_EQ (engine.getSong().patterns[0].markers[0].name, "Auto");
    EXPECT_EQ (engine.currentHistoryStep(), start + 1);

    juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    ASSERT_TRUE (dir.createDirectory());
    struct Case
    {
        const char *typed, *written;
    };
    for (const auto& c : { Case { "a.MID", "a.MID" }, Case { "b.txt", "b.mid" }, Case { "c", "c.mid" }, Case { "d.midi", "d.midi" } })
    {
        EXPECT_TRUE (pr.writeMidiFile (dir.getChildFile (c.typed)));
        EXPECT_TRUE (dir.getChildFile (c.written).existsAsFile()) << c.typed;
    }
    EXPECT_FALSE (dir.getChildFile ("b.txt").existsAsFile());
    dir.deleteRecursively();
}

TEST_F (PianoRollFixture, MoreMenuItemsShowTheirStateAndAct)
{
    auto& pr = make ({ note (0, 960, 60), note (960, 240, 64) });
    pr.refreshToolKeys ([] (const char* id) { return juce::String (id) == "pianoRoll.quantizeStarts" ? "Alt+Q" : ""; });

    // Enabled and ticked states as the menu opens.
    auto menu = pr.moreMenu();
    EXPECT_EQ (findItem (menu, "Quantise starts")->text, "Quantise starts\tAlt+Q");
    EXPECT_EQ (findItem (menu, "Chop to grid")->text, "Chop to grid\tCtrl+U");
    EXPECT_EQ (findItem (menu, "Quantise starts and lengths")->text, "Quantise starts and lengths"); // nothing bound
    for (const char* scaleItem : { "Snap notes to the scale", "Fold to the scale", "Move the notes onto the scale" })
        EXPECT_FALSE (findItem (menu, scaleItem)->isEnabled) << scaleItem;
    EXPECT_TRUE (findItem (menu, "Chord stamp: the clicked key is the top note")->isEnabled);
    EXPECT_FALSE (findItem (menu, "Cut")->isEnabled);
    EXPECT_EQ (findItem (menu, "Cut")->text, "Cu&t\tCtrl+X"); // key letters marked
    EXPECT_EQ (findItem (menu, "Delete all")->text, "Delete &all");
    EXPECT_FALSE (findItem (menu, "Stamp: none")->isEnabled);
    EXPECT_TRUE (findItem (menu, "Show ghost notes")->isTicked);

    // Chop uses the snap step of the moment the menu opened.
    EditorGlobals::instance().setSnap (1, false);
    menu = pr.moreMenu();
    pr.snapBox.setSelectedId (2, juce::sendNotificationSync); // no snap while the menu is open
    choose (menu, "Chop to grid");
    EXPECT_EQ (notes().size(), 5u); // the 960-tick note cut into four of 240, plus the 240-tick note
    engine.undo();

    // Key heights stay within 6..116.
    for (const auto& [from, item, to] : { std::tuple { 115, "Taller keys", 116 }, std::tuple { 116, "Taller keys", 116 },
                                          std::tuple { 7, "Shorter keys", 6 }, std::tuple { 6, "Shorter keys", 6 } })
    {
        pr.keyHeight = from;
        choose (pr.zoomMenu(), item);
        EXPECT_EQ (pr.keyHeight, to) << item << " from " << from;
    }
    pr.keyHeight = 14;

    // Edit: transposing and nudging go through nudge; the space items need a time selection.
    pr.setSelection ({ 1 });
    choose (pr.editMenu(), "Transpose one octave up");
    EXPECT_EQ (notes()[1].key, 76);
    EXPECT_FALSE (findItem (pr.editMenu(), "Insert space")->isEnabled);
    pr.setTimeSelection (0, 480);
    EXPECT_TRUE (findItem (pr.editMenu(), "Insert space")->isEnabled);

    // A scale makes the scale items work.
    pr.scaleBox.setSelectedId (101, juce::sendNotificationSync);
    pr.setSelection ({});
    engine.edit ([] (Song& s) { s.patterns[0].notes[1].key = 61; }, false);
    choose (pr.moreMenu(), "Move the notes onto the scale");
    EXPECT_EQ (notes()[1].key, 60);
    choose (pr.moreMenu(), "Snap notes to the scale");
    EXPECT_TRUE (pr.snapToScaleOn);
    EXPECT_TRUE (findItem (pr.moreMenu(), "Snap notes to the scale")->isTicked);
}

TEST_F (PianoRollFixture, SelectToolsAndColourMenus)
{
    auto& pr = make ({ note (0, 240, 60), note (240, 240, 62), note (240, 240, 62), note (480, 240, 64) });
    engine.edit ([] (Song& s) {
        auto& n = s.patterns[0].notes;
        n[0].velocity = 0.78f;
        n[1].velocity = 0.2f;
        n[2].muted = true;
        n[2].velocity = 0.5f;
        n[3].velocity = 0.78f;
        n[3].colourGroup = 6;
    }, false);
    const int start = engine.currentHistoryStep();

    choose (pr.selectMenu(), "Stacked notes");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 2 }));
    choose (pr.selectMenu(), "Muted notes");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 2 }));
    choose (pr.selectMenu(), "Odd notes");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 0, 2 }));
    choose (pr.selectMenu(), "Even notes");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 1, 3 }));
    EXPECT_TRUE (findItem (pr.selectMenu(), "Group the selected notes")->isEnabled); // two selected
    pr.setSelection ({ 0 });
    EXPECT_FALSE (findItem (pr.selectMenu(), "Group the selected notes")->isEnabled);
    EXPECT_EQ (engine.currentHistoryStep(), start); // selecting records nothing

    // The velocity submenu names the selected note's velocity and selects its neighbours.
    const auto tools = pr.toolsMenu();
    EXPECT_TRUE (findItem (tools, "Same velocity as the selected note (78%)").has_value());
    choose (tools, "Same velocity");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 0, 3 }));
    choose (pr.toolsMenu(), "Quietest quarter");
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 1 }));

    // Colours: a new-note colour, the selection coloured, and select by colour only for used groups.
    auto colours = pr.colourMenu();
    EXPECT_TRUE (findItem (colours, "Colour 1")->isTicked);
    pr.colourMenuChosen (5);
    EXPECT_EQ (pr.colourSwatch.group, 4);
    EXPECT_TRUE (findItem (pr.colourMenu(), "Colour 5")->isTicked);
    pr.setSelection ({ 1 });
    pr.colourMenuChosen (1000);
    EXPECT_EQ (notes()[1].colourGroup, 4);
    int enabled = 0;
    colours = pr.colourMenu();
    for (juce::PopupMenu::MenuItemIterator it (colours, true); it.next();)
        if (it.getItem().itemID > 3000 && it.getItem().isEnabled)
            ++enabled;
    EXPECT_EQ (enabled, 3); // groups 0, 4 and 6
    pr.colourMenuChosen (3007);
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 3 }));
    pr.colourMenuChosen (0); // dismissed: nothing
    EXPECT_EQ (pr.getSelection(), (std::vector<int> { 3 }));

    // New notes take the swatch's group.
    pr.setSelection ({});
    gesture (at (1920, 70), at (1920, 70));
    ASSERT_EQ (notes().size(), 5u);
    EXPECT_EQ (notes().back().colourGroup, 4);
    const auto swatch = pr.colourSwatch.createComponentSnapshot (pr.colourSwatch.getLocalBounds());
    EXPECT_EQ (swatch.getPixelAt (5, 5), noteGroupColour (4, 0.85f, 0.952f));
}

TEST_F (PianoRollFixture, DoubleClickedNoteOpensAnInspectorThatEditsItsNotes)
{
    auto& pr = make ({ note (960, 240, 60), note (1920, 480, 64), note (0, 240, 67) });
    juce::Rectangle<int> anchor;
    EXPECT_EQ (pr.makeNoteInspector (at (3000, 50).toInt(), anchor), nullptr); // empty grid

    // An unselected note alone; its rectangle anchors the call-out.
    auto single = pr.makeNoteInspector (at (1000, 60).toInt(), anchor);
    ASSERT_NE (single, nullptr);
    EXPECT_EQ (single->summary(), "C5  1:5:0  Length 0:1:0");
    EXPECT_EQ (anchor, juce::Rectangle<int> ((int) pr.tickToX (960), pr.keyToY (60), 24, pr.keyHeight));

    // A selected note brings the whole selection; a knob drag is one undo step for all of them.
    pr.setSelection ({ 0, 1 });
    auto inspector = pr.makeNoteInspector (at (2000, 64).toInt(), anchor);
    ASSERT_NE (inspector, nullptr);
    EXPECT_EQ (inspector->summary(), "E5  1:9:0  Length 0:2:0  (2 notes)");
    inspector->resized();
    auto& velocity = *inspector->knobs[0];
    const int start = engine.currentHistoryStep();
    const auto centre = velocity.getLocalBounds().getCentre().toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto ev = [&] (juce::Point<float> p, juce::ModifierKeys mods) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &velocity, &velocity, now, centre, now, 1, false);
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    held = ++pressTime;
    velocity.mouseDown (ev (centre, left));
    for (int i = 1; i <= 6; ++i)
        velocity.mouseDrag (ev (centre - juce::Point<float> (0.0f, 10.0f * (float) i), left));
    held.reset();
    velocity.mouseUp (ev (centre - juce::Point<float> (0.0f, 60.0f), {}));
    EXPECT_GT (notes()[0].velocity, 0.9f);
    EXPECT_EQ (notes()[0].velocity, notes()[1].velocity);
    EXPECT_FLOAT_EQ (notes()[2].velocity, 0.78f); // not inspected
    EXPECT_EQ (engine.currentHistoryStep(), start + 1);
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("noteinspector.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (inspector->createComponentSnapshot (inspector->getLocalBounds()), out);
    }

    // The notes going away while it is open leaves the inspector harmless.
    engine.edit ([] (Song& s) { s.patterns[0].notes.clear(); }, true);
    EXPECT_EQ (inspector->summary(), "The note no longer exists");
    velocity.mouseDown (ev (centre, left));
    velocity.mouseDrag (ev (centre - juce::Point<float> (0.0f, 10.0f), left));
    velocity.mouseUp (ev (centre, {}));
    EXPECT_TRUE (notes().empty());
    const auto image = inspector->createComponentSnapshot (inspector->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (2, 2), theme::boxFill);
}

TEST_F (PianoRollFixture, ChannelBoxWheelAllModeAndShadowChannels)
{
    auto& pr = make ({ note (0, 240, 60, 0) });
    addPadAndKeys();
    pr.refreshChannelBox();
    EXPECT_EQ (pr.channelBox.getItemText (4), juce::String::fromUTF8 ("\xe2\x97\x8f Keys")); // has notes

    // The wheel: down goes to the next channel with notes, Ctrl to the next of all; sideways nothing.
    const auto wheel = [&] (float deltaY, juce::ModifierKeys mods) {
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        pr.channelBox.mouseWheelMove (juce::MouseEvent (source, {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &pr.channelBox,
                                                        &pr.channelBox, now, {}, now, 1, false), w);
    };
    wheel (0.0f, {});
    EXPECT_EQ (engine.getFocusedChannel(), 0);
    wheel (-0.2f, {});
    EXPECT_EQ (engine.getFocusedChannel(), 3);
    wheel (0.2f, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (engine.getFocusedChannel(), 2);

    // Choosing the focused channel while in "All" mode only leaves that mode.
    pr.channelBox.setSelectedId (100000, juce::sendNotificationSync);
    EXPECT_TRUE (pr.allChannels);
    pr.setSelection ({ 0 });
    pr.channelBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FALSE (pr.allChannels);
    EXPECT_EQ (engine.getFocusedChannel(), 2);

    // Shadow channels: no undo step; "None" shows the ghosts button; a toggle leaves the others.
    const int start = engine.currentHistoryStep();
    pr.ghostsButton.setToggleState (false, juce::sendNotificationSync);
    ASSERT_FALSE (pr.ghostsOn);
    pr.setShadowChannels ([] (int, bool) { return false; });
    EXPECT_TRUE (pr.ghostsOn);
    for (const auto& c : engine.getSong().channels)
        EXPECT_TRUE (c.ghostHidden);
    auto menu = pr.shadowChannelsMenu();
    int channelItems = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().customComponent != nullptr)
        {
            if (channelItems++ == 1)
                it.getItem().action(); // toggle channel 1
        }
    EXPECT_EQ (channelItems, 4);
    const auto hidden = [this] {
        std::vector<bool> h;
        for (const auto& c : engine.getSong().channels)
            h.push_back (c.ghostHidden);
        return h;
    };
    EXPECT_EQ (hidden(), (std::vector<bool> { true, false, true, true }));
    EXPECT_FALSE (pr.isShadowChannelShown (0));
    EXPECT_TRUE (pr.isShadowChannelShown (1));
    choose (pr.shadowChannelsMenu(), "All");
    EXPECT_EQ (hidden(), (std::vector<bool> { false, false, false, false }));
    EXPECT_EQ (engine.currentHistoryStep(), start);
}

TEST_F (PianoRollFixture, PatternMarkersAreAddedNamedAndDeleted)
{
    auto& pr = make ({ note (0, 480, 60) });
    const auto markers = [this] { return engine.getSong().patterns[0].markers; };

    // Without a time selection or a playhead in view: the nearest bar line, half a bar rounding down.
    pr.pixelsPerTick = 0.1;
    pr.lastPlayheadTick = -1.0;
    pr.viewStartTick = 1920.0;
    EXPECT_EQ (pr.markerTick(), 0);
    pr.viewStartTick = 1921.0;
    EXPECT_EQ (pr.markerTick(), 3840);
    pr.lastPlayheadTick = 5000.5;
    EXPECT_EQ (pr.markerTick(), 5000);
    pr.setTimeSelection (700, 900);
    EXPECT_EQ (pr.markerTick(), 700);
    pr.setTimeSelection (-1, -1);
    pr.lastPlayheadTick = -1.0;
    pr.viewStartTick = 0.0;

    EXPECT_FALSE (findItem (pr.markersMenu(), "Delete all markers")->isEnabled);
    choose (pr.moreMenu(), "Add auto");
    choose (pr.moreMenu(), "Add auto");
    ASSERT_EQ (markers().size(), 1u);
    EXPECT_EQ (markers()[0].name, "Auto");
    pr.setTimeSelection (960, 1920);
    pr.runAction ("pianoRoll.markerAuto");
    EXPECT_EQ (markers()[1].name, "Auto #2");
    pr.deletePatternMarker (0);
    pr.setTimeSelection (2400, 2880);
    pr.runAction ("pianoRoll.markerAuto");
    EXPECT_EQ (markers()[1].name, "Auto");

    // Named markers: added at a tick, renamed (trimmed, also to nothing); a stale index changes nothing.
    pr.setPatternMarkerName (480, -1, "  Verse ");
    ASSERT_EQ (markers().size(), 3u);
    EXPECT_EQ (markers()[0].tick, 480);
    EXPECT_EQ (markers()[0].name, "Verse");
    pr.setPatternMarkerName (0, 0, "   ");
    EXPECT_EQ (markers()[0].name, "");
    const int steps = engine.currentHistoryStep();
    pr.setPatternMarkerName (0, 7, "Gone");
    pr.deletePatternMarker (7);
    EXPECT_EQ (engine.currentHistoryStep(), steps);

    // A right press on a marker's label finds it.
    EXPECT_EQ (pr.patternMarkerAt ((int) pr.tickToX (480) + 30), 0);
    EXPECT_EQ (pr.patternMarkerAt ((int) pr.tickToX (480) - 10), -1);

    choose (pr.markersMenu(), "Delete all markers");
    EXPECT_TRUE (markers().empty());

    // Signatures: 3/4 from bar 2 back to 4/4 at bar 4; without a range on the start of the beat.
    pr.addPatternSignature (3840, 11520, 3, 4);
    ASSERT_EQ (markers().size(), 2u);
    EXPECT_EQ (markers()[0].tick, 3840);
    EXPECT_EQ (markers()[0].name, "3/4");
    EXPECT_EQ (markers()[1].tick, 11520);
    EXPECT_EQ (markers()[1].name, "4/4");
    pr.addPatternSignature (1000, -1, 7, 8);
    EXPECT_EQ (markers()[0].tick, 960);
    EXPECT_EQ (markers()[0].name, "7/8");
}

/** Piano roll tests that open dialogs: they run in the screen pass under a virtual display. */
using ScreenPianoRoll = PianoRollFixture;

TEST_F (ScreenPianoRoll, MarkerDialogsNameAndSignMarkers)
{
    KELV_NEEDS_DISPLAY();
    auto& pr = make ({ note (0, 480, 60) });
    pr.setPatternMarkerName (960, -1, "Verse");
    const auto modal = [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); };

    // Rename: the dialog shows the name; OK writes the trimmed text.
    pr.editPatternMarker (0, 0);
    auto* window = modal();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Rename marker");
    EXPECT_EQ (window->getTextEditorContents ("name"), "Verse");
    test::saveShot (window->createComponentSnapshot (window->getLocalBounds()), "pianoroll-marker-name", 1);
    window->getTextEditor ("name")->setText (" Chorus ");
    window->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (engine.getSong().patterns[0].markers[0].name, "Chorus");

    // Cancel changes nothing.
    pr.runAction ("pianoRoll.markerAdd");
    ASSERT_NE (modal(), nullptr);
    EXPECT_EQ (modal()->getName(), "New marker");
    EXPECT_EQ (modal()->getTextEditorContents ("name"), "Marker");
    modal()->exitModalState (0);
    test::pumpMessages();
    EXPECT_EQ (engine.getSong().patterns[0].markers.size(), 1u);

    // The signature dialog starts from the signature in effect and adds the chosen one.
    pr.setTimeSelection (3840, 11520);
    pr.runAction ("pianoRoll.markerSignature");
    window = modal();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getComboBoxComponent ("numerator")->getText(), "4");
    EXPECT_EQ (window->getComboBoxComponent ("denominator")->getText(), "4");
    test::saveShot (window->createComponentSnapshot (window->getLocalBounds()), "pianoroll-marker-signature", 1);
    window->getComboBoxComponent ("numerator")->setText ("5", juce::dontSendNotification);
    window->getComboBoxComponent ("denominator")->setText ("8", juce::dontSendNotification);
    window->exitModalState (1);
    test::pumpMessages();
    const auto& markers = engine.getSong().patterns[0].markers;
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_EQ (markers[1].name, "5/8");
    EXPECT_EQ (markers[2].name, "4/4");
}

TEST_F (PianoRollFixture, KeyMenuLabelsKeysWithOneUndoStepEach)
{
    auto& pr = make ({});
    engine.edit ([] (Song& s) {
        s.channels[0].keyLabels[36] = "Kick";
        s.channels[0].keyLabels[20] = "Low";
    }, false);
    const auto labels = [this] { return engine.getSong().channels[0].keyLabels; };

    EXPECT_FALSE (pr.keyMenu (128).has_value());

    auto menu = *pr.keyMenu (60);
    EXPECT_TRUE (findItem (menu, "C5").has_value()); // the section header
    EXPECT_FALSE (findItem (menu, "Remove this key's label")->isEnabled);
    EXPECT_TRUE (findItem (*pr.keyMenu (36), "Remove this key's label")->isEnabled);

    const int start = engine.currentHistoryStep();
    choose (menu, "Label the keys with the General MIDI drum map");
    EXPECT_EQ (labels().at (36), "Bass Drum 1");
    EXPECT_EQ (labels().at (81), "Open Triangle");
    EXPECT_EQ (labels().at (20), "Low");
    EXPECT_EQ (labels().count (34), 0u);
    EXPECT_EQ (engine.currentHistoryStep(), start + 1);
    engine.undo();
    EXPECT_EQ (labels().at (36), "Kick"); // one step restores every label
    EXPECT_EQ (labels().size(), 2u);

    pr.setKeyLabel (0, 36, "  ");
    EXPECT_EQ (labels().count (36), 0u);
    pr.setKeyLabel (0, 37, " Rim ");
    EXPECT_EQ (labels().at (37), "Rim");
    pr.setKeyLabel (5, 37, "Gone"); // no such channel
    EXPECT_EQ (labels().at (37), "Rim");

    choose (*pr.keyMenu (60), "Remove all key labels of this channel");
    EXPECT_TRUE (labels().empty());
    EXPECT_FALSE (findItem (*pr.keyMenu (60), "Remove all key labels of this channel")->isEnabled);
    EXPECT_EQ (gmDrumName (34), nullptr);
    EXPECT_STREQ (gmDrumName (42), "Closed Hi-Hat");
}

TEST_F (ScreenPianoRoll, KeyLabelDialogRenamesTheKey)
{
    KELV_NEEDS_DISPLAY();
    auto& pr = make ({});
    choose (*pr.keyMenu (62), "Rename this key...");
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Key label");
    EXPECT_EQ (window->getTextEditorContents ("label"), "");
    test::saveShot (window->createComponentSnapshot (window->getLocalBounds()), "pianoroll-key-label", 1);
    window->getTextEditor ("label")->setText ("Snare ");
    window->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (engine.getSong().channels[0].keyLabels.at (62), "Snare");
}

TEST_F (PianoRollFixture, ChordLabelAndOverlayNameTheChord)
{
    auto& pr = make ({ note (0, 480, 57), note (0, 480, 60), note (0, 480, 64), note (960, 480, 62) });
    pr.setSelection ({ 0, 1, 2 });
    pr.updateChordLabel();
    EXPECT_EQ (pr.chordLabel.getText(), "Am");

    // Two held keys win over the selection; releasing one gives the selection back.
    engine.noteFromUi (0, 60, 0.8f, true, true);
    engine.noteFromUi (0, 67, 0.8f, true, true);
    pr.updateChordLabel();
    EXPECT_EQ (pr.chordLabel.getText(), "C5");
    engine.noteFromUi (0, 67, 0.0f, false, true);
    pr.updateChordLabel();
    EXPECT_EQ (pr.chordLabel.getText(), "Am");
    engine.noteFromUi (0, 60, 0.0f, false, true);

    // Inversions re-spelled in the chosen naming.
    pianorolloptions::setNoteNames (1);
    EXPECT_EQ (pr.chordNameFor ({ 59, 62, 67 }), "G/H");
    pianorolloptions::setNoteNames (0);

    // The overlay: off by default; switched on it shows the chord already selected at once.
    ASSERT_FALSE (pianorolloptions::showChordName());
    pr.updateChordOverlay();
    EXPECT_FALSE (pr.overlayLabel.isVisible());
    EXPECT_TRUE (findItem (pr.viewMenu(), "Show chord name for selection").has_value());
    pr.runAction ("pianoRoll.showChordName");
    EXPECT_TRUE (pr.overlayLabel.isVisible());
    EXPECT_EQ (pr.overlayLabel.getText(), "Am");
    EXPECT_EQ (pr.overlayLabel.getPosition(), juce::Point<int> (88, 86));
    pr.setSelection ({ 3 }); // one note: no chord
    pr.updateChordOverlay();
    EXPECT_FALSE (pr.overlayLabel.isVisible());
    pr.setSelection ({ 0, 1, 2 });
    pr.updateChordOverlay();
    EXPECT_TRUE (pr.overlayLabel.isVisible());
    pr.overlayHideTime = juce::Time::getMillisecondCounter() - 1; // its two seconds are over
    pr.updateChordOverlay();
    EXPECT_FALSE (pr.overlayLabel.isVisible());
    pr.runAction ("pianoRoll.showChordName");
    EXPECT_FALSE (pianorolloptions::showChordName());
}

TEST_F (PianoRollFixture, FirstNoteHintPointsAtTheFirstNotesEnd)
{
    EXPECT_TRUE (make ({}).firstNoteHint().text.isEmpty());
    auto& pr = make ({ note (480, 240, 64), note (0, 240, 60) });
    const auto hint = pr.firstNoteHint();
    EXPECT_EQ (pr.keyHeight, 18);
    EXPECT_DOUBLE_EQ (pr.pixelsPerTick, 4.0 / 15.0);
    EXPECT_EQ (pr.hover.note, 0);
    EXPECT_EQ (pr.hover.zone, PianoRollComponent::noteEnd);
    EXPECT_FALSE (hint.text.isEmpty());
}

} // namespace kelv
