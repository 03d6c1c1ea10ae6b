#pragma once

#include "model/edit/ChangeLabel.h"
#include "engine/JobWorker.h"
#include "engine/OutputCapture.h"
#include "engine/RackBridge.h"
#include "engine/SeqLockedValue.h"
#include "engine/SongAccess.h"
#include "engine/rack/WorkerPool.h"
#include "model/Song.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
class ChannelDeckProcessor;
class PreviewPlayer;

/** Offline renders running anywhere in the process; while above 0 every device callback outputs
    silence unless its engine records. */
extern std::atomic<int> offlineRendersInProgress;

/** "Tavlen/Recordings" below the user's music folder. */
juce::File defaultRecordingsFolder();

/** The render-worker count: "KELV_WORKERS" read as atoi reads it, clamped to 0..31; unset, the
    hardware threads minus 2 clamped to 0..7. */
int renderWorkerCount (const char* envValue, int hardwareThreads);

/** Run once by every render worker before it waits for work: asks for real-time scheduling,
    falling back to the highest normal priority when the system refuses. */
void registerProAudioThread();

/** The first device buffer size: at least 512 frames up to 50 kHz, 1024 up to 100 kHz, 2048
    above, where the device offers such a size. */
int chooseBufferSizeFor (const juce::Array<int>& sizes, int current, double sampleRate);

/** The audio engine: owner of the devices, the song being edited with its undo history, and
    the rack the audio thread plays. Constructed and destroyed on the message thread. */
class AudioEngine : public juce::AudioIODeviceCallback,
                    public juce::MidiInputCallback,
                    public juce::ChangeBroadcaster,
                    private juce::Timer
{
public:
    //==============================================================================
    /** The transport record shared with the audio thread. Requests are posted by atomic
        exchange and applied at the start of the next block. */
    struct Transport
    {
        std::atomic<bool> playing { false };
        std::atomic<bool> metronomeOn { false };
        std::atomic<std::int32_t> metronomeSound { 1 };
        std::atomic<float> metronomeVolume { 1.0f };
        std::atomic<std::int32_t> metronomeTrack { 0 };
        std::atomic<bool> playTruncatedOnTransport { true };
        std::atomic<bool> resetPluginsOnTransport { false };
        std::atomic<std::int32_t> jumpCount { 0 };
        std::atomic<bool> recording { false };
        std::atomic<double> tempo { 130.0 };
        std::atomic<double> tempoOverride { 0.0 };
        std::atomic<std::int32_t> beatsPerBar { 4 };

        /** Bar lengths from the song's time-signature markers. */
        struct SignatureMap
        {
            struct Entry
            {
                std::int64_t tick = 0;
                std::int64_t ticksPerBar = 3840;
            };
            Entry entries[64] {};
            std::int32_t count = 0;
        };
        SeqLockedValue<SignatureMap> signatures;

        std::atomic<double> sampleRate { 44100.0 };
        std::atomic<double> position { 0.0 };
        std::atomic<double> countIn { 0.0 };
        std::atomic<bool> rewindRequested { false };
        std::atomic<double> pendingSeek { -1.0 };
        std::atomic<bool> songMode { false };
        std::atomic<double> loopStart { 0.0 };
        std::atomic<double> loopEnd { 0.0 };
        std::atomic<double> songEnd { 0.0 };
        std::atomic<double> startMarker { 0.0 };

        SeqLockedValue<MarkerPlan> publishedPlan;
        /** First "Start" marker of the published plan (-1 none). */
        std::atomic<std::int64_t> planStart { -1 };

        std::atomic<double> jumpTrigger { -1.0 };
        std::atomic<double> jumpDestination { -1.0 };

        /** Ticks per sample at the current tempo (override first). */
        double ticksPerSample() const noexcept;
    };

    /** The hand-over block between publication and the audio thread. Owns every rack it holds. */
    struct RackExchange
    {
        std::function<void (const RackState*)> onRetire;
        std::atomic<RackState*> pending { nullptr };
        std::array<std::atomic<RackState*>, 8> retired {};
        RackState* current = nullptr; // audio thread only

        ~RackExchange();

        /** Audio thread: takes a newly published rack when a retired slot is free. Never blocks. */
        const RackState* takeOverRealTime() noexcept;
    };

    /** Deletes retired racks on the message thread. */
    class RackDisposer : private juce::AsyncUpdater
    {
    public:
        ~RackDisposer() override;
        void add (const RackState* rack);
        /** Deletes everything waiting now. */
        void disposeAll();

    private:
        void handleAsyncUpdate() override;
        juce::CriticalSection lock;
        std::vector<const RackState*> racks;
    };

    /** Load counters of the device callback. */
    struct RealtimeStats
    {
        std::atomic<std::uint64_t> callbacks { 0 }, overDeadline { 0 }, nearDeadline { 0 }, lateCalls { 0 };
        std::atomic<std::uint64_t> busyMicros { 0 }, budgetMicros { 0 };
        std::atomic<std::uint32_t> peakLoad { 0 }, peakLoadSinceRead { 0 };
        std::atomic<double> lastStartMs { 0.0 }, lastOverDeadlineMs { 0.0 }, lastLateMs { 0.0 };
        std::array<std::atomic<std::uint64_t>, 16> loadHistogram {};
    };

    /** The master's device output routing. */
    struct DeviceOutputs
    {
        std::atomic<bool> deviceRunning { false };
        std::array<std::int32_t, 64> outputMap {};
        std::atomic<std::int32_t> masterOutput { -2 };
        std::atomic<std::int32_t> masterMode { 0 };
    };

    /** The clock of the last device block, for placing played notes and for displays. */
    struct BlockClock
    {
        std::atomic<double> timeMs { 0.0 };
        std::atomic<double> tick { 0.0 };
        std::atomic<double> ticksPerMs { 0.0 };
        std::atomic<bool> running { false };
    };

    /** What an offline render renders and where it delivers it. */
    struct RenderOptions
    {
        double seconds = 0.0;
        double sampleRate = 44100.0;
        juce::AudioFormatWriter* writer = nullptr;
        std::function<bool (double)> progress;
        double tailSeconds = 0.0;
        std::int32_t skipSamples = 0;
        std::int32_t ditherBits = 0;
        bool noiseShaping = true;
        bool highQuality = true;
        std::function<void (const float*, const float*, int)> onBlock;
        bool trimPdc = false;
        bool warmUp = true;
        bool unclipped = false;
        bool metronome = false;
    };

    struct RenderStats
    {
        double graphMs = 0.0;
        double writeMs = 0.0;
        std::int32_t pdcTrimSamples = 0;
    };

    //==============================================================================
    explicit AudioEngine (bool realtime);
    ~AudioEngine() override;

    AudioEngine (const AudioEngine&) = delete;
    AudioEngine& operator= (const AudioEngine&) = delete;

    //==============================================================================
    // Song, edit entry and history (message thread)
    const Song& getSong() const noexcept { return song; }

    void edit (const std::function<void (Song&)>& change, bool undoable);
    void editMerged (const std::function<void (Song&)>& change, bool undoable);
    void flushPendingPublish();
    void setSong (Song&& newSong);
    void setUndoLimit (int levels);
    void undo();
    void redo();
    void goToHistoryStep (int step);
    ChangeLabel historyLabel (int step) const;
    bool canUndo() const noexcept { return ! undoSnapshots.empty(); }
    bool canRedo() const noexcept { return ! redoSnapshots.empty(); }
    int historyStepCount() const noexcept { return (int) (undoSnapshots.size() + redoSnapshots.size() + 1); }
    int currentHistoryStep() const noexcept { return (int) undoSnapshots.size(); }
    std::int64_t getUndoLimit() const noexcept { return undoLimit; }

    /** Where undo gestures are read from: the time of the mouse press that holds a button down,
        or nothing while no button is held. JUCE's mouse state unless replaced (tests, tools). */
    using GestureSource = std::function<std::optional<double>()>;
    void setGestureSource (GestureSource source);

    /** Builds a rack from the song and hands it to the audio thread. */
    void publishSong();

    /** Deletes racks the audio thread has given back. */
    void sweepRetiredRacks();

    bool songModified = false;
    std::atomic<std::uint64_t> songRevision { 1 };
    std::uint64_t rackGeneration = 0;
    std::uint64_t liveEditCount = 0;
    juce::ChangeBroadcaster liveEditBroadcaster;

    //==============================================================================
    // Channel selection
    int getFocusedChannel() const noexcept { return focusedChannel; }
    const std::vector<int>& getSelectedChannels() const noexcept { return selectedChannels; }
    void selectChannels (int focused, std::vector<int> selection);
    int audioFocusedChannel() const noexcept { return focusedAudio.load(); }
    std::vector<int> audioSelectedChannels() const;

    //==============================================================================
    // Transport (message thread unless noted)
    void play();
    void stop();
    void startPlayback();
    void startIfWaiting();
    void setPosition (double tick);
    void returnToStart();
    void seekPlaylist (double tick);
    void jumpToMarker (int markerIndex);
    void jumpToAdjacentMarker (bool forward);
    /** The position for display; any thread. */
    double currentTick() const;
    bool isPlaying() const noexcept { return transport.playing.load(); }
    void setQuantizeSongJumps (int mode) noexcept { quantizeSongJumps = mode; }

    Transport& getTransport() noexcept { return transport; }
    const Transport& getTransport() const noexcept { return transport; }
    std::atomic<bool> waitingForFirstNote { false };
    std::atomic<bool> holdAtSongEnd { false };
    std::atomic<bool> ignoreSongLoop { false };

    //==============================================================================
    // Devices
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    bool isRealtime() const noexcept { return realtime; }
    void saveAudioDeviceState();
    void restoreAudioDeviceState (const juce::XmlElement* state);
    JobWorker& getJobWorker() noexcept { return jobWorker; }

    /** Copies the most recent output samples (mono sum), oldest first; at most 2048. */
    void readOutputScope (float* destination, int count) const noexcept;

    const RealtimeStats& getRealtimeStats() const noexcept { return realtimeStats; }
    const BlockClock& getBlockClock() const noexcept { return blockClock; }
    DeviceOutputs& getDeviceOutputs() noexcept { return deviceOutputs; }

    /** The three capture rings: device input, audio logger, real-time bounce. */
    OutputCapture& inputCapture() noexcept { return captures[0]; }
    OutputCapture& loggerCapture() noexcept { return captures[1]; }
    OutputCapture& bounceCapture() noexcept { return captures[2]; }

    ChannelDeckProcessor* getRackProcessor() const noexcept { return rackProcessor; }
    /** The engine's sample library: the registered audio formats the sample cache decodes with. */
    juce::AudioFormatManager& getFormats() noexcept { return formats; }
    WorkerPool* getWorkerPool() const noexcept { return workerPool.get(); }
    PreviewPlayer* getPreviewPlayer() const noexcept { return previewPlayer; }

    /** The rack editors reach live instruments and effects through. */
    const RackState* getShadowRack() const noexcept { return shadowRack.get(); }
    /** Total delay compensation of the last built rack, in samples. */
    int totalDelayCompensation() const noexcept { return rackbridge::totalDelay (shadowRack.get()); }

    //==============================================================================
    // Offline render (caller's thread)
    float renderOffline (const RenderOptions& options);
    RenderStats renderStats;

    //==============================================================================
    // juce::AudioIODeviceCallback (audio thread)
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // juce::MidiInputCallback (MIDI input threads)
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** The engine's 30 Hz duties; public so tests and tools can run one tick. */
    void timerTick();

private:
    friend class ChannelDeckProcessor;

    void timerCallback() override;
    void pushUndoSnapshot();
    void applyCrossfades();
    void buildGraph();
    void chooseInitialBufferSize();
    void openDevice();
    void prepareGraphForRender (double rate);
    bool mouseButtonHeld() const;

    const bool realtime;

    // Render workers
    std::unique_ptr<WorkerPool> workerPool;
    juce::AudioFormatManager formats;

    // Devices and graph
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorGraph graph;
    juce::AudioProcessorPlayer player { false };
    ChannelDeckProcessor* rackProcessor = nullptr;
    PreviewPlayer* previewPlayer = nullptr;

    Transport transport;
    int quantizeSongJumps = 0;

    // Selection mirrors for the audio and MIDI threads
    std::atomic<int> focusedAudio { 0 };
    std::array<std::atomic<int>, 16> selectedAudio {};
    std::atomic<int> selectedAudioCount { 0 };

    // Device callback state
    std::array<OutputCapture, 3> captures;
    RealtimeStats realtimeStats;
    DeviceOutputs deviceOutputs;
    BlockClock blockClock;
    std::array<std::int32_t, 64> inputMap {};
    std::array<const float*, 64> deviceInputs {};
    std::atomic<int> deviceInputCount { 0 };
    std::atomic<double> outputDelayMs { 0.0 };
    std::array<float, 2048> outputScope {};
    std::atomic<std::uint32_t> outputScopeWrite { 0 };
    MarkerPlan markerPlanCopy {}, markerPlanScratch {};
    std::uint32_t markerPlanCopyVersion = 0;
    std::atomic<std::int32_t> markerEvents { 0 };

    // Song and editing
    Song song;
    int focusedChannel = 0;
    std::vector<int> selectedChannels { 0 };
    std::int64_t undoLimit = 100;
    std::deque<Song> undoSnapshots, redoSnapshots;
    double snapshotGestureTime = 0.0;
    GestureSource gestureSource;

    // Publication
    RackExchange rackExchange;
    std::shared_ptr<LiveLevels> liveMix;
    bool publishPending = false;
    rackbridge::RackPtr shadowRack;
    RackDisposer rackDisposer;

    JobWorker jobWorker;

    class DeviceStateSaver;
    std::unique_ptr<DeviceStateSaver> deviceStateSaver;
};
} // namespace kelv
