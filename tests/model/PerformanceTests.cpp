#include "model/Song.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace kelv;

namespace
{
Clip clipAt (int track, std::int64_t start, std::int64_t length, int pattern = 0)
{
    Clip c;
    c.track = track;
    c.start = start;
    c.length = length;
    c.pattern = pattern;
    return c;
}

/** A song in performance mode: launchable clips before the "Start" marker at 100000. */
Song performanceSong()
{
    Song s;
    s.patterns.resize (1);
    Note n;
    n.position = 0;
    n.length = 120;
    s.patterns[0].notes = { n };
    s.channels.resize (1);
    s.performanceMode = true;
    s.mode = 1;
    s.addMarker (Marker { 100000, "Start", 0, 4, 5 });
    s.playlistTracks.resize (4);
    for (auto& t : s.playlistTracks)
        t.performance.tolerant = false;
    return s;
}

struct Launcher
{
    Song song;
    std::vector<std::int32_t> sorted;
    std::unique_ptr<LaunchQueue> queue = std::make_unique<LaunchQueue>();
    std::unique_ptr<LauncherState> state = std::make_unique<LauncherState>();
    double clock = 0.0;

    explicit Launcher (Song s) : song (std::move (s)), sorted (song.clipsAtStartMarker()) {}

    void press (int track, std::int64_t clipTick, std::uint8_t type = LaunchCommand::launch, std::uint8_t scene = 0)
    {
        LaunchCommand c;
        c.type = type;
        c.track = track;
        c.clipTick = clipTick;
        c.sceneMode = scene;
        queue->keyboard.push (c);
    }

    /** Advances to `until` in blocks of `step` ticks; returns the instances of the last block. */
    void runTo (double until, double step = 100.0)
    {
        while (clock < until)
        {
            state->advance (song, sorted, queue.get(), clock, clock, step, true);
            clock += step;
        }
    }

    std::int64_t playing (int track) const { return queue->status[(size_t) track].playingClipTick.load(); }
};
} // namespace

TEST (PerformanceMode, PrepareForPerformance)
{
    Song s;
    s.playlist = { clipAt (0, 0, 3840) };
    s.prepareForPerformance (4, 3840);
    EXPECT_EQ (s.playlist[0].start, 15360);
    ASSERT_EQ (s.markers().size(), 5u);
    EXPECT_EQ (s.markers()[3].tick, 11520);
    EXPECT_EQ (s.markers()[3].name, "4");
    EXPECT_EQ (s.markers()[4].name, "Start");
    EXPECT_EQ (s.markers()[4].action, 5);
    EXPECT_TRUE (s.performanceMode);
    EXPECT_EQ (s.mode, 1);

    Song z;
    z.prepareForPerformance (0, 100);
    EXPECT_EQ (z.markers().size(), 2u);
    Song big;
    big.prepareForPerformance (300, 10);
    EXPECT_EQ (big.markers().size(), 257u);
}

TEST (PerformanceMode, LaunchableClipsAndColumns)
{
    Song s = performanceSong();
    s.playlist = { clipAt (1, 7680, 100), clipAt (0, 3840, 100), clipAt (1, 0, 100), clipAt (1, 7680, 50),
                   clipAt (0, 200000, 100), clipAt (600, 0, 100) };
    auto sorted = s.clipsAtStartMarker();
    ASSERT_EQ (sorted.size(), 4u);
    EXPECT_EQ (sorted[0], 1);
    EXPECT_EQ (sorted[1], 2);
    std::int64_t columns[8];
    EXPECT_EQ (s.trackColumns (sorted, 1, columns, 8), 2);
    EXPECT_EQ (columns[1], 7680);
    EXPECT_EQ (s.findLaunchClip (sorted, 0, 3840), 1);
    EXPECT_EQ (s.findLaunchClip (sorted, 0, 3841), -1);

    RecordedLaunch rec { 1, 0, 123.6, 50.2, 10.0 };
    Clip out;
    ASSERT_TRUE (s.recordedPerformanceClip (rec, out));
    EXPECT_EQ (out.start, 124);
    EXPECT_EQ (out.length, 50);
    EXPECT_EQ (out.offset, 10);
    rec.lengthTicks = 0.5;
    EXPECT_FALSE (s.recordedPerformanceClip (rec, out));

    Song off = s;
    off.performanceMode = false;
    EXPECT_TRUE (off.clipsAtStartMarker().empty());
}

TEST (PerformanceMode, ControllerGrid)
{
    PerformanceGrid grid;
    LaunchCommand cmd;
    ASSERT_TRUE (grid.handleNote (25, true, cmd));
    EXPECT_EQ (cmd.type, LaunchCommand::launch);
    EXPECT_EQ (cmd.track, 2);
    EXPECT_EQ (cmd.column, 1);
    ASSERT_TRUE (grid.handleNote (25, false, cmd));
    EXPECT_EQ (cmd.type, LaunchCommand::release);
    EXPECT_FALSE (grid.handleNote (120, true, cmd));
    EXPECT_EQ (grid.rowOffset, 0);
    grid.handleNote (124, true, cmd);
    grid.handleNote (121, true, cmd);
    EXPECT_EQ (grid.rowOffset, 10);
    grid.handleNote (126, true, cmd);
    grid.handleNote (0, true, cmd);
    EXPECT_EQ (cmd.sceneMode, 2);
    EXPECT_EQ (cmd.track, 10);
    EXPECT_FALSE (grid.handleNote (200, true, cmd));
    EXPECT_EQ (triggerSyncTicks (3, 100), 960);
    EXPECT_EQ (triggerSyncTicks (6, 0), 1);
    EXPECT_EQ (triggerSyncTicks (7, 100), 0);

    auto queue = std::make_unique<LaunchQueue>();
    int pushed = 0;
    while (queue->keyboard.push (cmd))
        ++pushed;
    EXPECT_EQ (pushed, 255);
    LaunchCommand popped;
    EXPECT_TRUE (queue->keyboard.pop (popped));
    queue->keyboard.clear();
    EXPECT_FALSE (queue->keyboard.pop (popped));
}

TEST (PerformanceLauncher, QuantisedLaunchAndTolerance)
{
    Song s = performanceSong();
    s.playlist = { clipAt (0, 0, 3840) };
    s.playlistTracks[0].performance.triggerSync = 3; // one beat
    Launcher l (s);
    l.runTo (1000.0, 1000.0);
    l.press (0, 0);
    l.state->advance (l.song, l.sorted, l.queue.get(), 1000.0, 1000.0, 10.0, true);
    auto* st = l.state->trackState (0, false);
    ASSERT_NE (st, nullptr);
    EXPECT_EQ (st->queued.start, 1920.0);

    Song t = s;
    t.playlistTracks[0].performance.tolerant = true;
    Launcher tol (t);
    tol.clock = 1000.0;
    tol.press (0, 0);
    tol.state->advance (tol.song, tol.sorted, tol.queue.get(), 1000.0, 1000.0, 10.0, true);
    st = tol.state->trackState (0, false);
    ASSERT_NE (st, nullptr);
    EXPECT_EQ (st->current.start, 1000.0);
    EXPECT_EQ (st->current.anchor, 960.0);
    ASSERT_EQ (tol.state->instanceCount, 1);
    EXPECT_EQ (tol.state->instances[0].clip.offset, 40); // plays from where it would have been
}

TEST (PerformanceLauncher, QueueLatchHoldAndMotion)
{
    Song s = performanceSong();
    s.playlist = { clipAt (0, 0, 3840 * 4), clipAt (0, 20000, 3840) };
    s.playlistTracks[0].performance.triggerSync = 0;
    s.playlistTracks[0].performance.queue = true;
    Launcher q (s);
    q.press (0, 0);
    q.runTo (1000.0);
    q.press (0, 20000);
    q.runTo (15000.0);
    EXPECT_EQ (q.playing (0), 0);
    q.runTo (16500.0);
    EXPECT_EQ (q.playing (0), 20000); // switched at the end of the 4-bar loop

    Song latch = performanceSong();
    latch.playlist = { clipAt (0, 0, 960) };
    latch.playlistTracks[0].performance.trackMode = 3;
    latch.playlistTracks[0].performance.triggerSync = 3;
    Launcher l (latch);
    l.press (0, 0);
    l.runTo (1000.0);
    EXPECT_EQ (l.playing (0), 0);
    l.press (0, 0);
    l.runTo (3000.0);
    EXPECT_EQ (l.playing (0), -1);

    Song hold = performanceSong();
    hold.playlist = { clipAt (0, 0, 960) };
    hold.playlistTracks[0].performance.trackMode = 1;
    hold.playlistTracks[0].performance.triggerSync = 0;
    Launcher h (hold);
    h.press (0, 0);
    h.runTo (500.0);
    EXPECT_EQ (h.playing (0), 0);
    h.press (0, 0, LaunchCommand::release);
    h.runTo (700.0);
    EXPECT_EQ (h.playing (0), -1);

    Song march = performanceSong();
    march.playlist = { clipAt (0, 0, 960), clipAt (0, 1000, 960) };
    march.playlistTracks[0].performance.motion = 4; // march & stop
    march.playlistTracks[0].performance.triggerSync = 0;
    Launcher m (march);
    m.press (0, 0);
    m.runTo (1200.0);
    EXPECT_EQ (m.playing (0), 1000);
    m.runTo (2500.0);
    EXPECT_EQ (m.playing (0), -1);

    march.playlistTracks[0].performance.motion = 2; // march & wrap
    Launcher w (march);
    w.press (0, 0);
    w.runTo (2200.0);
    EXPECT_EQ (w.playing (0), 0);
}

TEST (PerformanceLauncher, SceneLaunchRecordingAndScheduling)
{
    Song s = performanceSong();
    s.playlist = { clipAt (0, 0, 960), clipAt (1, 100, 960), clipAt (2, 5000, 960) };
    for (auto& t : s.playlistTracks)
        t.performance.triggerSync = 3;
    Launcher l (s);
    l.queue->recording = 1;
    l.clock = 300.0;
    l.press (0, 0, LaunchCommand::launch, 1);
    l.runTo (2000.0);
    auto* a = l.state->trackState (0, false);
    auto* b = l.state->trackState (1, false);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (a->current.start, b->current.start);
    EXPECT_EQ (l.state->trackState (2, false), nullptr);

    // the launched loop segments play through the scheduler
    auto events = std::make_unique<RenderEvents>();
    l.state->advance (l.song, l.sorted, l.queue.get(), l.clock, l.clock, 960.0, true);
    l.song.scheduleLaunchedClips (*l.state, l.clock, 960, 1.0, *events, nullptr);
    int ons = 0;
    for (auto& e : *events)
        ons += e.kind == RenderEvent::noteOn ? 1 : 0;
    EXPECT_GE (ons, 1);
    l.clock += 960.0;

    RecordedLaunch rec;
    int recorded = 0;
    while (l.queue->recorded.pop (rec))
        ++recorded;
    EXPECT_GE (recorded, 2); // completed loops of both tracks

    // stopping the transport records the part played of each playing loop and drops the states
    l.clock += 300.0;
    l.state->advance (l.song, l.sorted, l.queue.get(), l.clock, l.clock, 0.0, false);
    recorded = 0;
    while (l.queue->recorded.pop (rec))
        ++recorded;
    EXPECT_EQ (recorded, 2);
    EXPECT_EQ (l.state->stateCount, 0);
    EXPECT_EQ (l.queue->active.load(), 0);
    EXPECT_EQ (l.playing (0), -1);
}

// Seeded random commands on random track settings, more tracks than the launcher keeps: the
// launcher stays within its fixed storage, recorded segments have no negative lengths or offsets,
// and every launched event falls inside its block.
TEST (PerformanceLauncher, RandomCommandsStayWithinLimits)
{
    for (unsigned seed = 1; seed <= 30; ++seed)
    {
        std::mt19937 random (seed);
        auto integer = [&random] (std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t> (lo, hi) (random); };

        Song s;
        s.mode = 1;
        s.performanceMode = true;
        s.channels.resize (2);
        s.patterns.resize (3);
        for (auto& p : s.patterns)
            for (int i = 0; i < 8; ++i)
            {
                Note n;
                n.position = i * 480;
                n.length = 200;
                n.channel = i % 2;
                p.notes.push_back (n);
            }
        s.addMarker (Marker { 200000, "Start", 0, 4, 5 });
        s.playlistTracks.resize (80);
        for (auto& t : s.playlistTracks)
        {
            t.performance.trackMode = (std::uint8_t) integer (0, 3);
            t.performance.motion = (std::uint8_t) integer (0, 7);
            t.performance.triggerSync = (std::uint8_t) integer (0, 7);
            t.performance.positionSync = (std::uint8_t) integer (0, 7);
            t.performance.queue = random() % 3 == 0;
            t.performance.tolerant = random() % 2 == 0;
        }
        std::vector<std::int64_t> starts;
        for (int t = 0; t < 72; ++t)
            for (int c = 0; c < 3; ++c)
            {
                Clip clip;
                clip.kind = random() % 4 == 0 ? Clip::audioClip : Clip::patternClip;
                clip.channel = 1;
                clip.pattern = (int) integer (0, 2);
                clip.track = t;
                clip.start = c * 3840 + (t % 2) * 960;
                clip.length = integer (1, 7680);
                clip.muted = random() % 15 == 0;
                s.playlist.push_back (clip);
                starts.push_back (clip.start);
            }
        const auto launchable = s.clipsAtStartMarker();
        const SongTiming timing (s);
        auto queue = std::make_unique<LaunchQueue>();
        auto launcher = std::make_unique<LauncherState>();
        auto list = std::make_unique<RenderEvents>();
        queue->recording = 1;

        const double tps = 0.0453;
        double clock = 0.0;
        for (int block = 0; block < 400; ++block)
        {
            for (int k = (int) integer (0, 3); k > 0; --k)
            {
                LaunchCommand cmd;
                cmd.type = (std::uint8_t) integer (0, 5);
                cmd.track = (int) integer (-2, 75);
                cmd.column = random() % 2 == 0 ? -1 : (int) integer (-1, 5);
                cmd.clipTick = random() % 5 == 0 ? integer (-10, 10000) : starts[(size_t) integer (0, (std::int64_t) starts.size() - 1)];
                cmd.sceneMode = (std::uint8_t) integer (0, 3);
                cmd.barFlag = (std::uint8_t) integer (0, 1);
                cmd.rangeStart = integer (0, 8000);
                cmd.rangeEnd = cmd.rangeStart + integer (-100, 8000);
                (random() % 2 == 0 ? queue->keyboard : queue->controller).push (cmd);
            }
            const int samples = (int) integer (1, 1024);
            const bool playing = block % 97 != 96;
            launcher->advance (s, launchable, queue.get(), clock, clock, samples * tps, playing);
            ASSERT_LE (launcher->stateCount, LauncherState::maxStates);
            ASSERT_LE (launcher->instanceCount, LauncherState::maxInstances);
            for (int i = 0; i < launcher->instanceCount; ++i)
                ASSERT_GE (launcher->instances[(size_t) i].clip.length, 1);

            list->clear();
            s.scheduleLaunchedClips (*launcher, clock, samples, tps, *list, &timing);
            for (auto& e : *list)
            {
                ASSERT_GE (e.offset, 0) << "seed " << seed << " block " << block;
                ASSERT_LT (e.offset, samples) << "seed " << seed << " block " << block;
            }
            clock = playing ? clock + samples * tps : 0.0;
            RecordedLaunch entry;
            while (queue->recorded.pop (entry))
            {
                EXPECT_GE (entry.lengthTicks, 0.0);
                EXPECT_GE (entry.offsetTicks, 0.0);
            }
        }
    }
}
