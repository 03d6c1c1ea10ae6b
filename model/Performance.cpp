#include "model/Song.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
std::int64_t triggerSyncTicks (int sync, std::int64_t clipLength) noexcept
{
    switch (sync)
    {
        case 1: return 240;
        case 2: return 480;
        case 3: return 960;
        case 4: return 1920;
        case 5: return 3840;
        case 6: return std::max<std::int64_t> (clipLength, 1);
        default: return 0;
    }
}

void LaunchQueue::setStatus (int track, std::int64_t playing, std::int64_t queued, float progress) noexcept
{
    if (track < 0 || track >= maxTracks)
        return;
    auto& s = status[(size_t) track];
    s.playingClipTick.store (playing, std::memory_order_relaxed);
    s.queuedClipTick.store (queued, std::memory_order_relaxed);
    s.progress.store (progress, std::memory_order_relaxed);
}

bool PerformanceGrid::handleNote (std::uint32_t note, bool pressed, LaunchCommand& out) noexcept
{
    if (note > 127)
        return false;
    if (note >= 125)
    {
        const std::uint8_t v = pressed ? 1 : 0;
        (note == 125 ? sceneHeld : note == 126 ? scenePlayingHeld : barHeld) = v;
        return false;
    }
    if (note < 120)
    {
        out = LaunchCommand {};
        out.type = pressed ? LaunchCommand::launch : LaunchCommand::release;
        out.track = rowOffset + (int) note / 12;
        out.column = columnOffset + (int) note % 12;
        out.clipTick = 0;
        out.sceneMode = scenePlayingHeld ? 2 : sceneHeld;
        out.barFlag = barHeld;
        return out.track < LaunchQueue::maxTracks;
    }
    if (! pressed)
        return false;
    switch (note)
    {
        case 120: rowOffset = std::max (0, rowOffset - (bigSteps ? 10 : 1)); break;
        case 121: rowOffset = std::min (500, rowOffset + (bigSteps ? 10 : 1)); break;
        case 122: columnOffset = std::max (0, columnOffset - (bigSteps ? 12 : 1)); break;
        case 123: columnOffset = std::min (255, columnOffset + (bigSteps ? 12 : 1)); break;
        case 124: bigSteps = bigSteps ? 0 : 1; break;
        default: break;
    }
    return false;
}

void Song::prepareForPerformance (std::uint32_t count, std::int64_t sectionLength)
{
    const auto n = (std::int64_t) std::clamp<std::uint32_t> (count, 1u, 256u);
    const auto a = std::max<std::int64_t> (sectionLength, 1);
    shiftTimeline (playlist, editMarkers(), 0, n * a);
    for (std::int64_t i = 0; i < n; ++i)
        addMarker (Marker { i * a, std::to_string (i + 1), 0, 4, 0 });
    addMarker (Marker { n * a, "Start", 0, 4, 5 });
    performanceMode = true;
    mode = 1;
}

std::vector<std::int32_t> Song::clipsAtStartMarker() const
{
    std::vector<std::int32_t> list;
    const auto start = startMarkerTick();
    if (start <= 0)
        return list;
    for (int i = 0; i < (int) playlist.size(); ++i)
    {
        const auto& c = playlist[(size_t) i];
        if (c.start < start && c.length > 0 && c.track >= 0 && c.track < LaunchQueue::maxTracks)
            list.push_back (i);
    }
    std::stable_sort (list.begin(), list.end(), [this] (int a, int b)
    {
        const auto& x = playlist[(size_t) a];
        const auto& y = playlist[(size_t) b];
        return x.track != y.track ? x.track < y.track : x.start < y.start;
    });
    return list;
}

bool Song::recordedPerformanceClip (const RecordedLaunch& entry, Clip& out) const
{
    const int index = findLaunchClip (clipsAtStartMarker(), entry.track, entry.clipTick);
    if (index < 0 || ! (entry.lengthTicks >= 1.0))
        return false;
    out = playlist[(size_t) index];
    out.start = std::max<std::int64_t> (std::llround (entry.transportStart), 0);
    out.length = std::max<std::int64_t> (std::llround (entry.lengthTicks), 1);
    out.offset = playlist[(size_t) index].offset + std::llround (entry.offsetTicks);
    return true;
}
} // namespace kelv
