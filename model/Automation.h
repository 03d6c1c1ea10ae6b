#pragma once

#include "model/AutomationTarget.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
struct AutomationPoint
{
    std::int64_t tick = 0;
    float value = 0.0f;
    float tension = 0.0f;

    bool operator== (const AutomationPoint&) const = default;
};

/** An automation clip, or a controller link when source insert or source channel is >= 0. */
struct Automation
{
    std::string name;
    AutomationTarget target;
    std::vector<AutomationPoint> points; // sorted by tick (stable)
    // controller insert, controller slot, controller output, controller channel
    std::array<std::int32_t, 4> source { -1, 0, 0, -1 };
    std::vector<float> curve;
    std::uint64_t uid = 0;

    bool operator== (const Automation&) const = default;

    bool isControllerLink() const noexcept { return source[0] >= 0 || source[3] >= 0; }

    /** Value at automation time t, interpolated with each point's tension; 0.5 without points. */
    float valueAt (double t) const noexcept;
    /** Tick of the last point, at least 1. */
    std::int64_t lastTick() const noexcept;
    /** Maps a controller output 0..1 through the link's curve. */
    float mapThroughCurve (float x) const noexcept;
};

/** The value of a target at song start, in its 0..1 form. */
struct InitialValue
{
    AutomationTarget target;
    float value = 0.0f;

    bool operator== (const InitialValue&) const = default;
};

/** A MIDI controller bound to a target. channel < 0 means any MIDI channel. */
struct MidiLink
{
    std::int32_t controller = 0;
    std::int32_t channel = -1;
    std::uint8_t type = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;

    bool operator== (const MidiLink&) const = default;

    AutomationTarget target() const noexcept { return { type, a, b, c }; }
    void setTarget (const AutomationTarget& t) noexcept
    {
        type = t.type;
        a = t.a;
        b = t.b;
        c = t.c;
    }
};
} // namespace kelv
