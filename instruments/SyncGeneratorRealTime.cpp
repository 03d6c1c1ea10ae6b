// Sync generation runs on the audio thread: fixed buffers, no allocation, no locks.
#include "instruments/SyncGenerator.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
bool SyncEventBuffer::add (int offset, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, int size) noexcept
{
    if (count >= capacity)
    {
        overflow = true;
        return false;
    }
    auto& e = events[(size_t) count++];
    e.offset = offset;
    e.size = (std::uint8_t) size;
    e.bytes[0] = b0;
    e.bytes[1] = b1;
    e.bytes[2] = b2;
    return true;
}

void SyncGenerator::setMode (int m) noexcept
{
    if (m == mode)
        return;
    mode = m;
    reset();
}

void SyncGenerator::reset() noexcept
{
    running = false;
    nextClockTick = expectedPosition = mtcTime = 0.0;
    quarterFrameCount = 0;
}

void SyncGenerator::step (const Block& block, SyncEventBuffer& out) noexcept
{
    if (block.numSamples <= 0)
        return;
    const bool resync = block.forceResync
                        || (block.playing && running && std::abs (block.position - expectedPosition) > 0.5);
    if (mode == 0)
        clockStep (block, resync, out);
    expectedPosition = block.position + block.numSamples * block.ticksPerSample;
}

void SyncGenerator::clockStep (const Block& block, bool resync, SyncEventBuffer& out) noexcept
{
    if (! block.playing)
    {
        if (running)
            out.add (0, 0xfc);
        running = false;
        return;
    }
    if (! running || resync)
    {
        if (running)
            out.add (0, 0xfc);
        if (block.position < 0.5)
        {
            out.add (0, 0xfa);
            nextClockTick = 0.0;
        }
        else
        {
            // The next sixteenth note at or after the position.
            const int beat = (int) std::min (std::ceil (std::max (block.position, 0.0) / 240.0 - 0.000001), 16383.0);
            out.add (0, 0xf2, (std::uint8_t) (beat & 0x7f), (std::uint8_t) ((beat >> 7) & 0x7f), 3);
            out.add (0, 0xfb);
            nextClockTick = beat * 240.0;
        }
        running = true;
    }

    const double r = block.ticksPerSample;
    if (r <= 0.0)
        return;
    const double end = block.position + block.numSamples * r - 0.000000001;
    const bool overflowedBefore = out.overflow;
    while (nextClockTick < end)
    {
        if (out.count >= SyncEventBuffer::capacity)
        {
            out.overflow = true;
            nextClockTick += 40.0;
            break;
        }
        const double at = std::ceil ((nextClockTick - block.position) / r - 0.000000001);
        out.add ((int) std::clamp (at, 0.0, (double) (block.numSamples - 1)), 0xf8);
        nextClockTick += 40.0;
        if (overflowedBefore)
            break;
    }
}
} // namespace kelv
