#pragma once

// Follows a MIDI clock arriving on one input. receive() runs on the MIDI input thread; the audio
// thread reads the atomics and takes the transport events from the ring.

#include "engine/SpscRing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace kelv
{
/** Tempo from the arrival times of clock messages, position from the Song Position Pointer and
    the clocks counted since Start or Continue. Song time in ticks, 960 a beat: one clock is 40
    ticks, one Song Position beat 240. */
class ClockFollower
{
public:
    /** A transport message for the audio thread. */
    struct Event
    {
        enum : std::uint8_t
        {
            start = 1,
            stop = 2,
            resume = 3, // Continue
            songPosition = 4
        };
        std::uint8_t type = 0;
        double position = 0.0;
    };

    /** Back to idle: no clocks seen, no tempo, not running. MIDI input thread. */
    void reset() noexcept;

    /** Takes clock, start, continue, stop and song position (time stamp in seconds); false for
        anything else. MIDI input thread. */
    bool receive (const juce::MidiMessage& message) noexcept;

    /** One clock message arrived at time t (seconds). MIDI input thread. */
    void clockTick (double t) noexcept;

    /** The outside position at time t (seconds), extrapolated from the last clock by at most
        0.1 s (at least one clock) while running. Any thread. */
    double positionAt (double t) const noexcept;

    /** A clock arrived less than 0.5 s before t. */
    bool isClockAlive (double t) const noexcept;

    std::atomic<double> tempo { 0.0 };          // BPM handed to the engine, 10..522
    std::atomic<double> lastTickTime { -1.0 };  // seconds, -1 none
    std::atomic<double> reportedPosition { 0.0 };
    std::atomic<double> secondsPerTick { 0.0 }; // between two clock messages
    std::atomic<bool> running { false };
    std::atomic<bool> tooFast { false };

    SpscRing<Event, 64> events;

private:
    void queue (std::uint8_t type, double position) noexcept;

    static constexpr int ringSize = 97;
    std::array<double, ringSize> tickTimes {};
    int writeIndex = 0, count = 0;
    int deviationCount = 0;
    double shownTempo = 0.0;
    bool startPending = false;
    double positionAtTick = 0.0, startPosition = 0.0;
};
} // namespace kelv
