#include "model/Song.h"

#include <algorithm>

namespace kelv
{
namespace
{
    int clampedArrangement (const Song& s)
    {
        if (s.arrangements.empty())
            return -1;
        return std::clamp (s.currentArrangement, 0, (int) s.arrangements.size() - 1);
    }
} // namespace

std::int64_t Song::lengthTicks() const
{
    std::int64_t clipEnd = 0;
    for (auto& c : playlist)
        clipEnd = std::max (clipEnd, c.start + c.length);
    const auto blockEnd = patternBlocksEnd();
    const auto l = std::max (clipEnd, blockEnd);

    if (! playlist.empty() || blockEnd > 0)
        return l > 0 ? l : barLengthTicks (beatsPerBar);

    std::int64_t patternEnd = 0;
    if (currentPattern >= 0 && currentPattern < (int) patterns.size())
        patternEnd = patterns[(size_t) currentPattern].lengthTicks (beatsPerBar);
    return roundUpToBars (patternEnd, beatsPerBar);
}

std::int64_t Song::startMarkerTick() const
{
    if (! performanceMode)
        return 0;
    const int a = clampedArrangement (*this);
    if (a < 0)
        return 0;
    for (auto& m : arrangements[(size_t) a].markers)
        if (m.action == 5)
            return std::max<std::int64_t> (m.tick, 0);
    return 0;
}

const std::vector<Marker>& Song::markers() const
{
    static const std::vector<Marker> none;
    const int a = clampedArrangement (*this);
    return a < 0 ? none : arrangements[(size_t) a].markers;
}

std::vector<std::int64_t> Song::patternLengths() const
{
    std::vector<std::int64_t> lengths;
    lengths.reserve (patterns.size());
    for (auto& p : patterns)
        lengths.push_back (p.lengthTicks (beatsPerBar));
    return lengths;
}

void followPatternLengths (const std::vector<std::int64_t>& oldLengths, Song& song)
{
    if (oldLengths.empty() || oldLengths.size() != song.patterns.size())
        return;

    std::vector<std::int64_t> newLengths (song.patterns.size());
    bool anyChanged = false;
    for (size_t i = 0; i < song.patterns.size(); ++i)
    {
        newLengths[i] = song.patterns[i].lengthTicks (song.beatsPerBar);
        anyChanged = anyChanged || (newLengths[i] != oldLengths[i] && oldLengths[i] > 0);
    }
    if (! anyChanged)
        return;

    song.forEachClipList ([&] (std::vector<Clip>& clips)
    {
        for (auto& c : clips)
        {
            if (c.kind != Clip::patternClip || c.offset != 0 || c.pattern < 0 || c.pattern >= (int) newLengths.size())
                continue;
            const auto oldLength = oldLengths[(size_t) c.pattern];
            if (oldLength > 0 && c.length == oldLength)
                c.length = newLengths[(size_t) c.pattern];
        }
    });
}
} // namespace kelv
