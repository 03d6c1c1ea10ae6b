#pragma once

#include "model/ChannelDef.h"
#include "model/Clip.h"
#include "model/Pattern.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kelv
{
struct Song;

/** While on (the default), a pattern clip longer than its pattern repeats the pattern. A
    process-wide interface option, read by the scheduler without a lock. */
extern std::atomic<bool> stretchedClipsLoop;

/** One timed event of an audio sub-block. */
struct RenderEvent
{
    enum Kind : std::uint8_t
    {
        noteOn = 0,
        noteOff = 1,
        slide = 2,
        releaseAll = 3,
        patcherNote = 5
    };

    std::int32_t offset = 0; // sample index inside the block
    std::uint8_t kind = noteOn;
    std::int32_t channel = 0;
    std::int32_t key = 60; // audio clips: 128 + clip index
    float velocity = 0.0f;
    double startSeconds = 0.0; // audio clips: where playback starts in the audio
    float pan = 0.0f;
    float finePitch = 0.0f;
    float slideSamples = 0.0f;
    std::uint8_t porta = 0;
    std::uint8_t noGlide = 0;
    float elapsedSamples = 0.0f;
    float lengthSamples = 0.0f;
    float fadeInSamples = 0.0f;
    float fadeOutSamples = 0.0f;
    std::uint8_t clipFlags = 0; // bit 0 auto fade-in, bit 1 auto fade-out, bit 2 reversed
    float pitch = 0.0f;
    float speed = 1.0f;
    float modX = 0.5f;
    float modY = 0.5f;
    float releaseVelocity = 0.5f;
    float velocityScale = 1.0f;
    std::uint8_t auxIndex = 0;
    std::uint8_t midiChannel = 0;
    std::int16_t node = -1;
    float lengthTicks = 0.0f;
};

/** The fixed event list of one sub-block. */
struct RenderEvents
{
    static constexpr int capacity = 2048;

    std::array<RenderEvent, capacity> events;
    std::int32_t count = 0;
    std::int32_t overflow = 0;

    void clear() noexcept
    {
        count = 0;
        overflow = 0;
    }

    /** Appends; a full list counts the event in `overflow` and drops it. */
    void push (const RenderEvent& e) noexcept
    {
        if (count >= capacity)
        {
            ++overflow;
            return;
        }
        events[(size_t) count++] = e;
    }

    /** Stable by offset; at equal offsets every event that is not a note-on goes first. */
    void sort() noexcept;

    RenderEvent* begin() noexcept { return events.data(); }
    RenderEvent* end() noexcept { return events.data() + count; }
    const RenderEvent* begin() const noexcept { return events.data(); }
    const RenderEvent* end() const noexcept { return events.data() + count; }
};

/** Start and length of a note as played (swing, channel shift and gate applied). */
struct NoteTiming
{
    std::int64_t start = 0;
    std::int64_t length = 0;
};
NoteTiming noteTiming (const Note& note, float swing, const ChannelDef* channel) noexcept;

/** The largest positive channel shift in ticks, rounded up; 0 when none. */
std::int64_t maxChannelShiftTicks (const std::vector<ChannelDef>& channels) noexcept;

/** Timing summary of a published song, built with the rack on the message thread. */
struct SongTiming
{
    std::int64_t songLength = 0;
    std::vector<std::int64_t> longestNote;   // per pattern
    std::vector<std::int64_t> patternLength; // per pattern, at least 1
    std::int64_t maxShift = 0;

    SongTiming() = default;
    explicit SongTiming (const Song& song);
};

/** Places pattern-time events into one block (repeating with the pattern length, or once from
    an anchor tick). Audio thread. */
struct PatternEmitter
{
    RenderEvents& out;
    double blockStart;
    double blockEnd;
    int samples;
    double ticksPerSample;
    std::int64_t period; // pattern length
    double anchorTick;   // >= 0: play once from this tick

    void emit (double patternTick, const RenderEvent& e) const noexcept;
};

/** Pattern-mode notes of one block; the list is sorted afterwards. Audio thread. */
void schedulePatternNotes (const Pattern& pattern, std::int64_t patternLength, double blockStart, int samples,
                           double ticksPerSample, RenderEvents& out, float swing,
                           const std::vector<ChannelDef>* channels, bool resumeNotes, double anchorTick) noexcept;

/** The sounding notes, kept across blocks: filters note-offs and adds the missing ones.
    Belongs to the rack's render state; audio thread. */
struct NoteHoldList
{
    static constexpr int capacity = 4096;

    struct Entry
    {
        std::int32_t channel = 0;
        std::int32_t key = 0;
        double endTick = 0.0;
    };

    std::array<Entry, capacity> entries {};
    std::atomic<std::int32_t> count { 0 };
    std::uint8_t overflowed = 0;
    double clock = 0.0;

    void reset() noexcept
    {
        count.store (0, std::memory_order_relaxed);
        overflowed = 0;
        clock = 0.0;
    }

    void filter (RenderEvents& events, int samples, double ticksPerSample) noexcept;
    /** Carries the sounding notes over to a rebuilt rack: oldIndexOfNewChannel[new] = old (-1 new). */
    void remapChannels (const std::vector<std::int32_t>& oldIndexOfNewChannel) noexcept;
};

struct LoopWindow
{
    double start = 0.0;
    double end = 0.0;
};

/** The transport's loop window: the song loop, else from the start marker, else the whole song. */
LoopWindow loopWindow (bool loopOn, double loopStart, double loopEnd, double songLength, double startMarker) noexcept;

/** The transport position shown for a playing tick (pattern mode wraps at the current pattern). */
double wrappedSongPosition (const Song& song, double tick, std::int64_t songLength) noexcept;
} // namespace kelv
