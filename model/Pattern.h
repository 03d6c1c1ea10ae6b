#pragma once

#include "model/AutomationTarget.h"
#include "model/Marker.h"

#include <cstdint>
#include <string>
#include <vector>

// Types that the song editing operations add to the pattern and song members.
#if __has_include("model/edit/EditForward.h")
#include "model/edit/EditForward.h"
#endif

namespace kelv
{
/** One note of a pattern; a plain record. */
struct Note
{
    std::int64_t position = 0;
    std::int64_t length = 240;
    std::int32_t channel = 0;
    std::int32_t key = 60;
    float velocity = 0.78f;
    float pan = 0.0f;
    float finePitch = 0.0f;
    bool muted = false;
    bool slide = false;
    bool porta = false;
    float releaseVelocity = 0.5f;
    float modX = 0.5f;
    float modY = 0.5f;
    std::int32_t colourGroup = 0;
    std::int32_t noteTag = 0;

    bool operator== (const Note&) const = default;
};

struct EventPoint
{
    std::int64_t tick = 0;
    float value = 0.0f;

    bool operator== (const EventPoint&) const = default;
};

/** An event lane of a pattern: values of one target over the pattern's time. */
struct PatternEvents
{
    AutomationTarget target;
    std::vector<EventPoint> points;

    bool operator== (const PatternEvents&) const = default;

    /** Step value at pattern time t: the last point at or before t (the first before it); 0.5 without points. */
    float valueAt (double t) const noexcept;
};

/** Per-channel loop length of a pattern: > 0 counts steps; -1, -2, -3 round to a step, a beat
    or a bar. */
struct ChannelLoop
{
    std::int32_t channel = 0;
    std::int32_t length = 0;

    bool operator== (const ChannelLoop&) const = default;
};

/** Bar length in ticks; beatsPerBar is taken as at least 1. */
std::int64_t barLengthTicks (int beatsPerBar) noexcept;
/** Rounds up to whole bars, never less than one bar. */
std::int64_t roundUpToBars (std::int64_t ticks, int beatsPerBar) noexcept;

struct Pattern
{
    std::string name;
    std::vector<Note> notes; // sorted by position (stable)
    std::int64_t length = 0; // explicit length; 0 or less = automatic
    std::uint32_t colour = 0;
    std::vector<PatternEvents> events;
    bool loopOn = false;
    std::uint8_t loopMode = 1;
    std::vector<ChannelLoop> channelLoops;
    std::uint64_t uid = 0;
    std::vector<Marker> markers;
    std::string loopSprouterGenre;

    bool operator== (const Pattern&) const = default;

    /** Stable sort of the notes by position. */
    void sortNotes();
    /** The explicit length, else the note end rounded up to whole bars (at least one bar). */
    std::int64_t lengthTicks (int beatsPerBar) const;
    /** An unmuted note of the channel starts exactly on the step. */
    bool hasStepNote (int channel, int step) const;
    /** The step sequencer's toggle: removes (or mutes) a set step, else sets it. */
    void toggleStep (int channel, int step, bool muteRemovedSteps);

// Members of the song editing operations are declared in the editing folder.
#if __has_include("model/edit/PatternEditMembers.inc")
#include "model/edit/PatternEditMembers.inc"
#endif
};
} // namespace kelv
