#include "model/ClipEdits.h"

#include "model/Song.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void Clip::clampFades() noexcept
{
    fadeIn = std::clamp<std::int64_t> (fadeIn, 0, std::max<std::int64_t> (length, 0));
    fadeOut = std::clamp<std::int64_t> (fadeOut, 0, std::max<std::int64_t> (length - fadeIn, 0));
}

void Clip::trimStartTo (std::int64_t newStart, std::int64_t minLength) noexcept
{
    const auto keep = std::max<std::int64_t> (std::min (length, minLength), 1);
    const auto largest = length - keep;
    auto wanted = newStart - start;
    wanted = std::max (wanted, -offset);
    wanted = std::max (wanted, -start);
    const auto shift = std::min (largest, wanted);
    start += shift;
    offset += shift;
    length -= shift;
    clampFades();
}

void Clip::reduceOffset (std::int64_t ticks) noexcept
{
    offset = std::max<std::int64_t> (0, offset - ticks);
}

void shiftTimeline (std::vector<Clip>& clips, std::vector<Marker>& markers, std::int64_t from, std::int64_t amount)
{
    if (amount <= 0)
        return;
    for (auto& c : clips)
        if (c.start >= from)
            c.start += amount;
    for (auto& m : markers)
        if (m.tick >= from)
            m.tick += amount;
}

void deleteTimeRange (std::vector<Clip>& clips, std::vector<Marker>& markers, std::int64_t a, std::int64_t b)
{
    if (a >= b)
        return;
    std::vector<Clip> result;
    result.reserve (clips.size());
    for (const auto& c : clips)
    {
        const auto end = c.end();
        if (end <= a)
        {
            result.push_back (c);
            continue;
        }
        if (c.start >= b)
        {
            Clip moved = c;
            moved.start -= b - a;
            result.push_back (moved);
            continue;
        }
        if (c.start >= a && end <= b)
            continue;
        if (c.start < a)
        {
            Clip left = c;
            left.length = a - c.start;
            left.clampFades();
            result.push_back (left);
        }
        if (end > b)
        {
            Clip right = c;
            right.start = a;
            right.length = end - b;
            right.offset = c.offset + (b - c.start);
            right.clampFades();
            result.push_back (right);
        }
    }
    clips = std::move (result);

    markers.erase (std::remove_if (markers.begin(), markers.end(), [a, b] (const Marker& m) { return m.tick >= a && m.tick < b; }),
                   markers.end());
    for (auto& m : markers)
        if (m.tick >= b)
            m.tick -= b - a;
}

std::vector<int> clipsInRange (const std::vector<Clip>& clips, std::int64_t a, std::int64_t b)
{
    std::vector<int> result;
    for (int i = 0; i < (int) clips.size(); ++i)
        if (clips[(size_t) i].start < b && clips[(size_t) i].end() > a)
            result.push_back (i);
    return result;
}

std::vector<int> duplicateClipRange (std::vector<Clip>& clips, std::int64_t a, std::int64_t b, std::vector<int>& selection)
{
    std::vector<int> copies;
    if (a >= b)
        return copies;
    if (selection.empty())
        for (int i = 0; i < (int) clips.size(); ++i)
            if (clips[(size_t) i].start >= a && clips[(size_t) i].start < b)
                selection.push_back (i);
    const int count = (int) clips.size();
    for (int i : selection)
    {
        if (i < 0 || i >= count)
            continue;
        Clip copy = clips[(size_t) i];
        copy.start += b - a;
        clips.push_back (copy);
        copies.push_back ((int) clips.size() - 1);
    }
    return copies;
}

void rippleDeleteClips (std::vector<Clip>& clips, std::vector<int>& selection)
{
    std::sort (selection.begin(), selection.end());
    selection.erase (std::unique (selection.begin(), selection.end()), selection.end());
    selection.erase (std::remove_if (selection.begin(), selection.end(), [&] (int i) { return i < 0 || i >= (int) clips.size(); }),
                     selection.end());
    std::vector<Clip> erased;
    for (auto it = selection.rbegin(); it != selection.rend(); ++it)
    {
        erased.push_back (clips[(size_t) *it]);
        clips.erase (clips.begin() + *it);
    }
    std::sort (erased.begin(), erased.end(), [] (const Clip& x, const Clip& y) { return x.start > y.start; });
    for (auto& r : erased)
        for (auto& c : clips)
            if (c.track == r.track && c.start >= r.end())
                c.start -= r.length;
}

void resizeClipRippling (std::vector<Clip>& clips, int index, std::int64_t newLength)
{
    if (index < 0 || index >= (int) clips.size())
        return;
    auto& clip = clips[(size_t) index];
    const auto oldStart = clip.start;
    const auto oldLength = clip.length;
    clip.length = std::max<std::int64_t> (newLength, 1);
    clip.clampFades();
    const auto delta = clip.length - oldLength;
    const int track = clip.track;
    for (int i = 0; i < (int) clips.size(); ++i)
    {
        auto& c = clips[(size_t) i];
        if (i != index && c.track == track && c.start >= oldStart + oldLength)
            c.start = std::max<std::int64_t> (0, c.start + delta);
    }
}

namespace
{
    void cutAll (std::vector<Clip>& clips, std::int64_t cut)
    {
        const size_t count = clips.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (! (clips[i].start < cut && cut < clips[i].end()))
                continue;
            Clip right = splitClip (clips[i], cut);
            clips[i].clampFades();
            right.clampFades();
            clips.push_back (right);
        }
    }
} // namespace

std::vector<int> moveTimeRange (std::vector<Clip>& clips, std::int64_t a, std::int64_t b, std::int64_t shift, bool copy)
{
    std::vector<int> result;
    if (a >= b)
        return result;
    shift = std::max (shift, -a);
    cutAll (clips, a);
    cutAll (clips, b);
    const int count = (int) clips.size();
    for (int i = 0; i < count; ++i)
    {
        const auto& c = clips[(size_t) i];
        if (c.start < a || c.end() > b)
            continue;
        if (copy)
        {
            Clip dup = c;
            dup.start += shift;
            clips.push_back (dup);
            result.push_back ((int) clips.size() - 1);
        }
        else
        {
            clips[(size_t) i].start += shift;
            result.push_back (i);
        }
    }
    return result;
}

std::vector<int> chopClipToGrid (std::vector<Clip>& clips, int index, std::int64_t step)
{
    std::vector<int> result;
    if (index < 0 || index >= (int) clips.size() || step < 1)
        return result;
    result.push_back (index);
    const auto start = clips[(size_t) index].start;
    const auto end = clips[(size_t) index].end();
    int last = index;
    for (auto cut = (start / step + 1) * step; cut < end; cut += step)
    {
        if (cut <= start)
            continue;
        Clip right = splitClip (clips[(size_t) last], cut);
        clips[(size_t) last].clampFades();
        right.clampFades();
        clips.push_back (right);
        last = (int) clips.size() - 1;
        result.push_back (last);
    }
    return result;
}

bool clipOverlapsSame (const std::vector<Clip>& clips, const Clip& candidate)
{
    for (auto& c : clips)
    {
        if (c.track != candidate.track || c.kind != candidate.kind)
            continue;
        if (! (c.start < candidate.end() && candidate.start < c.end()))
            continue;
        switch (c.kind)
        {
            case Clip::patternClip: if (c.pattern == candidate.pattern) return true; break;
            case Clip::audioClip: if (c.channel == candidate.channel) return true; break;
            case Clip::automationClip: if (c.automation == candidate.automation) return true; break;
            default: return true;
        }
    }
    return false;
}

//==============================================================================
std::int64_t Song::clipLocalTick (const Clip& clip, std::int64_t tick) const noexcept
{
    if (clip.pattern < 0 || clip.pattern >= (int) patterns.size())
        return tick - clip.start + clip.offset;
    double x = (double) clip.offset + (double) (tick - clip.start);
    if (stretchedClipsLoop.load (std::memory_order_relaxed))
    {
        const auto p = patterns[(size_t) clip.pattern].lengthTicks (beatsPerBar);
        if (p > 0 && p < clip.offset + clip.length && x >= (double) p)
            x = std::fmod (x, (double) p);
    }
    return (std::int64_t) std::floor (x);
}

std::int64_t Song::patternPlayTick (double tick, std::int64_t patternLength) const noexcept
{
    auto t = (std::int64_t) std::floor (std::max (tick, 0.0));
    if (mode == 1)
    {
        t %= std::max<std::int64_t> (lengthTicks(), 1);
        for (auto& c : playlist)
            if (c.kind == Clip::patternClip && c.pattern == currentPattern && c.start <= t && t < c.end())
                return clipLocalTick (c, t);
    }
    return t % std::max<std::int64_t> (patternLength, 1);
}
} // namespace kelv
