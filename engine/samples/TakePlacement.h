#pragma once

#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
struct DelayPlan;

/** Tick ranges [start, end) a recording is kept in; empty means no restriction. */
struct PunchRanges
{
    struct Range
    {
        int64_t start = 0, end = 0;
        bool operator== (const Range&) const = default;
    };
    std::vector<Range> ranges;

    /** From the "Start recording" (9) and "Stop recording" (10) markers. */
    static PunchRanges fromMarkers (const std::vector<Marker>& markers);
    bool contains (double tick) const noexcept;
};

namespace takes
{
/** Where one take lies on the timeline after latency compensation. */
struct TakeRegion
{
    int64_t clipStart = 0;
    int64_t clipLength = 0;
    int64_t contentOffset = 0;
    float offsetFraction = 0.0f;
    double takeStart = 0.0;
    double takeLength = 0.0;
    double latencyTicks = 0.0;
};

/** One clip to be made from a take. */
struct ClipSpan
{
    int64_t start = 0;
    int64_t length = 0;
    int64_t contentOffset = 0;
    float offsetFraction = 0.0f;
    bool operator== (const ClipSpan&) const = default;
};

struct FinishedTake
{
    std::string path;
    std::string name;
    int32_t insert = 0;
};

TakeRegion takeRegion (double firstTick, double lengthTicks, double ticksPerSample, int latencySamples);
std::vector<ClipSpan> clipsInRanges (const TakeRegion& region, const PunchRanges& ranges);
/** Splits a loop recording into its passes; wraps are tick distances from the first tick at
    which the recording jumped back (made up from the loop when empty). */
std::vector<ClipSpan> passClips (const TakeRegion& region, int64_t loopStart, int64_t loopEnd, int64_t minLength,
                                 std::vector<double>& wraps);
/** Adds each take as an audio-clip channel with its clips; loop passes go to take lanes. */
void addToSong (Song& song, const std::vector<FinishedTake>& takes, const std::vector<ClipSpan>& spans);

/** The track a take goes to: an audio track of the insert with room, else the first free track. */
int trackForTake (const Song& song, int insert, int64_t start, int64_t end);
/** Makes the track an audio track of the insert (growing the track list) unless it has a mode. */
void claimTrackForTake (Song& song, int track, int insert);
/** The comp track of a take-lane track, -1 when none. */
int compTrackOf (const Song& song, int track);
/** Copies the part of an audio clip inside a range onto the comp track, cutting what was there. */
bool promoteTake (Song& song, int clipIndex, int compTrack, int64_t rangeStart, int64_t rangeEnd);

/** A take file name from an insert's name: unsafe characters replaced, "_Take" and the number. */
std::string sanitizeName (const std::string& name, int number);
double minutesLeft (int64_t freeBytes, double sampleRate, int totalChannels, bool isFloat);
/** An insert's latency setting in samples. */
int insertLatencySamples (const Insert& insert, double sampleRate);
/** Samples to skip at the start of a take recorded after an insert's effects. */
int takeCompensation (const DelayPlan& plan, const std::vector<Insert>& inserts, int insert, double sampleRate);
} // namespace takes
} // namespace kelv
