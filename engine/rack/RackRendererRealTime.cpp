// Block rendering of a published rack. Everything here except the constructor and prepare()
// runs on the audio thread or a render worker: no allocation, no lock, no I/O.
#include "engine/rack/RackRenderer.h"

#include "engine/OutputCapture.h"
#include "engine/rack/ChannelEcho.h"
#include "model/Arpeggiator.h"
#include "engine/rack/WorkerPool.h"
#include "instruments/Instrument.h"
#include "instruments/LayerChildren.h"
#include "instruments/RenderState.h"
#include "model/ValueLaws.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace kelv
{
namespace
{
std::atomic<std::int64_t> nonFiniteCount { 0 };

constexpr float sqrt2 = 1.4142135f;
constexpr float pi = 3.14159265358979f;

std::int64_t nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void raiseAtomic (std::atomic<float>& a, float v) noexcept
{
    float cur = a.load (std::memory_order_relaxed);
    while (v > cur && ! a.compare_exchange_weak (cur, v, std::memory_order_relaxed))
    {
    }
}

void raiseMax (std::atomic<std::int64_t>& a, std::int64_t v) noexcept
{
    auto cur = a.load (std::memory_order_relaxed);
    while (v > cur && ! a.compare_exchange_weak (cur, v, std::memory_order_relaxed))
    {
    }
}

/** The clip values an event carries, handed to the instrument before its note-on. */
void sendClipValues (Instrument& inst, const RenderEvent& e) noexcept
{
    if (e.pitch != 0.0f)
        inst.setNextClipPitch (e.pitch);
    if (e.speed != 1.0f)
        inst.setNextClipSpeed (e.speed);
    if (e.fadeInSamples > 0.0f || e.fadeOutSamples > 0.0f || e.clipFlags != 0)
        inst.setNextClipParams (e.elapsedSamples, e.lengthSamples, e.fadeInSamples, e.fadeOutSamples, e.clipFlags);
}

float peakOf (const float* x, int n) noexcept
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

void addInto (float* dst, const float* src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] += src[i];
}

bool hasSignal (const float* l, const float* r, int n) noexcept
{
    constexpr float threshold = 1.5849e-5f;
    for (int i = 0; i < n; ++i)
        if (std::abs (l[i]) > threshold || std::abs (r[i]) > threshold)
            return true;
    return false;
}

bool isReadoutKind (int kind) noexcept
{
    switch (kind)
    {
        case 1: case 12: case 20: case 65: case 66: case 67: case 68: case 69: case 70: case 71: case 72: case 80:
        case 85: case 86: case 87: case 88: case 89: case 92: case 103: case 104: case 106: case 115:
            return true;
        default:
            return false;
    }
}

bool neverIdleBypassed (const EffectSlot& slot) noexcept
{
    switch (slot.kind)
    {
        case 12: case 45: case 63: case 64: case 90: case 101: case 102: case 103: case 104: case 105: case 106: case 109: case 111:
            return true;
        case 65:
            return slot.params[114] >= 0.75f;
        case 4:
            return ! slot.plugin.allowIdleBypass;
        default:
            return false;
    }
}

void writeCapture (OutputCapture* ring, const float* l, const float* r, int n) noexcept
{
    if (ring != nullptr)
        ring->write (l, r, n);
}

} // namespace

// ---- Worker jobs ---------------------------------------------------------------------------

struct RackRenderJobs
{
    struct Context
    {
        RackRenderer* renderer;
        const RackState* rack;
        int n;
        int channelLimit;
        const std::vector<std::int32_t>* list;
        RenderTaps* taps;
        int nodeCount = 0;
    };

    static void channelJob (void* data, int i)
    {
        auto* c = static_cast<Context*> (data);
        const ScopedTransportState ownTransport (c->renderer->transport);
        c->renderer->renderChannelTimed (*c->rack, i, c->n);
    }

    static void workerChannelJob (void* data, int i)
    {
        auto* c = static_cast<Context*> (data);
        const ScopedTransportState ownTransport (c->renderer->transport);
        const int k = (*c->list)[(size_t) i];
        if (k < c->channelLimit)
            c->renderer->renderChannelTimed (*c->rack, k, c->n);
    }

    static void stageInsertJob (void* data, int i)
    {
        auto* c = static_cast<Context*> (data);
        const ScopedTransportState ownTransport (c->renderer->transport);
        c->renderer->processInsert (*c->rack, (*c->list)[(size_t) i], c->n, c->taps);
    }

    /** A runner of the task graph: takes tickets in order, waits for the ticket's node to become
        ready and runs it, then keeps running one successor it made ready on this thread (its
        input is still in this core's cache) and queues the others. Nodes run that way take no
        ticket: a runner whose ticket is never filled sees every node done and returns. */
    static void taskRunnerJob (void* data, int)
    {
        auto* c = static_cast<Context*> (data);
        const ScopedTransportState ownTransport (c->renderer->transport);
        auto& r = *c->renderer;
        for (;;)
        {
            const int ticket = r.nextTicket.fetch_add (1, std::memory_order_acq_rel);
            if (ticket >= c->nodeCount || ! runTicket (r, *c, ticket))
                return;
        }
    }

    /** Runs the chain that starts at a ticket's node; false when every node finished first. */
    static bool runTicket (RackRenderer& r, const Context& c, int i) noexcept
    {
        const auto& rack = *c.rack;
        std::uint16_t spins = 0;
        std::int32_t entry;
        while ((entry = r.readyQueue[(size_t) i].load (std::memory_order_acquire)) == 0)
        {
            if (r.nodesDone.load (std::memory_order_acquire) >= c.nodeCount)
                return false;
            spinPause();
            if (++spins == 1024)
            {
                spins = 0;
                std::this_thread::yield();
            }
        }
        for (int node = entry - 1; node >= 0;)
        {
            runTaskNode (r, rack, node, c.n, c.taps);
            int next = -1;
            const int from = rack.successorOffsets[(size_t) node];
            const int to = rack.successorOffsets[(size_t) node + 1];
            for (int s = from; s < to; ++s)
            {
                const int succ = rack.successors[(size_t) s];
                if (r.pendingCounts[(size_t) succ].fetch_sub (1, std::memory_order_acq_rel) != 1)
                    continue;
                if (next < 0)
                {
                    next = succ;
                    continue;
                }
                const int q = r.readyCount.fetch_add (1, std::memory_order_acq_rel);
                r.readyQueue[(size_t) q].store (succ + 1, std::memory_order_release);
            }
            r.nodesDone.fetch_add (1, std::memory_order_acq_rel);
            node = next;
        }
        return true;
    }

    static void runTaskNode (RackRenderer& r, const RackState& rack, int node, int n, RenderTaps* taps) noexcept
    {
        const int nc = rack.channelNodeCount;
        if (node < nc)
        {
            r.renderChannelTimed (rack, node, n);
            return;
        }
        const int k = node - nc + 1;
        if (k >= RackRenderer::maxInserts)
            return;
        std::fill_n (r.insertBuffer (k, 0), n, 0.0f);
        std::fill_n (r.insertBuffer (k, 1), n, 0.0f);
        for (int ch : rack.channelsOfInsert[(size_t) k])
            if (ch < nc && ! r.channelSilent[(size_t) ch])
            {
                addInto (r.insertBuffer (k, 0), r.channelBuffer (ch, 0), n);
                addInto (r.insertBuffer (k, 1), r.channelBuffer (ch, 1), n);
            }
        r.addInsertInput (rack, k, n);
        r.addMetronome (k, rack.insertCount(), n);
        r.processInsert (rack, k, n, taps);
    }
};

std::int64_t RackRenderer::nonFiniteEffectOutputs() noexcept
{
    return nonFiniteCount.load();
}

void RackRenderer::setSuspendedAutomations (const std::vector<std::uint32_t>& numbers) noexcept
{
    std::uint32_t mask[32] {};
    for (auto k : numbers)
        if (k < 1024)
            mask[k / 32] |= 1u << (k % 32);
    for (size_t i = 0; i < 32; ++i)
        suspendedMask[i].store (mask[i], std::memory_order_relaxed);
    anySuspended.store (! numbers.empty(), std::memory_order_relaxed);
}

void RackRenderer::resetTimingStats() noexcept
{
    if (loadStats != nullptr)
    {
        for (auto& v : loadStats->channelTime) v.store (0, std::memory_order_relaxed);
        for (auto& v : loadStats->slotTime) v.store (0, std::memory_order_relaxed);
        for (auto& v : loadStats->channelMax) v.store (0, std::memory_order_relaxed);
        for (auto& v : loadStats->slotMax) v.store (0, std::memory_order_relaxed);
        loadStats->totalTime.store (0, std::memory_order_relaxed);
        loadStats->totalSamples.store (0, std::memory_order_relaxed);
    }
}

void RackRenderer::resetMonoStates() noexcept
{
    for (auto& m : monoStates)
    {
        m.count = 0;
        for (auto& k : m.lastKey)
            k = -1;
    }
}

void RackRenderer::clearChannelState (int ch) noexcept
{
    heldLists[(size_t) ch].count = 0;
    keysDown[(size_t) ch] = {};
    monoStates[(size_t) ch].reset();
}

RackRenderer::Schedule RackRenderer::scheduleNote (MonoState& state, const NoteFlags& flags, int key, float pitchCents, bool notePorta,
                                                   int midiChannel) noexcept
{
    Schedule result;
    const int m = std::clamp (midiChannel, 0, 15);
    const float pitch = (float) key * 100.0f + pitchCents;
    const bool a = flags.arpOn || flags.echoOn;
    if (flags.mono && ! flags.arpOn)
    {
        bool hadSameChannel = false;
        for (int i = 0; i < state.count; ++i)
            hadSameChannel = hadSameChannel || state.held[i].midiChannel == m;
        if (state.count == 32)
        {
            std::memmove (state.held, state.held + 1, sizeof (MonoState::Held) * 31);
            --state.count;
        }
        state.held[state.count++] = { (std::int16_t) key, (std::uint8_t) m, pitchCents };
        if (hadSameChannel && state.lastKey[m] >= 0)
        {
            if (flags.legatoSlide)
            {
                result.play = false;
                result.slideInstead = ! a;
                state.lastPitch[m] = pitch;
                return result;
            }
            result.stealKey = state.lastKey[m];
        }
        state.lastKey[m] = key;
    }
    const int r = (int) std::lround (std::clamp (flags.portaTime, 0.0f, 8.0f) * 192.0f);
    if (! a && notePorta != flags.porta && flags.glide && ! std::isnan (state.lastPitch[m]) && r >= 2 && pitch != state.lastPitch[m])
    {
        result.glide = true;
        result.glideFrom = state.lastPitch[m] - pitch;
    }
    state.lastPitch[m] = pitch;
    return result;
}

void RackRenderer::HeldList::remove (int key) noexcept
{
    for (int i = 0; i < count; ++i)
        if (keys[i] == key)
        {
            std::memmove (keys + i, keys + i + 1, (size_t) (count - i - 1));
            --count;
            return;
        }
}

RackRenderer::NoteFlags RackRenderer::noteFlagsOf (const ChannelDef& def, Instrument& inst) noexcept
{
    NoteFlags flags;
    flags.mono = def.instrument != 4 && def.monoEnabled();
    flags.porta = def.portaEnabled();
    flags.portaTime = def.portaTime();
    flags.legatoSlide = inst.supportsSlide();
    flags.glide = inst.supportsPortamento();
    return flags;
}

float RackRenderer::glideSamplesOf (float portaTime, double ticksPerSample) noexcept
{
    const int r192 = (int) std::lround (std::clamp (portaTime, 0.0f, 8.0f) * 192.0f);
    return (float) ((double) (r192 / 2 + 1) / 96.0 * 960.0 / std::max (ticksPerSample, 1e-9));
}

bool RackRenderer::admitNote (Instrument& inst, const Schedule& sched, HeldList& held, const ChannelDef& def, bool mono, int key, float pitch,
                              float glideSamples) noexcept
{
    if (sched.stealKey >= 0)
    {
        inst.noteOff (sched.stealKey);
        held.remove (sched.stealKey);
    }
    if (! sched.play)
    {
        if (sched.slideInstead)
            inst.slideTo (key, pitch, glideSamples);
        return false;
    }
    if (def.maxPolyphony >= 1 && ! mono)
    {
        held.remove (key);
        if (held.count < def.maxPolyphony && held.count < 128)
        {
            held.keys[held.count++] = (std::int8_t) key;
        }
        else if (held.count > 0)
        {
            const int dropped = held.keys[0];
            std::memmove (held.keys, held.keys + 1, (size_t) (held.count - 1));
            held.keys[held.count - 1] = (std::int8_t) key;
            inst.noteOff (dropped);
        }
    }
    return true;
}

int RackRenderer::monoNoteOff (MonoState& mono, const NoteFlags& flags, Instrument& inst, int key, int midiChannel, float glideSamples) noexcept
{
    const int m = std::clamp (midiChannel, 0, 15);
    for (int h = mono.count - 1; h >= 0; --h)
        if (mono.held[h].key == key && mono.held[h].midiChannel == m)
        {
            std::memmove (mono.held + h, mono.held + h + 1, sizeof (MonoState::Held) * (size_t) (mono.count - h - 1));
            --mono.count;
            break;
        }
    int remaining = -1;
    for (int h = mono.count - 1; h >= 0 && remaining < 0; --h)
        if (mono.held[h].midiChannel == m)
            remaining = h;
    if (remaining >= 0 && flags.mono && ! flags.arpOn)
    {
        if (! flags.echoOn && flags.legatoSlide)
        {
            const auto& back = mono.held[remaining];
            mono.lastPitch[m] = (float) back.key * 100.0f + back.fine;
            inst.slideTo (back.key, back.fine, glideSamples);
        }
        return -1;
    }
    int release = key;
    if (flags.mono && mono.lastKey[m] >= 0)
        release = mono.lastKey[m];
    mono.lastKey[m] = -1;
    return release;
}

void RackRenderer::adoptRack (const RackState& rack) noexcept
{
    if (rack.sampleRate != sampleRate)
        RackState::prepareLiveObjects (rack, sampleRate);
    if (currentRack != nullptr && rack.previousGeneration == currentGeneration && rack.channelsChanged)
    {
        for (int j = 0; j < maxChannels; ++j)
        {
            carryHeldLists[(size_t) j] = heldLists[(size_t) j];
            carryKeyBits[(size_t) j] = keysDown[(size_t) j];
            carryMonoStates[(size_t) j] = monoStates[(size_t) j];
        }
        for (int j = 0; j < maxChannels; ++j)
        {
            const int old = j < (int) rack.previousChannelIndex.size() ? rack.previousChannelIndex[(size_t) j] : -1;
            if (old >= 0 && old < maxChannels)
            {
                heldLists[(size_t) j] = carryHeldLists[(size_t) old];
                keysDown[(size_t) j] = carryKeyBits[(size_t) old];
                monoStates[(size_t) j] = carryMonoStates[(size_t) old];
            }
            else
            {
                clearChannelState (j);
            }
        }
        noteTracker.remapChannels (rack.previousChannelIndex);
    }
    currentRack = &rack;
    currentGeneration = rack.generation;
}

void RackRenderer::renderBlock (const RackState* rack, bool playing, double positionTicks, int numSamples, float* outLeft, float* outRight,
                                LiveEventRing* liveA, RenderTaps* taps, LiveEventRing* liveB) noexcept
{
    ScopedDenormalsOff denormals;
    const ScopedTransportState ownTransport (transport);
    const auto started = nowNs();
    if (statsEnabled && loadStats != nullptr)
        loadStats->totalSamples.fetch_add (std::max (numSamples, 0), std::memory_order_relaxed);

    if (numSamples > 0)
    {
        std::fill (outLeft, outLeft + numSamples, 0.0f);
        std::fill (outRight, outRight + numSamples, 0.0f);
    }
    renderEvents.clear();
    if (rack == nullptr || maxBlockSize == 0)
        return;

    if (rack != currentRack || rack->generation != currentGeneration)
        adoptRack (*rack);

    const int instrumentCount = (int) rack->instruments.size();
    const bool justStarted = playing && ! wasPlaying;
    const bool justStopped = ! playing && wasPlaying;
    const bool jumped = playing && wasPlaying && std::abs (positionTicks - expectedPosition) > 1.0;
    const auto resetNoteProcessors = [rack]
    {
        for (const auto& arp : rack->arpeggiators)
            if (arp != nullptr)
                arp->reset();
        for (const auto& echo : rack->noteEchoes)
            if (echo != nullptr)
                echo->state.clear();
    };
    if (justStarted || justStopped)
    {
        queuedLiveCount = 0;
        resetNoteProcessors();
    }
    if (justStarted || justStopped || jumped)
        noteTracker.reset();
    if (jumped || justStopped)
    {
        for (const auto& inst : rack->instruments)
            if (inst != nullptr)
            {
                if (jumped)
                    inst->allNotesOff();
                else
                    inst->onStop();
            }
        for (int ch = 0; ch < maxChannels; ++ch)
            clearChannelState (ch);
        resetNoteProcessors();
    }
    if (playing)
    {
        if (justStarted)
            for (int ch = 0; ch < std::min (instrumentCount, (int) rack->song.channels.size()); ++ch)
                if (rack->song.channels[(size_t) ch].instrument == 40 && rack->instruments[(size_t) ch] != nullptr)
                    rack->instruments[(size_t) ch]->onStart();
        restarted = jumped || justStarted;
        playTruncated = truncatedOption && (justStarted || (jumped && jumpNumber != previousJumpNumber));
        if (resetOnStart && (justStarted || jumped))
        {
            for (const auto& list : rack->effects)
                for (const auto& fx : list)
                    if (fx != nullptr)
                        fx->requestReset();
            for (const auto& inst : rack->instruments)
                if (inst != nullptr)
                    inst->resetPlayback();
        }
    }
    else
    {
        restarted = false;
        playTruncated = false;
    }
    previousJumpNumber = jumpNumber;
    wasPlaying = playing;

    tempo = tempoOverride > 0.0 ? tempoOverride : rack->song.bpm;
    if (! (tempoOverride > 0.0) && rack->tempoAutomation >= 0 && rack->song.mode == 1
        && (suspendedMask[(size_t) rack->tempoAutomation / 32].load (std::memory_order_relaxed) & (1u << (rack->tempoAutomation % 32))) == 0
        && rack->tempoAutomation < (int) rack->automationClips.size() && ! rack->automationClips[(size_t) rack->tempoAutomation].empty())
    {
        const double length = (double) std::max<std::int64_t> (rack->timing.songLength, 1);
        const double p = std::fmod (std::max (positionTicks, 0.0), length);
        const auto& au = rack->song.automations[(size_t) rack->tempoAutomation];
        const auto& clips = rack->automationClips[(size_t) rack->tempoAutomation];
        double t = 0.0;
        const auto& first = rack->song.playlist[(size_t) clips.front()];
        t = (double) first.offset;
        for (int ci : clips)
        {
            const auto& c = rack->song.playlist[(size_t) ci];
            if ((double) c.start > p)
                break;
            t = p < (double) (c.start + c.length) ? (double) c.offset + (p - (double) c.start) : (double) (c.offset + c.length);
        }
        tempo = (double) au.valueAt (t) * 512.0 + 10.0;
    }

    const double tps = tempo * 960.0 / (sampleRate * 60.0);
    expectedPosition = positionTicks + numSamples * tps;

    RenderEvent e;
    for (auto* ring : { liveA, liveB })
        if (ring != nullptr)
            while (ring->pop (e))
                handleLiveEvent (*rack, e);

    const int step = std::min (rack->hasAutomationMap ? 128 : 512, maxBlockSize);
    for (int offset = 0; offset < numSamples;)
    {
        int n = std::min (numSamples - offset, step);
        if (playing && ! rack->laneAutomations.empty() && tps > 0.0)
        {
            const double d = nextLanePointDistance (*rack, positionTicks + offset * tps);
            if ((double) n * tps > d)
                n = std::max (1, (int) std::ceil (d / tps - 1e-9));
        }
        subBlockOffset = offset;
        processRack (*rack, playing, positionTicks + offset * tps, n, outLeft + offset, outRight + offset, taps);
        restarted = false;
        playTruncated = false;
        offset += n;
    }

    const int count = std::clamp (rack->channelCount(), 0, maxChannels);
    const int m = std::max (count, publishedChannelCount.load (std::memory_order_relaxed));
    int published = 0;
    for (int j = 0; j < m; ++j)
    {
        KeySet v;
        if (j < count)
        {
            v.bits[0] = keysDown[(size_t) j].bits[0] | keysStruck[(size_t) j].bits[0];
            v.bits[1] = keysDown[(size_t) j].bits[1] | keysStruck[(size_t) j].bits[1];
            keysStruck[(size_t) j] = {};
        }
        if (! v.empty())
            published = j + 1;
        auto& last = publishedKeys[(size_t) j];
        if (v.bits[0] != last.bits[0] || v.bits[1] != last.bits[1])
        {
            last = v;
            publishedKeyHalves[(size_t) j * 2].store (v.bits[0], std::memory_order_relaxed);
            publishedKeyHalves[(size_t) j * 2 + 1].store (v.bits[1], std::memory_order_relaxed);
        }
    }
    publishedChannelCount.store (published, std::memory_order_relaxed);

    const auto elapsed = nowNs() - started;
    if (meters->timingOn())
    {
        meters->totalRenderTime.fetch_add (elapsed, std::memory_order_relaxed);
        meters->totalAudioTime.fetch_add ((std::int64_t) ((double) numSamples / sampleRate * 1e9), std::memory_order_relaxed);
    }
    if (statsEnabled && loadStats != nullptr)
        loadStats->totalTime.fetch_add (elapsed, std::memory_order_relaxed);
}

void RackRenderer::handleLiveEvent (const RackState& rack, const RenderEvent& e) noexcept
{
    if (e.kind == 3 && e.channel == -2)
    {
        for (const auto& list : rack.effects)
            for (const auto& fx : list)
                if (fx != nullptr)
                    fx->requestReset();
        return;
    }
    if (e.kind == 3 && e.channel < 0)
    {
        for (const auto& inst : rack.instruments)
            if (inst != nullptr)
                inst->panic();
        for (int ch = 0; ch < maxChannels; ++ch)
            clearChannelState (ch);
        return;
    }
    if (e.channel < 0 || e.channel >= (int) rack.instruments.size())
        return;
    if (e.kind == liveControllerKind)
    {
        applyController (rack, e);
        return;
    }
    if ((e.kind == RenderEvent::noteOn || e.kind == RenderEvent::noteOff) && playLiveNote (rack, e))
        return;
    // Notes that need note processing reach their channel through the next sub-block's event
    // list, at offset 0; beyond 256 in one block they are dropped.
    if (queuedLiveCount < 256)
    {
        auto q = e;
        q.offset = 0;
        queuedLiveEvents[queuedLiveCount++] = q;
    }
}

bool RackRenderer::playLiveNote (const RackState& rack, const RenderEvent& e) noexcept
{
    const int ch = std::min (e.channel, maxChannels - 1);
    auto* inst = rack.instruments[(size_t) ch].get();
    if (inst == nullptr || e.key < 0 || e.key > 127)
        return false;
    const auto& channels = rack.song.channels;
    auto& held = heldLists[(size_t) ch];
    const int key = e.key;
    if (ch >= (int) channels.size())
    {
        // an instrument beyond the song's channels
        if (e.kind == RenderEvent::noteOn)
        {
            keysDown[(size_t) ch].add (key);
            keysStruck[(size_t) ch].add (key);
            inst->noteOn (key, e.velocity);
        }
        else
        {
            keysDown[(size_t) ch].remove (key);
            held.remove (key);
            inst->noteOff (key);
        }
        return true;
    }

    // Routed, layered, arpeggiated, echoed, pan-tracked, transposed, note-effect and cut-group
    // notes take the event list, where that processing happens.
    const auto& def = channels[(size_t) ch];
    const bool routed = (rack.hasMidiRoutes && (size_t) ch < rack.midiRoutesFrom.size() && ! rack.midiRoutesFrom[(size_t) ch].empty())
                        || rack.hasEffectMidiRoutes || rack.hasPluginPortRoutes;
    const bool layered = def.instrument == 43 && ! def.layer.children.empty();
    const bool processed = ((size_t) ch < rack.arpeggiators.size() && rack.arpeggiators[(size_t) ch] != nullptr)
                           || ((size_t) ch < rack.noteEchoes.size() && rack.noteEchoes[(size_t) ch] != nullptr);
    const bool tracksPan = def.misc.keyTracking.pan != 0.0f || def.misc.velocityTracking.pan != 0.0f;
    const bool transposes = def.misc.addToKey && def.instrument != 5 && def.misc.rootNote != 60;
    bool noteEffect = def.instrument == 41 || inst->noteProcessor() != nullptr
                      || ((size_t) ch < rack.noteEffectBasePort.size() && rack.noteEffectBasePort[(size_t) ch] >= 0);
    for (const auto* list : { &rack.patcherMidiChannels, &rack.noteEffectChannels })
        for (int c : *list)
            noteEffect = noteEffect || c == ch;
    const bool cuts = rack.hasCutGroups && (size_t) ch < rack.cutTargets.size() && ! rack.cutTargets[(size_t) ch].empty();
    if (routed || layered || processed || tracksPan || transposes || noteEffect || cuts)
        return false;

    auto& mono = monoStates[(size_t) ch];
    const NoteFlags flags = noteFlagsOf (def, *inst);
    const float glideSamples = glideSamplesOf (flags.portaTime, tempo * 960.0 / (sampleRate * 60.0));
    const float pitch = (def.misc.mainPitch ? rack.song.masterPitch : 0.0f) + def.misc.fineTune + inst->pitchBendCents;

    if (e.kind == RenderEvent::noteOn)
    {
        if (def.instrument != 6 && (key < def.keyRegionLow || key > def.keyRegionHigh))
            return true;
        keysDown[(size_t) ch].add (key);
        keysStruck[(size_t) ch].add (key);
        if (def.muted)
            return true;
        const auto sched = scheduleNote (mono, flags, key, pitch, false, e.midiChannel);
        if (! admitNote (*inst, sched, held, def, flags.mono, key, pitch, glideSamples))
            return true;
        const float glideFrom = sched.glide ? sched.glideFrom : 0.0f;
        if (pitch + glideFrom != 0.0f)
            inst->setNextNote (0.0f, pitch + glideFrom, false);
        inst->setNextNoteChannel (e.midiChannel);
        auto& context = threadRenderContext();
        context.glideCents = glideFrom;
        context.glideSamples = sched.glide ? glideSamples : 0.0f;
        context.glideTaken = 0;
        inst->noteOn (key, e.velocity);
        context.glideCents = 0.0f;
        context.glideSamples = 0.0f;
        return true;
    }

    // Note off: a mono legato return slides back to the previous held note instead.
    const int release = monoNoteOff (mono, flags, *inst, key, e.midiChannel, glideSamples);
    if (release >= 0)
    {
        inst->setReleaseVelocity (e.releaseVelocity);
        inst->noteOff (release);
        held.remove (release);
    }
    keysDown[(size_t) ch].remove (key);
    return true;
}

float RackRenderer::automatedValue (int number, float fallback) const noexcept
{
    if (number < 0 || number >= 1024)
        return fallback;
    const float v = automationValues[(size_t) number];
    return std::isnan (v) ? fallback : v;
}

void RackRenderer::automateLevel (const RackState& rack, const std::vector<std::int32_t>& volumeNumbers,
                                  const std::vector<std::int32_t>& panNumbers, int index, float& volume, float& pan) const noexcept
{
    if (! rack.hasAutomationMap || (size_t) index >= volumeNumbers.size())
        return;
    volume = automatedValue (volumeNumbers[(size_t) index], volume);
    const float pv = automatedValue (panNumbers[(size_t) index], NAN);
    if (! std::isnan (pv))
        pan = 2.0f * pv - 1.0f; // pan clips run 0..1
}

namespace
{
/** The automation time a position plays of an automation's clips (sorted by start). */
double clipAutomationTime (const Song& song, const std::vector<std::int32_t>& clips, double p) noexcept
{
    const auto& first = song.playlist[(size_t) clips.front()];
    double t = (double) first.offset;
    for (int ci : clips)
    {
        const auto& c = song.playlist[(size_t) ci];
        if ((double) c.start > p)
            break;
        if (p < (double) (c.start + c.length))
            return (double) c.offset + (p - (double) c.start);
        t = (double) (c.offset + c.length);
    }
    return t;
}

bool suspended (const std::array<std::atomic<std::uint32_t>, 32>& mask, int k) noexcept
{
    return k >= 0 && k < 1024 && (mask[(size_t) k / 32].load (std::memory_order_relaxed) & (1u << (k % 32))) != 0;
}
} // namespace

void RackRenderer::clearSuspendedValues() noexcept
{
    if (! anySuspended.load (std::memory_order_relaxed))
        return;
    for (int k = 0; k < 1024; ++k)
        if (suspended (suspendedMask, k))
            automationValues[(size_t) k] = NAN;
}

void RackRenderer::evaluateAutomations (const RackState& rack, double x) noexcept
{
    const auto& song = rack.song;
    for (int k : rack.sourcedAutomations)
    {
        const auto& au = song.automations[(size_t) k];
        float readout = NAN;
        if (au.source[3] < 0)
        {
            const int i = au.source[0], s = au.source[1];
            if (i >= 0 && i < (int) rack.effects.size() && s >= 0 && s < (int) rack.effects[(size_t) i].size()
                && rack.effects[(size_t) i][(size_t) s] != nullptr)
                readout = rack.effects[(size_t) i][(size_t) s]->readout (au.source[2]);
        }
        else if (au.source[3] < (int) rack.instruments.size() && rack.instruments[(size_t) au.source[3]] != nullptr)
        {
            readout = rack.instruments[(size_t) au.source[3]]->readout (au.source[2]);
        }
        if (! std::isnan (readout))
            automationValues[(size_t) k] = au.mapThroughCurve (readout);
    }

    x = std::max (x, 0.0);
    const double songLength = (double) std::max<std::int64_t> (rack.timing.songLength, 1);
    if (! rack.laneAutomations.empty())
    {
        if (song.mode == 1)
        {
            const double p = std::fmod (x, songLength);
            const bool loops = stretchedClipsLoop.load (std::memory_order_relaxed);
            for (const auto& lane : rack.laneAutomations)
            {
                float v = NAN;
                const auto& events = song.patterns[(size_t) lane.pattern].events[(size_t) lane.lane];
                const double f = lane.pattern < (int) rack.timing.patternLength.size() ? (double) rack.timing.patternLength[(size_t) lane.pattern] : 0.0;
                for (int ci : rack.patternClips[(size_t) lane.pattern])
                {
                    const auto& c = song.playlist[(size_t) ci];
                    if ((double) c.start > p)
                        break;
                    double local = (double) c.offset + (std::min (p, (double) (c.start + c.length - 1)) - (double) c.start);
                    if (loops && f > 0.0 && f < (double) (c.length + c.offset) && local >= f)
                        local = std::fmod (local, f);
                    v = events.valueAt (local);
                }
                automationValues[(size_t) lane.automation] = v;
            }
        }
        else if (song.currentPattern >= 0 && song.currentPattern < (int) song.patterns.size())
        {
            const int pi = song.currentPattern;
            const double q = std::fmod (x, (double) std::max<std::int64_t> (song.patterns[(size_t) pi].lengthTicks (song.beatsPerBar), 1));
            for (const auto& lane : rack.laneAutomations)
                if (lane.pattern == pi)
                    automationValues[(size_t) lane.automation] = song.patterns[(size_t) pi].events[(size_t) lane.lane].valueAt (q);
        }
    }

    if (song.mode == 1)
    {
        const double p = std::fmod (x, songLength);
        for (size_t i = 0; i < rack.automationClips.size(); ++i)
            if (! rack.automationClips[i].empty())
                automationValues[i] = song.automations[i].valueAt (clipAutomationTime (song, rack.automationClips[i], p));
        if (launcherRunning)
        {
            // Clips launched live play their automation at the performance position.
            const int count = std::min ((int) song.automations.size(), 1024);
            for (int i = 0; i < launcher.instanceCount; ++i)
            {
                const auto& c = launcher.instances[(size_t) i].clip;
                if (c.kind != Clip::automationClip || c.automation < 0 || c.automation >= count)
                    continue;
                const double local = std::clamp (launcherClock - (double) c.start, 0.0, (double) c.length);
                automationValues[(size_t) c.automation] = song.automations[(size_t) c.automation].valueAt ((double) c.offset + local);
            }
        }
        automationPosition = p;
        bool hasSlotLatency = false;
        for (const auto& list : rack.delayPlan.slotInputLatency)
            for (int v : list)
                hasSlotLatency = hasSlotLatency || v > 0;
        compensationTicksPerSample = (song.autoPdc && song.compensateAutomations && ! launcherRunning && hasSlotLatency && rack.sampleRate > 0.0)
                                         ? tempo / 60.0 * 960.0 / rack.sampleRate
                                         : 0.0;
        clearSuspendedValues();
        applyAutomations (rack, 0, false);
    }
    else
    {
        automationPosition = -1.0;
        compensationTicksPerSample = 0.0;
        clearSuspendedValues();
        if (! rack.laneAutomations.empty() || ! rack.sourcedAutomations.empty())
            applyAutomations (rack, (int) rack.automationClips.size(), true);
    }
}

float RackRenderer::compensatedEffectValue (const RackState& rack, int k, int insert, int slot, float v) const noexcept
{
    if (! (compensationTicksPerSample > 0.0) || std::isnan (v) || k < 0 || k > 1023 || automationPosition < 0.0)
        return v;
    if (insert < 0 || insert >= (int) rack.delayPlan.slotInputLatency.size() || slot < 0
        || slot >= (int) rack.delayPlan.slotInputLatency[(size_t) insert].size())
        return v;
    const int latency = rack.delayPlan.slotInputLatency[(size_t) insert][(size_t) slot];
    if (latency <= 0 || k >= (int) rack.automationClips.size() || rack.automationClips[(size_t) k].empty()
        || std::isnan (automationValues[(size_t) k]))
        return v;
    const double p = std::max (0.0, automationPosition - compensationTicksPerSample * latency);
    return rack.song.automations[(size_t) k].valueAt (clipAutomationTime (rack.song, rack.automationClips[(size_t) k], p));
}

void RackRenderer::applyAutomations (const RackState& rack, int limit, bool patternMode) noexcept
{
    const auto& song = rack.song;
    for (const auto& pa : rack.paramAutomations)
    {
        const int k = pa.automation;
        if (patternMode && k < limit)
        {
            const bool sourced = k < (int) song.automations.size() && song.automations[(size_t) k].isControllerLink();
            if (! sourced)
                continue;
        }
        const float v = automatedValue (k, NAN);
        if (std::isnan (v))
            continue;
        if (pa.channel < 0)
        {
            if (pa.insert < (int) rack.effects.size() && pa.slot < (int) rack.effects[(size_t) pa.insert].size())
                if (auto* fx = rack.effects[(size_t) pa.insert][(size_t) pa.slot].get())
                    fx->setParameter (pa.param, compensatedEffectValue (rack, k, pa.insert, pa.slot, v));
            continue;
        }
        const int kind = pa.channel < (int) song.channels.size() ? song.channels[(size_t) pa.channel].instrument : 7;
        if (pa.param >= 4240 && pa.param <= 4255 && kind != 7 && kind != 40 && pa.channel < maxChannels
            && pa.channel < (int) rack.instruments.size())
        {
            if (! lastPitchBendReady)
            {
                std::fill (lastPitchBend.begin(), lastPitchBend.end(), NAN);
                lastPitchBendReady = true;
            }
            auto& last = lastPitchBend[(size_t) pa.channel];
            if ((std::isnan (last) || last != v) && rack.instruments[(size_t) pa.channel] != nullptr)
            {
                last = v;
                RenderEvent e;
                e.kind = liveControllerKind;
                e.channel = pa.channel;
                e.key = 128;
                e.velocity = std::clamp (v, 0.0f, 1.0f) * 2.0f - 1.0f;
                applyController (rack, e);
            }
            continue;
        }
        if (pa.channel < (int) rack.instruments.size() && rack.instruments[(size_t) pa.channel] != nullptr)
            rack.instruments[(size_t) pa.channel]->setParameter (pa.param, v);
        if (pa.param >= 4096 && pa.param <= 4255 && (size_t) pa.channel < rack.directPluginTargets.size())
            for (int t : rack.directPluginTargets[(size_t) pa.channel])
                if (t >= 0 && t < (int) rack.instruments.size() && rack.instruments[(size_t) t] != nullptr)
                    rack.instruments[(size_t) t]->setParameter (pa.param, v);
    }
}

void RackRenderer::applyController (const RackState& rack, const RenderEvent& e) noexcept
{
    if (e.channel < 0 || e.channel >= (int) rack.instruments.size() || rack.instruments[(size_t) e.channel] == nullptr)
        return;
    auto* inst = rack.instruments[(size_t) e.channel].get();
    const float v = std::isfinite (e.velocity) ? e.velocity : 0.0f;
    const int scaled = std::clamp ((int) std::lround (v * 127.0f), 0, 127);
    std::uint8_t msg[3] {};
    int length = 0;
    const int controller = e.key;
    if (controller == 130)
    {
        msg[0] = 0xC0; msg[1] = (std::uint8_t) scaled; length = 2;
    }
    else if (controller == 129)
    {
        msg[0] = 0xD0; msg[1] = (std::uint8_t) scaled; length = 2;
    }
    else if (controller == 128)
    {
        const long h = std::lround (((double) v + 1.0) * 8192.0);
        msg[0] = 0xE0;
        if (h >= 16383)
        {
            msg[1] = 127; msg[2] = 127;
        }
        else if (h >= 1)
        {
            msg[1] = (std::uint8_t) (h & 0x7f); msg[2] = (std::uint8_t) ((h >> 7) & 0x7f);
        }
        length = 3;
    }
    else if (controller >= 0 && controller <= 127)
    {
        msg[0] = 0xB0; msg[1] = (std::uint8_t) controller; msg[2] = (std::uint8_t) scaled; length = 3;
    }
    else
    {
        return;
    }
    inst->sendMidi (msg, length);
    const bool inSong = e.channel < (int) rack.song.channels.size();
    if (controller == 128)
    {
        const float bend = std::clamp (v, -1.0f, 1.0f);
        const float range = inSong ? (float) std::max (0, (int) rack.song.channels[(size_t) e.channel].misc.pitchRange) : 2.0f;
        inst->setPitchBend (bend * range);
        if (inSong)
        {
            const auto& def = rack.song.channels[(size_t) e.channel];
            inst->setPitch (def.samplerSettings.pitch * 100.0f,
                            (def.misc.mainPitch ? rack.song.masterPitch : 0.0f) + def.misc.fineTune + inst->pitchBendCents);
        }
    }
    else if (controller <= 127)
    {
        inst->receiveControl (controller, std::clamp ((double) v, 0.0, 1.0));
    }
    if (rack.hasMidiRoutes && (size_t) e.channel < rack.directPluginTargets.size())
    {
        const int nibble = (size_t) e.channel < rack.midiOutChannel.size() ? (rack.midiOutChannel[(size_t) e.channel] & 15) : 0;
        std::uint8_t routed[3] = { (std::uint8_t) ((msg[0] & 0xF0) | nibble), msg[1], msg[2] };
        for (int t : rack.directPluginTargets[(size_t) e.channel])
            if (t >= 0 && t < (int) rack.instruments.size() && rack.instruments[(size_t) t] != nullptr)
                rack.instruments[(size_t) t]->sendMidi (routed, length);
    }
}

void RackRenderer::addMetronome (int insert, int insertCount, int n) noexcept
{
    if (metronomeLeft == nullptr || insertCount <= 0)
        return;
    const int target = (metronomeInsert > 0 && metronomeInsert < std::min (insertCount, maxInserts)) ? metronomeInsert : 0;
    if (target != insert)
        return;
    addInto (insertBuffer (insert, 0), metronomeLeft + subBlockOffset, n);
    addInto (insertBuffer (insert, 1), (metronomeRight != nullptr ? metronomeRight : metronomeLeft) + subBlockOffset, n);
}

void RackRenderer::processRack (const RackState& rack, bool playing, double positionTicks, int n, float* outLeft, float* outRight,
                                RenderTaps* taps) noexcept
{
    blockPosition = positionTicks;
    blockPlaying = playing;
    latencyBypassActive = rack.anyWhenIdle && (! playing || (audioInputs != nullptr && audioInputs->recording));
    if (latencyBypassWasActive && ! latencyBypassActive)
        for (int i = 1; i < (int) rack.pathDelayLines.size(); ++i)
            if (i < (int) rack.whenIdleInserts.size() && rack.whenIdleInserts[(size_t) i] != 0)
            {
                for (const auto& line : rack.pathDelayLines[(size_t) i])
                    if (line != nullptr)
                        line->clear();
                for (const auto& d : rack.directOutputDelays)
                    if (d.insert == i && d.line != nullptr)
                        d.line->clear();
            }
    latencyBypassWasActive = latencyBypassActive;

    ticksPerSample = tempo * 960.0 / (sampleRate * 60.0);
    const auto& song = rack.song;

    // The launcher moves first so that clips launched live drive their automations in this
    // very sub-block.
    bool launched = false;
    if (playing && song.mode == 1)
    {
        const bool launching = launchQueue != nullptr && launchQueue->active.load (std::memory_order_relaxed) != 0;
        if (! rack.startMarkerClips.empty() || launcherRunning || launching)
        {
            if (! launcherRunning)
            {
                launcherRunning = true;
                launcherClock = positionTicks;
            }
            launcher.advance (song, rack.startMarkerClips, launchQueue, launcherClock, positionTicks, n * ticksPerSample, true);
            launched = true;
        }
    }

    if (rack.hasAutomationMap)
        evaluateAutomations (rack, positionTicks + 1e-6);

    if (! playing)
        idlePosition += ticksPerSample * n;

    // In the task graph every insert's node clears its own buffer, on the thread that fills it.
    const int channelCount = rack.channelCount();
    const bool useTaskGraph = taskGraphUsable (rack, channelCount);
    const int insertCount = std::min (rack.insertCount(), maxInserts);
    for (int i = 0; i < (useTaskGraph ? std::min (insertCount, 1) : insertCount); ++i)
    {
        std::fill_n (insertBuffer (i, 0), n, 0.0f);
        std::fill_n (insertBuffer (i, 1), n, 0.0f);
    }
    renderEvents.clear();

    {
        const double songLength = (double) std::max<std::int64_t> (rack.timing.songLength, 1);
        double shown = std::max (positionTicks, 0.0);
        if (song.mode == 0)
        {
            const int p = std::clamp ((int) song.currentPattern, 0, std::max (0, (int) rack.timing.patternLength.size() - 1));
            const double len = p < (int) rack.timing.patternLength.size() ? (double) std::max<std::int64_t> (rack.timing.patternLength[(size_t) p], 1) : 1.0;
            shown = std::fmod (shown, len);
        }
        else if (! (song.loopStart < song.loopEnd))
        {
            shown = std::fmod (shown, songLength);
        }
        publishTransportState (shown, (double) song.loopStart, (double) song.loopEnd, tempo, sampleRate, playing,
                               std::max (1, (int) song.beatsPerBar));
    }

    if (playing)
    {
        if (song.mode == 1)
        {
            const bool wrap = ! (audioInputs != nullptr && audioInputs->noWrap);
            song.scheduleSongClips (positionTicks, n, ticksPerSample, renderEvents, restarted, &rack.timing, wrap, playTruncated);
            if (launched)
            {
                song.scheduleLaunchedClips (launcher, launcherClock, n, ticksPerSample, renderEvents, &rack.timing);
                launcherClock += n * ticksPerSample;
            }
        }
        else if (! song.patterns.empty())
        {
            const int p = std::clamp ((int) song.currentPattern, 0, (int) song.patterns.size() - 1);
            const auto length = p < (int) rack.timing.patternLength.size() ? rack.timing.patternLength[(size_t) p] : (std::int64_t) 1;
            schedulePatternNotes (song.patterns[(size_t) p], length, positionTicks, n, ticksPerSample, renderEvents, song.swing,
                                  &song.channels, playTruncated, -1.0);
        }
        noteTracker.filter (renderEvents, n, ticksPerSample);
    }
    if (launcherRunning && ! (playing && song.mode == 1))
    {
        launcher.advance (song, rack.startMarkerClips, launchQueue, launcherClock, positionTicks, 0.0, false);
        launcherRunning = false;
    }
    else if (! launcherRunning && launchQueue != nullptr)
    {
        LaunchCommand dropped;
        while (launchQueue->keyboard.pop (dropped))
        {
        }
    }

    routeNoteOutputs (rack);

    for (int q = 0; q < queuedLiveCount; ++q)
        renderEvents.push (queuedLiveEvents[q]);
    queuedLiveCount = 0;
    renderEvents.sort();
    if (! rack.noteEffectChannels.empty())
        runNoteEffects (rack, n);

    if (rack.hasLayers)
        expandLayers (rack);

    if (rack.hasCutGroups)
    {
        const int start = renderEvents.count;
        for (int i = 0; i < start; ++i)
        {
            const auto ev = renderEvents.events[i];
            if (ev.kind != 0 || ev.channel < 0 || ev.channel >= (int) rack.cutTargets.size())
                continue;
            for (int target : rack.cutTargets[(size_t) ev.channel])
            {
                RenderEvent cut;
                cut.offset = ev.offset;
                cut.kind = 3;
                cut.channel = target;
                renderEvents.push (cut);
            }
        }
        renderEvents.sort();
    }

    const int count = channelCount;
    if (useTaskGraph)
    {
        runTaskGraph (rack, count, n, taps);
    }
    else
    {
        RackRenderJobs::Context ctx { this, &rack, n, count, nullptr, taps };
        if (splitsWork (rack))
        {
            if (rack.audioThreadChannels.empty())
            {
                pool->run (count, &ctx, RackRenderJobs::channelJob);
            }
            else
            {
                ctx.list = &rack.workerChannels;
                pool->run ((int) rack.workerChannels.size(), &ctx, RackRenderJobs::workerChannelJob);
                for (int k : rack.audioThreadChannels)
                    if (k < count)
                        renderChannelTimed (rack, k, n);
            }
        }
        else
        {
            for (int ch = 0; ch < count; ++ch)
                renderChannelTimed (rack, ch, n);
        }

        for (int ch = 0; ch < count; ++ch)
            sumChannelInto (rack, ch, n);
        if (audioInputs != nullptr && audioInputs->inputCount > 0)
            for (int p = 0; p < insertCount; ++p)
                addInsertInput (rack, p, n);
        if (insertCount > 0)
            addMetronome ((metronomeInsert > 0 && metronomeInsert < std::min (insertCount, maxInserts)) ? (int) metronomeInsert : 0, insertCount, n);

        for (int i = 0; i < maxInserts; ++i)
            insertRendered[(size_t) i].store (0, std::memory_order_relaxed);
        std::fill (std::begin (sendBufferUsed), std::end (sendBufferUsed), (std::uint8_t) 0);
        for (size_t d = 0; d < rack.stages.size(); ++d)
        {
            const auto& workers = rack.workerInsertsByStage[d];
            if (splitsWork (rack) && workers.size() >= 2)
            {
                ctx.list = &workers;
                pool->run ((int) workers.size(), &ctx, RackRenderJobs::stageInsertJob);
            }
            else
            {
                for (int a : workers)
                    processInsert (rack, a, n, taps);
            }
            for (int a : rack.audioThreadInsertsByStage[d])
                processInsert (rack, a, n, taps);
        }
    }

    // Master, always on this thread.
    if (insertCount > 0)
    {
        addIncomingRoutes (rack, 0, n);
        runEffectChain (rack, 0, n);
        const auto& master = rack.song.mixer[0];
        applyInsertEq (master, 0, rack.song.cleanMixer, insertBuffer (0, 0), insertBuffer (0, 1), n);
        GainMatrix target { 0, 0, 0, 0 };
        if (! master.muted)
            computeTargetMatrix (rack, 0, target);
        auto& current = gainSmoothing[0];
        rampGains (current, insertBuffer (0, 0), insertBuffer (0, 1), outLeft, outRight, n, target);
    }
    else
    {
        std::fill_n (outLeft, n, 0.0f);
        std::fill_n (outRight, n, 0.0f);
    }

    if (taps != nullptr)
    {
        raiseAtomic (taps->peaks[0][0], peakOf (outLeft, n));
        raiseAtomic (taps->peaks[0][1], peakOf (outRight, n));
        if (taps->captures != nullptr)
            for (int r = 0; r < RenderTaps::numCaptures; ++r)
                if (taps->captures[r].source.load (std::memory_order_relaxed) == 0 && (r < 2 || playing))
                    writeCapture (&taps->captures[r], outLeft, outRight, n);
    }

    if (directOutputs != nullptr && directOutputs->enabled && ! rack.directOutputDelays.empty())
    {
        for (const auto& d : rack.directOutputDelays)
        {
            const int k = d.output;
            if (k < 0 || k > 63 || subBlockOffset < 0 || subBlockOffset + n > DirectOutputBlock::capacity)
                continue;
            const bool rendered = insertRendered[(size_t) d.insert].load (std::memory_order_relaxed) != 0;
            const float* l = rendered ? insertBuffer (d.insert, 0) : nullptr;
            const float* r = rendered ? insertBuffer (d.insert, 1) : nullptr;
            const bool bypass = latencyBypassActive && d.insert < (int) rack.whenIdleInserts.size() && rack.whenIdleInserts[(size_t) d.insert] != 0;
            if (d.line != nullptr && ! bypass)
            {
                float* sl = mixScratch.data();
                float* sr = mixScratch.data() + maxBlockSize;
                if (l != nullptr)
                {
                    std::copy_n (l, n, sl);
                    std::copy_n (r, n, sr);
                }
                else
                {
                    std::fill_n (sl, n, 0.0f);
                    std::fill_n (sr, n, 0.0f);
                }
                d.line->delayInPlace (sl, sr, n);
                l = sl;
                r = sr;
            }
            if (l == nullptr)
                continue;
            float* out = directOutputs->outputs[k] + subBlockOffset;
            directOutputs->writtenMask |= (std::uint64_t) 1 << k;
            switch (d.mode)
            {
                case 0:
                    addInto (out, l, n);
                    if (k <= 62)
                    {
                        addInto (directOutputs->outputs[k + 1] + subBlockOffset, r, n);
                        directOutputs->writtenMask |= (std::uint64_t) 1 << (k + 1);
                    }
                    break;
                case 1:
                    for (int i = 0; i < n; ++i)
                        out[i] += (l[i] + r[i]) * 0.5f;
                    break;
                case 2: addInto (out, l, n); break;
                default: addInto (out, r, n); break;
            }
        }
    }
}

double RackRenderer::nextLanePointDistance (const RackState& rack, double position) const noexcept
{
    const auto& song = rack.song;
    double best = 1e300;
    const auto nextPointAfter = [] (const PatternEvents& lane, double local, double limit)
    {
        for (const auto& pt : lane.points)
            if ((double) pt.tick > local + 1e-9)
                return (double) pt.tick < limit ? (double) pt.tick - local : 1e300;
        return 1e300;
    };
    const double x = std::max (position, 0.0);
    if (song.mode == 0)
    {
        const int pi = song.currentPattern;
        if (pi < 0 || pi >= (int) song.patterns.size())
            return best;
        const double length = (double) std::max<std::int64_t> (song.patterns[(size_t) pi].lengthTicks (song.beatsPerBar), 1);
        const double q = std::fmod (x, length);
        for (const auto& lane : rack.laneAutomations)
            if (lane.pattern == pi)
            {
                const auto& events = song.patterns[(size_t) pi].events[(size_t) lane.lane];
                best = std::min (best, nextPointAfter (events, q, length));
                if (! events.points.empty())
                    best = std::min (best, length - q + (double) events.points.front().tick);
            }
        return best;
    }
    const double p = std::fmod (x, (double) std::max<std::int64_t> (rack.timing.songLength, 1));
    for (const auto& lane : rack.laneAutomations)
        for (int ci : rack.patternClips[(size_t) lane.pattern])
        {
            const auto& c = song.playlist[(size_t) ci];
            if ((double) c.start > p)
                break;
            if (p >= (double) (c.start + c.length))
                continue;
            const double local = (double) c.offset + (p - (double) c.start);
            const double limit = (double) (c.offset + c.length);
            best = std::min (best, nextPointAfter (song.patterns[(size_t) lane.pattern].events[(size_t) lane.lane], local, limit));
        }
    return best;
}

void RackRenderer::expandLayers (const RackState& rack) noexcept
{
    const auto& channels = rack.song.channels;
    const int start = renderEvents.count;
    bool added = false;
    layer::ChildGain picks[64];
    for (int i = 0; i < start; ++i)
    {
        const RenderEvent e = renderEvents.events[(size_t) i];
        if (e.channel < 0 || e.channel >= (int) channels.size() || e.channel >= maxChannels)
            continue;
        const auto& def = channels[(size_t) e.channel];
        if (def.instrument != 43 || def.layer.children.empty())
            continue;
        RenderEvent copy = e;
        copy.pan = std::clamp (def.pan + e.pan, -1.0f, 1.0f);
        copy.finePitch = e.finePitch + def.pitchOffsetCents();
        const bool oneChild = def.layer.random || def.layer.sequential;
        const int key = std::clamp (e.key, 0, 127);
        auto& remembered = keyVoiceTable[(size_t) e.channel * 128 + (size_t) key];
        const auto sendTo = [&] (int child, float scale)
        {
            auto c = copy;
            c.channel = child;
            c.velocityScale = copy.velocityScale * scale;
            renderEvents.push (c);
            added = true;
        };
        if (e.kind == RenderEvent::noteOn)
        {
            if (def.muted)
                continue;
            const int count = layer::pickChildren (e.channel, e.key, channels, layerRandom[(size_t) e.channel], layerCounter[(size_t) e.channel], picks, 64);
            const float level = def.volumeGain();
            for (int k = 0; k < count; ++k)
                sendTo (picks[k].channel, level * picks[k].gain);
            if (oneChild)
                remembered = count > 0 ? (std::uint16_t) picks[0].channel : (std::uint16_t) 0xFFFF;
        }
        else if (e.kind == RenderEvent::noteOff && oneChild)
        {
            if (remembered != 0xFFFF)
            {
                sendTo (remembered, 1.0f);
                remembered = 0xFFFF;
            }
        }
        else if (e.kind == RenderEvent::noteOff || e.kind == RenderEvent::slide || e.kind == RenderEvent::releaseAll)
        {
            for (int child : def.layer.children)
                if (child >= 0 && child < (int) channels.size() && child != e.channel && channels[(size_t) child].instrument != 43)
                    sendTo (child, 1.0f);
        }
    }
    if (added)
        renderEvents.sort();
}

void RackRenderer::routeNoteOutputs (const RackState& rack) noexcept
{
    const int instrumentCount = (int) rack.instruments.size();
    if (rack.hasPluginPortRoutes)
    {
        PluginMidiEvent notes[128];
        for (int ch = 0; ch < (int) rack.pluginPortTargets.size() && ch < instrumentCount; ++ch)
        {
            const auto& listeners = rack.pluginPortTargets[(size_t) ch];
            if (listeners.empty() || rack.instruments[(size_t) ch] == nullptr)
                continue;
            const int count = std::clamp (rack.instruments[(size_t) ch]->readPluginMidiOut (notes, 128), 0, 128);
            for (int i = 0; i < count; ++i)
                for (int target : listeners)
                {
                    RenderEvent e;
                    e.kind = notes[i].velocity > 0.0f ? 0 : 1;
                    e.channel = target;
                    e.key = (int) notes[i].key;
                    e.velocity = std::max (notes[i].velocity, 0.0f);
                    renderEvents.push (e);
                }
        }
        renderEvents.sort();
    }

    bool added = false;
    NoteOutEvent outs[128];
    for (const auto* list : { &rack.patcherMidiChannels, &rack.noteEffectChannels })
        for (int ch : *list)
        {
            if (ch < 0 || ch >= instrumentCount || rack.instruments[(size_t) ch] == nullptr)
                continue;
            const int count = std::clamp (rack.instruments[(size_t) ch]->readNoteOutput (outs, 128), 0, 128);
            for (int i = 0; i < count; ++i)
            {
                RenderEvent e;
                e.kind = outs[i].property >= 0 ? voiceChangeEvent : (outs[i].velocity > 0.0f ? 0 : 1);
                e.channel = ch;
                e.key = outs[i].key;
                e.velocity = std::max (outs[i].velocity, 0.0f);
                e.auxIndex = (std::uint8_t) std::max (outs[i].property, 0);
                e.pitch = outs[i].velocity;
                e.modX = outs[i].modX;
                e.modY = outs[i].modY;
                e.releaseVelocity = outs[i].releaseVelocity;
                e.midiChannel = (std::uint8_t) (outs[i].midiChannel & 15);
                e.pan = outs[i].pan;
                e.finePitch = outs[i].pitchCents;
                e.node = (std::int16_t) std::clamp (outs[i].port, 0, 255);
                renderEvents.push (e);
                added = true;
            }
        }
    if (added)
        renderEvents.sort();

    if (rack.hasMidiRoutes)
    {
        std::int32_t packed[525];
        for (int ch : rack.midiOutChannels)
        {
            if (ch < 0 || ch >= instrumentCount || rack.instruments[(size_t) ch] == nullptr || (size_t) ch >= rack.directPluginTargets.size())
                continue;
            const auto& targets = rack.directPluginTargets[(size_t) ch];
            const int count = std::clamp (rack.instruments[(size_t) ch]->readMidiOut (packed, 525), 0, 525);
            for (int i = 0; i < count; ++i)
            {
                const auto m = (std::uint32_t) packed[i];
                const std::uint8_t bytes[3] = { (std::uint8_t) (m & 0xff), (std::uint8_t) ((m >> 8) & 0x7f), (std::uint8_t) ((m >> 16) & 0x7f) };
                const int length = (bytes[0] & 0xE0) == 0xC0 ? 2 : 3;
                for (int t : targets)
                    if (t >= 0 && t < instrumentCount && rack.instruments[(size_t) t] != nullptr)
                        rack.instruments[(size_t) t]->sendMidi (bytes, length);
            }
        }
    }
}

void RackRenderer::sumChannelInto (const RackState& rack, int ch, int n) noexcept
{
    if (channelSilent[(size_t) ch])
        return;
    const int insertCount = std::min (rack.insertCount(), maxInserts);
    if (insertCount <= 0)
        return;
    const int target = std::clamp ((int) rack.song.channels[(size_t) ch].mixer, 0, insertCount - 1);
    addInto (insertBuffer (target, 0), channelBuffer (ch, 0), n);
    addInto (insertBuffer (target, 1), channelBuffer (ch, 1), n);
    auto* inst = rack.instruments[(size_t) ch].get();
    if (inst == nullptr)
        return;
    for (int i = 0, e = inst->extraOutputCount(); i < e; ++i)
    {
        const int t = inst->extraOutputTarget (i);
        const float* l = inst->extraOutputBuffer (i, 0);
        const float* r = inst->extraOutputBuffer (i, 1);
        if (t >= 0 && t < insertCount && l != nullptr && r != nullptr)
        {
            addInto (insertBuffer (t, 0), l, n);
            addInto (insertBuffer (t, 1), r, n);
        }
    }
}

bool RackRenderer::taskGraphUsable (const RackState& rack, int channelCount) const noexcept
{
    static const bool enabled = []
    {
        const char* v = std::getenv ("KELV_TASKGRAPH");
        return v == nullptr || std::atoi (v) != 0;
    }();
    if (! enabled || ! rack.taskGraphReady || ! splitsWork (rack) || rack.channelNodeCount != channelCount)
        return false;
    const int nodes = rack.channelNodeCount + std::max (rack.insertCount(), 1) - 1;
    if (nodes < 1 || nodes > maxNodes || (int) rack.inDegree.size() != nodes)
        return false;
    for (int ch = 0; ch < rack.channelNodeCount; ++ch)
        if (rack.instruments[(size_t) ch] != nullptr && rack.instruments[(size_t) ch]->extraOutputCount() > 0)
            return false;
    return true;
}

void RackRenderer::runTaskGraph (const RackState& rack, int channelCount, int n, RenderTaps* taps) noexcept
{
    const int nodes = rack.channelNodeCount + std::max (rack.insertCount(), 1) - 1;

    for (int i = 0; i < maxInserts; ++i)
        insertRendered[(size_t) i].store (0, std::memory_order_relaxed);
    std::fill (std::begin (sendBufferUsed), std::end (sendBufferUsed), (std::uint8_t) 0);
    for (int i = 0; i < nodes; ++i)
    {
        pendingCounts[(size_t) i].store (rack.inDegree[(size_t) i], std::memory_order_relaxed);
        readyQueue[(size_t) i].store (0, std::memory_order_relaxed);
    }
    int q = 0;
    for (int r : rack.rootNodes)
        readyQueue[(size_t) q++].store (r + 1, std::memory_order_relaxed);
    readyCount.store (q, std::memory_order_relaxed);
    nodesDone.store (0, std::memory_order_relaxed);
    nextTicket.store (0, std::memory_order_release);

    // No more runners than the graph can keep busy: idle ones would only spin.
    const int runners = std::clamp ((int) rack.taskGraphWidth, 1, std::min (nodes, pool->getNumThreads() + 1));
    RackRenderJobs::Context ctx { this, &rack, n, channelCount, nullptr, taps, nodes };
    pool->run (runners, &ctx, RackRenderJobs::taskRunnerJob);

    if (rack.insertCount() > 0)
    {
        for (int ch : rack.channelsOfInsert[0])
            if (ch < rack.channelNodeCount && ! channelSilent[(size_t) ch])
            {
                addInto (insertBuffer (0, 0), channelBuffer (ch, 0), n);
                addInto (insertBuffer (0, 1), channelBuffer (ch, 1), n);
            }
        addInsertInput (rack, 0, n);
        addMetronome (0, rack.insertCount(), n);
    }
}

void RackRenderer::renderChannelTimed (const RackState& rack, int ch, int n) noexcept
{
    if (! meters->timingOn() || ch >= maxChannels)
    {
        renderChannel (rack, ch, n);
        return;
    }
    const auto t0 = nowNs();
    renderChannel (rack, ch, n);
    meters->channelTime[(size_t) ch].fetch_add (nowNs() - t0, std::memory_order_relaxed);
}

void RackRenderer::renderChannel (const RackState& rack, int ch, int n) noexcept
{
    const auto t0 = statsEnabled ? nowNs() : 0;
    const auto& def = rack.song.channels[(size_t) ch];
    auto* inst = rack.instruments[(size_t) ch].get();
    float volume = def.volume, pan = def.pan;
    if (rack.liveLevels != nullptr && (size_t) ch < rack.liveLevels->channelVolume.size())
    {
        volume = rack.liveLevels->channelVolume[(size_t) ch];
        pan = rack.liveLevels->channelPan[(size_t) ch];
    }
    automateLevel (rack, rack.channelVolumeAutomation, rack.channelPanAutomation, ch, volume, pan);
    const float gain = powerCurve11 (volume);
    const float theta = (std::clamp (pan, -1.0f, 1.0f) + 1.0f) * pi / 4.0f;
    const float gainLeft = std::cos (theta) * gain * sqrt2;
    const float gainRight = std::sin (theta) * gain * sqrt2;

    if (inst == nullptr)
    {
        channelSilent[(size_t) ch] = 1;
        return;
    }
    inst->setTransportPosition (blockPosition);
    inst->beginBlock (n);
    if (def.instrument == 41)
        inst->attachRack (audioInputs, directOutputs != nullptr && directOutputs->enabled ? directOutputs : nullptr, subBlockOffset);
    const float fine = (def.misc.mainPitch ? rack.song.masterPitch : 0.0f) + def.misc.fineTune + inst->pitchBendCents;
    inst->setPitch (def.samplerSettings.pitch * 100.0f, fine);

    const auto* delay = (size_t) ch < rack.channelDelayLines.size() ? rack.channelDelayLines[(size_t) ch].get() : nullptr;
    const std::vector<std::int32_t>* sources = (size_t) ch < rack.midiSources.size() ? &rack.midiSources[(size_t) ch] : nullptr;
    const auto isSource = [sources] (int c)
    {
        if (sources != nullptr)
            for (int x : *sources)
                if (x == c)
                    return true;
        return false;
    };
    auto* arp = (size_t) ch < rack.arpeggiators.size() ? rack.arpeggiators[(size_t) ch].get() : nullptr;
    auto* echo = (size_t) ch < rack.noteEchoes.size() ? rack.noteEchoes[(size_t) ch].get() : nullptr;
    // Held arpeggio keys and pending echoes make notes of their own in later blocks: a channel
    // that holds them is not silent even while its voices are.
    const bool notesPending = (arp != nullptr && (arp->heldCount > 0 || arp->soundingKey >= 0 || arp->noteOffAt >= 0.0))
                              || (echo != nullptr && echo->state.pendingCount > 0);
    if (delay == nullptr && ! notesPending && inst->isSilent())
    {
        bool hasEvent = false;
        for (int i = 0; i < renderEvents.count && ! hasEvent; ++i)
            hasEvent = renderEvents.events[(size_t) i].channel == ch || isSource (renderEvents.events[(size_t) i].channel);
        if (! hasEvent)
        {
            channelSilent[(size_t) ch] = 1;
            return;
        }
    }
    channelSilent[(size_t) ch] = 0;
    float* left = channelBuffer (ch, 0);
    float* right = channelBuffer (ch, 1);
    std::fill_n (left, n, 0.0f);
    std::fill_n (right, n, 0.0f);

    auto& held = heldLists[(size_t) ch];
    auto& mono = monoStates[(size_t) ch];

    NoteFlags flags = noteFlagsOf (def, *inst);
    flags.arpOn = def.arp.direction != 0;
    flags.echoOn = def.misc.echo.feed > 0.0f;
    const float glideSamples = glideSamplesOf (flags.portaTime, ticksPerSample);
    const int transpose = (def.misc.addToKey && def.instrument != 5) ? 60 - def.misc.rootNote : 0;
    auto& context = threadRenderContext();

    // Event source: the sub-block's list, or what the arpeggiator and note echo made of this
    // channel's events.
    const RenderEvent* events = renderEvents.events.data();
    int eventCount = renderEvents.count;
    const float* echoFactors = nullptr;
    const double eventPosition = blockPlaying ? blockPosition : idlePosition;
    if (arp != nullptr)
    {
        int count = 0;
        for (int i = 0; i < renderEvents.count && count < Arpeggiator::maxEvents; ++i)
            if (renderEvents.events[(size_t) i].channel == ch)
                arp->input[(size_t) count++] = renderEvents.events[(size_t) i];
        int outCount = 0;
        arp->process (ch, arp->input.data(), count, eventPosition, ticksPerSample, n, def.arp, arp->output.data(), outCount);
        outCount = std::clamp (outCount, 0, Arpeggiator::maxEvents);
        if (echo == nullptr)
            for (int i = 0; i < outCount; ++i)
                if (arp->output[(size_t) i].kind == RenderEvent::noteOff)
                    arp->output[(size_t) i].kind = RenderEvent::releaseAll;
        events = arp->output.data();
        eventCount = outCount;
    }
    if (echo != nullptr)
    {
        int count = 0;
        for (int i = 0; i < eventCount && count < EchoState::maxOutput; ++i)
            if (events[i].channel == ch)
                echo->input[(size_t) count++] = events[i];
        int outCount = 0;
        processNoteEcho (echo->state, ch, echo->input.data(), count, eventPosition, ticksPerSample, n, def.misc.echo, echo->output.data(),
                         echo->factors.data(), outCount);
        events = echo->output.data();
        eventCount = std::clamp (outCount, 0, EchoState::maxOutput);
        echoFactors = echo->factors.data();
    }

    int pos = 0;
    for (int i = 0; i < eventCount; ++i)
    {
        const auto& e = events[i];
        const bool own = e.channel == ch && e.node < 0 && e.kind != 5;
        const bool routed = ! own && e.channel != ch && e.node != -2
                            && (e.kind == 0 || e.kind == 1 || (e.kind == voiceChangeEvent && e.node >= 0)) && isSource (e.channel);
        if (! own && ! routed)
            continue;
        const int at = std::clamp (e.offset, 0, n);
        if (at > pos)
        {
            inst->render (left + pos, right + pos, at - pos, gainLeft, gainRight);
            pos = at;
        }
        if (routed)
        {
            const int src = e.channel;
            const bool keepChannel = (size_t) src < rack.keepsNoteChannel.size() && rack.keepsNoteChannel[(size_t) src] != 0;
            for (const auto& route : rack.midiRoutesInto[(size_t) ch])
            {
                if (route.channel != src)
                    continue;
                if (e.node >= 0 ? route.port != e.node : route.generated)
                    continue;
                const int mc = (keepChannel || e.node >= 0) ? e.midiChannel : route.midiChannel;
                if (e.kind == voiceChangeEvent)
                    inst->setNotePropertyPort (route.port, e.key, e.auxIndex, e.pitch, mc);
                else if (e.kind == 1)
                {
                    inst->noteOffPort (route.port, e.key, mc);
                }
                else if (! def.muted && ! rack.song.channels[(size_t) src].muted)
                {
                    inst->noteOnPort (route.port, e.key, e.velocity, mc);
                }
            }
            continue;
        }
        // Audio-clip voices use keys from 128 up, so a clip never shares a voice with a note:
        // they bypass transposition, key state, mono and polyphony and go straight to the
        // instrument with the clip's own values.
        if (e.key > 127 && (e.kind == 0 || e.kind == 1))
        {
            if (e.kind == 1)
            {
                inst->setReleaseVelocity (e.releaseVelocity);
                inst->noteOff (e.key);
            }
            else if (! def.muted)
            {
                inst->setNextNote (e.pan, e.finePitch, false);
                inst->setNextNoteMod (e.modX, e.modY);
                inst->setNextNoteChannel (e.midiChannel);
                sendClipValues (*inst, e);
                inst->noteOnWith (e.key, e.velocity, e.startSeconds);
            }
            continue;
        }
        const int key = std::clamp (e.key + transpose, 0, 127);
        switch (e.kind)
        {
            case 3:
                inst->releaseAll();
                keysDown[(size_t) ch] = {};
                held.count = 0;
                mono.reset();
                break;
            case 2:
                inst->slideTo (key, e.finePitch + fine, e.slideSamples);
                break;
            case 0:
            {
                if (e.key < 0 || e.key > 127)
                    break;
                keysDown[(size_t) ch].add (key);
                keysStruck[(size_t) ch].add (key);
                if ((def.instrument != 6 && (key < def.keyRegionLow || key > def.keyRegionHigh)) || def.muted)
                    break;
                const float pitch = e.finePitch + (def.instrument != 6 ? fine : 0.0f);
                Schedule sched;
                if (e.noGlide == 0)
                    sched = scheduleNote (mono, flags, key, pitch, e.porta != 0, e.midiChannel);
                if (! admitNote (*inst, sched, held, def, flags.mono, key, pitch, glideSamples))
                    break;
                const bool tracksPan = def.misc.keyTracking.pan != 0.0f || def.misc.velocityTracking.pan != 0.0f;
                const bool tracksMod = def.misc.keyTracking.modX != 0.0f || def.misc.keyTracking.modY != 0.0f
                                       || def.misc.velocityTracking.modX != 0.0f || def.misc.velocityTracking.modY != 0.0f;
                const float notePan = tracksPan ? trackedPan (def.misc, key, e.velocity, e.pan) : e.pan;
                inst->setNextNote (notePan, pitch + (sched.glide ? sched.glideFrom : 0.0f), e.porta != 0);
                context.glideCents = sched.glide ? sched.glideFrom : 0.0f;
                context.glideSamples = sched.glide ? glideSamples : 0.0f;
                context.glideTaken = 0;
                if (tracksMod)
                {
                    const auto mod = trackedMod (def.misc, key, e.velocity, e.modX, e.modY);
                    inst->setNextNoteMod (mod.first, mod.second);
                }
                else
                {
                    inst->setNextNoteMod (e.modX, e.modY);
                }
                inst->setNextNoteChannel (e.midiChannel);
                float velocity = e.velocity;
                const float noteScale = e.velocityScale * (echoFactors != nullptr ? echoFactors[i] : 1.0f);
                sendClipValues (*inst, e);
                if (noteScale != 1.0f && ! inst->setNextNoteGain (noteScale))
                    velocity *= noteScale;
                inst->noteOnWith (key, velocity, e.startSeconds);
                context.glideCents = 0.0f;
                context.glideSamples = 0.0f;
                break;
            }
            case 1:
            {
                inst->setReleaseVelocity (e.releaseVelocity);
                if (e.key < 0 || e.key > 127)
                    break;
                const int release = e.noGlide == 0 ? monoNoteOff (mono, flags, *inst, key, e.midiChannel, glideSamples) : key;
                if (release < 0)
                {
                    keysDown[(size_t) ch].remove (key);
                    break;
                }
                inst->noteOff (release);
                held.remove (release);
                keysDown[(size_t) ch].remove (key);
                break;
            }
            default:
                break;
        }
    }
    if (pos < n)
        inst->render (left + pos, right + pos, n - pos, gainLeft, gainRight);

    if (delay != nullptr)
        rack.channelDelayLines[(size_t) ch]->delayInPlace (left, right, n);

    if (statsEnabled && loadStats != nullptr && ch < RenderLoadStats::maxChannels)
    {
        const auto dt = nowNs() - t0;
        loadStats->channelTime[(size_t) ch].fetch_add (dt, std::memory_order_relaxed);
        raiseMax (loadStats->channelMax[(size_t) ch], dt);
    }
}

void RackRenderer::computeTargetMatrix (const RackState& rack, int insert, GainMatrix& target) const noexcept
{
    const auto& ins = rack.song.mixer[(size_t) insert];
    float volume = ins.volume, pan = ins.pan, stereo = ins.stereo;
    if (rack.liveLevels != nullptr && (size_t) insert < rack.liveLevels->insertVolume.size())
    {
        volume = rack.liveLevels->insertVolume[(size_t) insert];
        pan = rack.liveLevels->insertPan[(size_t) insert];
        stereo = rack.liveLevels->insertStereo[(size_t) insert];
    }
    automateLevel (rack, rack.insertVolumeAutomation, rack.insertPanAutomation, insert, volume, pan);
    insertGainMatrix (target, { ins.invertPhase, ins.swapChannels }, volume, pan, rack.song.panLaw != 0, stereo);
}

void RackRenderer::addIncomingRoutes (const RackState& rack, int a, int n) noexcept
{
    if ((size_t) a >= rack.incomingRoutes.size())
        return;
    float* outL = insertBuffer (a, 0);
    float* outR = insertBuffer (a, 1);
    for (const auto& route : rack.incomingRoutes[(size_t) a])
    {
        const float gain = route.automation >= 0 && ! std::isnan (automationValues[(size_t) route.automation])
                               ? faderToGain (automationValues[(size_t) route.automation])
                               : route.level;
        const float* srcL = nullptr;
        const float* srcR = nullptr;
        bool hasAudio = false;
        if (route.slotSend >= 0 && route.slotSend < maxSlotSends)
        {
            srcL = slotSendBuffer (route.slotSend, 0);
            srcR = slotSendBuffer (route.slotSend, 1);
            hasAudio = sendBufferUsed[route.slotSend] != 0;
        }
        else if (route.source >= 0 && route.source < maxInserts)
        {
            srcL = insertBuffer (route.source, 0);
            srcR = insertBuffer (route.source, 1);
            hasAudio = insertRendered[(size_t) route.source].load (std::memory_order_acquire) != 0;
        }
        DelayLine* line = nullptr;
        if ((size_t) route.source < rack.pathDelayLines.size() && (size_t) route.path < rack.pathDelayLines[(size_t) route.source].size())
            line = rack.pathDelayLines[(size_t) route.source][(size_t) route.path].get();
        const bool bypass = latencyBypassActive && (size_t) route.source < rack.whenIdleInserts.size()
                            && rack.whenIdleInserts[(size_t) route.source] != 0;
        if (line != nullptr && ! bypass)
        {
            line->process (hasAudio ? srcL : nullptr, hasAudio ? srcR : nullptr, gain, outL, outR, n);
        }
        else if (hasAudio)
        {
            for (int i = 0; i < n; ++i)
            {
                outL[i] += srcL[i] * gain;
                outR[i] += srcR[i] * gain;
            }
        }
    }
}

void RackRenderer::writeTaps (int a, int point, const float* left, const float* right, int n) noexcept
{
    if (audioInputs == nullptr || ! audioInputs->tapsActive || subBlockOffset < 0 || subBlockOffset + n > InsertTap::capacity)
        return;
    for (auto& tap : audioInputs->taps)
        if (tap.insert == a && tap.point == point)
        {
            std::copy_n (left, n, tap.left + subBlockOffset);
            std::copy_n (right, n, tap.right + subBlockOffset);
        }
}

void RackRenderer::addInsertInput (const RackState& rack, int p, int n) noexcept
{
    if (audioInputs == nullptr || audioInputs->inputCount <= 0 || p < 0 || p >= maxInserts || p >= rack.insertCount())
        return;
    const auto& ins = rack.song.mixer[(size_t) p];
    const int c = ins.inputChannel;
    if (c < 0 || c >= audioInputs->inputCount || c >= AudioInputBlock::maxInputs || audioInputs->inputs[c] == nullptr)
        return;
    const float* left = audioInputs->inputs[c] + subBlockOffset;
    const float* right = left;
    if (ins.inputStereo && c + 1 < audioInputs->inputCount && audioInputs->inputs[c + 1] != nullptr)
        right = audioInputs->inputs[c + 1] + subBlockOffset;
    raiseAtomic (audioInputs->inputPeaks[p][0], peakOf (left, n));
    raiseAtomic (audioInputs->inputPeaks[p][1], peakOf (right, n));
    const bool armed = audioInputs->armed[p] != 0;
    const int mode = ins.monitor;
    const bool listen = (p == 0 && mode != 0) || mode == 3 || (mode == 2 && armed && (audioInputs->recording || ! blockPlaying))
                        || (mode == 1 && armed);
    if (! listen)
        return;
    addInto (insertBuffer (p, 0), left, n);
    addInto (insertBuffer (p, 1), right, n);
}

void RackRenderer::processInsert (const RackState& rack, int a, int n, RenderTaps* taps) noexcept
{
    if (a <= 0 || a >= maxInserts || a >= rack.insertCount())
        return;
    addIncomingRoutes (rack, a, n);
    const auto& ins = rack.song.mixer[(size_t) a];

    bool tapPoint[6] {};
    bool anyTap = false;
    if (audioInputs != nullptr && audioInputs->tapsActive)
        for (const auto& tap : audioInputs->taps)
            if (tap.insert == a && tap.point >= 1 && tap.point <= 5)
                anyTap = tapPoint[tap.point] = true;

    const bool off = ins.muted || ((size_t) a < rack.audibleInserts.size() && ! rack.audibleInserts[(size_t) a]);
    GainMatrix faded { 0, 0, 0, 0 };
    if (tapPoint[4] || ! off)
        computeTargetMatrix (rack, a, faded);
    const GainMatrix target = off ? GainMatrix { 0, 0, 0, 0 } : faded;
    auto& current = gainSmoothing[(size_t) a];
    const GainMatrix zero { 0, 0, 0, 0 };
    if (off && (! current.isSet() || current == zero) && ! anyTap)
    {
        current = target;
        return;
    }
    float* left = insertBuffer (a, 0);
    float* right = insertBuffer (a, 1);
    if (tapPoint[1])
        writeTaps (a, 1, left, right, n);
    const bool noEq = rack.song.cleanMixer || (ins.eq[0] == 0.0f && ins.eq[1] == 0.0f && ins.eq[2] == 0.0f);
    if (ins.effects.empty() && noEq)
    {
        bool silent = true;
        for (int i = 0; i < n && silent; ++i)
            silent = left[i] == 0.0f && right[i] == 0.0f;
        if (silent)
        {
            insertEqStates[(size_t) a].valid = false;
            current = target;
            return;
        }
    }
    runEffectChain (rack, a, n);
    if (tapPoint[2])
        writeTaps (a, 2, left, right, n);
    applyInsertEq (ins, a, rack.song.cleanMixer, left, right, n);
    if (tapPoint[3])
        writeTaps (a, 3, left, right, n);
    if (tapPoint[4] && subBlockOffset >= 0 && subBlockOffset + n <= InsertTap::capacity)
        for (auto& tap : audioInputs->taps)
            if (tap.insert == a && tap.point == 4)
                rampGains (tapSmoothing[(size_t) a], left, right, tap.left + subBlockOffset, tap.right + subBlockOffset, n, faded);
    rampGains (current, left, right, left, right, n, target);
    if (tapPoint[5])
        writeTaps (a, 5, left, right, n);
    insertRendered[(size_t) a].store (1, std::memory_order_release);
    if (taps != nullptr)
    {
        raiseAtomic (taps->peaks[a][0], peakOf (left, n));
        raiseAtomic (taps->peaks[a][1], peakOf (right, n));
        if (taps->captures != nullptr && taps->captures[0].source.load (std::memory_order_relaxed) == a)
            writeCapture (&taps->captures[0], left, right, n);
    }
}

void RackRenderer::runEffectChain (const RackState& rack, int a, int n) noexcept
{
    if ((size_t) a >= rack.effects.size())
        return;
    const auto& ins = rack.song.mixer[(size_t) a];
    const auto& objects = rack.effects[(size_t) a];
    float* left = insertBuffer (a, 0);
    float* right = insertBuffer (a, 1);
    float* dryL = insertScratchBuffer (a, 0);
    float* dryR = insertScratchBuffer (a, 1);
    int inputState = -1;
    float params[EffectSlot::numParams];

    for (int s = 0; s < (int) objects.size() && s < (int) ins.effects.size(); ++s)
    {
        const auto& slot = ins.effects[(size_t) s];
        auto* fx = objects[(size_t) s].get();
        const int g = a * 10 + s;
        float mix = slot.mix;
        if (rack.hasAutomationMap && (size_t) s < rack.slotMixAutomation[(size_t) a].size())
            mix = std::clamp (automatedValue (rack.slotMixAutomation[(size_t) a][(size_t) s], mix), 0.0f, 1.0f);
        const bool substitute = ! slot.substituteFor.id.empty() || slot.substituteFor.foreign.format != 0;
        if (fx == nullptr || ! slot.on || ! (mix > 0.0f) || (rack.song.substitutesBypassed && substitute))
        {
            if (isReadoutKind (slot.kind) && g < maxSlots)
                std::fill_n (meters->readouts[g], 8, 0.0f);
            continue;
        }

        if (slot.idleBypass && g < maxSlots && ! neverIdleBypassed (slot))
        {
            auto& st = slotStates[(size_t) g];
            if (st.effect != fx)
                st = { fx, 0 };
            if (inputState < 0)
                inputState = hasSignal (left, right, n) ? 1 : 0;
            if (inputState == 1)
            {
                st.silentSamples = 0;
            }
            else
            {
                const double hold = (slot.kind == 4 || slot.kind == 91) ? 4.0 : 1.0;
                if ((double) st.silentSamples >= hold * sampleRate)
                {
                    if (isReadoutKind (slot.kind))
                        std::fill_n (meters->readouts[g], 8, 0.0f);
                    continue;
                }
                st.silentSamples += n;
            }
        }

        const bool dry = mix < 0.999f && slot.kind != 106;
        if (dry)
        {
            std::copy_n (left, n, dryL);
            std::copy_n (right, n, dryR);
        }
        const bool slotTiming = meters->timingOn() && g < maxSlots;
        const auto t0 = (statsEnabled || slotTiming) ? nowNs() : 0;

        if (slot.kind == 84 || slot.kind == 91 || slot.kind == 112 || slot.kind == 114)
            for (int out = 0; out < 2; ++out)
            {
                const auto& index = rack.slotSendIndex[(size_t) a];
                const size_t at = (size_t) (s * 2 + out);
                const int k = at < index.size() ? index[at] : -1;
                if (k >= 0 && k < maxSlotSends)
                {
                    std::fill_n (slotSendBuffer (k, 0), n, 0.0f);
                    std::fill_n (slotSendBuffer (k, 1), n, 0.0f);
                    fx->setSendOutputAt (out, slotSendBuffer (k, 0), slotSendBuffer (k, 1));
                    sendBufferUsed[k] = 1;
                }
                else
                {
                    fx->setSendOutputAt (out, nullptr, nullptr);
                }
            }

        if (slot.kind == 106 || slot.kind == 91)
            fx->attachRack (audioInputs, directOutputs != nullptr && directOutputs->enabled ? directOutputs : nullptr, subBlockOffset);

        const bool metering = g < maxSlots && meters->peakMetering[g] != 0;
        if (metering)
            meters->slotPeaks[g][0] = std::max (meters->slotPeaks[g][0], std::max (peakOf (left, n), peakOf (right, n)));
        const bool probed = g == meters->probedSlot.load (std::memory_order_relaxed);
        if (probed)
        {
            const auto total = meters->probeTotal.load (std::memory_order_relaxed);
            const bool sideValid = slot.sidechain >= 0 && slot.sidechain < rack.insertCount() && slot.sidechain != a && slot.sidechain < maxInserts;
            const bool sideReady = sideValid && insertRendered[(size_t) slot.sidechain].load (std::memory_order_acquire) != 0;
            for (int i = 0; i < n; ++i)
            {
                const auto at = (total + (std::uint32_t) i) & (RenderMeters::probeSize - 1);
                meters->probeInput[at] = (left[i] + right[i]) * 0.5f;
                meters->probeSidechain[at] = sideReady ? (insertBuffer (slot.sidechain, 0)[i] + insertBuffer (slot.sidechain, 1)[i]) * 0.5f : 0.0f;
            }
            meters->sidechainPresent = sideValid ? 1 : 0;
        }

        const float* p = slot.params.data();
        if (slot.kind == 106 && mix < 0.999f)
        {
            const auto* map = rack.hasAutomationMap && (size_t) s < rack.slotParamAutomation[(size_t) a].size()
                                  ? &rack.slotParamAutomation[(size_t) a][(size_t) s]
                                  : nullptr;
            for (int i = 0; i < EffectSlot::numParams; ++i)
                params[i] = map != nullptr ? automatedValue ((*map)[(size_t) i], slot.params[(size_t) i]) : slot.params[(size_t) i];
            params[2] *= mix;
            fx->process (left, right, n, params, tempo);
        }
        else
        {
        if (rack.hasAutomationMap && slot.kind != 4 && (size_t) s < rack.slotParamAutomation[(size_t) a].size())
        {
            const auto& map = rack.slotParamAutomation[(size_t) a][(size_t) s];
            for (int i = 0; i < EffectSlot::numParams; ++i)
            {
                const int k = map[(size_t) i];
                params[i] = k < 0 ? slot.params[(size_t) i] : compensatedEffectValue (rack, k, a, s, automatedValue (k, slot.params[(size_t) i]));
            }
            p = params;
        }
        fx->setPosition (blockPosition);
        fx->setIntState (blockPlaying ? 1 : 0);
        fx->setNoteInput (keysDown.data(), maxChannels);
        const int insertCount = rack.insertCount();
        const auto sideInput = [&] (int src, bool carrier)
        {
            if (src < 0 || src >= insertCount || src == a)
                return;
            const bool ready = src < maxInserts && insertRendered[(size_t) src].load (std::memory_order_acquire) != 0;
            const float* l = ready ? insertBuffer (src, 0) : nullptr;
            const float* r = ready ? insertBuffer (src, 1) : nullptr;
            if (carrier)
                fx->setCarrier (l, r);
            else
                fx->setSidechain (l, r);
        };
        sideInput (slot.sidechain, false);
        sideInput (slot.sidechain2, true);
        fx->process (left, right, n, p, tempo);
        }

        if (slotTiming)
            meters->slotTime[(size_t) g].fetch_add (nowNs() - t0, std::memory_order_relaxed);

        float check = 0.0f;
        for (int i = 0; i < n; ++i)
            check += 0.0f * left[i] + 0.0f * right[i];
        if (check != 0.0f)
        {
            std::fill_n (left, n, 0.0f);
            std::fill_n (right, n, 0.0f);
            fx->reset();
            nonFiniteCount.fetch_add (1, std::memory_order_relaxed);
        }
        if (dry)
            for (int i = 0; i < n; ++i)
            {
                left[i] = (left[i] - dryL[i]) * mix + dryL[i];
                right[i] = (right[i] - dryR[i]) * mix + dryR[i];
            }
        if (metering)
            meters->slotPeaks[g][1] = std::max (meters->slotPeaks[g][1], std::max (peakOf (left, n), peakOf (right, n)));
        if (probed)
        {
            const auto total = meters->probeTotal.load (std::memory_order_relaxed);
            for (int i = 0; i < n; ++i)
                meters->probeOutput[(total + (std::uint32_t) i) & (RenderMeters::probeSize - 1)] = (left[i] + right[i]) * 0.5f;
            meters->probeSampleRate = sampleRate;
            meters->probeTotal.store (total + (std::uint32_t) n, std::memory_order_release);
        }
        if (isReadoutKind (slot.kind) && g < maxSlots)
            for (int r = 0; r < 8; ++r)
                meters->readouts[g][r] = fx->readout (r);
        inputState = hasSignal (left, right, n) ? 1 : 0;
        if (inputState == 1 && g < maxSlots)
            slotStates[(size_t) g].silentSamples = 0;
        if (statsEnabled && loadStats != nullptr)
        {
            const auto dt = nowNs() - t0;
            const int gi = std::min (g, RenderLoadStats::maxSlots - 1);
            loadStats->slotTime[(size_t) gi].fetch_add (dt, std::memory_order_relaxed);
            raiseMax (loadStats->slotMax[(size_t) gi], dt);
        }
    }
}

void RackRenderer::applyInsertEq (const Insert& ins, int a, bool cleanMixer, float* left, float* right, int n) noexcept
{
    auto& st = insertEqStates[(size_t) a];
    if (cleanMixer || (ins.eq[0] == 0.0f && ins.eq[1] == 0.0f && ins.eq[2] == 0.0f))
    {
        if (st.valid)
        {
            std::memset (st.state, 0, sizeof (st.state));
            std::memset (st.coeffs, 0, sizeof (st.coeffs));
            st.valid = false;
        }
        return;
    }
    if (! st.valid || st.bands != ins.eq)
    {
        for (int b = 0; b < 3; ++b)
        {
            const double gainDb = ins.eq[(size_t) b];
            if (gainDb == 0.0)
                std::memset (st.state[b], 0, sizeof (st.state[b]));
            const double f = std::min ((double) ins.eq[(size_t) (3 + b)], 0.45 * sampleRate);
            const double w = 2.0 * 3.141592653589793 * f / sampleRate;
            const double A = std::pow (10.0, gainDb / 40.0);
            const double cw = std::cos (w), sw = std::sin (w);
            const float width = ins.eq[(size_t) (6 + b)];
            double b0, b1, b2, a0, a1, a2;
            if (b == 1)
            {
                const double q = expKnob01To100 (width);
                const double alpha = sw / (2.0 * q);
                b0 = 1 + alpha * A; b1 = -2 * cw; b2 = 1 - alpha * A;
                a0 = 1 + alpha / A; a1 = -2 * cw; a2 = 1 - alpha / A;
            }
            else
            {
                const double slope = linKnob01To2 (width);
                const double alpha = sw / 2.0 * std::sqrt (std::max (0.01, (A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0));
                const double sa = 2.0 * std::sqrt (A) * alpha;
                if (b == 0)
                {
                    b0 = A * ((A + 1) - (A - 1) * cw + sa); b1 = 2 * A * ((A - 1) - (A + 1) * cw); b2 = A * ((A + 1) - (A - 1) * cw - sa);
                    a0 = (A + 1) + (A - 1) * cw + sa; a1 = -2 * ((A - 1) + (A + 1) * cw); a2 = (A + 1) + (A - 1) * cw - sa;
                }
                else
                {
                    b0 = A * ((A + 1) + (A - 1) * cw + sa); b1 = -2 * A * ((A - 1) + (A + 1) * cw); b2 = A * ((A + 1) + (A - 1) * cw - sa);
                    a0 = (A + 1) - (A - 1) * cw + sa; a1 = 2 * ((A - 1) - (A + 1) * cw); a2 = (A + 1) - (A - 1) * cw - sa;
                }
            }
            st.coeffs[b][0] = b0 / a0; st.coeffs[b][1] = b1 / a0; st.coeffs[b][2] = b2 / a0;
            st.coeffs[b][3] = a1 / a0; st.coeffs[b][4] = a2 / a0;
        }
        st.bands = ins.eq;
        st.valid = true;
    }
    for (int b = 0; b < 3; ++b)
    {
        if (ins.eq[(size_t) b] == 0.0f)
            continue;
        const auto* c = st.coeffs[b];
        float* sides[2] = { left, right };
        for (int s = 0; s < 2; ++s)
        {
            double s1 = st.state[b][s][0], s2 = st.state[b][s][1];
            float* x = sides[s];
            for (int i = 0; i < n; ++i)
            {
                const double in = x[i];
                const double y = c[0] * in + s1;
                s1 = c[1] * in - c[3] * y + s2;
                s2 = c[2] * in - c[4] * y;
                x[i] = (float) y;
            }
            st.state[b][s][0] = s1;
            st.state[b][s][1] = s2;
        }
    }
}
} // namespace kelv
