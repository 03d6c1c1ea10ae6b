#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv::smf
{
/** One event of a track as stored: its time in file ticks, its status byte and data bytes, and
    for meta and system-exclusive events the place of their payload in the file's bytes. */
struct Event
{
    std::int64_t tick = 0;
    std::uint8_t status = 0;  // 0xff meta, 0xf0/0xf7 system exclusive, else a channel or system message
    std::uint8_t data1 = 0;   // meta: the meta type
    std::uint8_t data2 = 0;
    std::uint8_t size = 0;    // bytes of a channel or system message (1 to 3)
    std::uint32_t payload = 0; // meta/system exclusive: offset of the payload in the file
    std::uint32_t length = 0;  // meta/system exclusive: payload length

    bool isNoteOn() const noexcept { return (status & 0xf0) == 0x90 && size == 3 && data2 > 0; }
    bool isNoteOff() const noexcept
    {
        return size == 3 && ((status & 0xf0) == 0x80 || ((status & 0xf0) == 0x90 && data2 == 0));
    }
    bool isMeta (std::uint8_t type) const noexcept { return status == 0xff && data1 == type; }
};

struct File
{
    int format = 0;
    std::int16_t division = 96; // > 0 ticks a quarter note; <= 0 SMPTE (high byte -fps, low byte ticks a frame)
    std::vector<std::vector<Event>> tracks; // each in file order
};

/** Reads standard MIDI file bytes (optionally inside a RIFF wrapper). Every read is checked
    against the data's end; a damaged track ends where the damage starts. Nothing for data that
    is not a standard MIDI file, names an unknown format or lacks the tracks its header counts. */
std::optional<File> read (const std::uint8_t* data, size_t size);

/** Seconds per file tick of an SMPTE division (division <= 0); 1 for division 0. */
double smpteSecondsPerTick (std::int16_t division) noexcept;
} // namespace kelv::smf
