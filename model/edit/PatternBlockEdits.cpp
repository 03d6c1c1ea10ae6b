#include "model/edit/EditHelpers.h"

#include <algorithm>

namespace kelv
{
using namespace edithelpers;

int Song::patternBlockAt (int pattern, std::int64_t tick) const
{
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (blocks[i].pattern != pattern)
            continue;
        if (blocks[i].tick > tick)
            break;
        if (tick < patternBlockEnd (blocks, (int) i))
            return (int) i;
    }

    return -1;
}

bool Song::canPlacePatternBlock (int pattern, std::int64_t tick) const
{
    if (! validIndex (patterns, pattern) || tick < 0)
        return false;

    const auto length = patternLength (pattern);
    if (length <= 0)
        return false;

    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].pattern == pattern && blocks[i].tick < tick + length && tick < patternBlockEnd (blocks, (int) i))
            return false;

    return true;
}

bool Song::addPatternBlock (int pattern, std::int64_t tick)
{
    const auto barStart = loopRangeAt (tick).start;
    if (! validIndex (patterns, pattern) || ! canPlacePatternBlock (pattern, barStart))
        return false;

    const PatternBlock block { pattern, barStart };
    const auto at = std::upper_bound (blocks.begin(), blocks.end(), block, [] (const PatternBlock& a, const PatternBlock& b) {
        return a.pattern != b.pattern ? a.pattern < b.pattern : a.tick < b.tick;
    });
    blocks.insert (at, block);
    return true;
}

int Song::fillPatternBlocks (int pattern, std::int64_t from, std::int64_t to)
{
    if (! validIndex (patterns, pattern))
        pattern = 0;

    const auto low = std::max<std::int64_t> (std::min (from, to), 0);
    const auto high = std::max<std::int64_t> (std::max (from, to), 0);
    int added = 0;

    for (auto bar = loopRangeAt (low); bar.start <= high && bar.length > 0; bar = loopRangeAt (bar.start + bar.length))
        if (addPatternBlock (pattern, bar.start))
            ++added;

    return added;
}

bool Song::removePatternBlockAt (int pattern, std::int64_t tick)
{
    const auto i = patternBlockAt (pattern, tick);
    if (i < 0)
        return false;

    blocks.erase (blocks.begin() + i);
    return true;
}

int Song::removePatternBlocksIn (int pattern, std::int64_t from, std::int64_t to)
{
    const auto low = std::min (from, to);
    const auto high = std::max (from, to);

    std::vector<PatternBlock> kept;
    int removed = 0;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const auto& b = blocks[i];
        if (b.pattern == pattern && b.tick <= high && patternBlockEnd (blocks, (int) i) > low)
            ++removed;
        else
            kept.push_back (b);
    }

    blocks = std::move (kept);
    return removed;
}

int Song::blocksToClipsHere()
{
    prunePatternBlocks (blocks, (int) patterns.size());
    auto clips = patternBlockClips();

    if (clips.empty())
    {
        blocks.clear();
        return 0;
    }

    int first = 0;
    for (const auto& c : playlist)
        first = std::max (first, c.track + 1);

    for (size_t t = 0; t < playlistTracks.size(); ++t)
    {
        const auto& r = playlistTracks[t];
        if (! r.name.empty() || r.colour != 0 || r.locked || r.mode != 0)
            first = std::max (first, (int) t + 1);
    }

    int track = first - 1;
    int previousPattern = -1;
    for (auto& c : clips)
    {
        if (c.pattern != previousPattern)
        {
            ++track;
            previousPattern = c.pattern;
        }

        c.track = track;
        growTracks (*this, track);
        playlistTracks[(size_t) track].locked = true;
    }

    const auto made = (int) clips.size();
    playlist.insert (playlist.end(), clips.begin(), clips.end());
    stableSortByStart (playlist);

    for (int t = first; t <= track; ++t)
        autoNameTrack (t);

    blocks.clear();
    return made;
}

int Song::blocksToClipsAllArrangements()
{
    if (arrangements.empty())
        return blocksToClipsHere();

    const auto original = std::clamp (currentArrangement, 0, (int) arrangements.size() - 1);
    int total = 0;

    for (int n = 0; n < (int) arrangements.size(); ++n)
    {
        switchArrangement (n);
        total += blocksToClipsHere();
    }

    switchArrangement (original);
    return total;
}
} // namespace kelv
