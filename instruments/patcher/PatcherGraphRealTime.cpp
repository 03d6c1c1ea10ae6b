// Audio-thread side of the patcher graph: nothing here allocates, locks or waits.
#include "instruments/patcher/PatcherGraph.h"

#include "instruments/LayerChildren.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::patcher
{
namespace
{
    void copyRange (const float* src, float* dst, int start, int count) noexcept
    {
        if (src + start != dst + start)
            std::memmove (dst + start, src + start, sizeof (float) * (size_t) count);
    }
} // namespace

void Graph::processChunked (const float* inL, const float* inR, const float* sideL, const float* sideR, float* outL, float* outR,
                            int numSamples, double tempo) noexcept
{
    const int baseOffset = rackOffset;
    for (int off = 0; off < numSamples; off += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - off);
        rackOffset = baseOffset + off;
        process (inL + off, inR + off, sideL != nullptr ? sideL + off : nullptr, sideR != nullptr ? sideR + off : nullptr, outL + off,
                 outR + off, n, tempo);
    }
    rackOffset = baseOffset;
}

void Graph::process (const float* inL, const float* inR, const float* sideL, const float* sideR, float* outL, float* outR,
                     int numSamples, double tempo) noexcept
{
    if (numSamples <= 0)
        return;
    numSamples = std::min (numSamples, chunkSize);
    takePendingValues();
    if (current == nullptr)
        return;
    chunkInL = inL;
    chunkInR = inR;
    chunkSideL = sideL;
    chunkSideR = sideR;
    segmentOutL = outL;
    segmentOutR = outR;
    chunkOffset = rackOffset;

    for (size_t i = 0; i < published.size(); ++i)
    {
        const auto& p = published[i];
        if (! std::isnan (publishedValues[i]) && p.node >= 0 && p.node < (int) nodes.size() && p.pin >= 0 && p.pin < EffectSlot::numParams)
            current->nodes[(size_t) p.node].params[(size_t) p.pin] = publishedValues[i];
    }
    applyControlLinks();

    events.clear();
    int kept = 0;
    for (int i = 0; i < pendingCount; ++i)
    {
        auto note = pendingNotes[(size_t) i];
        if (note.delay < numSamples)
            queueNote (noteSources[(size_t) note.source], -1, note.velocity > 0.0f, note.key, note.velocity, note.channel, note.delay);
        else
        {
            note.delay -= numSamples;
            pendingNotes[(size_t) kept++] = note;
        }
    }
    pendingCount = kept;
    readPluginNotes();
    if (hasNoteProcessors)
        runNoteProcessors (numSamples, tempo);

    if (events.empty())
        processSegment (0, numSamples, tempo);
    else
    {
        // Stable insertion sort: notes at the same offset keep the order they were queued in.
        for (size_t i = 1; i < events.size(); ++i)
            for (size_t j = i; j > 0 && events[j - 1].event.offset > events[j].event.offset; --j)
                std::swap (events[j - 1], events[j]);
        size_t next = 0;
        int from = 0;
        while (from < numSamples)
        {
            while (next < events.size() && events[next].event.offset <= from)
                dispatch (events[next++]);
            const int to = next < events.size() && events[next].event.offset < numSamples ? events[next].event.offset : numSamples;
            if (to > from)
                processSegment (from, to - from, tempo);
            from = to;
        }
        while (next < events.size())
            dispatch (events[next++]);
    }

    position += numSamples * tempo * 960.0 / (sampleRate * 60.0);
}

float Graph::readLinkSource (const ControlLink& link) noexcept
{
    if (link.fromNode == -3)
        return link.fromOutput < (int) current->surface.size() ? current->surface[(size_t) link.fromOutput] : 0.0f;
    const auto& src = *nodes[(size_t) link.fromNode];
    if (link.fromParam < 0)
    {
        if (src.kind == 0)
            return src.effect->readout (link.fromOutput);
        return src.instrument != nullptr ? src.instrument->readout (link.fromOutput) : 0.0f;
    }
    if (src.kind == 1)
        return src.instrument != nullptr ? src.instrument->getParameter (link.fromParam) : -1.0f;
    if (src.isPlugin)
        return src.effect->getParameter (link.fromParam);
    return current->nodes[(size_t) link.fromNode].params[(size_t) link.fromParam];
}

void Graph::applyControlLinks() noexcept
{
    for (auto& link : controlLinks)
    {
        const float raw = readLinkSource (link);
        if (std::isnan (raw) || raw < 0.0f)
            continue;
        const float v = mapThroughCurve (raw, link.curve);
        auto& dst = *nodes[(size_t) link.toNode];
        if (dst.kind == 1 || dst.isPlugin)
        {
            if (dst.kind == 1 && dst.instrument == nullptr)
                continue;
            if (v == link.lastValue)
                continue;
            link.lastValue = v;
            if (dst.kind == 1)
                dst.instrument->setParameter (link.toParam, v);
            else
                dst.effect->setParameter (link.toParam, v);
        }
        else
            current->nodes[(size_t) link.toNode].params[(size_t) link.toParam] = v;
    }
}

void Graph::mixRoutes (const std::vector<std::int32_t>& list, float* dstL, float* dstR, int start, int count) noexcept
{
    std::fill (dstL + start, dstL + start + count, 0.0f);
    std::fill (dstR + start, dstR + start + count, 0.0f);
    for (int ri : list)
    {
        auto& r = audioRoutes[(size_t) ri];
        const bool on = current->routeOn[(size_t) ri] != 0;
        const float gain = current->routeGains[(size_t) ri];
        const float* srcL;
        const float* srcR;
        if (r.fromNode < 0)
        {
            const bool side = r.fromBuffer == 1;
            srcL = side ? (chunkSideL != nullptr ? chunkSideL : zeros.data()) : chunkInL;
            srcR = side ? (chunkSideR != nullptr ? chunkSideR : zeros.data()) : chunkInR;
        }
        else
        {
            const auto& b = nodes[(size_t) r.fromNode]->buffers[(size_t) r.fromBuffer];
            srcL = b.left.data();
            srcR = b.right.data();
        }
        if (r.delay != nullptr)
        {
            // A switched-off route still runs its delay, so the tail plays out.
            r.delay->process (on ? srcL + start : nullptr, on ? srcR + start : nullptr, on ? gain : 0.0f, dstL + start, dstR + start, count);
            continue;
        }
        if (! on || gain == 0.0f)
            continue;
        for (int i = start; i < start + count; ++i)
        {
            dstL[i] += srcL[i] * gain;
            dstR[i] += srcR[i] * gain;
        }
    }
}

void Graph::processSegment (int start, int count, double tempo) noexcept
{
    for (int n : order)
    {
        auto& node = *nodes[(size_t) n];
        auto& main = node.buffers[0];
        float* outL = main.left.data();
        float* outR = main.right.data();
        if (node.kind == 1)
        {
            std::fill (outL + start, outL + start + count, 0.0f);
            std::fill (outR + start, outR + start + count, 0.0f);
            if (node.instrument != nullptr)
                node.instrument->render (outL + start, outR + start, count, 1.0f, 1.0f);
            continue;
        }
        auto& values = current->nodes[(size_t) n];
        float* inL = inputMix.left.data();
        float* inR = inputMix.right.data();
        mixRoutes (node.mainInputs, inL, inR, start, count);
        copyRange (inL, outL, start, count);
        copyRange (inR, outR, start, count);
        if (values.on && values.mix > 0.0f)
        {
            if (node.hasSidechainInput)
            {
                mixRoutes (node.sidechainInputs, sideMix.left.data(), sideMix.right.data(), start, count);
                node.effect->setSidechain (sideMix.left.data() + start, sideMix.right.data() + start);
            }
            if (node.hasHardwareInsert)
                node.effect->attachRack (rackInputs, rackOutputs, chunkOffset + start);
            node.effect->process (outL + start, outR + start, count, values.params.data(), tempo);
            if (values.mix < 0.999f)
                for (int i = start; i < start + count; ++i)
                {
                    outL[i] = (outL[i] - inL[i]) * values.mix + inL[i];
                    outR[i] = (outR[i] - inR[i]) * values.mix + inR[i];
                }
        }
        for (size_t h = 0; h < node.busHeads.size(); ++h)
        {
            auto& bus = node.busHeads[h];
            auto& buf = node.buffers[1 + h];
            copyRange (inL, buf.left.data(), start, count);
            copyRange (inR, buf.right.data(), start, count);
            if (bus.effect != nullptr && h < values.busParams.size())
                bus.effect->process (buf.left.data() + start, buf.right.data() + start, count, values.busParams[h].data(), tempo);
            const float gain = h < values.busGains.size() ? values.busGains[h] : bus.gain;
            if (gain != 1.0f)
                for (int i = start; i < start + count; ++i)
                {
                    buf.left[(size_t) i] *= gain;
                    buf.right[(size_t) i] *= gain;
                }
        }
    }
    // The output stage reads the input scratch only through the routes, so it is free here.
    mixRoutes (outputRoutes[0], inputMix.left.data(), inputMix.right.data(), start, count);
    copyRange (inputMix.left.data(), segmentOutL, start, count);
    copyRange (inputMix.right.data(), segmentOutR, start, count);
    for (size_t k = 1; k < outputRoutes.size(); ++k)
        mixRoutes (outputRoutes[k], extraOutputs[k - 1].left.data(), extraOutputs[k - 1].right.data(), start, count);
}

// ---- Notes ------------------------------------------------------------------------------------

namespace
{
    /** Equal keys from different sources (note processors, plugins) keep different voices. */
    std::int32_t voiceFrom (int sourceNode, std::int32_t voice) noexcept
    {
        return sourceNode < 0 ? voice : (std::int32_t) ((((std::uint32_t) sourceNode << 20) | ((std::uint32_t) voice & 0xfffffu)) + 0x100000u);
    }
} // namespace

template <typename Emit>
void Graph::throughLayer (const NoteTarget& target, LayerPass pass, int key, Emit&& emit) noexcept
{
    auto* context = layers[(size_t) target.node].get();
    if (context == nullptr || context->children.empty())
        return;
    const auto& own = context->channels[(size_t) target.node];
    const bool picksOne = own.layer.random || own.layer.sequential;
    const int slot = std::clamp (key, 0, 127);
    auto childKey = [&] (int child)
    {
        const auto& c = context->channels[(size_t) child];
        return c.misc.addToKey && c.instrument != 5 ? std::clamp (key + 60 - c.misc.rootNote, 0, 127) : key;
    };
    auto childTarget = [&] (int node) -> const NoteTarget*
    {
        for (const auto& t : context->children)
            if (t.node == node)
                return &t;
        return nullptr;
    };
    auto withChannel = [&] (NoteTarget t) { t.channel = t.channel >= 0 ? t.channel : target.channel; return t; };
    if (pass == LayerPass::noteOn)
    {
        layer::ChildGain picked[64];
        const int n = layer::pickChildren (target.node, key, context->channels, context->choice, context->turn, picked, 64);
        if (picksOne)
            context->perKeyChild[(size_t) slot] = n > 0 ? picked[0].channel : -1;
        for (int i = 0; i < n; ++i)
            if (const auto* t = childTarget (picked[i].channel))
                emit (withChannel (*t), childKey (t->node), picked[i].gain * own.volumeGain(), own.pan, own.pitchOffsetCents());
        return;
    }
    const int remembered = picksOne && pass == LayerPass::noteOff ? context->perKeyChild[(size_t) slot] : -1;
    for (const auto& t : context->children)
        if (remembered < 0 || t.node == remembered)
            emit (withChannel (t), childKey (t.node), 1.0f, own.pan, own.pitchOffsetCents());
    if (picksOne && pass == LayerPass::noteOff)
        context->perKeyChild[(size_t) slot] = -1;
}

void Graph::addInput (int node, const nfx::VoiceEvent& event) noexcept
{
    if (auto* queue = noteQueues[(size_t) node].get())
        queue->input.add (event);
}

void Graph::addNoteEvent (const NoteTarget& target, int channel, const nfx::VoiceEvent& event, float scale, bool withDetails) noexcept
{
    if (nodes[(size_t) target.node]->instrument == nullptr || events.size() >= (size_t) maxQueuedEvents)
        return;
    NoteEvent e;
    e.node = target.node;
    e.channel = target.channel >= 0 ? target.channel : channel;
    e.event = event;
    e.scale = scale;
    e.withDetails = withDetails;
    events.push_back (e);
}

nfx::VoiceEvent Graph::immediateInput (const NoteTarget& target, bool on, int key, float velocity, int channel, float scale, float pan,
                                       float pitch) const noexcept
{
    nfx::VoiceEvent e;
    e.type = on ? nfx::typeStart : nfx::typeRelease;
    e.offset = 0;
    e.key = key;
    e.colour = target.channel >= 0 ? (target.channel & 15) : (channel >= 0 ? (channel & 15) : nextChannel);
    e.voiceId = nfx::voiceKey (key, e.colour);
    e.velocity = on ? std::max (velocity * scale, 0.000001f) : velocity;
    e.pan = std::clamp (pan + nextPan, -1.0f, 1.0f);
    e.finePitch = pitch + nextPitch;
    e.modX = nextModX;
    e.modY = nextModY;
    e.releaseVelocity = nextRelease;
    e.flag = nextFlag ? 1 : 0;
    return e;
}

void Graph::deliver (const NoteTarget& target, bool on, int key, float velocity, int channel) noexcept
{
    auto& node = *nodes[(size_t) target.node];
    if (target.isNoteProcessor)
    {
        addInput (target.node, immediateInput (target, on, key, velocity, channel, 1.0f, 0.0f, 0.0f));
        return;
    }
    if (target.isLayer || node.instrument == nullptr)
        return;
    const int ch = target.channel >= 0 ? target.channel : channel;
    if (ch < 0)
        on ? node.instrument->noteOn (key, velocity) : node.instrument->noteOff (key);
    else
        on ? node.instrument->noteOnChannel (key, velocity, ch) : node.instrument->noteOffChannel (key, ch);
}

void Graph::noteEvent (int source, bool on, int key, float velocity, int channel) noexcept
{
    if (source < 0 || source >= (int) noteSources.size())
        return;
    for (const auto& target : noteSources[(size_t) source])
    {
        if (! target.isLayer)
        {
            deliver (target, on, key, velocity, channel);
            continue;
        }
        throughLayer (target, on ? LayerPass::noteOn : LayerPass::noteOff, key,
                      [&] (const NoteTarget& child, int childKey, float scale, float pan, float pitch)
        {
            if (child.isNoteProcessor)
            {
                addInput (child.node, immediateInput (child, on, childKey, velocity, channel, scale, pan, pitch));
                return;
            }
            auto* inst = nodes[(size_t) child.node]->instrument.get();
            if (inst == nullptr)
                return;
            const int ch = child.channel >= 0 ? child.channel : channel;
            float v = velocity;
            if (on)
            {
                inst->setNextNote (std::clamp (pan + nextPan, -1.0f, 1.0f), pitch + nextPitch, nextFlag);
                if (scale != 1.0f && ! inst->setNextNoteGain (scale))
                    v = std::max (velocity * scale, 0.000001f);
            }
            if (ch < 0)
                on ? inst->noteOn (childKey, v) : inst->noteOff (childKey);
            else
                on ? inst->noteOnChannel (childKey, v, ch) : inst->noteOffChannel (childKey, ch);
        });
    }
    if (on)
    {
        nextPan = nextPitch = 0.0f;
        nextModX = nextModY = nextRelease = 0.5f;
        nextChannel = 0;
        nextFlag = false;
    }
    else
        nextRelease = 0.5f;
}

void Graph::noteOnPort (int port, int key, float velocity, int channel) noexcept
{
    if (port >= 0 && port <= 255)
        noteEvent (port + 1, true, key, velocity, channel);
}

void Graph::noteOffPort (int port, int key, int channel) noexcept
{
    if (port >= 0 && port <= 255)
        noteEvent (port + 1, false, key, 0.0f, channel);
}

void Graph::portKeyEvent (int port, int key, int kind, float value, int channel) noexcept
{
    if (port < 0 || port > 255)
        return;
    channel = std::max (channel, 0);
    auto send = [&] (const NoteTarget& target, int k)
    {
        if (target.isNoteProcessor)
        {
            nfx::VoiceEvent e;
            e.type = nfx::typeChange;
            e.key = k;
            e.colour = (target.channel >= 0 ? target.channel : channel) & 15;
            e.voiceId = nfx::voiceKey (k, e.colour);
            e.property = (std::uint8_t) std::clamp (kind, 0, 4);
            e.value = value;
            addInput (target.node, e);
        }
        else if (auto& inst = nodes[(size_t) target.node]->instrument)
            inst->setNoteProperty (k, kind, value);
    };
    for (const auto& target : noteSources[(size_t) port + 1])
    {
        if (! target.isLayer)
            send (target, key);
        else
            throughLayer (target, LayerPass::everyChild, key, [&] (const NoteTarget& child, int childKey, float, float, float)
                          { send (child, childKey); });
    }
}

void Graph::scheduleNote (int source, int key, float velocity, int channel, int delay) noexcept
{
    if (source < 0 || source >= (int) noteSources.size() || noteSources[(size_t) source].empty() || pendingCount >= maxPendingNotes)
        return;
    pendingNotes[(size_t) pendingCount++] = { source, key, channel, std::max (delay, 0), velocity };
}

void Graph::scheduleNoteOnPort (int port, int key, float velocity, int channel, int delay) noexcept
{
    if (port >= 0 && port <= 255)
        scheduleNote (port + 1, key, std::max (velocity, 0.000001f), channel, delay);
}

void Graph::scheduleNoteOffPort (int port, int key, int channel, int delay) noexcept
{
    if (port >= 0 && port <= 255)
        scheduleNote (port + 1, key, 0.0f, channel, delay);
}

void Graph::queueNote (const std::vector<NoteTarget>& targets, int sourceNode, bool on, int key, float velocity, int channel,
                       int offset) noexcept
{
    auto queue = [&] (const NoteTarget& target, int k, float scale, float pan, float pitch, bool withDetails)
    {
        nfx::VoiceEvent e;
        e.type = on ? nfx::typeStart : nfx::typeRelease;
        e.offset = offset;
        e.key = k;
        e.pan = std::clamp (pan, -1.0f, 1.0f);
        e.finePitch = pitch;
        if (target.isNoteProcessor)
        {
            const int ch = target.channel >= 0 ? target.channel : channel;
            e.colour = std::max (ch, 0) & 15;
            e.voiceId = voiceFrom (sourceNode, nfx::voiceKey (k, e.colour));
            e.velocity = on ? std::max (velocity * scale, 0.000001f) : velocity;
            addInput (target.node, e);
            return;
        }
        e.colour = std::max (channel, 0) & 15;
        e.voiceId = voiceFrom (sourceNode, nfx::voiceKey (k, e.colour));
        e.velocity = velocity;
        addNoteEvent (target, channel, e, scale, withDetails);
    };
    for (const auto& target : targets)
    {
        if (! target.isLayer)
            queue (target, key, 1.0f, 0.0f, 0.0f, false);
        else
            throughLayer (target, on ? LayerPass::noteOn : LayerPass::noteOff, key,
                          [&] (const NoteTarget& child, int childKey, float scale, float pan, float pitch)
                          { queue (child, childKey, scale, pan, pitch, true); });
    }
}

void Graph::readPluginNotes() noexcept
{
    for (int n : pluginOutNodes)
    {
        auto& node = *nodes[(size_t) n];
        PluginMidiEvent read[128];
        for (auto& r : read)
            r = { 60.0f, 0.0f };
        const int count = std::clamp (node.instrument->readPluginMidiOut (read, 128), 0, 128);
        for (int i = 0; i < count; ++i)
            queueNote (node.pluginNoteTargets, n, read[i].velocity > 0.0f, (int) read[i].key, read[i].velocity, -1, 0);
    }
}

void Graph::runNoteProcessors (int numSamples, double tempo) noexcept
{
    nfx::ProcessContext context;
    context.sampleRate = sampleRate;
    context.tempo = tempo;
    context.ticks = position;
    context.playing = playing;
    for (int n : noteProcessorOrder)
    {
        auto& queue = *noteQueues[(size_t) n];
        nfx::sortEvents (queue.input);
        queue.output.count = 0;
        nodes[(size_t) n]->noteProcessor->process (queue.input.events.data(), queue.input.count, numSamples, context, queue.output);
        queue.input.count = 0;
        for (int i = 0; i < queue.output.count; ++i)
            routeProcessorOutput (n, queue.output.events[(size_t) i]);
        queue.output.count = 0;
    }
}

void Graph::routeProcessorOutput (int n, const nfx::VoiceEvent& event) noexcept
{
    const auto& node = *nodes[(size_t) n];
    if (event.output < 0 || event.output >= (int) node.processorTargets.size())
        return;
    if (event.type != nfx::typeProgram)
        for (int port : node.processorPorts[(size_t) event.output])
        {
            if (noteOutputCount >= maxNoteOutputs)
                break;
            auto& out = noteOutputs[(size_t) noteOutputCount++];
            out.port = port;
            out.key = event.key;
            out.midiChannel = event.colour & 15;
            out.property = event.type == nfx::typeChange ? event.property : -1;
            out.velocity = event.type == nfx::typeStart ? std::max (event.velocity, 0.000001f)
                                                        : (event.type == nfx::typeChange ? event.value : 0.0f);
            out.pan = event.pan;
            out.pitchCents = event.finePitch;
            out.modX = event.modX;
            out.modY = event.modY;
            out.releaseVelocity = event.releaseVelocity;
        }

    auto send = [&] (const NoteTarget& target, int key, float scale, float pan, float pitch)
    {
        nfx::VoiceEvent e = event;
        e.key = key;
        e.pan = pan;
        e.finePitch = pitch;
        if (target.isNoteProcessor)
        {
            e.output = 0;
            if (e.type == nfx::typeStart)
                e.velocity = std::max (e.velocity * scale, 0.000001f);
            if (target.channel >= 0)
                e.colour = target.channel & 15;
            e.voiceId = voiceFrom (n, event.voiceId);
            addInput (target.node, e);
            return;
        }
        addNoteEvent (target, target.channel >= 0 ? target.channel : (event.colour & 15), e, scale, true);
    };
    for (const auto& target : node.processorTargets[(size_t) event.output])
    {
        if (! target.isLayer)
        {
            send (target, event.key, 1.0f, event.pan, event.finePitch);
            continue;
        }
        const auto pass = event.type == nfx::typeStart ? LayerPass::noteOn
                          : (event.type == nfx::typeRelease ? LayerPass::noteOff : LayerPass::everyChild);
        throughLayer (target, pass, event.key, [&] (const NoteTarget& child, int childKey, float scale, float pan, float pitch)
                      { send (child, childKey, scale, std::clamp (event.pan + pan, -1.0f, 1.0f), event.finePitch + pitch); });
    }
}

int Graph::readNoteOutput (NoteOutEvent* out, int max) noexcept
{
    const int taken = std::min (std::max (max, 0), noteOutputCount);
    if (out == nullptr || taken == 0)
        return 0;
    std::copy (noteOutputs.begin(), noteOutputs.begin() + taken, out);
    std::copy (noteOutputs.begin() + taken, noteOutputs.begin() + noteOutputCount, noteOutputs.begin());
    noteOutputCount -= taken;
    return taken;
}

void Graph::dispatch (const NoteEvent& n) noexcept
{
    auto& inst = nodes[(size_t) n.node]->instrument;
    if (inst == nullptr)
        return;
    const auto& e = n.event;
    const int channel = n.channel;
    switch (e.type)
    {
        case nfx::typeStart:
        {
            if (n.withDetails)
            {
                inst->setNextNote (std::clamp (e.pan, -1.0f, 1.0f), e.finePitch, e.flag != 0);
                inst->setNextNoteMod (e.modX, e.modY);
                inst->setNextNoteChannel (e.colour & 15);
            }
            const bool scaled = n.scale != 1.0f && ! (n.withDetails && inst->setNextNoteGain (n.scale));
            const float velocity = scaled ? std::max (e.velocity * n.scale, 0.000001f) : e.velocity;
            channel < 1 ? inst->noteOn (e.key, velocity) : inst->noteOnChannel (e.key, velocity, channel);
            break;
        }
        case nfx::typeRelease:
            if (n.withDetails)
                inst->setReleaseVelocity (e.releaseVelocity);
            channel < 1 ? inst->noteOff (e.key) : inst->noteOffChannel (e.key, channel);
            break;
        case nfx::typeChange:
            inst->setNoteProperty (e.key, e.property, e.value);
            break;
        case nfx::typeProgram:
        {
            const std::uint8_t bytes[2] = { (std::uint8_t) (0xC0 | (std::max (channel, 0) & 15)),
                                            (std::uint8_t) std::clamp ((int) e.value, 0, 127) };
            inst->sendMidi (bytes, 2);
            break;
        }
        default: break;
    }
}

/** The instruments of the note input's targets; a layer stands for its children. */
template <typename Call>
static void forEachNoteInstrument (const std::vector<NoteTarget>& targets, const Graph::NodeList& nodes,
                                   const std::vector<std::unique_ptr<LayerContext>>& layers, Call&& call) noexcept
{
    auto visit = [&] (const NoteTarget& t)
    {
        if (auto& inst = nodes[(size_t) t.node]->instrument)
            call (*inst);
    };
    for (const auto& t : targets)
    {
        if (! t.isLayer)
            visit (t);
        else if (const auto* context = layers[(size_t) t.node].get())
            for (const auto& child : context->children)
                visit (child);
    }
}

void Graph::sendMidi (const std::uint8_t* bytes, int size) noexcept
{
    forEachNoteInstrument (noteSources[0], nodes, layers, [&] (Instrument& i) { i.sendMidi (bytes, size); });
}

void Graph::setPitchBend (float semitones) noexcept
{
    forEachNoteInstrument (noteSources[0], nodes, layers, [&] (Instrument& i) { i.setPitchBend (semitones); });
}

void Graph::setController (int index, double value) noexcept
{
    forEachNoteInstrument (noteSources[0], nodes, layers, [&] (Instrument& i) { i.receiveControl (index, value); });
}

void Graph::slideTo (int key, float cents, float lengthSamples) noexcept
{
    for (int n : directNoteNodes)
        if (auto& inst = nodes[(size_t) n]->instrument)
            inst->slideTo (key, cents, lengthSamples);
}

void Graph::setNoteDetails (float pan, float pitch, bool flag) noexcept
{
    nextPan = pan;
    nextPitch = pitch;
    nextFlag = flag;
    for (int n : directNoteNodes)
        if (auto& inst = nodes[(size_t) n]->instrument)
            inst->setNextNote (pan, pitch, flag);
}

void Graph::allNotesOff() noexcept
{
    pendingCount = 0;
    for (int n : noteProcessorOrder)
    {
        // The processor lets go of what it holds; nothing of that goes on.
        auto& queue = *noteQueues[(size_t) n];
        queue.input.count = queue.output.count = 0;
        nodes[(size_t) n]->noteProcessor->releaseAll (queue.output);
        queue.output.count = 0;
    }
    for (auto& node : nodes)
        if (node->instrument != nullptr)
            node->instrument->allNotesOff();
}

void Graph::releaseNotes() noexcept
{
    for (auto& node : nodes)
        if (node->instrument != nullptr)
            node->instrument->releaseAll();
}

// ---- Transport and parameters -----------------------------------------------------------------

void Graph::prepare (double rate) noexcept
{
    if (rate == sampleRate && ! std::isnan (rate))
        return;
    sampleRate = rate;
    for (auto& node : nodes)
    {
        if (node->effect != nullptr)
            node->effect->prepare (rate);
        if (node->instrument != nullptr)
            node->instrument->prepare (rate);
        for (auto& bus : node->busHeads)
            if (bus.effect != nullptr)
                bus.effect->prepare (rate);
    }
}

void Graph::reset() noexcept
{
    for (auto& node : nodes)
    {
        if (node->effect != nullptr)
            node->effect->reset();
        for (auto& bus : node->busHeads)
            if (bus.effect != nullptr)
                bus.effect->reset();
        for (auto& b : node->buffers)
        {
            std::fill (b.left.begin(), b.left.end(), 0.0f);
            std::fill (b.right.begin(), b.right.end(), 0.0f);
        }
    }
    for (auto& r : audioRoutes)
        if (r.delay != nullptr)
            r.delay->clear();
}

void Graph::setPosition (double ticks) noexcept
{
    position = ticks;
    for (auto& node : nodes)
    {
        if (node->effect != nullptr)
            node->effect->setPosition (ticks);
        for (auto& bus : node->busHeads)
            if (bus.effect != nullptr)
                bus.effect->setPosition (ticks);
        if (node->instrument != nullptr)
            node->instrument->setTransportPosition (ticks);
    }
}

void Graph::setPlaying (bool value) noexcept
{
    playing = value;
    for (auto& node : nodes)
        if (node->effect != nullptr)
            node->effect->setIntState (value ? 1 : 0);
}

void Graph::setNoteInput (const KeySet* keys, int count) noexcept
{
    for (auto& node : nodes)
        if (node->effect != nullptr)
            node->effect->setNoteInput (keys, count);
}

void Graph::setPublished (int index, float value) noexcept
{
    if (index < 0 || index >= (int) published.size())
        return;
    const auto& p = published[(size_t) index];
    if (p.node < 0 || p.node >= (int) nodes.size() || p.pin < 0)
        return;
    const float v = mapThroughCurve (value, p.curve);
    auto& node = *nodes[(size_t) p.node];
    if (node.kind == 1)
    {
        if (node.instrument != nullptr)
            node.instrument->setParameter (p.pin, v);
    }
    else if (node.isPlugin)
        node.effect->setParameter (p.pin, v);
    else if (p.pin < EffectSlot::numParams)
        publishedValues[(size_t) index] = v;
}

void Graph::setRackContext (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int offset) noexcept
{
    rackInputs = inputs;
    rackOutputs = outputs;
    rackOffset = offset;
}

bool Graph::isSilent() noexcept
{
    for (auto& node : nodes)
        if ((node->instrument != nullptr && ! node->instrument->isSilent())
            || (node->noteProcessor != nullptr && node->noteProcessor->hasActiveVoices()))
            return false;
    return true;
}

bool Graph::hasInstrument() const noexcept
{
    return std::any_of (nodes.begin(), nodes.end(), [] (const auto& n) { return n->instrument != nullptr; });
}

bool Graph::hasPortTargets (int port) const noexcept
{
    return port >= 0 && port <= 255 && ! noteSources[(size_t) port + 1].empty();
}

const float* Graph::extraOutput (int k, int side) const noexcept
{
    if (k < 1 || k > (int) extraOutputs.size())
        return nullptr;
    const auto& b = extraOutputs[(size_t) k - 1];
    return (side & 1) == 0 ? b.left.data() : b.right.data();
}
} // namespace kelv::patcher
