#pragma once

// The sync messages of one output port, worked out block by block on the audio thread.

#include <array>
#include <cstdint>

namespace kelv
{
/** A frame count in drop-frame numbering (30 counted frames a second): frames 0 and 1 are
    skipped at each minute except every tenth. */
std::int64_t dropFrameNumber (std::int64_t frames) noexcept;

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
    /** Appends a message of up to 11 bytes; false (and overflow set) when full. */
    bool add (int offset, const std::uint8_t* bytes, int size) noexcept;
};

/** The sync of one port from the song position. MIDI clock: Start, or Song Position Pointer and
    Continue, when the transport starts or jumps; a clock every 40 ticks (24 a beat) while it
    plays; Stop when it stops. Time code: a Full Frame when the transport starts or jumps, then
    quarter frames at real time; nothing marks a stop. */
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

    int mode = 0; // 0 MIDI clock; 1..6 time code (24, 25, 30 drop, 30, 29.97 drop, 29.97 fps)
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
    void timeCodeStep (const Block& block, bool resync, SyncEventBuffer& out) noexcept;
};
} // namespace kelv
