#include "live/SelectiveRevert.h"
#include "tests/live/LiveTestSupport.h"

#include <gtest/gtest.h>

namespace kelv::live
{
namespace
{
    constexpr std::uint64_t otherTag = 2;

    Note note (int channel, std::int64_t position, int key)
    {
        Note n;
        n.channel = channel;
        n.position = position;
        n.key = key;
        return n;
    }

    Clip patternClip (int pattern, int track, std::int64_t start)
    {
        Clip c;
        c.pattern = pattern;
        c.track = track;
        c.start = start;
        c.length = 3840;
        return c;
    }

    /** Three channels, two patterns with notes, a mixer, three tracks, an automation with its
        clip and two arrangements; every entity carries a uid of participant 1. */
    Song baseSong()
    {
        Song s;
        s.session.me = 1;
        s.session.participants = { Participant { 1, "Host", 0, 0, 0, 0, 0, false } };
        for (const char* name : { "Kick", "Snare", "Bass" })
        {
            s.channels.emplace_back();
            s.channels.back().name = name;
        }
        s.patterns.resize (2);
        s.patterns[0].name = "Intro";
        s.patterns[0].notes = { note (0, 0, 36), note (1, 480, 38), note (0, 960, 36) };
        s.patterns[1].name = "Verse";
        s.patterns[1].notes = { note (2, 0, 40), note (2, 480, 43) };
        s.mixer = makeMixerInserts (4);
        s.playlistTracks.resize (3);
        s.playlistTracks[0].name = "Drums";
        s.playlistTracks[1].name = "Bass";
        s.playlistTracks[2].channel = 2;

        Automation a;
        a.name = "Bass volume";
        a.target = { AutomationTarget::channelVolume, 2, 0, 0 };
        a.points = { { 0, 0.2f, 0.0f }, { 3840, 0.8f, 0.0f } };
        s.automations.push_back (a);

        s.playlist = { patternClip (0, 0, 0), patternClip (1, 1, 3840) };
        Clip automationClip;
        automationClip.kind = Clip::automationClip;
        automationClip.automation = 0;
        automationClip.track = 2;
        s.playlist.push_back (automationClip);

        s.arrangements.emplace_back ("Arrangement 2");
        s.arrangements[1].clips = { patternClip (1, 0, 0) };
        s.assignEntityIds();
        return s;
    }

    Key keyOf (std::uint8_t kind, std::uint64_t id = 0, std::uint64_t sub = 0)
    {
        return Key { kind, id, sub };
    }

    std::vector<std::string> names (const std::vector<Key>& keys, const Song& song)
    {
        std::vector<std::string> result;
        for (const auto& key : keys)
            result.push_back (entityName (key, song, {}));
        return result;
    }

    TEST (SelectiveRevert, UndoOfATempoChangeKeepsAnotherUsersRename)
    {
        const Song before = baseSong();
        Song after = before;
        after.bpm = 140.0;
        Song current = after;
        current.channels[1].name = "Clap"; // arrived from the session after the step

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (current, before, after, &skipped);

        EXPECT_TRUE (skipped.empty());
        EXPECT_EQ (undone.bpm, 130.0);
        EXPECT_EQ (undone.channels[1].name, "Clap");
        EXPECT_EQ (differingKeys (undone, current), (std::vector<Key> { keyOf (Key::settings) }));
    }

    TEST (SelectiveRevert, ASongArrivingBetweenTwoStepsStaysThroughBothUndos)
    {
        const Song before1 = baseSong();
        Song after1 = before1;
        after1.bpm = 120.0;

        Song incoming = after1; // the session delivers another user's work
        incoming.patterns[1].name = "Their verse";
        incoming.mixer[3].pan = -0.5f;

        const Song before2 = incoming;
        Song after2 = before2;
        after2.channels[0].volume = 0.1f;

        std::vector<Key> skipped;
        const Song undo2 = selectiveRevert (after2, before2, after2, &skipped);
        EXPECT_EQ (differingKeys (undo2, incoming), std::vector<Key>());
        const Song undo1 = selectiveRevert (undo2, before1, after1, &skipped);
        EXPECT_TRUE (skipped.empty());
        EXPECT_EQ (undo1.bpm, 130.0);
        EXPECT_EQ (undo1.patterns[1].name, "Their verse");
        EXPECT_EQ (undo1.mixer[3].pan, -0.5f);
        EXPECT_EQ (differingKeys (undo1, before1),
                   (std::vector<Key> { keyOf (Key::pattern, before1.patterns[1].uid), keyOf (Key::insert, 3) }));
    }

    TEST (SelectiveRevert, AChannelChangedByBothIsLeftAloneAndNamed)
    {
        const Song before = baseSong();
        Song after = before;
        after.bpm = 140.0;
        after.channels[1].volume = 0.5f;
        Song current = after;
        current.channels[1].volume = 0.3f;

        std::vector<Key> skipped { keyOf (Key::row, 7) }; // not cleared first
        const Song undone = selectiveRevert (current, before, after, &skipped);

        EXPECT_EQ (undone.bpm, 130.0);
        EXPECT_EQ (undone.channels[1].volume, 0.3f);
        ASSERT_EQ (skipped.size(), 2u);
        EXPECT_EQ (skipped[1], keyOf (Key::channel, current.channels[1].uid));
        EXPECT_EQ (entityName (skipped[1], current, {}), "Snare");

        // A null list gives the same song.
        EXPECT_EQ (selectiveRevert (current, before, after, nullptr), undone);
    }

    TEST (SelectiveRevert, WhenEverythingTheStepTouchedChangedSinceTheSongStaysAsItIs)
    {
        const Song before = baseSong();
        Song after = before;
        after.bpm = 140.0;
        after.patterns[0].notes[1].key = 40;
        after.mixer[2].volume = 0.5f;
        Song current = after;
        current.bpm = 150.0;
        current.patterns[0].notes[1].key = 41;
        current.mixer[2].volume = 0.6f;

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (current, before, after, &skipped);

        EXPECT_EQ (undone, current);
        EXPECT_EQ (names (skipped, current), (std::vector<std::string> { "Tempo & project settings", "Snare in Intro", "Insert 2" }));
    }

    TEST (SelectiveRevert, UndoOfAnAddedChannelRemovesItUnlessSomeoneEditedItSince)
    {
        const Song before = baseSong();
        Song after = before;
        after.channels.emplace_back();
        after.channels.back().name = "Lead";
        after.patterns[1].notes.push_back (note (3, 960, 72));
        after.assignEntityIds();
        const auto leadUid = after.channels[3].uid;

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (after, before, after, &skipped);
        EXPECT_TRUE (skipped.empty());
        EXPECT_TRUE (differingKeys (undone, before).empty());
        ASSERT_EQ (undone.channels.size(), 3u);
        EXPECT_EQ (undone.patterns[1].notes, before.patterns[1].notes);

        Song edited = after;
        edited.channels[3].pan = 0.5f;
        const Song kept = selectiveRevert (edited, before, after, &skipped);
        ASSERT_EQ (kept.channels.size(), 4u);
        EXPECT_EQ (kept.channels[3].pan, 0.5f);
        EXPECT_EQ (skipped, (std::vector<Key> { keyOf (Key::channel, leadUid) }));
        // The notes nobody touched are still taken back.
        EXPECT_EQ (kept.patterns[1].notes, before.patterns[1].notes);
    }

    TEST (SelectiveRevert, UndoKeepsAPatternAnotherUserAddedMeanwhile)
    {
        const Song before = baseSong();
        Song after = before;
        after.patterns[0].notes[2].position = 1440;

        Song current = after;
        Pattern chorus;
        chorus.name = "Chorus";
        chorus.uid = (otherTag << 40) | 1;
        chorus.notes = { note (2, 0, 45) };
        current.patterns.push_back (chorus);
        Clip clip = patternClip (2, 1, 7680);
        clip.uid = (otherTag << 40) | 2;
        current.playlist.push_back (clip);

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (current, before, after, &skipped);

        EXPECT_TRUE (skipped.empty());
        ASSERT_EQ (undone.patterns.size(), 3u);
        EXPECT_EQ (undone.patterns[2], chorus);
        EXPECT_EQ (undone.playlist.back(), clip);
        EXPECT_EQ (undone.patterns[0].notes, before.patterns[0].notes);
        EXPECT_EQ (differingKeys (undone, current), (std::vector<Key> { keyOf (Key::notes, before.patterns[0].uid, before.channels[0].uid) }));
    }

    /** A step that touches every kind of key. */
    Song bigStep (const Song& before)
    {
        Song after = before;
        after.bpm = 99.0;
        after.session.participants.push_back ({ 2, "Guest", 0xff00ff00, 5, 4, 3, 2, false });
        after.midiLinks.push_back ({ 7, -1, AutomationTarget::channelPan, 1, 0, 0 });
        after.initialValues.push_back ({ { AutomationTarget::channelVolume, 0, 0, 0 }, 0.25f });
        after.channels[0].name = "Kick 2";
        after.channels[2].layer.children = { 0, 1 };
        after.patterns[0].notes[0].velocity = 1.0f;
        after.patterns[1].name = "Verse 2";
        after.automations[0].points[1].value = 0.1f;
        after.playlist[0].start = 960;
        after.playlist.push_back (patternClip (1, 2, 7680));
        after.arrangements[1].markers.push_back ({});
        after.mixer[2].volume = 0.5f;
        after.mixer.pop_back();
        after.playlistTracks[1].name = "Bass line";
        after.playlistTracks.emplace_back();
        after.playlistTracks.back().name = "New";
        Automation extra;
        extra.name = "Pan";
        extra.target = { AutomationTarget::channelPan, 0, 0, 0 };
        after.automations.push_back (extra);
        after.arrangements.emplace_back ("Arrangement 3");
        after.assignEntityIds();
        std::vector<int> selection { 2 };
        after.moveChannels (selection, -1); // Bass first: every channel reference renumbered
        after.moveChannels (selection, -1);
        after.removePattern (0);            // Intro and its clip go
        return after;
    }

    TEST (SelectiveRevert, UndoThenRedoOfAStepNobodyElseTouchedRoundTrips)
    {
        const Song before = baseSong();
        const Song after = bigStep (before);
        ASSERT_GE (differingKeys (before, after).size(), 15u);

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (after, before, after, &skipped);
        EXPECT_TRUE (skipped.empty());
        EXPECT_EQ (differingKeys (undone, before), std::vector<Key>());
        EXPECT_EQ (undone.channels[0].name, "Kick");
        EXPECT_EQ (undone.patterns[0].name, "Intro");

        const Song redone = selectiveRevert (undone, after, before, &skipped);
        EXPECT_TRUE (skipped.empty());
        EXPECT_EQ (differingKeys (redone, after), std::vector<Key>());
        EXPECT_EQ (redone.channels[0].name, "Bass");
    }

    TEST (SelectiveRevert, UndoWritesReferencesToWhereTheEntitiesStandNow)
    {
        const Song before = baseSong();
        Song after = before;
        after.patterns[1].notes[0].key = 50; // Bass's notes
        after.playlistTracks[2].name = "Bass track";

        Song current = after;
        std::vector<int> selection { 2 };
        current.moveChannels (selection, -1); // another user puts Bass first
        current.moveChannels (selection, -1);
        ASSERT_EQ (current.channels[0].name, "Bass");

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (current, before, after, &skipped);
        EXPECT_TRUE (skipped.empty());
        EXPECT_EQ (undone.channels[0].name, "Bass");
        for (const auto& n : undone.patterns[1].notes)
            EXPECT_EQ (n.channel, 0);
        EXPECT_EQ (undone.patterns[1].notes[0].key, 40);
        EXPECT_EQ (undone.playlistTracks[2].channel, 0);
        EXPECT_EQ (undone.playlistTracks[2].name, "");
        EXPECT_EQ (differingKeys (undone, current).size(), 2u);
    }

    TEST (SelectiveRevert, UndoOfARemovedChannelBringsItBackInItsPlace)
    {
        const Song before = baseSong();
        Song after = before;
        after.removeChannel (1);

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (after, before, after, &skipped);
        EXPECT_TRUE (skipped.empty());
        EXPECT_TRUE (differingKeys (undone, before).empty());
        ASSERT_EQ (undone.channels.size(), 3u);
        EXPECT_EQ (undone.channels[1].name, "Snare");
        EXPECT_EQ (undone.patterns[0].notes.size(), 3u);
        EXPECT_NE (undone.channels[1].instanceId, before.channels[1].instanceId); // a new live channel
    }

    TEST (SelectiveRevert, AReorderByAnotherUserBlocksUndoingMyReorderOnly)
    {
        const Song before = baseSong();
        Song after = before;
        std::vector<int> selection { 0 };
        after.moveChannels (selection, 1); // Snare, Kick, Bass
        after.bpm = 120.0;

        Song current = after;
        selection = { 2 };
        current.moveChannels (selection, -1); // Snare, Bass, Kick

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (current, before, after, &skipped);
        EXPECT_EQ (names (skipped, current), (std::vector<std::string> { "Item order" }));
        EXPECT_EQ (undone.bpm, 130.0);
        EXPECT_EQ (undone.channels[2].name, "Kick");
    }

    TEST (SelectiveRevert, AReorderByAnotherUserDoesNotBlockUndoingAnAddition)
    {
        const Song before = baseSong();
        Song after = before;
        after.channels.emplace_back();
        after.channels.back().name = "Lead";
        after.assignEntityIds();

        Song current = after;
        std::vector<int> selection { 0 };
        current.moveChannels (selection, 1); // Snare, Kick, Bass, Lead

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (current, before, after, &skipped);
        EXPECT_TRUE (skipped.empty());
        ASSERT_EQ (undone.channels.size(), 3u);
        EXPECT_EQ (undone.channels[0].name, "Snare");
        EXPECT_EQ (undone.channels[1].name, "Kick");
    }

    TEST (SelectiveRevert, ViewStateNeverBlocksARevertAndIsNeverChanged)
    {
        const Song before = baseSong();
        Song after = before;
        after.playlist[1].start = 7680;
        after.playlistTracks[0].name = "Beat";
        after.mixer[1].name = "Drums";

        Song current = after;
        current.switchArrangement (1);
        current.currentPattern = 1;
        current.mode = 1;
        current.loopStart = 960;
        current.loopEnd = 1920;
        current.arrangements[0].loopEnd = 3840;
        current.playlistTracks[0].height = 80;
        current.playlistTracks[1].collapsed = true;
        current.mixer[1].drInput = 3;
        current.info.workSeconds = 77.0;
        current.nextUid = 1000;
        current.session.me = 5;

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (current, before, after, &skipped);
        EXPECT_TRUE (skipped.empty());
        EXPECT_TRUE (differingKeys (undone, before).empty());

        EXPECT_EQ (undone.currentArrangement, 1);
        EXPECT_EQ (undone.playlist, current.playlist);
        const auto& stored = undone.arrangements[0].clips;
        const auto moved = std::find_if (stored.begin(), stored.end(), [&] (const Clip& c) { return c.uid == before.playlist[1].uid; });
        ASSERT_NE (moved, stored.end());
        EXPECT_EQ (moved->start, 3840);
        EXPECT_EQ (undone.arrangements[0].loopEnd, 3840);
        EXPECT_EQ (undone.currentPattern, 1);
        EXPECT_EQ (undone.mode, 1);
        EXPECT_EQ (undone.loopStart, 960);
        EXPECT_EQ (undone.loopEnd, 1920);
        EXPECT_EQ (undone.playlistTracks[0].height, 80);
        EXPECT_EQ (undone.playlistTracks[0].name, "Drums");
        EXPECT_TRUE (undone.playlistTracks[1].collapsed);
        EXPECT_EQ (undone.mixer[1].drInput, 3);
        EXPECT_EQ (undone.mixer[1].name, "Insert 1");
        EXPECT_EQ (undone.info.workSeconds, 77.0);
        EXPECT_EQ (undone.nextUid, 1000u);
        EXPECT_EQ (undone.session.me, 5);
    }

    TEST (SelectiveRevert, InsertsAndRowsTheStepAddedGoWithoutShiftingOthers)
    {
        const Song before = baseSong();
        Song after = before;
        after.mixer.resize (8); // inserts 5, 6, 7
        after.mixer[7].name = "Far";
        after.playlistTracks.resize (5);
        after.playlistTracks[4].name = "Last";

        Song current = after;
        current.mixer[6].name = "Mine"; // someone else took insert 6 meanwhile

        std::vector<Key> skipped;
        const Song undone = selectiveRevert (current, before, after, &skipped);
        EXPECT_EQ (names (skipped, current), (std::vector<std::string> { "Insert 6" }));
        ASSERT_EQ (undone.mixer.size(), 7u); // 7 dropped, 6 kept, 5 (inner) untouched
        EXPECT_EQ (undone.mixer[6].name, "Mine");
        EXPECT_EQ (undone.playlistTracks.size(), 3u);
    }
} // namespace
} // namespace kelv::live
