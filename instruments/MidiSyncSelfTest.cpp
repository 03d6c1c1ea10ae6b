// The MIDI sync service's self-test: runs its own services, generators and followers (never the
// engine's) and reports what it measured as plain text.
#include "instruments/MidiSyncIo.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

namespace kelv
{
namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 256;

juce::String fixed (double value, int decimals) { return juce::String (value, decimals); }

/** A 64-bit fraction in [0, 1) from two 32-bit draws, so the jitter is the same everywhere. */
double uniformFraction (std::mt19937& random)
{
    const auto hi = (std::uint64_t) random();
    const auto lo = (std::uint64_t) random();
    return (double) ((hi << 32) | lo) * 0x1.0p-64;
}

/** Generator straight into follower for 8 s at one tempo, time stamps jittered by up to 0.5 ms. */
juce::String loopBackLine (double bpm, std::mt19937& random)
{
    SyncGenerator generator;
    generator.setMode (0);
    ClockFollower follower;
    SyncEventBuffer events;
    const double ticksPerSample = bpm * 960.0 / 2880000.0;
    constexpr int blocks = 1500;

    for (int b = 0; b < blocks; ++b)
    {
        const std::int64_t start = (std::int64_t) b * testBlock;
        SyncGenerator::Block block;
        block.position = (double) start * ticksPerSample;
        block.ticksPerSample = ticksPerSample;
        block.sampleRate = testRate;
        block.numSamples = testBlock;
        block.playing = true;
        block.seconds = (double) start / testRate;
        events.clear();
        generator.step (block, events);
        for (int i = 0; i < events.count; ++i)
        {
            const auto& e = events.events[(size_t) i];
            const double jitter = (uniformFraction (random) - 0.5) * 0.001;
            const double t = (double) (start + e.offset) / testRate + jitter;
            follower.receive (juce::MidiMessage (e.bytes, (int) e.size, t));
        }
    }

    const double received = follower.tempo.load();
    const double generated = (double) blocks * testBlock * ticksPerSample;
    return "loopback bpm=" + juce::String (bpm) + " received=" + fixed (received, 3) + " error="
           + fixed (received - bpm, 3) + " position error ticks=" + fixed (follower.positionAt (8.0) - generated, 2)
           + " running=" + juce::String (follower.running.load() ? 1 : 0) + "\n";
}

prefs::MidiOutputPrefs entry (const juce::String& name, bool sync, bool notesOff)
{
    prefs::MidiOutputPrefs e;
    e.name = name.toStdString();
    e.sendSync = sync;
    e.syncKind = "clock";
    e.offsetMs = 0;
    e.sendNotesOff = notesOff;
    return e;
}

void sleepMs (double ms) { std::this_thread::sleep_for (std::chrono::microseconds ((long long) (ms * 1000.0))); }
} // namespace

juce::String MidiSyncIo::selfTest (const juce::String& outputName, const juce::String& inputName)
{
    juce::String report;

    // 1. Loop-back
    std::mt19937 random (165);
    for (double bpm : { 90.0, 120.0, 174.0 })
        report << loopBackLine (bpm, random);

    // 2. A notes-off request becomes exactly one burst.
    {
        MidiSyncIo service;
        MidiSettings settings;
        settings.outputs.push_back (entry ("(dry run)", false, true));
        service.configure (settings, false, true);
        service.notifyJump();
        for (int waited = 0; waited < 200 && service.bursts() == 0; ++waited)
            sleepMs (1.0);
        sleepMs (50.0);
        report << "transport notes off: bursts=" << juce::String (service.bursts()) << " (expected 1)\n";
    }

    // 3. Output timing set-up and the device lists.
    const bool named = outputName.isNotEmpty();
    auto service = std::make_unique<MidiSyncIo>();
    {
        MidiSettings settings;
        settings.outputs.push_back (entry (named ? outputName : juce::String ("(dry run)"), true, false));
        service->latenessSamples.reserve (4096); // before the sender thread starts
        service->configure (settings, named, ! named);
    }
    const bool opened = service->anySyncActive();
    report << "output=" << (named ? outputName : juce::String ("(dry run, timed without a device)"))
           << " opened=" << (opened ? "1" : "0") << "\n";
    for (const auto& d : juce::MidiOutput::getAvailableDevices())
        report << "  midi-out=" << d.name << "\n";
    const auto inputs = juce::MidiInput::getAvailableDevices();
    for (const auto& d : inputs)
        report << "  midi-in=" << d.name << "\n";

    // 4. The named input, with its own follower and the arrival time of every clock.
    class In : public juce::MidiInputCallback
    {
    public:
        In() { clockTimes.reserve (8192); }
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            follower.receive (message);
            if (message.getRawDataSize() == 1 && message.getRawData()[0] == 0xf8)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                clockTimes.push_back (juce::Time::getMillisecondCounterHiRes());
            }
        }
        ClockFollower follower;
        std::mutex mutex;
        std::vector<double> clockTimes;
    };
    In receiver;
    std::unique_ptr<juce::MidiInput> input;
    if (inputName.isNotEmpty())
        for (const auto& d : inputs)
            if (d.name == inputName)
            {
                input = juce::MidiInput::openDevice (d.identifier, &receiver);
                if (input != nullptr)
                    input->start();
                break;
            }

    // 5. About five seconds of blocks paced by the clock, as a device would call them.
    if (opened)
    {
        auto& s = *service;
        s.prepare (testRate, testBlock, 0); // one block of output delay, block clock unset
        SyncTransport transport;
        transport.playing.store (true);
        double position = 0.0;
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int b = 0; b < 937; ++b)
        {
            const double due = start + b * (testBlock * 1000.0 / testRate);
            double now = juce::Time::getMillisecondCounterHiRes();
            while (now < due)
            {
                sleepMs (0.2);
                now = juce::Time::getMillisecondCounterHiRes();
            }
            s.beginBlock (transport, now, testBlock);
            const double followed = transport.tempoOverride.load();
            const double tempo = followed > 0.0 ? followed : 120.0;
            const double ticksPerSample = tempo * 960.0 / (testRate * 60.0);
            s.renderSubBlock (position, ticksPerSample, testBlock, 0, true);
            position += testBlock * ticksPerSample;
        }
        sleepMs (100.0);
        const auto stats = s.readStatistics();
        report << "sender: sent=" << juce::String (stats.sent) << " dropped=" << juce::String (stats.dropped)
               << " late mean ms=" << fixed (stats.lateMeanMs, 3) << " max ms=" << fixed (stats.lateMaxMs, 3) << " (5 s)\n";
        s.stopThread (1000);
        if (! s.isThreadRunning() && ! s.latenessSamples.empty())
        {
            auto late = s.latenessSamples;
            std::sort (late.begin(), late.end());
            const auto at = [&late] (double q)
            { return late[std::min ((size_t) ((double) late.size() * q), late.size() - 1)]; };
            report << "sender late ms: p50=" << fixed (at (0.5), 3) << " p95=" << fixed (at (0.95), 3)
                   << " p99=" << fixed (at (0.99), 3) << "\n";
        }
        report << "audio thread per block: mean us=" << fixed (stats.blockMeanMicros, 2)
               << " max us=" << fixed (stats.blockMaxMicros, 2) << "\n";
    }
    service.reset();

    // 6. What arrived on the input.
    if (input != nullptr)
    {
        input->stop();
        input.reset();
        std::vector<double> times;
        {
            const std::lock_guard<std::mutex> lock (receiver.mutex);
            times = receiver.clockTimes;
        }
        double mean = 0.0, sd = 0.0;
        if (times.size() >= 2)
        {
            double sum = 0.0, squares = 0.0;
            const auto n = (double) (times.size() - 1);
            for (size_t i = 1; i < times.size(); ++i)
            {
                const double d = times[i] - times[i - 1];
                sum += d;
                squares += d * d;
            }
            mean = sum / n;
            sd = std::sqrt (std::max (squares / n - mean * mean, 0.0));
        }
        report << "input=" << inputName << " clocks=" << juce::String ((std::int64_t) times.size())
               << " interval mean ms=" << fixed (mean, 3) << " sd ms=" << fixed (sd, 3)
               << " received bpm=" << fixed (receiver.follower.tempo.load(), 2) << "\n";
    }
    else if (inputName.isNotEmpty())
    {
        report << "input=" << inputName << " not found\n";
    }
    return report;
}
} // namespace kelv
