#include "ui/mainwindow/SongQueries.h"

#include "model/Song.h"

#include <algorithm>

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
} // namespace kelv
