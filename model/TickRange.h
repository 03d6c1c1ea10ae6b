#pragma once

#include <algorithm>
#include <cstdint>

namespace kelv
{
/** The largest tick magnitude a song holds (about 18 years at 120 BPM). Positions and lengths
    beyond it are clamped where they enter the song, so that sums of a few of them, rounding to
    bars and conversion to samples at any tempo and rate stay far inside 64 bits. */
constexpr std::int64_t maxTicks = std::int64_t { 1 } << 40;

inline std::int64_t clampTicks (std::int64_t ticks, std::int64_t lowest = -maxTicks) noexcept
{
    return std::clamp (ticks, lowest, maxTicks);
}
} // namespace kelv
