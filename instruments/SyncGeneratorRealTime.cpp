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

bool SyncEventBuffer::add (int offset, const std::uint8_t* bytes, int size) noexcept
{
    if (count >= capacity)
    {
        overflow = true;
        return false;
    }
    auto& e = events[(size_t) count++];
    e.offset = offset;
    e.size = (std::uint8_t) std::clamp (size, 0, 11);
    std::copy (bytes, bytes + e.size, e.bytes);
    return true;
}

std::int64_t dropFrameNumber (std::int64_t f) noexcept
{
    constexpr std::int64_t d = 30 * 600 - 18, m = 30 * 60 - 2;
    const auto r = f % d;
    return f + 18 * (f / d) + (r < 2 ? 0 : 2 * ((r - 2) / m));
}

namespace
{
struct TimeCodeRate
{
    double fps;      // real frames a second of audio
    int counted;     // frames counted a second
    int rateCode;
    bool drop;
};

TimeCodeRate timeCodeRate (int mode) noexcept
{
    switch (mode)
    {
        case 1: return { 24.0, 24, 0, false };
        case 2: return { 25.0, 25, 1, false };
        case 3: return { 30.0, 30, 2, true };
        case 4: return { 30.0, 30, 3, false };
        case 5: return { 30000.0 / 1001.0, 30, 2, true };
        default: return { 30000.0 / 1001.0, 30, 3, false };
    }
}

struct TimeCode
{
    int hours, minutes, seconds, frames;
};

TimeCode timeCodeOf (std::int64_t frames, const TimeCodeRate& rate) noexcept
{
    if (rate.drop)
        frames = dropFrameNumber (frames);
    const std::int64_t n = rate.counted;
    return { (int) (frames / (n * 3600) % 24), (int) (frames / (n * 60) % 60), (int) (frames / n % 60), (int) (frames % n) };
}
} // namespace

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
    else
        timeCodeStep (block, resync, out);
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

void SyncGenerator::timeCodeStep (const Block& block, bool resync, SyncEventBuffer& out) noexcept
{
    if (! block.playing)
    {
        running = false;
        return;
    }
    const auto rate = timeCodeRate (mode);
    if (! running || resync)
    {
        const double t = std::max (block.seconds, 0.0);
        mtcTime = t;
        const auto tc = timeCodeOf ((std::int64_t) std::floor (t * rate.fps + 0.000000001), rate);
        const std::uint8_t full[10] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01,
                                        (std::uint8_t) ((rate.rateCode << 5) | (tc.hours & 0x1f)),
                                        (std::uint8_t) (tc.minutes & 0x3f), (std::uint8_t) (tc.seconds & 0x3f),
                                        (std::uint8_t) (tc.frames & 0x1f), 0xf7 };
        out.add (0, full, 10);
        // Quarter frames start at the next even frame: a cycle of eight pieces spans two frames.
        auto q = (std::int64_t) std::ceil (t * rate.fps - 0.000000001);
        q += q & 1;
        quarterFrameCount = 4 * q;
        running = true;
    }

    const double d = block.numSamples / block.sampleRate;
    const bool onePass = out.overflow;
    for (;;)
    {
        const double qt = (double) quarterFrameCount / (4.0 * rate.fps);
        if (! (mtcTime + d - 0.000000000001 > qt))
        {
            mtcTime += d;
            return;
        }
        const double at = std::ceil ((qt - mtcTime) * block.sampleRate - 0.000001);
        const auto tc = timeCodeOf (std::max<std::int64_t> (quarterFrameCount / 8 * 2, 0), rate);
        const int piece = (int) (quarterFrameCount & 7);
        int nibble = 0;
        switch (piece)
        {
            case 0: nibble = tc.frames & 0xf; break;
            case 1: nibble = (tc.frames >> 4) & 1; break;
            case 2: nibble = tc.seconds & 0xf; break;
            case 3: nibble = (tc.seconds >> 4) & 3; break;
            case 4: nibble = tc.minutes & 0xf; break;
            case 5: nibble = (tc.minutes >> 4) & 3; break;
            case 6: nibble = tc.hours & 0xf; break;
            default: nibble = (rate.rateCode << 1) | ((tc.hours >> 4) & 1); break;
        }
        if (out.count >= SyncEventBuffer::capacity)
        {
            out.overflow = true;
            ++quarterFrameCount;
            mtcTime += d;
            return;
        }
        out.add ((int) std::clamp (at, 0.0, (double) (block.numSamples - 1)), 0xf1, (std::uint8_t) ((piece << 4) | nibble), 0, 2);
        ++quarterFrameCount;
        if (onePass)
        {
            mtcTime += d;
            return;
        }
    }
}
} // namespace kelv
