// Mixer routing tables, stages and the task graph of a rack (message thread).
#include "engine/rack/RackSongQueries.h"
#include "engine/rack/RackState.h"

#include <algorithm>

namespace kelv
{
namespace
{
int sendAutomationOf (const RackState& rack, int insert, int target)
{
    for (const auto& s : rack.sendAutomations)
        if (s.insert == insert && s.target == target)
            return s.automation;
    return -1;
}
} // namespace

void RackState::buildMixerRouting()
{
    const int n = std::max (1, (int) song.mixer.size());
    const int mixerCount = (int) song.mixer.size();
    insertOrder = computeInsertOrder (song);
    audibleInserts = song.audibleInserts();
    if (audibleInserts.empty())
        audibleInserts.assign (1, true);
    incomingRoutes.assign ((size_t) n, {});
    slotSendList.clear();
    slotSendIndex.assign ((size_t) n, {});
    std::vector<std::int32_t> depth ((size_t) n, 0);

    std::vector<std::vector<int>> sidechainUsers ((size_t) n);
    for (int p = 1; p < mixerCount; ++p)
        for (const auto& slot : song.mixer[(size_t) p].effects)
            for (int l : { slot.sidechain, slot.sidechain2 })
                if (l != p && l > 0 && l < n)
                    sidechainUsers[(size_t) l].push_back (p);

    for (int f : insertOrder)
    {
        const auto& ins = song.mixer[(size_t) f];
        for (int p : sidechainUsers[(size_t) f])
            depth[(size_t) p] = std::max (depth[(size_t) p], depth[(size_t) f] + 1);
        if (ins.toMaster)
            incomingRoutes[0].push_back ({ f, 0, ins.masterLevel, -1, sendAutomationOf (*this, f, 0) });
        for (size_t j = 0; j < ins.sends.size(); ++j)
        {
            const int t = ins.sends[j].target;
            if (t <= 0 || t >= n || t == f)
                continue;
            const int automation = sendAutomationOf (*this, f, t);
            if (automation < 0 && ! (ins.sends[j].level > 0.0f))
                continue;
            incomingRoutes[(size_t) t].push_back ({ f, (std::int32_t) (1 + j), ins.sends[j].level, -1, automation });
            depth[(size_t) t] = std::max (depth[(size_t) t], depth[(size_t) f] + 1);
        }
        const auto outputs = song.slotSends (f);
        for (size_t k = 0; k < outputs.size() && slotSendList.size() < 64; ++k)
        {
            const auto& so = outputs[k];
            const int m = (int) slotSendList.size();
            auto& index = slotSendIndex[(size_t) f];
            const size_t at = (size_t) (so.slot * 2 + so.output);
            if (index.size() <= at)
                index.resize (at + 1, -1);
            index[at] = m;
            incomingRoutes[(size_t) so.target].push_back ({ f, (std::int32_t) (1 + ins.sends.size() + k), 1.0f, m, -1 });
            slotSendList.push_back ({ f, so.slot, so.target });
            depth[(size_t) so.target] = std::max (depth[(size_t) so.target], depth[(size_t) f] + 1);
        }
    }

    stages.clear();
    for (int f : insertOrder)
    {
        const auto d = (size_t) depth[(size_t) f];
        if (stages.size() <= d)
            stages.resize (d + 1);
        stages[d].push_back (f);
    }

    int plugins = 0;
    for (const auto& ch : song.channels)
        plugins += ch.instrument == 7 ? 1 : 0;
    for (const auto& ins : song.mixer)
        for (const auto& slot : ins.effects)
            plugins += slot.kind == 4 ? 1 : 0;
    useWorkers = song.channels.size() > 23 || plugins >= 2;

    workerChannels.clear();
    audioThreadChannels.clear();
    for (int k = 0; k < (int) song.channels.size(); ++k)
    {
        const auto& ch = song.channels[(size_t) k];
        const bool audioOnly = (ch.instrument == 41 && rack::patcherHasHardwareInsert (ch.patcher)) || (ch.instrument == 7 && ! ch.plugin.threaded);
        (audioOnly ? audioThreadChannels : workerChannels).push_back (k);
    }

    workerInsertsByStage.assign (stages.size(), {});
    audioThreadInsertsByStage.assign (stages.size(), {});
    for (size_t d = 0; d < stages.size(); ++d)
        for (int a : stages[d])
        {
            const auto& ins = song.mixer[(size_t) a];
            bool worker = ins.threaded;
            for (const auto& slot : ins.effects)
                if ((slot.kind == 4 && ! slot.plugin.threaded) || (slot.kind == 91 && rack::patcherHasHardwareInsert (slot.patcher)) || slot.kind == 106)
                    worker = false;
            (worker ? workerInsertsByStage : audioThreadInsertsByStage)[d].push_back (a);
        }

    buildTaskGraph (depth);
}

void RackState::buildTaskGraph (const std::vector<std::int32_t>& depth)
{
    const int n = std::max (1, (int) song.mixer.size());
    channelNodeCount = (std::int32_t) std::min<size_t> (song.channels.size(), 1024);
    channelsOfInsert.assign ((size_t) n, {});
    for (int k = 0; k < channelNodeCount; ++k)
        channelsOfInsert[(size_t) std::clamp ((int) song.channels[(size_t) k].mixer, 0, n - 1)].push_back (k);

    taskGraphReady = false;
    inDegree.clear();
    successorOffsets.clear();
    successors.clear();
    rootNodes.clear();

    if (! audioThreadChannels.empty())
        return;
    for (const auto& list : audioThreadInsertsByStage)
        if (! list.empty())
            return;

    const int nodes = channelNodeCount + n - 1;
    std::vector<std::vector<std::int32_t>> succ ((size_t) nodes);
    bool valid = true;
    const auto insertNode = [&] (int i) { return channelNodeCount + i - 1; };
    const auto addTaskEdge = [&] (int a, int b)
    {
        if (depth[(size_t) a] >= depth[(size_t) b])
            valid = false;
        succ[(size_t) insertNode (a)].push_back (insertNode (b));
    };

    for (int k = 0; k < channelNodeCount; ++k)
    {
        const int o = song.channels[(size_t) k].mixer;
        if (o < 0)
            continue;
        const int clamped = std::min (o, n - 1);
        if (clamped >= 1)
            succ[(size_t) k].push_back (insertNode (clamped));
    }
    for (int i = 1; i < n; ++i)
    {
        for (const auto& r : incomingRoutes[(size_t) i])
            if (r.source != i && r.source >= 1 && r.source < n)
                addTaskEdge (r.source, i);
        if (i < (int) song.mixer.size())
            for (const auto& slot : song.mixer[(size_t) i].effects)
                for (int h : { slot.sidechain, slot.sidechain2 })
                    if (h != i && h >= 1 && h < n)
                        addTaskEdge (h, i);
    }
    if (! valid)
        return;

    inDegree.assign ((size_t) nodes, 0);
    successorOffsets.assign ((size_t) nodes + 1, 0);
    for (int v = 0; v < nodes; ++v)
    {
        auto& list = succ[(size_t) v];
        std::sort (list.begin(), list.end());
        list.erase (std::unique (list.begin(), list.end()), list.end());
        successorOffsets[(size_t) v + 1] = successorOffsets[(size_t) v] + (std::int32_t) list.size();
        for (int t : list)
        {
            successors.push_back (t);
            ++inDegree[(size_t) t];
        }
    }
    for (int v = 0; v < nodes; ++v)
        if (inDegree[(size_t) v] == 0)
            rootNodes.push_back (v);

    // Levels by longest distance from a root, in topological order.
    std::vector<std::int32_t> level ((size_t) nodes, 0), pending = inDegree, order = rootNodes;
    order.reserve ((size_t) nodes);
    for (size_t k = 0; k < order.size(); ++k)
    {
        const int v = order[k];
        for (int t : succ[(size_t) v])
        {
            level[(size_t) t] = std::max (level[(size_t) t], level[(size_t) v] + 1);
            if (--pending[(size_t) t] == 0)
                order.push_back (t);
        }
    }
    std::vector<std::int32_t> perLevel ((size_t) nodes, 0);
    taskGraphWidth = 0;
    for (int v = 0; v < nodes; ++v)
        taskGraphWidth = std::max (taskGraphWidth, ++perLevel[(size_t) level[(size_t) v]]);
    taskGraphReady = true;
}
} // namespace kelv
