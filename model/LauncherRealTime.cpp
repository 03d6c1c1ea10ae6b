// Audio-thread code: the performance launcher. No allocation, no locks.
#include "model/Song.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    constexpr double infinite = std::numeric_limits<double>::infinity();
    constexpr int maxColumns = 256;

    /** First position in the sorted list whose clip lies on the track. */
    size_t firstOfTrack (const Song& song, const std::vector<std::int32_t>& sorted, int track) noexcept
    {
        return (size_t) (std::lower_bound (sorted.begin(), sorted.end(), track,
                                           [&song] (std::int32_t index, int t) { return song.playlist[(size_t) index].track < t; })
                         - sorted.begin());
    }

    TrackPerformance performanceOf (const Song& song, int track) noexcept
    {
        if (track >= 0 && track < (int) song.playlistTracks.size())
            return song.playlistTracks[(size_t) track].performance;
        return {};
    }

    bool trackMuted (const Song& song, int track) noexcept
    {
        return track >= 0 && track < (int) song.playlistTracks.size() && song.playlistTracks[(size_t) track].muted;
    }

    void clearRun (ClipRun& run) noexcept { run = ClipRun {}; }
    bool hasClip (const ClipRun& run) noexcept { return run.clipTick >= 0; }
} // namespace

int Song::trackColumns (const std::vector<std::int32_t>& sorted, int track, std::int64_t* out, int max) const noexcept
{
    int count = 0;
    int considered = 0;
    for (size_t i = firstOfTrack (*this, sorted, track); i < sorted.size() && considered < maxColumns; ++i)
    {
        const auto& c = playlist[(size_t) sorted[i]];
        if (c.track != track)
            break;
        if (count > 0 && out[count - 1] == c.start)
            continue;
        ++considered;
        if (count < max)
            out[count++] = c.start;
    }
    return count;
}

int Song::findLaunchClip (const std::vector<std::int32_t>& sorted, int track, std::int64_t tick) const noexcept
{
    for (size_t i = firstOfTrack (*this, sorted, track); i < sorted.size(); ++i)
    {
        const auto& c = playlist[(size_t) sorted[i]];
        if (c.track != track || c.start > tick)
            break;
        if (c.start == tick)
            return sorted[i];
    }
    return -1;
}

//==============================================================================
std::uint32_t LauncherState::nextRandom() noexcept
{
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return randomState;
}

void LauncherState::clear() noexcept
{
    stateCount = 0;
    instanceCount = 0;
}

TrackLaunchState* LauncherState::trackState (int track, bool create) noexcept
{
    for (int i = 0; i < stateCount; ++i)
        if (states[(size_t) i].track == track)
            return &states[(size_t) i];
    if (! create || stateCount >= maxStates || track < 0)
        return nullptr;
    auto& s = states[(size_t) stateCount++];
    s = TrackLaunchState {};
    s.track = track;
    return &s;
}

int LauncherState::playingClipOf (const TrackLaunchState& state) const noexcept
{
    if (! hasClip (state.current) || song == nullptr || sorted == nullptr)
        return -1;
    return song->findLaunchClip (*sorted, state.track, state.current.clipTick);
}

void LauncherState::queueClip (TrackLaunchState& state, std::int64_t tick, double now, std::int64_t quantumOverride) noexcept
{
    const int index = song->findLaunchClip (*sorted, state.track, tick);
    if (index < 0)
        return;
    const auto& clip = song->playlist[(size_t) index];
    const auto perf = performanceOf (*song, state.track);
    const double next = std::ceil (now - 1e-6);
    const auto q = (double) (quantumOverride > 0 ? quantumOverride : triggerSyncTicks (perf.triggerSync, clip.length));

    double launch, anchor;
    if (perf.queue && hasClip (state.current) && std::isinf (state.current.stop))
    {
        const int playing = playingClipOf (state);
        const double l = (double) std::max<std::int64_t> (playing >= 0 ? song->playlist[(size_t) playing].length : clip.length, 1);
        launch = anchor = state.current.anchor + (std::floor ((now - state.current.anchor) / l) + 1.0) * l;
    }
    else if (q > 0.0)
    {
        const double b = std::floor (now / q) * q;
        if (perf.tolerant && now - b <= q / 8.0)
        {
            launch = std::max (next, b);
            anchor = b;
        }
        else
        {
            const double boundary = q * std::ceil (now / q - 1e-9);
            launch = std::max (next, boundary);
            anchor = boundary;
        }
    }
    else
    {
        launch = anchor = next;
    }

    const auto p = (double) triggerSyncTicks (perf.positionSync, clip.length);
    if (p > 0.0)
        anchor -= std::fmod (std::fmod (anchor, p), (double) std::max<std::int64_t> (clip.length, 1));

    state.queued = ClipRun { tick, anchor, launch, infinite, 0, 0.0 };
}

void LauncherState::stopTrack (TrackLaunchState& state, double now) noexcept
{
    clearRun (state.queued);
    if (! hasClip (state.current))
        return;
    double t = std::ceil (now - 1e-6);
    const int playing = playingClipOf (state);
    const auto length = playing >= 0 ? song->playlist[(size_t) playing].length : 1;
    const auto q = (double) triggerSyncTicks (performanceOf (*song, state.track).triggerSync, length);
    if (q > 0.0)
        t = std::max (t, std::ceil (now / q - 1e-9) * q);
    state.current.stop = std::min (std::max (state.current.start, t), state.current.stop);
}

void LauncherState::scheduleMotion (TrackLaunchState& state) noexcept
{
    state.nextMotion = infinite;
    const int playing = playingClipOf (state);
    if (playing < 0)
        return;
    const auto perf = performanceOf (*song, state.track);
    if (perf.motion == 0 || (perf.trackMode == 2 && state.held))
        return;
    const double l = (double) std::max<std::int64_t> (song->playlist[(size_t) playing].length, 1);
    const double x = std::max (position.load (std::memory_order_relaxed), state.current.start);
    state.nextMotion = state.current.anchor + (std::floor ((x - state.current.anchor) / l + 1e-9) + 1.0) * l;
}

void LauncherState::handleCommand (const LaunchCommand& cmd, double now) noexcept
{
    std::int64_t tick = cmd.clipTick;
    if ((cmd.type == LaunchCommand::launch || cmd.type == LaunchCommand::release) && cmd.column >= 0)
    {
        std::int64_t columns[maxColumns];
        const int count = song->trackColumns (*sorted, cmd.track, columns, maxColumns);
        if (cmd.column >= count)
            return;
        tick = columns[cmd.column];
    }
    const std::int64_t override = (cmd.barFlag & 1) != 0 ? barLengthTicks (song->beatsPerBar) : 0;
    const double stopAt = std::ceil (now - 1e-6);

    switch (cmd.type)
    {
        case LaunchCommand::launch:
        {
            if (cmd.sceneMode == 0)
            {
                auto* st = trackState (cmd.track, true);
                if (st == nullptr)
                    return;
                const auto perf = performanceOf (*song, cmd.track);
                if (perf.trackMode == 3 && st->current.clipTick == tick && std::isinf (st->current.stop) && ! hasClip (st->queued))
                {
                    stopTrack (*st, now);
                }
                else
                {
                    st->held = (perf.trackMode == 1 || perf.trackMode == 2) ? 1 : 0;
                    queueClip (*st, tick, now, override);
                }
                return;
            }
            const int pressedIndex = song->findLaunchClip (*sorted, cmd.track, tick);
            if (pressedIndex < 0)
                return;
            const auto& pressed = song->playlist[(size_t) pressedIndex];
            const auto from = pressed.start;
            const auto to = pressed.start + std::max<std::int64_t> (pressed.length, 1);
            int lastTrack = -1;
            for (const auto index : *sorted)
            {
                const auto& c = song->playlist[(size_t) index];
                if (c.track == lastTrack || c.start < from || c.start >= to)
                    continue;
                lastTrack = c.track;
                if (cmd.sceneMode == 2)
                {
                    auto* existing = trackState (c.track, false);
                    if (existing == nullptr || ! hasClip (existing->current))
                        continue;
                }
                if (auto* st = trackState (c.track, true))
                    queueClip (*st, c.start, now, override);
            }
            return;
        }
        case LaunchCommand::release:
        {
            auto* st = trackState (cmd.track, false);
            if (st == nullptr || ! st->held)
                return;
            st->held = 0;
            const auto mode = performanceOf (*song, cmd.track).trackMode;
            if (mode == 2 && ! hasClip (st->queued) && hasClip (st->current))
            {
                scheduleMotion (*st);
            }
            else if (mode == 1)
            {
                clearRun (st->queued);
                if (hasClip (st->current))
                    st->current.stop = std::min (std::max (st->current.start, stopAt), st->current.stop);
            }
            return;
        }
        case LaunchCommand::stopTrack:
            if (auto* st = trackState (cmd.track, false))
                stopTrack (*st, now);
            return;
        case LaunchCommand::stopAll:
            for (int i = 0; i < stateCount; ++i)
            {
                auto& st = states[(size_t) i];
                clearRun (st.queued);
                if (hasClip (st.current))
                    st.current.stop = std::min (std::max (st.current.start, stopAt), st.current.stop);
                st.nextMotion = infinite;
            }
            return;
        case LaunchCommand::launchRange:
        {
            int lastTrack = -1;
            for (const auto index : *sorted)
            {
                const auto& c = song->playlist[(size_t) index];
                if (c.track == lastTrack || c.start < cmd.rangeStart || c.start >= cmd.rangeEnd)
                    continue;
                lastTrack = c.track;
                if (auto* st = trackState (c.track, true))
                    queueClip (*st, c.start, now, 0);
            }
            return;
        }
        default:
            return;
    }
}

void LauncherState::recordAtStop (TrackLaunchState& state) noexcept
{
    const int playing = playingClipOf (state);
    if (playing < 0 || queue == nullptr)
        return;
    const double pos = position.load (std::memory_order_relaxed);
    const auto& run = state.current;
    const double l = (double) std::max<std::int64_t> (song->playlist[(size_t) playing].length, 1);
    const double ls = run.anchor + std::floor ((pos - 1e-6 - run.anchor) / l) * l;
    const double d = std::max (run.start, ls);
    if (pos > d + 0.5)
        queue->recorded.push ({ state.track, run.clipTick, run.transportStart, pos - d, d - ls });
}

void LauncherState::buildInstances (TrackLaunchState& state, ClipRun& run) noexcept
{
    if (! hasClip (run) || run.stop < blockStart - 1.0 || run.start >= blockEnd)
        return;
    const int index = song->findLaunchClip (*sorted, state.track, run.clipTick);
    if (index < 0)
        return;
    const auto& clip = song->playlist[(size_t) index];
    if (clip.muted || trackMuted (*song, clip.track))
        return;
    const double l = (double) std::max<std::int64_t> (clip.length, 1);
    const double from = std::max (blockStart - 1.0, run.start);
    const double k = std::floor ((from - run.anchor) / l);
    for (int n = 0; n < 4; ++n)
    {
        const double t = run.anchor + (k + n) * l;
        if (t >= blockEnd || instanceCount >= maxInstances)
            break;
        const double u = std::max (run.start, t);
        const double v = std::min (run.stop, t + l);
        if (u >= v || v < blockStart - 1.0)
            continue;
        if (run.recording && u >= blockStart - 1e-6 && u < blockEnd)
            run.transportStart = u - blockStart + transportPosition;
        if (run.recording && queue != nullptr && queue->recording.load (std::memory_order_relaxed) && blockStart <= v && v < blockEnd)
            queue->recorded.push ({ state.track, run.clipTick, run.transportStart, v - u, u - t });

        ClipInstance& instance = instances[(size_t) instanceCount++];
        instance.clip = clip;
        instance.clipIndex = index;
        instance.clip.start = std::llround (u);
        instance.clip.length = std::max<std::int64_t> (std::llround (v) - instance.clip.start, 1);
        instance.clip.offset = clip.offset + std::llround (u - t);
        if (clip.kind == Clip::audioClip)
        {
            if (u > t + 0.5)
                instance.clip.fadeIn = instance.clip.autoFadeIn = 0;
            if (v < t + l - 0.5)
                instance.clip.fadeOut = instance.clip.autoFadeOut = 0;
        }
    }
}

void LauncherState::advance (const Song& rackSong, const std::vector<std::int32_t>& sortedClips, LaunchQueue* launchQueue,
                             double start, double transport, double blockTicks, bool playing) noexcept
{
    song = &rackSong;
    sorted = &sortedClips;
    queue = launchQueue;
    blockStart = start;
    blockEnd = start + blockTicks;
    transportPosition = transport;

    if (! playing)
    {
        if (queue != nullptr)
        {
            const double pos = position.load (std::memory_order_relaxed);
            for (int i = 0; i < stateCount; ++i)
            {
                auto& st = states[(size_t) i];
                if (st.current.recording && pos > st.current.start && ! (st.current.stop <= pos - 1e-6))
                    recordAtStop (st);
            }
            stateCount = 0;
            queue->keyboard.clear();
            queue->controller.clear();
            if (queue->active.load (std::memory_order_relaxed))
            {
                for (int t = 0; t < LaunchQueue::maxTracks; ++t)
                    queue->setStatus (t, -1, -1, 0.0f);
                queue->active.store (0, std::memory_order_relaxed);
            }
        }
        else
        {
            stateCount = 0;
        }
        instanceCount = 0;
        position.store (blockStart, std::memory_order_release);
        return;
    }

    instanceCount = 0;
    if (queue != nullptr)
    {
        LaunchCommand cmd;
        while (queue->keyboard.pop (cmd))
            handleCommand (cmd, blockStart);
        while (queue->controller.pop (cmd))
            handleCommand (cmd, blockStart);
    }

    for (int i = 0; i < stateCount; ++i)
    {
        auto& st = states[(size_t) i];
        for (int transition = 0; transition < 8; ++transition)
        {
            const double c = hasClip (st.queued) ? st.queued.start : infinite;
            const double e = st.current.stop;
            const double f = st.nextMotion;
            const double g = std::min ({ e, c, f });
            if (blockEnd <= g)
                break;

            if (c == g)
            {
                if (hasClip (st.current))
                {
                    st.current.stop = std::min (g, e);
                    st.previous = st.current;
                }
                st.current = st.queued;
                st.current.recording = queue != nullptr ? queue->recording.load (std::memory_order_relaxed) : 0;
                clearRun (st.queued);
                scheduleMotion (st);
            }
            else if (f == g)
            {
                st.nextMotion = infinite;
                std::int64_t columns[maxColumns];
                const int j = song->trackColumns (*sorted, st.track, columns, maxColumns);
                int k = j;
                for (int col = 0; col < j; ++col)
                    if (columns[col] == st.current.clipTick)
                    {
                        k = col;
                        break;
                    }
                const auto motion = performanceOf (*song, st.track).motion;
                int chosen = -1;
                switch (motion)
                {
                    case 0: chosen = k; break;
                    case 2: chosen = j > 0 ? (k + 1) % j : -1; break;
                    case 3: chosen = k + 1 < j ? k + 1 : k; break;
                    case 4: chosen = k + 1 < j ? k + 1 : -1; break;
                    case 5: chosen = j > 0 ? (int) (nextRandom() % (std::uint32_t) j) : -1; break;
                    case 6:
                        if (j > 1)
                        {
                            const int r = (int) (nextRandom() % (std::uint32_t) (j - 1));
                            chosen = r + (r >= k ? 1 : 0);
                        }
                        else
                        {
                            chosen = j == 1 ? 0 : -1;
                        }
                        break;
                    default: chosen = -1; break;
                }
                if (chosen < 0 || chosen >= j)
                    st.current.stop = std::min (f, e);
                else if (chosen != k || motion == 5 || motion == 6)
                    st.queued = ClipRun { columns[chosen], f, f, infinite, 0, 0.0 };
            }
            else
            {
                st.previous = st.current;
                clearRun (st.current);
                st.nextMotion = infinite;
            }
        }
    }

    for (int i = 0; i < stateCount; ++i)
    {
        auto& st = states[(size_t) i];
        buildInstances (st, st.previous);
        buildInstances (st, st.current);
        if (queue != nullptr && st.track < LaunchQueue::maxTracks)
        {
            const int playing = playingClipOf (st);
            const std::int64_t playingTick = playing >= 0 && blockEnd >= st.current.start ? st.current.clipTick : -1;
            std::int64_t queuedTick = -1;
            if (hasClip (st.queued))
                queuedTick = st.queued.clipTick;
            else if (hasClip (st.current) && st.current.start > blockEnd)
                queuedTick = st.current.clipTick;
            float progress = 0.0f;
            if (playing >= 0)
            {
                const double l = (double) std::max<std::int64_t> (song->playlist[(size_t) playing].length, 1);
                progress = (float) (std::fmod (std::max (blockStart - st.current.anchor, 0.0), l) / l);
            }
            queue->setStatus (st.track, playingTick, queuedTick, progress);
        }
    }

    for (int i = 0; i < stateCount;)
    {
        auto& st = states[(size_t) i];
        const bool previousDone = ! hasClip (st.previous) || st.previous.stop < blockStart - 1.0;
        if (! hasClip (st.current) && ! hasClip (st.queued) && ! st.held && previousDone)
        {
            if (queue != nullptr)
                queue->setStatus (st.track, -1, -1, 0.0f);
            states[(size_t) i] = states[(size_t) --stateCount];
        }
        else
        {
            ++i;
        }
    }

    if (queue != nullptr)
    {
        bool anyPlays = false;
        for (int i = 0; i < stateCount; ++i)
            anyPlays = anyPlays || hasClip (states[(size_t) i].current);
        queue->active.store ((stateCount > 0 || anyPlays) ? 1 : 0, std::memory_order_relaxed);
    }
    position.store (blockEnd, std::memory_order_release);
}

//==============================================================================
void Song::scheduleLaunchedClips (LauncherState& launcher, double blockStart, int samples, double ticksPerSample,
                                  RenderEvents& out, const SongTiming* timing) const noexcept
{
    for (int i = 0; i < launcher.instanceCount; ++i)
    {
        const auto& instance = launcher.instances[(size_t) i];
        scheduleLaunchedClip (instance, instance.clipIndex, blockStart, samples, ticksPerSample, out, timing);
    }
    out.sort();
}

void Song::scheduleLaunchedClip (const ClipInstance& instance, int clipIndex, double blockStart, int samples,
                                 double ticksPerSample, RenderEvents& out, const SongTiming* timing) const noexcept
{
    if (samples <= 0 || ticksPerSample <= 0.0)
        return;
    const double blockEnd = blockStart + samples * ticksPerSample;
    const auto period = (std::int64_t) (2.0 * std::max (std::ceil (blockEnd), (double) (instance.clip.start + instance.clip.length)) + 2.0);
    scheduleClip (instance.clip, clipIndex, blockStart, blockEnd, samples, ticksPerSample, period, blockStart, blockEnd,
                  false, timing, out, false);
}
} // namespace kelv
