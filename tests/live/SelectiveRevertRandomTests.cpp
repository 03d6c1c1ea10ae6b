// Seeded random steps and concurrent edits, checked key by key against what a selective revert
// promises.
#include "live/SelectiveRevert.h"
#include "tests/live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

namespace kelv::live
{
namespace
{
    struct Edits
    {
        std::mt19937 rng;

        explicit Edits (std::uint32_t seed) : rng (seed) {}

        int below (int n) { return n <= 0 ? 0 : (int) (rng() % (std::uint32_t) n); }
        float unit() { return (float) below (1000) / 1000.0f; }

        Note randomNote (int channels)
        {
            Note n;
            n.channel = below (channels);
            n.position = below (16) * 240;
            n.key = 36 + below (24);
            return n;
        }

        Clip randomClip (const Song& s)
        {
            Clip c;
            c.track = below (4);
            c.start = below (32) * 960;
            c.length = 960 * (1 + below (4));
            c.pattern = below ((int) s.patterns.size());
            if (! s.channels.empty() && below (4) == 0)
            {
                c.kind = Clip::audioClip;
                c.channel = below ((int) s.channels.size());
            }
            return c;
        }

        /** One edit a user can make, view changes included. */
        void step (Song& s)
        {
            const int channels = (int) s.channels.size();
            const int patterns = (int) s.patterns.size();
            switch (below (28))
            {
                case 0: s.bpm = 100 + below (60); break;
                case 1: if (channels > 0) s.channels[(size_t) below (channels)].name = "C" + std::to_string (below (100)); break;
                case 2: if (channels > 0) s.channels[(size_t) below (channels)].volume = unit(); break;
                case 3:
                    s.channels.emplace_back();
                    s.channels.back().name = "New";
                    if (patterns > 0)
                        s.patterns[(size_t) below (patterns)].notes.push_back (randomNote (channels + 1));
                    break;
                case 4: if (channels > 1) s.removeChannel (below (channels)); break;
                case 5:
                    s.patterns.emplace_back();
                    s.patterns.back().name = "P";
                    if (channels > 0)
                        s.patterns.back().notes.push_back (randomNote (channels));
                    s.playlist.push_back (randomClip (s));
                    s.playlist.back().kind = Clip::patternClip;
                    s.playlist.back().pattern = patterns;
                    break;
                case 6: if (patterns > 1) s.removePattern (below (patterns)); break;
                case 7: if (patterns > 0) s.patterns[(size_t) below (patterns)].name = "Q" + std::to_string (below (100)); break;
                case 8:
                case 9:
                case 10:
                    if (patterns > 0 && channels > 0)
                    {
                        auto& notes = s.patterns[(size_t) below (patterns)].notes;
                        if (notes.empty() || below (3) == 0)
                            notes.push_back (randomNote (channels));
                        else if (below (2) == 0)
                            notes[(size_t) below ((int) notes.size())].position += 240;
                        else
                            notes.erase (notes.begin() + below ((int) notes.size()));
                    }
                    break;
                case 11: if (! s.playlist.empty()) s.playlist[(size_t) below ((int) s.playlist.size())].start += 960; break;
                case 12: if (patterns > 0) s.playlist.push_back (randomClip (s)); break;
                case 13: if (! s.playlist.empty()) s.playlist.erase (s.playlist.begin() + below ((int) s.playlist.size())); break;
                case 14: if (! s.mixer.empty()) s.mixer[(size_t) below ((int) s.mixer.size())].volume = unit(); break;
                case 15: s.mixer.emplace_back(); s.mixer.back().name = "Added"; break;
                case 16: if (s.mixer.size() > 1) s.mixer.pop_back(); break;
                case 17:
                    if (s.playlistTracks.empty() || below (2) == 0)
                        s.playlistTracks.emplace_back();
                    s.playlistTracks[(size_t) below ((int) s.playlistTracks.size())].name = "T" + std::to_string (below (100));
                    break;
                case 18:
                    if (s.automations.empty() || below (2) == 0)
                    {
                        Automation a;
                        a.target = { AutomationTarget::channelVolume, below (channels), 0, 0 };
                        a.points = { { 0, unit(), 0.0f } };
                        s.automations.push_back (a);
                        Clip c;
                        c.kind = Clip::automationClip;
                        c.automation = (int) s.automations.size() - 1;
                        s.playlist.push_back (c);
                    }
                    else
                    {
                        s.automations[(size_t) below ((int) s.automations.size())].points.push_back ({ 960, unit(), 0.0f });
                    }
                    break;
                case 19:
                    if (channels > 1)
                    {
                        std::vector<int> selection { below (channels) };
                        s.moveChannels (selection, below (2) == 0 ? -1 : 1);
                    }
                    break;
                case 20: s.addArrangement ("A" + std::to_string (below (100)), below (2) == 0); break;
                case 21: s.switchArrangement (below ((int) s.arrangements.size())); break;
                case 22:
                    if (! s.playlistTracks.empty())
                        s.playlistTracks[(size_t) below ((int) s.playlistTracks.size())].height = below (200);
                    s.currentPattern = below (patterns);
                    s.loopEnd = below (10) * 960;
                    break;
                case 23:
                    if (channels > 0)
                        s.midiLinks.push_back ({ below (128), -1, AutomationTarget::channelPan, below (channels), 0, 0 });
                    break;
                case 24: s.session.participants.push_back ({ 2 + below (5), "G", 0, below (8), 2, below (8), 2, false }); break;
                case 25: if (channels > 1) s.channels[(size_t) below (channels)].layer.children = { below (channels) }; break;
                case 26: if (s.mixer.size() > 2) s.mixer[(size_t) below ((int) s.mixer.size())].drInput = below (4); break;
                case 27: if (s.arrangements.size() > 1) s.removeArrangement (below ((int) s.arrangements.size())); break;
                default: break;
            }
        }

        Song steps (Song s, int count)
        {
            for (int i = 0; i < count; ++i)
                step (s);
            s.assignEntityIds();
            return s;
        }
    };

    std::string listed (const std::vector<Key>& keys)
    {
        std::string text;
        for (const auto& key : keys)
            text += keyToString (key) + " ";
        return text;
    }

    Song startSong (Edits& edits)
    {
        Song s;
        s.session.me = 1;
        s.channels.resize (3);
        s.patterns.resize (2);
        s.mixer = makeMixerInserts (4);
        s.playlistTracks.resize (3);
        return edits.steps (s, 30);
    }

    TEST (SelectiveRevertRandom, UndoAndRedoOfStepsNobodyElseTouchedRestoreEveryKey)
    {
        for (std::uint32_t seed = 1; seed <= 500; ++seed)
        {
            Edits edits (seed);
            const Song before = startSong (edits);
            const Song after = edits.steps (before, 1 + edits.below (6));
            Song current = after;
            for (int i = 0; i < 3; ++i)
                edits.step (current); // only view changes count below; others are kept out

            // Only the machine-local part of those extra edits is kept.
            Song viewed = after;
            viewed.switchArrangement (current.currentArrangement);
            viewed.currentPattern = current.currentPattern;
            viewed.loopEnd = current.loopEnd;

            std::vector<Key> skipped;
            const Song undone = selectiveRevert (viewed, before, after, &skipped);
            ASSERT_TRUE (skipped.empty()) << "seed " << seed << ": " << listed (skipped);
            ASSERT_EQ (differingKeys (undone, before), std::vector<Key>()) << "seed " << seed;
            // The viewed arrangement stays current wherever it now stands, unless the undo removed it.
            const auto viewedUid = viewed.arrangements[(size_t) viewed.currentArrangement].uid;
            if (std::any_of (undone.arrangements.begin(), undone.arrangements.end(), [&] (auto& x) { return x.uid == viewedUid; }))
            {
                EXPECT_EQ (undone.arrangements[(size_t) undone.currentArrangement].uid, viewedUid) << "seed " << seed;
            }

            const Song redone = selectiveRevert (undone, after, before, &skipped);
            ASSERT_TRUE (skipped.empty()) << "seed " << seed << ": " << listed (skipped);
            ASSERT_EQ (differingKeys (redone, after), std::vector<Key>()) << "seed " << seed;
        }
    }

    /** Edits of another user that touch only entities all songs share, and add patterns. */
    void otherEdit (Edits& edits, Song& s, const std::unordered_set<std::uint64_t>& sharedChannels)
    {
        std::vector<int> shared;
        for (size_t i = 0; i < s.channels.size(); ++i)
            if (sharedChannels.count (s.channels[i].uid) > 0)
                shared.push_back ((int) i);
        switch (edits.below (5))
        {
            case 0: s.bpm += 1.0; break;
            case 1:
                if (! shared.empty())
                    s.channels[(size_t) shared[(size_t) edits.below ((int) shared.size())]].name = "Other";
                break;
            case 2: if (s.mixer.size() > 1) s.mixer[1].pan = edits.unit(); break;
            case 3:
                if (! shared.empty())
                {
                    Pattern p;
                    p.name = "Theirs";
                    p.uid = (2ull << 40) | (std::uint64_t) (1 + edits.below (1000));
                    p.notes.push_back (edits.randomNote (1));
                    p.notes.back().channel = shared[0];
                    s.patterns.push_back (p);
                }
                break;
            case 4: if (! s.playlistTracks.empty()) s.playlistTracks[0].muted = ! s.playlistTracks[0].muted; break;
            default: break;
        }
    }

    /** The channel's layer holds a channel that the result no longer has. */
    bool losesLayerChild (const Song& current, const Song& result, std::uint64_t uid)
    {
        for (const auto& channel : current.channels)
            if (channel.uid == uid)
                for (int child : channel.layer.children)
                    if (child >= 0 && child < (int) current.channels.size()
                        && std::none_of (result.channels.begin(), result.channels.end(),
                                         [&] (const ChannelDef& c) { return c.uid == current.channels[(size_t) child].uid; }))
                        return true;
        return false;
    }

    TEST (SelectiveRevertRandom, KeysTheStepTouchedAreTakenBackOrReportedAndOthersStay)
    {
        for (std::uint32_t seed = 1; seed <= 500; ++seed)
        {
            Edits edits (seed * 7919u);
            const Song before = startSong (edits);
            const Song after = edits.steps (before, 1 + edits.below (6));

            std::unordered_set<std::uint64_t> shared;
            for (const auto& c : before.channels)
                for (const auto& d : after.channels)
                    if (c.uid == d.uid)
                        shared.insert (c.uid);
            Song current = after;
            for (int i = 0, n = 1 + edits.below (3); i < n; ++i)
                otherEdit (edits, current, shared);

            std::vector<Key> skipped;
            const Song result = selectiveRevert (current, before, after, &skipped);

            const auto b = parts::unfold (before), a = parts::unfold (after), c = parts::unfold (current),
                       r = parts::unfold (result);
            parts::RefSpace space;
            auto keys = parts::keysOf (a);
            keys.merge (parts::keysOf (b));
            keys.merge (parts::keysOf (c));
            keys.merge (parts::keysOf (r));
            const std::set<Key> skippedSet (skipped.begin(), skipped.end());
            ASSERT_EQ (skippedSet.size(), skipped.size()) << "seed " << seed;
            for (const auto& key : keys)
            {
                if (key.kind == Key::order)
                    continue; // depends on what others added; covered by its own tests
                const bool inStep = ! parts::sameAt (a, b, key, space);
                const bool wasSkipped = skippedSet.count (key) > 0;
                ASSERT_EQ (wasSkipped, inStep && ! parts::sameAt (c, a, key, space)) << "seed " << seed << " " << keyToString (key);
                const auto& expected = inStep && ! wasSkipped ? b : c;
                if (key.kind == Key::channel && wasSkipped && losesLayerChild (current, result, key.id))
                    continue; // a channel the revert removed leaves the layers that held it
                ASSERT_TRUE (parts::sameAt (r, expected, key, space))
                    << "seed " << seed << " " << keyToString (key) << (inStep ? " in step" : "") << (wasSkipped ? " skipped" : "");
            }
        }
    }
} // namespace
} // namespace kelv::live

namespace kelv::live
{
namespace
{
    /** Damage a song from outside could carry: references past the end, repeated and missing
        uids, an out-of-range current arrangement, no arrangement at all. */
    void damage (Edits& edits, Song& s)
    {
        switch (edits.below (8))
        {
            case 0:
                if (! s.patterns.empty() && ! s.patterns[0].notes.empty())
                    s.patterns[0].notes[0].channel = 999;
                break;
            case 1: if (! s.playlist.empty()) s.playlist[0].pattern = -5; break;
            case 2: s.currentArrangement = edits.below (2) == 0 ? -3 : 7; break;
            case 3: s.arrangements.clear(); break;
            case 4: if (s.channels.size() > 1) s.channels[1].uid = s.channels[0].uid; break;
            case 5: if (! s.patterns.empty()) s.patterns[0].uid = 0; break;
            case 6: if (! s.channels.empty()) s.channels[0].layer.children = { -2, 500 }; break;
            case 7: s.currentPattern = 99; break;
            default: break;
        }
    }

    TEST (SelectiveRevertRandom, DamagedSongsNeverCrashAndAStepWithoutChangesChangesNothing)
    {
        for (std::uint32_t seed = 1; seed <= 300; ++seed)
        {
            Edits edits (seed * 31u);
            Song before = startSong (edits);
            Song after = before;
            for (int i = 0; i < 3; ++i)
                edits.step (after);
            Song current = after;
            for (int i = 0; i < 3; ++i)
                edits.step (current);
            damage (edits, before);
            damage (edits, after);
            damage (edits, current);

            std::vector<Key> skipped;
            const Song undone = selectiveRevert (current, before, after, &skipped);
            const Song redone = selectiveRevert (undone, after, before, &skipped);
            EXPECT_GE (redone.arrangements.size(), 1u);

            skipped.clear();
            EXPECT_EQ (selectiveRevert (current, after, after, &skipped), current) << "seed " << seed;
            EXPECT_TRUE (skipped.empty());
        }
    }
} // namespace
} // namespace kelv::live
