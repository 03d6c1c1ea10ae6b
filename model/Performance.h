#pragma once

#include "model/Clip.h"
#include "model/Scheduling.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace kelv
{
struct Song;

/** Ticks of a trigger or position sync setting: 1/4 beat .. 4 beats, 6 = the clip's length; else 0. */
std::int64_t triggerSyncTicks (int sync, std::int64_t clipLength) noexcept;

/** One launch command of the performance grid, the playlist or a controller. */
struct LaunchCommand
{
    enum Type : std::uint8_t
    {
        launch = 0,
        release = 1,
        stopTrack = 2,
        stopAll = 3,
        launchRange = 4
    };

    std::uint8_t type = launch;
    std::int32_t track = 0;
    std::int64_t clipTick = 0;
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = 0;
    std::int32_t column = -1;  // -1: use clipTick
    std::uint8_t sceneMode = 0; // 0 this clip, 1 the scene, 2 the scene on playing tracks
    std::uint8_t barFlag = 0;   // bit 0: quantise to one bar
};

/** A loop segment that sounded while launches were recorded. */
struct RecordedLaunch
{
    std::int32_t track = 0;
    std::int64_t clipTick = 0;
    double transportStart = 0.0;
    double lengthTicks = 0.0;
    double offsetTicks = 0.0;
};

/** Single-producer, single-consumer ring of N - 1 usable slots; never allocates. */
template <typename T, int N>
struct LaunchRing
{
    std::array<T, N> slots {};
    std::atomic<std::uint64_t> writeIndex { 0 };
    std::atomic<std::uint64_t> readIndex { 0 };

    /** Producer: false (dropped) when the ring is full. */
    bool push (const T& item) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        if ((w + 1) % N == readIndex.load (std::memory_order_acquire))
            return false;
        slots[(size_t) w] = item;
        writeIndex.store ((w + 1) % N, std::memory_order_release);
        return true;
    }

    /** Consumer: false when empty. */
    bool pop (T& item) noexcept
    {
        const auto r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return false;
        item = slots[(size_t) r];
        readIndex.store ((r + 1) % N, std::memory_order_release);
        return true;
    }

    /** Consumer: drops everything written so far. */
    void clear() noexcept { readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release); }
};

/** Launch commands in, track status and recorded launches out, between the message thread, the
    MIDI input thread and the audio thread. One per engine; no locks. */
struct LaunchQueue
{
    static constexpr int maxTracks = 500;

    struct TrackStatus
    {
        std::atomic<std::int64_t> playingClipTick { -1 };
        std::atomic<std::int64_t> queuedClipTick { -1 };
        std::atomic<float> progress { 0.0f };
    };

    LaunchRing<LaunchCommand, 256> keyboard;
    LaunchRing<LaunchCommand, 256> controller;
    std::array<TrackStatus, maxTracks> status;
    std::atomic<std::uint8_t> active { 0 };
    std::atomic<std::uint8_t> recording { 0 };
    LaunchRing<RecordedLaunch, 1024> recorded;

    void setStatus (int track, std::int64_t playing, std::int64_t queued, float progress) noexcept;
};

/** The 10 x 12 controller grid: notes 0..119 launch, 120..124 move the grid, 125..127 hold modifiers. */
struct PerformanceGrid
{
    std::int32_t rowOffset = 0;
    std::int32_t columnOffset = 0;
    std::uint8_t bigSteps = 0;
    std::uint8_t sceneHeld = 0;
    std::uint8_t scenePlayingHeld = 0;
    std::uint8_t barHeld = 0;

    /** True when `out` holds a command to push. */
    bool handleNote (std::uint32_t note, bool pressed, LaunchCommand& out) noexcept;
};

/** One launched clip on a track. */
struct ClipRun
{
    std::int64_t clipTick = -1;
    double anchor = 0.0; // launcher tick at which the clip's loop position is 0
    double start = 0.0;
    double stop = std::numeric_limits<double>::infinity();
    std::uint8_t recording = 0;
    double transportStart = 0.0;
};

struct TrackLaunchState
{
    std::int32_t track = 0;
    ClipRun current;
    ClipRun previous;
    ClipRun queued;
    std::uint8_t held = 0;
    double nextMotion = std::numeric_limits<double>::infinity();
};

/** One loop segment of a launched clip, as a clip for the scheduler. */
struct ClipInstance
{
    Clip clip;
    std::int32_t clipIndex = 0;
};

/** The performance launcher, inside the rack's render state; audio thread only. */
struct LauncherState
{
    static constexpr int maxStates = 64;
    static constexpr int maxInstances = 256;

    std::array<TrackLaunchState, maxStates> states {};
    std::int32_t stateCount = 0;
    std::array<ClipInstance, maxInstances> instances {};
    std::int32_t instanceCount = 0;
    std::uint32_t randomState = 0x9E3779B9u;
    std::atomic<double> position { 0.0 };

    std::uint32_t nextRandom() noexcept;

    /** One block of the launcher clock: applies commands, launches, motions and stops, and builds
        the sounding loop segments. With playing false it ends every run (recording what played). */
    void advance (const Song& song, const std::vector<std::int32_t>& sorted, LaunchQueue* queue, double blockStart,
                  double transportPosition, double blockTicks, bool playing) noexcept;

    void handleCommand (const LaunchCommand& command, double now) noexcept;
    void queueClip (TrackLaunchState& state, std::int64_t tick, double now, std::int64_t quantumOverride) noexcept;
    void stopTrack (TrackLaunchState& state, double now) noexcept;
    void scheduleMotion (TrackLaunchState& state) noexcept;
    void recordAtStop (TrackLaunchState& state) noexcept;
    void buildInstances (TrackLaunchState& state, ClipRun& run) noexcept;
    TrackLaunchState* trackState (int track, bool create) noexcept;
    int playingClipOf (const TrackLaunchState& state) const noexcept;
    void clear() noexcept;

private:
    // the block being advanced
    const Song* song = nullptr;
    const std::vector<std::int32_t>* sorted = nullptr;
    LaunchQueue* queue = nullptr;
    double blockStart = 0.0;
    double blockEnd = 0.0;
    double transportPosition = 0.0;
};
} // namespace kelv
