#pragma once

// The sync messages of one output port, worked out block by block on the audio thread.

#include <array>
#include <cstdint>

namespace kelv
{
/** One MIDI message at a sample offset of a block. */
struct SyncEvent
{
    std::int32_t offset = 0;
    std::uint8_t size = 0;
    std::uint8_t bytes[11] {};
};

/** The events of one port in one block; a write that does not fit sets the overflow flag. */
struct SyncEventBuffer
{
    static constexpr int capacity = 512;
    std::array<SyncEvent, capacity> events {};
    int count = 0;
    bool overflow = false;

    void clear() noexcept
    {
        count = 0;
        overflow = false;
    }

    /** Appends a message of up to three bytes; false (and overflow set) when full. */
    bool add (int offset, std::uint8_t b0, std::uint8_t b1 = 0, std::uint8_t b2 = 0, int size = 1) noexcept;
};

/** MIDI clock for one port from the song position: Start, or Song Position Pointer and
    Continue, when the transport starts or jumps; a clock every 40 ticks (24 a beat) while it
    plays; Stop when it stops. */
class SyncGenerator
{
public:
    struct Block
    {
        double position = 0.0;       // ticks at the block's first sample
        double ticksPerSample = 0.0;
        double sampleRate = 44100.0;
        int numSamples = 0;
        bool playing = false;
        bool forceResync = false;
        double seconds = 0.0;        // the position as time at the current tempo
    };

    int mode = 0; // 0 MIDI clock; 1..6 time code, which this generator leaves silent
    bool running = false;
    double nextClockTick = 0.0;
    double expectedPosition = 0.0;
    std::int64_t quarterFrameCount = 0;
    double mtcTime = 0.0;

    void setMode (int m) noexcept;
    void reset() noexcept;
    void step (const Block& block, SyncEventBuffer& out) noexcept;

private:
    void clockStep (const Block& block, bool resync, SyncEventBuffer& out) noexcept;
};
} // namespace kelv
