#include "engine/samples/ControlRecording.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
int64_t quantiseTick (int64_t t, int64_t step)
{
    if (step <= 1)
        return t;
    return std::max<int64_t> (0, (int64_t) std::floor ((double) t / (double) step + 0.5) * step);
}

int64_t rangeEnd (const Song& song, int64_t tick)
{
    const auto span = song.loopRangeAt (tick);
    return span.start + std::max<int64_t> (1, span.length);
}

bool linked (const Automation& a) { return a.source[0] >= 0 || a.source[3] >= 0; }
} // namespace

int64_t wrapRecordTick (const Song& song, double tick, bool noSongWrap)
{
    auto t = (int64_t) std::floor (std::max (tick, 0.0));
    if (song.loopStart < song.loopEnd)
    {
        if (t >= song.loopEnd)
            t = song.loopStart + (t - song.loopStart) % std::max<int64_t> (1, song.loopEnd - song.loopStart);
        return t;
    }
    if (noSongWrap)
        return t;
    const auto length = song.lengthTicks();
    return length >= 1 ? t % length : t;
}

std::vector<std::vector<RecordedPoint>> splitRuns (const std::vector<RecordedPoint>& points)
{
    std::vector<std::vector<RecordedPoint>> runs;
    for (auto& p : points)
    {
        if (runs.empty() || p.tick < runs.back().back().tick)
            runs.push_back ({ p });
        else if (p.tick == runs.back().back().tick)
            runs.back().back().value = p.value;
        else
            runs.back().push_back (p);
    }
    return runs;
}

void mergeRecordedAutomation (Song& song, ControlLane& lane, const std::vector<RecordedPoint>& points, int64_t quantiseStep, bool noSongWrap)
{
    std::vector<RecordedPoint> prepared;
    for (auto& p : points)
        prepared.push_back ({ (double) quantiseTick (wrapRecordTick (song, p.tick, noSongWrap), quantiseStep), std::clamp (p.value, 0.0f, 1.0f) });

    for (auto& run : splitRuns (prepared))
    {
        const auto k = (int64_t) run.front().tick, l = (int64_t) run.back().tick;
        Clip* clip = nullptr;
        if (lane.automationIndex >= 0)
            for (auto& c : song.playlist)
                if (c.kind == Clip::automationClip && c.automation == lane.automationIndex && c.start <= k && (lane.ownClip || k < c.end()))
                    clip = &c;
        if (clip == nullptr)
        {
            for (auto& c : song.playlist)
                if (c.kind == Clip::automationClip && c.start <= k && k < c.end() && c.automation >= 0
                    && c.automation < (int) song.automations.size() && song.automations[(size_t) c.automation].target == lane.target
                    && ! linked (song.automations[(size_t) c.automation]))
                    clip = &c;
            if (clip != nullptr && clip->automation != lane.automationIndex)
            {
                lane.automationIndex = clip->automation;
                lane.ownClip = false;
                lane.lastTick = -1;
            }
        }
        if (clip == nullptr)
        {
            Automation a;
            a.name = lane.name;
            a.target = lane.target;
            song.automations.push_back (a);
            const auto span = song.loopRangeAt (k);
            Clip c;
            c.start = span.start;
            c.length = std::max<int64_t> (1, span.length);
            int track = 0;
            for (;; ++track)
            {
                bool busy = false;
                for (auto& other : song.playlist)
                    if (other.track == track && other.end() > c.start)
                        busy = true;
                if (! busy)
                    break;
            }
            c.track = track;
            c.kind = Clip::automationClip;
            c.channel = -1;
            c.automation = (int32_t) song.automations.size() - 1;
            song.playlist.push_back (c);
            clip = &song.playlist.back();
            lane.automationIndex = c.automation;
            lane.ownClip = true;
            lane.lastTick = -1;
        }
        if (lane.ownClip && l >= clip->end())
            clip->length = std::max (l + 1, rangeEnd (song, l)) - clip->start;

        std::vector<AutomationPoint> local;
        for (auto& p : run)
        {
            const auto t = (int64_t) p.tick;
            if (clip->start <= t && t < clip->end())
                local.push_back ({ t + clip->offset - clip->start, p.value, 0.0f });
        }
        if (local.empty())
            continue;
        auto& automation = song.automations[(size_t) clip->automation];
        const int64_t a = local.front().tick, b = local.back().tick;
        const bool newSegment = lane.lastTick < 0 || lane.lastTick >= a;
        const int64_t start = newSegment ? a : lane.lastTick + 1;
        bool hasBefore = false, hasAfter = false;
        for (auto& p : automation.points)
        {
            hasBefore = hasBefore || p.tick < start;
            hasAfter = hasAfter || p.tick > b + 1;
        }
        const float vBefore = automation.valueAt ((double) (start - 1));
        const float vAfter = automation.valueAt ((double) (b + 1));
        auto& pts = automation.points;
        pts.erase (std::remove_if (pts.begin(), pts.end(), [&] (const AutomationPoint& p) { return start <= p.tick && p.tick <= b + 1; }), pts.end());
        if (newSegment && hasBefore && a > 0)
            pts.push_back ({ a - 1, vBefore, 0.0f });
        pts.insert (pts.end(), local.begin(), local.end());
        if (hasAfter)
            pts.push_back ({ b + 1, vAfter, 0.0f });
        std::stable_sort (pts.begin(), pts.end(), [] (const AutomationPoint& x, const AutomationPoint& y) { return x.tick < y.tick; });
        for (size_t j = 1; j + 1 < pts.size();)
        {
            const auto& p = pts[j];
            if (start <= p.tick && p.tick <= b && std::abs (p.value - pts[j - 1].value) < 1e-6f && std::abs (p.value - pts[j + 1].value) < 1e-6f
                && p.tension == 0.0f && pts[j - 1].tension == 0.0f)
                pts.erase (pts.begin() + (long) j);
            else
                ++j;
        }
        lane.lastTick = b;
    }
}

void mergeRecordedEvents (Song& song, int pattern, ControlLane& lane, const std::vector<RecordedPoint>& points, int64_t patternLength,
                          int64_t quantiseStep)
{
    if (pattern < 0 || pattern >= (int) song.patterns.size() || points.empty())
        return;
    const int64_t n = std::max<int64_t> (1, patternLength);
    std::vector<RecordedPoint> prepared;
    for (auto& p : points)
    {
        const auto t = (int64_t) std::floor (std::max (p.tick, 0.0));
        int64_t pos = t % n;
        if (song.mode == 1)
        {
            const int64_t u = t % std::max<int64_t> (1, song.lengthTicks());
            for (auto& c : song.playlist)
                if (c.kind == Clip::patternClip && c.pattern == song.currentPattern && c.start <= u && u < c.end())
                {
                    pos = song.clipLocalTick (c, u);
                    break;
                }
        }
        pos = quantiseTick (pos, quantiseStep);
        pos = ((pos % n) + n) % n;
        prepared.push_back ({ (double) pos, std::clamp (p.value, 0.0f, 1.0f) });
    }

    auto& events = song.patterns[(size_t) pattern].events;
    auto it = std::find_if (events.begin(), events.end(), [&] (const PatternEvents& e) { return e.target == lane.target; });
    if (it == events.end())
    {
        PatternEvents lanePoints;
        lanePoints.target = lane.target;
        events.push_back (lanePoints);
        it = events.end() - 1;
        lane.lastTick = -1;
    }
    auto& pts = it->points;
    for (auto& run : splitRuns (prepared))
    {
        const auto u = (int64_t) run.front().tick, v = (int64_t) run.back().tick;
        const int64_t w = (lane.lastTick >= 0 && lane.lastTick < u) ? lane.lastTick + 1 : u;
        const float vAfter = it->valueAt ((double) (v + 1));
        bool hasBefore = false;
        for (auto& p : pts)
            hasBefore = hasBefore || p.tick < w;
        pts.erase (std::remove_if (pts.begin(), pts.end(), [&] (const EventPoint& p) { return w <= p.tick && p.tick <= v + 1; }), pts.end());
        for (auto& p : run)
            pts.push_back ({ (int64_t) p.tick, p.value });
        if (hasBefore && v + 1 < n)
            pts.push_back ({ v + 1, vAfter });
        std::stable_sort (pts.begin(), pts.end(), [] (const EventPoint& x, const EventPoint& y) { return x.tick < y.tick; });
        for (size_t i = 1; i < pts.size();)
        {
            if (w <= pts[i].tick && pts[i].tick <= v && std::abs (pts[i].value - pts[i - 1].value) < 1e-6f)
                pts.erase (pts.begin() + (long) i);
            else
                ++i;
        }
        lane.lastTick = v;
    }
}

void extendAutomationClips (Song& song, const ControlLane& lane, int64_t tick, bool toRangeEnd)
{
    if (! lane.ownClip || lane.automationIndex < 0)
        return;
    for (auto& c : song.playlist)
    {
        if (c.kind != Clip::automationClip || c.automation != lane.automationIndex)
            continue;
        if (c.start < tick)
        {
            int64_t end = std::max (c.end(), tick);
            if (toRangeEnd)
                end = std::max (end, rangeEnd (song, std::max (c.start, end - 1)));
            c.length = end - c.start;
        }
        return;
    }
}
} // namespace kelv
