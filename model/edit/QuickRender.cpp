#include "model/edit/QuickRender.h"

#include "model/edit/EditHelpers.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
using namespace edithelpers;

namespace quickrender
{
    const char* statusTitle (std::int32_t status)
    {
        switch (status)
        {
            case trackEmpty: return "Track is empty";
            case nothingSelected: return "Nothing selected";
            case tempoEvents: return "Can't consolidate";
            default: return "";
        }
    }

    const char* statusMessage (std::int32_t status)
    {
        switch (status)
        {
            case trackEmpty:
                return "This track doesn't produce audio (or is completely muted). There is nothing to consolidate.";
            case nothingSelected: return "There is no unmuted playlist selection to consolidate.";
            case tempoEvents: return "One of the selected pattern clips contain tempo events and cannot be consolidated.";
            default: return "";
        }
    }
} // namespace quickrender

namespace
{
    void clearPlan (quickrender::Plan& plan)
    {
        plan = quickrender::Plan {};
    }

    bool onMutedTrack (const Song& song, const Clip& c)
    {
        return validIndex (song.playlistTracks, c.track) && song.playlistTracks[(size_t) c.track].muted;
    }

    bool consolidatable (const Song& song, const Clip& c)
    {
        return ! c.muted && c.length > 0 && ! onMutedTrack (song, c) && c.kind != Clip::automationClip;
    }

    ChannelDef audioChannel (const std::string& name, const std::string& path, std::uint32_t colour)
    {
        ChannelDef ch;
        ch.name = name;
        ch.instrument = 6;
        ch.sample = path;
        ch.volume = ChannelDef::unityClipVolume;
        ch.mixer = 0;
        ch.colour = colour;
        return ch;
    }

    bool hasTempoEvents (const Pattern& p)
    {
        return std::any_of (p.events.begin(), p.events.end(), [] (const PatternEvents& lane) {
            return lane.target.type == AutomationTarget::tempo && ! lane.points.empty();
        });
    }
} // namespace

bool Song::patternHasContent (std::int32_t pattern) const
{
    if (! validIndex (patterns, pattern))
        return false;

    const auto& p = patterns[(size_t) pattern];
    return ! p.notes.empty()
           || std::any_of (p.events.begin(), p.events.end(), [] (const PatternEvents& lane) { return ! lane.points.empty(); });
}

std::string Song::patternDisplayName (std::int32_t pattern) const
{
    if (validIndex (patterns, pattern) && ! patterns[(size_t) pattern].name.empty())
        return patterns[(size_t) pattern].name;

    return "Pattern " + std::to_string ((long long) pattern + 1);
}

std::string Song::uniqueChannelName (const std::string& name) const
{
    auto taken = [&] (const std::string& s) {
        return std::any_of (channels.begin(), channels.end(), [&] (const ChannelDef& c) { return c.name == s; });
    };

    if (name.empty() || ! taken (name))
        return name;

    for (long long k = 2;; ++k)
    {
        auto candidate = name + " #" + std::to_string (k);
        if (! taken (candidate))
            return candidate;
    }
}

Song songForPatternRender (const Song& song, std::int32_t pattern)
{
    auto copy = song;
    copy.currentPattern = std::clamp (pattern, 0, std::max ((int) song.patterns.size() - 1, 0));
    copy.mode = 0;
    copy.loopStart = 0;
    copy.loopEnd = 0;
    return copy;
}

std::int32_t Song::addAudioChannelForRender (std::int32_t pattern, const std::string& path, bool replaceClips)
{
    const auto colour = validIndex (patterns, pattern) ? patterns[(size_t) pattern].colour : 0u;
    channels.push_back (audioChannel (uniqueChannelName (patternDisplayName (pattern)), path, colour));
    const auto ch = (std::int32_t) channels.size() - 1;

    if (replaceClips)
    {
        for (auto& c : playlist)
        {
            if (c.kind == Clip::patternClip && c.pattern == pattern)
            {
                c.kind = Clip::audioClip;
                c.channel = ch;
            }
        }
    }

    return ch;
}

std::string Song::trackDisplayName (std::int32_t track) const
{
    if (validIndex (playlistTracks, track) && ! playlistTracks[(size_t) track].name.empty())
        return playlistTracks[(size_t) track].name;

    return "Track " + std::to_string ((long long) track + 1);
}

std::int32_t Song::planForClips (const std::vector<std::int32_t>& clips, bool fromSongStart, quickrender::Plan& plan) const
{
    clearPlan (plan);

    for (const auto i : clips)
        if (validIndex (playlist, i) && consolidatable (*this, playlist[(size_t) i]))
            plan.clips.push_back (i);

    std::sort (plan.clips.begin(), plan.clips.end());
    plan.clips.erase (std::unique (plan.clips.begin(), plan.clips.end()), plan.clips.end());

    return finishPlan (plan, fromSongStart, quickrender::nothingSelected);
}

std::int32_t Song::finishPlan (quickrender::Plan& plan, bool fromSongStart, std::int32_t emptyStatus) const
{
    if (plan.clips.empty())
        return emptyStatus;

    int smallestTrack = 0;
    std::int64_t smallestStart = 0, largestEnd = 0;
    bool first = true;

    for (const auto i : plan.clips)
    {
        if (! validIndex (playlist, i))
            continue;

        const auto& c = playlist[(size_t) i];
        if (c.kind == Clip::patternClip && validIndex (patterns, c.pattern) && hasTempoEvents (patterns[(size_t) c.pattern]))
            return quickrender::tempoEvents;

        if (first)
        {
            smallestTrack = c.track;
            smallestStart = c.start;
            largestEnd = std::max<std::int64_t> (c.start + c.length, 0);
            first = false;
        }
        else
        {
            smallestTrack = std::min (smallestTrack, c.track);
            smallestStart = std::min (smallestStart, c.start);
            largestEnd = std::max (largestEnd, c.start + c.length);
        }
    }

    plan.track = smallestTrack;

    if (validIndex (playlist, plan.clips.front()))
    {
        const auto& c = playlist[(size_t) plan.clips.front()];

        if (plan.name.empty())
        {
            std::string source;
            if (c.kind == Clip::patternClip)
                source = patternDisplayName (c.pattern);
            else if (c.kind == Clip::audioClip && validIndex (channels, c.channel))
                source = channels[(size_t) c.channel].name;

            plan.name = source + " (consolidated)";
        }

        if (c.kind == Clip::patternClip && validIndex (patterns, c.pattern))
            plan.colour = patterns[(size_t) c.pattern].colour;
        else if (c.kind == Clip::audioClip && validIndex (channels, c.channel))
            plan.colour = channels[(size_t) c.channel].colour;
        else
            plan.colour = 0;
    }

    if (loopStart < loopEnd)
    {
        plan.usesLoop = true;
        plan.from = loopStart;
        plan.to = loopEnd;
    }
    else
    {
        plan.from = smallestStart;
        plan.to = largestEnd;
    }

    if (fromSongStart)
        plan.from = 0;

    return plan.from < plan.to ? quickrender::usable : emptyStatus;
}

Song songWithClips (const Song& song, const quickrender::Plan& plan)
{
    auto copy = song;
    copy.playlist.clear();

    for (const auto i : plan.clips)
        if (validIndex (song.playlist, i))
            copy.playlist.push_back (song.playlist[(size_t) i]);

    for (const auto& c : song.playlist)
        if (c.kind == Clip::automationClip && ! c.muted && ! onMutedTrack (song, c))
            copy.playlist.push_back (c);

    stableSortByStart (copy.playlist);

    for (auto& t : copy.playlistTracks)
        t.muted = false;

    copy.mode = 1;
    copy.loopStart = plan.from;
    copy.loopEnd = std::max (plan.to, plan.from + 1);
    return copy;
}

std::int64_t Song::ticksForSeconds (std::int64_t startTick, double seconds) const
{
    if (! (seconds > 0.0))
        return 0;

    double covered = 0.0;
    std::int64_t s = startTick;

    for (std::int64_t steps = 0; steps < 99999999; ++steps)
    {
        const auto tempo = std::max (tempoAt ((double) s), 1.0);
        const auto stepSeconds = 3600.0 / (tempo * 960.0);

        if (covered + stepSeconds >= seconds)
            return s - startTick + (std::int64_t) ((seconds - covered) / stepSeconds * 60.0 + 0.5);

        covered += stepSeconds;
        s += 60;
    }

    return 6000000000LL;
}

std::vector<std::int32_t> Song::exportTrackList (bool groupsOnly) const
{
    std::int32_t largest = -1;
    for (const auto& c : playlist)
        largest = std::max (largest, c.track);

    std::vector<std::int32_t> result;
    for (std::int32_t t = 0; t <= largest; ++t)
    {
        if (groupsOnly && validIndex (playlistTracks, t) && playlistTracks[(size_t) t].grouped)
            continue;
        result.push_back (t);
    }

    return result;
}

std::string Song::trackExportName (const std::string& prefix, std::int32_t track) const
{
    auto name = prefix + " - " + trackDisplayName (track);

    for (auto& c : name)
        if ((unsigned char) c < 32 || std::string ("\\/:*?\"<>|").find (c) != std::string::npos)
            c = '_';

    return name;
}
std::int32_t Song::consolidateTrack (std::int32_t track, bool withGroup, quickrender::Start start, quickrender::Plan& plan) const
{
    clearPlan (plan);

    if (track < 0 || (start == quickrender::Start::timeSelection && loopEnd <= loopStart))
        return quickrender::trackEmpty;

    std::vector<int> set { track };
    if (withGroup)
    {
        const auto members = tracksInGroup (track);
        set.insert (set.end(), members.begin(), members.end());
    }

    for (size_t i = 0; i < playlist.size(); ++i)
    {
        const auto& c = playlist[i];
        if (std::find (set.begin(), set.end(), c.track) != set.end() && consolidatable (*this, c))
            plan.clips.push_back ((std::int32_t) i);
    }

    plan.name = trackDisplayName (track) + " (consolidated)";
    const auto status = finishPlan (plan, start == quickrender::Start::fromSongStart, quickrender::trackEmpty);
    plan.track = track;
    return status;
}

std::int32_t Song::placeConsolidated (const quickrender::Plan& plan, const std::string& path, std::int64_t length)
{
    std::vector<Clip> splitOff;

    for (const auto i : plan.clips)
    {
        if (! validIndex (playlist, i))
            continue;

        auto& c = playlist[(size_t) i];

        if (! plan.usesLoop)
        {
            c.muted = true;
            continue;
        }

        if (c.start >= plan.to || c.start + c.length <= plan.from)
            continue;

        if (c.start < plan.from)
        {
            auto inside = splitClip (c, plan.from); // c keeps the part before the range
            splitOff.push_back (c);
            c = inside;
        }

        if (c.start + c.length > plan.to)
            splitOff.push_back (splitClip (c, plan.to));

        c.muted = true;
    }

    playlist.insert (playlist.end(), splitOff.begin(), splitOff.end());

    const auto d = std::max (plan.track, 0);
    const bool wasGrouped = validIndex (playlistTracks, d) && playlistTracks[(size_t) d].grouped;
    insertPlaylistTrack (d);
    growTracks (*this, d + 1);

    playlistTracks[(size_t) d].grouped = wasGrouped;
    playlistTracks[(size_t) d + 1].grouped = true;

    channels.push_back (audioChannel (uniqueChannelName (plan.name), path, plan.colour));
    const auto ch = (std::int32_t) channels.size() - 1;

    Clip clip;
    clip.kind = Clip::audioClip;
    clip.channel = ch;
    clip.pattern = 0;
    clip.track = d;
    clip.start = plan.from;
    clip.length = std::max<std::int64_t> (length, 1);
    playlist.push_back (clip);

    stableSortByStart (playlist);
    return ch;
}

} // namespace kelv
