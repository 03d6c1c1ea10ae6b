#pragma once

#include "model/Clip.h"
#include "model/Marker.h"

#include <string>
#include <utility>
#include <vector>

namespace kelv
{
/** An arrangement. For the song's current arrangement, clips, blocks and loop live in the song's
    working members and the copies here are stale. */
struct Arrangement
{
    std::string name;
    std::vector<Clip> clips;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    std::vector<Marker> markers;
    std::uint64_t uid = 0;
    std::vector<PatternBlock> blocks;

    Arrangement() = default;
    Arrangement (std::string arrangementName) : name (std::move (arrangementName)) {}

    bool operator== (const Arrangement&) const = default;
};
} // namespace kelv
