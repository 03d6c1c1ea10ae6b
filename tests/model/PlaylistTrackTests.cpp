#include "model/Song.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

using namespace kelv;

namespace
{
Clip onTrack (int track)
{
    Clip c;
    c.track = track;
    return c;
}
} // namespace

TEST (PlaylistTracks, InsertDeleteMoveInEveryArrangement)
{
    Song s;
    s.arrangements.resize (3);
    s.currentArrangement = 1;
    s.playlistTracks.resize (1);
    s.playlistTracks[0].name = "zero";
    s.playlist = { onTrack (2), onTrack (3), onTrack (5) };
    s.arrangements[0].clips = { onTrack (3) };
    s.arrangements[1].clips = { onTrack (3) }; // stale record of the current arrangement
    s.arrangements[2].clips = { onTrack (4) };

    s.insertPlaylistTrack (3);
    ASSERT_EQ (s.playlistTracks.size(), 4u);
    EXPECT_EQ (s.playlistTracks[0].name, "zero");
    EXPECT_EQ (s.playlist[0].track, 2);
    EXPECT_EQ (s.playlist[1].track, 4);
    EXPECT_EQ (s.playlist[2].track, 6);
    EXPECT_EQ (s.arrangements[0].clips[0].track, 4);
    EXPECT_EQ (s.arrangements[1].clips[0].track, 3);
    EXPECT_EQ (s.arrangements[2].clips[0].track, 5);

    s.deletePlaylistTrack (40); // beyond the list: clips below still move up
    s.deletePlaylistTrack (4);
    ASSERT_EQ (s.playlist.size(), 2u);
    EXPECT_EQ (s.playlist[1].track, 5);
    EXPECT_TRUE (s.arrangements[0].clips.empty());

    s.movePlaylistTrack (2, 5);
    EXPECT_EQ (s.playlist[0].track, 5);
    EXPECT_EQ (s.playlist[1].track, 2);
    EXPECT_EQ (s.playlistTracks.size(), 6u);
    s.movePlaylistTrack (0, -1);
    EXPECT_EQ (s.playlistTracks[0].name, "zero");
}

TEST (PlaylistTracks, SoloTracksAndChannels)
{
    Song s;
    s.soloPlaylistTrack (1, 4);
    ASSERT_EQ (s.playlistTracks.size(), 4u);
    EXPECT_FALSE (s.playlistTracks[1].muted);
    EXPECT_TRUE (s.playlistTracks[0].muted);
    EXPECT_TRUE (s.playlistTracks[3].muted);
    s.soloPlaylistTrack (1, 4); // already alone: unmute all
    for (auto& t : s.playlistTracks)
        EXPECT_FALSE (t.muted);

    Song c;
    c.channels.resize (4);
    c.channels[3].soloLock = true;
    c.channels[3].muted = true;
    c.soloChannel (0);
    EXPECT_FALSE (c.channels[0].muted);
    EXPECT_TRUE (c.channels[1].muted);
    EXPECT_TRUE (c.channels[3].muted);
    c.soloChannel (0);
    EXPECT_FALSE (c.channels[1].muted);
    EXPECT_TRUE (c.channels[3].muted); // locked
    c.channels[3].muted = false;
    c.soloChannel (1);
    EXPECT_FALSE (c.channels[3].muted);
}

TEST (PlaylistTracks, Groups)
{
    Song s;
    s.playlistTracks.resize (4);
    s.groupWithAbove (1);
    s.groupWithAbove (2);
    EXPECT_EQ (s.groupHeader (0), 0);
    EXPECT_EQ (s.groupHeader (1), 0);
    EXPECT_EQ (s.groupHeader (2), 0);
    EXPECT_EQ (s.groupHeader (3), -1);
    EXPECT_EQ (s.tracksInGroup (0), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE (s.trackHasGroupedNext (0));
    EXPECT_FALSE (s.trackHasGroupedNext (1));

    s.setTrackGroup (2, true);
    EXPECT_TRUE (s.playlistTracks[0].collapsed);
    EXPECT_TRUE (s.groupCollapsed (1));
    EXPECT_FALSE (s.groupCollapsed (0));

    s.playlistTracks[0].colour = 0xff112233;
    s.colourGroupLikeHeader (1);
    EXPECT_EQ (s.playlistTracks[2].colour, 0xff112233u);
    EXPECT_EQ (s.playlistTracks[3].colour, 0u);

    s.ungroupTrack (1);
    EXPECT_EQ (s.groupHeader (2), 1);
    EXPECT_EQ (s.tracksInGroup (1), (std::vector<int> { 2 }));
    EXPECT_TRUE (s.trackHasGroupedNext (1));
    EXPECT_TRUE (s.tracksInGroup (2).empty());
    s.setTrackGroup (3, true); // in no group
    EXPECT_FALSE (s.playlistTracks[3].collapsed);
}

// Seeded random track inserts, deletes and swaps: every clip of every arrangement stays on its
// track, and every named track record stays with its clips.
TEST (PlaylistTracks, ClipsFollowTheirTracksThroughRandomEdits)
{
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        std::mt19937 random (seed);
        Song s;
        s.arrangements.resize (3);
        s.currentArrangement = 1;
        std::vector<std::string> identity; // identity of the track at each index, beyond the records too
        for (int t = 0; t < 200; ++t)
            identity.push_back ("t" + std::to_string (t));
        s.playlistTracks.resize (8);
        for (int t = 0; t < 8; ++t)
            s.playlistTracks[(size_t) t].name = identity[(size_t) t];

        std::map<std::pair<int, std::int64_t>, std::string> expected; // (list, start) -> track identity
        auto listOf = [&s] (int list) -> std::vector<Clip>& { return list < 0 ? s.playlist : s.arrangements[(size_t) list].clips; };
        for (const int list : { -1, 0, 2 })
            for (int i = 0; i < 30; ++i)
            {
                Clip c = onTrack ((int) (random() % 14));
                c.start = i * 100 + list;
                listOf (list).push_back (c);
                expected[{ list, c.start }] = identity[(size_t) c.track];
            }
        const auto staleCurrent = s.arrangements[1].clips = { onTrack (3), onTrack (9) };

        int fresh = 0;
        for (int step = 0; step < 60; ++step)
        {
            const int a = (int) (random() % 16);
            const int b = (int) (random() % 16);
            switch (random() % 3)
            {
                case 0:
                {
                    const auto name = "n" + std::to_string (fresh++);
                    s.insertPlaylistTrack (a);
                    s.playlistTracks[(size_t) a].name = name;
                    identity.insert (identity.begin() + a, name);
                    break;
                }
                case 1:
                    s.deletePlaylistTrack (a);
                    for (auto it = expected.begin(); it != expected.end();)
                        it = it->second == identity[(size_t) a] ? expected.erase (it) : std::next (it);
                    identity.erase (identity.begin() + a);
                    identity.push_back ("v" + std::to_string (fresh++));
                    break;
                default:
                    s.movePlaylistTrack (a, b);
                    std::swap (identity[(size_t) a], identity[(size_t) b]);
                    break;
            }

            size_t clips = 0;
            for (const int list : { -1, 0, 2 })
                for (auto& c : listOf (list))
                {
                    ++clips;
                    ASSERT_EQ (identity[(size_t) c.track], expected.at ({ list, c.start })) << "seed " << seed << " step " << step;
                }
            ASSERT_EQ (clips, expected.size()) << "seed " << seed << " step " << step;
            for (size_t t = 0; t < s.playlistTracks.size(); ++t)
            {
                if (! s.playlistTracks[t].name.empty())
                {
                    ASSERT_EQ (s.playlistTracks[t].name, identity[t]) << "seed " << seed << " step " << step;
                }
            }
            ASSERT_EQ (s.arrangements[1].clips, staleCurrent);
        }
    }
}
