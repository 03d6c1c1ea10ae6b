// Delay compensation: latencies, the plan and the shared delay lines (message thread).
#include "engine/rack/LoadTracker.h"
#include "engine/rack/RackSongQueries.h"
#include "engine/rack/RackState.h"

#include "fx/Effect.h"
#include "instruments/Instrument.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
int msToSamples (double ms, double rate)
{
    return (int) std::lround (ms * 0.001 * rate);
}

bool isSubstitute (const EffectSlot& slot)
{
    return ! slot.substituteFor.id.empty() || slot.substituteFor.foreign.format != 0;
}

int manualOffset (const Insert& ins, double rate)
{
    if (! (rate > 0.0))
        return 0;
    const double ms = std::clamp ((double) ins.latencyMs, -5000.0, 5000.0);
    if (ms == 0.0)
        return 0;
    return (int) std::lround (ms * rate * 0.001);
}
} // namespace

std::vector<std::int32_t> RackState::instrumentLatencies (const RackState& rack)
{
    std::vector<std::int32_t> out;
    for (size_t c = 0; c < rack.instruments.size(); ++c)
    {
        const auto& inst = rack.instruments[c];
        int lat = inst != nullptr ? inst->latencySamples() : 0;
        if (c < rack.song.channels.size())
        {
            const auto& ch = rack.song.channels[c];
            if (ch.instrument == 7 && ch.plugin.latencyMs >= 0.0f)
                lat = msToSamples (ch.plugin.latencyMs, rack.sampleRate);
        }
        out.push_back (lat);
    }
    for (size_t i = 0; i < rack.effects.size(); ++i)
        for (size_t j = 0; j < rack.effects[i].size(); ++j)
        {
            const auto& fx = rack.effects[i][j];
            int lat = fx != nullptr ? fx->latencySamples() : 0;
            if (i < rack.song.mixer.size() && j < rack.song.mixer[i].effects.size())
            {
                const auto& slot = rack.song.mixer[i].effects[j];
                if (slot.kind == 4 && slot.plugin.latencyMs >= 0.0f)
                    lat = msToSamples (slot.plugin.latencyMs, rack.sampleRate);
            }
            out.push_back (lat);
        }
    return out;
}

DelayPlan buildDelayPlan (const Song& song, const std::vector<std::int32_t>& channelLatencies,
                          const std::vector<std::vector<std::int32_t>>& slotLatencies, double sampleRate)
{
    DelayPlan plan;
    const int n = std::max (1, (int) song.mixer.size());
    const int mixerCount = (int) song.mixer.size();
    plan.insertInputLatency.assign ((size_t) n, 0);
    plan.insertOutputLatency.assign ((size_t) n, 0);
    plan.channelDelay.assign (song.channels.size(), 0);
    plan.pathDelay.assign ((size_t) n, {});
    plan.slotInputLatency.assign ((size_t) n, {});

    const auto chainUpTo = [&] (int i, int u)
    {
        if (i >= mixerCount)
            return 0;
        int sum = 0;
        const auto& slots = song.mixer[(size_t) i].effects;
        for (int j = 0; j < u && j < (int) slots.size(); ++j)
        {
            const auto& s = slots[(size_t) j];
            if (! s.on || (song.substitutesBypassed && isSubstitute (s)))
                continue;
            if (! song.autoPdc || (size_t) i >= slotLatencies.size() || (size_t) j >= slotLatencies[(size_t) i].size())
                continue;
            sum += std::max (0, slotLatencies[(size_t) i][(size_t) j]);
        }
        return sum;
    };
    const auto chain = [&] (int i) { return i < mixerCount ? chainUpTo (i, (int) song.mixer[(size_t) i].effects.size()) : 0; };
    const auto insertOf = [&] (const ChannelDef& ch) { return std::clamp ((int) ch.mixer, 0, n - 1); };
    const auto channelLatency = [&] (size_t k)
    {
        return (song.autoPdc && k < channelLatencies.size()) ? std::max (0, channelLatencies[k]) : 0;
    };

    for (size_t k = 0; k < song.channels.size(); ++k)
    {
        auto& v = plan.insertInputLatency[(size_t) insertOf (song.channels[k])];
        v = std::max (v, channelLatency (k));
    }

    const auto order = computeInsertOrder (song);
    for (int i : order)
    {
        const auto& ins = song.mixer[(size_t) i];
        const int out = plan.insertInputLatency[(size_t) i] + chain (i) + manualOffset (ins, sampleRate);
        plan.insertOutputLatency[(size_t) i] = out;
        if (ins.toMaster)
            plan.insertInputLatency[0] = std::max (plan.insertInputLatency[0], out);
        for (const auto& s : ins.sends)
            if (s.target > 0 && s.target < n)
                plan.insertInputLatency[(size_t) s.target] = std::max (plan.insertInputLatency[(size_t) s.target], out);
        for (const auto& so : song.slotSends (i))
        {
            const int u = so.emitora ? so.slot + 1 : so.slot;
            const int tap = plan.insertInputLatency[(size_t) i] + chainUpTo (i, u);
            plan.insertInputLatency[(size_t) so.target] = std::max (plan.insertInputLatency[(size_t) so.target], tap);
        }
    }

    const int total = plan.insertInputLatency[0] + chain (0) + (mixerCount > 0 ? manualOffset (song.mixer[0], sampleRate) : 0);
    plan.insertOutputLatency[0] = total;
    plan.masterLatency = std::max (0, total);

    for (int i = 0; i < mixerCount; ++i)
    {
        const int slots = (int) song.mixer[(size_t) i].effects.size();
        for (int j = 0; j < slots; ++j)
            plan.slotInputLatency[(size_t) i].push_back (plan.insertInputLatency[(size_t) i] + chainUpTo (i, j));
    }

    for (size_t k = 0; k < song.channels.size(); ++k)
        plan.channelDelay[k] = plan.insertInputLatency[(size_t) insertOf (song.channels[k])] - channelLatency (k);

    for (int i = 1; i < mixerCount; ++i)
    {
        const auto& ins = song.mixer[(size_t) i];
        const bool always = ins.latencyBypass == 1;
        const auto outputs = song.slotSends (i);
        auto& paths = plan.pathDelay[(size_t) i];
        paths.assign (1 + ins.sends.size() + outputs.size(), 0);
        const int outLat = plan.insertOutputLatency[(size_t) i];
        if (! always && ins.toMaster)
            paths[0] = std::max (0, plan.insertInputLatency[0] - outLat);
        for (size_t j = 0; j < ins.sends.size(); ++j)
        {
            const int t = ins.sends[j].target;
            if (t > 0 && t < n && ! always)
                paths[1 + j] = std::max (0, plan.insertInputLatency[(size_t) t] - outLat);
        }
        for (size_t m = 0; m < outputs.size(); ++m)
        {
            const auto& so = outputs[m];
            const int u = so.emitora ? so.slot + 1 : so.slot;
            const int tap = plan.insertInputLatency[(size_t) i] + chainUpTo (i, u);
            paths[1 + ins.sends.size() + m] = std::max (0, plan.insertInputLatency[(size_t) so.target] - tap);
        }
    }
    return plan;
}

void RackState::buildDelayCompensation (const RackState* previous)
{
    LoadTracker::ScopedPhase phase ("pdc");
    latencies = instrumentLatencies (*this);
    const size_t ni = instruments.size();
    std::vector<std::int32_t> channelLat (latencies.begin(), latencies.begin() + (std::ptrdiff_t) std::min (ni, latencies.size()));
    std::vector<std::vector<std::int32_t>> slotLat (effects.size());
    size_t at = ni;
    for (size_t i = 0; i < effects.size(); ++i)
        for (size_t j = 0; j < effects[i].size() && at < latencies.size(); ++j)
            slotLat[i].push_back (latencies[at++]);

    delayPlan = buildDelayPlan (song, channelLat, slotLat, sampleRate);

    const auto reuse = [] (const std::shared_ptr<DelayLine>* old, int d)
    {
        if (old != nullptr && *old != nullptr && (*old)->getLength() == d)
            return *old;
        auto line = std::make_shared<DelayLine>();
        line->resize (d);
        return line;
    };

    channelDelayLines.assign (delayPlan.channelDelay.size(), nullptr);
    for (size_t k = 0; k < delayPlan.channelDelay.size(); ++k)
    {
        const int d = delayPlan.channelDelay[k];
        if (d < 1)
            continue;
        const std::shared_ptr<DelayLine>* old = nullptr;
        if (previous != nullptr && k < previous->channelDelayLines.size())
            old = &previous->channelDelayLines[k];
        channelDelayLines[k] = reuse (old, d);
    }

    pathDelayLines.assign (delayPlan.pathDelay.size(), {});
    for (size_t i = 0; i < delayPlan.pathDelay.size(); ++i)
    {
        const auto& paths = delayPlan.pathDelay[i];
        pathDelayLines[i].assign (paths.size(), nullptr);
        for (size_t p = 0; p < paths.size(); ++p)
        {
            if (paths[p] < 1)
                continue;
            const std::shared_ptr<DelayLine>* old = nullptr;
            if (previous != nullptr && i < previous->pathDelayLines.size() && p < previous->pathDelayLines[i].size())
                old = &previous->pathDelayLines[i][p];
            pathDelayLines[i][p] = reuse (old, paths[p]);
        }
    }

    directOutputDelays.clear();
    const int n = (int) song.mixer.size();
    for (int i = 1; i < std::min (n, 501); ++i)
    {
        const auto& ins = song.mixer[(size_t) i];
        if (ins.outputChannel < 0 || ins.outputChannel > 63)
            continue;
        int h = 0;
        if (ins.compensateMasterLatency && ins.latencyBypass != 1)
            h = std::max (0, delayPlan.masterLatency - delayPlan.insertOutputLatency[(size_t) i]);
        DirectOutputDelay rec { i, ins.outputChannel, ins.outputMode, nullptr };
        if (h >= 1)
        {
            const std::shared_ptr<DelayLine>* old = nullptr;
            if (previous != nullptr)
                for (const auto& p : previous->directOutputDelays)
                    if (p.insert == i)
                        old = &p.line;
            rec.line = reuse (old, h);
        }
        directOutputDelays.push_back (std::move (rec));
    }

    whenIdleInserts.assign ((size_t) std::max (n, 1), 0);
    anyWhenIdle = false;
    for (int i = 1; i < n; ++i)
        if (song.mixer[(size_t) i].latencyBypass == 2)
        {
            whenIdleInserts[(size_t) i] = 1;
            anyWhenIdle = true;
        }
}
} // namespace kelv
