#pragma once

// The engine's MIDI sync service. It sends MIDI clock or MIDI time code to up to eight output
// ports, timed against
// the audio the listener hears, sends all-notes-off bursts, and follows a MIDI clock arriving
// on one input by steering the engine's transport.
//
// Threads: prepare, beginBlock, renderSubBlock and notifyJump run on the audio thread
// (MidiSyncIoRealTime.cpp: no allocation, no locks, no I/O); handleInput on a MIDI input thread;
// the sender thread "KELV MIDI sync" sends what the audio thread queued when it falls due;
// everything else runs on the message thread.

#include "engine/SpscRing.h"
#include "instruments/ClockFollower.h"
#include "instruments/SyncGenerator.h"
#include "instruments/SyncTransport.h"
#include "ui/prefs/MidiPrefs.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
class MidiSyncIo : private juce::Thread
{
public:
    static constexpr int numPorts = 8;
    static constexpr int queueSize = 2048;

    /** An open MIDI output. */
    struct Output
    {
        virtual ~Output() = default;
        /** Sends at once; the message's time stamp holds its due time in ms. */
        virtual void send (const juce::MidiMessage& message) = 0;
    };

    /** Where outputs come from: the system's MIDI outputs, or a stand-in for tests and tools. */
    struct Devices
    {
        virtual ~Devices() = default;
        virtual juce::StringArray outputNames() = 0;
        /** The output of that name, or null when it cannot be opened. */
        virtual std::unique_ptr<Output> open (const juce::String& name) = 0;
    };
    /** The system's MIDI outputs through JUCE. */
    static std::unique_ptr<Devices> systemDevices();

    /** Opens nothing and starts no thread. */
    MidiSyncIo();
    /** Stops the sender thread (waiting up to 2000 ms) and closes the outputs. */
    ~MidiSyncIo() override;

    /** Replaces where outputs are opened from; the ports open again at the next configure. */
    void useDevices (std::unique_ptr<Devices> devices);

    /** Applies the output entries that send sync or notes-off (the first eight) and the clock
        input. openDevices opens the named outputs; dryRun counts sends and bursts without them. */
    void configure (const MidiSettings& settings, bool openDevices, bool dryRun);

    /** At once, on every port that sends notes-off and has an output, for MIDI channels 1 to 16:
        sustain off, then all notes off. */
    void releaseNotes();

    //==============================================================================
    // Audio thread
    /** The device is about to start: rate (44100 when not positive), output delay in ms, block
        clock unset, generators reset. */
    void prepare (double sampleRate, int bufferSize, int outputLatency) noexcept;

    /** First call of every device block: smooths the block time and, while a clock is followed,
        applies its transport messages and tempo to the transport record. */
    void beginBlock (SyncTransport& transport, double nowMs, int numSamples) noexcept;

    /** Generates and queues the sync of one stretch of the block that starts at offset. */
    void renderSubBlock (double position, double ticksPerSample, int numSamples, int offset, bool playing) noexcept;

    /** The song position jumped: asks the sender for a notes-off burst on the notes-off ports. */
    void notifyJump() noexcept;

    //==============================================================================
    /** MIDI input thread: true when the message came from the clock input and was used. */
    bool handleInput (const juce::String& deviceName, const juce::MidiMessage& message);

    //==============================================================================
    // Sync modes: 0 "clock", 1 "mtc24", 2 "mtc25", 3 "mtc30drop", 4 "mtc30", 5 "mtc2997drop",
    // 6 "mtc2997".
    static int syncModeFromKey (const std::string& key);
    static std::string syncModeKey (int mode);
    static juce::String syncModeLabel (int mode);

    //==============================================================================
    /** Checks the service without the engine: generator into follower at three tempos, one
        notes-off burst, about five seconds of sender timing against the named output (a dry run
        when empty), the MIDI device lists, and the clock arriving on the named input (skipped
        when empty). Returns a plain-text report, one line per finding. */
    static juce::String selfTest (const juce::String& outputName, const juce::String& inputName);

    //==============================================================================
    // Readers (message thread)
    struct Statistics
    {
        std::int64_t sent = 0, dropped = 0;           // totals
        double lateMeanMs = 0.0, lateMaxMs = 0.0;       // since the previous reading
        double blockMeanMicros = 0.0, blockMaxMicros = 0.0;
    };
    /** Means and maxima since the previous reading; within 1000 ms of it, the previous values. */
    Statistics readStatistics();
    std::int64_t bursts() const noexcept { return burstCount.load(); }
    bool anySyncActive() const noexcept { return anySync.load(); }
    bool isClockAlive (double nowSeconds) const noexcept { return follower.isClockAlive (nowSeconds); }
    double tempo() const noexcept { return follower.tempo.load(); }
    bool running() const noexcept { return follower.running.load(); }
    bool tooFast() const noexcept { return follower.tooFast.load(); }

private:
    struct QueuedMessage
    {
        double due = 0.0; // ms on the high-resolution millisecond counter
        std::uint8_t size = 0;
        std::uint8_t bytes[11] {};
    };

    struct Port
    {
        std::atomic<bool> active { false };
        std::atomic<int> mode { 0 }, offsetMs { 0 }, generation { 0 };
        int seenGeneration = -1; // audio thread
        SyncGenerator generator;  // audio thread
        SpscRing<QueuedMessage, queueSize> queue;
        juce::String name; // message thread
        bool syncEnabled = false;
        std::atomic<bool> notesOffEnabled { false };
        std::unique_ptr<Output> device; // swapped and used under outputLock
        std::vector<QueuedMessage> waiting; // sender thread
        size_t waitingHead = 0;
    };

    /** Lock-free sums and maxima of the statistics. */
    static void addTo (std::atomic<double>& v, double x) noexcept;
    static void raiseTo (std::atomic<double>& v, double x) noexcept;

    void run() override;
    void sendBursts();
    void sendDue (double& next);

    std::unique_ptr<Devices> devices;
    std::array<Port, numPorts> ports;
    juce::CriticalSection outputLock;

    std::atomic<bool> anySync { false }, anyNotesOff { false }, dryRun { false };
    std::atomic<int> notesOffRequests { 0 };
    int notesOffHandled = 0; // sender thread
    std::atomic<std::int64_t> burstCount { 0 };

    // Block clock (audio thread)
    double sampleRate = 44100.0, latencyMs = 0.0, blockTime = 0.0, nextBlockTime = -1.0;
    SyncEventBuffer blockEvents;

    // Clock input
    ClockFollower follower;
    juce::SpinLock clockInLock;
    juce::String clockInName;
    std::atomic<bool> clockInEnabled { false }, resetFollower { false };
    std::atomic<int> clockInOffsetMs { 0 };
    bool startPending = false, wasFollowing = false; // audio thread

    // Statistics
    std::atomic<std::int64_t> sent { 0 }, dropped { 0 };
    std::atomic<double> lateSum { 0.0 }, lateMax { 0.0 };
    std::atomic<std::int64_t> lateCount { 0 };
    std::atomic<double> blockMicrosSum { 0.0 }, blockMicrosMax { 0.0 };
    std::atomic<std::int64_t> blockCount { 0 };
    double lastReadingMs = -1.0e9;
    Statistics lastReading;
    // Every lateness the sender measures, up to the room reserved before the thread starts
    // (the self-test's percentiles); sender thread, read after it stopped.
    std::vector<double> latenessSamples;
};
} // namespace kelv
