#include "model/edit/MixerRouting.h"

#include <algorithm>

namespace kelv
{
using mixerops::RouteKind;

namespace
{
    bool isSource (const Song& song, int i)
    {
        return i >= 1 && i < (int) song.mixer.size();
    }

    void dropAllRoutes (Insert& insert)
    {
        insert.sends.clear();
        insert.toMaster = false;
    }

    bool takesSidechain (std::uint8_t kind)
    {
        return kind == 1 || kind == 21 || kind == 27 || kind == 28;
    }

    bool autoSidechainKind (std::uint8_t kind)
    {
        return kind == 1 || kind == 27 || kind == 28;
    }
} // namespace

bool Song::routeInsert (int source, int target, RouteKind kind)
{
    const auto count = (int) mixer.size();
    const bool sidechain = kind == RouteKind::Sidechain || kind == RouteKind::SidechainOnly;

    if (source <= 0 || source >= count || source == target || target < 0 || target >= count || (target == 0 && sidechain))
        return false;

    if (target != 0 && ! insertRoutesTo (source, target) && ! canRoute (source, target))
        return false;

    if (kind == RouteKind::RouteOnly || kind == RouteKind::SidechainOnly)
        dropAllRoutes (mixer[(size_t) source]);

    if (sidechain)
        sidechainInsertTo (source, target);
    else
        setInsertRoute (source, target, true, 1.0f);

    return true;
}

int Song::routeSelectedTo (const std::vector<int>& sources, int target, RouteKind kind)
{
    int made = 0;
    for (const auto s : sources)
        if (s != target && routeInsert (s, target, kind))
            ++made;
    return made;
}

int Song::routeInsertToSelected (int source, const std::vector<int>& targets, RouteKind kind)
{
    if (! isSource (*this, source))
        return 0;

    if (kind == RouteKind::RouteOnly || kind == RouteKind::SidechainOnly)
    {
        dropAllRoutes (mixer[(size_t) source]);
        kind = kind == RouteKind::RouteOnly ? RouteKind::Route : RouteKind::Sidechain;
    }

    int made = 0;
    for (const auto t : targets)
        if (t != source && routeInsert (source, t, kind))
            ++made;

    if (made == 0 && mixer[(size_t) source].sends.empty())
        mixer[(size_t) source].toMaster = true;

    return made;
}

int Song::routeInsertsTo (const std::vector<int>& sources, int target, bool on)
{
    const auto count = (int) mixer.size();
    int changed = 0;

    for (const auto s : sources)
    {
        if (s < 1 || target < 0 || target >= count || s >= count || s == target)
            continue;
        if (insertRoutesTo (s, target) == on)
            continue;
        if (on && target != 0 && ! canRoute (s, target))
            continue;

        setInsertRoute (s, target, on, 1.0f);
        if (on)
            setSendLevel (s, target, 1.0f);

        ++changed;
    }

    return changed;
}

int Song::sidechainInsertTo (int source, int target)
{
    if (! isSource (*this, source) || ! isSource (*this, target) || source == target)
        return 0;

    if (! insertRoutesTo (source, target))
    {
        if (! canRoute (source, target))
            return 0;

        setInsertRoute (source, target, true, 0.0f);
    }

    int assigned = 0;
    for (auto& slot : mixer[(size_t) target].effects)
    {
        if (takesSidechain (slot.kind) && (slot.sidechain < 0 || slot.sidechain == source))
        {
            slot.sidechain = source;
            ++assigned;
        }
    }

    return assigned;
}

int Song::soleSidechainSender (int insert) const
{
    if (! isSource (*this, insert))
        return -1;

    int provider = -1;
    int providers = 0;

    for (int i = 1; i < (int) mixer.size(); ++i)
    {
        if (i == insert)
            continue;

        const auto& sends = mixer[(size_t) i].sends;
        const bool provides = std::any_of (sends.begin(), sends.end(),
                                           [insert] (const Send& s) { return s.target == insert && s.level <= 0.0f; });
        if (provides)
        {
            provider = i;
            ++providers;
        }
    }

    return providers == 1 ? provider : -1;
}

bool Song::autoAssignSidechain (int insert, int slot)
{
    if (! isSource (*this, insert))
        return false;

    auto& effects = mixer[(size_t) insert].effects;
    if (slot < 0 || slot >= (int) effects.size())
        return false;

    auto& s = effects[(size_t) slot];
    if (! autoSidechainKind (s.kind) || s.sidechain >= 0)
        return false;

    const auto sender = soleSidechainSender (insert);
    if (sender < 0)
        return false;

    s.sidechain = sender;
    return true;
}

int Song::createSubmix (const std::vector<int>& sources, int target, const std::string& name)
{
    const auto count = (int) mixer.size();
    if (! isSource (*this, target))
        return 0;

    std::vector<int> routed;
    for (const auto s : sources)
    {
        if (s == target || s < 1 || s >= count)
            continue;
        if (! insertRoutesTo (s, target) && ! canRoute (s, target))
            continue;

        dropAllRoutes (mixer[(size_t) s]);
        setInsertRoute (s, target, true, 1.0f);
        routed.push_back (s);
    }

    if (routed.empty())
        return 0;

    for (const auto s : routed)
    {
        mixer[(size_t) s].colour = mixer[(size_t) target].colour;
        if (! name.empty() && hasDefaultInsertName (s))
            mixer[(size_t) s].name = name;
    }

    if (! name.empty())
        mixer[(size_t) target].name = name + " master";

    const auto order = insertDisplayOrder();
    auto positionOf = [&] (int insert) { return (int) (std::find (order.begin(), order.end(), insert) - order.begin()); };

    std::vector<int> positions;
    for (const auto s : routed)
        positions.push_back (positionOf (s));
    std::sort (positions.begin(), positions.end());
    positions.erase (std::unique (positions.begin(), positions.end()), positions.end());

    const auto dock = mixer[(size_t) routed.front()].dock;
    const bool sameDock = std::all_of (routed.begin(), routed.end(), [&] (int s) { return mixer[(size_t) s].dock == dock; });
    const bool contiguous = positions.back() - positions.front() + 1 == (int) positions.size();

    if (sameDock && contiguous)
    {
        auto first = positions.front();
        auto last = positions.back();
        const auto targetPosition = positionOf (target);

        if (mixer[(size_t) target].dock == dock)
        {
            if (targetPosition + 1 == first)
                first = targetPosition;
            else if (last + 1 == targetPosition)
                last = targetPosition;
        }

        if (first < (int) order.size() && order[(size_t) first] != 0)
            mixer[(size_t) order[(size_t) first]].separator = true;

        if (last + 1 < (int) order.size() && order[(size_t) last + 1] != 0)
            mixer[(size_t) order[(size_t) last + 1]].separator = true;
    }

    return (int) routed.size();
}

void Song::soloInserts (const std::vector<int>& list, bool alt)
{
    const auto count = (int) mixer.size();
    std::vector<int> kept;
    for (const auto d : list)
        if (d >= 1 && d < count)
            kept.push_back (d);

    if (kept.empty())
        return;

    auto hasSources = [&] (int d) {
        for (int i = 1; i < count; ++i)
            if (i != d && insertRoutesTo (i, d))
                return true;
        return false;
    };

    bool allSoloed = true, anySources = false, altState = true;
    for (const auto d : kept)
    {
        const auto& m = mixer[(size_t) d];
        const bool sources = hasSources (d);
        allSoloed = allSoloed && m.solo;
        anySources = anySources || sources;
        if (! m.solo || (sources && ! m.soloSources))
            altState = false;
    }

    const bool apply = alt ? ! altState : (! allSoloed || (altState && anySources));

    for (int i = 1; i < count; ++i)
    {
        auto& m = mixer[(size_t) i];
        if (apply)
        {
            const bool chosen = std::find (kept.begin(), kept.end(), i) != kept.end();
            m.solo = chosen;
            if (chosen)
                m.soloSources = alt;
        }
        else
        {
            m.solo = false;
        }
    }
}

std::vector<int> Song::insertRouteTargets (int insert) const
{
    if (! isSource (*this, insert))
        return {};

    std::vector<int> result;
    const auto& m = mixer[(size_t) insert];
    if (m.toMaster)
        result.push_back (0);

    for (const auto& s : m.sends)
        result.push_back (s.target);

    std::sort (result.begin(), result.end());
    result.erase (std::unique (result.begin(), result.end()), result.end());
    return result;
}

std::vector<int> Song::insertsRoutedTo (int insert) const
{
    std::vector<int> result;
    for (int i = 1; i < (int) mixer.size(); ++i)
        if (i != insert && insertRoutesTo (i, insert))
            result.push_back (i);
    return result;
}

void Song::resetInsertRouting (const std::vector<int>& list)
{
    for (const auto i : list)
    {
        if (! isSource (*this, i))
            continue;

        auto& m = mixer[(size_t) i];
        m.sends.clear();
        m.toMaster = true;
        m.masterLevel = 1.0f;
    }
}

int Song::unrouteFromSelected (const std::vector<int>& selected)
{
    int removed = 0;

    for (int i = 1; i < (int) mixer.size(); ++i)
    {
        auto& m = mixer[(size_t) i];

        for (const auto t : selected)
        {
            if (t == i)
                continue;

            if (t == 0 && ! m.sends.empty() && m.toMaster)
            {
                m.toMaster = false;
                ++removed;
            }

            const auto before = m.sends.size();
            m.sends.erase (std::remove_if (m.sends.begin(), m.sends.end(), [t] (const Send& s) { return s.target == t; }),
                           m.sends.end());
            removed += (int) (before - m.sends.size());
        }

        if (m.sends.empty() && ! m.toMaster)
            m.toMaster = true;
    }

    return removed;
}
} // namespace kelv
