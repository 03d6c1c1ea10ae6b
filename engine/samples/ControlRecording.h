#pragma once

#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** The recording state of one moved control. */
struct ControlLane
{
    AutomationTarget target;
    std::string name;
    int32_t automationIndex = -1;
    int64_t lastTick = -1;
    bool ownClip = false;
};

struct RecordedPoint
{
    double tick = 0.0;
    float value = 0.0f;
};

/** A recording tick folded into the loop region, or the song length unless noSongWrap. */
int64_t wrapRecordTick (const Song& song, double tick, bool noSongWrap);
/** Runs of points whose ticks never go backwards; equal ticks keep the later value. */
std::vector<std::vector<RecordedPoint>> splitRuns (const std::vector<RecordedPoint>& points);
/** Song mode: the points into the lane's automation, creating and growing its clip. */
void mergeRecordedAutomation (Song& song, ControlLane& lane, const std::vector<RecordedPoint>& points, int64_t quantiseStep, bool noSongWrap);
/** Pattern mode: the points into the pattern's event lane of the target. */
void mergeRecordedEvents (Song& song, int pattern, ControlLane& lane, const std::vector<RecordedPoint>& points, int64_t patternLength,
                          int64_t quantiseStep);
/** Lets the lane's own clip follow the playhead. */
void extendAutomationClips (Song& song, const ControlLane& lane, int64_t tick, bool toRangeEnd);
} // namespace kelv
