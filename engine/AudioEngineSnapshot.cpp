// The playback snapshot editors read to show automated controls (message thread).
#include "engine/AudioEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
bool targetLess (const AutomationTarget& x, const AutomationTarget& y)
{
    return std::tie (x.type, x.a, x.b, x.c) < std::tie (y.type, y.a, y.b, y.c);
}

void rebuildLanes (AudioEngine::PlaybackSnapshot& snap, const Song& song)
{
    snap.lanes.clear();
    snap.automatedTargets.clear();
    snap.patternClips.assign (song.patterns.size(), {});
    std::vector<std::vector<std::int32_t>> automationClips (song.automations.size());
    for (size_t i = 0; i < song.playlist.size(); ++i)
    {
        const auto& c = song.playlist[i];
        const bool trackMuted = c.track >= 0 && c.track < (int) song.playlistTracks.size() && song.playlistTracks[(size_t) c.track].muted;
        if (c.length < 1 || c.muted || trackMuted)
            continue;
        if (c.kind == Clip::automationClip && c.automation >= 0 && c.automation < (int) automationClips.size())
            automationClips[(size_t) c.automation].push_back ((std::int32_t) i);
        else if (c.kind == Clip::patternClip && c.pattern >= 0 && c.pattern < (int) snap.patternClips.size())
            snap.patternClips[(size_t) c.pattern].push_back ((std::int32_t) i);
    }
    auto byStart = [&] (std::int32_t x, std::int32_t y) { return song.playlist[(size_t) x].start < song.playlist[(size_t) y].start; };
    for (size_t a = 0; a < song.automations.size(); ++a)
    {
        const auto& au = song.automations[a];
        auto& clips = automationClips[a];
        if (clips.empty() || au.source[0] >= 0 || au.source[3] >= 0 || au.target.type == 0 || au.target.type == 7)
            continue;
        std::sort (clips.begin(), clips.end(), byStart);
        snap.lanes.push_back ({ au.target, (std::int32_t) a, clips, -1 });
    }
    for (auto& list : snap.patternClips)
        std::sort (list.begin(), list.end(), byStart);
    for (size_t p = 0; p < song.patterns.size(); ++p)
        for (size_t e = 0; e < song.patterns[p].events.size(); ++e)
        {
            const auto& lane = song.patterns[p].events[e];
            if (! lane.points.empty() && lane.target.type != 0 && lane.target.type != 7)
                snap.lanes.push_back ({ lane.target, -1, {}, (std::int64_t) p | ((std::int64_t) e << 32) });
        }
    for (const auto& l : snap.lanes)
        if (std::find (snap.automatedTargets.begin(), snap.automatedTargets.end(), l.target) == snap.automatedTargets.end())
            snap.automatedTargets.push_back (l.target);
}

float laneValue (const AudioEngine::PlaybackSnapshot& snap, const AudioEngine::PlaybackSnapshot::Lane& lane, const Song& song, double x)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    if (lane.automation >= 0)
    {
        if (song.mode != 1 || lane.automation >= (int) song.automations.size() || lane.clips.empty())
            return none;
        const auto& au = song.automations[(size_t) lane.automation];
        for (size_t k = 0; k < lane.clips.size(); ++k)
        {
            const auto index = lane.clips[k];
            if (index < 0 || index >= (int) song.playlist.size())
                return none;
            const auto& c = song.playlist[(size_t) index];
            if (k == 0 && x < (double) c.start)
                return au.valueAt ((double) c.offset);
            if (x < (double) (c.start + c.length))
                return au.valueAt ((double) c.offset + (x - (double) c.start));
            const bool last = k + 1 == lane.clips.size();
            if (last || x < (double) song.playlist[(size_t) lane.clips[k + 1]].start)
                return au.valueAt ((double) (c.offset + c.length));
        }
        return none;
    }
    const auto p = (std::int64_t) (lane.patternLane & 0xffffffff);
    const auto e = (std::int64_t) (lane.patternLane >> 32);
    if (p < 0 || p >= (std::int64_t) song.patterns.size() || e < 0 || e >= (std::int64_t) song.patterns[(size_t) p].events.size())
        return none;
    const auto& events = song.patterns[(size_t) p].events[(size_t) e];
    if (song.mode == 1)
    {
        float result = none;
        if ((size_t) p >= snap.patternClips.size())
            return none;
        for (auto index : snap.patternClips[(size_t) p])
        {
            const auto& c = song.playlist[(size_t) index];
            if ((double) c.start > x)
                break;
            result = x < (double) (c.start + c.length) ? events.valueAt ((double) c.offset + (x - (double) c.start))
                                                      : events.valueAt ((double) (c.offset + c.length - 1));
        }
        return result;
    }
    if (p != song.currentPattern)
        return none;
    const auto length = std::max<std::int64_t> (song.patterns[(size_t) p].lengthTicks (song.beatsPerBar), 1);
    return events.valueAt (std::fmod (std::max (x, 0.0), (double) length));
}
} // namespace

const AudioEngine::PlaybackSnapshot& AudioEngine::playbackSnapshot()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now - snapshotTime < 12.0)
        return snapshot;
    snapshotTime = now;
    const bool p = transport.playing.load();
    double x = transport.position.load();
    if (p)
    {
        const double dt = now - blockClock.timeMs.load();
        x += (dt < 0.0 ? 0.0 : std::min (dt, 100.0) * 0.001) * transport.sampleRate.load() * transport.ticksPerSample();
    }
    updateSnapshot (x, p);
    snapshotBuildMs = juce::Time::getMillisecondCounterHiRes() - now;
    return snapshot;
}

void AudioEngine::updateSnapshot (double x, bool p)
{
    const auto revision = (std::int64_t) songRevision.load();
    if (revision != snapshot.builtRevision || ! snapshot.built)
    {
        rebuildLanes (snapshot, song);
        snapshot.builtRevision = revision;
        snapshot.built = true;
    }
    std::vector<PlaybackSnapshot::Value> next;
    if (p && ! snapshot.lanes.empty())
    {
        next.reserve (snapshot.automatedTargets.size());
        for (const auto& lane : snapshot.lanes)
        {
            const float v = laneValue (snapshot, lane, song, x);
            if (std::isnan (v))
                continue;
            auto it = std::find_if (next.begin(), next.end(), [&] (auto& e) { return e.target == lane.target; });
            if (it != next.end())
                it->value = v;
            else
                next.push_back ({ lane.target, v });
        }
        std::sort (next.begin(), next.end(), [] (auto& a, auto& b) { return targetLess (a.target, b.target); });
    }
    bool same = next.size() == snapshot.values.size();
    for (size_t i = 0; same && i < next.size(); ++i)
        same = next[i].target == snapshot.values[i].target && std::abs (next[i].value - snapshot.values[i].value) < 1e-5f;
    if (! same)
        ++snapshot.changeCount;
    snapshot.values = std::move (next);
}
} // namespace kelv
