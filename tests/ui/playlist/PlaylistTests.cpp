#include "PlaylistFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace playlisttest;

TEST_F (PlaylistFixture, CoordinatesZoomAndSelection)
{
    EXPECT_DOUBLE_EQ (playlist->tickToX (0.0), 96.0);
    EXPECT_DOUBLE_EQ (playlist->xToTick (96 + 24), 960.0);

    for (auto [asked, kept] : { std::pair { 10.0, 200.0 / 960.0 }, std::pair { 0.0, 1.0 / 960.0 }, std::pair { 0.1, 0.1 } })
    {
        playlist->setPixelsPerTick (asked);
        EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), kept);
    }

    playlist->setSelectedClips ({ 5, 2, 5 });
    EXPECT_EQ (playlist->getSelectedClips(), (std::vector<int> { 2, 5 }));
    EXPECT_TRUE (playlist->isClipSelected (5));
    EXPECT_FALSE (playlist->isClipSelected (3));

    // A clip added elsewhere clears the selection.
    engine.edit ([] (Song& s) { s.playlist.push_back (patternClip (0, 5, 0, bar)); }, true);
    playlist->changeListenerCallback (&engine);
    EXPECT_TRUE (playlist->getSelectedClips().empty());
}

TEST_F (PlaylistFixture, FittingWaitsForRoomAndOnlyZoomsOutForLongSongs)
{
    playlist->setSize (96 + 12 + 90, 400); // 90 pixels of lanes
    playlist->setPixelsPerTick (0.1);
    playlist->zoomToFitSong();
    EXPECT_TRUE (playlist->isFitPending());
    EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), 0.1);

    playlist->setSize (96 + 12 + 400, 400); // the next layout performs the fit
    EXPECT_FALSE (playlist->isFitPending());
    EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), 400.0 / (2.0 * bar)); // the song is two bars long

    playlist->setPixelsPerTick (0.01); // the song fits already: no zoom
    playlist->zoomToFitSong();
    EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), 0.01);
    EXPECT_DOUBLE_EQ (playlist->getViewStartTick(), 0.0);
}

TEST_F (PlaylistFixture, VisibleRowsFollowTheOptionAndTheHighestClip)
{
    newProjectOptions().playlistTracks = 10;
    EXPECT_EQ (playlist->visibleTrackCount(), 10);
    engine.edit ([] (Song& s) { s.playlist.push_back (patternClip (0, 40, 0, bar)); }, false);
    EXPECT_EQ (playlist->visibleTrackCount(), 46);
    engine.edit ([] (Song& s) { s.playlist.push_back (patternClip (0, 499, 0, bar)); }, false);
    EXPECT_EQ (playlist->visibleTrackCount(), 500);
}

TEST_F (PlaylistFixture, RowHeightsLocksZoomAndGroups)
{
    engine.edit (
        [] (Song& s) {
            s.playlistTracks.resize (8);
            s.playlistTracks[0].lockValue = 200;
            s.playlistTracks[1].height = 160;
            s.playlistTracks[2].height = 10;
            s.playlistTracks[4].grouped = true; // 3 heads a collapsed group holding 4
            s.playlistTracks[3].collapsed = true;
        },
        false);
    EXPECT_EQ (playlist->trackHeight (0), 160);
    EXPECT_EQ (playlist->trackHeight (5), 38);
    playlist->setTrackZoom (5.0, 100); // behaves as 4
    EXPECT_DOUBLE_EQ (playlist->getTrackZoom(), 4.0);
    EXPECT_EQ (playlist->trackHeight (0), 160); // a locked size ignores the zoom
    EXPECT_EQ (playlist->trackHeight (1), 640);
    EXPECT_EQ (playlist->trackHeight (2), 80);
    EXPECT_EQ (playlist->trackHeight (4), 7);

    playlist->setTrackHeights ({ 0, 6 }, 38);
    EXPECT_EQ (song().playlistTracks[0].height, 0);
    EXPECT_EQ (song().playlistTracks[0].lockValue, -200);
    EXPECT_EQ (song().playlistTracks[6].lockValue, -1);
}

TEST_F (PlaylistFixture, TrackEdgesGrabWithinThreePixels)
{
    const int edge = playlist->trackTopY (1); // bottom of row 0
    EXPECT_EQ (playlist->trackEdgeAt ({ 40, edge + 3 }), 0);
    EXPECT_EQ (playlist->trackEdgeAt ({ 40, edge - 3 }), 0);
    EXPECT_EQ (playlist->trackEdgeAt ({ 40, edge + 4 }), -1);
    EXPECT_EQ (playlist->trackEdgeAt ({ 96, edge }), -1);
}

TEST_F (PlaylistFixture, ClipGeometryAndHits)
{
    engine.edit ([] (Song& s) { s.playlist.push_back (patternClip (0, 4, 0, 0)); }, false);
    EXPECT_EQ (playlist->clipBounds (3).getWidth(), 3);

    // A clip 20 pixels wide: 1 pixel inside its left edge is the body, 1 inside its right edge the end.
    engine.edit ([] (Song& s) { s.playlist.push_back (patternClip (0, 5, bar, 800)); }, false);
    bool atEnd = false, atStart = false;
    const int y = playlist->trackTopY (5) + 10;
    EXPECT_EQ (playlist->clipAt (barX (1) + 1, y, atEnd, atStart), 4);
    EXPECT_FALSE (atEnd || atStart);
    EXPECT_EQ (playlist->clipAt (barX (1) + 19, y, atEnd, atStart), 4);
    EXPECT_TRUE (atEnd);

    // Overlapping clips: the later one in the list wins.
    engine.edit ([] (Song& s) { s.playlist.push_back (patternClip (1, 0, 0, bar)); }, false);
    EXPECT_EQ (playlist->clipAt (barX (0.5), rowY (0), atEnd, atStart), 5);

    const auto target = playlist->hoverTargetAt ({ barX (0.5), rowY (2) });
    EXPECT_EQ (target.clip, 2);
    EXPECT_EQ (target.zone, PlaylistComponent::clipBody);
    EXPECT_EQ (playlist->hoverTargetAt ({ 100, 47 }).clip, -1);
    EXPECT_TRUE (playlist->hoverTargetAt ({ 85, rowY (1) }).onMuteButton);
}

TEST_F (PlaylistFixture, SnappingByGridEdgesAndBars)
{
    EXPECT_EQ (playlist->snapTick (1500.0, true), 960);
    EXPECT_EQ (playlist->snapTick (1500.7, false), 1500);

    playlist->getSnapBox().setSelectedId (4 + 2, juce::dontSendNotification); // "Bar"
    EXPECT_EQ (playlist->snapTick (2.0 * bar + 3000.0, true), 2 * bar);
    engine.edit (
        [] (Song& s) {
            s.placeSignatureMarker (2 * bar, 3, 4);
            s.playlist.push_back (patternClip (0, 3, 8 * bar, bar));
        },
        false);
    EXPECT_EQ (playlist->snapTick (2.0 * bar + 3000.0, true), 2 * bar + 2880); // bars of 3 beats from bar 3
    EXPECT_EQ (playlist->snapTick (2.0 * bar + 6000.0, true), 2 * bar + 5760);

    playlist->getSnapBox().setSelectedId (3 + 2, juce::dontSendNotification); // "Events (edges)"
    EXPECT_EQ (playlist->snapTick (bar + 100.0, true), bar); // a clip edge within 10 pixels
    EXPECT_EQ (playlist->snapTick (bar + 2000.0, true), bar + 1920); // none near: down to the adaptive grid
}

TEST_F (PlaylistFixture, MarkerLabels)
{
    auto label = [this] (std::string name, int numerator, int action) {
        Marker m;
        m.name = std::move (name);
        m.numerator = numerator;
        m.denominator = 4;
        m.action = action;
        return playlist->markerLabel (m);
    };
    EXPECT_EQ (label ("4/4", 4, 0), "4/4");
    EXPECT_EQ (label ("Verse", 4, 0), "4/4 Verse");
    EXPECT_EQ (label ("", 4, 0), "4/4");
    EXPECT_EQ (label ("", 0, 5), juce::String::fromUTF8 (markerActionSymbol (5).c_str()) + " Start");
    EXPECT_EQ (label ("", 0, 9), "*");
}

// Each row: a gesture on the test song and what it leaves. Every gesture is one undo step.
TEST_F (PlaylistFixture, ClipGesturesLeaveTheSong)
{
    struct Case
    {
        const char* name;
        EditTool tool;
        std::function<void (PlaylistFixture&)> run;
        std::function<void (const Song&)> check;
    };
    const Case cases[] = {
        { "move one bar right and two rows down", EditTool::pencil,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (0.5), f.rowY (0) }, { f.barX (1.5), f.rowY (2) }, left); },
          [] (const Song& s) {
              EXPECT_EQ (s.playlist.size(), 3u);
              const auto& moved = *std::find_if (s.playlist.begin(), s.playlist.end(), [] (const Clip& c) { return c.kind == 0 && c.pattern == 0; });
              EXPECT_EQ (moved.start, bar);
              EXPECT_EQ (moved.track, 2);
          } },
        { "move left stops at tick 0", EditTool::pencil,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (1.5), f.rowY (1) }, { f.barX (-3), f.rowY (1) }, left); },
          [] (const Song& s) { EXPECT_EQ (s.playlist[1].start, 0); } },
        { "resize the end to the nearest beat", EditTool::pencil,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (1) - 2, f.rowY (0) }, { f.barX (2) - 1, f.rowY (0) }, left); },
          [] (const Song& s) { EXPECT_EQ (s.playlist[0].length, 2 * bar); } },
        { "the end never drops below a beat", EditTool::pencil,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (1) - 2, f.rowY (0) }, { f.barX (-1), f.rowY (0) }, left); },
          [] (const Song& s) { EXPECT_EQ (s.playlist[0].length, 960); } },
        { "with Alt the end goes down to 10 ticks", EditTool::pencil,
          [] (PlaylistFixture& f) {
              f.gesture ({ f.barX (1) - 2, f.rowY (0) }, { f.barX (-1), f.rowY (0) }, left.withFlags (juce::ModifierKeys::altModifier));
          },
          [] (const Song& s) { EXPECT_EQ (s.playlist[0].length, 10); } },
        { "resize the start moves the content with it", EditTool::pencil,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (1) + 2, f.rowY (1) }, { f.barX (1.25) + 2, f.rowY (1) }, left); },
          [] (const Song& s) {
              const auto& c = *std::find_if (s.playlist.begin(), s.playlist.end(), [] (const Clip& k) { return k.kind == 0 && k.pattern == 1; });
              EXPECT_EQ (c.start, bar + 960);
              EXPECT_EQ (c.offset, 960);
              EXPECT_EQ (c.end(), 2 * bar);
          } },
        { "Shift on the body copies", EditTool::pencil,
          [] (PlaylistFixture& f) {
              f.gesture ({ f.barX (0.5), f.rowY (0) }, { f.barX (2.5), f.rowY (0) }, left.withFlags (juce::ModifierKeys::shiftModifier));
          },
          [] (const Song& s) {
              ASSERT_EQ (s.playlist.size(), 4u);
              EXPECT_EQ (s.playlist[0].start, 0);
              EXPECT_EQ (s.playlist.back().start, 2 * bar);
              EXPECT_EQ (s.playlist.back().pattern, 0);
          } },
        { "Shift+Alt on the body slides the content (left raises the offset)", EditTool::pencil,
          [] (PlaylistFixture& f) {
              f.gesture ({ f.barX (1.5), f.rowY (1) }, { f.barX (1.25), f.rowY (1) },
                         left.withFlags (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier));
          },
          [] (const Song& s) {
              EXPECT_EQ (s.playlist[1].offset, 960);
              EXPECT_EQ (s.playlist[1].start, bar);
              EXPECT_EQ (s.playlist[1].length, bar);
          } },
        { "the pencil on empty space draws the current pattern, snapped", EditTool::pencil,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (3) + 5, f.rowY (4) }, { f.barX (3) + 5, f.rowY (4) }, left, 0); },
          [] (const Song& s) {
              ASSERT_EQ (s.playlist.size(), 4u);
              EXPECT_EQ (s.playlist.back().start, 3 * bar);
              EXPECT_EQ (s.playlist.back().track, 4);
              EXPECT_EQ (s.playlist.back().length, bar);
              EXPECT_EQ (s.mode, 1);
          } },
        { "the brush paints a run of clips", EditTool::brush,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (0) + 2, f.rowY (5) }, { f.barX (4) + 2, f.rowY (5) }, left); },
          [] (const Song& s) {
              EXPECT_EQ (std::count_if (s.playlist.begin(), s.playlist.end(), [] (const Clip& c) { return c.track == 5; }), 5);
          } },
        { "a right click deletes", EditTool::pencil,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (0.5), f.rowY (0) }, { f.barX (0.5), f.rowY (0) }, right, 0); },
          [] (const Song& s) {
              ASSERT_EQ (s.playlist.size(), 2u);
              EXPECT_EQ (s.playlist[0].pattern, 1);
          } },
        { "the eraser deletes what it crosses", EditTool::eraser,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (0.5), f.rowY (0) }, { f.barX (1.5), f.rowY (1) }, left); },
          [] (const Song& s) {
              ASSERT_EQ (s.playlist.size(), 1u);
              EXPECT_EQ (s.playlist[0].kind, Clip::audioClip);
          } },
        { "the mute tool flips the first clip and gives the rest the same state", EditTool::mute,
          [] (PlaylistFixture& f) { f.gesture ({ f.barX (0.5), f.rowY (0) }, { f.barX (0.5), f.rowY (2) }, left); },
          [] (const Song& s) {
              EXPECT_TRUE (s.playlist[0].muted);
              EXPECT_FALSE (s.playlist[1].muted);
              EXPECT_TRUE (s.playlist[2].muted);
          } },
        { "a fade-in drag", EditTool::pencil,
          [] (PlaylistFixture& f) {
              const int y = f.playlist->trackTopY (2) + 16;
              f.gesture ({ f.barX (0) + 2, y }, { f.barX (0.5), y }, left);
          },
          [] (const Song& s) { EXPECT_EQ (s.playlist[2].fadeIn, 1920); } },
        { "the gain handle dragged 400 pixels up gives 20 dB", EditTool::pencil,
          [] (PlaylistFixture& f) {
              const auto handle = f.playlist->gainHandleBounds (2).getCentre().toInt();
              f.gesture (handle, handle - juce::Point<int> (0, 400), left);
          },
          [] (const Song& s) { EXPECT_NEAR (s.playlist[2].gain, 10.0f, 1.0e-4f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.setSong (testSong());
        playlist->changeListenerCallback (&engine);
        playlist->getToolStrip().setTool (c.tool);
        c.run (*this);
        c.check (song());
        EXPECT_EQ (engine.currentHistoryStep(), 1);
    }
}

TEST_F (PlaylistFixture, SelectionBoxAndCtrlClicks)
{
    // Ctrl on empty space starts a box over rows 0 and 1 from x of bar 2.5 back to bar 0.1.
    gesture ({ barX (2.5), rowY (0) }, { barX (0.1), rowY (1) }, left.withFlags (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (playlist->getSelectedClips(), (std::vector<int> { 0, 1 }));

    // Ctrl on a clip toggles it.
    gesture ({ barX (0.5), rowY (2) }, { barX (0.5), rowY (2) }, left.withFlags (juce::ModifierKeys::ctrlModifier), 0);
    EXPECT_EQ (playlist->getSelectedClips(), (std::vector<int> { 0, 1, 2 }));
    gesture ({ barX (0.5), rowY (0) }, { barX (0.5), rowY (0) }, left.withFlags (juce::ModifierKeys::ctrlModifier), 0);
    EXPECT_EQ (playlist->getSelectedClips(), (std::vector<int> { 1, 2 }));

    // Moving a selected clip moves the selection; dragging up stops when the top clip reaches row 0.
    gesture ({ barX (1.5), rowY (1) }, { barX (1.5), rowY (0) - 200 }, left);
    for (const auto& clip : song().playlist)
        EXPECT_EQ (clip.track, clip.kind == Clip::audioClip ? 1 : 0);
}

TEST_F (PlaylistFixture, TimeSelectionSelectsOverlappingClips)
{
    playlist->setTimeSelectionBars (1, 2);
    EXPECT_EQ (song().loopStart, bar);
    EXPECT_EQ (song().loopEnd, 2 * bar);
    EXPECT_EQ (song().mode, 1);
    EXPECT_EQ (playlist->getSelectedClips(), (std::vector<int> { 1, 2 }));
    playlist->setTimeSelection (0, 0);
    EXPECT_TRUE (playlist->getSelectedClips().empty());
}

TEST_F (PlaylistFixture, BeatLinesAppearFromEightPixels)
{
    auto beatLinePixels = [this] (double pixelsPerTick) {
        playlist->setPixelsPerTick (pixelsPerTick);
        playlist->updateScrollBars();
        const auto image = playlist->createComponentSnapshot (playlist->getLocalBounds(), true, 1.0f);
        // Row 6 is empty: count pixels of the beat-line colour along it.
        const int y = rowY (6);
        int count = 0;
        for (int x = 96; x < 96 + playlist->lanesWidth(); ++x)
            count += image.getPixelAt (x, y) == juce::Colour (0xff262930) ? 1 : 0;
        return count;
    };
    EXPECT_EQ (beatLinePixels (7.9 / 960.0), 0);
    EXPECT_GT (beatLinePixels (8.0 / 960.0), 0);
}

TEST_F (PlaylistFixture, PaintsATestSong)
{
    engine.edit (
        [] (Song& s) {
            Automation a;
            a.name = "Filter sweep";
            a.target.type = AutomationTarget::channelVolume;
            a.points = { { 0, 0.1f, 0.0f }, { 2 * bar, 0.9f, 0.0f }, { 4 * bar, 0.3f, 0.0f } };
            s.automations.push_back (a);
            Clip automation = patternClip (0, 3, 0, 4 * bar);
            automation.kind = Clip::automationClip;
            automation.automation = 0;
            s.playlist.push_back (automation);
            s.playlist[2].fadeIn = 960;
            s.playlist[2].fadeOut = 1920;
            s.playlist.push_back (patternClip (1, 4, 2 * bar, bar));
            s.playlist.back().muted = true;
            for (int i = 0; i < 40; ++i) // narrow clips at a far zoom
                s.playlist.push_back (patternClip (i % 2, 6, 6 * bar + i * 240, 200));
            s.playlistTracks.resize (3);
            s.playlistTracks[0].name = "Drums";
            s.playlistTracks[1].colour = 0x3355cc;
            s.playlistTracks[2].muted = true;
            s.loopStart = bar;
            s.loopEnd = 3 * bar;
            s.editMarkers().push_back ({ 2 * bar, "Chorus", 0, 4, 0 });
        },
        false);
    playlist->setSelectedClips ({ 1 });
    playlist->setSize (1200, 420);
    const auto image = playlist->createComponentSnapshot (playlist->getLocalBounds(), true, 1.0f);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelv-playlist.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);

    // The selected clip carries the accent frame; the ruler carries the loop's accent strip.
    const auto selected = playlist->clipBounds (1);
    EXPECT_EQ (image.getPixelAt (selected.getX() + 20, selected.getY()).getRed(), juce::Colour (0xffe5383b).getRed());
    EXPECT_GT (image.getPixelAt (barX (2), 50).getRed(), 150);
}
} // namespace kelv

namespace kelv
{
TEST_F (PlaylistFixture, HeaderGestures)
{
    const auto mute = playlist->headerButtonBounds (1).getCentre();
    gesture (mute, mute, left, 0);
    EXPECT_TRUE (song().playlistTracks.at (1).muted);
    gesture (mute, mute, left, 0);
    EXPECT_FALSE (song().playlistTracks.at (1).muted);

    gesture (mute, mute, right, 0); // solo: every other shown track muted
    EXPECT_FALSE (song().playlistTracks.at (1).muted);
    EXPECT_TRUE (song().playlistTracks.at (0).muted);
    EXPECT_TRUE (song().playlistTracks.at (15).muted);
    gesture (mute, mute, right, 0); // soloing the only unmuted track unmutes all
    EXPECT_FALSE (song().playlistTracks.at (0).muted);

    gesture ({ 30, rowY (2) }, { 30, rowY (2) }, left, 0);
    gesture ({ 30, rowY (4) }, { 30, rowY (4) }, left.withFlags (juce::ModifierKeys::shiftModifier), 0);
    for (int t : { 2, 3, 4 })
        EXPECT_TRUE (playlist->isTrackSelected (t));
    EXPECT_FALSE (playlist->isTrackSelected (1));

    // Dragging the bottom edge of row 0 down 20 pixels makes it 58 high, one undo step.
    const int edge = playlist->trackTopY (1);
    const int before = engine.currentHistoryStep();
    gesture ({ 40, edge }, { 40, edge + 20 }, left);
    EXPECT_EQ (playlist->trackHeight (0), 58);
    EXPECT_EQ (song().playlistTracks[0].height, 58);
    EXPECT_EQ (engine.currentHistoryStep(), before + 1);
}

TEST_F (PlaylistFixture, RulerAndViewGestures)
{
    // A click on the empty ruler seeks (to the nearest beat) in song mode.
    gesture ({ barX (1) + 30, 55 }, { barX (1) + 30, 55 }, left, 0);
    EXPECT_EQ (song().mode, 1);
    EXPECT_DOUBLE_EQ (playlist->getPlayheadTick(), bar + 960.0);

    // A right drag on the ruler without a selection selects time on the beat grid.
    gesture ({ barX (1), 55 }, { barX (2), 55 }, right);
    EXPECT_EQ (song().loopStart, bar);
    EXPECT_EQ (song().loopEnd, 2 * bar);

    // A middle drag pans; the view never scrolls before tick 0.
    playlist->scrollByTicks (2.0 * bar);
    const juce::ModifierKeys middle { juce::ModifierKeys::middleButtonModifier };
    gesture ({ 500, 300 }, { 548, 300 }, middle);
    EXPECT_DOUBLE_EQ (playlist->getViewStartTick(), 2.0 * bar - 48 / playlist->getPixelsPerTick());
    gesture ({ 500, 300 }, { 900, 300 }, middle);
    EXPECT_DOUBLE_EQ (playlist->getViewStartTick(), 0.0);

    // A zoom-tool click doubles the zoom and keeps the tick under the mouse in place.
    playlist->getToolStrip().setTool (EditTool::zoom);
    const double tickAt296 = playlist->xToTick (296);
    const double zoom = playlist->getPixelsPerTick();
    gesture ({ 296, rowY (6) }, { 296, rowY (6) }, left, 0);
    EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), zoom * 2.0);
    EXPECT_NEAR (playlist->xToTick (296), tickAt296, 1.0e-6);

    // Ctrl+right-click on empty space twice returns to the exact previous view.
    playlist->getToolStrip().setTool (EditTool::pencil);
    playlist->scrollByTicks (500.0);
    const double start = playlist->getViewStartTick(), ppt = playlist->getPixelsPerTick();
    const auto ctrlRight = right.withFlags (juce::ModifierKeys::ctrlModifier);
    gesture ({ 700, rowY (7) }, { 700, rowY (7) }, ctrlRight, 0);
    EXPECT_NE (playlist->getPixelsPerTick(), ppt);
    gesture ({ 700, rowY (7) }, { 700, rowY (7) }, ctrlRight, 0);
    EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), ppt);
    EXPECT_DOUBLE_EQ (playlist->getViewStartTick(), start);
}
} // namespace kelv

namespace kelv
{
namespace
{
juce::KeyPress ctrlKey (char letter)
{
    return juce::KeyPress ((int) letter, juce::ModifierKeys::commandModifier, (juce::juce_wchar) letter);
}
} // namespace

TEST_F (PlaylistFixture, ClipboardKeys)
{
    // Ctrl+C with nothing selected empties the clipboard; Ctrl+V then does nothing.
    EXPECT_TRUE (playlist->handleKey (ctrlKey ('c')));
    EXPECT_TRUE (playlist->handleKey (ctrlKey ('v')));
    EXPECT_EQ (song().playlist.size(), 3u);

    // Without a painted playhead the copies return to their own times.
    playlist->setSelectedClips ({ 1 });
    playlist->handleKey (ctrlKey ('c'));
    playlist->handleKey (ctrlKey ('v'));
    ASSERT_EQ (song().playlist.size(), 4u);
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.start == bar && c.pattern == 1; }), 2);

    // A copy whose pattern was deleted meanwhile is skipped (the list is sorted: A, the audio clip, B, B's copy).
    ASSERT_EQ (song().playlist[2].pattern, 1);
    playlist->setSelectedClips ({ 0, 2 });
    playlist->handleKey (ctrlKey ('c'));
    engine.edit ([] (Song& s) { s.patterns.pop_back(); }, true);
    const auto before = song().playlist.size();
    playlist->handleKey (ctrlKey ('v'));
    EXPECT_EQ (song().playlist.size(), before + 1);

    EXPECT_FALSE (playlist->handleKey (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (playlist->handleKey (juce::KeyPress ('q')));
}

TEST_F (PlaylistFixture, DuplicateShiftsByWholeBars)
{
    struct Row { std::int64_t length; std::int64_t shift; };
    for (auto row : { Row { bar + bar / 2, 2 * bar }, Row { 2 * bar, 2 * bar }, Row { 10, bar } })
    {
        engine.setSong (testSong());
        engine.edit ([row] (Song& s) { s.playlist[0].length = row.length; }, false);
        playlist->changeListenerCallback (&engine);
        playlist->setSelectedClips ({ 0 });
        playlist->handleKey (ctrlKey ('b'));
        ASSERT_EQ (playlist->getSelectedClips().size(), 1u);
        EXPECT_EQ (song().playlist[(size_t) playlist->getSelectedClips()[0]].start, row.shift);
    }

    // With a time selection and no selected clip inside, every clip starting inside is copied.
    engine.setSong (testSong());
    playlist->setTimeSelectionBars (1, 2);
    playlist->setSelectedClips ({});
    playlist->handleKey (ctrlKey ('b'));
    EXPECT_EQ (song().loopStart, 2 * bar);
    EXPECT_EQ (song().loopEnd, 3 * bar);
    EXPECT_EQ (song().playlist.size(), 4u);
}

TEST_F (PlaylistFixture, DeleteWithAndWithoutRipple)
{
    engine.edit (
        [] (Song& s) {
            s.playlist = { patternClip (0, 0, 0, 960), patternClip (0, 0, 960, 960), patternClip (1, 1, 1920, 960) };
        },
        false);
    playlist->changeListenerCallback (&engine);
    playlist->setSelectedClips ({ 0 });
    playlist->setRippleMode (true);
    EXPECT_TRUE (playlist->handleKey (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (song().playlist.size(), 2u);
    EXPECT_EQ (song().playlist[0].start, 0);
    EXPECT_EQ (song().playlist[1].start, 1920);

    // Ctrl+X never closes the gap.
    playlist->setSelectedClips ({ 0 });
    playlist->handleKey (ctrlKey ('x'));
    ASSERT_EQ (song().playlist.size(), 1u);
    EXPECT_EQ (song().playlist[0].start, 1920);
    playlist->handleKey (ctrlKey ('v'));
    EXPECT_EQ (song().playlist.size(), 2u);
}

TEST_F (PlaylistFixture, InsertAndDeleteTime)
{
    auto find = [this] (int kind) -> const Clip& {
        return *std::find_if (song().playlist.begin(), song().playlist.end(), [kind] (const Clip& c) { return c.kind == kind && (kind != 0 || c.pattern == 1); });
    };
    playlist->setTimeSelectionBars (1, 2);
    playlist->handleKey (juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (find (Clip::patternClip).start, 2 * bar); // the clip at bar 1 moved right
    EXPECT_EQ (find (Clip::audioClip).length, 2 * bar);  // a clip starting before is unchanged
    playlist->handleKey (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (find (Clip::patternClip).start, bar);
    EXPECT_EQ (find (Clip::audioClip).length, bar); // cut at the range's start; nothing of it reaches past the range
}
} // namespace kelv

#include "ui/hints/HintBar.h"

namespace kelv
{
TEST_F (PlaylistFixture, HintsAndStatusTexts)
{
    playlist->setTrackZoom (1.5, 100);
    EXPECT_EQ (playlist->getHint ({ 1000 - 6, 50 }).value, "150%");
    playlist->setTrackZoom (1.0, 100);

    const auto edge = playlist->getHint ({ 40, playlist->trackTopY (1) });
    EXPECT_TRUE (edge.text.startsWith ("Track divider"));
    EXPECT_EQ (edge.value, "38 px");

    engine.edit ([] (Song& s) { s.playlistTracks.resize (1); s.playlistTracks[0].name = "Drums"; }, false);
    const auto header = playlist->getHint ({ 30, rowY (0) });
    EXPECT_EQ (header.value, "Drums");
    EXPECT_TRUE (header.hasMenu);
    EXPECT_FALSE (playlist->getHint (playlist->headerButtonBounds (0).getCentre()).hasMenu);

    const auto body = playlist->getHint ({ barX (0.5), rowY (0) + 10 });
    EXPECT_TRUE (body.text.startsWith ("Clip: [LMB] drag moves"));
    EXPECT_EQ (body.value, "Drums");
    EXPECT_EQ (playlist->getHint ({ barX (3), rowY (5) }).value, "Track 6");
    EXPECT_TRUE (playlist->getHint ({ barX (3), 55 }).text.startsWith ("Ruler:"));

    EXPECT_EQ (playlist->positionText (bar + 960 * 2 + 5), "2:3");

    // A move names the track by number even when it has a name.
    pressedAt = 1.0;
    playlist->mouseDown (event ({ barX (0.5), rowY (0) }, left, { barX (0.5), rowY (0) }));
    playlist->mouseDrag (event ({ barX (1.5), rowY (0) }, left, { barX (0.5), rowY (0) }));
    const auto status = ui::transientHint();
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (status->text, "Moving 1 clip(s)  [Alt] no snap");
    EXPECT_EQ (status->value, "2:1  Track 1");
    playlist->mouseUp (event ({ barX (1.5), rowY (0) }, {}, { barX (0.5), rowY (0) }));
    pressedAt.reset();
}
} // namespace kelv

namespace kelv
{
TEST_F (PlaylistFixture, ArrangementBox)
{
    auto& box = playlist->getArrangementBox();
    EXPECT_FALSE (box.isItemEnabled (1004)); // one arrangement: it cannot be removed

    engine.edit ([] (Song& s) { s.arrangements[0].name = "Verse"; }, false);
    playlist->changeListenerCallback (&engine);
    box.setSelectedId (1002, juce::sendNotificationSync); // clone
    ASSERT_EQ (song().arrangements.size(), 2u);
    EXPECT_EQ (song().arrangements[1].name, "Verse (copy)");
    EXPECT_EQ (song().currentArrangement, 1);
    EXPECT_EQ (song().playlist.size(), 3u);
    EXPECT_EQ (box.getSelectedId(), 2);

    box.setSelectedId (1001, juce::sendNotificationSync); // new, numbered by count
    ASSERT_EQ (song().arrangements.size(), 3u);
    EXPECT_EQ (song().arrangements[2].name, "Arrangement 3");
    EXPECT_TRUE (song().playlist.empty());
    playlist->changeListenerCallback (&engine);
    EXPECT_TRUE (box.isItemEnabled (1004));

    // Switching is not an undo step.
    const int steps = engine.currentHistoryStep();
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (song().currentArrangement, 0);
    EXPECT_EQ (song().playlist.size(), 3u);
    EXPECT_EQ (engine.currentHistoryStep(), steps);

    box.setSelectedId (1004, juce::sendNotificationSync); // remove the current one
    EXPECT_EQ (song().arrangements.size(), 2u);
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);
}

TEST_F (PlaylistFixture, PatternBlocksModeAndBlocksIntoClips)
{
    playlist->togglePatternBlocks();
    EXPECT_TRUE (song().patternBlocks);
    playlist->resized();
    EXPECT_GE (playlist->patternBlocksLaneHeight(), 60);
    playlist->togglePatternBlocks(); // no blocks anywhere: leaves at once
    EXPECT_FALSE (song().patternBlocks);

    const int steps = engine.currentHistoryStep();
    playlist->turnBlocksIntoClips(); // nothing to turn: a hint, no undo step
    EXPECT_EQ (engine.currentHistoryStep(), steps);
    ASSERT_TRUE (ui::transientHint().has_value());
    EXPECT_EQ (ui::transientHint()->text, "No pattern blocks to turn into clips");

    engine.edit (
        [] (Song& s) {
            s.patternBlocks = true;
            s.blocks = { { 1, 0 }, { 1, 2 * bar } };
        },
        false);
    playlist->turnBlocksIntoClips();
    EXPECT_TRUE (song().blocks.empty());
    EXPECT_TRUE (song().patternBlocks);
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.track == 1 && c.pattern == 1; }), 3);
}
} // namespace kelv

namespace kelv
{
TEST_F (PlaylistFixture, RulerMenuAndMarkerCommands)
{
    auto texts = [] (const juce::PopupMenu& menu) {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            out.add (it.getItem().text);
        return out;
    };
    auto plain = texts (playlist->buildRulerMenu (barX (1)));
    EXPECT_EQ (plain[0], "Add marker here...");
    EXPECT_FALSE (plain.contains ("Rename marker..."));
    EXPECT_FALSE (plain.contains ("Remove loop"));

    engine.edit ([] (Song& s) { s.addMarker ({ bar, "Verse", 0, 4, 0 }); s.loopStart = 0; s.loopEnd = bar; }, false);
    auto onMarker = texts (playlist->buildRulerMenu (barX (1) + 4));
    EXPECT_TRUE (onMarker.contains ("Verse"));
    EXPECT_TRUE (onMarker.contains ("Rename marker..."));
    EXPECT_TRUE (onMarker.contains ("Remove loop"));

    // Choosing "Remove marker" removes it as one undo step.
    auto menu = playlist->buildRulerMenu (barX (1) + 4);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Remove marker")
            it.getItem().action();
    EXPECT_TRUE (song().markers().empty());

    // Auto markers take free names; a second one at the same tick adds nothing.
    playlist->addAutoMarker();
    playlist->addAutoMarker();
    ASSERT_EQ (song().markers().size(), 1u);
    EXPECT_EQ (song().markers()[0].name, "Auto");

    // The loop marker goes to the time selection's start and toggles off there.
    engine.edit ([] (Song& s) { s.loopStart = bar; s.loopEnd = 2 * bar; }, false);
    playlist->placeLoopMarker();
    EXPECT_EQ (std::count_if (song().markers().begin(), song().markers().end(), [] (const Marker& m) { return m.action == 4 && m.tick == bar; }), 1);
    playlist->placeLoopMarker();
    EXPECT_EQ (std::count_if (song().markers().begin(), song().markers().end(), [] (const Marker& m) { return m.action == 4; }), 0);
}
} // namespace kelv

namespace kelv
{
TEST_F (PlaylistFixture, PencilOnAnInstrumentTrackDrawsItsChannelsPattern)
{
    engine.edit (
        [] (Song& s) {
            ChannelDef synth;
            synth.name = "Lead";
            s.channels.push_back (synth);
            s.playlistTracks.resize (5);
            s.playlistTracks[4].mode = 2;
            s.playlistTracks[4].channel = 1;
        },
        false);
    const int before = engine.currentHistoryStep();
    gesture ({ barX (2) + 3, rowY (4) }, { barX (2) + 3, rowY (4) }, left, 0);
    ASSERT_EQ (song().patterns.size(), 3u);
    EXPECT_EQ (song().patterns[2].name, "Lead");
    EXPECT_EQ (song().currentPattern, 2);
    EXPECT_EQ (song().playlist.back().pattern, 2);
    EXPECT_EQ (song().playlist.back().track, 4);
    EXPECT_EQ (engine.currentHistoryStep(), before + 1);
}
} // namespace kelv
