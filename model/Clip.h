#pragma once

#include <cstdint>

namespace kelv
{
/** A playlist clip: a pattern clip (kind 0), an audio clip (kind 1) or an automation clip (kind 2). */
struct Clip
{
    enum Kind : std::uint8_t
    {
        patternClip = 0,
        audioClip = 1,
        automationClip = 2
    };

    std::int32_t pattern = 0;
    std::int32_t track = 0;
    std::int64_t start = 0;
    std::int64_t length = 1;
    std::int64_t offset = 0;
    float offsetFraction = 0.0f;
    std::uint8_t kind = patternClip;
    std::int32_t channel = -1;    // audio clips: the channel whose sample plays
    std::int32_t automation = -1; // automation clips: index into the song's automations
    std::int64_t fadeIn = 0;
    std::int64_t fadeOut = 0;
    float gain = 1.0f;
    float pan = 0.0f;
    bool muted = false;
    float pitch = 0.0f;
    bool reversed = false;
    double speed = 1.0;
    std::int64_t autoFadeIn = 0;  // automatic crossfades, recomputed after edits, never saved
    std::int64_t autoFadeOut = 0;
    std::uint64_t uid = 0;

    bool operator== (const Clip&) const = default;

    std::int64_t end() const noexcept { return start + length; }

    /** Moves the left edge (and the content offset with it), keeping at least minLength ticks. */
    void trimStartTo (std::int64_t newStart, std::int64_t minLength) noexcept;
    /** Slides the content: offset = max(0, offset - ticks). */
    void reduceOffset (std::int64_t ticks) noexcept;
    /** Limits fadeIn to the length, then fadeOut to what is left. */
    void clampFades() noexcept;

    /** An audio clip that plays pitched, at another speed or reversed (defined with the editing operations). */
    bool audioAltered() const;
};

/** Splits a clip at a tick: the clip keeps the left part, the returned copy is the right part. */
Clip splitClip (Clip& clip, std::int64_t tick);

struct PatternBlock
{
    std::int32_t pattern = 0;
    std::int64_t tick = 0;

    bool operator== (const PatternBlock&) const = default;
};
} // namespace kelv
