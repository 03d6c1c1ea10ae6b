#pragma once

#include <array>
#include <cstdint>

namespace kelv
{
struct Song;

/** The marker jumps and pauses of the current arrangement, as a fixed record that is copied
    whole to the audio thread. */
struct MarkerPlan
{
    static constexpr int maxEntries = 64;

    enum Kind : std::int32_t
    {
        jump = 1,
        pause = 2
    };

    struct Entry
    {
        std::int64_t tick = 0;
        std::int32_t kind = jump;
        std::int64_t target = 0;

        bool operator== (const Entry&) const = default;
    };

    /** What advance found: render `samples`, then act on `entry` or on the pending jump. */
    struct Step
    {
        std::int32_t samples = 0;
        const Entry* entry = nullptr;
        bool pendingJump = false;
    };

    std::array<Entry, maxEntries> entries {};
    std::int32_t count = 0;
    std::int64_t restart = 0; // where playback restarts at the song end
    std::int64_t start = -1;  // first "Start" marker, -1 none
    std::int64_t songEnd = 0;

    /** Audio thread: splits a piece of n samples starting at song position x (ticks) at the
        first entry or pending jump inside (x, x + n * s]. Allocates nothing. */
    static Step advance (const MarkerPlan& plan, double position, int samples, double ticksPerSample,
                         double pendingJumpAt) noexcept;
};

/** Builds the plan from the current arrangement's markers (message thread). */
MarkerPlan buildMarkerPlan (const Song& song);
} // namespace kelv
