#pragma once

#include "model/AutomationTarget.h"
#include "model/Marker.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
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

    // ---- Note edits (index lists skip invalid entries) ----------------------------------------
    /** Stable sort by position; the selection is rewritten to follow its notes. */
    void sortNotesRemap (std::vector<int>& selection);
    /** Removes the listed notes; the list is left sorted without repeats. */
    void removeNotes (std::vector<int>& indexes);
    /** Copies of the listed notes, sorted by position. */
    std::vector<Note> copyNotes (const std::vector<int>& indexes) const;
    /** Appends moved copies (channel < 0 keeps each note's own); returns their indexes. */
    std::vector<int> insertNotes (const std::vector<Note>& source, std::int64_t offset, int channel);
    std::vector<int> duplicateNotesBy (const std::vector<int>& indexes, std::int64_t step);
    /** Duplicates the notes whole bars later. */
    std::vector<int> duplicateNotes (const std::vector<int>& indexes, int beatsPerBar);
    void quantizeStarts (const std::vector<int>& indexes, std::int64_t step);
    void quantizeNotes (const std::vector<int>& indexes, std::int64_t step);
    /** Splits a note at a tick strictly inside it; the index of the right part, or -1. */
    int splitNote (int index, std::int64_t tick);
    /** Splits the notes at every grid line; lists each note followed by its pieces. */
    std::vector<int> chopToGrid (const std::vector<int>& indexes, std::int64_t step);
    /** Merges touching or overlapping notes of one channel and key; returns how many were merged away. */
    int joinTouching (const std::vector<int>& indexes);
    void makeLegato (const std::vector<int>& indexes);
    std::int64_t shrinkToGrid (const std::vector<int>& indexes, std::int64_t step);
    void rotateWithinBar (const std::vector<int>& indexes, std::int64_t step, std::int64_t barLength, int direction);

    // ---- Space edits and note picking -----------------------------------------------------------
    /** Indexes of the channel's notes (all notes for a negative channel). */
    std::vector<int> channelNoteIndexes (int channel) const;
    /** Splits the listed notes crossing the tick; the right parts join the list. */
    void splitNotesAt (std::vector<int>& indexes, std::int64_t tick);
    /** Opens [a, b): listed notes from a on and markers move right. Returns the moved notes. */
    std::vector<int> insertSpace (const std::vector<int>& indexes, std::int64_t a, std::int64_t b, bool cutFirst);
    /** Closes [a, b): listed notes inside go, later ones and markers move left. Returns the moved notes. */
    std::vector<int> deleteSpace (const std::vector<int>& indexes, std::int64_t a, std::int64_t b);
    /** Keeps only [a, b) of the channel's notes and moves it to the start. */
    void trimSpace (int channel, std::int64_t a, std::int64_t b, std::int64_t bound);
    /** Adds one (or half of the) unselected candidates at random, reproducibly from the seed. */
    std::vector<int> selectRandomNotes (const std::vector<int>& candidates, const std::vector<int>& selection, bool half,
                                        std::uint32_t seed) const;
    /** Adds the candidates nearest to odd grid lines. */
    std::vector<int> selectOddStepNotes (const std::vector<int>& candidates, const std::vector<int>& selection,
                                         std::int64_t step) const;

    // ---- Template notes ---------------------------------------------------------------------
    /** Appends one-step notes at key 60 on the given steps (not sorted). */
    void addStepNotes (int channel, const std::vector<int>& steps, float velocity);
    /** Appends notes given as (step, length in steps, key) (not sorted). */
    void addNotes (int channel, const std::vector<std::array<int, 3>>& notes);

    // ---- Pattern markers ----------------------------------------------------------------------
    /** Adds a marker keeping the list sorted by tick; returns its index. */
    int addMarker (Marker marker);
    /** Index of a marker at the tick, adding one named "Auto" (or "Auto #n") when there is none. */
    int addAutoMarker (std::int64_t tick);
    /** (numerator, denominator) in effect at a tick. */
    std::pair<int, int> signatureAt (std::int64_t tick, int beatsPerBar) const;
    int setSignatureMarker (std::int64_t tick, int numerator, int denominator);
    /** A signature from the start's beat, restoring the previous one at the end's beat when given. */
    int addSignatureMarker (std::int64_t start, std::int64_t end, int numerator, int denominator, int beatsPerBar);

// Members of the song editing operations are declared in the editing folder.
#if __has_include("model/edit/PatternEditMembers.inc")
#include "model/edit/PatternEditMembers.inc"
#endif
};
/** Smallest position and largest end of the notes (0, 0 for none; never below 0). */
void notesExtent (const std::vector<Note>& notes, std::int64_t& start, std::int64_t& end);
/** Limits the deltas so no note leaves tick 0 or the key range, then moves the notes. */
void clampNoteMove (Pattern& pattern, const std::vector<int>& indexes, std::int64_t& tickDelta, int& keyDelta);

std::int64_t snapDown (double tick, std::int64_t grid);
std::int64_t snapRound (double tick, std::int64_t grid);
/** The closest candidate within the tolerance, else snapDown. */
std::int64_t snapToNearest (double tick, const std::vector<std::int64_t>& candidates, double tolerance, std::int64_t grid);
/** A grid step at least minPixels wide: fine steps below the limit, else whole multiples of it. */
std::int64_t adaptiveGridStep (double pixelsPerTick, std::int64_t limit, double minPixels);

/** bar:step:tick, counted from 1 (or 0 when zeroBased). */
std::string formatNoteTime (std::int64_t tick, int beatsPerBar, bool zeroBased);
bool parseNoteTime (const std::string& text, int beatsPerBar, std::int64_t& tick, bool zeroBased);
} // namespace kelv
