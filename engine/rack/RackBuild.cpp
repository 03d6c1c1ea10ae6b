// Building a rack from a published song (message thread).
#include "engine/platform/ProcessorCount.h"
#include "engine/rack/ChannelEcho.h"
#include "engine/rack/ChannelInstruments.h"
#include "instruments/patcher/PatcherDevices.h"
#include "engine/rack/LoadTracker.h"
#include "engine/rack/RackSongQueries.h"
#include "engine/rack/RackState.h"
#include "engine/rack/SamplePrecompute.h"

#include "fx/Effect.h"
#include "instruments/Instrument.h"
#include "model/Arpeggiator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#if defined(__x86_64__) || defined(__SSE__)
#include <immintrin.h>
#endif

namespace kelv
{
namespace
{
std::atomic<std::uint64_t> rackGenerationCounter { 1 };

bool hasPitchedAudioClip (const Song& song, int channel)
{
    for (const auto& c : song.playlist)
        if (c.kind == Clip::audioClip && c.channel == channel && c.pitch != 0.0f)
            return true;
    return false;
}

bool canTakeOverInstrument (const ChannelDef& a, const Song& oldSong, int oldIndex, const ChannelDef& b, const Song& newSong,
                            int newIndex, bool sameRate)
{
    switch (a.instrument)
    {
        case 5:
        case 6:
        case 34:
        {
            const auto& sa = a.samplerSettings;
            const auto& sb = b.samplerSettings;
            if (a.sample != b.sample || a.zones != b.zones || a.modelParams != b.modelParams || sa.keepPitch != sb.keepPitch)
                return false;
            if (a.instrument == 6 && ! sb.keepPitch && hasPitchedAudioClip (oldSong, oldIndex) != hasPitchedAudioClip (newSong, newIndex))
                return false;
            if (! (sa.precomputed == sb.precomputed) || sa.useLoopPoints != sb.useLoopPoints)
                return false;
            if (samplerNeedsProcessing (sb)
                && (sa.regionStart != sb.regionStart || sa.regionEnd != sb.regionEnd || sa.reverse != sb.reverse || ! samplerNeedsProcessing (sa)))
                return false;
            if (sb.keepPitch && (sa.stretchBeats != sb.stretchBeats || sa.stretchMethod != sb.stretchMethod || oldSong.bpm != newSong.bpm))
                return false;
            return true;
        }
        case 7:
            return a.plugin.id == b.plugin.id && sameRate && a.plugin.fixedBuffers == b.plugin.fixedBuffers
                   && a.plugin.separateProcess == b.plugin.separateProcess && a.plugin.maxSizeBuffers == b.plugin.maxSizeBuffers
                   && a.plugin.hostMaxBuffer == b.plugin.hostMaxBuffer;
        case 35:
        case 49:
            return a.sample == b.sample;
        case 39:
            return a.zones == b.zones && a.modelParams == b.modelParams && a.pluginState == b.pluginState && sameRate;
        case 42:
            return a.sample == b.sample && sameRate;
        default:
            return true;
    }
}

bool sameParallelLayout (const EffectSlot& a, const EffectSlot& b);

bool sameSlotForLayout (const EffectSlot& x, const EffectSlot& y)
{
    return x.kind == y.kind && x.on == y.on && x.params == y.params && x.mix == y.mix && x.plugin.id == y.plugin.id
           && x.sidechain == y.sidechain && x.sidechain2 == y.sidechain2 && x.sendTransient == y.sendTransient
           && x.sendSustain == y.sendSustain && x.state == y.state && x.sample == y.sample && sameParallelLayout (x, y);
}

bool sameParallelLayout (const EffectSlot& a, const EffectSlot& b)
{
    if (a.branches.size() != b.branches.size() || a.links.size() != b.links.size())
        return false;
    for (size_t i = 0; i < a.branches.size(); ++i)
    {
        const auto& ca = a.branches[i];
        const auto& cb = b.branches[i];
        if (! (ca.gain == cb.gain) || ca.chain.size() != cb.chain.size())
            return false;
        for (size_t j = 0; j < ca.chain.size(); ++j)
            if (! sameSlotForLayout (ca.chain[j], cb.chain[j]))
                return false;
    }
    for (size_t i = 0; i < a.links.size(); ++i)
        if (! (a.links[i] == b.links[i]))
            return false;
    return true;
}

int facetChoice (const EffectSlot& s)
{
    return (int) std::lround (std::clamp (s.params[89], 0.0f, 1.0f) * 4.0f);
}

bool canTakeOverEffect (const EffectSlot& a, const EffectSlot& b, bool sameRate)
{
    if (a.kind != b.kind || b.kind == 91)
        return false;
    if (b.kind == 15 && ! sameParallelLayout (a, b))
        return false;
    if (a.sample != b.sample)
        return false;
    if (b.kind == 4
        && ! (a.plugin.id == b.plugin.id && sameRate && a.plugin.fixedBuffers == b.plugin.fixedBuffers
              && a.plugin.separateProcess == b.plugin.separateProcess && a.plugin.maxSizeBuffers == b.plugin.maxSizeBuffers
              && a.plugin.hostMaxBuffer == b.plugin.hostMaxBuffer))
        return false;
    if (b.kind == 65 && facetChoice (a) != facetChoice (b))
        return false;
    return true;
}

void runKeyShift (const std::vector<Instrument*>& list, double sampleRate)
{
    if (list.empty())
        return;
    LoadTracker::ScopedPhase phase ("rack_keyshift");
    const unsigned cores = (unsigned) allowedProcessorCount();
    const int workers = cores > 1 ? (int) std::min (cores - 1, 6u) : 1;
    const char* env = std::getenv ("KELV_PARALLEL_KEYSHIFT");
    if (workers < 2 || list.size() < 2 || (env != nullptr && env[0] == '0'))
    {
        for (auto* inst : list)
            inst->prepareKeyShift (sampleRate);
        return;
    }

    const int t = std::min (workers, (int) list.size());
#if defined(__x86_64__) || defined(__SSE__)
    const unsigned csr = _mm_getcsr();
#endif
    std::atomic<size_t> next { 0 };
    const auto job = [&]
    {
#if defined(__x86_64__) || defined(__SSE__)
        _mm_setcsr (csr);
#endif
        for (size_t i = next.fetch_add (1); i < list.size(); i = next.fetch_add (1))
            list[i]->prepareKeyShift (sampleRate);
    };
    std::vector<std::thread> threads;
    try
    {
        for (int i = 0; i < t - 1; ++i)
            threads.emplace_back ([&job, i]
            {
                pthread_setname_np (pthread_self(), ("KELV keyshift " + std::to_string (i + 1)).substr (0, 15).c_str());
                job();
            });
    }
    catch (const std::system_error&)
    {
        // Fewer helpers: the message thread takes the rest.
    }
    job();
    for (auto& th : threads)
        th.join();
}
} // namespace

void buildRack (std::unique_ptr<RackState>& out, Song& song, const RackState* previous, double sampleRate,
                const RackState::Factories& factories)
{
    auto rack = std::make_unique<RackState>();
    rack->liveLevels = std::make_shared<LiveLevels> (song);
    const int n = (int) song.channels.size();
    rack->instruments.reserve ((size_t) n);

    // Channel matching: by instance id first, then position by position for replaced records.
    std::vector<std::int32_t> oldIndex ((size_t) n, -1);
    int k = 0;
    if (previous != nullptr)
    {
        k = (int) std::min (previous->song.channels.size(), previous->instruments.size());
        std::map<std::uint64_t, int> previousIds;
        for (int p = 0; p < k; ++p)
            previousIds.emplace (previous->song.channels[(size_t) p].instanceId, p);
        std::map<std::uint64_t, int> newCount;
        for (const auto& ch : song.channels)
            ++newCount[ch.instanceId];
        std::vector<bool> taken ((size_t) k, false);
        for (int ch = 0; ch < n; ++ch)
        {
            const auto it = previousIds.find (song.channels[(size_t) ch].instanceId);
            if (it != previousIds.end() && ! taken[(size_t) it->second])
            {
                oldIndex[(size_t) ch] = it->second;
                taken[(size_t) it->second] = true;
            }
        }
        for (int i = 0; i < std::min (n, k); ++i)
            if (oldIndex[(size_t) i] < 0 && ! taken[(size_t) i] && newCount.count (previous->song.channels[(size_t) i].instanceId) == 0)
            {
                oldIndex[(size_t) i] = i;
                taken[(size_t) i] = true;
            }
    }

    rack->generation = rackGenerationCounter.fetch_add (1);
    rack->previousGeneration = previous != nullptr ? previous->generation : 0;
    rack->previousChannelIndex = oldIndex;
    rack->channelsChanged = previous != nullptr && (int) previous->song.channels.size() != n;
    for (int ch = 0; ch < n; ++ch)
        rack->channelsChanged = rack->channelsChanged || oldIndex[(size_t) ch] != ch;

    const double tempo = song.bpm;
    const bool sameRate = previous != nullptr && previous->sampleRate == sampleRate;
    std::vector<Instrument*> keyShiftList;
    for (int ch = 0; ch < n; ++ch)
    {
        const auto& def = song.channels[(size_t) ch];
        const int p = oldIndex[(size_t) ch];
        const bool valid = previous != nullptr && p >= 0 && p < (int) previous->song.channels.size() && p < (int) previous->instruments.size()
                           && previous->instruments[(size_t) p] != nullptr;
        const ChannelDef* old = valid ? &previous->song.channels[(size_t) p] : nullptr;
        if (old != nullptr && old->instrument == def.instrument && def.instrument != 41
            && canTakeOverInstrument (*old, previous->song, p, def, song, ch, sameRate))
        {
            rack->instruments.push_back (previous->instruments[(size_t) p]);
            rack->instruments.back()->configure (def, tempo);
            continue;
        }
        if (old != nullptr && def.instrument == 41 && old->instrument == 41 && sameRate && old->patcher.sameStructure (def.patcher))
        {
            rack->instruments.push_back (previous->instruments[(size_t) p]);
            rack->instruments.back()->configure (def, tempo);
            continue;
        }
        // A patcher whose structure changed keeps the inner objects that still fit; objects made
        // for another rate are not taken over.
        const bool patcherBefore = old != nullptr && def.instrument == 41 && old->instrument == 41 && sameRate;
        auto inst = makeChannelInstrument (def, sampleRate, tempo, factories, &keyShiftList,
                                           patcherBefore ? previous->instruments[(size_t) p].get() : nullptr);
        if (def.instrument == 6 && ! def.samplerSettings.keepPitch && hasPitchedAudioClip (song, ch))
        {
            inst->enableKeyShift (true);
            keyShiftList.push_back (inst.get());
        }
        rack->instruments.push_back (std::move (inst));
    }

    for (auto& inst : rack->instruments)
        if (inst != nullptr)
        {
            inst->setFastDeclick (song.fastDeclick);
            inst->setPanLaw (song.panLaw != 0 ? 1 : 0);
        }

    runKeyShift (keyShiftList, sampleRate);

    // Effects: matched by slot id, then by position for replaced records.
    const int m = (int) song.mixer.size();
    rack->effects.assign ((size_t) m, {});
    using SlotPos = std::pair<int, int>;
    std::map<std::uint64_t, SlotPos> previousSlots;
    const auto insidePrevious = [&] (int i, int j)
    {
        return previous != nullptr && i >= 0 && i < (int) previous->song.mixer.size() && i < (int) previous->effects.size() && j >= 0
               && j < (int) previous->song.mixer[(size_t) i].effects.size() && j < (int) previous->effects[(size_t) i].size();
    };
    if (previous != nullptr)
        for (int i = 0; i < (int) std::min (previous->song.mixer.size(), previous->effects.size()); ++i)
            for (int j = 0; insidePrevious (i, j); ++j)
                previousSlots.emplace (previous->song.mixer[(size_t) i].effects[(size_t) j].id, SlotPos { i, j });
    std::map<std::uint64_t, int> newSlotCount;
    for (const auto& ins : song.mixer)
        for (const auto& slot : ins.effects)
            ++newSlotCount[slot.id];
    std::map<SlotPos, bool> claimed;
    std::vector<std::vector<SlotPos>> from ((size_t) m);
    for (int i = 0; i < m; ++i)
    {
        const auto& slots = song.mixer[(size_t) i].effects;
        from[(size_t) i].assign (slots.size(), { -1, -1 });
        for (size_t j = 0; j < slots.size(); ++j)
        {
            const auto it = previousSlots.find (slots[j].id);
            if (it != previousSlots.end() && ! claimed[it->second])
            {
                from[(size_t) i][j] = it->second;
                claimed[it->second] = true;
            }
        }
    }
    if (previous != nullptr)
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < (int) from[(size_t) i].size(); ++j)
                if (from[(size_t) i][(size_t) j].first < 0 && insidePrevious (i, j) && ! claimed[{ i, j }]
                    && newSlotCount.count (previous->song.mixer[(size_t) i].effects[(size_t) j].id) == 0)
                {
                    from[(size_t) i][(size_t) j] = { i, j };
                    claimed[{ i, j }] = true;
                }

    for (int i = 0; i < m; ++i)
    {
        const auto& slots = song.mixer[(size_t) i].effects;
        for (int j = 0; j < (int) slots.size() && j < 10; ++j)
        {
            const auto& slot = slots[(size_t) j];
            const auto [pi, pj] = from[(size_t) i][(size_t) j];
            if (insidePrevious (pi, pj))
            {
                const auto& oldSlot = previous->song.mixer[(size_t) pi].effects[(size_t) pj];
                const auto& oldFx = previous->effects[(size_t) pi][(size_t) pj];
                if (oldFx != nullptr && slot.kind == 91 && oldSlot.kind == 91 && sameRate && oldSlot.patcher.sameStructure (slot.patcher)
                    && patcher::updateInPlace (oldFx.get(), slot))
                {
                    rack->effects[(size_t) i].push_back (oldFx);
                    continue;
                }
                if (oldFx != nullptr && canTakeOverEffect (oldSlot, slot, sameRate))
                {
                    if (oldSlot.state == slot.state || (sameRate && oldFx->tryUpdate (slot.state)))
                    {
                        rack->effects[(size_t) i].push_back (oldFx);
                        continue;
                    }
                }
            }
            const Effect* patcherBefore = nullptr;
            if (insidePrevious (pi, pj) && slot.kind == 91 && sameRate && previous->song.mixer[(size_t) pi].effects[(size_t) pj].kind == 91)
                patcherBefore = previous->effects[(size_t) pi][(size_t) pj].get();
            rack->effects[(size_t) i].push_back (makeSlotEffect (slot, sampleRate, factories, patcherBefore));
        }
    }

    // Song preparation.
    song.blocksToClips();
    rack->song = std::move (song);
    const auto t0 = LoadTracker::nowTicks();
    for (auto& pattern : rack->song.patterns)
        std::stable_sort (pattern.notes.begin(), pattern.notes.end(), [] (const Note& a, const Note& b) { return a.position < b.position; });

    rack->timing = SongTiming (rack->song);
    rack->startMarkerClips = rack->song.clipsAtStartMarker();
    rack->sampleRate = sampleRate;

    rack->buildMidiRoutes();
    rack->buildAutomationMap();
    rack->buildDelayCompensation (previous);
    rack->buildMixerRouting();

    // Arpeggiators and note echoes keep their running state across rebuilds.
    rack->arpeggiators.assign ((size_t) n, nullptr);
    rack->noteEchoes.assign ((size_t) n, nullptr);
    for (int ch = 0; ch < n; ++ch)
    {
        const auto& def = rack->song.channels[(size_t) ch];
        const int p = oldIndex[(size_t) ch];
        if (def.arp.direction > 0)
        {
            if (previous != nullptr && p >= 0 && p < (int) previous->arpeggiators.size() && previous->arpeggiators[(size_t) p] != nullptr)
                rack->arpeggiators[(size_t) ch] = previous->arpeggiators[(size_t) p];
            else
                rack->arpeggiators[(size_t) ch] = std::make_shared<Arpeggiator>();
        }
        if (def.misc.echo.feed > 0.0f && def.misc.echo.echoes > 0)
        {
            if (previous != nullptr && p >= 0 && p < (int) previous->noteEchoes.size() && previous->noteEchoes[(size_t) p] != nullptr)
                rack->noteEchoes[(size_t) ch] = previous->noteEchoes[(size_t) p];
            else
                rack->noteEchoes[(size_t) ch] = std::make_shared<RackState::ChannelEcho>();
        }
    }

    // Cut groups and layers.
    rack->cutTargets.assign ((size_t) n, {});
    const auto neverCut = [] (int kind) { return (kind >= 9 && kind <= 29) || (kind >= 31 && kind <= 37) || kind == 39 || kind == 48 || kind == 49; };
    for (int ch = 0; ch < n; ++ch)
    {
        const int group = rack->song.channels[(size_t) ch].cut;
        if (group <= 0)
            continue;
        for (int dk = 0; dk < n; ++dk)
            if (rack->song.channels[(size_t) dk].cutBy == group && ! neverCut (rack->song.channels[(size_t) dk].instrument))
            {
                rack->cutTargets[(size_t) ch].push_back (dk);
                rack->hasCutGroups = true;
            }
    }
    for (const auto& ch : rack->song.channels)
        rack->hasLayers = rack->hasLayers || (ch.instrument == 43 && ! ch.layer.children.empty());

    LoadTracker::addPhaseTime ("rack_schedule_graph", LoadTracker::msSince (t0), 1);
    out = std::move (rack);
}

std::unique_ptr<RackState> buildRack (Song song, const RackState* previous, double sampleRate, const RackState::Factories& factories)
{
    std::unique_ptr<RackState> out;
    buildRack (out, song, previous, sampleRate, factories);
    return out;
}
} // namespace kelv
