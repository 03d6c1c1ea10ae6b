#include "model/Pattern.h"

#include <algorithm>
#include <set>

namespace kelv
{
namespace
{
    std::vector<int> validOnly (const Pattern& p, const std::vector<int>& indexes)
    {
        std::vector<int> list;
        for (int i : indexes)
            if (i >= 0 && i < (int) p.notes.size())
                list.push_back (i);
        return list;
    }

    std::int64_t floorDiv (std::int64_t a, std::int64_t m) noexcept
    {
        return a >= 0 ? a / m : -((-a + m - 1) / m);
    }

    void sortMarkers (std::vector<Marker>& markers)
    {
        std::stable_sort (markers.begin(), markers.end(), [] (const Marker& a, const Marker& b) { return a.tick < b.tick; });
    }
} // namespace

std::vector<int> Pattern::channelNoteIndexes (int channel) const
{
    std::vector<int> list;
    for (int i = 0; i < (int) notes.size(); ++i)
        if (channel < 0 || notes[(size_t) i].channel == channel)
            list.push_back (i);
    return list;
}

void Pattern::splitNotesAt (std::vector<int>& indexes, std::int64_t tick)
{
    const size_t count = indexes.size();
    for (size_t i = 0; i < count; ++i)
        if (const int right = splitNote (indexes[i], tick); right >= 0)
            indexes.push_back (right);
}

std::vector<int> Pattern::insertSpace (const std::vector<int>& indexes, std::int64_t a, std::int64_t b, bool cutFirst)
{
    std::vector<int> moved;
    if (a >= b)
        return moved;
    auto list = validOnly (*this, indexes);
    if (cutFirst)
        splitNotesAt (list, a);
    const auto d = b - a;
    for (int i : list)
        if (notes[(size_t) i].position >= a)
        {
            notes[(size_t) i].position += d;
            moved.push_back (i);
        }
    for (auto& m : markers)
        if (m.tick >= a)
            m.tick += d;
    std::sort (moved.begin(), moved.end());
    return moved;
}

std::vector<int> Pattern::deleteSpace (const std::vector<int>& indexes, std::int64_t a, std::int64_t b)
{
    std::vector<int> moved;
    if (a >= b)
        return moved;
    auto list = validOnly (*this, indexes);
    splitNotesAt (list, a);
    splitNotesAt (list, b);

    std::vector<int> removed;
    for (int i : list)
    {
        auto& n = notes[(size_t) i];
        if (n.position >= a && n.position < b)
            removed.push_back (i);
        else if (n.position >= b)
        {
            n.position -= b - a;
            moved.push_back (i);
        }
    }
    std::sort (removed.begin(), removed.end());
    removed.erase (std::unique (removed.begin(), removed.end()), removed.end());
    for (auto& i : moved)
        i -= (int) (std::lower_bound (removed.begin(), removed.end(), i) - removed.begin());
    removeNotes (removed);

    markers.erase (std::remove_if (markers.begin(), markers.end(), [a, b] (const Marker& m) { return m.tick >= a && m.tick < b; }),
                   markers.end());
    for (auto& m : markers)
        if (m.tick >= b)
            m.tick -= b - a;
    std::sort (moved.begin(), moved.end());
    return moved;
}

void Pattern::trimSpace (int channel, std::int64_t a, std::int64_t b, std::int64_t bound)
{
    for (int i : channelNoteIndexes (channel))
        bound = std::max (bound, notes[(size_t) i].position + 1);
    for (auto& m : markers)
        bound = std::max (bound, m.tick + 1);
    deleteSpace (channelNoteIndexes (channel), b, bound);
    deleteSpace (channelNoteIndexes (channel), 0, a);
}

std::vector<int> Pattern::selectRandomNotes (const std::vector<int>& candidates, const std::vector<int>& selection,
                                             bool half, std::uint32_t seed) const
{
    std::set<int> chosen (selection.begin(), selection.end());
    std::vector<int> valid = validOnly (*this, candidates);
    std::sort (valid.begin(), valid.end());
    valid.erase (std::unique (valid.begin(), valid.end()), valid.end());

    size_t toAdd = 1;
    if (half)
        toAdd = valid.size() < 2 ? 0 : valid.size() / 2;
    std::uint64_t state = seed != 0 ? seed : 0x9e3779b97f4a7c15ull;
    for (size_t n = 0; n < toAdd; ++n)
    {
        std::vector<int> open;
        for (int v : valid)
            if (chosen.count (v) == 0)
                open.push_back (v);
        if (open.empty())
            break;
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        std::uint64_t k = state >> 33;
        if (k >= open.size())
            k %= open.size();
        chosen.insert (open[(size_t) k]);
    }
    return std::vector<int> (chosen.begin(), chosen.end());
}

std::vector<int> Pattern::selectOddStepNotes (const std::vector<int>& candidates, const std::vector<int>& selection,
                                              std::int64_t step) const
{
    step = std::max<std::int64_t> (step, 1);
    std::set<int> chosen (selection.begin(), selection.end());
    for (int i : validOnly (*this, candidates))
        if ((floorDiv (notes[(size_t) i].position + step / 2, step) & 1) != 0)
            chosen.insert (i);
    return std::vector<int> (chosen.begin(), chosen.end());
}

//==============================================================================
int Pattern::addMarker (Marker marker)
{
    marker.tick = std::max<std::int64_t> (marker.tick, 0);
    markers.push_back (marker);
    sortMarkers (markers);
    for (int i = (int) markers.size() - 1; i >= 0; --i)
        if (markers[(size_t) i] == marker)
            return i;
    return -1;
}

int Pattern::addAutoMarker (std::int64_t tick)
{
    tick = std::max<std::int64_t> (tick, 0);
    for (int i = 0; i < (int) markers.size(); ++i)
        if (markers[(size_t) i].tick == tick)
            return i;
    auto used = [this] (const std::string& name)
    { return std::any_of (markers.begin(), markers.end(), [&] (const Marker& m) { return m.name == name; }); };
    std::string name = "Auto";
    for (int k = 2; used (name); ++k)
        name = "Auto #" + std::to_string (k);
    return addMarker (Marker { tick, name, 0, 4, 0 });
}

std::pair<int, int> Pattern::signatureAt (std::int64_t tick, int beatsPerBar) const
{
    std::pair<int, int> sig { std::max (beatsPerBar, 1), 4 };
    for (auto& m : markers)
        if (m.numerator > 0 && m.tick <= tick)
            sig = { m.numerator, m.denominator };
    return sig;
}

int Pattern::setSignatureMarker (std::int64_t tick, int numerator, int denominator)
{
    markers.erase (std::remove_if (markers.begin(), markers.end(),
                                   [tick] (const Marker& m) { return m.tick == tick && m.numerator > 0; }),
                   markers.end());
    return addMarker (Marker { tick, std::to_string (numerator) + "/" + std::to_string (denominator), numerator, denominator, 0 });
}

int Pattern::addSignatureMarker (std::int64_t start, std::int64_t end, int numerator, int denominator, int beatsPerBar)
{
    const std::int64_t s = start < 960 ? 0 : start / 960 * 960;
    const std::int64_t e = end / 960 * 960;
    const int n = std::clamp (numerator, 1, 32);
    const int d = std::clamp (denominator, 1, 32);
    const auto previous = signatureAt (s, beatsPerBar);
    if (s < end)
    {
        const bool signatureAtEnd = std::any_of (markers.begin(), markers.end(),
                                                 [e] (const Marker& m) { return m.tick == e && m.numerator > 0; });
        const int index = setSignatureMarker (s, n, d);
        if (signatureAtEnd)
            return index;
        return setSignatureMarker (e, previous.first, previous.second);
    }
    return setSignatureMarker (s, n, d);
}
} // namespace kelv
