#pragma once

#include "model/Pattern.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Score files (".drsc"): the notes of one pattern in a DRP event stream. The reader keeps the
// file's own values; scoreNotesFor turns them into pattern notes of one channel.
namespace kelv
{
struct DrScoreNote
{
    std::int64_t position = 0; // 960 ticks a beat
    std::int64_t length = 0;
    std::int32_t key = 60;     // as stored, not clamped
    float velocity = 0.78125f;
    float pan = 0.0f;
    float release = 0.5f;
    float finePitch = 0.0f;    // cents
    float modX = 128.0f / 255.0f;
    float modY = 128.0f / 255.0f;
    std::int32_t colour = 0;
    bool slide = false;
    bool muted = false;
    bool porta = false;
    std::int32_t group = 0;
};

struct DrScore
{
    std::string name;
    std::vector<DrScoreNote> notes; // by position, ties in file order
};

/** The notes of a score file in memory; nothing when the bytes cannot be read or hold no notes. */
std::optional<DrScore> readDrScore (const void* data, std::size_t size);

/** All notes of the score as pattern notes on the channel, values clamped to the note ranges. */
std::vector<Note> scoreNotesFor (const DrScore& score, int channel);

/** The bytes of a score file holding the notes (their channels are not written). */
std::vector<std::uint8_t> writeDrScore (const std::vector<Note>& notes);
} // namespace kelv
