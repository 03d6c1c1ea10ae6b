#include "model/edit/TrackOps.h"
#include "PlaylistFixture.h"
#include "ui/widgets/MenuHeader.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace playlisttest;

namespace
{
bool ticked (const juce::PopupMenu& menu, std::initializer_list<juce::String> path)
{
    const auto* item = menuItemAt (menu, path);
    return item != nullptr && item->isTicked;
}

bool enabled (const juce::PopupMenu& menu, std::initializer_list<juce::String> path)
{
    const auto* item = menuItemAt (menu, path);
    return item != nullptr && item->isEnabled;
}

struct PlaylistTrackMenuFixture : public PlaylistFixture
{
    /** A click on the header's name area of a track, with modifiers. */
    void clickHeader (int track, juce::ModifierKeys mods)
    {
        gesture ({ 20, rowY (track) }, { 20, rowY (track) }, mods.withFlags (juce::ModifierKeys::leftButtonModifier), 0);
    }

    PlaylistTrack record (int track) const
    {
        return track < (int) song().playlistTracks.size() ? song().playlistTracks[(size_t) track] : PlaylistTrack {};
    }
};
} // namespace

TEST_F (PlaylistTrackMenuFixture, ATrackBeyondTheRecordsShowsDefaults)
{
    engine.edit ([] (Song& s) { s.playlistTracks.resize (3); }, false);
    const auto menu = playlist->buildTrackMenu (7);

    juce::PopupMenu::MenuItemIterator first (menu);
    ASSERT_TRUE (first.next());
    const auto* header = dynamic_cast<ui::ItemHeader*> (first.getItem().customComponent.get());
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->text, "Track 8");
    EXPECT_EQ (header->colour, 0u);

    EXPECT_TRUE (ticked (menu, { "Track mode", "Unassigned" }));
    EXPECT_EQ (menuItemAt (menu, { "Track mode" })->text, "&Track mode"); // key letters marked
    EXPECT_EQ (menuItemAt (menu, { "Ungroup" })->text, "U&ngroup");
    EXPECT_FALSE (ticked (menu, { "Track mode", "Audio track" }));
    EXPECT_TRUE (ticked (menu, { "Performance settings", "Tolerant" }));
    EXPECT_FALSE (ticked (menu, { "Performance settings", "Queue" }));
    EXPECT_TRUE (ticked (menu, { "Performance settings", "Retrigger" }));
    EXPECT_TRUE (ticked (menu, { "Performance settings", "Stay" }));
    EXPECT_FALSE (ticked (menu, { "Lock to this size" }));
    EXPECT_FALSE (ticked (menu, { "Lock to content" }));

    // "4 beats" is ticked in the trigger-sync section and "Off" in the position-sync one.
    juce::StringArray tickedTexts;
    for (juce::PopupMenu::MenuItemIterator it (*menuItemAt (menu, { "Performance settings" })->subMenu); it.next();)
        if (it.getItem().isTicked)
            tickedTexts.add (it.getItem().text);
    EXPECT_EQ (tickedTexts, (juce::StringArray { "Retrigger", "Stay", "4 beats", "Tolerant", "Off" }));

    // The instrument submenu lists channels that are not audio clips: the test song has none.
    EXPECT_FALSE (enabled (menu, { "Track mode", "Instrument track" }));
    EXPECT_FALSE (enabled (menu, { "Current clip source" }));
    EXPECT_FALSE (enabled (menu, { "Mute all clips" }));
}

TEST_F (PlaylistTrackMenuFixture, TheTrackSetFollowsTheHeaderSelection)
{
    clickHeader (2, {});
    clickHeader (5, juce::ModifierKeys::ctrlModifier);
    clickHeader (9, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (playlist->tracksForMenu (5), (std::vector<int> { 2, 5, 9 }));
    EXPECT_EQ (playlist->tracksForMenu (4), (std::vector<int> { 4 }));

    clickHeader (5, {});
    EXPECT_EQ (playlist->tracksForMenu (5), (std::vector<int> { 5 }));

    // Auto name on a set names every track of it, as one undo step.
    engine.edit (
        [] (Song& s) {
            s.playlist.push_back (patternClip (1, 4, 0, bar));
            s.playlist.push_back (patternClip (0, 9, 0, bar));
        },
        false);
    clickHeader (2, {});
    clickHeader (1, juce::ModifierKeys::ctrlModifier);
    clickHeader (9, juce::ModifierKeys::ctrlModifier);
    const int steps = engine.currentHistoryStep();
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (9), { "Auto name" }));
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);
    EXPECT_EQ (record (1).name, "Bass");
    EXPECT_EQ (record (9).name, "Drums");
    EXPECT_EQ (record (4).name, "");

    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (4), { "Auto name" }));
    EXPECT_EQ (record (4).name, "Bass");
}

TEST_F (PlaylistTrackMenuFixture, SizesAndSizeLocks)
{
    struct Case
    {
        juce::String text;
        int stored;
    };
    for (const auto& c : { Case { "33%", 20 }, Case { "50%", 20 }, Case { "100%", 0 }, Case { "150%", 57 }, Case { "200%", 76 } })
    {
        ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (1), { "Size", c.text })) << c.text;
        EXPECT_EQ (record (1).height, c.stored) << c.text;
        EXPECT_TRUE (ticked (playlist->buildTrackMenu (1), { "Size", c.text })) << c.text;
    }
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (1), { "Size", "Every track", "150%" }));
    for (int t = 0; t < playlist->visibleTrackCount(); ++t)
        EXPECT_EQ (record (t).height, 57) << t;

    // The first track's lock decides for the whole set: locked at 76 unlocks every track to -76.
    engine.edit (
        [] (Song& s) {
            s.playlistTracks.resize (6);
            s.playlistTracks[2].lockValue = 76;
            s.playlistTracks[4].lockValue = -1;
        },
        false);
    clickHeader (2, {});
    clickHeader (4, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (ticked (playlist->buildTrackMenu (2), { "Lock to this size" }));
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (4), { "Lock to this size" }));
    EXPECT_EQ (record (2).lockValue, -76);
    EXPECT_EQ (record (4).lockValue, -76);

    // Locking again takes the clicked track's shown height.
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (2), { "Lock to this size" }));
    EXPECT_EQ (record (2).lockValue, 57);
    EXPECT_EQ (playlist->trackHeight (4), 57);
}

TEST_F (PlaylistTrackMenuFixture, PerformanceSettingsActOnTheSet)
{
    engine.edit (
        [] (Song& s) {
            s.playlistTracks.resize (4);
            s.playlistTracks[3].performance.queue = true;
        },
        false);
    clickHeader (1, {});
    clickHeader (3, juce::ModifierKeys::ctrlModifier);
    // Queue inverts each track's own flag.
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (1), { "Performance settings", "Queue" }));
    EXPECT_TRUE (record (1).performance.queue);
    EXPECT_FALSE (record (3).performance.queue);

    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (3), { "Performance settings", "Latch" }));
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (3), { "Performance settings", "Exclusive random" }));
    for (int t : { 1, 3 })
    {
        EXPECT_EQ (record (t).performance.trackMode, 3) << t;
        EXPECT_EQ (record (t).performance.motion, 6) << t;
    }
    EXPECT_EQ (record (2).performance, TrackPerformance {});
}

TEST_F (PlaylistTrackMenuFixture, ClipItemsOrderAndGroups)
{
    engine.edit (
        [] (Song& s) {
            s.patterns.push_back (patternWithNotes ("Keys", { 60 }));
            s.patterns.push_back (patternWithNotes ("Pad", { 64 }));
            s.playlist.push_back (patternClip (3, 5, 0, bar));
            s.playlist.push_back (audioClip (0, 5, bar, bar));
            s.playlist.push_back (patternClip (3, 5, 2 * bar, bar));
        },
        false);
    const auto menu = playlist->buildTrackMenu (5);
    const auto* sources = menuItemAt (menu, { "Current clip source" });
    ASSERT_NE (sources, nullptr);
    EXPECT_EQ (menuTexts (*sources->subMenu), (juce::StringArray { "Pad", "Vocal take" }));

    // Choosing the audio source makes it the pencil's source; the pattern makes it current.
    ASSERT_TRUE (chooseMenuItem (menu, { "Current clip source", "Vocal take" }));
    EXPECT_TRUE (ticked (playlist->buildTrackMenu (5), { "Current clip source", "Vocal take" }));
    ASSERT_TRUE (chooseMenuItem (menu, { "Current clip source", "Pad" }));
    EXPECT_EQ (song().currentPattern, 3);

    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (5), { "Mute all clips" }));
    for (const auto& c : song().playlist)
        EXPECT_EQ (c.muted, c.track == 5);
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (5), { "Unmute all clips" }));
    for (const auto& c : song().playlist)
        EXPECT_FALSE (c.muted);

    // Order: move up is off on track 0, move down on the last shown track.
    const int last = playlist->visibleTrackCount() - 1;
    EXPECT_FALSE (enabled (playlist->buildTrackMenu (0), { "Move up" }));
    EXPECT_TRUE (enabled (playlist->buildTrackMenu (0), { "Move down" }));
    EXPECT_FALSE (enabled (playlist->buildTrackMenu (last), { "Move down" }));
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (5), { "Move up" }));
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.track == 4; }), 3);

    // Groups: track 0 cannot group; grouping shows up ticked, then ungroups.
    EXPECT_FALSE (enabled (playlist->buildTrackMenu (0), { "Group with above track" }));
    EXPECT_FALSE (enabled (playlist->buildTrackMenu (2), { "Auto color group" }));
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (2), { "Group with above track" }));
    EXPECT_TRUE (record (2).grouped);
    EXPECT_TRUE (ticked (playlist->buildTrackMenu (2), { "Group with above track" }));
    EXPECT_TRUE (enabled (playlist->buildTrackMenu (1), { "Collapse grouped tracks" }));
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (2), { "Collapse grouped tracks" }));
    EXPECT_TRUE (record (1).collapsed);
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (2), { "Ungroup" }));
    EXPECT_FALSE (record (2).grouped);
}

TEST_F (PlaylistTrackMenuFixture, InsertDeleteAndCloneAreOneStepEach)
{
    const auto clipsOn = [this] (int track) {
        return (int) std::count_if (song().playlist.begin(), song().playlist.end(), [track] (const Clip& c) { return c.track == track; });
    };
    int steps = engine.currentHistoryStep();
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (1), { "Insert one" }));
    EXPECT_EQ (clipsOn (1), 0);
    EXPECT_EQ (clipsOn (2), 1);
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);

    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (1), { "Delete" }));
    EXPECT_EQ (clipsOn (1), 1);
    EXPECT_EQ (clipsOn (2), 1);

    steps = engine.currentHistoryStep();
    CloneTrackOptions options;
    playlist->cloneTracksNow ({ 0 }, options);
    EXPECT_EQ (clipsOn (0), 1);
    EXPECT_EQ (clipsOn (1), 1);
    EXPECT_EQ (clipsOn (2), 1);
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);

    // Reset keeps the mode and locks but drops name, colour, height and mute.
    engine.edit (
        [] (Song& s) {
            s.playlistTracks.resize (2);
            auto& t = s.playlistTracks[1];
            t = PlaylistTrack {};
            t.name = "Lead";
            t.colour = 0xff123456;
            t.height = 76;
            t.muted = true;
            t.locked = true;
        },
        false);
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (1), { "Reset" }));
    EXPECT_EQ (record (1).name, "");
    EXPECT_EQ (record (1).colour, 0u);
    EXPECT_EQ (record (1).height, 0);
    EXPECT_FALSE (record (1).muted);
    EXPECT_TRUE (record (1).locked);

    playlist->setTrackNameAndColour (6, "  Strings ", 0xff00ff00);
    EXPECT_EQ (record (6).name, "Strings");
    EXPECT_EQ (record (6).colour, 0xff00ff00u);
}
} // namespace kelv
