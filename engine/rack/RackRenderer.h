#pragma once

#include "engine/rack/GainMatrix.h"
#include "engine/rack/RackState.h"
#include "engine/rack/RenderEvent.h"
#include "engine/rack/RenderRecords.h"
#include "fx/Effect.h"
#include "instruments/NoteEffectProcessor.h"
#include "instruments/RenderState.h"
#include "model/Performance.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
class WorkerPool;

/** The render state of the channel-deck processor: renders the newest published rack block by
    block on the audio thread. Every buffer is sized by prepare(); renderBlock() allocates
    nothing and takes no lock. */
class RackRenderer
{
public:
    static constexpr int maxChannels = 1024;
    static constexpr int maxInserts = 501;
    static constexpr int maxSlots = maxInserts * 10;
    static constexpr int maxSlotSends = 64;
    static constexpr int subBlockSize = 512;
    static constexpr int maxNodes = 1525;

    RackRenderer();
    ~RackRenderer();

    /** Sizes and clears every buffer for a rate and block size (never during a block) and
        prepares the current rack's objects for the rate. */
    void prepare (double sampleRate, int blockSize);

    /** Renders numSamples frames of rack (or silence) into outLeft/outRight. Audio thread. */
    void renderBlock (const RackState* rack, bool playing, double positionTicks, int numSamples, float* outLeft, float* outRight,
                      LiveEventRing* liveA, RenderTaps* taps, LiveEventRing* liveB) noexcept;

    /** Zeroes the load statistics the renderer writes (when it has a record). */
    void resetTimingStats() noexcept;
    /** Forgets held mono notes and last keys of every channel. */
    void resetMonoStates() noexcept;

    /** Automations the engine suspends while their controls are touched (numbers below 1024). */
    void setSuspendedAutomations (const std::vector<std::uint32_t>& numbers) noexcept;

    // ---- Set by the owner before blocks ------------------------------------------------------
    WorkerPool* pool = nullptr;
    /** Offline renders split the work of any rack over the pool; the device callback splits only
        racks that ask for it (RackState::useWorkers), as thread hand-overs cost more there than
        small racks gain. */
    bool splitEveryRack = false;
    AudioInputBlock* audioInputs = nullptr;
    DirectOutputBlock* directOutputs = nullptr;
    LaunchQueue* launchQueue = nullptr;
    RenderLoadStats* loadStats = nullptr;
    bool statsEnabled = false;
    double tempoOverride = 0.0;
    bool truncatedOption = false;
    bool resetOnStart = false;
    std::int32_t jumpNumber = 0;
    const float* metronomeLeft = nullptr;
    const float* metronomeRight = nullptr;
    std::int32_t metronomeInsert = 0;

    // ---- Read by the owner -------------------------------------------------------------------
    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    double getTempo() const noexcept { return tempo; }
    RenderMeters& getMeters() noexcept { return *meters; }
    /** The keys sounding or struck on a channel at the last block; safe from any thread. */
    KeySet publishedKeysOf (int channel) const noexcept
    {
        KeySet k;
        if (channel >= 0 && channel < maxChannels)
            for (int h = 0; h < 2; ++h)
                k.bits[h] = publishedKeyHalves[(size_t) channel * 2 + (size_t) h].load (std::memory_order_relaxed);
        return k;
    }
    int getPublishedChannelCount() const noexcept { return publishedChannelCount.load (std::memory_order_relaxed); }
    float automationValue (int number) const noexcept { return number >= 0 && number < 1024 ? automationValues[(size_t) number] : NAN; }

    /** The process-wide count of effect blocks that produced a non-finite sample. */
    static std::int64_t nonFiniteEffectOutputs() noexcept;

private:
    friend struct RackRenderJobs;

    /** Keys sounding on a polyphony-limited channel, oldest first. */
    struct HeldList
    {
        std::int8_t keys[128] {};
        std::int32_t count = 0;
        void remove (int key) noexcept;
    };

    /** Held notes and last keys of a mono or gliding channel, per MIDI channel. */
    struct MonoState
    {
        struct Held
        {
            std::int16_t key = 0;
            std::uint8_t midiChannel = 0;
            float fine = 0.0f;
        };
        Held held[32] {};
        std::int32_t count = 0;
        std::int32_t lastKey[16];
        float lastPitch[16];
        MonoState() noexcept { reset(); }
        void reset() noexcept
        {
            count = 0;
            for (int i = 0; i < 16; ++i)
            {
                lastKey[i] = -1;
                lastPitch[i] = NAN;
            }
        }
    };

    struct NoteFlags
    {
        bool mono = false, porta = false;
        float portaTime = 0.0f;
        bool arpOn = false, echoOn = false, legatoSlide = false, glide = false;
    };

    struct Schedule
    {
        bool play = true;
        float glideFrom = 0.0f;
        bool glide = false;
        int stealKey = -1;
        bool slideInstead = false;
    };

    static Schedule scheduleNote (MonoState& state, const NoteFlags& flags, int key, float pitchCents, bool notePorta, int midiChannel) noexcept;
    /** The scheduling flags of a channel and its instrument, without arpeggiator and note echo. */
    static NoteFlags noteFlagsOf (const ChannelDef& def, Instrument& inst) noexcept;
    /** The glide length in samples of a portamento time at a tick rate. */
    static float glideSamplesOf (float portaTime, double ticksPerSample) noexcept;
    /** Carries out a note-on's schedule: a stolen key stops, a note that does not play slides
        instead where asked, and past the channel's polyphony the oldest held key stops. False
        when the note does not play. */
    static bool admitNote (Instrument& inst, const Schedule& sched, HeldList& held, const ChannelDef& def, bool mono, int key, float pitch,
                           float glideSamples) noexcept;
    /** The mono side of a note-off: forgets the key; while another key stays held on its MIDI
        channel the voice plays on (sliding back to that key where the instrument slides) and -1
        is returned, else the key the instrument is to release. */
    static int monoNoteOff (MonoState& mono, const NoteFlags& flags, Instrument& inst, int key, int midiChannel, float glideSamples) noexcept;

    struct SlotState
    {
        const Effect* effect = nullptr;
        std::int64_t silentSamples = 0;
    };

    struct EqState
    {
        std::array<float, 9> bands {};
        double coeffs[3][5] {};
        double state[3][2][2] {};
        bool valid = false;
    };

    float* insertBuffer (int insert, int side) noexcept { return insertAccumulators.data() + ((size_t) insert * 2 + (size_t) side) * (size_t) maxBlockSize; }
    float* channelBuffer (int channel, int side) noexcept { return channelBuffers.data() + (size_t) channel * 1024 + (size_t) side * 512; }
    float* insertScratchBuffer (int insert, int side) noexcept { return insertScratchBuffers.data() + (size_t) insert * 1024 + (size_t) side * 512; }
    float* slotSendBuffer (int k, int side) noexcept { return slotSendBuffers.data() + (size_t) k * 1024 + (size_t) side * 512; }

    void adoptRack (const RackState& rack) noexcept;
    void handleLiveEvent (const RackState& rack, const RenderEvent& e) noexcept;
    /** Plays a live note on its channel at once; false when it needs the event list. */
    bool playLiveNote (const RackState& rack, const RenderEvent& e) noexcept;
    void processRack (const RackState& rack, bool playing, double positionTicks, int n, float* outLeft, float* outRight, RenderTaps* taps) noexcept;
    void evaluateAutomations (const RackState& rack, double position) noexcept;
    void applyAutomations (const RackState& rack, int limit, bool patternMode) noexcept;
    void clearSuspendedValues() noexcept;
    float compensatedEffectValue (const RackState& rack, int number, int insert, int slot, float value) const noexcept;
    void applyController (const RackState& rack, const RenderEvent& e) noexcept;
    float automatedValue (int number, float fallback) const noexcept;
    /** A channel's or insert's volume and pan under their automation, where the rack maps any. */
    void automateLevel (const RackState& rack, const std::vector<std::int32_t>& volumeNumbers, const std::vector<std::int32_t>& panNumbers,
                        int index, float& volume, float& pan) const noexcept;
    void renderChannel (const RackState& rack, int channel, int n) noexcept;
    void renderChannelTimed (const RackState& rack, int channel, int n) noexcept;
    void sumChannelInto (const RackState& rack, int channel, int n) noexcept;
    void routeNoteOutputs (const RackState& rack) noexcept;
    /** Hands each note-effect channel's starts and releases to its note processor and puts what
        it emits back into the block's events, on the channel's output ports. */
    void runNoteEffects (const RackState& rack, int n) noexcept;
    /** The event kind of a note effect's per-voice change on a port: auxIndex holds the property,
        pitch the value. */
    static constexpr std::uint8_t voiceChangeEvent = 6;
    void expandLayers (const RackState& rack) noexcept;
    double nextLanePointDistance (const RackState& rack, double position) const noexcept;
    void processInsert (const RackState& rack, int insert, int n, RenderTaps* taps) noexcept;
    void addIncomingRoutes (const RackState& rack, int insert, int n) noexcept;
    void runEffectChain (const RackState& rack, int insert, int n) noexcept;
    void applyInsertEq (const Insert& ins, int insert, bool cleanMixer, float* left, float* right, int n) noexcept;
    void computeTargetMatrix (const RackState& rack, int insert, GainMatrix& target) const noexcept;
    void addMetronome (int insert, int insertCount, int n) noexcept;
    void addInsertInput (const RackState& rack, int insert, int n) noexcept;
    void writeTaps (int insert, int point, const float* left, const float* right, int n) noexcept;
    /** Whether this block can run as a task graph of channel and insert nodes. */
    bool taskGraphUsable (const RackState& rack, int channelCount) const noexcept;
    void runTaskGraph (const RackState& rack, int channelCount, int n, RenderTaps* taps) noexcept;
    bool splitsWork (const RackState& rack) const noexcept { return pool != nullptr && (rack.useWorkers || splitEveryRack); }
    void clearChannelState (int channel) noexcept;

    double sampleRate = 44100.0;
    double tempo = 120.0;
    int maxBlockSize = 0;
    bool wasPlaying = false;
    double expectedPosition = 0.0;
    bool restarted = false;
    bool playTruncated = false;
    LauncherState launcher;
    bool launcherRunning = false;
    double launcherClock = 0.0;
    NoteHoldList noteTracker;
    std::int32_t previousJumpNumber = 0;
    const RackState* currentRack = nullptr;
    std::uint64_t currentGeneration = 0;
    int subBlockOffset = 0;
    double blockPosition = 0.0;
    bool blockPlaying = false;
    double ticksPerSample = 0.0;
    double idlePosition = 0.0;
    bool latencyBypassActive = false;
    bool latencyBypassWasActive = false;

    RenderEvents renderEvents;
    TransportState transport; // this renderer's own, published to its threads for each block
    RenderEvent queuedLiveEvents[256];
    std::unique_ptr<nfx::EventBuffer> noteEffectInput = std::make_unique<nfx::EventBuffer>();
    std::unique_ptr<nfx::EventBuffer> noteEffectOutput = std::make_unique<nfx::EventBuffer>();
    std::int32_t queuedLiveCount = 0;

    std::vector<KeySet> keysDown, keysStruck, publishedKeys, carryKeyBits;
    std::vector<std::atomic<std::uint64_t>> publishedKeyHalves;
    std::atomic<std::int32_t> publishedChannelCount { 0 };
    std::vector<HeldList> heldLists, carryHeldLists;
    std::vector<std::uint16_t> keyVoiceTable;
    std::vector<std::uint32_t> layerRandom;
    std::vector<std::int32_t> layerCounter;
    std::vector<MonoState> monoStates, carryMonoStates;

    std::vector<float> channelBuffers;
    std::vector<std::uint8_t> channelSilent;
    std::vector<float> insertAccumulators;
    std::vector<float> insertScratchBuffers;
    std::vector<float> slotSendBuffers;
    std::vector<float> mixScratch;
    std::vector<std::atomic<std::uint8_t>> insertRendered;
    std::uint8_t sendBufferUsed[maxSlotSends] {};
    std::vector<GainMatrix> gainSmoothing, tapSmoothing;
    std::vector<EqState> insertEqStates;
    std::vector<SlotState> slotStates;
    std::vector<float> automationValues;
    // Written by the engine on the message thread while blocks render; one block may see a mix of
    // the old and the new mask.
    std::array<std::atomic<std::uint32_t>, 32> suspendedMask {};
    std::atomic<bool> anySuspended { false };
    double automationPosition = -1.0;
    double compensationTicksPerSample = 0.0;
    std::vector<float> lastPitchBend;
    bool lastPitchBendReady = false;

    // Task graph
    std::vector<std::atomic<std::int32_t>> pendingCounts;
    std::vector<std::atomic<std::int32_t>> readyQueue;
    std::atomic<std::int32_t> readyCount { 0 };
    std::atomic<std::int32_t> nodesDone { 0 };
    std::atomic<std::int32_t> nextTicket { 0 };

    std::unique_ptr<RenderMeters> meters;
};
} // namespace kelv
