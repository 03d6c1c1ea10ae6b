#include "ui/notetools/NoteSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace kelv::notetools
{
namespace
{
std::vector<int> sorted (std::vector<int> list)
{
    std::sort (list.begin(), list.end());
    return list;
}

template <typename Keep>
std::vector<int> filtered (const Pattern& pattern, const std::vector<int>& scope, Keep keep)
{
    std::vector<int> result;
    for (const int i : validNoteIndexes (pattern, scope))
        if (keep (pattern.notes[(size_t) i]))
            result.push_back (i);
    return result;
}
} // namespace

std::vector<int> validNoteIndexes (const Pattern& pattern, std::vector<int> scope)
{
    const auto count = (int) pattern.notes.size();
    scope.erase (std::remove_if (scope.begin(), scope.end(), [count] (int i) { return i < 0 || i >= count; }), scope.end());
    std::sort (scope.begin(), scope.end());
    scope.erase (std::unique (scope.begin(), scope.end()), scope.end());
    return scope;
}

std::vector<int> without (std::vector<int> a, std::vector<int> b)
{
    std::sort (a.begin(), a.end());
    a.erase (std::unique (a.begin(), a.end()), a.end());
    std::sort (b.begin(), b.end());
    std::vector<int> result;
    std::set_difference (a.begin(), a.end(), b.begin(), b.end(), std::back_inserter (result));
    return result;
}

std::vector<int> notesInTimeOrder (const Pattern& pattern, const std::vector<int>& scope)
{
    auto order = validNoteIndexes (pattern, scope);
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) {
        const auto& x = pattern.notes[(size_t) a];
        const auto& y = pattern.notes[(size_t) b];
        return x.position != y.position ? x.position < y.position : x.key < y.key;
    });
    return order;
}

std::vector<int> everyOtherNote (const Pattern& pattern, const std::vector<int>& scope)
{
    const auto order = notesInTimeOrder (pattern, scope);
    std::vector<int> result;
    for (size_t i = 0; i < order.size(); i += 2)
        result.push_back (order[i]);
    return sorted (result);
}

std::vector<int> mutedNotes (const Pattern& pattern, const std::vector<int>& scope)
{
    return filtered (pattern, scope, [] (const Note& n) { return n.muted; });
}

std::vector<int> overlappingNotes (const Pattern& pattern, const std::vector<int>& scope)
{
    std::map<int, std::int64_t> latestEnd;
    std::vector<int> result;
    for (const int i : notesInTimeOrder (pattern, scope))
    {
        const auto& n = pattern.notes[(size_t) i];
        const auto end = n.position + n.length;
        const auto entry = latestEnd.find (n.key);
        if (entry == latestEnd.end() || n.position >= entry->second)
            latestEnd[n.key] = end;
        else
        {
            result.push_back (i);
            entry->second = std::max (entry->second, end);
        }
    }
    return sorted (result);
}

std::vector<int> stackedNotes (const Pattern& pattern, const std::vector<int>& scope)
{
    const auto order = notesInTimeOrder (pattern, scope);
    std::vector<int> result;
    for (size_t a = 0; a < order.size(); ++a)
    {
        const auto& n = pattern.notes[(size_t) order[a]];
        for (size_t b = 0; b < order.size(); ++b)
        {
            const auto& o = pattern.notes[(size_t) order[b]];
            if (a == b || o.key != n.key || o.position > n.position || o.position + o.length < n.position + n.length)
                continue;
            if (b < a || o.position != n.position || o.length != n.length)
            {
                result.push_back (order[a]);
                break;
            }
        }
    }
    return sorted (result);
}

std::vector<int> selectByColour (const Pattern& pattern, const std::vector<int>& scope, int group)
{
    return filtered (pattern, scope, [group] (const Note& n) { return n.colourGroup == group; });
}

std::vector<int> selectByVelocity (const Pattern& pattern, const std::vector<int>& scope, float low, float high)
{
    return filtered (pattern, scope, [low, high] (const Note& n) { return n.velocity >= low - 1e-6f && n.velocity <= high + 1e-6f; });
}

std::vector<int> selectRandomShare (const Pattern& pattern, const std::vector<int>& scope, float probability, int seed)
{
    auto b = (std::uint32_t) (0x6D2B79F5u - (std::uint32_t) seed * 0x61C8864Fu);
    const double p = std::clamp ((double) probability, 0.0, 1.0);
    std::vector<int> result;
    for (const int i : validNoteIndexes (pattern, scope))
    {
        b ^= b << 13;
        b ^= b >> 17;
        b ^= b << 5;
        if (p > (double) (b >> 8) * (1.0 / 16777216.0))
            result.push_back (i);
    }
    return result;
}

std::vector<int> selectVelocityShare (const Pattern& pattern, const std::vector<int>& scope, float share, bool loudest)
{
    auto order = validNoteIndexes (pattern, scope);
    if (order.empty())
        return {};
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) {
        const auto va = pattern.notes[(size_t) a].velocity, vb = pattern.notes[(size_t) b].velocity;
        return loudest ? va > vb : va < vb;
    });
    const auto keep = std::max<size_t> (1, (size_t) std::lround (std::clamp ((double) share, 0.0, 1.0) * (double) order.size()));
    order.resize (std::min (keep, order.size()));
    return sorted (order);
}
} // namespace kelv::notetools
