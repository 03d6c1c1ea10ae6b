#include "model/Song.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    const std::vector<Marker>* currentMarkers (const Song& s)
    {
        if (s.arrangements.empty())
            return nullptr;
        return &s.arrangements[(size_t) std::clamp (s.currentArrangement, 0, (int) s.arrangements.size() - 1)].markers;
    }

    std::int64_t signatureBar (const Marker& m) noexcept
    {
        return std::max<std::int64_t> ((std::int64_t) m.numerator * 3840 / std::max (m.denominator, 1), 1);
    }

    /** Walks the bar grid over [from, to); fn (BarSpan) returns false to stop. */
    template <typename Fn>
    void walkBars (const Song& song, std::int64_t from, std::int64_t to, Fn&& fn)
    {
        static const std::vector<Marker> noMarkers;
        const auto* list = currentMarkers (song);
        const auto& markers = list != nullptr ? *list : noMarkers;

        std::int64_t barLength = barLengthTicks (song.beatsPerBar);
        std::int64_t e = 0;
        std::int64_t number = 1;
        size_t cursor = 0;
        while (e < to)
        {
            std::int64_t end = e + barLength;
            while (cursor < markers.size())
            {
                const auto& m = markers[cursor];
                if (! m.isSignature())
                {
                    ++cursor;
                    continue;
                }
                if (m.tick > e)
                {
                    if (m.tick < end)
                        end = m.tick;
                    break;
                }
                barLength = signatureBar (m);
                ++cursor;
                end = e + barLength;
            }
            if (end > from && ! fn (BarSpan { e, end - e, (std::int32_t) number }))
                return;
            ++number;
            e = end;
            if (e < from && cursor >= markers.size())
            {
                const auto k = (from - e) / barLength;
                e += k * barLength;
                number += k;
            }
        }
    }

    bool markerAt (const std::vector<Marker>& markers, std::int64_t tick)
    {
        return std::any_of (markers.begin(), markers.end(), [tick] (const Marker& m) { return m.tick == tick; });
    }

    Marker makeMarker (std::int64_t tick, std::string name, int action)
    {
        Marker m;
        m.tick = tick;
        m.name = std::move (name);
        m.numerator = 0;
        m.denominator = 4;
        m.action = action;
        return m;
    }
} // namespace

std::string markerActionName (int action)
{
    static const char* const names[] = { "",  "Marker loop", "Marker skip", "Marker pause", "Loop", "Start", "Pattern length",
                                         "Bar override", "Time signature", "Start recording", "Stop recording",
                                         "Loop length", "Key/Scale" };
    return action >= 1 && action <= 12 ? names[action] : "";
}

std::string markerActionSymbol (int action)
{
    static const char* const symbols[] = { "",           "\u21B6", "\u21B7", "\u2016", "\u21BA", "\u25B6", "\u2194",
                                           "\u21E5",     "",       "\u25CF", "\u25CF", "",       "\u266F" };
    return action >= 1 && action <= 12 ? symbols[action] : "";
}

//==============================================================================
std::vector<Marker>& Song::editMarkers()
{
    if (arrangements.empty())
        arrangements = defaultArrangements();
    return arrangements[(size_t) std::clamp (currentArrangement, 0, (int) arrangements.size() - 1)].markers;
}

Marker& Song::addMarker (const Marker& marker)
{
    auto& markers = editMarkers();
    auto pos = std::upper_bound (markers.begin(), markers.end(), marker.tick,
                                 [] (std::int64_t tick, const Marker& m) { return tick < m.tick; });
    return *markers.insert (pos, marker);
}

void Song::switchArrangement (int n)
{
    if (arrangements.empty())
        arrangements = defaultArrangements();
    const int last = (int) arrangements.size() - 1;
    currentArrangement = std::clamp (currentArrangement, 0, last);
    n = std::clamp (n, 0, last);
    if (n == currentArrangement)
        return;

    auto& from = arrangements[(size_t) currentArrangement];
    from.clips = std::move (playlist);
    from.blocks = std::move (blocks);
    from.loopStart = loopStart;
    from.loopEnd = loopEnd;

    auto& to = arrangements[(size_t) n];
    playlist = std::move (to.clips);
    blocks = std::move (to.blocks);
    to.clips.clear();
    to.blocks.clear();
    loopStart = to.loopStart;
    loopEnd = to.loopEnd;
    currentArrangement = n;
}

int Song::addArrangement (const std::string& name, bool copy)
{
    Arrangement a (name);
    if (copy)
    {
        a.clips = playlist;
        a.blocks = blocks;
        a.loopStart = loopStart;
        a.loopEnd = loopEnd;
        if (const auto* markers = currentMarkers (*this))
            a.markers = *markers;
    }
    arrangements.push_back (std::move (a));
    switchArrangement ((int) arrangements.size() - 1);
    return currentArrangement;
}

void Song::removeArrangement (int n)
{
    const int count = (int) arrangements.size();
    if (n < 0 || n >= count || count < 2)
        return;
    if (n == std::clamp (currentArrangement, 0, count - 1))
        switchArrangement (n == 0 ? 1 : n - 1);
    arrangements.erase (arrangements.begin() + n);
    if (currentArrangement > n)
        --currentArrangement;
}

//==============================================================================
std::vector<BarSpan> Song::loopRanges (std::int64_t from, std::int64_t to) const
{
    std::vector<BarSpan> bars;
    walkBars (*this, from, to, [&] (const BarSpan& b) { bars.push_back (b); return true; });
    return bars;
}

BarSpan Song::loopRangeAt (std::int64_t tick) const
{
    const auto t = std::max<std::int64_t> (tick, 0);
    BarSpan result { 0, barLengthTicks (beatsPerBar), 1 };
    walkBars (*this, t, t + 1, [&] (const BarSpan& b) { result = b; return false; });
    return result;
}

std::pair<int, int> Song::signatureAt (std::int64_t tick) const
{
    std::pair<int, int> sig { std::max (beatsPerBar, 1), 4 };
    if (const auto* markers = currentMarkers (*this))
        for (auto& m : *markers)
            if (m.isSignature() && m.tick <= tick)
                sig = { m.numerator, m.denominator };
    return sig;
}

void setMarkerAction (Song& song, Marker& marker, int action)
{
    if (action == 8)
    {
        marker.action = 0;
        if (marker.numerator <= 0)
        {
            marker.numerator = (int) std::clamp<std::int64_t> (song.loopRangeAt (marker.tick).length / 960, 1, 32);
            marker.denominator = 4;
        }
        return;
    }
    marker.numerator = 0;
    marker.denominator = 4;
    marker.action = std::clamp (action, 0, 12);
}

int Song::addAutoMarker (std::int64_t tick)
{
    const auto t = std::max<std::int64_t> (tick, 0);
    const auto& markers = editMarkers();
    for (size_t i = 0; i < markers.size(); ++i)
        if (markers[i].tick == t)
            return (int) i;

    auto nameUsed = [&] (const std::string& name)
    { return std::any_of (markers.begin(), markers.end(), [&] (const Marker& m) { return m.name == name; }); };
    std::string name = "Auto";
    for (int k = 2; nameUsed (name); ++k)
        name = "Auto #" + std::to_string (k);

    addMarker (makeMarker (t, name, 0));
    const auto& after = editMarkers();
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].tick == t && after[i].name == name)
            return (int) i;
    return -1;
}

void Song::placeLoopMarker (std::int64_t tick)
{
    const auto t = std::max<std::int64_t> (tick, 0);
    auto& markers = editMarkers();
    std::int64_t removedAt = -1;
    bool removed = false;
    for (auto it = markers.begin(); it != markers.end();)
    {
        if (it->action == 4 && ! it->isSignature())
        {
            removedAt = it->tick;
            removed = true;
            it = markers.erase (it);
        }
        else
        {
            ++it;
        }
    }
    if (removed && removedAt == t)
        return;
    addMarker (makeMarker (t, "", 4));
}

Marker& Song::placeSignatureMarker (std::int64_t tick, int numerator, int denominator)
{
    Marker m;
    m.tick = tick;
    m.name = std::to_string (numerator) + "/" + std::to_string (denominator);
    m.numerator = numerator;
    m.denominator = denominator;
    m.action = 0;
    return addMarker (m);
}

Marker& Song::addSignatureMarker (std::int64_t from, std::int64_t to, int numerator, int denominator)
{
    const auto f = (std::max<std::int64_t> (from, 0) / 960) * 960;
    const auto old = signatureAt (f);
    const auto b = (std::max<std::int64_t> (to, 0) / 960) * 960;
    const auto& markers = editMarkers();
    const bool restore = to > 0 && to != lengthTicks() && b > f
                         && ! std::any_of (markers.begin(), markers.end(),
                                           [b] (const Marker& m) { return m.isSignature() && m.tick == b; });

    Marker& placed = placeSignatureMarker (f, std::clamp (numerator, 1, 32), std::clamp (denominator, 1, 32));
    if (! restore)
        return placed;
    return placeSignatureMarker (b, old.first, old.second);
}

void Song::addMarkersEvery (int n)
{
    n = std::max (n, 1);
    std::int64_t from = 0, to = lengthTicks();
    if (loopStart < loopEnd)
    {
        from = loopStart;
        to = loopEnd;
    }
    for (auto& bar : loopRanges (from, to))
    {
        if (bar.start < from || bar.start >= to || (bar.number - 1) % n != 0)
            continue;
        if (! markerAt (editMarkers(), bar.start))
            addMarker (makeMarker (bar.start, std::to_string (bar.number), 0));
    }
}

void Song::addJumpToNextBar (std::int64_t tick)
{
    const auto t = std::max<std::int64_t> (tick, 0);
    const auto length = std::max<std::int64_t> (loopRangeAt (t).length, 1);
    addMarker (makeMarker (t, "", 2));
    if (! markerAt (editMarkers(), t + length))
        addMarker (makeMarker (t + length, "", 0));
}

void Song::loopToMarkerLoop()
{
    if (loopStart >= loopEnd)
        return;
    auto& markers = editMarkers();
    auto it = std::find_if (markers.begin(), markers.end(),
                            [this] (const Marker& m) { return m.tick == loopStart && ! m.isSignature(); });
    if (it != markers.end())
        it->action = 1;
    else
        addMarker (makeMarker (loopStart, "", 1));
    if (! markerAt (editMarkers(), loopEnd))
        addMarker (makeMarker (loopEnd, "", 0));
    loopStart = loopEnd = 0;
}

std::int64_t Song::jumpTarget (double position, int mode) const
{
    const auto t = (std::int64_t) std::floor (std::max (position, 0.0));
    if (mode <= 0)
        return t;
    if (mode == 1)
        return (t / 960) * 960 + 960;
    auto bar = loopRangeAt (t);
    auto end = bar.start + bar.length;
    if (mode == 2)
        return end;
    const int mask = mode == 3 ? 1 : (mode == 4 ? 3 : 7);
    int number = bar.number;
    for (int i = 0; i < 63 && (number & mask) != 0; ++i)
    {
        bar = loopRangeAt (end);
        end = bar.start + bar.length;
        number = bar.number;
    }
    return end;
}

//==============================================================================
MarkerPlan buildMarkerPlan (const Song& song)
{
    MarkerPlan plan;
    plan.songEnd = song.lengthTicks();
    const auto& markers = song.markers();

    auto nextLaterTick = [&] (size_t i)
    {
        for (size_t j = i + 1; j < markers.size(); ++j)
            if (markers[j].tick > markers[i].tick)
                return markers[j].tick;
        return plan.songEnd;
    };
    auto addEntry = [&] (std::int64_t tick, std::int32_t kind, std::int64_t target)
    {
        if (plan.count < MarkerPlan::maxEntries)
            plan.entries[(size_t) plan.count++] = { tick, kind, target };
    };

    std::int64_t lastLoop = -1;
    for (size_t i = 0; i < markers.size(); ++i)
    {
        const auto& m = markers[i];
        switch (m.action)
        {
            case 1:
                if (const auto end = nextLaterTick (i); end > m.tick)
                    addEntry (end, MarkerPlan::jump, m.tick);
                break;
            case 2:
                if (const auto target = nextLaterTick (i); target != m.tick)
                    addEntry (m.tick, MarkerPlan::jump, target);
                break;
            case 3:
                if (m.tick > 0)
                    addEntry (m.tick, MarkerPlan::pause, 0);
                break;
            case 4:
                lastLoop = m.tick;
                break;
            case 5:
                if (plan.start < 0)
                    plan.start = m.tick;
                break;
            default:
                break;
        }
    }
    plan.restart = lastLoop >= 0 ? lastLoop : (plan.start > 0 ? plan.start : 0);
    std::stable_sort (plan.entries.begin(), plan.entries.begin() + plan.count,
                      [] (const MarkerPlan::Entry& a, const MarkerPlan::Entry& b) { return a.tick < b.tick; });
    return plan;
}
} // namespace kelv
