#pragma once

#include "model/edit/ChangeLabel.h"
#include "model/edit/MidiCapture.h"
#include "engine/JobWorker.h"
#include "engine/OutputCapture.h"
#include "engine/RackBridge.h"
#include "engine/SeqLockedValue.h"
#include "engine/SpscRing.h"
#include "engine/WarmUp.h"
#include "ui/prefs/MidiPrefs.h"
#include "engine/SongAccess.h"
#include "engine/platform/ProcessorCount.h"
#include "engine/rack/WorkerPool.h"
#include "engine/samples/LatencyProbe.h"
#include "engine/samples/ControlRecording.h"
#include "engine/samples/NoteRecording.h"
#include "engine/samples/TakeJournal.h"
#include "engine/samples/TakeRing.h"
#include "engine/samples/TakeWriter.h"
#include "instruments/SyncTransport.h"
#include "model/Song.h"
#include "io/drp/DrpImport.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <mutex>
#include <deque>
#include <map>
#include <tuple>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
class ChannelDeckProcessor;
class PluginHost;
class MidiSyncIo;
class PreviewPlayer;
class AudioLogger;
class StreamPrefetcher;
struct SampleData;

/** Offline renders running anywhere in the process; while above 0 every device callback outputs
    silence unless its engine records. */
extern std::atomic<int> offlineRendersInProgress;

/** "Tavlen/Recordings" below the user's music folder. */
juce::File defaultRecordingsFolder();


/** Run once by every render worker before it waits for work: asks for real-time scheduling,
    falling back to the highest normal priority when the system refuses. */
void registerProAudioThread();

/** A hosted plugin the import could not bring over as the project had it, with the places that
    use it and what plays instead. */
struct MissingPlugin
{
    std::string name;
    std::vector<std::string> usedBy;
    std::string outcome;
    std::string replacement; // the built-in effect standing in, for the substitute outcome
};

/** An insert's own name; "Master" for the master, else "Insert " and its number. */
std::string insertDisplayName (const Song& song, int insert);

class AudioEngine;

/** Takes an earlier run left behind (their journals in the list file or in the given folders and
    the default recordings folder), with their WAV files repaired; none of this engine's own. */
std::vector<takes::Journal> findInterruptedTakes (const AudioEngine& engine, const std::vector<juce::String>& folders);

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
    struct Transport : SyncTransport
    {
        std::atomic<bool> metronomeOn { false };
        std::atomic<std::int32_t> metronomeSound { 1 };
        std::atomic<float> metronomeVolume { 1.0f };
        std::atomic<std::int32_t> metronomeTrack { 0 };
        std::atomic<bool> playTruncatedOnTransport { true };
        std::atomic<bool> resetPluginsOnTransport { false };
        std::atomic<std::int32_t> jumpCount { 0 };
        std::atomic<bool> recording { false };
        std::atomic<double> tempo { 130.0 };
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
        /** The song counts bars by its time-signature markers rather than by beats per bar. */
        std::atomic<bool> timeSignatureMode { false };

        std::atomic<double> sampleRate { 44100.0 };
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
        warmup::Settings warmUpSettings;
        bool unclipped = false;
        bool metronome = false;
    };

    struct RenderStats
    {
        double graphMs = 0.0;
        double writeMs = 0.0;
        warmup::Result warmUpResult;
        std::int32_t pdcTrimSamples = 0;
    };

    /** The recording options the record menus edit. */
    struct RecordOptions
    {
        std::int32_t countInBars = 0;
        bool waitForInput = false;
        bool replaceNotes = false;
        std::int64_t quantizeTicks = 0;
        bool placePatternClip = true;
        bool recordNotes = true;
        bool recordAudio = true;
        bool askWhatToRecord = true;
        bool startsPlayback = false;
        bool disarmAfterRecording = false;
        bool disarmOnStop = false;
        bool unarmAfterRender = false;
        bool renderCreatesClips = true;
        bool quantizeStarts = true;
        std::uint8_t noteEndMode = 2;
        bool recordToStepSequencer = false;
        bool recordingMarkers = false;
        bool recordAutomation = true;
        bool recordClips = true;
        bool quantizeAutomations = false;
        bool punchOnLoop = false;
        std::int32_t preRollBars = 0;
        std::int32_t postRollBars = 0;
        bool loopRecord = true;
        std::int64_t catchTicks = 240;
        bool compensatePlayedNotes = true;
    };

    /** The take settings kept in "recording.txt". */
    struct TakeSettings
    {
        bool float32 = false;
        bool trackTakeNames = true;
        std::int32_t manualOffset = 0;
        bool useMeasured = true;
        std::map<std::string, std::int32_t> measured;
        std::int32_t pingOutput = 0;
        std::int32_t pingInput = 0;
    };

    /** The last recording notice for the user: 1 no audio device, 2 no audio input device,
        3 no audio input open, 4 the armed inserts have no input, 5 some armed inserts have no
        input, 6 little disk space, 7 a record-safe insert cannot be armed, 8 frames were lost,
        9 a device or file error. */
    struct RecordingNotice
    {
        std::int32_t code = 0;
        std::int32_t insert = 0;
        juce::String text;
    };

    struct RecordLatency
    {
        std::int32_t input = 0, output = 0, measured = -1, manualOffset = 0, compensation = 0;
    };

    /** One audio take of a running batch. */
    struct Take
    {
        std::int32_t insert = 0, firstInput = 0, channels = 1;
        std::int32_t tapSlot = -1, tapLatency = 0, tapSkipped = 0, tapSource = 0;
        std::int32_t clipInsert = 0;
        juce::String path;
        std::unique_ptr<TakeRing> ring;
        TakeWriter writer;
        std::atomic<bool> failed { false };
        std::vector<float> scratch;
        juce::CriticalSection lock;

        /** Writes what waits in the ring to the file; true when something was written or a write failed. */
        bool drain();
    };

    using MidiSettings = kelv::MidiSettings;

    /** A note played while recording, for the note recorder. */
    struct RecordedNote
    {
        double tick = 0.0;
        std::int32_t channel = 0, key = 0;
        float velocity = 0.0f;
        std::uint8_t on = 0;
    };

    struct ControllerValue
    {
        std::int32_t controller = 0, channel = 0, value = 0;
    };

    struct PitchBendPoint
    {
        double tick = 0.0;
        std::int32_t channel = 0, midiChannel = 0;
        float value = 0.5f;
        std::uint8_t flag = 1;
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
    bool canUndo() const noexcept { return sessionHistoryMode ? ! sessionUndo.empty() : ! undoSnapshots.empty(); }
    bool canRedo() const noexcept { return sessionHistoryMode ? ! sessionRedo.empty() : ! redoSnapshots.empty(); }
    int historyStepCount() const noexcept
    {
        return sessionHistoryMode ? (int) (sessionUndo.size() + sessionRedo.size() + 1)
                                  : (int) (undoSnapshots.size() + redoSnapshots.size() + 1);
    }
    int currentHistoryStep() const noexcept { return (int) (sessionHistoryMode ? sessionUndo.size() : undoSnapshots.size()); }
    std::int64_t getUndoLimit() const noexcept { return undoLimit; }

    //==============================================================================
    // Live-session history: while a session runs, undo and redo take back only the local
    // user's own steps, and only where nobody changed the same part of the song since.
    void setSessionHistoryMode (bool on);
    bool isSessionHistoryMode() const noexcept { return sessionHistoryMode; }
    void sessionStep (bool redoStep);
    /** Installs a song received from the session; records no history entry. */
    void applySessionSong (Song&& incoming);
    /** Called after a session undo or redo left parts alone, with their readable names. */
    std::function<void (const juce::StringArray&)> onUndoLeftAlone;

    /** Where undo gestures are read from: the time of the mouse press that holds a button down,
        or nothing while no button is held. JUCE's mouse state unless replaced (tests, tools). */
    using GestureSource = std::function<std::optional<double>()>;
    void setGestureSource (GestureSource source);

    /** Builds a rack from the song and hands it to the audio thread. */
    void publishSong();

    /** Deletes racks the audio thread has given back. */
    void sweepRetiredRacks();

    /** Channels and mixer inserts that play rendered stand-ins in the current rack. */
    const std::vector<int>& getStandInChannels() const noexcept { return standInChannels; }
    const std::vector<int>& getStandInInserts() const noexcept { return standInInserts; }

    bool songModified = false;
    std::atomic<std::uint64_t> songRevision { 1 };
    std::uint64_t rackGeneration = 0;
    std::uint64_t liveEditCount = 0;
    juce::ChangeBroadcaster liveEditBroadcaster;

    //==============================================================================
    // DO Rodive projects: read and converted away from the message thread, then plugins are
    // created one per step and the song installed on the message thread.
    struct ForeignUse
    {
        std::string plugin;
        std::string where;
        bool isChannel = false;
    };

    struct PreparedDrp
    {
        bool ok = false;
        juce::String error;
        Song song;
        DrpImportReport report;
        std::vector<std::shared_ptr<const SampleData>> samples;
        std::vector<PluginRef> pendingLoads;
        std::uint64_t nextLoad = 0;
        bool loadsCollected = false;
        juce::StringArray missingPlugins, foundPlugins, otherFormatPlugins, builtInReplacements;
        std::vector<ForeignUse> foreignUses;
    };

    /** Reads, converts and loads the samples of a project; touches no engine, any thread. */
    static void prepareDrpImport (const juce::File& file, const std::map<std::string, std::string>& pluginSubstitutes,
                                  juce::AudioFormatManager& samples, PreparedDrp& out);
    /** Creates one hosted plugin of the project; true while loads remain. Message thread. */
    bool stepDrpImport (PreparedDrp& prepared);
    /** Installs the prepared song and keeps the report; false when preparation failed. */
    bool finishDrpImport (PreparedDrp&& prepared, bool asEdit);
    /** The whole road, synchronously. */
    bool loadDrpFile (const juce::File& file, juce::String& errorOut,
                      const std::map<std::string, std::string>& pluginSubstitutes, bool reimport);

    DrpImportReport drpImportReport;
    juce::StringArray drMissingPlugins, drFoundPlugins, drOtherFormatPlugins;
    std::vector<MissingPlugin> missingPluginRecords;

    //==============================================================================
    // Channel selection
    int getFocusedChannel() const noexcept { return focusedChannel; }
    const std::vector<int>& getSelectedChannels() const noexcept { return selectedChannels; }
    void selectChannel (int channel);
    void setChannelSelection (std::vector<int> selection, int focus);
    int audioFocusedChannel() const noexcept { return focusedAudio.load(); }
    std::vector<int> audioSelectedChannels() const;

    //==============================================================================
    // Plugin states and project work time
    /** Writes the state of every hosted plugin of the running rack back into the song and folds
        the working time into it. */
    void capturePluginStates();
    /** Runs capturePluginStates, then an undoable edit (edits that move channels, inserts or slots). */
    void editWithPluginStates (const std::function<void (Song&)>& change);
    double accumulateWorkTime();
    double workSeconds() const;
    double stampCreated();

    //==============================================================================
    // Track outputs
    std::vector<std::string> outputChannelNames() const;
    bool outputChannelActive (int channel) const;
    /** Sends an insert to a device output channel (-2 the master, the default) with an output mode
        (0 stereo, 1 mono sum, 2 left, 3 right), as one undoable edit. */
    void setTrackOutput (int insert, int output, int mode);
    /** The address of a hardware-insert effect slot in the song. */
    struct HardwareInsertRef
    {
        bool inChannel = false;            // the path starts in a patcher channel
        std::int32_t index = 0;            // the channel or insert
        std::int32_t slot = 0;             // the effect slot of the insert (0 for channels)
        std::vector<std::int32_t> path;    // patcher node indexes to the slot, outermost first
        bool operator== (const HardwareInsertRef&) const = default;
    };
    /** Every hardware-insert slot of the song, nested patchers included, in walk order. */
    std::vector<HardwareInsertRef> allHardwareInserts() const;
    /** The effect running for a hardware insert in the current rack, or empty. */
    std::shared_ptr<Effect> liveHardwareInsert (const HardwareInsertRef& ref) const;
    /** Hardware inserts whose round trip was measured under another device setup. */
    std::vector<HardwareInsertRef> hardwareInsertRefs() const;
    /** Starts a ping on each by flipping its "Ping" parameter. */
    void pingHardwareInserts (const std::vector<HardwareInsertRef>& refs);
    /** Timer pass: writes finished pings into the song and notices device setup changes. */
    void applyHardwareInsertPings();
    /** Stale hardware inserts for the main window to offer a new ping; it takes the list. */
    std::vector<HardwareInsertRef> staleHardwareInserts;

    /** Opens the device output channels the song's routing uses (never closes any). */
    void updateOutputChannels();
    /** Audio thread: moves the master pair to its device outputs and adds the direct outputs. */
    void routeDeviceOutputs (float* const* outputs, int numOutputs, int numSamples) noexcept;
    /** Direct-output buffers the renderer adds into for inserts sent straight to a device channel. */
    DirectOutputBlock& getDirectOutputs() noexcept { return *directOutputs; }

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

    /** The record range that the start of playback set for audio takes (punch, pre-roll). */
    struct RecordRange
    {
        std::int64_t start = 0, end = 0;
        bool valid = false;
        std::int64_t postRollStop = -1;
    };
    const RecordRange& getRecordRange() const noexcept { return recordRange; }
    void setQuantizeSongJumps (int mode) noexcept { quantizeSongJumps = mode; }
    int getQuantizeSongJumps() const noexcept { return quantizeSongJumps; }

    Transport& getTransport() noexcept { return transport; }
    const Transport& getTransport() const noexcept { return transport; }
    std::atomic<bool> waitingForFirstNote { false };
    std::atomic<bool> holdAtSongEnd { false };
    std::atomic<bool> ignoreSongLoop { false };

    //==============================================================================
    // Playback snapshot (message thread): automated targets and their values for editors
    struct PlaybackSnapshot
    {
        struct Lane
        {
            AutomationTarget target;
            std::int32_t automation = -1;
            std::vector<std::int32_t> clips;
            std::int64_t patternLane = -1;
        };
        struct Value
        {
            AutomationTarget target;
            float value = 0.0f;
        };
        std::vector<Lane> lanes;
        std::vector<AutomationTarget> automatedTargets;
        std::vector<std::vector<std::int32_t>> patternClips;
        std::vector<Value> values;
        std::int64_t builtRevision = 0;
        bool built = false;
        std::int32_t changeCount = 0;
    };
    /** Rebuilt when the song changed, values recomputed at most every 12 ms. */
    const PlaybackSnapshot& playbackSnapshot();
    /** The same update at a given position, for tools and tests. */
    void updateSnapshot (double position, bool playing);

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
    /** The MIDI clock service the device callback drives. */
    MidiSyncIo& getMidiSync() noexcept { return *midiSync; }
    /** The engine's sample library: the registered audio formats the sample cache decodes with. */
    juce::AudioFormatManager& getFormats() noexcept { return formats; }
    WorkerPool* getWorkerPool() const noexcept { return workerPool.get(); }
    PreviewPlayer* getPreviewPlayer() const noexcept { return previewPlayer; }

    //==============================================================================
    // Hosted plugin control (message thread)
    /** The live instrument of a channel in the last built rack; empty when there is none. */
    std::shared_ptr<Instrument> channelInstrument (int channel) const;
    /** The live effect of an insert's effect slot in the last built rack; empty when there is none. */
    std::shared_ptr<Effect> slotEffect (int insert, int slot) const;
    /** Calls visit with every hosted plugin that has not crashed and its "notifyRender" option. */
    void forEachHostedPlugin (const std::function<void (juce::AudioPluginInstance&, bool)>& visit);
    /** Switches hosted plugins into or out of offline processing. */
    void setPluginsRenderMode (bool offline);
    /** Runs hosted plugins until their state settles before an export; updates pdc. */
    warmup::Result warmUpPlugins (const warmup::Settings& settings, double sampleRate, int blockSize,
                                  const std::function<bool (double)>& progress, int& pdc);

    /** The channel parameter (a hosted instrument) or effect-slot parameter (a hosted effect)
        that a live plugin's parameter is automated as; empty when the current rack runs no such
        plugin. */
    std::optional<AutomationTarget> targetForPluginParameter (const juce::AudioPluginInstance* plugin,
                                                              int parameterIndex) const;

    /** The engine's plugin host: the rack build creates hosted plugins through it. */
    PluginHost& getPluginHost() noexcept;

    /** The rack editors reach live instruments and effects through. */
    const RackState* getShadowRack() const noexcept { return shadowRack.get(); }
    /** Total delay compensation of the last built rack, in samples. */
    int totalDelayCompensation() const noexcept { return rackbridge::totalDelay (shadowRack.get()); }

    //==============================================================================
    // Recording (message thread)
    void setRecording (bool on);
    void updateRecording();
    void setRecordSettings (const RecordOptions& options);
    const RecordOptions& getRecordSettings() const noexcept { return recordOptions; }
    void armInsert (int insert, bool arm);
    bool isInsertArmed (int insert) const;
    const std::vector<std::uint32_t>& getArmedInserts() const noexcept { return armedInserts; }
    void setAudioRecording (bool on);
    bool isAudioRecording() const noexcept { return audioRecording; }
    void setRecordingOptions (const TakeSettings& settings);
    const TakeSettings& getRecordingOptions() const noexcept { return takeSettings; }
    std::string currentDeviceKey() const;
    RecordLatency recordLatency() const;
    std::vector<std::string> inputChannelNames() const;
    RecordingNotice enableAudioInputs (const juce::String& inputDeviceName);
    /** Closes the device inputs when nothing armed, routed or patched needs them any more. */
    void releaseUnusedInputs();
    /** True when an insert takes device input or a hardware insert has a return input chosen. */
    bool songNeedsAudioInput() const;
    /** Starts the round-trip latency ping, or says why it cannot. */
    juce::String latencyPingProblem();
    bool isLatencyPingRunning() const noexcept { return latencyProbe.isRunning(); }
    /** The result of the finished ping; a success is stored for the current device. */
    LatencyProbe::Result takeLatencyMeasurement();
    void setInsertInput (int insert, int input, bool stereo);
    void setInsertRecordSource (int insert, int source);
    void setInsertRecordDryToo (int insert, bool on);
    void setInsertRecordSafe (int insert, bool on);

    void startAudioTake();
    void finishAudioTake();
    int liveTakesCount() const noexcept { return liveTakeCount.load(); }
    const RecordingNotice& getRecordingNotice() const noexcept { return recordingNotice; }
    const juce::String& getRecordingError() const noexcept { return recordingError; }
    const std::vector<juce::String>& getRecordedFiles() const noexcept { return recordedFiles; }

    void recordingFolderFor (const juce::String& folder, const juce::String& prefix);
    const juce::File& getRecordingsFolder() const noexcept { return recordingsFolder; }
    void writeTakeJournals();
    int placeRecoveredTakes (const std::vector<takes::Journal>& journals);
    void discardRecoveredTakes (const std::vector<takes::Journal>& journals);
    void forgetTakeFiles (const std::vector<juce::String>& files);
    /** True when the sidecar belongs to a take this engine records now. */
    bool isRecordingSidecar (const juce::File& sidecar) const;

    /** The engine's audio logger, made on first use; never null. */
    AudioLogger* audioLogger();

    //==============================================================================
    // Real-time statistics and the glitch log (message thread)
    struct HeavyEntry
    {
        juce::String label;
        double share = 0.0;
        double peakMs = 0.0;
    };
    void updateRealtimeStats();
    juce::String formatRealtimeStats (bool withHeaviest) const;
    static juce::File glitchLogFile();
    const std::vector<HeavyEntry>& getHeaviest() const noexcept { return heaviest; }
    RenderLoadStats& getLoadStats() noexcept { return *loadStats; }
    int timerTicks = 0;
    double longestTimerGapMs = 0.0;

    //==============================================================================
    // Previews (message thread)
    void playPreview (std::shared_ptr<const SampleData>&& sample, bool loop, float gain, bool useEditorGain);
    void previewFile (const juce::File& file);
    void setBrowserPreviewGain (double gain);
    void setEditorPreviewGain (double gain);
    double getBrowserPreviewGain() const noexcept { return browserPreviewGain; }
    double getEditorPreviewGain() const noexcept { return editorPreviewGain; }
    double previewPosition() const;

    //==============================================================================
    // Real-time bounce (message thread): the device plays the song and the bounce ring collects the master
    juce::String startRealtimeBounce (double startTick);
    int realtimeBounceDropouts() const;
    void finishRealtimeBounce();
    bool isBouncing() const noexcept { return bouncing; }
    int getBouncePdc() const noexcept { return bouncePdc; }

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

    //==============================================================================
    // MIDI input and settings
    void applyMidiSettings (const MidiSettings& settings, bool save);
    const MidiSettings& midiSettings() const noexcept { return midiSettingsMessage; }
    void reopenMidiInputs();
    juce::StringArray availableMidiInputs() const;
    void updateInputRouting();
    /** Handles one message as if it came from the named input (tools and tests; MIDI thread rules). */
    void handleMidiFrom (const juce::String& deviceName, const juce::MidiMessage& message);
    int midiActivity() const noexcept { return midiActivityCount.load(); }
    int takeMarkerJumpRequest() noexcept { return markerJumpRequest.exchange (-1); }
    bool isKeyHeld (int key) const noexcept;
    SpscRing<ControllerValue, 1024>& controllerRing() noexcept { return controllers; }
    SpscRing<RecordedNote, 1024>& recordedNoteRing() noexcept { return recordedNotes; }
    SpscRing<PitchBendPoint, 2048>& pitchBendRing() noexcept { return pitchBends; }
    /** The song tick of an event played at a time (ms), from the last block's clock and, when
        played notes are compensated, the output latency; the position while no block clock runs. */
    double tickAt (double timeMs) const noexcept;
    /** The last block's clock as the note recorder reads it. */
    RecordingClock recordingClock() const noexcept;
    std::array<std::atomic<std::uint64_t>, 2> linkedControllers {};

    //==============================================================================
    // Keys from the interface, the note trail and step-edit notes
    struct StepEditNote
    {
        std::int32_t channel = 0, key = 0;
        float velocity = 0.0f;
        bool down = false;
    };
    void noteFromUi (int channel, int key, float velocity, bool down, bool counted);
    std::vector<int> heldKeys() const;
    void setKeyboardScale (int scale, int root);
    void releaseAllKeys();
    void panic();
    void countHeldKey (int key, bool down) noexcept { changeHold (key, down); }
    int snapKeyToScale (int key) const noexcept;
    void feedMidiCapture (int channel, int key, float velocity, bool down, std::int64_t tick, bool recording);
    void setStepEdit (bool on);
    bool isStepEditOn() const noexcept { return stepEditOn.load(); }
    std::vector<StepEditNote> takeStepEditNotes();
    std::vector<CapturedNote> noteTrailNotes() const;
    /** Puts the latest phrase played (not recorded) into the current pattern as one undo step. */
    CaptureResult captureMidi();
    bool noteTrailEmpty() const;
    void clearNoteTrail();
    /** Notes played from the interface while recording, taken by the note recorder. */
    std::vector<RecordedNote> takeUiRecordedNotes();

    //==============================================================================
    // MIDI links, touched controls and controllers (message thread)
    struct TouchedControl
    {
        AutomationTarget target;
        double time = 0.0;
        std::int32_t flags = 0;
        std::vector<std::pair<double, float>> points;
    };
    std::vector<MidiLink> midiLinks() const { return midiSettingsMessage.links; }
    std::optional<MidiLink> linkFor (const AutomationTarget& target) const;
    void removeMidiLink (const AutomationTarget& target);
    void learnMidiLink (const AutomationTarget& target);
    void learnGlobalMidiLink (const AutomationTarget& target);
    void noteControlTouched (const AutomationTarget& target, int flags);
    void noteControlReleased (const AutomationTarget& target);
    std::optional<AutomationTarget> lastNudgedTarget (int index) const;
    const std::vector<TouchedControl>& touchedControls() const noexcept { return touched; }
    void applyControllers();
    float currentValueOf (const AutomationTarget& target) const;
    void resetToInitialValues();
    int latencyRepublishes() const noexcept { return latencyRepublishCount; }
    /** The last latency change that caused a republish: "index: old -> new", empty when none named one. */
    const juce::String& latencyChangeNote() const noexcept { return lastLatencyChange; }

    /** The engine's 30 Hz duties; public so tests and tools can run one tick. */
    void timerTick();

    /** The launcher's queue: launch commands in, recorded launches out. */
    LaunchQueue& launchQueue() noexcept { return *launches; }
    /** Writes the clips launched while recording in performance mode into the arrangement. */
    void updatePerformanceRecording();

    //==============================================================================
    // Touched controls and recorded lanes (message thread)
    /** Tells the rack which automations to leave alone while their controls are touched. */
    void updateTouchedAutomations();
    /** Names a target for recorded automation lanes; the main window sets it, empty gives "Automation". */
    std::function<std::string (const AutomationTarget&)> targetNamer;

private:
    friend class ChannelDeckProcessor;

    void timerCallback() override;
    void collectPluginLoads (PreparedDrp& prepared);
    void pushUndoSnapshot();
    void applyCrossfades();
    void buildGraph();
    void chooseInitialBufferSize();
    void openDevice();
    void prepareGraphForRender (double rate);
    void renderStoppedBlock();
    /** The pool offline renders split their racks over (created on first use); null when the
        process may use only one processor. */
    WorkerPool* offlinePool();
    bool mouseButtonHeld() const;

    const bool realtime;

    // Render workers: the device callback's pool, and a wider one made by the first offline render
    std::unique_ptr<WorkerPool> workerPool;
    std::unique_ptr<WorkerPool> offlineWorkerPool;
    std::mutex offlineWorkerPoolLock;
    juce::AudioFormatManager formats;

    // Devices and graph
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorGraph graph;
    juce::AudioProcessorPlayer player { false };
    std::unique_ptr<MidiSyncIo> midiSync;
    ChannelDeckProcessor* rackProcessor = nullptr;
    PreviewPlayer* previewPlayer = nullptr;

    Transport transport;
    int quantizeSongJumps = 0;
    RecordRange recordRange;
    double workMark = 0.0;
    PlaybackSnapshot snapshot;
    double snapshotTime = -1e9, snapshotBuildMs = 0.0;
    double browserPreviewGain = 1.0, editorPreviewGain = 1.0;
    bool bouncing = false, bounceSwitchedToSongMode = false;
    int bouncePdc = 0, bounceXrunsAtStart = -1;
    double bounceReturnPosition = 0.0;
    std::unique_ptr<DirectOutputBlock> directOutputs = std::make_unique<DirectOutputBlock>();
    std::vector<float> masterScratch = std::vector<float> (2 * 8192, 0.0f);
    void refreshSelectionMirrors();

    // Selection mirrors for the audio and MIDI threads
    std::atomic<int> focusedAudio { 0 };
    std::array<std::atomic<int>, 16> selectedAudio {};
    std::atomic<int> selectedAudioCount { 0 };

    // Device callback state
    std::array<OutputCapture, 3> captures;
    std::unique_ptr<AudioInputBlock> audioInputs = std::make_unique<AudioInputBlock>();
    std::unique_ptr<LaunchQueue> launches = std::make_unique<LaunchQueue>();
    std::atomic<bool> performanceOn { false };
    bool clipsCommitted = false;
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
    bool sessionHistoryMode = false;
    std::deque<std::pair<Song, Song>> sessionUndo, sessionRedo; // (before, after)
    bool sessionAfterPending = false;
    void completeSessionEntry();
    void recordSessionEntry();
    ChangeLabel sessionHistoryLabel (int step) const;
    GestureSource gestureSource;

    // Plugin hosting: declared before the racks so that it outlives every hosted plugin they hold.
    std::unique_ptr<PluginHost> pluginHost;

    // Publication
    RackExchange rackExchange;
    std::shared_ptr<LiveLevels> liveMix;
    bool publishPending = false;
    rackbridge::RackPtr shadowRack;
    std::vector<int> standInChannels, standInInserts;
    RackDisposer rackDisposer;

    // Recording
    class Drainer;
    RecordOptions recordOptions;
    TakeSettings takeSettings;
    std::vector<std::uint32_t> armedInserts;
    std::array<std::atomic<std::uint8_t>, 501> armedFlags {};
    bool audioRecording = false;
    juce::String lastInputDeviceName; // remembered while the inputs are released
    juce::String recordingError;
    RecordingNotice recordingNotice;
    juce::File recordingsFolder;
    juce::String takeNamePrefix;
    std::vector<juce::String> recordedFiles;
    juce::TimeSliceThread recordingThread { "KELV recording" };
    std::unique_ptr<Drainer> drainer;
    std::vector<std::shared_ptr<Take>> takes;
    std::vector<std::shared_ptr<Take>> drainTakes;
    juce::CriticalSection takesLock;
    std::array<Take*, 16> liveTakes {};
    std::atomic<int> liveTakeCount { 0 };
    std::atomic<int> liveTakesLock { 0 };
    std::atomic<double> takeFirstTick { -1.0 };
    std::atomic<std::int64_t> framesRecorded { 0 };
    std::atomic<double> takeLengthTicks { 0.0 };
    std::array<std::atomic<std::int64_t>, 256> passStarts {};
    std::atomic<int> passCount { 0 };
    double takeSampleRate = 48000.0, takeTicksPerSample = 0.0;
    int takeLatency = 0;
    std::int64_t lostFrames = 0;
    bool journalWritten = false;
    bool recordedWhilePlaying = false;
    // The note pass: what is played while recording, merged into the current pattern.
    NoteRecorder notePass;
    RecordingCatch noteCatch;
    bool notesCommitted = false, straightNotes = false;
    std::vector<int> replacedChannels;
    double recordingTick = 0.0;
    std::atomic<double> recordLoopStart { -1.0 };
    void startNotePass (double tick);
    void superviseAudioTakes();
    // The automation pass: moved controls and pitch bends written into the song.
    std::vector<ControlLane> automationLanes;
    std::int64_t automationPassLength = 0, automationRecordTick = -1;
    int automationPassPattern = 0, automationCountdown = 6;
    std::int64_t recordedAutomationPoints = 0;
    bool automationCommitted = false, straightAutomation = false;
    std::map<int, float> lastBendValues;
    void recordPitchBends();
    void updateAutomationRecording (bool active);
    void commitTouchedPoints (const std::vector<AutomationTarget>& stale);
    void extendRecordedAutomation (bool final);
    ControlLane& laneFor (const AutomationTarget& target);
    LatencyProbe latencyProbe;
    std::atomic<int> pingOutput { -1 }, pingOutput2 { -1 }, pingInput { -1 };
    void lockLiveTakes() noexcept;
    void unlockLiveTakes() noexcept;
    void setTransportWrapFlags();
    void resolveImportedInputs();
    void removeTakeJournals (const std::vector<juce::String>& wavPaths);
    void readRecordingSettings();
    void notice (int code, int insert, const juce::String& text);

    // MIDI input
    struct RoutingEntry
    {
        std::string name;
        std::int32_t channel = 0, index = 0;
    };
    struct SoundingNotes
    {
        std::array<std::pair<std::int32_t, std::int32_t>, 17> pairs {};
        std::int32_t count = 0;
    };
    MidiSettings midiSettingsMessage, midiSettingsInput;
    juce::SpinLock midiLock;
    std::vector<RoutingEntry> midiRouting;
    std::atomic<int> performanceChannelMirror { 0 };
    std::atomic<int> midiActivityCount { 0 };
    std::atomic<int> markerJumpRequest { -1 };
    std::array<std::atomic<std::uint8_t>, 128> holdCounters {};
    std::array<std::atomic<std::uint64_t>, 2> heldMask {};
    std::array<SoundingNotes, 128> soundingNotes {};
    SpscRing<ControllerValue, 1024> controllers;
    SpscRing<RecordedNote, 1024> recordedNotes;
    SpscRing<PitchBendPoint, 2048> pitchBends;
    std::vector<std::string> knownMidiInputs;
    AutomationTarget learnTarget;
    bool learnGlobal = false;
    std::map<std::tuple<int, int, std::uint8_t, int, int, int>, prefs::PickupState> pickupStates;
    std::vector<TouchedControl> touched;
    std::array<std::optional<AutomationTarget>, 2> lastNudged;
    int latencyRepublishCount = 0;
    juce::String lastLatencyChange;
    bool saveMidiSettings() const noexcept { return realtime; }
    std::atomic<int> keyboardScale { 0 }, keyboardRoot { 0 };
    struct KeyMapEntry
    {
        std::int32_t channel, pressed, played;
    };
    std::vector<KeyMapEntry> keyMap;
    std::vector<RecordedNote> uiRecordedNotes;
    mutable juce::SpinLock captureLock;
    MidiCapture noteTrail { 65536 };
    double captureMark = 0.0; // capture time of the newest note already captured
    std::atomic<bool> stepEditOn { false };
    std::vector<StepEditNote> stepEditNotes;
    int midiRescanTicks = 0;
    // The performance grid of MIDI input (MIDI input thread only).
    PerformanceGrid performanceGrid;
    // Whether the rack was last told to suspend some automations.
    bool automationsSuspended = false;
    // The record option that places played notes earlier by the output latency, for the MIDI thread.
    std::atomic<bool> compensatePlayedNotes { true };
    /** The song position at the last block plus the time since (at most 100 ms), in ticks. */
    double liveRecordTick (double nowMs) const noexcept;
    void openMidiInputs();
    void changeHold (int key, bool on) noexcept;
    void queueLiveEvent (std::uint8_t kind, int channel, int key, float value) noexcept;

    std::string pingSetupKey;
    std::map<const Effect*, int> pingCounters;
    bool songReplaced = false;
    int hardwarePingTicks = 0;

    std::unique_ptr<AudioLogger> logger;
    std::unique_ptr<RenderLoadStats> loadStats = std::make_unique<RenderLoadStats>();
    std::vector<HeavyEntry> heaviest;
    std::vector<std::uint64_t> channelTimeSeen, slotTimeSeen;
    std::uint64_t framesSeen = 0, loggedOverDeadline = 0, loggedLateCalls = 0;
    double lastWindowMs = 0.0, lastTimerMs = 0.0, lastGlitchLogMs = 0.0;
    std::unique_ptr<StreamPrefetcher> prefetcher;
    JobWorker jobWorker;

    class DeviceStateSaver;
    std::unique_ptr<DeviceStateSaver> deviceStateSaver;

    /** Sends values the song does not hold to the live hosted plugins they name; a MIDI Out
        channel's values also reach the hosted plugins listening on its port. */
    void sendToHostedPlugins (const std::vector<std::pair<AutomationTarget, float>>& values);
    /** The value a live hosted plugin holds for a channel or slot parameter (its MIDI controls
        with their defaults, or its own parameters); empty when no hosted plugin answers. */
    std::optional<float> hostedValueOf (const AutomationTarget& target) const;

    /** Publishes again when a live plugin's latency moved since the build; the total delay. */
    int republishForLatency();
};
/** The slot of a hardware insert in the song, or null when the address no longer leads to one. */
EffectSlot* findHardwareInsertSlot (Song& song, const AudioEngine::HardwareInsertRef& ref);
const EffectSlot* findHardwareInsertSlot (const Song& song, const AudioEngine::HardwareInsertRef& ref);
} // namespace kelv
