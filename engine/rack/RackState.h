#pragma once

#include "engine/rack/DelayLine.h"
#include "engine/rack/RenderEvent.h"
#include "engine/rack/RenderRecords.h"
#include "model/Scheduling.h"
#include "model/Song.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
class Instrument;
class Effect;
class Arpeggiator;
struct SampleData;
struct PluginRef;
class RackRenderer;

struct EchoState;

/** Mixing values that a fader or knob drag changes without a rack rebuild. Sized once; the
    message thread writes single floats, the audio thread reads them without a lock. */
struct LiveLevels
{
    explicit LiveLevels (const Song& song);

    /** The song still has as many inserts and channels as these tables. */
    bool canApplyLive (const Song& song) const noexcept;
    /** Copies volumes, pans and stereo separations when canApplyLive holds. */
    void applyLive (const Song& song) noexcept;

    std::vector<float> insertVolume, insertPan, insertStereo;
    std::vector<float> channelVolume, channelPan;
};

/** Delays that line up every path of the mixer (samples). */
struct DelayPlan
{
    std::vector<std::int32_t> channelDelay;
    std::vector<std::vector<std::int32_t>> pathDelay;
    std::vector<std::int32_t> insertInputLatency;
    std::vector<std::int32_t> insertOutputLatency;
    std::vector<std::vector<std::int32_t>> slotInputLatency;
    std::int32_t masterLatency = 0;
};

/** An insert played straight to a device output, with its compensation line. */
struct DirectOutputDelay
{
    std::int32_t insert = 0;
    std::int32_t output = 0;
    std::uint8_t mode = 0;
    std::shared_ptr<DelayLine> line;
};

/** Delay plan of a song from the latencies of its channel instruments and effect slots. */
DelayPlan buildDelayPlan (const Song& song, const std::vector<std::int32_t>& channelLatencies,
                          const std::vector<std::vector<std::int32_t>>& slotLatencies, double sampleRate);

/** The runnable form of one published song: the song, one instrument per channel, one effect
    per used slot, and the tables the audio thread walks. Built on the message thread by
    buildRack, immutable once published (apart from the shared objects it points to and the
    LiveLevels values), destroyed on the message thread only. */
struct RackState
{
    /** Creator functions the engine hands to the build, so the rack never touches the sample
        cache or the plugin host itself. Any member may be empty. */
    struct Factories
    {
        std::function<std::shared_ptr<const SampleData> (const std::string& path)> loadSample;
        std::function<std::shared_ptr<const SampleData> (const std::string& path, double ratio, int method)> stretchSample;
        std::function<std::shared_ptr<Instrument> (const PluginRef&, double sampleRate)> makePluginInstrument;
        std::function<std::shared_ptr<Effect> (const PluginRef&, double sampleRate)> makePluginEffect;
    };

    using SongTiming = kelv::SongTiming;

    struct MidiRoute
    {
        std::int32_t channel = -1;
        std::int32_t port = 0;
        std::int32_t midiChannel = 0;
        bool generated = false;
    };

    struct EffectMidiRoute
    {
        std::int32_t insert = 0;
        std::int32_t slot = 0;
        std::int32_t port = 0;
        std::int32_t midiChannel = 0;
        bool generated = false;
    };

    struct AudioRoute
    {
        std::int32_t source = 0;
        std::int32_t path = 0;
        float level = 1.0f;
        std::int32_t slotSend = -1;
        std::int32_t automation = -1;
    };

    struct SlotSendEntry
    {
        std::int32_t insert = 0;
        std::int32_t slot = 0;
        std::int32_t target = 0;
    };

    struct SendAutomation
    {
        std::int32_t insert = 0;
        std::int32_t target = 0;
        std::int32_t automation = -1;
    };

    struct ParamAutomation
    {
        std::int32_t automation = -1;
        std::int32_t channel = -1;
        std::int32_t insert = 0;
        std::int32_t slot = 0;
        std::int32_t param = 0;
    };

    struct LaneAutomation
    {
        std::int32_t pattern = 0;
        std::int32_t lane = 0;
        std::int32_t automation = -1;
    };

    RackState() = default;
    ~RackState();
    RackState (const RackState&) = delete;
    RackState& operator= (const RackState&) = delete;

    /** The position the transport shows for a play position: wrapped into the current pattern
        in pattern mode and into the song outside a loop range in song mode. */
    double wrappedPosition (double tick, std::int64_t songLength) const noexcept
    {
        return wrappedSongPosition (song, tick, songLength);
    }

    // ---- Objects -----------------------------------------------------------------------------
    Song song;
    std::vector<std::shared_ptr<Instrument>> instruments;
    std::vector<std::vector<std::shared_ptr<Effect>>> effects;
    double sampleRate = 44100.0;
    std::uint64_t generation = 0;
    std::uint64_t previousGeneration = 0;
    std::vector<std::int32_t> previousChannelIndex;
    bool channelsChanged = false;

    // ---- Automation map ----------------------------------------------------------------------
    std::vector<std::vector<std::int32_t>> automationClips;
    std::vector<std::uint8_t> automationBeforeStart;
    std::vector<std::int32_t> sourcedAutomations;
    std::vector<std::int32_t> channelVolumeAutomation, channelPanAutomation;
    std::vector<std::int32_t> insertVolumeAutomation, insertPanAutomation;
    std::vector<std::vector<std::vector<std::int32_t>>> slotParamAutomation; // [insert][slot][param]
    std::vector<std::vector<std::int32_t>> slotMixAutomation;
    std::vector<SendAutomation> sendAutomations;
    std::vector<ParamAutomation> paramAutomations;
    std::vector<LaneAutomation> laneAutomations;
    std::vector<std::vector<std::int32_t>> patternClips;
    bool hasAutomationMap = false;

    std::shared_ptr<LiveLevels> liveLevels;
    SongTiming timing;
    std::vector<std::int32_t> startMarkerClips;
    std::int32_t tempoAutomation = -1;

    // ---- Delay compensation ------------------------------------------------------------------
    std::vector<std::int32_t> latencies;
    DelayPlan delayPlan;
    std::vector<std::shared_ptr<DelayLine>> channelDelayLines;
    std::vector<std::vector<std::shared_ptr<DelayLine>>> pathDelayLines;
    std::vector<DirectOutputDelay> directOutputDelays;
    std::vector<std::uint8_t> whenIdleInserts;
    bool anyWhenIdle = false;

    // ---- Note processors ---------------------------------------------------------------------
    std::vector<std::shared_ptr<Arpeggiator>> arpeggiators;
    /** The note echo of a channel with the scratch its output needs on the render thread. */
    struct ChannelEcho;
    std::vector<std::shared_ptr<ChannelEcho>> noteEchoes;
    std::vector<std::vector<std::int32_t>> cutTargets;
    bool hasCutGroups = false;
    bool hasLayers = false;

    // ---- Mixer routing -----------------------------------------------------------------------
    std::vector<std::int32_t> insertOrder;
    std::vector<bool> audibleInserts;
    std::vector<std::vector<AudioRoute>> incomingRoutes;
    std::vector<SlotSendEntry> slotSendList;
    std::vector<std::vector<std::int32_t>> slotSendIndex;
    std::vector<std::vector<std::int32_t>> stages;
    std::vector<std::int32_t> workerChannels, audioThreadChannels;
    std::vector<std::vector<std::int32_t>> workerInsertsByStage, audioThreadInsertsByStage;
    bool useWorkers = false;
    std::vector<std::vector<std::int32_t>> channelsOfInsert;
    std::int32_t channelNodeCount = 0;
    bool taskGraphReady = false;
    std::vector<std::int32_t> inDegree;
    std::vector<std::int32_t> successorOffsets;
    std::vector<std::int32_t> successors;
    std::vector<std::int32_t> rootNodes;
    /** The most nodes on one level of the graph (nodes at the same longest distance from a
        root): how many threads the graph can keep busy at once. */
    std::int32_t taskGraphWidth = 0;

    // ---- MIDI routes -------------------------------------------------------------------------
    std::vector<std::vector<MidiRoute>> midiRoutesFrom, midiRoutesInto;
    std::vector<std::vector<std::int32_t>> midiSources;
    std::vector<std::vector<EffectMidiRoute>> effectMidiRoutes;
    std::vector<std::vector<std::int32_t>> directPluginTargets;
    std::vector<std::vector<std::int32_t>> pluginPortTargets;
    std::vector<std::int32_t> midiOutChannel;
    std::vector<std::uint8_t> keepsNoteChannel;
    std::vector<std::int32_t> midiOutChannels, patcherMidiChannels, noteEffectChannels;
    std::vector<std::int32_t> noteEffectBasePort;
    bool hasMidiRoutes = false, hasEffectMidiRoutes = false, hasPluginPortRoutes = false;

    // ---- Table builders (message thread, called by buildRack) --------------------------------
    void buildMidiRoutes();
    void buildAutomationMap();
    void buildDelayCompensation (const RackState* previous);
    void buildMixerRouting();
    void buildTaskGraph (const std::vector<std::int32_t>& depth);

    /** Latency of every channel instrument, then of every effect slot insert by insert. */
    static std::vector<std::int32_t> instrumentLatencies (const RackState& rack);
    /** Prepares every instrument and effect of the rack for a rate, by whichever thread owns
        their rendering at that moment. */
    static void prepareLiveObjects (const RackState& rack, double sampleRate) noexcept;

    // ---- Entry points the engine uses --------------------------------------------------------
    static void prepare (RackRenderer& renderer, double sampleRate, int blockSize);
    static void renderBlock (RackRenderer& renderer, const RackState* rack, bool playing, double positionTicks, int numSamples,
                             float* outLeft, float* outRight, LiveEventRing* liveA, RenderTaps* taps, LiveEventRing* liveB) noexcept;
    static void setSuspendedAutomations (RackRenderer& renderer, const std::vector<std::uint32_t>& numbers) noexcept;

    /** Number of channels the rack renders (instruments and definitions both present). */
    int channelCount() const noexcept;
    int insertCount() const noexcept { return (int) song.mixer.size(); }
};

/** Every automation number (song automations, then numbered pattern lanes) whose target equals
    the given one, in numbering order; empty for a target of type 0. */
void automationsForTarget (const Song& song, const AutomationTarget& target, std::vector<std::int32_t>& out);

/** Builds a rack from a published song (consumed: pattern blocks become clips, notes are sorted,
    then it is moved into the rack), taking over every instrument and effect of previous whose
    settings still fit. Never fails on bad song data: objects that cannot be made are replaced by
    silent or pass-through ones. */
void buildRack (std::unique_ptr<RackState>& out, Song& song, const RackState* previous, double sampleRate,
                const RackState::Factories& factories);

/** The same, returning the rack. */
std::unique_ptr<RackState> buildRack (Song song, const RackState* previous, double sampleRate, const RackState::Factories& factories);
} // namespace kelv
