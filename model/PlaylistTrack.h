#pragma once

#include <cstdint>
#include <string>

namespace kelv
{
/** Performance-mode settings of a playlist track. */
struct TrackPerformance
{
    std::uint8_t trackMode = 0;
    std::uint8_t motion = 0;
    std::uint8_t triggerSync = 5;
    bool queue = false;
    bool tolerant = true;
    std::uint8_t positionSync = 0;

    bool operator== (const TrackPerformance&) const = default;
};

struct PlaylistTrack
{
    std::string name;
    bool muted = false;
    std::int32_t height = 0;
    std::uint32_t colour = 0;
    bool grouped = false;
    bool collapsed = false;
    std::uint8_t mode = 0;     // 0 unassigned, 1 audio track, 2 instrument track
    std::int32_t insert = -1;
    std::int32_t channel = -1;
    TrackPerformance performance;
    bool locked = false;
    std::int32_t lockValue = -1;
    std::int32_t icon = 0;

    bool operator== (const PlaylistTrack&) const = default;

    /** Releases the size lock, remembering a locked size negated; returns the previous lockValue
        (defined with the editing operations). */
    std::int32_t releaseSizeLock();
};
} // namespace kelv
