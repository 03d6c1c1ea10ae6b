#pragma once

#include "engine/rack/ChannelInstruments.h"
#include "engine/rack/DelayLine.h"
#include "fx/Effect.h"
#include "instruments/Instrument.h"
#include "instruments/NoteEffectProcessor.h"
#include "model/PatchNode.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::patcher
{
/** Nodes of a graph run this where no real effect object exists: audio passes unchanged. */
using PassEffect = BypassEffect;

constexpr int chunkSize = 2048;
constexpr int noteSourceCount = 257; // the note input and MIDI input ports 0..255
constexpr int maxPendingNotes = 1024;
constexpr int maxQueuedEvents = 1024;
constexpr int maxNoteOutputs = 512;

struct StereoBuffer
{
    std::vector<float> left = std::vector<float> ((size_t) chunkSize, 0.0f);
    std::vector<float> right = std::vector<float> ((size_t) chunkSize, 0.0f);
};

struct AudioRoute
{
    std::int32_t fromNode = -1;   // -1 the patcher input
    std::int32_t fromBuffer = 0;  // node: 0 main, 1 + bus-head index; input: 1 side-chain, 0 main
    std::int32_t toNode = -2;     // -2 the patcher output
    std::int32_t toPin = 0;
    std::shared_ptr<DelayLine> delay;
    std::int32_t wire = 0;
    bool feedback = false;
};

struct ControlLink
{
    std::int32_t fromNode = -3;   // -3 the surface
    std::int32_t fromOutput = 0;  // control output or surface value; -1 for a parameter source
    std::int32_t toNode = 0;
    std::int32_t toParam = 0;
    std::int32_t fromParam = -1;
    std::vector<float> curve;
    std::int32_t wire = 0;
    float lastValue = 0.0f;       // NaN until first written
};

struct NoteTarget
{
    std::int32_t node = 0;
    std::int32_t channel = -1; // forced by a MIDI Out node on the way, -1 none
    bool isNoteProcessor = false;
    bool isLayer = false;

    bool operator== (const NoteTarget&) const = default;
};

struct NodeBus
{
    std::int32_t bus = 0;
    std::shared_ptr<Effect> effect; // empty when the bus has no head
    EffectSlot head;
    float gain = 1.0f;
};

struct PendingNote
{
    std::int32_t source = 0;
    std::int32_t key = 60;
    std::int32_t channel = -1;
    std::int32_t delay = 0;
    float velocity = 0.0f; // 0 for a note off
};

/** A note or note-effect event queued for sample-accurate dispatch within the chunk. */
struct NoteEvent
{
    std::int32_t node = 0;
    std::int32_t channel = -1;  // forced by the target, else the note's; -1 none
    nfx::VoiceEvent event;      // type, time (offset), key, velocity, details, per-key value
    float scale = 1.0f;
    bool withDetails = false;   // pan, pitch, modulation and release go to the instrument too
};

/** The input and output events of one note-processor node. */
struct NoteQueue
{
    nfx::EventBuffer input, output;
};

/** What a layer node needs to hand its notes to its children. */
struct LayerContext
{
    std::vector<NoteTarget> children;  // sorted by node
    std::vector<ChannelDef> channels;  // one record per document node
    std::array<std::int32_t, 128> perKeyChild {};
    std::uint32_t choice = 0x165c165c;
    std::int32_t turn = 0;
};

struct NodeValues
{
    std::array<float, EffectSlot::numParams> params {};
    bool on = true;
    float mix = 1.0f;
    std::vector<std::array<float, EffectSlot::numParams>> busParams;
    std::vector<float> busGains;
};

/** Every value an edit can change without a rebuild, handed to the audio thread whole. */
struct Values
{
    std::vector<NodeValues> nodes;
    std::vector<float> routeGains;
    std::vector<std::uint8_t> routeOn;
    std::vector<float> surface;
};

/** The runnable form of a patcher document. Built and updated on the thread that builds the
    rack; processed on the audio thread, which allocates nothing here (everything is sized at
    build time) and takes new values through an atomic hand-over. */
class Graph
{
public:
    struct Node
    {
        std::uint8_t kind = 0; // 0 effect node, 1 instrument node
        EffectSlot slot;
        ChannelDef channel;
        std::shared_ptr<Effect> effect;
        std::shared_ptr<Instrument> instrument;
        bool isPlugin = false;
        bool hasHardwareInsert = false;
        nfx::Processor* noteProcessor = nullptr; // owned by the instrument
        std::vector<NoteTarget> pluginNoteTargets;
        std::vector<std::vector<NoteTarget>> processorTargets; // per note output
        std::vector<std::vector<int>> processorPorts;          // patcher MIDI output ports per note output
        std::vector<NodeBus> busHeads;
        std::vector<StereoBuffer> buffers; // [0] main output, [1 + i] bus head i
        bool hasSidechainInput = false;
        std::int32_t inputLatency = 0, outputLatency = 0;
        std::vector<std::int32_t> mainInputs, sidechainInputs;
    };
    using NodeList = std::vector<std::shared_ptr<Node>>;

    Graph() = default;
    ~Graph();
    Graph (const Graph&) = delete;
    Graph& operator= (const Graph&) = delete;

    /** Fills an empty graph; node objects of previous that still fit are shared, not made anew. */
    void build (const PatcherDoc& doc, double sampleRate, const NodeFactories& factories, const NodeList* previous);

    /** Posts the values of a document of the same structure; reconfigures instrument nodes. */
    void applyDocument (const PatcherDoc& doc, double tempo);

    // ---- Audio thread ---------------------------------------------------------------------
    void takePendingValues() noexcept;
    /** One chunk of at most chunkSize samples; side inputs may be null. In place is allowed. */
    void process (const float* inL, const float* inR, const float* sideL, const float* sideR, float* outL, float* outR,
                  int numSamples, double tempo) noexcept;
    void processChunked (const float* inL, const float* inR, const float* sideL, const float* sideR, float* outL, float* outR,
                         int numSamples, double tempo) noexcept;

    void noteEvent (int source, bool on, int key, float velocity, int channel) noexcept;
    void noteOn (int key, float velocity) noexcept { noteEvent (0, true, key, velocity, -1); }
    void noteOff (int key) noexcept { noteEvent (0, false, key, 0.0f, -1); }
    void noteOnChannel (int key, float velocity, int channel) noexcept { noteEvent (0, true, key, velocity, channel); }
    void noteOffChannel (int key, int channel) noexcept { noteEvent (0, false, key, 0.0f, channel); }
    void noteOnPort (int port, int key, float velocity, int channel) noexcept;
    void noteOffPort (int port, int key, int channel) noexcept;
    void scheduleNote (int source, int key, float velocity, int channel, int delay) noexcept;
    void scheduleNoteOnPort (int port, int key, float velocity, int channel, int delay) noexcept;
    void scheduleNoteOffPort (int port, int key, int channel, int delay) noexcept;
    /** A per-key value (kind 0 velocity, 1 pitch, 2 pan, 3 and 4 modulation) on MIDI input port 0..255. */
    void portKeyEvent (int port, int key, int kind, float value, int channel) noexcept;
    /** Takes up to max notes the graph sent to its MIDI output ports, oldest first. */
    int readNoteOutput (NoteOutEvent* out, int max) noexcept;
    void sendMidi (const std::uint8_t* bytes, int size) noexcept;
    void setPitchBend (float semitones) noexcept;
    void setController (int index, double value) noexcept;
    void slideTo (int key, float cents, float lengthSamples) noexcept;
    void setNoteDetails (float pan, float pitch, bool flag) noexcept;
    void setNextNoteMod (float x, float y) noexcept { nextModX = x; nextModY = y; }
    void setReleaseVelocity (float v) noexcept { nextRelease = v; }
    void setNextNoteChannel (int channel) noexcept { nextChannel = channel & 15; }
    void allNotesOff() noexcept;
    void releaseNotes() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void setPosition (double ticks) noexcept;
    void setPlaying (bool playing) noexcept;
    void setNoteInput (const KeySet* keys, int count) noexcept;
    void setPublished (int index, float value) noexcept;
    void setRackContext (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int offset) noexcept;
    bool isSilent() noexcept;
    bool hasInstrument() const noexcept;
    bool hasPortTargets (int port) const noexcept;

    // ---- Queries ---------------------------------------------------------------------------
    std::shared_ptr<Effect> nodeEffect (int i) const;
    std::shared_ptr<Instrument> nodeInstrument (int i) const;
    const NodeList& nodeList() const noexcept { return nodes; }
    const std::vector<int>& processingOrder() const noexcept { return order; }
    const std::vector<AudioRoute>& routes() const noexcept { return audioRoutes; }
    const std::vector<ControlLink>& links() const noexcept { return controlLinks; }
    const std::vector<NoteTarget>& targetsOf (int source) const { return noteSources[(size_t) source]; }
    int latencySamples() const noexcept { return totalLatency; }
    int extraOutputCount() const noexcept { return (int) extraOutputs.size(); }
    const float* extraOutput (int k, int side) const noexcept;
    double getPosition() const noexcept { return position; }

private:
    void processSegment (int start, int count, double tempo) noexcept;
    void mixRoutes (const std::vector<std::int32_t>& list, float* dstL, float* dstR, int start, int count) noexcept;
    void deliver (const NoteTarget& target, bool on, int key, float velocity, int channel) noexcept;
    /** The (child, key, scale, pan, pitch) a layer target hands a note to; calls emit for each. */
    enum class LayerPass { noteOn, noteOff, everyChild };
    template <typename Emit>
    void throughLayer (const NoteTarget& target, LayerPass pass, int key, Emit&& emit) noexcept;
    void queueNote (const std::vector<NoteTarget>& targets, int sourceNode, bool on, int key, float velocity, int channel,
                    int offset) noexcept;
    void dispatch (const NoteEvent& event) noexcept;
    void readPluginNotes() noexcept;
    void runNoteProcessors (int numSamples, double tempo) noexcept;
    void routeProcessorOutput (int node, const nfx::VoiceEvent& event) noexcept;
    void addInput (int node, const nfx::VoiceEvent& event) noexcept;
    /** A note given to the graph at once, as a note processor's input event with the next-note details. */
    nfx::VoiceEvent immediateInput (const NoteTarget& target, bool on, int key, float velocity, int channel, float scale, float pan,
                                    float pitch) const noexcept;
    void addNoteEvent (const NoteTarget& target, int channel, const nfx::VoiceEvent& event, float scale, bool withDetails) noexcept;
    void applyControlLinks() noexcept;
    float readLinkSource (const ControlLink& link) noexcept;

    NodeList nodes;
    std::vector<int> order;
    std::vector<AudioRoute> audioRoutes;
    std::vector<ControlLink> controlLinks;
    std::vector<int> directNoteNodes;
    std::vector<std::unique_ptr<LayerContext>> layers;
    std::vector<std::vector<NoteTarget>> noteSources;
    std::array<PendingNote, maxPendingNotes> pendingNotes {};
    int pendingCount = 0;
    std::vector<NoteEvent> events;
    std::vector<std::unique_ptr<NoteQueue>> noteQueues; // per node, for note processors
    std::vector<int> noteProcessorOrder, pluginOutNodes;
    bool hasNoteProcessors = false;
    std::array<NoteOutEvent, maxNoteOutputs> noteOutputs {};
    int noteOutputCount = 0;
    float nextPan = 0.0f, nextPitch = 0.0f, nextModX = 0.5f, nextModY = 0.5f, nextRelease = 0.5f;
    int nextChannel = 0;
    bool nextFlag = false;
    double position = 0.0;
    bool playing = false;
    std::vector<PatchPublished> published;
    std::vector<float> publishedValues;
    std::vector<std::vector<std::int32_t>> outputRoutes;
    std::vector<StereoBuffer> extraOutputs;
    StereoBuffer inputMix, sideMix;
    std::vector<float> zeros = std::vector<float> ((size_t) chunkSize, 0.0f);
    std::unique_ptr<Values> current;
    std::atomic<Values*> pending { nullptr }, retired { nullptr };
    int totalLatency = 0;
    double sampleRate = 0.0;
    const AudioInputBlock* rackInputs = nullptr;
    DirectOutputBlock* rackOutputs = nullptr;
    int rackOffset = 0, chunkOffset = 0;
    // The chunk's inputs while it is processed.
    const float* chunkInL = nullptr;
    const float* chunkInR = nullptr;
    const float* chunkSideL = nullptr;
    const float* chunkSideR = nullptr;
    float* segmentOutL = nullptr;
    float* segmentOutR = nullptr;
};

/** Patcher MIDI output ports fed straight by note-effect nodes, sorted and distinct. */
std::vector<int> noteProcessorOutPorts (const PatcherDoc& doc);

/** Notes leaving (node, pin) by enabled MIDI wires: walks through MIDI Out nodes (taking their
    MIDI channel), stops at effect nodes, each node reached once. */
std::vector<NoteTarget> resolveNoteTargets (const PatcherDoc& doc, int node, int pin);

/** The instrument nodes a node's notes reach, for the editor (layers neither kept nor followed). */
std::vector<int> instrumentTargetsOf (const PatcherDoc& doc, int node);

/** MIDI input ports that enabled MIDI wires take from the patcher input. */
std::vector<int> midiInPorts (const PatcherDoc& doc);

/** (port, channel) pairs the note pin reaches straight, or through MIDI Out nodes, at the output. */
std::vector<std::pair<int, int>> throughPorts (const PatcherDoc& doc, int pin);

/** Maps a 0..1 value through a curve of equally spaced points (linear when it has fewer than 2). */
float mapThroughCurve (float value, const std::vector<float>& curve) noexcept;
} // namespace kelv::patcher
