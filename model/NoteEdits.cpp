#include "model/Pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>

namespace kelv
{
namespace
{
    bool validIndex (const Pattern& p, int i) noexcept { return i >= 0 && i < (int) p.notes.size(); }

    std::int64_t floorDiv (std::int64_t a, std::int64_t m) noexcept
    {
        return a >= 0 ? a / m : -((-a + m - 1) / m);
    }

    std::int64_t nearestGridLine (std::int64_t t, std::int64_t step) noexcept
    {
        const auto h = step / 2;
        return floorDiv (t + h, step) * step;
    }

    std::int64_t floorMod (std::int64_t a, std::int64_t m) noexcept
    {
        const auto r = a % m;
        return r < 0 ? r + m : r;
    }
} // namespace

void Pattern::sortNotesRemap (std::vector<int>& selection)
{
    const int n = (int) notes.size();
    std::vector<int> order ((size_t) n);
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(),
                      [this] (int a, int b) { return notes[(size_t) a].position < notes[(size_t) b].position; });
    std::vector<Note> sorted;
    sorted.reserve ((size_t) n);
    std::vector<int> newIndex ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        sorted.push_back (notes[(size_t) order[(size_t) i]]);
        newIndex[(size_t) order[(size_t) i]] = i;
    }
    notes = std::move (sorted);
    for (auto& s : selection)
        if (s >= 0 && s < n)
            s = newIndex[(size_t) s];
}

void Pattern::removeNotes (std::vector<int>& indexes)
{
    std::sort (indexes.begin(), indexes.end());
    indexes.erase (std::unique (indexes.begin(), indexes.end()), indexes.end());
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (validIndex (*this, *it))
            notes.erase (notes.begin() + *it);
}

std::vector<Note> Pattern::copyNotes (const std::vector<int>& indexes) const
{
    std::vector<Note> copies;
    for (int i : indexes)
        if (validIndex (*this, i))
            copies.push_back (notes[(size_t) i]);
    std::stable_sort (copies.begin(), copies.end(), [] (const Note& a, const Note& b) { return a.position < b.position; });
    return copies;
}

std::vector<int> Pattern::insertNotes (const std::vector<Note>& source, std::int64_t offset, int channel)
{
    std::vector<int> added;
    added.reserve (source.size());
    for (auto n : source)
    {
        added.push_back ((int) notes.size());
        n.position = std::max<std::int64_t> (0, n.position + offset);
        if (channel >= 0)
            n.channel = channel;
        notes.push_back (n);
    }
    return added;
}

void notesExtent (const std::vector<Note>& notes, std::int64_t& start, std::int64_t& end)
{
    start = end = 0;
    if (notes.empty())
        return;
    start = notes.front().position;
    end = notes.front().position + notes.front().length;
    for (auto& n : notes)
    {
        start = std::min (start, n.position);
        end = std::max (end, n.position + n.length);
    }
    end = std::max<std::int64_t> (end, 0);
}

std::vector<int> Pattern::duplicateNotesBy (const std::vector<int>& indexes, std::int64_t step)
{
    const auto copies = copyNotes (indexes);
    if (copies.empty())
        return {};
    step = std::max<std::int64_t> (step, 1);
    std::int64_t s, e;
    notesExtent (copies, s, e);
    const auto span = std::max<std::int64_t> (e - s, 0);
    const auto shift = std::max<std::int64_t> ((span + step - 1) / step * step, step);
    return insertNotes (copies, shift, -1);
}

std::vector<int> Pattern::duplicateNotes (const std::vector<int>& indexes, int beatsPerBar)
{
    return duplicateNotesBy (indexes, (std::int64_t) std::max (beatsPerBar, 1) * 960);
}

void Pattern::quantizeStarts (const std::vector<int>& indexes, std::int64_t step)
{
    step = std::max<std::int64_t> (step, 1);
    for (int i : indexes)
        if (validIndex (*this, i))
            notes[(size_t) i].position = nearestGridLine (notes[(size_t) i].position, step);
}

void Pattern::quantizeNotes (const std::vector<int>& indexes, std::int64_t step)
{
    step = std::max<std::int64_t> (step, 1);
    for (int i : indexes)
        if (validIndex (*this, i))
        {
            auto& n = notes[(size_t) i];
            const auto start = nearestGridLine (n.position, step);
            const auto end = nearestGridLine (n.position + n.length, step);
            n.position = start;
            n.length = std::max (end - start, step);
        }
}

void clampNoteMove (Pattern& pattern, const std::vector<int>& indexes, std::int64_t& tickDelta, int& keyDelta)
{
    bool any = false;
    std::int64_t first = 0;
    int lowKey = 0, highKey = 0;
    for (int i : indexes)
        if (validIndex (pattern, i))
        {
            const auto& n = pattern.notes[(size_t) i];
            first = any ? std::min (first, n.position) : n.position;
            lowKey = any ? std::min (lowKey, n.key) : n.key;
            highKey = any ? std::max (highKey, n.key) : n.key;
            any = true;
        }
    if (! any)
    {
        tickDelta = 0;
        keyDelta = 0;
        return;
    }
    tickDelta = std::max (tickDelta, -first);
    keyDelta = std::clamp (keyDelta, -lowKey, 127 - highKey);
    for (int i : indexes)
        if (validIndex (pattern, i))
        {
            pattern.notes[(size_t) i].position += tickDelta;
            pattern.notes[(size_t) i].key += keyDelta;
        }
}

int Pattern::splitNote (int index, std::int64_t tick)
{
    if (! validIndex (*this, index))
        return -1;
    auto& n = notes[(size_t) index];
    const auto end = n.position + n.length;
    if (tick <= n.position || tick >= end)
        return -1;
    Note right = n;
    n.length = tick - n.position;
    right.position = tick;
    right.length = end - tick;
    right.slide = false;
    right.porta = false;
    notes.push_back (right);
    return (int) notes.size() - 1;
}

std::vector<int> Pattern::chopToGrid (const std::vector<int>& indexes, std::int64_t step)
{
    step = std::max<std::int64_t> (step, 1);
    std::vector<int> result;
    for (int i : indexes)
    {
        if (! validIndex (*this, i))
            continue;
        result.push_back (i);
        const auto p = notes[(size_t) i].position;
        const auto e = p + notes[(size_t) i].length;
        int last = i;
        for (auto t = (floorDiv (p, step) + 1) * step; t < e; t += step)
        {
            const int piece = splitNote (last, t);
            if (piece < 0)
                break;
            result.push_back (piece);
            last = piece;
        }
    }
    return result;
}

int Pattern::joinTouching (const std::vector<int>& indexes)
{
    std::vector<int> list;
    for (int i : indexes)
        if (validIndex (*this, i))
            list.push_back (i);
    std::sort (list.begin(), list.end());
    list.erase (std::unique (list.begin(), list.end()), list.end());
    std::sort (list.begin(), list.end(), [this] (int a, int b)
    {
        const auto& x = notes[(size_t) a];
        const auto& y = notes[(size_t) b];
        if (x.channel != y.channel)
            return x.channel < y.channel;
        if (x.key != y.key)
            return x.key < y.key;
        return x.position < y.position;
    });

    std::vector<int> removed;
    int anchor = -1;
    for (int m : list)
    {
        const auto& note = notes[(size_t) m];
        if (anchor < 0 || notes[(size_t) anchor].channel != note.channel || notes[(size_t) anchor].key != note.key)
        {
            anchor = m;
            continue;
        }
        auto& a = notes[(size_t) anchor];
        const auto anchorEnd = a.position + a.length;
        if (note.position <= anchorEnd)
        {
            a.length = std::max (anchorEnd, note.position + note.length) - a.position;
            removed.push_back (m);
        }
        else
        {
            anchor = m;
        }
    }
    const int count = (int) removed.size();
    removeNotes (removed);
    return count;
}

void Pattern::makeLegato (const std::vector<int>& indexes)
{
    std::map<int, std::set<std::int64_t>> starts;
    for (int i : indexes)
        if (validIndex (*this, i))
            starts[notes[(size_t) i].channel].insert (notes[(size_t) i].position);
    for (int i : indexes)
        if (validIndex (*this, i))
        {
            auto& n = notes[(size_t) i];
            const auto& set = starts[n.channel];
            auto next = set.upper_bound (n.position);
            if (next != set.end())
                n.length = *next - n.position;
        }
}

std::int64_t Pattern::shrinkToGrid (const std::vector<int>& indexes, std::int64_t step)
{
    step = std::max<std::int64_t> (step, 1);
    for (int i : indexes)
        if (validIndex (*this, i))
            notes[(size_t) i].length = step;
    return step;
}

void Pattern::rotateWithinBar (const std::vector<int>& indexes, std::int64_t step, std::int64_t barLength, int direction)
{
    step = std::max<std::int64_t> (step, 1);
    const auto bar = std::max<std::int64_t> (barLength, 1);
    bool any = false;
    std::int64_t f = 0, l = 0;
    for (int i : indexes)
        if (validIndex (*this, i))
        {
            const auto p = notes[(size_t) i].position;
            f = any ? std::min (f, p) : p;
            l = any ? std::max (l, p) : p;
            any = true;
        }
    if (! any)
        return;
    const auto r0 = f - floorMod (f, bar);
    const auto r1 = (floorDiv (l, bar) + 1) * bar;
    const auto span = std::max<std::int64_t> (r1 - r0, 1);
    for (int i : indexes)
        if (validIndex (*this, i))
        {
            auto& p = notes[(size_t) i].position;
            p = r0 + floorMod (p - r0 + step * direction, span);
        }
}

//==============================================================================
std::int64_t snapDown (double tick, std::int64_t grid)
{
    if (grid > 1)
        return grid * (std::int64_t) std::floor (tick / (double) grid);
    return (std::int64_t) std::floor (tick);
}

std::int64_t snapRound (double tick, std::int64_t grid)
{
    if (grid > 1)
        return grid * (std::int64_t) std::floor (tick / (double) grid + 0.5);
    return (std::int64_t) std::floor (tick + 0.5);
}

std::int64_t snapToNearest (double tick, const std::vector<std::int64_t>& candidates, double tolerance, std::int64_t grid)
{
    int best = -1;
    double bestDistance = 0.0;
    for (int i = 0; i < (int) candidates.size(); ++i)
    {
        const double d = std::abs ((double) candidates[(size_t) i] - tick);
        if (d <= tolerance && (best < 0 || d < bestDistance))
        {
            best = i;
            bestDistance = d;
        }
    }
    return best >= 0 ? candidates[(size_t) best] : snapDown (tick, grid);
}

std::int64_t adaptiveGridStep (double pixelsPerTick, std::int64_t limit, double minPixels)
{
    for (const std::int64_t s : { 60, 120, 240, 960 })
        if (s < limit && (double) s * pixelsPerTick >= minPixels)
            return s;
    std::int64_t s = std::max<std::int64_t> (limit, 1);
    const auto cap = std::max<std::int64_t> (limit, 1) * 1024;
    while ((double) s * pixelsPerTick < minPixels && s < cap)
        s *= 2;
    return s;
}

std::string formatNoteTime (std::int64_t tick, int beatsPerBar, bool zeroBased)
{
    const std::int64_t bar = (std::int64_t) std::max (beatsPerBar, 1) * 960;
    const auto t = std::max<std::int64_t> (tick, 0);
    const long long o = zeroBased ? 0 : 1;
    char text[80];
    std::snprintf (text, sizeof (text), "%lld:%lld:%lld", (long long) (t / bar) + o, (long long) ((t % bar) / 240) + o,
                   (long long) (t % 240));
    return text;
}

bool parseNoteTime (const std::string& text, int beatsPerBar, std::int64_t& tick, bool zeroBased)
{
    std::int64_t fields[3] = { 0, 0, 0 };
    int fieldCount = 0;
    int digits = 0;
    auto endField = [&]
    {
        if (digits == 0 || fieldCount >= 3)
            return false;
        ++fieldCount;
        digits = 0;
        return true;
    };
    for (const char c : text)
    {
        if (c == ' ')
            continue;
        if (c >= '0' && c <= '9')
        {
            if (digits >= 10 || fieldCount >= 3)
                return false;
            fields[fieldCount] = fields[fieldCount] * 10 + (c - '0');
            ++digits;
        }
        else if (c == ':')
        {
            if (! endField())
                return false;
        }
        else
        {
            return false;
        }
    }
    if (! endField())
        return false;

    const std::int64_t o = zeroBased ? 0 : 1;
    const std::int64_t b = std::max (beatsPerBar, 1);
    if (fields[0] < o)
        return false;
    if (fieldCount >= 2 && (fields[1] < o || fields[1] - o >= 4 * b))
        return false;
    if (fieldCount == 3 && fields[2] >= 240)
        return false;
    std::int64_t result = b * (fields[0] - o) * 960;
    if (fieldCount >= 2)
        result += (fields[1] - o) * 240;
    if (fieldCount == 3)
        result += fields[2];
    tick = result;
    return true;
}
} // namespace kelv
