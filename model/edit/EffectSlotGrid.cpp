#include "model/edit/EffectSlotGrid.h"

#include <algorithm>
#include <numeric>

namespace kelv
{
namespace
{
    constexpr int gridRows = 10;

    bool validInsertIndex (const Song& song, int insert)
    {
        return insert >= 0 && insert < (int) song.mixer.size();
    }

    void clearRowsWhenImplicit (std::vector<EffectSlot>& slots)
    {
        for (size_t k = 0; k < slots.size(); ++k)
            if (slots[k].row != (int) k && slots[k].row != -1)
                return;

        for (auto& s : slots)
            s.row = -1;
    }
} // namespace

std::vector<int> effectSlotRows (const std::vector<EffectSlot>& slots)
{
    const auto n = (int) slots.size();
    std::vector<int> rows ((size_t) n);
    int prev = -1;

    for (int i = 0; i < n; ++i)
    {
        rows[(size_t) i] = slots[(size_t) i].row > prev ? slots[(size_t) i].row : prev + 1;
        prev = rows[(size_t) i];
    }

    if (n > 0)
    {
        rows[(size_t) n - 1] = std::min (rows[(size_t) n - 1], gridRows - 1);
        for (int i = n - 2; i >= 0; --i)
            rows[(size_t) i] = std::min (rows[(size_t) i], rows[(size_t) i + 1] - 1);
    }

    return rows;
}

int slotIndexAtRow (const std::vector<EffectSlot>& slots, int row)
{
    const auto rows = effectSlotRows (slots);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == row)
            return (int) i;
    return -1;
}

bool Song::setSlotRow (int insert, int slot, int row)
{
    if (! validInsertIndex (*this, insert) || (unsigned) row >= (unsigned) gridRows)
        return false;

    const auto& slots = mixer[(size_t) insert].effects;
    if (slot < 0 || slot >= (int) slots.size())
        return false;

    auto rows = effectSlotRows (slots);
    if (rows[(size_t) slot] == row)
        return false;

    for (size_t o = 0; o < rows.size(); ++o)
    {
        if ((int) o != slot && rows[o] == row)
        {
            rows[o] = rows[(size_t) slot];
            break;
        }
    }

    rows[(size_t) slot] = row;
    applySlotRows (insert, rows);
    return true;
}

void Song::applySlotRows (int insert, const std::vector<int>& rows)
{
    if (! validInsertIndex (*this, insert))
        return;

    const auto n = (int) mixer[(size_t) insert].effects.size();
    if ((int) rows.size() != n)
        return;

    std::vector<int> order ((size_t) n);
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return rows[(size_t) a] < rows[(size_t) b]; });

    // at[p] = the starting slot now at position p; where[s] = position of starting slot s
    std::vector<int> at ((size_t) n), where ((size_t) n);
    std::iota (at.begin(), at.end(), 0);
    std::iota (where.begin(), where.end(), 0);

    for (int j = 0; j < n; ++j)
    {
        const auto wanted = order[(size_t) j];
        const auto o = where[(size_t) wanted];
        if (o == j)
            continue;

        moveEffectSlot (insert, j, o);
        const auto displaced = at[(size_t) j];
        std::swap (at[(size_t) j], at[(size_t) o]);
        where[(size_t) wanted] = j;
        where[(size_t) displaced] = o;
    }

    auto& slots = mixer[(size_t) insert].effects;
    for (int k = 0; k < n; ++k)
        slots[(size_t) k].row = rows[(size_t) at[(size_t) k]];

    clearRowsWhenImplicit (slots);
}

int Song::moveSlotRow (int insert, int slot, int delta)
{
    if (! validInsertIndex (*this, insert) || delta == 0)
        return -1;

    const auto& slots = mixer[(size_t) insert].effects;
    if (slot < 0 || slot >= (int) slots.size())
        return -1;

    auto target = (effectSlotRows (slots)[(size_t) slot] + delta) % gridRows;
    if (target < 0)
        target += gridRows;

    if (! setSlotRow (insert, slot, target))
        return -1;

    return slotIndexAtRow (mixer[(size_t) insert].effects, target);
}

bool Song::moveEffectSlotTo (int insert, int from, int to)
{
    if (! validInsertIndex (*this, insert) || from < 0 || from == to)
        return false;

    const auto n = (int) mixer[(size_t) insert].effects.size();
    if (from >= n || to < 0 || to >= n)
        return false;

    const auto rows = effectSlotRows (mixer[(size_t) insert].effects);

    for (auto f = from; f != to;)
    {
        const auto next = f < to ? f + 1 : f - 1;
        moveEffectSlot (insert, f, next);
        f = next;
    }

    auto& slots = mixer[(size_t) insert].effects;
    for (int k = 0; k < n; ++k)
        slots[(size_t) k].row = rows[(size_t) k];

    clearRowsWhenImplicit (slots);
    return true;
}

int Song::addEffectSlot (int insert, const EffectSlot& slot, int row)
{
    if (! validInsertIndex (*this, insert) || row < 0 || row >= gridRows)
        return -1;

    auto& slots = mixer[(size_t) insert].effects;
    if (slots.size() > 9 || slotIndexAtRow (slots, row) >= 0)
        return -1;

    auto rows = effectSlotRows (slots);
    slots.push_back (slot);
    rows.push_back (row);
    applySlotRows (insert, rows);

    return slotIndexAtRow (mixer[(size_t) insert].effects, row);
}

void Song::deleteEffectSlot (int insert, int slot)
{
    if (! validInsertIndex (*this, insert))
        return;

    if (slot < 0 || slot >= (int) mixer[(size_t) insert].effects.size())
        return;

    auto rows = effectSlotRows (mixer[(size_t) insert].effects);
    removeEffectSlot (insert, slot);
    rows.erase (rows.begin() + slot);

    auto& slots = mixer[(size_t) insert].effects;
    for (size_t k = 0; k < slots.size() && k < rows.size(); ++k)
        slots[k].row = rows[k];

    clearRowsWhenImplicit (slots);
}

void Song::setInsertEffectsOn (int insert, bool on)
{
    if (! validInsertIndex (*this, insert))
        return;

    for (auto& s : mixer[(size_t) insert].effects)
        s.on = on;
}

bool Song::anyInsertEffectOn (int insert) const
{
    if (! validInsertIndex (*this, insert))
        return false;

    const auto& effects = mixer[(size_t) insert].effects;
    return std::any_of (effects.begin(), effects.end(), [] (const EffectSlot& s) { return s.on; });
}
} // namespace kelv
