#pragma once

#include "model/Song.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelv
{
/** One note played on a MIDI or computer keyboard. */
struct CapturedNote
{
    double start = 0.0;    // note-on time, ms of the high-resolution clock
    double end = -1.0;     // note-off time; -1 while held
    std::int32_t channel = 0;
    std::int32_t key = 60;
    float velocity = 0.78f;
    double songTick = -1.0; // song position at the note-on while playing, else -1
    bool recording = false;
};

/** Fixed-capacity ring of played notes, oldest overwritten first. Allocates only when
    constructed; the engine guards every call with its own spin lock. */
struct MidiCapture
{
    std::vector<CapturedNote> entries;
    std::uint64_t writeIndex = 0;
    std::uint64_t count = 0;

    explicit MidiCapture (std::size_t capacity);

    /** Stores a held note; returns the new count. No allocation. */
    std::uint64_t recordNoteOn (double time, std::int32_t channel, std::int32_t key, float velocity, double songTick,
                                bool recording) noexcept;
    /** Ends the latest held note of that channel and key within the last 4096 notes. No allocation. */
    void recordNoteOff (double time, std::int32_t channel, std::int32_t key) noexcept;
    void reset() noexcept;
    /** The valid entries, oldest first (held notes included). */
    std::vector<CapturedNote> notes() const;
};

/** How the note trail turns captured notes into pattern notes. */
struct NoteTrailOptions
{
    double minutes = 5.0;
    double bpm = 130.0;
    std::int32_t beatsPerBar = 4;
    std::int64_t minLength = 40;
};

/** The last minutes of played (released) notes as pattern notes, starting at 0 with long
    silences cut to two bars. */
std::vector<Note> noteTrailNotes (const std::vector<CapturedNote>& captured, const NoteTrailOptions& options);
} // namespace kelv
