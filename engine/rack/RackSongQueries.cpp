#include "engine/rack/RackSongQueries.h"

#include "model/PatchNode.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace kelv::rack
{
int slotLinkTarget (const EffectSlot& slot, int link)
{
    int t = -1;
    switch (slot.kind)
    {
        case 112: t = link == 0 ? slot.sendTransient : (link == 1 ? slot.sendSustain : -1); break;
        case 84: if (link == 0) t = (int) std::lround (std::clamp (slot.params[3], 0.0f, 1.0f) * 500.0f); break;
        case 114: if (link == 0) t = (int) std::lround (std::clamp (slot.params[24], 0.0f, 1.0f) * 500.0f); break;
        case 91: if (link == 0 && ! slot.patcher.outputTracks.empty()) t = slot.patcher.outputTracks.front(); break;
        default: break;
    }
    return t <= 0 ? -1 : t;
}

std::vector<SlotOutput> slotOutputsOf (const Song& song, int a)
{
    std::vector<SlotOutput> out;
    const int n = (int) song.mixer.size();
    if (a <= 0 || a >= n)
        return out;
    const auto& slots = song.mixer[(size_t) a].effects;
    for (int s = 0; s < (int) slots.size() && s < 10; ++s)
        for (int link = 0; link < 2; ++link)
        {
            const int t = slotLinkTarget (slots[(size_t) s], link);
            if (t != a && t > 0 && t < n)
                out.push_back ({ s, t, link, slots[(size_t) s].kind == 112 });
        }
    return out;
}

std::vector<std::int32_t> insertOrderOf (const Song& song)
{
    const int n = (int) song.mixer.size();
    std::vector<std::int32_t> order;
    if (n <= 1)
        return order;
    std::vector<std::vector<int>> succ ((size_t) n);
    std::vector<int> indeg ((size_t) n, 0);
    const auto edge = [&] (int from, int to)
    {
        if (from <= 0 || from >= n || to <= 0 || to >= n || from == to)
            return;
        succ[(size_t) from].push_back (to);
        ++indeg[(size_t) to];
    };
    for (int a = 1; a < n; ++a)
    {
        const auto& ins = song.mixer[(size_t) a];
        for (const auto& s : ins.sends)
            edge (a, s.target);
        for (const auto& slot : ins.effects)
        {
            for (int link = 0; link < 2; ++link)
                edge (a, slotLinkTarget (slot, link));
            edge (slot.sidechain, a);
            edge (slot.sidechain2, a);
        }
    }
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (int a = 1; a < n; ++a)
        if (indeg[(size_t) a] == 0)
            ready.push (a);
    std::vector<bool> placed ((size_t) n, false);
    while (! ready.empty())
    {
        const int a = ready.top();
        ready.pop();
        placed[(size_t) a] = true;
        order.push_back (a);
        for (int t : succ[(size_t) a])
            if (--indeg[(size_t) t] == 0)
                ready.push (t);
    }
    for (int a = 1; a < n; ++a)
        if (! placed[(size_t) a])
            order.push_back (a);
    return order;
}

bool patcherHasHardwareInsert (const PatcherDoc& doc)
{
    for (const auto& node : doc.nodes)
    {
        if (node.kind == PatchNode::channelNode)
            continue;
        if (node.effect.kind == 106 || (node.effect.kind == 91 && patcherHasHardwareInsert (node.effect.patcher)))
            return true;
    }
    return false;
}

bool insertFeeds (const Song& song, int a, int t)
{
    const int n = (int) song.mixer.size();
    if (a <= 0 || a >= n)
        return false;
    const auto& ins = song.mixer[(size_t) a];
    if (t == 0)
        return ins.toMaster;
    return std::any_of (ins.sends.begin(), ins.sends.end(), [t] (const Send& s) { return s.target == t; });
}

std::vector<bool> audibleInsertsOf (const Song& song)
{
    const int n = (int) song.mixer.size();
    std::vector<bool> audible ((size_t) n, true);
    bool anySolo = false;
    for (int a = 1; a < n; ++a)
        anySolo = anySolo || song.mixer[(size_t) a].solo;
    if (! anySolo)
        return audible;

    const auto targetsOf = [&] (int a)
    {
        std::vector<int> t;
        for (const auto& s : song.mixer[(size_t) a].sends)
            if (s.target > 0 && s.target < n)
                t.push_back (s.target);
        for (const auto& slot : song.mixer[(size_t) a].effects)
            for (int link = 0; link < 2; ++link)
            {
                const int x = slotLinkTarget (slot, link);
                if (x > 0 && x < n)
                    t.push_back (x);
            }
        return t;
    };

    std::fill (audible.begin(), audible.end(), false);
    if (n > 0)
        audible[0] = true;
    std::vector<int> stack;
    for (int a = 1; a < n; ++a)
        if (song.mixer[(size_t) a].solo)
        {
            audible[(size_t) a] = true;
            stack.push_back (a);
            if (song.mixer[(size_t) a].soloSources)
                for (int f = 1; f < n; ++f)
                {
                    const auto t = targetsOf (f);
                    if (f != a && std::find (t.begin(), t.end(), a) != t.end())
                        audible[(size_t) f] = true;
                }
        }
    while (! stack.empty())
    {
        const int a = stack.back();
        stack.pop_back();
        for (int t : targetsOf (a))
            if (! audible[(size_t) t])
            {
                audible[(size_t) t] = true;
                stack.push_back (t);
            }
    }
    return audible;
}
} // namespace kelv::rack
