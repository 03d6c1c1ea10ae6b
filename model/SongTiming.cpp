#include "model/Song.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
std::atomic<bool> stretchedClipsLoop { true };

std::int64_t maxChannelShiftTicks (const std::vector<ChannelDef>& channels) noexcept
{
    float largest = 0.0f;
    for (auto& c : channels)
        if (c.misc.shift > largest)
            largest = c.misc.shift;
    return largest > 0.0f ? (std::int64_t) std::ceil (960.0 * (double) largest) : 0;
}

SongTiming::SongTiming (const Song& song)
    : songLength (song.lengthTicks()), maxShift (maxChannelShiftTicks (song.channels))
{
    longestNote.reserve (song.patterns.size());
    patternLength.reserve (song.patterns.size());
    for (auto& p : song.patterns)
    {
        std::int64_t longest = 0;
        for (auto& n : p.notes)
            longest = std::max (longest, n.length);
        longestNote.push_back (longest);
        patternLength.push_back (std::max<std::int64_t> (p.lengthTicks (song.beatsPerBar), 1));
    }
}

LoopWindow loopWindow (bool loopOn, double loopStart, double loopEnd, double songLength, double startMarker) noexcept
{
    if (! loopOn)
        return {};
    if (loopStart < loopEnd)
        return { loopStart, loopEnd };
    if (startMarker > 0.0 && songLength > startMarker)
        return { startMarker, songLength };
    return { 0.0, std::max (songLength, 0.0) };
}

double wrappedSongPosition (const Song& song, double tick, std::int64_t songLength) noexcept
{
    tick = std::max (tick, 0.0);
    if (song.mode != 1)
    {
        if (song.patterns.empty())
            return tick;
        const int p = std::clamp (song.currentPattern, 0, (int) song.patterns.size() - 1);
        const auto length = std::max<std::int64_t> (song.patterns[(size_t) p].lengthTicks (song.beatsPerBar), 1);
        return std::fmod (tick, (double) length);
    }
    if (song.loopStart < song.loopEnd)
        return tick;
    return std::fmod (tick, (double) std::max<std::int64_t> (songLength, 1));
}
} // namespace kelv
