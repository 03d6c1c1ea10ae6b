#include "ui/mainwindow/SongQueries.h"

#include "model/Song.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
int soundingIn (const Song& song, const Pattern& pattern, std::int64_t tick)
{
    int count = 0;
    for (const auto& note : pattern.notes)
    {
        if (note.position > tick)
            break; // kept sorted by position
        const auto end = note.position + std::max<std::int64_t> (note.length, Song::ticksPerStep);
        if (tick < end && note.channel >= 0 && note.channel < (int) song.channels.size())
            ++count;
    }
    return count;
}
} // namespace

int notesSoundingAt (const Song& song, double position)
{
    const auto tick = (std::int64_t) std::max (0.0, position);
    if (song.mode != 1)
    {
        const int p = song.currentPattern;
        if (p < 0 || p >= (int) song.patterns.size())
            return 0;
        const auto& pattern = song.patterns[(size_t) p];
        return soundingIn (song, pattern, song.patternPlayTick ((double) tick, pattern.lengthTicks (song.beatsPerBar)));
    }
    int count = 0;
    for (const auto& clip : song.playlist)
    {
        if (tick < clip.start || tick >= clip.start + clip.length || clip.muted)
            continue;
        if (clip.kind == Clip::audioClip)
            ++count;
        else if (clip.kind == Clip::patternClip && clip.pattern >= 0 && clip.pattern < (int) song.patterns.size())
            count += soundingIn (song, song.patterns[(size_t) clip.pattern], song.clipLocalTick (clip, tick));
    }
    return count;
}
int lowestChannelOf (const Song& song, int pattern)
{
    if (pattern < 0 || pattern >= (int) song.patterns.size())
        return -1;
    int lowest = -1;
    for (const auto& note : song.patterns[(size_t) pattern].notes)
        if (note.channel >= 0 && note.channel < (int) song.channels.size() && (lowest < 0 || note.channel < lowest))
            lowest = note.channel;
    return lowest;
}

namespace
{
/** The pattern's clips covering a tick, lowest track first; null when none. */
const Clip* coveringClip (const Song& song, int pattern, double tick)
{
    const Clip* best = nullptr;
    for (const auto& clip : song.playlist)
        if (clip.kind == Clip::patternClip && clip.pattern == pattern && (double) clip.start <= tick
            && tick < (double) (clip.start + clip.length) && (best == nullptr || clip.track < best->track))
            best = &clip;
    return best;
}
} // namespace

double patternTickAt (const Song& song, int pattern, double songTick, double patternStartTick)
{
    if (pattern < 0 || songTick < 0.0 || pattern >= (int) song.patterns.size())
        return -1.0;
    const auto& p = song.patterns[(size_t) pattern];
    if (song.mode == 1)
    {
        const auto* clip = coveringClip (song, pattern, songTick);
        if (clip == nullptr)
            return -1.0;
        double local = (double) clip->offset + (songTick - (double) clip->start);
        if (p.length > 0)
            local = std::fmod (local, (double) p.length);
        return local;
    }
    if (pattern != song.currentPattern)
        return -1.0;
    if (patternStartTick >= 0.0 && songTick >= patternStartTick)
        return songTick - patternStartTick;
    return std::fmod (songTick, (double) std::max<std::int64_t> (p.lengthTicks (song.beatsPerBar), 1));
}

double songTickOf (const Song& song, int pattern, double patternTick, double nearSongTick)
{
    if (song.mode != 1)
        return std::max (patternTick, 0.0);
    const Clip* clip = coveringClip (song, pattern, nearSongTick);
    if (clip == nullptr)
        for (const auto& c : song.playlist)
            if (c.kind == Clip::patternClip && c.pattern == pattern
                && (clip == nullptr || c.start < clip->start || (c.start == clip->start && c.track < clip->track)))
                clip = &c;
    if (clip == nullptr)
        return -1.0;
    const double inside = std::clamp (patternTick - (double) clip->offset, 0.0, (double) std::max<std::int64_t> (clip->length - 1, 0));
    return (double) clip->start + inside;
}
} // namespace kelv
