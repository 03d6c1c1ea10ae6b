#include "model/Song.h"

#include "model/RuntimeId.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kelv
{
namespace
{
    constexpr float maxSendLevel = 1.9031f;

    int paramTarget (float p) noexcept
    {
        if (! (p >= 0.0f))
            return -1;
        const int t = (int) std::lround (std::min (p, 1.0f) * 500.0f);
        return t <= 0 ? -1 : t;
    }

    /** Calls fn (target) for every insert 1..count-1 that insert x feeds through sends and slot outputs. */
    template <typename Fn>
    void forEachRoute (const Song& song, int x, Fn&& fn)
    {
        const int count = (int) song.mixer.size();
        const auto& ins = song.mixer[(size_t) x];
        for (auto& s : ins.sends)
            if (s.target > 0 && s.target < count)
                fn (s.target);
        for (auto& slot : ins.effects)
            for (int out = 0; out < 2; ++out)
                if (const int t = slotOutputTarget (slot, out); t > 0 && t < count)
                    fn (t);
    }

    /** Applies fn to every effect-slot target (effectParam, effectMix) of the insert. */
    template <typename Fn>
    void forEachSlotTarget (Song& song, int insert, Fn&& fn)
    {
        auto visit = [&] (AutomationTarget& t)
        {
            if ((t.type == AutomationTarget::effectParam || t.type == AutomationTarget::effectMix) && t.a == insert)
                fn (t);
        };
        for (auto& a : song.automations)
            visit (a.target);
        for (auto& link : song.midiLinks)
        {
            auto t = link.target();
            visit (t);
            link.setTarget (t);
        }
        for (auto& v : song.initialValues)
            visit (v.target);
        for (auto& p : song.patterns)
            for (auto& lane : p.events)
                visit (lane.target);
    }
} // namespace

int slotSendTarget (const EffectSlot& slot) noexcept
{
    return slot.kind == 112 ? -1 : slotOutputTarget (slot, 0);
}

int slotOutputTarget (const EffectSlot& slot, int output) noexcept
{
    if (output == 0)
    {
        switch (slot.kind)
        {
            case 84: return paramTarget (slot.params[3]);
            case 114: return paramTarget (slot.params[24]);
            case 91: return slot.patcher.outputTracks.empty() || slot.patcher.outputTracks[0] <= 0 ? -1 : slot.patcher.outputTracks[0];
            case 112: return slot.sendTransient <= 0 ? -1 : slot.sendTransient;
            default: return -1;
        }
    }
    if (output == 1 && slot.kind == 112)
        return slot.sendSustain <= 0 ? -1 : slot.sendSustain;
    return -1;
}

std::vector<SlotSend> Song::slotSends (int insert) const
{
    std::vector<SlotSend> result;
    const int count = (int) mixer.size();
    if (insert <= 0 || insert >= count)
        return result;
    const auto& fx = mixer[(size_t) insert].effects;
    for (int i = 0; i < (int) fx.size() && i < 10; ++i)
        for (int out = 0; out < 2; ++out)
            if (const int t = slotOutputTarget (fx[(size_t) i], out); t != insert && t >= 1 && t < count)
                result.push_back ({ i, t, out, fx[(size_t) i].kind == 112 });
    return result;
}

bool Song::insertRoutesTo (int a, int t) const noexcept
{
    if (a <= 0 || a >= (int) mixer.size())
        return false;
    const auto& ins = mixer[(size_t) a];
    if (t == 0)
        return ins.toMaster;
    return std::any_of (ins.sends.begin(), ins.sends.end(), [t] (const Send& s) { return s.target == t; });
}

float Song::sendLevel (int a, int t) const noexcept
{
    if (a < 1 || a >= (int) mixer.size())
        return 0.0f;
    const auto& ins = mixer[(size_t) a];
    if (t == 0)
        return ins.toMaster ? ins.masterLevel : 0.0f;
    for (auto& s : ins.sends)
        if (s.target == t)
            return s.level;
    return 0.0f;
}

void Song::setSendLevel (int a, int t, float level) noexcept
{
    if (a < 1 || a >= (int) mixer.size())
        return;
    const float l = std::isnan (level) ? 0.0f : std::clamp (level, 0.0f, maxSendLevel);
    auto& ins = mixer[(size_t) a];
    if (t == 0)
    {
        if (ins.toMaster)
            ins.masterLevel = l;
        return;
    }
    for (auto& s : ins.sends)
        if (s.target == t)
            s.level = l;
}

bool Song::canRoute (int a, int b) const
{
    const int count = (int) mixer.size();
    if (a <= 0 || a == b || b < 0 || b >= count || a >= count)
        return false;
    if (b == 0)
        return true;

    std::vector<bool> visited ((size_t) count, false);
    std::vector<int> stack { b };
    visited[(size_t) b] = true;
    while (! stack.empty())
    {
        const int x = stack.back();
        stack.pop_back();
        if (x == a)
            return false;
        forEachRoute (*this, x, [&] (int t)
        {
            if (! visited[(size_t) t])
            {
                visited[(size_t) t] = true;
                stack.push_back (t);
            }
        });
    }
    return true;
}

void Song::setInsertRoute (int a, int b, bool on, float level)
{
    const int count = (int) mixer.size();
    if (a <= 0 || b < 0 || b >= count || a >= count)
        return;
    auto& ins = mixer[(size_t) a];
    if (b == 0)
    {
        ins.toMaster = on;
        return;
    }
    auto it = std::find_if (ins.sends.begin(), ins.sends.end(), [b] (const Send& s) { return s.target == b; });
    if (on)
    {
        const float l = std::isnan (level) ? 0.0f : std::clamp (level, 0.0f, maxSendLevel);
        if (it != ins.sends.end())
            it->level = l;
        else if (canRoute (a, b))
            ins.sends.push_back ({ b, l });
    }
    else if (it != ins.sends.end())
    {
        ins.sends.erase (it);
    }
}

std::vector<int> computeInsertOrder (const Song& song)
{
    const int n = (int) song.mixer.size();
    std::vector<int> order;
    if (n <= 1)
        return order;

    std::vector<std::vector<int>> edges ((size_t) n);
    std::vector<int> incoming ((size_t) n, 0);
    auto addEdge = [&] (int from, int to)
    {
        edges[(size_t) from].push_back (to);
        ++incoming[(size_t) to];
    };

    for (int e = 1; e < n; ++e)
    {
        const auto& ins = song.mixer[(size_t) e];
        for (auto& s : ins.sends)
            if (s.target > 0 && s.target < n)
                addEdge (e, s.target);
        for (auto& slot : ins.effects)
        {
            for (int out = 0; out < 2; ++out)
                if (const int m = slotOutputTarget (slot, out); m != e && m > 0 && m < n)
                    addEdge (e, m);
            for (const int s : { slot.sidechain, slot.sidechain2 })
                if (s != e && s > 0 && s < n)
                    addEdge (s, e);
        }
    }

    // ready list sorted by descending index, taken from its end
    std::vector<int> ready;
    for (int i = n - 1; i >= 1; --i)
        if (incoming[(size_t) i] == 0)
            ready.push_back (i);

    std::vector<bool> placed ((size_t) n, false);
    order.reserve ((size_t) n - 1);
    while (! ready.empty())
    {
        const int x = ready.back();
        ready.pop_back();
        order.push_back (x);
        placed[(size_t) x] = true;
        for (const int to : edges[(size_t) x])
            if (--incoming[(size_t) to] == 0)
                ready.insert (std::upper_bound (ready.begin(), ready.end(), to, std::greater<int>()), to);
    }
    for (int i = 1; i < n; ++i)
        if (! placed[(size_t) i])
            order.push_back (i);
    return order;
}

std::vector<bool> Song::audibleInserts() const
{
    const int count = (int) mixer.size();
    std::vector<bool> audible ((size_t) count, true);
    std::vector<int> seeds;
    for (int i = 1; i < count; ++i)
        if (mixer[(size_t) i].solo)
            seeds.push_back (i);
    if (seeds.empty())
        return audible;

    std::fill (audible.begin(), audible.end(), false);
    audible[0] = true;

    std::vector<bool> expanded ((size_t) count, false);
    std::vector<int> stack;
    for (const int seed : seeds)
    {
        stack.push_back (seed);
        while (! stack.empty())
        {
            const int x = stack.back();
            stack.pop_back();
            audible[(size_t) x] = true;
            if (expanded[(size_t) x])
                continue;
            expanded[(size_t) x] = true;
            forEachRoute (*this, x, [&] (int t) { stack.push_back (t); });
        }
    }

    std::vector<bool> found ((size_t) count, false);
    for (const int seed : seeds)
        if (mixer[(size_t) seed].soloSources)
        {
            found[(size_t) seed] = true;
            stack.push_back (seed);
        }
    while (! stack.empty())
    {
        const int t = stack.back();
        stack.pop_back();
        for (int j = 1; j < count; ++j)
        {
            if (found[(size_t) j])
                continue;
            bool feeds = false;
            forEachRoute (*this, j, [&] (int target) { feeds = feeds || target == t; });
            if (feeds)
            {
                found[(size_t) j] = true;
                audible[(size_t) j] = true;
                stack.push_back (j);
            }
        }
    }
    return audible;
}

void Song::makeRuntimeIdsUnique()
{
    std::unordered_set<std::uint64_t> seen;
    for (auto& c : channels)
    {
        if (seen.count (c.instanceId) != 0)
            c.instanceId = nextRuntimeId();
        seen.insert (c.instanceId);
    }
    seen.clear();
    for (auto& ins : mixer)
        for (auto& slot : ins.effects)
        {
            if (seen.count (slot.id) != 0)
                slot.id = nextRuntimeId();
            seen.insert (slot.id);
        }
}

void Song::moveEffectSlot (int insert, int i, int j)
{
    if (insert < 0 || i < 0 || j < 0 || insert >= (int) mixer.size())
        return;
    auto& fx = mixer[(size_t) insert].effects;
    if (i >= (int) fx.size() || j >= (int) fx.size())
        return;
    std::swap (fx[(size_t) i], fx[(size_t) j]);

    auto swapIndex = [i, j] (std::int32_t& v)
    {
        if (v == i)
            v = j;
        else if (v == j)
            v = i;
    };
    for (auto& a : automations)
        if (a.source[0] == insert)
            swapIndex (a.source[1]);
    forEachSlotTarget (*this, insert, [&] (AutomationTarget& t) { swapIndex (t.b); });
}

void Song::removeEffectSlot (int insert, int i)
{
    if (insert < 0 || i < 0 || insert >= (int) mixer.size())
        return;
    auto& fx = mixer[(size_t) insert].effects;
    if (i >= (int) fx.size())
        return;
    fx.erase (fx.begin() + i);

    for (auto& a : automations)
    {
        if (a.source[0] != insert)
            continue;
        if (a.source[1] == i)
        {
            a.source[0] = -1;
            a.target.type = AutomationTarget::none;
        }
        else if (a.source[1] > i)
        {
            --a.source[1];
        }
    }
    forEachSlotTarget (*this, insert, [&] (AutomationTarget& t)
    {
        if (t.b == i)
            t.type = AutomationTarget::none;
        else if (t.b > i)
            --t.b;
    });
    midiLinks.erase (std::remove_if (midiLinks.begin(), midiLinks.end(), [] (const MidiLink& l) { return l.type == 0; }),
                     midiLinks.end());
    initialValues.erase (std::remove_if (initialValues.begin(), initialValues.end(),
                                         [] (const InitialValue& v) { return v.target.type == 0; }),
                         initialValues.end());
}
} // namespace kelv
