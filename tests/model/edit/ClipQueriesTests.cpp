#include "model/ClipEdits.h"
#include "model/edit/ClipQueries.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;

namespace
{
Clip clipAt (std::uint8_t kind, int source, int track, std::int64_t start, std::int64_t length, std::int64_t offset = 0)
{
    Clip c;
    c.kind = kind;
    c.pattern = kind == Clip::patternClip ? source : 0;
    c.channel = kind == Clip::audioClip ? source : -1;
    c.automation = kind == Clip::automationClip ? source : -1;
    c.track = track;
    c.start = start;
    c.length = length;
    c.offset = offset;
    return c;
}

Clip audio (int channel, int track, std::int64_t start, std::int64_t length, std::int64_t offset = 0)
{
    return clipAt (Clip::audioClip, channel, track, start, length, offset);
}

Clip pattern (int p, int track, std::int64_t start, std::int64_t length, std::int64_t offset = 0)
{
    return clipAt (Clip::patternClip, p, track, start, length, offset);
}
} // namespace

TEST (ClipQueries, OverlapsDuplicatesAndMutes)
{
    Song s;
    s.playlist = { audio (0, 0, 0, 960), audio (0, 0, 480, 960), audio (0, 0, 960, 960), audio (0, 1, 0, 5000), audio (0, 2, 100, 50) };
    EXPECT_EQ (overlappingClips (s), (std::vector<int> { 1, 2 }));

    // Equal clips: only the higher index is hidden; a short clip inside a long one always is.
    s.playlist = { audio (0, 0, 0, 960), audio (0, 0, 0, 960), pattern (0, 1, 100, 10), pattern (1, 1, 0, 960), audio (0, 2, 0, 960) };
    EXPECT_EQ (hiddenDuplicateClips (s), (std::vector<int> { 1, 2 }));

    s.playlist[3].muted = true;
    s.playlist[0].muted = true;
    EXPECT_EQ (mutedClips (s), (std::vector<int> { 0, 3 }));
}

TEST (ClipQueries, ChainsAndMerging)
{
    // A clip cut in two by the knife forms a chain; merging gives the clip back with the right fade-out.
    auto whole = audio (2, 1, 960, 3840, 240);
    whole.fadeIn = 100;
    whole.fadeOut = 200;
    auto left = whole;
    auto right = splitClip (left, 2000);
    Song s;
    s.playlist = { right, pattern (0, 0, 0, 960), left };
    EXPECT_TRUE (clipsFormChain (s, { 0, 2 }));
    EXPECT_FALSE (clipsFormChain (s, { 0 }));
    EXPECT_FALSE (clipsFormChain (s, { 0, 3 }));
    ASSERT_TRUE (mergeClips (s, { 2, 0 }));
    ASSERT_EQ (s.playlist.size(), 2u);
    EXPECT_EQ (s.playlist.back(), whole);

    // Moving the right part one tick breaks the chain; so does another pattern or a mute.
    s.playlist = { left, right };
    s.playlist[1].start += 1;
    EXPECT_FALSE (clipsFormChain (s, { 0, 1 }));
    EXPECT_FALSE (mergeClips (s, { 0, 1 }));
    s.playlist = { pattern (0, 0, 0, 960), pattern (1, 0, 960, 960, 960) };
    EXPECT_FALSE (clipsFormChain (s, { 0, 1 }));
    s.playlist = { left, right };
    s.playlist[1].muted = true;
    EXPECT_FALSE (clipsFormChain (s, { 0, 1 }));
    s.playlist = { clipAt (Clip::automationClip, 0, 0, 0, 960), clipAt (Clip::automationClip, 0, 0, 960, 960, 960) };
    EXPECT_FALSE (clipsFormChain (s, { 0, 1 }));

    // A track of four where three chain: two clips stay and two disappear.
    s.playlist = { pattern (0, 3, 0, 960), pattern (0, 3, 960, 960, 960), pattern (0, 3, 1920, 960, 1920), pattern (0, 3, 5000, 960, 2880),
                   pattern (0, 4, 960, 960, 960) };
    EXPECT_EQ (mergeTrackClips (s, 3), 2);
    EXPECT_EQ (std::count_if (s.playlist.begin(), s.playlist.end(), [] (const Clip& c) { return c.track == 3; }), 2);
    EXPECT_EQ (mergeTrackClips (s, 3), 0);
}

TEST (ClipQueries, UniqueCopiesAndSameSource)
{
    Song s;
    s.patterns.resize (3);
    s.patterns[0].name = "Drums";
    s.patterns[1].name = "Drums #2";
    s.patterns[2].name = "Bass";
    s.automations.resize (1);
    s.automations[0].name = "Vol";
    ChannelDef take;
    take.name = "Take";
    s.channels = { take, take };
    s.playlist = { pattern (0, 0, 0, 960), pattern (0, 1, 0, 960), pattern (2, 2, 0, 960), audio (1, 3, 0, 960), audio (1, 4, 0, 960),
                   clipAt (Clip::automationClip, 0, 5, 0, 960), audio (0, 6, 0, 960) };

    EXPECT_EQ (clipsOfSameSource (s, 3), (std::vector<int> { 3, 4 }));
    EXPECT_EQ (clipsOfSameSource (s, 0), (std::vector<int> { 0, 1 }));
    EXPECT_TRUE (clipsOfSameSource (s, 99).empty());

    makeClipsUnique (s, { 0, 1, 5, 3, 42 });
    ASSERT_EQ (s.patterns.size(), 4u);
    EXPECT_EQ (s.patterns[3].name, "Drums #3");
    EXPECT_EQ (s.playlist[0].pattern, 3);
    EXPECT_EQ (s.playlist[1].pattern, 3);
    EXPECT_EQ (s.playlist[2].pattern, 2);
    EXPECT_EQ (s.currentPattern, 3);
    ASSERT_EQ (s.automations.size(), 2u);
    EXPECT_EQ (s.automations[1].name, "Vol #2");
    EXPECT_EQ (s.playlist[5].automation, 1);
    EXPECT_EQ (s.playlist[3].channel, 1) << "audio clips are left to makeAudioClipsUnique";

    // The first qualifying audio clip picks the channel; clips of other channels stay.
    EXPECT_EQ (makeAudioClipsUnique (s, { 0, 4, 6, 3 }), 2);
    EXPECT_EQ (s.channels[2].name, "Take #2");
    EXPECT_EQ (s.playlist[3].channel, 2);
    EXPECT_EQ (s.playlist[4].channel, 2);
    EXPECT_EQ (s.playlist[6].channel, 0);
    EXPECT_EQ (makeAudioClipsUnique (s, { 0, 1 }), -1);
}

TEST (ClipQueries, HiddenDuplicatesMatchThePairwiseRule)
{
    // The reference: clip i is hidden when another clip of its track covers it, except that of
    // two clips with the same start and end only the higher index is hidden.
    const auto reference = [] (const Song& s) {
        std::vector<int> out;
        for (int i = 0; i < (int) s.playlist.size(); ++i)
            for (int j = 0; j < (int) s.playlist.size(); ++j)
            {
                const auto& c = s.playlist[(size_t) i];
                const auto& d = s.playlist[(size_t) j];
                if (j == i || d.track != c.track || d.start > c.start || d.end() < c.end())
                    continue;
                if (d.start == c.start && d.end() == c.end() && j > i)
                    continue;
                out.push_back (i);
                break;
            }
        return out;
    };
    std::mt19937 random (77);
    const auto pick = [&random] (int n) { return (int) (random() % (unsigned) n); };
    for (int round = 0; round < 300; ++round)
    {
        Song s;
        const int n = pick (24);
        for (int i = 0; i < n; ++i)
            s.playlist.push_back (audio (0, pick (3), pick (8) * 240, (1 + pick (4)) * 240));
        ASSERT_EQ (hiddenDuplicateClips (s), reference (s)) << "round " << round;
    }
}
