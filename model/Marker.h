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

    bool isSignature() const noexcept { return numerator > 0; }
};

/** One bar of the song's bar grid; numbers count from 1 at tick 0. */
struct BarSpan
{
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int32_t number = 1;

    bool operator== (const BarSpan&) const = default;
};

/** Display name and playlist symbol (UTF-8) of a marker action; empty for 0 and above 12. */
std::string markerActionName (int action);
std::string markerActionSymbol (int action);
} // namespace kelv
