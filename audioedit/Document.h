#pragma once

#include "audioedit/AudioBuffers.h"

#include <string>

namespace kelv::audioedit
{
/** A marker (end <= start) or a region (start < end). */
struct Region
{
    std::int64_t start = 0, end = 0;
    std::string name;
    std::string info;
    double time = 0.0;
    std::int32_t keyNum = -1;
};

/** What the audio editor edits: the audio, its markers and regions, and a loop. */
struct Document
{
    Audio audio;
    std::vector<Region> regions; // sorted by start, stable
    std::int64_t loopStart = -1, loopEnd = -1;
    std::string name;
};

/** Stable sort of the regions by start. */
void sortRegions (Document& document);

// Length-changing edits: markers, regions and the loop follow the audio they belong to.

/** Replaces the ordered, clamped range of every channel by the material and maps the markers,
    regions and loop; `dropInside` drops markers inside the range. */
void replaceRange (Document& document, Range r, const Audio& material, bool dropInside);
void deleteRange (Document& document, Range& r);
void insertAudio (Document& document, std::int64_t position, const Audio& a);
void replaceWith (Document& document, Range& r, const Audio& a);
/** Adds the audio into `destination` from the position on, lengthening it where needed. */
void mixAt (Audio& destination, std::int64_t position, const Audio& a);
void trimToRange (Document& document, Range& r);
void silenceRange (Document& document, const Range& r);
void insertSilence (Document& document, std::int64_t position, std::int64_t count);
void resample (Document& document, double rate);

// Level and channel operations; an empty range means the whole audio.

/** The largest absolute sample between the range's ends (each clamped, not ordered). */
float peakLevel (const Audio& audio, Range& r);
void applyGain (Document& document, Range r, float gain, float pan);
void reverseRange (Document& document, Range& r);
void invertPolarity (Document& document, const Range& r);
void removeDcOffset (Document& document, Range& r);
/** Two or more channels to one: mode 0 the average of the first two, 1 the left, 2 the right. */
void makeMono (Audio& audio, int mode);
void makeStereo (Audio& audio);
void swapChannels (Audio& audio);
} // namespace kelv::audioedit
