#include "model/edit/ClipQueries.h"

#include "model/edit/EditHelpers.h"
#include "model/edit/PatternOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace kelv
{
namespace
{
int sourceOf (const Clip& c)
{
    return c.kind == Clip::patternClip ? c.pattern : c.kind == Clip::audioClip ? c.channel : c.automation;
}

template <typename Items>
std::string freeCopyName (const Items& items, const std::string& base)
{
    return uniqueCopyName (base, [&items] (const std::string& name) {
        return std::any_of (items.begin(), items.end(), [&name] (const auto& item) { return item.name == name; });
    });
}
} // namespace

std::vector<int> overlappingClips (const Song& song)
{
    const auto& clips = song.playlist;
    std::vector<int> order (clips.size());
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&clips] (int a, int b) {
        const auto& x = clips[(size_t) a];
        const auto& y = clips[(size_t) b];
        return x.track != y.track ? x.track < y.track : x.start < y.start;
    });
    std::vector<int> result;
    int track = 0;
    std::int64_t runningEnd = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto& c = clips[(size_t) order[i]];
        if (i == 0 || c.track != track)
        {
            track = c.track;
            runningEnd = c.end();
            continue;
        }
        if (c.start < runningEnd)
            result.push_back (order[i]);
        runningEnd = std::max (runningEnd, c.end());
    }
    std::sort (result.begin(), result.end());
    return result;
}

std::vector<int> hiddenDuplicateClips (const Song& song)
{
    // Per track in start order: a clip is covered by an earlier-starting clip when the furthest end
    // before its start group reaches its end; inside a group of equal starts by a longer clip, or by
    // an equal one of lower index (of two equal clips only the higher index counts as hidden).
    const auto& clips = song.playlist;
    std::vector<int> order (clips.size());
    std::iota (order.begin(), order.end(), 0);
    std::sort (order.begin(), order.end(), [&clips] (int a, int b) {
        const auto& x = clips[(size_t) a];
        const auto& y = clips[(size_t) b];
        if (x.track != y.track)
            return x.track < y.track;
        return x.start != y.start ? x.start < y.start : a < b;
    });
    std::vector<int> result;
    std::int64_t reachBefore = std::numeric_limits<std::int64_t>::min();
    for (size_t g = 0; g < order.size();)
    {
        const auto& first = clips[(size_t) order[g]];
        if (g > 0 && clips[(size_t) order[g - 1]].track != first.track)
            reachBefore = std::numeric_limits<std::int64_t>::min();
        size_t end = g;
        std::int64_t groupReach = std::numeric_limits<std::int64_t>::min();
        while (end < order.size() && clips[(size_t) order[end]].track == first.track && clips[(size_t) order[end]].start == first.start)
            groupReach = std::max (groupReach, clips[(size_t) order[end++]].end());
        int lowestAtReach = std::numeric_limits<int>::max();
        for (size_t k = g; k < end; ++k)
            if (clips[(size_t) order[k]].end() == groupReach)
                lowestAtReach = std::min (lowestAtReach, order[k]);
        for (size_t k = g; k < end; ++k)
        {
            const int i = order[k];
            const auto e = clips[(size_t) i].end();
            if (reachBefore >= e || groupReach > e || lowestAtReach < i)
                result.push_back (i);
        }
        reachBefore = std::max (reachBefore, groupReach);
        g = end;
    }
    std::sort (result.begin(), result.end());
    return result;
}

std::vector<int> mutedClips (const Song& song)
{
    std::vector<int> result;
    for (int i = 0; i < (int) song.playlist.size(); ++i)
        if (song.playlist[(size_t) i].muted)
            result.push_back (i);
    return result;
}

bool clipsFormChain (const Song& song, const std::vector<int>& clips)
{
    if (clips.size() < 2)
        return false;
    std::vector<Clip> sorted;
    for (int i : clips)
    {
        if (! edithelpers::validIndex (song.playlist, i))
            return false;
        sorted.push_back (song.playlist[(size_t) i]);
    }
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
    const auto& first = sorted.front();
    if (first.kind == Clip::automationClip)
        return false;
    for (size_t i = 1; i < sorted.size(); ++i)
    {
        const auto& c = sorted[i];
        const auto& previous = sorted[i - 1];
        if (c.kind != first.kind || c.track != first.track || c.muted != first.muted || std::abs (c.gain - first.gain) > 1.0e-6f
            || sourceOf (c) != sourceOf (first))
            return false;
        if (previous.start + previous.length != c.start || previous.offset + previous.length != c.offset)
            return false;
    }
    return true;
}

std::vector<int> clipsOfSameSource (const Song& song, int clip)
{
    if (! edithelpers::validIndex (song.playlist, clip))
        return {};
    const auto& model = song.playlist[(size_t) clip];
    std::vector<int> result;
    for (int i = 0; i < (int) song.playlist.size(); ++i)
    {
        const auto& c = song.playlist[(size_t) i];
        if (c.kind == model.kind && sourceOf (c) == sourceOf (model))
            result.push_back (i);
    }
    return result;
}

bool mergeClips (Song& song, const std::vector<int>& clips)
{
    if (! clipsFormChain (song, clips))
        return false;
    auto sorted = clips;
    std::sort (sorted.begin(), sorted.end());
    sorted.erase (std::unique (sorted.begin(), sorted.end()), sorted.end());
    auto byStart = sorted;
    std::stable_sort (byStart.begin(), byStart.end(),
                      [&song] (int a, int b) { return song.playlist[(size_t) a].start < song.playlist[(size_t) b].start; });
    const auto& first = song.playlist[(size_t) byStart.front()];
    const auto& last = song.playlist[(size_t) byStart.back()];
    auto merged = first;
    merged.length = last.start + last.length - first.start;
    merged.fadeOut = last.fadeOut;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        song.playlist.erase (song.playlist.begin() + *it);
    song.playlist.push_back (merged);
    return true;
}

int mergeTrackClips (Song& song, int track)
{
    int total = 0;
    for (bool merged = true; merged;)
    {
        merged = false;
        std::vector<int> onTrack;
        for (int i = 0; i < (int) song.playlist.size(); ++i)
            if (song.playlist[(size_t) i].track == track)
                onTrack.push_back (i);
        std::stable_sort (onTrack.begin(), onTrack.end(),
                          [&song] (int a, int b) { return song.playlist[(size_t) a].start < song.playlist[(size_t) b].start; });
        for (size_t i = 0; i + 1 < onTrack.size() && ! merged;)
        {
            std::vector<int> chain { onTrack[i] };
            size_t next = i + 1;
            while (next < onTrack.size() && clipsFormChain (song, { chain.back(), onTrack[next] }))
                chain.push_back (onTrack[next++]);
            if (chain.size() >= 2 && mergeClips (song, chain))
            {
                total += (int) chain.size() - 1;
                merged = true;
            }
            i = next;
        }
    }
    return total;
}

void makeClipsUnique (Song& song, const std::vector<int>& clips)
{
    // Each source is copied once; later clips of the same source share that copy.
    const auto copyOnce = [] (auto& items, std::map<int, int>& copies, int source) {
        auto found = copies.find (source);
        if (found != copies.end())
            return found->second;
        auto copy = items[(size_t) source];
        copy.name = freeCopyName (items, copy.name);
        items.push_back (std::move (copy));
        return copies[source] = (int) items.size() - 1;
    };
    std::map<int, int> patternCopies, automationCopies;
    int firstCopy = -1;
    for (int i : clips)
    {
        if (! edithelpers::validIndex (song.playlist, i))
            continue;
        auto& clip = song.playlist[(size_t) i];
        if (clip.kind == Clip::patternClip && edithelpers::validIndex (song.patterns, clip.pattern))
        {
            clip.pattern = copyOnce (song.patterns, patternCopies, clip.pattern);
            if (firstCopy < 0)
                firstCopy = clip.pattern;
        }
        else if (clip.kind == Clip::automationClip && edithelpers::validIndex (song.automations, clip.automation))
            clip.automation = copyOnce (song.automations, automationCopies, clip.automation);
    }
    if (firstCopy >= 0)
        song.currentPattern = firstCopy;
}

int makeAudioClipsUnique (Song& song, const std::vector<int>& clips)
{
    int channel = -1;
    for (int i : clips)
        if (edithelpers::validIndex (song.playlist, i) && song.playlist[(size_t) i].kind == Clip::audioClip
            && edithelpers::validIndex (song.channels, song.playlist[(size_t) i].channel))
        {
            channel = song.playlist[(size_t) i].channel;
            break;
        }
    if (channel < 0)
        return -1;
    auto copy = song.channels[(size_t) channel];
    copy.name = freeCopyName (song.channels, copy.name);
    song.channels.push_back (std::move (copy));
    const int copyIndex = (int) song.channels.size() - 1;
    for (int i : clips)
        if (edithelpers::validIndex (song.playlist, i))
        {
            auto& c = song.playlist[(size_t) i];
            if (c.kind == Clip::audioClip && c.channel == channel)
                c.channel = copyIndex;
        }
    return copyIndex;
}
} // namespace kelv
