#include "instruments/InstrumentFactory.h"
#include "instruments/MidiOutState.h"
#include "instruments/SilentInstrument.h"
#include "instruments/nfx/NoteEffectState.h"
#include "instruments/patcher/PatcherDevices.h"
#include "TestSignals.h"
#include "tests/support/AllocationCounting.h"
#include "tests/support/PatchWires.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
constexpr int gainKind = 1, latencyKind = 2, muteKind = 3, recordKind = 5, hardwareInsertKind = 106;
constexpr int probeLatency = 64;

/** Scales by 2 x parameter 0. */
struct PatcherTestGain : Effect
{
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float* l, float* r, int n, const float* p, double) noexcept override
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] *= 2.0f * p[0];
            r[i] *= 2.0f * p[0];
        }
    }
};

/** Delays by a fixed number of samples and says so. */
struct PatcherTestLatency : Effect
{
    std::vector<float> ringL = std::vector<float> (probeLatency, 0.0f), ringR = std::vector<float> (probeLatency, 0.0f);
    int at = 0;
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    int latencySamples() const noexcept override { return probeLatency; }
    void process (float* l, float* r, int n, const float*, double) noexcept override
    {
        for (int i = 0; i < n; ++i)
        {
            std::swap (l[i], ringL[(size_t) at]);
            std::swap (r[i], ringR[(size_t) at]);
            at = (at + 1) % probeLatency;
        }
    }
};

struct PatcherTestMute : Effect
{
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float* l, float* r, int n, const float*, double) noexcept override
    {
        std::fill (l, l + n, 0.0f);
        std::fill (r, r + n, 0.0f);
    }
};

/** Keeps the parameter table it last saw. */
struct PatcherTestRecorder : Effect
{
    std::array<float, 192> seen {};
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float*, float*, int, const float* p, double) noexcept override { std::copy (p, p + 192, seen.begin()); }
};

/** Notes the rack context it is handed before each piece it processes. */
struct PatcherTestRackProbe : Effect
{
    std::vector<std::pair<int, int>> seen; // (offset, samples)
    const AudioInputBlock* inputs = nullptr;
    int pendingOffset = -1;
    PatcherTestRackProbe() { seen.reserve (64); }
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void attachRack (const AudioInputBlock* in, DirectOutputBlock*, int offset) noexcept override
    {
        inputs = in;
        pendingOffset = offset;
    }
    void process (float*, float*, int n, const float*, double) noexcept override { seen.push_back ({ pendingOffset, n }); }
};

/** Logs when notes arrive, counted in samples rendered so far; sounds a constant 1 while a key is held. */
struct PatcherTestListener : Instrument
{
    struct Heard
    {
        int key, channel, at;
        bool on;
        float velocity = 0.0f;
    };
    struct KeyValue
    {
        int key, property;
        float value;
    };
    std::vector<Heard> heard;
    std::vector<KeyValue> keyValues;
    std::vector<std::array<std::uint8_t, 2>> programs;
    int rendered = 0, held = 0;
    PatcherTestListener()
    {
        heard.reserve (64);
        keyValues.reserve (64);
        programs.reserve (64);
    }
    void prepare (double) override {}
    void noteOn (int key, float velocity) override { noteOnChannel (key, velocity, -1); }
    void noteOff (int key) override { noteOffChannel (key, -1); }
    void noteOnChannel (int key, float velocity, int ch) override
    {
        heard.push_back ({ key, ch, rendered, true, velocity });
        ++held;
    }
    void setNoteProperty (int key, int property, float value) override { keyValues.push_back ({ key, property, value }); }
    void sendMidi (const std::uint8_t* bytes, int length) override
    {
        if (length == 2)
            programs.push_back ({ bytes[0], bytes[1] });
    }
    void noteOffChannel (int key, int ch) override
    {
        heard.push_back ({ key, ch, rendered, false });
        --held;
    }
    void allNotesOff() override { held = 0; }
    void render (float* l, float* r, int n, float gl, float gr) override
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] += held > 0 ? gl : 0.0f;
            r[i] += held > 0 ? gr : 0.0f;
        }
        rendered += n;
    }
};

/** Moves every event up a fifth and 10 samples later and halves the velocity of starts; a
    start on key 0 also asks for program 5. */
struct PatcherTestFifths : nfx::Processor
{
    nfx::Kind kind() const noexcept override { return nfx::keyMapper; }
    void releaseAll (nfx::EventBuffer&) noexcept override {}
    bool update (const std::vector<std::uint8_t>&) override { return true; }
    void process (const nfx::VoiceEvent* in, int count, int, const nfx::ProcessContext&, nfx::EventBuffer& out) noexcept override
    {
        for (int i = 0; i < count; ++i)
        {
            auto e = in[i];
            if (e.type == nfx::typeStart && e.key == 0)
                out.add (nfx::programChangeEvent (5, e.offset));
            e.key += 7;
            e.offset += 10;
            if (e.type == nfx::typeStart)
                e.velocity *= 0.5f;
            out.add (e);
        }
    }
};

/** A hosted plugin that plays key 64 in its first block and lets go of it in the second. */
struct PatcherTestPluginNotes : SilentInstrument
{
    int blocks = 0;
    int readPluginMidiOut (PluginMidiEvent* out, int max) override
    {
        if (max < 1 || blocks >= 2)
            return 0;
        out[0] = { 64.0f, blocks++ == 0 ? 0.5f : 0.0f };
        return 1;
    }
};

/** A note-effect channel around the test processor. */
struct PatcherTestNoteEffect : SilentInstrument
{
    PatcherTestFifths processor;
    nfx::Processor* noteProcessor() override { return &processor; }
};

patcher::NodeFactories testFactories (std::shared_ptr<PatcherTestListener> listener = nullptr)
{
    patcher::NodeFactories f;
    f.makeEffect = [] (const EffectSlot& slot) -> std::shared_ptr<Effect>
    {
        switch (slot.kind)
        {
            case gainKind: return std::make_shared<PatcherTestGain>();
            case latencyKind: return std::make_shared<PatcherTestLatency>();
            case muteKind: return std::make_shared<PatcherTestMute>();
            case recordKind: return std::make_shared<PatcherTestRecorder>();
            case hardwareInsertKind: return std::make_shared<PatcherTestRackProbe>();
            default: return nullptr;
        }
    };
    f.makeInstrument = [listener] (const ChannelDef& c) -> std::shared_ptr<Instrument>
    {
        if (c.instrument == 46)
            return std::make_shared<PatcherTestNoteEffect>();
        if (c.instrument == 7)
            return std::make_shared<PatcherTestPluginNotes>();
        return listener != nullptr ? listener : std::make_shared<PatcherTestListener>();
    };
    return f;
}

PatchNode fxNode (int kind, float param0 = 0.5f)
{
    PatchNode n;
    n.effect.kind = (std::uint8_t) kind;
    n.effect.params[0] = param0;
    return n;
}

PatchNode instNode (int instrument = 4)
{
    PatchNode n;
    n.kind = PatchNode::channelNode;
    n.channel.instrument = (std::uint8_t) instrument;
    return n;
}


std::vector<float> impulse (int n, int at = 0)
{
    std::vector<float> x ((size_t) n, 0.0f);
    x[(size_t) at] = 1.0f;
    return x;
}

/** Runs an effect graph over a signal in blocks of the given size, in place. */
test::Stereo runEffect (patcher::PatcherEffect& fx, std::vector<float> in, int block)
{
    test::Stereo s { in, in };
    for (int pos = 0; pos < (int) in.size(); pos += block)
    {
        const int n = std::min (block, (int) in.size() - pos);
        fx.process (s.left.data() + pos, s.right.data() + pos, n, nullptr, 120.0);
    }
    return s;
}

std::unique_ptr<patcher::PatcherEffect> makeTestEffect (const PatcherDoc& doc, double rate = 48000.0)
{
    EffectSlot slot;
    slot.kind = 91;
    slot.patcher = doc;
    auto fx = patcher::makePatcherEffect (slot, rate, testFactories(), nullptr);
    fx->prepare (rate);
    return fx;
}
} // namespace

TEST (PatcherGraph, EmptyDocumentIsSilentAndAPlainWirePassesTheInputExactly)
{
    PatcherDoc doc;
    std::vector<float> noise (3000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::sin ((float) i * 0.37f) * 0.8f;

    auto silent = makeTestEffect (doc);
    EXPECT_EQ (test::peak (runEffect (*silent, noise, 256).left), 0.0);
    EXPECT_EQ (silent->graph.extraOutputCount(), 0);

    doc.wires.push_back (test::patchWire (0, -1, 0, -2, 0));
    auto through = makeTestEffect (doc);
    for (int block : { 64, 256, 1000, 5000 })
        EXPECT_EQ (runEffect (*through, noise, block).left, noise) << block;
}

TEST (PatcherGraph, BackwardRoutesBecomeFeedbackInIndexOrder)
{
    PatcherDoc doc;
    doc.addNode (fxNode (gainKind));
    doc.addNode (fxNode (gainKind));
    doc.wires = { test::patchWire (0, 0, 0, 1, 0), test::patchWire (0, 1, 0, 0, 0) };
    auto fx = makeTestEffect (doc);
    EXPECT_EQ (fx->graph.processingOrder(), (std::vector<int> { 0, 1 }));
    const auto& routes = fx->graph.routes();
    ASSERT_EQ (routes.size(), 2u);
    EXPECT_FALSE (routes[0].feedback);
    EXPECT_TRUE (routes[1].feedback);
    EXPECT_EQ (routes[1].delay, nullptr);
}

TEST (PatcherGraph, ParallelPathsAreDelayedToTheSlowestAndLatencyIsMeasured)
{
    // input -> latency node -> mixer node, input -> mixer node, mixer node -> output
    PatcherDoc doc;
    doc.addNode (fxNode (latencyKind));
    doc.addNode (fxNode (gainKind, 0.5f));
    doc.wires = { test::patchWire (0, -1, 0, 0, 0), test::patchWire (0, 0, 0, 1, 0), test::patchWire (0, -1, 0, 1, 0, 0.5f), test::patchWire (0, 1, 0, -2, 0) };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto fx = makeTestEffect (doc, rate);
        ASSERT_EQ (fx->latencySamples(), probeLatency);
        for (int block : { 64, 256, 1000 })
        {
            fx->reset();
            const auto out = runEffect (*fx, impulse (2000, 10), block).left;
            int first = -1;
            for (int i = 0; i < (int) out.size() && first < 0; ++i)
                if (std::abs (out[(size_t) i]) > 1.0e-6f)
                    first = i;
            EXPECT_EQ (first, 10 + probeLatency) << rate << " " << block;
            EXPECT_FLOAT_EQ (out[(size_t) (10 + probeLatency)], 1.5f) << "both paths arrive together";
            EXPECT_NEAR (test::rms (out) * std::sqrt (2000.0), 1.5, 1.0e-5) << "and nothing else";
        }
    }

    auto off = doc;
    off.nodes[0].effect.on = false;
    EXPECT_EQ (makeTestEffect (off)->latencySamples(), 0) << "a switched-off node adds no latency";
}

TEST (PatcherGraph, MixBlendsProcessedAndDryAndWireGainsUpdateInPlace)
{
    PatcherDoc doc;
    doc.addNode (fxNode (muteKind));
    doc.wires = { test::patchWire (0, -1, 0, 0, 0), test::patchWire (0, 0, 0, -2, 0) };
    const std::vector<float> ones (512, 1.0f);

    struct Case
    {
        float mix, expected;
    };
    for (const auto& c : { Case { 1.0f, 0.0f }, Case { 0.5f, 0.5f }, Case { 0.9995f, 0.0f }, Case { 0.0f, 1.0f } })
    {
        doc.nodes[0].effect.mix = c.mix;
        auto fx = makeTestEffect (doc);
        EXPECT_FLOAT_EQ (runEffect (*fx, ones, 256).left[100], c.expected) << c.mix;
    }

    doc.nodes[0].effect.mix = 0.0f;
    auto fx = makeTestEffect (doc);
    auto quieter = doc;
    quieter.wires[1].gain = 0.25f;
    EffectSlot slot;
    slot.kind = 91;
    slot.patcher = quieter;
    ASSERT_TRUE (doc.sameStructure (quieter));
    ASSERT_TRUE (patcher::updateInPlace (fx.get(), slot));
    EXPECT_FLOAT_EQ (runEffect (*fx, ones, 256).left[100], 0.25f);
}

TEST (PatcherGraph, ControlLinksAndPublishedValuesReachNativeParameters)
{
    PatcherDoc doc;
    doc.addNode (fxNode (recordKind));
    auto pad = SurfaceControl();
    pad.value = 0.25f;
    doc.addSurfaceControl (pad);
    auto link = test::patchWire (2, -3, 0, 0, 7);
    link.curve = { 0.0f, 1.0f, 0.0f };
    doc.wires = { test::patchWire (0, -1, 0, 0, 0), link, test::patchWire (2, -3, 0, 0, 192) };
    doc.published.push_back ({ 0, 3, {}, "three" });
    auto fx = makeTestEffect (doc);
    EXPECT_EQ (fx->graph.links().size(), 1u) << "parameter 192 of a native effect is dropped";

    fx->setParameter (0, 1.5f);
    runEffect (*fx, std::vector<float> (64, 0.0f), 64);
    auto* recorder = dynamic_cast<PatcherTestRecorder*> (fx->graph.nodeEffect (0).get());
    ASSERT_NE (recorder, nullptr);
    EXPECT_FLOAT_EQ (recorder->seen[7], 0.5f);
    EXPECT_FLOAT_EQ (recorder->seen[3], 1.0f);
}

TEST (PatcherGraph, ScheduledNotesSplitTheChunkAtTheirSample)
{
    auto listener = std::make_shared<PatcherTestListener>();
    ChannelDef ch;
    ch.instrument = 41;
    ch.patcher.addNode (instNode());
    ch.patcher.wires = { test::patchWire (1, -1, 1, 0, 0), test::patchWire (0, 0, 0, -2, 0) };
    auto inst = patcher::makePatcherInstrument (ch, 48000.0, testFactories (listener), nullptr);
    inst->prepare (48000.0);

    inst->graph.scheduleNoteOnPort (0, 60, 0.8f, 3, 100);
    inst->graph.scheduleNoteOffPort (0, 60, 3, 300);
    const auto out = test::renderBlocks (*inst, 512, 256);
    ASSERT_EQ (listener->heard.size(), 2u);
    EXPECT_EQ (listener->heard[0].at, 100);
    EXPECT_TRUE (listener->heard[0].on);
    EXPECT_EQ (listener->heard[0].channel, 3);
    EXPECT_EQ (listener->heard[1].at, 300);
    EXPECT_EQ (out.left[99], 0.0f);
    EXPECT_EQ (out.left[100], 1.0f);
    EXPECT_EQ (out.left[299], 1.0f);
    EXPECT_EQ (out.left[300], 0.0f);
}

TEST (PatcherGraph, NotesThroughMidiOutNodesTakeTheLastChannel)
{
    auto midiOutNode = [] (int channel)
    {
        auto n = instNode (40);
        midiout::State s;
        s.channel = channel;
        n.channel.pluginState = midiout::encodeState (s);
        return n;
    };
    PatcherDoc doc;
    doc.addNode (midiOutNode (5));
    doc.addNode (midiOutNode (9));
    doc.addNode (instNode());
    doc.wires = { test::patchWire (1, -1, 0, 0, 0), test::patchWire (1, 0, 0, 1, 0), test::patchWire (1, 1, 0, 2, 0), test::patchWire (1, 1, 0, -2, 4) };
    const auto targets = patcher::resolveNoteTargets (doc, -1, 0);
    ASSERT_EQ (targets.size(), 1u);
    EXPECT_EQ (targets[0].node, 2);
    EXPECT_EQ (targets[0].channel, 9);
    EXPECT_EQ (patcher::throughPorts (doc, 0), (std::vector<std::pair<int, int>> { { 4, 9 } }));
    EXPECT_EQ (patcher::instrumentTargetsOf (doc, 0), (std::vector<int> { 2 }));
}

TEST (PatcherGraph, LayersHandNotesToTheirChildren)
{
    // Node 0 a layer wired to nodes 2 and 1 and to itself; node 2 adds the key to its root 48.
    std::vector<std::shared_ptr<PatcherTestListener>> heard;
    patcher::NodeFactories f = testFactories();
    f.makeInstrument = [&heard] (const ChannelDef& c) -> std::shared_ptr<Instrument>
    {
        if (c.instrument == 43)
            return nullptr;
        heard.push_back (std::make_shared<PatcherTestListener>());
        return heard.back();
    };
    for (bool random : { false, true })
    {
        heard.clear();
        ChannelDef ch;
        ch.instrument = 41;
        auto layerNode = instNode (43);
        layerNode.channel.layer.random = random;
        ch.patcher.addNode (layerNode);
        ch.patcher.addNode (instNode());
        auto shifted = instNode();
        shifted.channel.misc.addToKey = true;
        shifted.channel.misc.rootNote = 48;
        ch.patcher.addNode (shifted);
        ch.patcher.wires = { test::patchWire (1, -1, 0, 0, 0), test::patchWire (1, 0, 0, 2, 0), test::patchWire (1, 0, 0, 1, 0),
                             test::patchWire (1, 0, 0, 0, 0) };
        auto inst = patcher::makePatcherInstrument (ch, 48000.0, f, nullptr);
        ASSERT_EQ (heard.size(), 2u);
        ASSERT_EQ (inst->graph.targetsOf (0).size(), 1u);
        EXPECT_TRUE (inst->graph.targetsOf (0)[0].isLayer);

        inst->noteOn (60, 0.8f);
        inst->noteOff (60);
        const auto& plain = heard[0]->heard;
        const auto& added = heard[1]->heard;
        if (! random)
        {
            ASSERT_EQ (plain.size(), 2u);
            ASSERT_EQ (added.size(), 2u);
            EXPECT_EQ (plain[0].key, 60);
            EXPECT_EQ (added[0].key, 72) << "key 60 over root 48";
            EXPECT_FALSE (added[1].on);
        }
        else
        {
            EXPECT_EQ (plain.size() + added.size(), 2u) << "one child plays and only it hears the note off";
            EXPECT_TRUE ((plain.size() == 2 && ! plain[1].on) || (added.size() == 2 && ! added[1].on));
        }
    }
}

TEST (PatcherGraph, RebuildReusesNodeObjectsFoundByComparison)
{
    PatcherDoc doc;
    doc.addNode (fxNode (gainKind));
    doc.addNode (fxNode (latencyKind));
    EffectSlot slot;
    slot.kind = 91;
    slot.patcher = doc;
    auto first = patcher::makePatcherEffect (slot, 48000.0, testFactories(), nullptr);

    std::swap (slot.patcher.nodes[0], slot.patcher.nodes[1]);
    slot.patcher.addNode (fxNode (muteKind));
    auto second = patcher::makePatcherEffect (slot, 48000.0, testFactories(), first.get());
    EXPECT_EQ (second->graph.nodeEffect (0), first->graph.nodeEffect (1));
    EXPECT_EQ (second->graph.nodeEffect (1), first->graph.nodeEffect (0));
    EXPECT_NE (second->graph.nodeEffect (2), nullptr);
    EXPECT_EQ (second->graph.nodeEffect (3), nullptr);
}

TEST (PatcherGraph, ExtraOutputsGoToTheirInserts)
{
    ChannelDef ch;
    ch.mixer = 10;
    ch.patcher.outputTracks = { -1, 3 };
    EXPECT_EQ (patcher::outputInsertOf (ch, 0), 10);
    EXPECT_EQ (patcher::outputInsertOf (ch, 1), 11);
    EXPECT_EQ (patcher::outputInsertOf (ch, 2), 3);
    ch.mixer = 499;
    ch.patcher.outputTracks.clear();
    EXPECT_EQ (patcher::outputInsertOf (ch, 2), 500);
}

TEST (PatcherGraph, APatcherChannelPlaysItsSynthLikeTheSynthAlone)
{
    ChannelDef synth;
    synth.instrument = 4;
    ChannelDef ch;
    ch.instrument = 41;
    PatchNode node;
    node.kind = PatchNode::channelNode;
    node.channel = synth;
    ch.patcher.addNode (node);
    ch.patcher.wires = { test::patchWire (1, -1, 0, 0, 0), test::patchWire (0, 0, 0, -2, 0), test::patchWire (0, 0, 0, -2, 1) };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        std::vector<float> reference;
        for (int block : { 64, 256, 1000 })
        {
            auto inst = patcher::makePatcherInstrument (ch, rate, patcher::builtInFactories (rate, 120.0), nullptr);
            inst->configure (ch, 120.0);
            ASSERT_EQ (inst->extraOutputCount(), 1);
            inst->noteOn (69, 0.8f);
            const auto out = test::renderBlocks (*inst, (int) rate / 2, block);
            EXPECT_NEAR (test::zeroCrossingHz (out.left, rate, (size_t) rate / 10), 440.0, 4.0) << rate;
            if (reference.empty())
            {
                std::unique_ptr<Instrument> alone (createInstrument (InstrumentKind::synth, nullptr));
                alone->prepare (rate);
                alone->configure (synth, 120.0);
                alone->noteOn (69, 0.8f);
                reference = test::renderBlocks (*alone, (int) rate / 2, 256).left;
            }
            EXPECT_EQ (out.left, reference) << "block " << block << " at " << rate;
        }
    }
}

TEST (PatcherGraph, ProcessingAllocatesNothing)
{
    PatcherDoc doc;
    doc.addNode (fxNode (latencyKind));
    doc.addNode (fxNode (gainKind));
    doc.addNode (instNode());
    doc.addSurfaceControl (SurfaceControl());
    doc.wires = { test::patchWire (0, -1, 0, 0, 0), test::patchWire (0, 0, 0, 1, 0), test::patchWire (0, -1, 0, 1, 0), test::patchWire (0, 1, 0, -2, 0), test::patchWire (0, 2, 0, -2, 0),
                  test::patchWire (0, 2, 0, -2, 2), test::patchWire (2, -3, 0, 1, 0), test::patchWire (1, -1, 0, 2, 0) };
    ChannelDef ch;
    ch.instrument = 41;
    ch.patcher = doc;
    auto inst = patcher::makePatcherInstrument (ch, 48000.0, testFactories(), nullptr);
    std::vector<float> l (5000), r (5000);
    inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);

    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        inst->beginBlock (5000);
        inst->noteOn (60 + round, 0.7f);
        inst->graph.scheduleNote (0, 61, 0.5f, -1, 700);
        inst->render (l.data(), r.data(), 5000, 1.0f, 1.0f);
        inst->noteOff (60 + round);
        inst->setParameter (0, 0.3f);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

namespace
{
/** The listener heard one note of the key and velocity, from sample on to sample off, and sounded
    exactly then. */
void expectOneNote (const PatcherTestListener& listener, const test::Stereo& out, int key, float velocity, int on, int off)
{
    ASSERT_EQ (listener.heard.size(), 2u);
    EXPECT_EQ (listener.heard[0].key, key);
    EXPECT_EQ (listener.heard[0].velocity, velocity);
    EXPECT_TRUE (listener.heard[0].on);
    EXPECT_EQ (listener.heard[0].at, on);
    EXPECT_EQ (listener.heard[1].key, key);
    EXPECT_FALSE (listener.heard[1].on);
    EXPECT_EQ (listener.heard[1].at, off);
    if (on > 0)
        EXPECT_EQ (out.left[(size_t) on - 1], 0.0f);
    EXPECT_EQ (out.left[(size_t) on], 1.0f);
    EXPECT_EQ (out.left[(size_t) off - 1], 1.0f);
    EXPECT_EQ (out.left[(size_t) off], 0.0f);
}

/** Node 0 a note effect fed by the note input and MIDI input port 0, node 1 an instrument fed by
    the note effect, whose notes also leave by MIDI output port 3. */
std::unique_ptr<patcher::PatcherInstrument> noteEffectPatcher (std::shared_ptr<PatcherTestListener> listener, double rate)
{
    ChannelDef ch;
    ch.instrument = 41;
    ch.patcher.addNode (instNode (46));
    ch.patcher.addNode (instNode());
    ch.patcher.wires = { test::patchWire (1, -1, 0, 0, 0), test::patchWire (1, -1, 1, 0, 0), test::patchWire (1, 0, 0, 1, 0),
                         test::patchWire (1, 0, 0, -2, 3), test::patchWire (0, 1, 0, -2, 0) };
    auto inst = patcher::makePatcherInstrument (ch, rate, testFactories (listener), nullptr);
    inst->prepare (rate);
    return inst;
}
} // namespace

TEST (PatcherGraph, NotesPassThroughANoteEffectNodeTransformedAndOnTime)
{
    for (double rate : { 44100.0, 96000.0 })
        for (int block : { 64, 100, 256, 1000 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << block);
            auto listener = std::make_shared<PatcherTestListener>();
            auto inst = noteEffectPatcher (listener, rate);
            inst->graph.scheduleNote (0, 60, 0.8f, -1, 30);
            inst->graph.scheduleNote (0, 60, 0.0f, -1, 200);
            const auto out = test::renderBlocks (*inst, 400, block);

            expectOneNote (*listener, out, 67, 0.4f, 40, 210);

            // The same notes leave by the patcher's MIDI output port, for the rack to route.
            NoteOutEvent sent[4];
            ASSERT_EQ (inst->readNoteOutput (sent, 4), 2);
            EXPECT_EQ (sent[0].port, 3);
            EXPECT_EQ (sent[0].key, 67);
            EXPECT_EQ (sent[0].velocity, 0.4f);
            EXPECT_EQ (sent[0].property, -1);
            EXPECT_EQ (sent[1].velocity, 0.0f);
            EXPECT_EQ (inst->readNoteOutput (sent, 4), 0);
        }
}

TEST (PatcherGraph, NoteEffectNodesCarryKeyValuesAndProgramChanges)
{
    auto listener = std::make_shared<PatcherTestListener>();
    auto inst = noteEffectPatcher (listener, 48000.0);
    inst->noteOn (0, 1.0f);
    inst->setNotePropertyPort (0, 50, 2, -0.25f, 0);
    inst->setNotePropertyPort (9, 50, 2, 0.5f, 0); // no wire takes port 9
    test::renderBlocks (*inst, 256, 256);

    ASSERT_EQ (listener->programs.size(), 1u);
    EXPECT_EQ (listener->programs[0][0], 0xC0);
    EXPECT_EQ (listener->programs[0][1], 5);
    ASSERT_EQ (listener->heard.size(), 1u);
    EXPECT_EQ (listener->heard[0].key, 7);
    EXPECT_EQ (listener->heard[0].velocity, 0.5f);
    EXPECT_EQ (listener->heard[0].at, 10);
    ASSERT_EQ (listener->keyValues.size(), 1u);
    EXPECT_EQ (listener->keyValues[0].key, 57);
    EXPECT_EQ (listener->keyValues[0].property, 2);
    EXPECT_EQ (listener->keyValues[0].value, -0.25f);

    NoteOutEvent sent[8];
    ASSERT_EQ (inst->readNoteOutput (sent, 8), 2); // the program change stays inside
    EXPECT_EQ (sent[1].property, 2);
    EXPECT_EQ (sent[1].velocity, -0.25f);


    PatcherDoc doc;
    doc.addNode (instNode (46));
    nfx::initChannel (doc.nodes[0].channel, nfx::keyMapper);
    doc.addNode (instNode());
    doc.wires = { test::patchWire (1, 0, 0, -2, 7), test::patchWire (1, 0, 1, -2, 2), test::patchWire (1, 1, 0, -2, 4),
                  test::patchWire (1, 0, 0, -2, 2) };
    EXPECT_EQ (patcher::noteProcessorOutPorts (doc), (std::vector<int> { 2, 7 }));
}

TEST (PatcherGraph, NoteEffectNodesAllocateNothingWhileProcessing)
{
    auto listener = std::make_shared<PatcherTestListener>();
    auto inst = noteEffectPatcher (listener, 48000.0);
    std::vector<float> l (5000), r (5000);
    inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
    NoteOutEvent sent[16];

    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        inst->beginBlock (3000);
        inst->noteOn (60 + round, 0.7f);
        inst->setNotePropertyPort (0, 60 + round, 1, 30.0f, 0);
        inst->graph.scheduleNote (0, 61, 0.5f, -1, 700);
        inst->render (l.data(), r.data(), 3000, 1.0f, 1.0f);
        inst->noteOff (60 + round);
        inst->readNoteOutput (sent, 16);
    }
    inst->allNotesOff();
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (PatcherGraph, HardwareInsertsInsideAChannelSeeTheRackAtTheirSampleOffsets)
{
    ChannelDef ch;
    ch.instrument = 41;
    ch.patcher.addNode (instNode());
    ch.patcher.addNode (fxNode (hardwareInsertKind));
    ch.patcher.wires = { test::patchWire (1, -1, 0, 0, 0), test::patchWire (0, 0, 0, 1, 0), test::patchWire (0, 1, 0, -2, 0) };
    auto inst = patcher::makePatcherInstrument (ch, 48000.0, testFactories(), nullptr);
    inst->prepare (48000.0);
    auto probe = std::dynamic_pointer_cast<PatcherTestRackProbe> (inst->graph.nodeEffect (1));
    ASSERT_NE (probe, nullptr);

    const auto* inputs = reinterpret_cast<const AudioInputBlock*> (&ch); // never read, only handed on
    inst->attachRack (inputs, nullptr, 128);
    inst->beginBlock (5000);
    inst->graph.scheduleNote (0, 60, 1.0f, -1, 300);
    std::vector<float> l (5000), r (5000);
    inst->render (l.data(), r.data(), 1000, 1.0f, 1.0f);
    inst->render (l.data() + 1000, r.data() + 1000, 4000, 1.0f, 1.0f);

    EXPECT_EQ (probe->inputs, inputs);
    const std::vector<std::pair<int, int>> expected { { 128, 300 }, { 428, 700 }, { 1128, 2048 }, { 3176, 1952 } };
    EXPECT_EQ (probe->seen, expected);
}

TEST (PatcherGraph, NotesAHostedPluginPlaysReachTheNodesItIsWiredTo)
{
    auto listener = std::make_shared<PatcherTestListener>();
    ChannelDef ch;
    ch.instrument = 41;
    ch.patcher.addNode (instNode (7));
    ch.patcher.addNode (instNode());
    ch.patcher.wires = { test::patchWire (1, 0, 0, 1, 0), test::patchWire (0, 1, 0, -2, 0) };
    auto inst = patcher::makePatcherInstrument (ch, 48000.0, testFactories (listener), nullptr);
    inst->prepare (48000.0);
    const auto out = test::renderBlocks (*inst, 768, 256);
    expectOneNote (*listener, out, 64, 0.5f, 0, 256);
}
} // namespace kelv
