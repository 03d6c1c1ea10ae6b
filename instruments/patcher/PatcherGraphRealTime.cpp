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
            queueNote (noteSources[(size_t) note.source], note.velocity > 0.0f, note.key, note.velocity, note.channel, note.delay);
        else
        {
            note.delay -= numSamples;
            pendingNotes[(size_t) kept++] = note;
        }
    }
    pendingCount = kept;

    if (events.empty())
        processSegment (0, numSamples, tempo);
    else
    {
        // Stable insertion sort: notes at the same offset keep the order they were queued in.
        for (size_t i = 1; i < events.size(); ++i)
            for (size_t j = i; j > 0 && events[j - 1].time > events[j].time; --j)
                std::swap (events[j - 1], events[j]);
        size_t next = 0;
        int from = 0;
        while (from < numSamples)
        {
            while (next < events.size() && events[next].time <= from)
                dispatch (events[next++]);
            const int to = next < events.size() && events[next].time < numSamples ? events[next].time : numSamples;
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

template <typename Emit>
void Graph::throughLayer (const NoteTarget& target, bool on, int key, Emit&& emit) noexcept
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
    if (on)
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
    const int remembered = picksOne ? context->perKeyChild[(size_t) slot] : -1;
    for (const auto& t : context->children)
        if (remembered < 0 || t.node == remembered)
            emit (withChannel (t), childKey (t.node), 1.0f, own.pan, own.pitchOffsetCents());
    if (picksOne)
        context->perKeyChild[(size_t) slot] = -1;
}

void Graph::deliver (const NoteTarget& target, bool on, int key, float velocity, int channel) noexcept
{
    // Note-effect and layer targets hand their notes on through runtimes of their own; a target
    // without one takes nothing here.
    if (target.isNoteProcessor || target.isLayer)
        return;
    auto& node = *nodes[(size_t) target.node];
    if (node.instrument == nullptr)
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
        throughLayer (target, on, key, [&] (const NoteTarget& child, int childKey, float scale, float pan, float pitch)
        {
            auto* inst = child.isNoteProcessor ? nullptr : nodes[(size_t) child.node]->instrument.get();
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

void Graph::queueNote (const std::vector<NoteTarget>& targets, bool on, int key, float velocity, int channel, int offset) noexcept
{
    auto queue = [&] (const NoteTarget& target, int k, float scale, float pan, float pitch, bool withDetails)
    {
        if (target.isNoteProcessor || nodes[(size_t) target.node]->instrument == nullptr || events.size() >= (size_t) maxQueuedEvents)
            return;
        NoteEvent e;
        e.node = target.node;
        e.channel = target.channel >= 0 ? target.channel : channel;
        e.type = on ? 0 : 1;
        e.time = offset;
        e.key = k;
        e.velocity = velocity;
        e.scale = scale;
        e.pan = pan;
        e.pitch = pitch;
        e.withDetails = withDetails;
        events.push_back (e);
    };
    for (const auto& target : targets)
    {
        if (! target.isLayer)
            queue (target, key, 1.0f, 0.0f, 0.0f, false);
        else
            throughLayer (target, on, key, [&] (const NoteTarget& child, int childKey, float scale, float pan, float pitch)
                          { queue (child, childKey, scale, pan, pitch, true); });
    }
}

void Graph::dispatch (const NoteEvent& e) noexcept
{
    auto& inst = nodes[(size_t) e.node]->instrument;
    if (inst == nullptr)
        return;
    if (e.type == 0)
    {
        if (e.withDetails)
            inst->setNextNote (std::clamp (e.pan, -1.0f, 1.0f), e.pitch, false);
        const bool scaled = e.scale != 1.0f && ! (e.withDetails && inst->setNextNoteGain (e.scale));
        const float velocity = scaled ? std::max (e.velocity * e.scale, 0.000001f) : e.velocity;
        e.channel < 1 ? inst->noteOn (e.key, velocity) : inst->noteOnChannel (e.key, velocity, e.channel);
    }
    else if (e.type == 1)
        e.channel < 1 ? inst->noteOff (e.key) : inst->noteOffChannel (e.key, e.channel);
}

template <typename Call>
static void forEachNoteInstrument (const std::vector<NoteTarget>& targets, const Graph::NodeList& nodes, Call&& call) noexcept
{
    for (const auto& t : targets)
        if (! t.isNoteProcessor && ! t.isLayer && nodes[(size_t) t.node]->instrument != nullptr)
            call (*nodes[(size_t) t.node]->instrument);
}

void Graph::sendMidi (const std::uint8_t* bytes, int size) noexcept
{
    forEachNoteInstrument (noteSources[0], nodes, [&] (Instrument& i) { i.sendMidi (bytes, size); });
}

void Graph::setPitchBend (float semitones) noexcept
{
    forEachNoteInstrument (noteSources[0], nodes, [&] (Instrument& i) { i.setPitchBend (semitones); });
}

void Graph::setController (int index, double value) noexcept
{
    forEachNoteInstrument (noteSources[0], nodes, [&] (Instrument& i) { i.receiveControl (index, value); });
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
        if (node->instrument != nullptr && ! node->instrument->isSilent())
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
