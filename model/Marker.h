#pragma once

#include <cstdint>
#include <string>

namespace kelv
{
/** A marker of an arrangement or a pattern. Numerator 0 means no time-signature change;
    action 0 is a plain marker, 1..12 the marker actions (5 = "Start"). */
struct Marker
{
    std::int64_t tick = 0;
    std::string name;
    std::int32_t numerator = 0;
    std::int32_t denominator = 4;
    std::int32_t action = 0;

    bool operator== (const Marker&) const = default;
};
} // namespace kelv
