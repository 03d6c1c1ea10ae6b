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

int Song::collapseAllGroups (bool collapsed)
{
    for (int t = 0; t < (int) playlistTracks.size(); ++t)
        if (trackHasGroupedNext (t))
            playlistTracks[(size_t) t].collapsed = collapsed;

    return (int) playlistTracks.size();
}

std::vector<int> Song::expandTrackSelection (std::vector<int> tracks, bool groupedTracks) const
{
    if (groupedTracks)
    {
        const auto listed = tracks;
        for (const auto t : listed)
        {
            if (t >= 0 && trackHasGroupedNext (t))
            {
                const auto members = tracksInGroup (t);
                tracks.insert (tracks.end(), members.begin(), members.end());
            }
        }
    }

    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [] (int t) { return t < 0; }), tracks.end());
    sortSelection (tracks);
    return tracks;
}

int Song::cloneTracks (const std::vector<int>& tracks, const CloneTrackOptions& options)
{
    auto worthCloning = [&] (int t) {
        if (t < 0)
            return false;
        if (trackHasClips (*this, t))
            return true;
        if (! validIndex (playlistTracks, t))
            return false;
        const auto& r = playlistTracks[(size_t) t];
        return ! r.name.empty() || r.colour != 0 || r.mode != 0;
    };

    if (tracks.empty() || std::none_of (tracks.begin(), tracks.end(), worthCloning))
        return -1;

    const auto last = tracks.back();
    int first = std::max ((int) playlistTracks.size(), last + 1);
    for (int t = last + 1; t < (int) playlistTracks.size(); ++t)
    {
        if (! playlistTracks[(size_t) t].grouped)
        {
            first = t;
            break;
        }
    }

    for (size_t k = 0; k < tracks.size(); ++k)
    {
        // The listed tracks lie before the insertion point, so inserting clones never moves them.
        const auto s = tracks[k];
        const auto d = first + (int) k;

        if (s < 0)
            continue;

        insertPlaylistTrack (d);
        growTracks (*this, d);

        const auto source = validIndex (playlistTracks, s) ? playlistTracks[(size_t) s] : PlaylistTrack {};
        auto& record = playlistTracks[(size_t) d];
        record.muted = source.muted;
        record.height = source.height;
        record.colour = source.colour;
        record.performance = source.performance;
        record.locked = source.locked;
        record.lockValue = source.lockValue;
        record.icon = source.icon;
        record.grouped = d > 0 ? source.grouped : false;
        record.collapsed = false;
        record.mode = 0;
        record.insert = -1;
        record.channel = -1;
        record.name = source.name.empty() ? std::string() : uniqueTrackName (source.name, d);

        int clonedChannel = -1;
        const auto sourceChannel = source.channel;

        if (source.mode == 1)
        {
            if (makeAudioTrack ((std::uint32_t) d))
            {
                const auto h = playlistTracks[(size_t) d].insert;
                const auto i = source.insert;
                const auto count = (int) mixer.size();

                if (h > 0 && h < count && i > 0 && i < count)
                {
                    if (options.effects && h != i)
                        mixer[(size_t) h].effects = mixer[(size_t) i].effects;

                    if (options.routing)
                    {
                        if (h != i)
                            mixer[(size_t) h].sends = mixer[(size_t) i].sends;
                        mixer[(size_t) h].toMaster = mixer[(size_t) i].toMaster;
                    }
                }
            }
        }
        else if (source.mode == 2 && validIndex (channels, sourceChannel))
        {
            const auto g = cloneChannel (sourceChannel);
            if (g >= 0)
            {
                clonedChannel = g;
                makeInstrumentTrack ((std::uint32_t) d, g);
            }
        }

        // the clone lands right after its source, so the source keeps its index
        const auto e = sourceChannel;

        std::vector<Clip> copies;
        for (const auto& c : playlist)
        {
            if (c.track != s)
                continue;

            const bool chosen = (c.kind == Clip::patternClip && options.patterns) || (c.kind == Clip::audioClip && options.audioClips)
                                || (c.kind == Clip::automationClip && options.automations);
            if (! chosen)
                continue;

            auto copy = c;
            copy.track = d;
            copies.push_back (copy);
        }

        if (clonedChannel >= 0)
        {
            std::map<int, int> patternCopies;
            for (auto& copy : copies)
            {
                if (copy.kind != Clip::patternClip || ! validIndex (patterns, copy.pattern))
                    continue;

                auto found = patternCopies.find (copy.pattern);
                if (found == patternCopies.end())
                {
                    auto pattern = patterns[(size_t) copy.pattern];
                    for (auto& n : pattern.notes)
                        if (n.channel == e)
                            n.channel = clonedChannel;
                    pattern.name = channels[(size_t) clonedChannel].name;
                    patterns.push_back (std::move (pattern));
                    found = patternCopies.emplace (copy.pattern, (int) patterns.size() - 1).first;
                }

                copy.pattern = found->second;
            }
        }

        const auto firstNew = (int) playlist.size();
        playlist.insert (playlist.end(), copies.begin(), copies.end());

        if (source.mode == 1)
        {
            std::vector<std::int32_t> audio;
            for (int i = firstNew; i < (int) playlist.size(); ++i)
                if (playlist[(size_t) i].kind == Clip::audioClip)
                    audio.push_back (i);

            routeTrackAudioClips (audio, true);
        }
    }

    return first;
}
} // namespace kelv
