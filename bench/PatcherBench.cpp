// Patcher graph: cost of one 256-sample stereo block at 48 kHz for 16 synth channels each feeding
// one effect (32 modules), run as one patcher graph and as the same modules on plain inserts;
// the difference is the graph's own overhead per block.

#include "fx/EffectFactory.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/nfx/NoteEffectState.h"
#include "instruments/patcher/PatcherDevices.h"
#include "tests/support/PatchWires.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int patcherBenchBlock = 256;
constexpr int patcherBenchPairs = 16;
constexpr double patcherBenchRate = 48000.0;

kelv::EffectSlot patcherBenchEffect (int i)
{
    static const kelv::EffectKind kinds[] = { kelv::EffectKind::compressor, kelv::EffectKind::filter, kelv::EffectKind::distortion,
                                              kelv::EffectKind::chorus };
    return kelv::initEffectSlot (kinds[i % 4]);
}

/** Appends count copies of a node, each wired (of the kind given) from the one before, the first
    from the patcher input; returns the last one's index. */
int patcherBenchChain (kelv::PatcherDoc& doc, int count, int wireKind, const kelv::PatchNode& node)
{
    int previous = -1;
    for (int i = 0; i < count; ++i)
    {
        const int n = doc.addNode (node);
        doc.addWire (kelv::test::patchWire (wireKind, previous, 0, n, 0));
        previous = n;
    }
    return previous;
}

kelv::ChannelDef patcherBenchChannel()
{
    kelv::ChannelDef ch;
    ch.instrument = 41;
    for (int i = 0; i < patcherBenchPairs; ++i)
    {
        kelv::PatchNode synth;
        synth.kind = kelv::PatchNode::channelNode;
        synth.channel.instrument = 4;
        const int s = ch.patcher.addNode (synth);
        kelv::PatchNode fx;
        fx.effect = patcherBenchEffect (i);
        const int f = ch.patcher.addNode (fx);
        ch.patcher.addWire (kelv::test::patchWire (1, -1, 0, s, 0));
        ch.patcher.addWire (kelv::test::patchWire (0, s, 0, f, 0));
        ch.patcher.addWire (kelv::test::patchWire (0, f, 0, -2, 0));
    }
    return ch;
}

void BM_PatcherGraph32Modules (benchmark::State& state)
{
    const auto ch = patcherBenchChannel();
    auto inst = kelv::patcher::makePatcherInstrument (ch, patcherBenchRate, kelv::patcher::builtInFactories (patcherBenchRate, 120.0),
                                                      nullptr);
    inst->configure (ch, 120.0);
    inst->noteOn (57, 0.8f);
    std::vector<float> left (patcherBenchBlock), right (patcherBenchBlock);
    for (auto _ : state)
    {
        inst->beginBlock (patcherBenchBlock);
        inst->render (left.data(), right.data(), patcherBenchBlock, 1.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_PatcherGraph32Modules);

void BM_PatcherPlainInserts32Modules (benchmark::State& state)
{
    std::vector<std::unique_ptr<kelv::Instrument>> synths;
    std::vector<std::unique_ptr<kelv::Effect>> effects;
    std::vector<kelv::EffectSlot> slots;
    kelv::ChannelDef synth;
    synth.instrument = 4;
    for (int i = 0; i < patcherBenchPairs; ++i)
    {
        synths.push_back (kelv::createInstrument (kelv::InstrumentKind::synth, nullptr));
        synths.back()->prepare (patcherBenchRate);
        synths.back()->configure (synth, 120.0);
        synths.back()->noteOn (57, 0.8f);
        slots.push_back (patcherBenchEffect (i));
        effects.push_back (kelv::createEffectForSlot (slots.back()));
        effects.back()->prepare (patcherBenchRate);
    }
    std::vector<float> left (patcherBenchBlock), right (patcherBenchBlock), mixL (patcherBenchBlock), mixR (patcherBenchBlock);
    for (auto _ : state)
    {
        std::fill (mixL.begin(), mixL.end(), 0.0f);
        std::fill (mixR.begin(), mixR.end(), 0.0f);
        for (int i = 0; i < patcherBenchPairs; ++i)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            synths[(size_t) i]->render (left.data(), right.data(), patcherBenchBlock, 1.0f, 1.0f);
            effects[(size_t) i]->process (left.data(), right.data(), patcherBenchBlock, slots[(size_t) i].params.data(), 120.0);
            for (int k = 0; k < patcherBenchBlock; ++k)
            {
                mixL[(size_t) k] += left[(size_t) k];
                mixR[(size_t) k] += right[(size_t) k];
            }
        }
        benchmark::DoNotOptimize (mixL.data());
    }
}
BENCHMARK (BM_PatcherPlainInserts32Modules);

/** The routing alone: 32 pass-through effect nodes in a chain, the graph's cost without DSP. */
void BM_PatcherRoutingOnly32Nodes (benchmark::State& state)
{
    kelv::EffectSlot slot;
    slot.kind = 91;
    kelv::PatchNode node;
    node.effect.kind = 4; // a hosted plugin that is not there runs as a pass-through node
    const int previous = patcherBenchChain (slot.patcher, 32, 0, node);
    slot.patcher.addWire (kelv::test::patchWire (0, previous, 0, -2, 0));
    auto fx = kelv::patcher::makePatcherEffect (slot, patcherBenchRate, kelv::patcher::builtInFactories (patcherBenchRate, 120.0), nullptr);
    std::vector<float> left (patcherBenchBlock, 0.25f), right (patcherBenchBlock, 0.25f);
    for (auto _ : state)
    {
        fx->process (left.data(), right.data(), patcherBenchBlock, slot.params.data(), 120.0);
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_PatcherRoutingOnly32Nodes);
} // namespace

// The controller effects of the same family: one 256-sample stereo block at 48 kHz each.
namespace
{
void runControllerEffect (benchmark::State& state, kelv::EffectKind kind, std::initializer_list<std::pair<int, float>> values)
{
    auto slot = kelv::initEffectSlot (kind);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    auto fx = kelv::createEffectForSlot (slot);
    fx->prepare (patcherBenchRate);
    std::vector<float> left (patcherBenchBlock, 0.1f), right (patcherBenchBlock, 0.1f);
    int block = 0;
    for (auto _ : state)
    {
        // Alternating goals keep the motion running every block.
        slot.params[0] = (++block & 64) != 0 ? 0.9f : 0.1f;
        fx->process (left.data(), right.data(), patcherBenchBlock, slot.params.data(), 600.0);
        benchmark::DoNotOptimize (fx->readout (0));
    }
}

void BM_XyControllerDefault (benchmark::State& s) { runControllerEffect (s, kelv::EffectKind::xyController, {}); }
void BM_XyControllerSlowGlide (benchmark::State& s) { runControllerEffect (s, kelv::EffectKind::xyController, { { 8, 0.0f }, { 9, 0.0f }, { 3, 0.9f } }); }
void BM_XyzControllerDefault (benchmark::State& s) { runControllerEffect (s, kelv::EffectKind::xyzController, {}); }
void BM_XyzControllerCurves (benchmark::State& s)
{
    runControllerEffect (s, kelv::EffectKind::xyzController, { { 12, 0.0f }, { 13, 1.0f }, { 14, 4.0f / 12.0f }, { 15, 9.0f / 12.0f }, { 16, 1.0f } });
}
void BM_ControlSurfaceEffect (benchmark::State& s) { runControllerEffect (s, kelv::EffectKind::controlSurface, {}); }
BENCHMARK (BM_XyControllerDefault);
BENCHMARK (BM_XyControllerSlowGlide);
BENCHMARK (BM_XyzControllerDefault);
BENCHMARK (BM_XyzControllerCurves);
BENCHMARK (BM_ControlSurfaceEffect);
} // namespace

namespace
{
/** Notes through eight note-effect nodes in series (default key mappers) into one synth: the
    note-effect queues' cost per 256-sample block with a note starting and ending in each. */
void BM_PatcherNoteEffectChain (benchmark::State& state)
{
    kelv::ChannelDef ch;
    ch.instrument = 41;
    kelv::PatchNode mapper;
    mapper.kind = kelv::PatchNode::channelNode;
    kelv::nfx::initChannel (mapper.channel, kelv::nfx::keyMapper);
    const int previous = patcherBenchChain (ch.patcher, 8, 1, mapper);
    kelv::PatchNode synth;
    synth.kind = kelv::PatchNode::channelNode;
    synth.channel.instrument = 4;
    const int s = ch.patcher.addNode (synth);
    ch.patcher.addWire (kelv::test::patchWire (1, previous, 0, s, 0));
    ch.patcher.addWire (kelv::test::patchWire (0, s, 0, -2, 0));
    auto inst = kelv::patcher::makePatcherInstrument (ch, patcherBenchRate, kelv::patcher::builtInFactories (patcherBenchRate, 120.0),
                                                      nullptr);
    inst->configure (ch, 120.0);
    std::vector<float> left (patcherBenchBlock), right (patcherBenchBlock);
    int key = 48;
    for (auto _ : state)
    {
        inst->graph.scheduleNote (0, key, 0.8f, -1, 10);
        inst->graph.scheduleNote (0, key, 0.0f, -1, 200);
        key = key == 72 ? 48 : key + 1;
        inst->beginBlock (patcherBenchBlock);
        inst->render (left.data(), right.data(), patcherBenchBlock, 1.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_PatcherNoteEffectChain);
} // namespace
