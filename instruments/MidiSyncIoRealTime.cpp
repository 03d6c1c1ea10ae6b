// The audio-thread side of the MIDI sync service: no allocation, no locks, no I/O; only the
// clock reads that time the block.
#include "instruments/MidiSyncIo.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void MidiSyncIo::addTo (std::atomic<double>& v, double x) noexcept
{
    auto cur = v.load();
    while (! v.compare_exchange_weak (cur, cur + x))
    {
    }
}

void MidiSyncIo::raiseTo (std::atomic<double>& v, double x) noexcept
{
    auto cur = v.load();
    while (cur < x && ! v.compare_exchange_weak (cur, x))
    {
    }
}

void MidiSyncIo::prepare (double rate, int bufferSize, int outputLatency) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    latencyMs = (outputLatency > 0 ? bufferSize + outputLatency : bufferSize) * 1000.0 / sampleRate;
    nextBlockTime = -1.0;
    for (auto& p : ports)
        p.generator.reset();
}

void MidiSyncIo::beginBlock (SyncTransport& transport, double nowMs, int numSamples) noexcept
{
    // The callback's own jitter must not reach the clock: 2 % of each error within 50 ms.
    if (nextBlockTime >= 0.0 && std::abs (nowMs - nextBlockTime) <= 50.0)
        blockTime = nextBlockTime + 0.02 * (nowMs - nextBlockTime);
    else
        blockTime = nowMs;
    nextBlockTime = blockTime + numSamples * 1000.0 / sampleRate;

    ClockFollower::Event e;
    if (! clockInEnabled.load())
    {
        while (follower.events.pop (e))
        {
        }
        if (wasFollowing)
            transport.tempoOverride.store (0.0);
        startPending = false;
        wasFollowing = false;
        return;
    }

    wasFollowing = true;
    while (follower.events.pop (e))
    {
        switch (e.type)
        {
            case ClockFollower::Event::stop:
                transport.playing.store (false);
                startPending = false;
                break;
            case ClockFollower::Event::songPosition:
                if (! transport.playing.load())
                    transport.position.store (e.position);
                break;
            case ClockFollower::Event::start:
            case ClockFollower::Event::resume:
                transport.playing.store (false);
                transport.position.store (e.position);
                startPending = true;
                break;
            default:
                break;
        }
    }
    if (startPending && follower.running.load())
    {
        startPending = false;
        transport.playing.store (true);
    }

    const double s = blockTime / 1000.0;
    double tempo = 0.0;
    if (follower.isClockAlive (s))
    {
        tempo = follower.tempo.load();
        if (tempo > 0.0 && follower.running.load() && transport.playing.load())
        {
            const double target = follower.positionAt (s + (latencyMs - clockInOffsetMs.load()) / 1000.0);
            const double err = target - transport.position.load();
            if (std::abs (err) > 480.0)
                transport.position.store (target);
            else // 16 × tempo × 0.5 is half a second of ticks at that tempo
                tempo *= std::clamp (1.0 + err / (16.0 * tempo * 0.5), 0.95, 1.05);
        }
    }
    transport.tempoOverride.store (tempo);
}

void MidiSyncIo::renderSubBlock (double position, double ticksPerSample, int numSamples, int offset, bool playing) noexcept
{
    if (! anySync.load())
        return;
    const auto t0 = juce::Time::getHighResolutionTicks();

    SyncGenerator::Block block;
    block.position = position;
    block.ticksPerSample = ticksPerSample;
    block.sampleRate = sampleRate;
    block.numSamples = numSamples;
    block.playing = playing;
    block.seconds = ticksPerSample > 0.0 ? position / (sampleRate * ticksPerSample) : 0.0;

    for (auto& port : ports)
    {
        if (! port.active.load())
            continue;
        const int generation = port.generation.load();
        if (generation != port.seenGeneration)
        {
            port.seenGeneration = generation;
            port.generator.reset();
            port.generator.setMode (port.mode.load());
        }
        blockEvents.clear();
        port.generator.step (block, blockEvents);

        const double base = blockTime + latencyMs + port.offsetMs.load();
        for (int i = 0; i < blockEvents.count; ++i)
        {
            const auto& ev = blockEvents.events[(size_t) i];
            QueuedMessage m;
            m.due = (offset + ev.offset) * 1000.0 / sampleRate + base;
            m.size = ev.size;
            std::copy (ev.bytes, ev.bytes + ev.size, m.bytes);
            if (! port.queue.push (m))
                ++dropped;
        }
    }

    const double micros = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0) * 1.0e6;
    addTo (blockMicrosSum, micros);
    raiseTo (blockMicrosMax, micros);
    ++blockCount;
}

void MidiSyncIo::notifyJump() noexcept
{
    // The sender looks for requests every few milliseconds; waking it would take a lock here.
    if (anyNotesOff.load())
        ++notesOffRequests;
}
} // namespace kelv
