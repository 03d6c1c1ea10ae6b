#include "model/edit/InsertOps.h"

#include "model/edit/EditHelpers.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
using namespace edithelpers;

namespace
{
    std::string defaultNameOf (int index)
    {
        return "Insert " + std::to_string (index);
    }

    bool namedFor (const Insert& insert, int index)
    {
        return insert.name == defaultNameOf (index);
    }

    Insert defaultInsert (int index)
    {
        Insert fresh;
        fresh.name = defaultNameOf (index);
        return fresh;
    }

    bool isInsertTargetType (std::uint8_t type)
    {
        return type == AutomationTarget::mixerVolume || type == AutomationTarget::mixerPan
               || type == AutomationTarget::effectParam || type == AutomationTarget::effectMix
               || type == AutomationTarget::mixerSend;
    }
} // namespace

void forEachSlotDeep (std::vector<EffectSlot>& slots, const std::function<void (EffectSlot&)>& fn)
{
    for (auto& slot : slots)
    {
        fn (slot);
        for (auto& branch : slot.branches)
            forEachSlotDeep (branch.chain, fn);
    }
}

void remapInsertReferences (Song& song, const std::function<int (int)>& map)
{
    auto apply = [&] (auto& v) {
        if (v >= 1)
            v = map (v);
    };
    auto applyTarget = [&] (std::uint8_t type, std::int32_t& a, std::int32_t& b) {
        if (isInsertTargetType (type))
            apply (a);
        if (type == AutomationTarget::mixerSend)
            apply (b);
    };

    for (auto& c : song.channels)
        apply (c.mixer);

    for (auto& t : song.playlistTracks)
        apply (t.insert);

    for (auto& insert : song.mixer)
    {
        for (auto& send : insert.sends)
            apply (send.target);

        forEachSlotDeep (insert.effects, [&] (EffectSlot& slot) {
            apply (slot.sidechain);
            apply (slot.sidechain2);
            apply (slot.sendTransient);
            apply (slot.sendSustain);
        });
    }

    for (auto& a : song.automations)
    {
        applyTarget (a.target.type, a.target.a, a.target.b);
        apply (a.source[0]);
    }

    for (auto& link : song.midiLinks)
        applyTarget (link.type, link.a, link.b);

    for (auto& iv : song.initialValues)
        applyTarget (iv.target.type, iv.target.a, iv.target.b);

    for (auto& p : song.patterns)
        for (auto& lane : p.events)
            applyTarget (lane.target.type, lane.target.a, lane.target.b);
}

int Song::insertMixerInserts (int position, int count)
{
    if (position <= 0)
        return 0;

    const auto n = (int) mixer.size();
    count = std::min (count, 501 - n);

    if (position > n || count <= 0)
        return 0;

    remapInsertReferences (*this, [&] (int x) { return x >= position ? x + count : x; });

    std::vector<Insert> fresh;
    for (int k = 0; k < count; ++k)
        fresh.push_back (defaultInsert (position + k));

    mixer.insert (mixer.begin() + position, fresh.begin(), fresh.end());
    renameShiftedInserts (position + count, count);
    return count;
}

bool Song::insertMixerInsert (int position)
{
    return insertMixerInserts (position, 1) == 1;
}

void Song::renameShiftedInserts (int from, int shift)
{
    for (int j = std::max (from, 1); j < (int) mixer.size(); ++j)
        if (j - shift >= 1 && namedFor (mixer[(size_t) j], j - shift))
            mixer[(size_t) j].name = defaultNameOf (j);
}

void Song::swapInserts (int a, int b)
{
    const auto count = (int) mixer.size();
    if (a == b || a <= 0 || b <= 0 || a >= count || b >= count)
        return;

    std::swap (mixer[(size_t) a], mixer[(size_t) b]);

    if (namedFor (mixer[(size_t) a], b))
        mixer[(size_t) a].name = defaultNameOf (a);
    if (namedFor (mixer[(size_t) b], a))
        mixer[(size_t) b].name = defaultNameOf (b);

    remapInsertReferences (*this, [a, b] (int x) { return x == a ? b : (x == b ? a : x); });
}

bool Song::moveInserts (std::vector<int>& selection, int direction)
{
    const auto count = (int) mixer.size();
    sortSelection (selection);
    selection.erase (std::remove_if (selection.begin(), selection.end(), [count] (int i) { return i < 1 || i >= count; }),
                     selection.end());

    if (direction == 0 || selection.empty())
        return false;

    if (direction < 0)
    {
        if (selection.front() == 1)
            return false;

        for (auto& e : selection)
        {
            swapInserts (e, e - 1);
            --e;
        }
    }
    else
    {
        if (selection.back() == count - 1)
            return false;

        for (auto it = selection.rbegin(); it != selection.rend(); ++it)
        {
            swapInserts (*it, *it + 1);
            ++*it;
        }
    }

    return true;
}

bool Song::deleteMixerInsert (int index)
{
    const auto count = (int) mixer.size();
    if (index < 1 || index >= count)
        return false;

    for (auto& c : channels)
        if (c.mixer == index)
            c.mixer = 0;

    for (auto& t : playlistTracks)
    {
        if (t.insert == index)
        {
            t.insert = -1;
            if (t.mode == 1)
                t.mode = 0;
        }
    }

    for (auto& insert : mixer)
    {
        insert.sends.erase (std::remove_if (insert.sends.begin(), insert.sends.end(),
                                            [index] (const Send& s) { return s.target == index; }),
                            insert.sends.end());

        forEachSlotDeep (insert.effects, [index] (EffectSlot& slot) {
            if (slot.sidechain == index)
                slot.sidechain = -1;
            if (slot.sidechain2 == index)
                slot.sidechain2 = -1;
            if (slot.sendTransient == index)
                slot.sendTransient = 0;
            if (slot.sendSustain == index)
                slot.sendSustain = 0;
        });
    }

    for (auto& a : automations)
        if (a.source[0] == index)
            a.source[0] = -1;

    mixer[(size_t) index] = Insert {};
    mixer[(size_t) index].name.clear();

    for (int k = index; k <= count - 2; ++k)
        swapInserts (k, k + 1);

    mixer[(size_t) count - 1].name = defaultNameOf (count - 1);
    return true;
}

int Song::trimUnusedInserts (int keep)
{
    int removed = 0;
    auto last = (int) mixer.size() - 1;

    while (last > std::max (keep, 0))
    {
        if (insertInUse (last))
            break;

        deleteMixerInsert (last);
        mixer.pop_back();
        ++removed;
        last = (int) mixer.size() - 1;
    }

    return removed;
}

int Song::validInsert (int index)
{
    if (mixer.empty())
        mixer = makeMixerInserts (0);

    const auto r = std::clamp (index, 0, 500);
    while ((int) mixer.size() <= r)
        mixer.push_back (defaultInsert ((int) mixer.size()));

    return r;
}

int Song::insertsAvailable() const
{
    const auto n = std::max ((int) mixer.size(), 1);
    return n <= 500 ? 501 - n : 0;
}

std::string Song::insertName (int index) const
{
    if (index >= 1 && index < (int) mixer.size())
        return mixer[(size_t) index].name.empty() ? defaultNameOf (index) : mixer[(size_t) index].name;

    return "Master";
}

bool Song::hasDefaultInsertName (int index) const
{
    if (index < 0 || index >= (int) mixer.size())
        return false;

    return mixer[(size_t) index].name.empty() || namedFor (mixer[(size_t) index], index);
}

std::vector<int> Song::linkChannelsToInserts (const std::vector<int>& list, int firstInsert, bool oneEach)
{
    if (mixer.empty())
        mixer = makeMixerInserts (0);

    std::vector<int> result;
    if (list.empty())
        return result;

    auto t = std::clamp (firstInsert, 0, (int) mixer.size() - 1);
    const auto step = oneEach && t > 0 ? 1 : 0;

    for (const auto ch : list)
    {
        if (! validIndex (channels, ch))
        {
            result.push_back (0);
            continue;
        }

        while ((int) mixer.size() <= t && mixer.size() <= 500)
            mixer.push_back (defaultInsert ((int) mixer.size()));

        const auto d = std::min (t, (int) mixer.size() - 1);
        channels[(size_t) ch].mixer = d;
        result.push_back (d);
        t += step;
    }

    return result;
}

void Song::setChannelInsert (int channel, int insert)
{
    if (validIndex (channels, channel))
        channels[(size_t) channel].mixer = validInsert (insert);
}

std::vector<int> Song::channelsRoutedTo (int insert) const
{
    std::vector<int> result;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].mixer == insert)
            result.push_back ((int) i);
    return result;
}

void Song::resetInserts (const std::vector<int>& list)
{
    for (const auto index : list)
    {
        if (! validIndex (mixer, index))
            continue;

        auto& m = mixer[(size_t) index];
        m.volume = 0.8f;
        m.pan = 0.0f;
        m.stereo = 0.0f;
        m.invertPhase = false;
        m.swapChannels = false;
        m.muted = false;
        m.solo = false;
        m.eq = { 0.0f, 0.0f, 0.0f, 90.0f, 1500.0f, 8000.0f, 0.267f, 0.267f, 0.267f };
    }
}

int Song::resetManualLatencies()
{
    int changed = 0;
    for (auto& m : mixer)
    {
        if (m.latencyMs != 0.0f)
        {
            m.latencyMs = 0.0f;
            ++changed;
        }
    }
    return changed;
}

std::vector<int> Song::insertDisplayOrder() const
{
    std::vector<int> order;
    for (int dock = 0; dock <= 2; ++dock)
        for (size_t i = 0; i < mixer.size(); ++i)
            if (mixer[i].dock == dock)
                order.push_back ((int) i);

    // Docks outside 0..2 have no place of their own; keep them after the right dock.
    for (size_t i = 0; i < mixer.size(); ++i)
        if (mixer[i].dock > 2)
            order.push_back ((int) i);

    return order;
}

std::vector<int> Song::insertGroupOf (int insert) const
{
    const auto count = (int) mixer.size();
    if (insert < 1 || insert >= count)
        return {};

    const auto order = insertDisplayOrder();
    const auto p = (int) (std::find (order.begin(), order.end(), insert) - order.begin());
    const auto dock = mixer[(size_t) insert].dock;

    auto begin = p;
    while (true)
    {
        if (mixer[(size_t) order[(size_t) begin]].separator)
            break;

        const auto prev = begin - 1;
        if (prev >= 0 && order[(size_t) prev] != 0 && mixer[(size_t) order[(size_t) prev]].dock == dock)
            begin = prev;
        else
            break;
    }

    auto end = p + 1;
    while (end < (int) order.size() && order[(size_t) end] != 0 && mixer[(size_t) order[(size_t) end]].dock == dock
           && ! mixer[(size_t) order[(size_t) end]].separator)
        ++end;

    return std::vector<int> (order.begin() + begin, order.begin() + end);
}

void Song::insertGroupMembers (const std::vector<int>& selection, int leader)
{
    const auto count = (int) mixer.size();
    const auto order = insertDisplayOrder();
    auto selected = [&] (int x) { return std::find (selection.begin(), selection.end(), x) != selection.end(); };

    for (size_t p = 0; p < order.size(); ++p)
    {
        const auto x = order[p];
        if (x < 1 || ! selected (x))
            continue;

        if (p == 0 || ! selected (order[p - 1]))
            mixer[(size_t) x].separator = true;

        if (p + 1 < order.size())
        {
            const auto y = order[p + 1];
            if (y >= 1 && ! selected (y))
                mixer[(size_t) y].separator = true;
        }
    }

    if (leader < 0 || leader >= count)
        return;

    const auto colour = mixer[(size_t) leader].colour;
    const auto name = mixer[(size_t) leader].name;

    for (const auto x : selection)
    {
        if (x < 1 || x >= count)
            continue;

        if (colour != 0 && mixer[(size_t) x].colour == 0)
            mixer[(size_t) x].colour = colour;

        if (! name.empty() && x != leader && mixer[(size_t) x].name.empty())
            mixer[(size_t) x].name = name;
    }
}

int Song::autoColourInsertGroup (int insert)
{
    if (insert < 1 || insert >= (int) mixer.size())
        return 0;

    const auto colour = mixer[(size_t) insert].colour;
    int changed = 0;

    for (const auto member : insertGroupOf (insert))
    {
        if (mixer[(size_t) member].colour != colour)
        {
            mixer[(size_t) member].colour = colour;
            ++changed;
        }
    }

    return changed;
}

void Song::setSeparator (const std::vector<int>& list, bool on)
{
    for (const auto i : list)
        if (i >= 1 && i < (int) mixer.size())
            mixer[(size_t) i].separator = on;
}

void Song::setDock (const std::vector<int>& list, int dock)
{
    for (const auto i : list)
        if (validIndex (mixer, i))
            mixer[(size_t) i].dock = (std::uint8_t) dock;
}
} // namespace kelv
