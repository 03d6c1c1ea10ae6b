#include "instruments/patcher/PatcherDevices.h"

#include "fx/EffectFactory.h"
#include "instruments/InstrumentFactory.h"

#include <algorithm>

namespace kelv::patcher
{
namespace
{
    // The main input of every patcher channel, made when the program loads, never while rendering.
    const std::array<float, chunkSize> silence {};
} // namespace

void PatcherEffect::process (float* left, float* right, int numSamples, const float*, double tempo) noexcept
{
    for (int off = 0; off < numSamples; off += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - off);
        graph.setRackContext (rackInputs, rackOutputs, rackOffset + off);
        graph.process (left + off, right + off, hasSidechain ? sidechainLeft + off : nullptr, hasSidechain ? sidechainRight + off : nullptr,
                       left + off, right + off, n, tempo);
        if (sendLeft != nullptr && sendRight != nullptr && graph.extraOutputCount() > 0)
        {
            const float* xl = graph.extraOutput (1, 0);
            const float* xr = graph.extraOutput (1, 1);
            for (int i = 0; i < n; ++i)
            {
                sendLeft[off + i] += xl[i];
                sendRight[off + i] += xr[i];
            }
        }
    }
    // The host gives the side-chain anew for every block.
    hasSidechain = false;
}

void PatcherEffect::setSidechain (const float* left, const float* right) noexcept
{
    sidechainLeft = left;
    sidechainRight = right;
    hasSidechain = left != nullptr && right != nullptr;
}

void PatcherEffect::setSendOutput (float* left, float* right) noexcept
{
    sendLeft = left;
    sendRight = right;
}

void PatcherEffect::attachRack (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int offset) noexcept
{
    rackInputs = inputs;
    rackOutputs = outputs;
    rackOffset = offset;
}

void PatcherInstrument::allocateBuffers()
{
    mixLeft.assign ((size_t) chunkSize, 0.0f);
    mixRight.assign ((size_t) chunkSize, 0.0f);
    extraBuffers.resize ((size_t) graph.extraOutputCount());
    for (auto& b : extraBuffers)
    {
        b.left.assign ((size_t) extraBufferSize, 0.0f);
        b.right.assign ((size_t) extraBufferSize, 0.0f);
    }
    outputTargets.assign ((size_t) std::max (1, graph.extraOutputCount()), 0);
}

void PatcherInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    for (int off = 0; off < numSamples; off += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - off);
        graph.setRackContext (rackInputs, rackOutputs, rackOffset + fillPosition);
        graph.process (silence.data(), silence.data(), nullptr, nullptr, mixLeft.data(), mixRight.data(), n, tempo);
        for (int i = 0; i < n; ++i)
        {
            left[off + i] += mixLeft[(size_t) i] * leftGain;
            right[off + i] += mixRight[(size_t) i] * rightGain;
        }
        const int room = std::clamp (extraBufferSize - fillPosition, 0, n);
        for (size_t k = 0; k < extraBuffers.size(); ++k)
        {
            const float* xl = graph.extraOutput ((int) k + 1, 0);
            const float* xr = graph.extraOutput ((int) k + 1, 1);
            for (int i = 0; i < room; ++i)
            {
                extraBuffers[k].left[(size_t) (fillPosition + i)] += xl[i] * leftGain;
                extraBuffers[k].right[(size_t) (fillPosition + i)] += xr[i] * rightGain;
            }
        }
        fillPosition += n;
    }
}

void PatcherInstrument::attachRack (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int offset)
{
    rackInputs = inputs;
    rackOutputs = outputs;
    rackOffset = offset;
}

void PatcherInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    tempo = tempoBpm;
    graph.applyDocument (channel.patcher, tempoBpm);
    for (int k = 1; k <= (int) extraBuffers.size() && k <= (int) outputTargets.size(); ++k)
        outputTargets[(size_t) k - 1] = outputInsertOf (channel, k);
    allInstruments = std::none_of (channel.patcher.nodes.begin(), channel.patcher.nodes.end(),
                                   [] (const PatchNode& n) { return n.kind != PatchNode::channelNode; });
}

void PatcherInstrument::beginBlock (int numSamples)
{
    fillPosition = 0;
    const size_t n = (size_t) std::clamp (numSamples, 0, extraBufferSize);
    for (auto& b : extraBuffers)
    {
        std::fill (b.left.begin(), b.left.begin() + (std::ptrdiff_t) n, 0.0f);
        std::fill (b.right.begin(), b.right.begin() + (std::ptrdiff_t) n, 0.0f);
    }
}

int PatcherInstrument::extraOutputTarget (int output)
{
    return output >= 0 && output < (int) extraBuffers.size() ? outputTargets[(size_t) output] : -1;
}

float* PatcherInstrument::extraOutputBuffer (int output, int side)
{
    if (output < 0 || output >= (int) extraBuffers.size())
        return nullptr;
    auto& b = extraBuffers[(size_t) output];
    return (side & 1) == 0 ? b.left.data() : b.right.data();
}

namespace
{
    const Graph::NodeList* previousNodes (const Graph* graph) { return graph != nullptr ? &graph->nodeList() : nullptr; }
} // namespace

std::unique_ptr<PatcherEffect> makePatcherEffect (const EffectSlot& slot, double sampleRate, const NodeFactories& factories,
                                                  const Effect* previous)
{
    auto fx = std::make_unique<PatcherEffect>();
    const auto* old = dynamic_cast<const PatcherEffect*> (previous);
    fx->graph.build (slot.patcher, sampleRate, factories, previousNodes (old != nullptr ? &old->graph : nullptr));
    return fx;
}

std::unique_ptr<PatcherInstrument> makePatcherInstrument (const ChannelDef& channel, double sampleRate,
                                                          const NodeFactories& factories, const Instrument* previous)
{
    auto inst = std::make_unique<PatcherInstrument>();
    const auto* old = dynamic_cast<const PatcherInstrument*> (previous);
    inst->graph.build (channel.patcher, sampleRate, factories, previousNodes (old != nullptr ? &old->graph : nullptr));
    inst->allocateBuffers();
    inst->configure (channel, 140.0);
    return inst;
}

NodeFactories builtInFactories (double sampleRate, double tempo)
{
    NodeFactories f;
    f.makeEffect = [sampleRate] (const EffectSlot& slot) -> std::shared_ptr<Effect>
    {
        if (slot.kind == 91)
            return makePatcherEffect (slot, sampleRate, builtInFactories (sampleRate, 140.0), nullptr);
        if (slot.kind == 4)
            return nullptr;
        std::shared_ptr<Effect> fx (createEffectForSlot (slot));
        if (fx != nullptr)
            fx->prepare (sampleRate);
        return fx;
    };
    f.makeInstrument = [sampleRate, tempo] (const ChannelDef& channel) -> std::shared_ptr<Instrument>
    {
        if (channel.instrument == 41)
            return makePatcherInstrument (channel, sampleRate, builtInFactories (sampleRate, tempo), nullptr);
        if (channel.instrument == 7)
            return nullptr;
        std::shared_ptr<Instrument> inst (createInstrument ((InstrumentKind) channel.instrument, nullptr));
        if (inst != nullptr)
        {
            inst->prepare (sampleRate);
            inst->configure (channel, tempo);
        }
        return inst;
    };
    return f;
}

Graph* graphOfEffect (Effect* effect)
{
    auto* p = dynamic_cast<PatcherEffect*> (effect);
    return p != nullptr ? &p->graph : nullptr;
}

Graph* graphOfInstrument (Instrument* instrument)
{
    auto* p = dynamic_cast<PatcherInstrument*> (instrument);
    return p != nullptr ? &p->graph : nullptr;
}

bool updateInPlace (Effect* effect, const EffectSlot& slot)
{
    auto* p = dynamic_cast<PatcherEffect*> (effect);
    if (p == nullptr)
        return false;
    p->graph.applyDocument (slot.patcher, 140.0);
    return true;
}

bool updateInstrumentInPlace (Instrument* instrument, const ChannelDef& channel)
{
    auto* p = dynamic_cast<PatcherInstrument*> (instrument);
    if (p == nullptr)
        return false;
    p->configure (channel, 140.0);
    return true;
}

int outputInsertOf (const ChannelDef& channel, int output)
{
    if (output < 1)
        return channel.mixer;
    const auto& tracks = channel.patcher.outputTracks;
    if (output - 1 < (int) tracks.size() && tracks[(size_t) output - 1] >= 0)
        return tracks[(size_t) output - 1];
    return std::min (channel.mixer + output, 500);
}
} // namespace kelv::patcher
