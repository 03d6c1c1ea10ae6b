#include "io/export/ExportSong.h"

#include "model/Scheduling.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace kelv
{
namespace
{
    int addEmptyPatternClip (Song& song, const char* name, std::int64_t start, std::int64_t length)
    {
        Pattern pattern;
        pattern.name = name;
        song.patterns.push_back (pattern);
        Clip clip;
        clip.pattern = (int) song.patterns.size() - 1;
        clip.track = 0;
        clip.start = start;
        clip.length = length;
        song.playlist.push_back (clip);
        return clip.pattern;
    }

    Song blockConverted (const Song& song)
    {
        Song copy = song;
        if (copy.usesPatternBlocks())
            copy.blocksToClips();
        return copy;
    }

    bool trackMuted (const Song& song, int track)
    {
        return track >= 0 && track < (int) song.playlistTracks.size() && song.playlistTracks[(size_t) track].muted;
    }
} // namespace

Song prepareExportSong (const Song& song, const exportopts::Options& options, std::int64_t tailTicks,
                        std::int64_t& rangeEnd, std::int64_t& passLength)
{
    Song source = blockConverted (song);
    Song result;
    std::int64_t end = 0;

    if (options.range == 2 && source.hasLoopRegion())
    {
        const auto from = source.loopStart, to = source.loopEnd;
        std::vector<Clip> kept;
        for (auto clip : source.playlist)
        {
            if (clip.length <= 0 || clip.end() <= from || clip.start >= to)
                continue;
            if (clip.start < from)
                clip = splitClip (clip, from);
            if (clip.end() > to)
                splitClip (clip, to);
            clip.start -= from;
            kept.push_back (clip);
        }
        source.playlist = std::move (kept);
        source.mode = 1;
        if (source.playlist.empty())
            addEmptyPatternClip (source, "(silence)", 0, to - from);
        result = songForExport (source, true, 0, end);
        end = to - from;
    }
    else
    {
        result = songForExport (source, options.range != 1, 0, end);
    }

    const auto pass = std::max<std::int64_t> (end, 1);
    const int loops = std::clamp (options.loops, 1, 16);
    const auto clipsOfOnePass = result.playlist;
    for (int k = 1; k < loops; ++k)
        for (auto clip : clipsOfOnePass)
        {
            clip.start += k * pass;
            result.playlist.push_back (clip);
        }
    rangeEnd = pass * loops;
    passLength = pass;

    if (tailTicks > 0)
        addEmptyPatternClip (result, "(tail)", rangeEnd, result.barTicks() + tailTicks);

    if (! result.mixer.empty())
    {
        if (! options.masterEffects)
            result.mixer[0].effects.clear();
        if (! options.insertEffects)
            for (size_t i = 1; i < result.mixer.size(); ++i)
                result.mixer[i].effects.clear();
    }
    if (options.disableMaxPolyphony)
        for (auto& channel : result.channels)
            channel.maxPolyphony = 0;

    // Markers that loop, skip, pause or restart would make the render jump or stop.
    for (auto& arrangement : result.arrangements)
        for (auto& marker : arrangement.markers)
            if (marker.action >= 1 && marker.action <= 5)
                marker.action = 0;

    result.mode = 1;
    result.loopStart = result.loopEnd = 0;
    return result;
}

std::vector<int> audibleInserts (const Song& song)
{
    std::vector<int> inserts;
    const int count = (int) song.mixer.size();
    for (int i = 1; i < count; ++i)
    {
        bool fed = std::any_of (song.channels.begin(), song.channels.end(), [i] (const ChannelDef& c) { return c.mixer == i; });
        for (int j = 1; j < count && ! fed; ++j)
            fed = j != i && song.insertRoutesTo (j, i);
        if (fed)
            inserts.push_back (i);
    }
    return inserts;
}

std::vector<int> stemInserts (const Song& song, std::vector<int> inserts)
{
    if (inserts.empty())
        return audibleInserts (song);
    const int count = (int) song.mixer.size();
    inserts.erase (std::remove_if (inserts.begin(), inserts.end(), [count] (int i) { return i <= 0 || i >= count; }), inserts.end());
    std::sort (inserts.begin(), inserts.end());
    inserts.erase (std::unique (inserts.begin(), inserts.end()), inserts.end());
    return inserts;
}

std::vector<int> soundingChannels (const Song& source, int range)
{
    const Song song = blockConverted (source);
    std::set<int> found;
    auto notesOf = [&song, &found] (int pattern)
    {
        if (pattern >= 0 && pattern < (int) song.patterns.size())
            for (const auto& note : song.patterns[(size_t) pattern].notes)
                found.insert (note.channel);
    };

    if (range == 1 || song.playlist.empty())
    {
        notesOf (song.currentPattern);
    }
    else
    {
        for (const auto& clip : song.playlist)
        {
            if (clip.muted || trackMuted (song, clip.track))
                continue;
            if (clip.kind == Clip::audioClip)
                found.insert (clip.channel);
            else if (clip.kind == Clip::patternClip)
                notesOf (clip.pattern);
        }
    }

    std::vector<int> channels;
    for (const int c : found)
        if (c >= 0 && c < (int) song.channels.size() && ! song.channels[(size_t) c].muted)
            channels.push_back (c);
    return channels;
}

Song songWithOnlyChannel (const Song& song, int channel)
{
    Song copy = song;
    for (int i = 0; i < (int) copy.channels.size(); ++i)
        if (i != channel)
            copy.channels[(size_t) i].muted = true;
    return copy;
}

std::string stemFileName (const std::string& base, int number, const std::string& stemName, const std::string& extension)
{
    std::string cleaned = stemName;
    for (auto& c : cleaned)
        if ((unsigned char) c < 32 || std::string_view ("<>:\"/\\|?*").find (c) != std::string_view::npos)
            c = '_';
    while (! cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == ' '))
        cleaned.pop_back();
    auto name = base + " - " + std::to_string (number);
    if (! cleaned.empty())
        name += " " + cleaned;
    return name + extension;
}

std::vector<Note> playedNotes (const Song& source)
{
    const Song song = blockConverted (source);
    std::vector<Note> notes;
    const bool songMode = song.mode == 1 && ! song.playlist.empty();
    bool anyPatternClip = false;
    if (songMode)
    {
        const bool loopStretched = stretchedClipsLoop.load (std::memory_order_relaxed);
        for (const auto& clip : song.playlist)
        {
            if (clip.kind != Clip::patternClip)
                continue;
            anyPatternClip = true;
            if (clip.muted || clip.length <= 0 || trackMuted (song, clip.track) || clip.pattern < 0
                || clip.pattern >= (int) song.patterns.size())
                continue;
            const auto& pattern = song.patterns[(size_t) clip.pattern];
            const auto p = std::max<std::int64_t> (pattern.lengthTicks (song.beatsPerBar), 1);
            const bool repeating = loopStretched && p < clip.offset + clip.length;
            const auto firstPass = repeating ? clip.offset / p : 0;
            const auto lastPass = repeating ? (clip.offset + clip.length - 1) / p : 0;
            for (auto m = firstPass; m <= lastPass; ++m)
                for (const auto& note : pattern.notes)
                {
                    if (note.muted || (repeating && note.position >= p))
                        continue;
                    const auto t = note.position + m * p;
                    if (t < clip.offset || t >= clip.offset + clip.length)
                        continue;
                    Note placed = note;
                    placed.length = std::max<std::int64_t> (1, std::min (note.length, clip.offset + clip.length - t));
                    placed.position = t - clip.offset + clip.start;
                    notes.push_back (placed);
                }
        }
    }

    if (notes.empty() && ! (songMode && anyPatternClip) && song.currentPattern >= 0
        && song.currentPattern < (int) song.patterns.size())
        for (const auto& note : song.patterns[(size_t) song.currentPattern].notes)
            if (! note.muted)
                notes.push_back (note);

    std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.position < b.position; });
    return notes;
}

namespace exportopts
{
    double renderSeconds (const Song& song, const Options& options)
    {
        std::int64_t end = 0, pass = 0;
        const auto prepared = prepareExportSong (song, options, 0, end, pass);
        return prepared.secondsAt (end);
    }
} // namespace exportopts
} // namespace kelv
