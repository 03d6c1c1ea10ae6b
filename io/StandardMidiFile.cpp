#include "io/StandardMidiFile.h"

#include <algorithm>
#include <cstring>

namespace kelv::smf
{
namespace
{
    struct Cursor
    {
        const std::uint8_t* data;
        size_t size;
        size_t pos = 0;

        bool has (size_t n) const noexcept { return size - pos >= n; }
        std::uint32_t be32() noexcept
        {
            const auto* p = data + pos;
            pos += 4;
            return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
        }
        std::uint16_t be16() noexcept
        {
            const auto* p = data + pos;
            pos += 2;
            return (std::uint16_t) ((p[0] << 8) | p[1]);
        }
        /** A variable-length quantity of at most 4 bytes; false when it runs out or is longer. */
        bool vlq (std::uint32_t& value, size_t end) noexcept
        {
            value = 0;
            for (int i = 0; i < 4; ++i)
            {
                if (pos >= end)
                    return false;
                const auto b = data[pos++];
                value = (value << 7) | (b & 0x7f);
                if ((b & 0x80) == 0)
                    return true;
            }
            return false;
        }
    };

    int dataBytesOf (std::uint8_t status) noexcept
    {
        switch (status & 0xf0)
        {
            case 0x80: case 0x90: case 0xa0: case 0xb0: case 0xe0: return 2;
            case 0xc0: case 0xd0: return 1;
            default: break;
        }
        switch (status)
        {
            case 0xf1: case 0xf3: return 1;
            case 0xf2: return 2;
            default: return 0;
        }
    }

    void readTrack (Cursor& c, size_t end, std::vector<Event>& out)
    {
        std::int64_t tick = 0;
        std::uint8_t running = 0;
        while (c.pos < end)
        {
            std::uint32_t delta = 0;
            if (! c.vlq (delta, end) || c.pos >= end)
                return;
            tick += delta;

            Event e;
            e.tick = tick;
            std::uint8_t first = c.data[c.pos];
            if (first == 0xff || first == 0xf0 || first == 0xf7)
            {
                ++c.pos;
                e.status = first;
                if (first == 0xff)
                {
                    if (c.pos >= end)
                        return;
                    e.data1 = c.data[c.pos++];
                }
                std::uint32_t length = 0;
                if (! c.vlq (length, end) || end - c.pos < length)
                    return;
                e.payload = (std::uint32_t) c.pos;
                e.length = length;
                c.pos += length;
                out.push_back (e);
                continue;
            }

            std::uint8_t status = first;
            if (first < 0x80)
            {
                if (running == 0)
                    return;
                status = running;
            }
            else
            {
                ++c.pos;
                if (status < 0xf0)
                    running = status;
            }
            const int n = dataBytesOf (status);
            if (end - c.pos < (size_t) n)
                return;
            // Data bytes are 0..127; files that hold larger ones (a velocity of 0xCC) get the
            // largest, so every reader of the events sees the same value.
            e.status = status;
            e.size = (std::uint8_t) (1 + n);
            if (n >= 1)
                e.data1 = std::min<std::uint8_t> (c.data[c.pos++], 0x7f);
            if (n >= 2)
                e.data2 = std::min<std::uint8_t> (c.data[c.pos++], 0x7f);
            out.push_back (e);
        }
    }
} // namespace

std::optional<File> read (const std::uint8_t* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    Cursor c { data, size };
    if (! c.has (4))
        return std::nullopt;

    if (std::memcmp (data, "RIFF", 4) == 0)
    {
        bool found = false;
        for (size_t p = 4; p <= 32 && p + 4 <= size; p += 4)
        {
            if (std::memcmp (data + p, "MThd", 4) == 0)
            {
                c.pos = p;
                found = true;
                break;
            }
        }
        if (! found)
            return std::nullopt;
    }
    if (! c.has (8) || std::memcmp (data + c.pos, "MThd", 4) != 0)
        return std::nullopt;
    c.pos += 4;
    const auto headerLength = c.be32();
    if (headerLength < 6 || ! c.has (headerLength))
        return std::nullopt;
    const size_t afterHeader = c.pos + headerLength;

    File file;
    file.format = c.be16();
    const int trackCount = c.be16();
    file.division = (std::int16_t) c.be16();
    if (file.format > 2 || (file.format == 0 && trackCount != 1))
        return std::nullopt;
    c.pos = afterHeader;

    file.tracks.reserve ((size_t) trackCount);
    while ((int) file.tracks.size() < trackCount)
    {
        if (! c.has (8))
            return std::nullopt;
        const bool isTrack = std::memcmp (data + c.pos, "MTrk", 4) == 0;
        c.pos += 4;
        const auto length = c.be32();
        if (! c.has (length))
            return std::nullopt;
        const size_t end = c.pos + length;
        if (isTrack)
        {
            file.tracks.emplace_back();
            readTrack (c, end, file.tracks.back());
        }
        c.pos = end;
    }
    return file;
}

double smpteSecondsPerTick (std::int16_t division) noexcept
{
    if (division == 0)
        return 1.0;
    const int framesCode = -(division >> 8);
    const int ticksPerFrame = division & 0xff;
    double fps = framesCode == 29 ? 30000.0 / 1001.0 : (double) framesCode;
    if (fps <= 0.0 || ticksPerFrame == 0)
        return 1.0;
    return 1.0 / (fps * ticksPerFrame);
}
} // namespace kelv::smf
