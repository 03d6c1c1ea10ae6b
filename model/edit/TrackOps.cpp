#include "model/edit/TrackOps.h"

#include "model/edit/EditHelpers.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kelv
{
using namespace edithelpers;

namespace
{
    constexpr std::int32_t lockIcon = 93;

    int clipSource (const Clip& c)
    {
        switch (c.kind)
        {
            case Clip::patternClip: return c.pattern;
            case Clip::audioClip: return c.channel;
            case Clip::automationClip: return c.automation;
            default: return -1;
        }
    }

    /** The key whose count first reached the highest count, and its first clip. */
    template <typename Key, typename KeyOf>
    int dominantClip (const std::vector<Clip>& clips, int track, KeyOf keyOf, Key* dominantKey = nullptr)
    {
        std::map<Key, std::pair<int, int>> counts; // key -> (count, first index)
        int bestCount = 0, bestIndex = -1;
        Key bestKey {};

        for (size_t i = 0; i < clips.size(); ++i)
        {
            if (clips[i].track != track)
                continue;

            const auto key = keyOf (clips[i]);
            auto& entry = counts.try_emplace (key, 0, (int) i).first->second;
            ++entry.first;

            if (entry.first > bestCount)
            {
                bestCount = entry.first;
                bestIndex = entry.second;
                bestKey = key;
            }
        }

        if (dominantKey != nullptr)
            *dominantKey = bestKey;

        return bestIndex;
    }

    bool trackHasClips (const Song& song, int t)
    {
        bool found = false;
        forEachClipList (song, [&] (const std::vector<Clip>& clips) {
            for (const auto& c : clips)
                if (c.track == t)
                    found = true;
        });
        return found;
    }

    void setLocked (Song& song, int t, bool lock)
    {
        growTracks (song, t);
        auto& record = song.playlistTracks[(size_t) t];
        record.locked = lock;

        if (lock)
        {
            if (record.icon == 0)
                record.icon = lockIcon;
            if (record.name.empty())
                song.autoNameTrack (t);
        }
        else if (record.icon == lockIcon)
        {
            record.icon = 0;
        }
    }
} // namespace

int Song::dominantTrackClip (int track) const
{
    using Key = std::tuple<int, int, std::int64_t, std::int64_t>;
    return dominantClip<Key> (playlist, track, [] (const Clip& c) {
        return Key { c.kind, clipSource (c), c.length, c.offset };
    });
}

void Song::autoNameTrack (int track)
{
    if (track < 0)
        return;

    using Key = std::pair<int, int>;
    Key key;
    const auto first = dominantClip<Key> (playlist, track, [] (const Clip& c) { return Key { c.kind, clipSource (c) }; }, &key);

    std::string name;
    std::uint32_t colour = 0;

    if (first >= 0)
    {
        const auto source = key.second;
        if (key.first == Clip::patternClip && validIndex (patterns, source))
        {
            name = patterns[(size_t) source].name;
            colour = patterns[(size_t) source].colour;
        }
        else if (key.first == Clip::audioClip && validIndex (channels, source))
        {
            name = channels[(size_t) source].name;
            colour = channels[(size_t) source].colour;
        }
        else if (key.first == Clip::automationClip && validIndex (automations, source))
        {
            name = automations[(size_t) source].name;
        }
    }

    growTracks (*this, track);
    playlistTracks[(size_t) track].name = name;
    playlistTracks[(size_t) track].colour = colour;
}

void Song::toggleTrackLock (const std::vector<int>& tracks)
{
    if (tracks.empty() || tracks.front() < 0)
        return;

    const auto first = tracks.front();
    const bool lock = validIndex (playlistTracks, first) ? ! playlistTracks[(size_t) first].locked : true;

    for (const auto t : tracks)
        if (t >= 0)
            setLocked (*this, t, lock);
}

bool Song::lockedTrackClip (Clip& clip) const
{
    const auto t = clip.track;
    if (! validIndex (playlistTracks, t) || ! playlistTracks[(size_t) t].locked || playlistTracks[(size_t) t].mode == 2)
        return false;

    const auto source = clipSource (clip);
    for (const auto& c : playlist)
        if (c.track == t && c.kind == clip.kind && clipSource (c) == source)
            return false;

    const auto i = dominantTrackClip (t);
    if (i < 0)
        return false;

    const auto track = clip.track;
    const auto start = clip.start;
    clip = playlist[(size_t) i];
    clip.track = track;
    clip.start = start;
    clip.muted = false;
    return true;
}

void Song::lockAllTracks (int count, bool lock, bool alsoSize)
{
    for (int t = 0; t < count; ++t)
    {
        setLocked (*this, t, lock);

        if (alsoSize)
        {
            auto& record = playlistTracks[(size_t) t];
            record.lockValue = lock ? 1 : -1;
            record.height = 0;
        }
    }
}

bool trackSizeLocked (const std::vector<PlaylistTrack>& tracks, int track)
{
    return validIndex (tracks, track) && tracks[(size_t) track].lockValue > 0;
}

void Song::lockTrackSize (const std::vector<int>& tracks, int size)
{
    if (tracks.empty() || tracks.front() < 0)
        return;

    growTracks (*this, tracks.front());
    const auto v = playlistTracks[(size_t) tracks.front()].lockValue;
    const auto value = v > 0 ? -v : (size < 2 ? 1 : size);

    for (const auto t : tracks)
    {
        if (t < 0)
            continue;

        growTracks (*this, t);
        playlistTracks[(size_t) t].lockValue = value;
    }
}

std::int32_t PlaylistTrack::releaseSizeLock()
{
    const auto previous = lockValue;

    if (lockValue == 0)
        lockValue = -1;
    else if (lockValue > 0)
        lockValue = -lockValue;

    return previous;
}

int Song::sendPatternClipsToTrack (int track, const std::vector<int>& clips)
{
    if (track < 0)
        return 0;

    int moved = 0;

    if (clips.empty())
    {
        for (auto& c : playlist)
        {
            if (c.kind == Clip::patternClip && c.pattern == currentPattern && c.track != track)
            {
                c.track = track;
                ++moved;
            }
        }
    }
    else
    {
        for (const auto i : clips)
        {
            if (! validIndex (playlist, i))
                continue;

            auto& c = playlist[(size_t) i];
            if (c.kind == Clip::patternClip && c.track != track)
            {
                c.track = track;
                ++moved;
            }
        }
    }

    if (! validIndex (playlistTracks, track) || playlistTracks[(size_t) track].name.empty())
        autoNameTrack (track);

    return moved;
}

int Song::resetEmptyTracks()
{
    int reset = 0;

    for (int t = (int) playlistTracks.size() - 1; t >= 0; --t)
    {
        auto& record = playlistTracks[(size_t) t];

        if (record.mode != 0 || trackHasClips (*this, t))
            continue;
        if (record.name.empty() && record.colour == 0 && record.icon == 0 && ! record.locked)
            continue;

        record = PlaylistTrack {};
        ++reset;
    }

    return reset;
}

std::string Song::uniqueTrackName (const std::string& base, int track) const
{
    auto takenByOther = [&] (const std::string& name) {
        for (size_t i = 0; i < playlistTracks.size(); ++i)
            if ((int) i != track && playlistTracks[i].name == name)
                return true;
        return false;
    };

    if (! takenByOther (base))
        return base;

    for (long long k = 2;; ++k)
    {
        auto candidate = base + " " + std::to_string (k);
        if (! takenByOther (candidate))
            return candidate;
    }
}

} // namespace kelv
