#include "model/Song.h"

#include <algorithm>

namespace kelv
{
std::int64_t Song::patternLength (int n) const
{
    if (n < 0 || n >= (int) patterns.size())
        return 0;
    return patterns[(size_t) n].lengthTicks (beatsPerBar);
}

std::int64_t Song::patternBlockEnd (const std::vector<PatternBlock>& list, int i) const
{
    if (i < 0 || i >= (int) list.size())
        return 0;
    const auto& b = list[(size_t) i];
    auto end = b.tick + patternLength (b.pattern);
    if (i + 1 < (int) list.size() && list[(size_t) i + 1].pattern == b.pattern)
        end = std::min (end, list[(size_t) i + 1].tick);
    return end;
}

std::int64_t Song::patternBlocksEnd() const
{
    if (! usesPatternBlocks())
        return 0;
    std::int64_t end = 0;
    for (int i = 0; i < (int) blocks.size(); ++i)
        end = std::max (end, patternBlockEnd (blocks, i));
    return end;
}

std::vector<Clip> Song::patternBlockClips() const
{
    std::vector<Clip> clips;
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const auto& b = blocks[(size_t) i];
        if (b.pattern < 0 || b.pattern >= (int) patterns.size())
            continue;
        const auto end = patternBlockEnd (blocks, i);
        if (b.tick >= end)
            continue;
        Clip c;
        c.pattern = b.pattern;
        c.track = -1;
        c.start = b.tick;
        c.length = end - b.tick;
        clips.push_back (c);
    }
    return clips;
}

void Song::blocksToClips()
{
    if (patternBlocks && ! blocks.empty())
    {
        auto clips = patternBlockClips();
        playlist.insert (playlist.end(), clips.begin(), clips.end());
        std::stable_sort (playlist.begin(), playlist.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
    }
    patternBlocks = false;
    forEachBlockList ([] (std::vector<PatternBlock>& list) { list.clear(); });
}

void Song::removePatternBlocksOf (int n)
{
    forEachBlockList ([n] (std::vector<PatternBlock>& list)
    {
        list.erase (std::remove_if (list.begin(), list.end(), [n] (const PatternBlock& b) { return b.pattern == n; }),
                    list.end());
        for (auto& b : list)
            if (b.pattern > n)
                --b.pattern;
    });
}

void Song::shiftPatternBlocks (int first, int delta)
{
    forEachBlockList ([first, delta] (std::vector<PatternBlock>& list)
    {
        for (auto& b : list)
            if (b.pattern >= first)
                b.pattern += delta;
    });
}

void prunePatternBlocks (std::vector<PatternBlock>& list, int patternCount)
{
    list.erase (std::remove_if (list.begin(), list.end(),
                                [patternCount] (const PatternBlock& b)
                                { return b.pattern < 0 || b.pattern >= patternCount || b.tick < 0; }),
                list.end());
    std::sort (list.begin(), list.end(), [] (const PatternBlock& a, const PatternBlock& b)
               { return a.pattern != b.pattern ? a.pattern < b.pattern : a.tick < b.tick; });
    list.erase (std::unique (list.begin(), list.end()), list.end());
}
} // namespace kelv
