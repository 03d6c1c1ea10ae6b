// Counts heap allocations made by the audio-thread code of the model while a block renders.
#include "model/Arpeggiator.h"
#include "model/NoteEcho.h"
#include "model/Song.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{
std::atomic<int>& trappedAllocations = kelv::test::countedAllocations;
} // namespace

using namespace kelv;

TEST (RealTimeCode, AllocatesNothingWhileRendering)
{
    Song song;
    song.swing = 0.5f;
    song.channels.resize (8);
    song.channels[3].misc.shift = 0.1f;
    song.channels[4].misc.gate = 0.2f;
    song.patterns.resize (4);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 200; ++i)
        {
            Note n;
            n.position = i * 60;
            n.length = 90;
            n.key = 36 + i % 40;
            n.channel = i % 8;
            n.slide = i % 17 == 0;
            song.patterns[(size_t) p].notes.push_back (n);
        }
    for (int i = 0; i < 40; ++i)
    {
        Clip c;
        c.pattern = i % 4;
        c.start = i * 1920;
        c.length = 7680;
        c.offset = (i % 3) * 240;
        c.track = i % 6;
        song.playlist.push_back (c);
        Clip a;
        a.kind = Clip::audioClip;
        a.channel = 1;
        a.start = i * 3000;
        a.length = 2000;
        song.playlist.push_back (a);
    }
    Marker loop;
    loop.action = 1;
    loop.tick = 3840;
    song.addMarker (loop);
    song.addMarker (Marker { 7680, "end", 0, 4, 0 });

    // launchable clips before a "Start" marker, played by the performance launcher
    song.performanceMode = true;
    song.mode = 1;
    song.addMarker (Marker { 400000, "Start", 0, 4, 5 });
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 3; ++c)
        {
            Clip launchable;
            launchable.pattern = c;
            launchable.track = 50 + t;
            launchable.start = 100000 + c * 7680;
            launchable.length = 3840;
            song.playlist.push_back (launchable);
        }
    song.playlistTracks.resize (60);
    song.playlistTracks[51].performance.motion = 2;
    song.playlistTracks[52].performance.motion = 6;
    const auto launchable = song.clipsAtStartMarker();
    auto queue = std::make_unique<LaunchQueue>();
    auto launcher = std::make_unique<LauncherState>();
    queue->recording = 1;

    const SongTiming timing (song);
    const MarkerPlan plan = buildMarkerPlan (song);
    auto events = std::make_unique<RenderEvents>();
    auto hold = std::make_unique<NoteHoldList>();
    auto arp = std::make_unique<Arpeggiator>();
    auto echo = std::make_unique<EchoState>();
    std::vector<RenderEvent> echoOut ((size_t) EchoState::maxOutput);
    std::vector<float> factors ((size_t) EchoState::maxOutput);
    ArpSettings arpSettings;
    arpSettings.direction = 3;
    arpSettings.range = 2;
    EchoSettings echoSettings;
    echoSettings.feed = 0.6f;
    echoSettings.fatMode = true;

    const double tps = 130.0 * 960.0 / (60.0 * 48000.0);
    int produced = 0;
    int launchedSegments = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (int b = 0; b < 2000; ++b)
    {
        const double start = b * 256 * tps;
        events->clear();
        MarkerPlan::advance (plan, start, 256, tps, -1.0);
        song.scheduleSongClips (start, 256, tps, *events, b == 0, &timing, true, b == 0);
        schedulePatternNotes (song.patterns[1], timing.patternLength[1], start, 256, tps, *events, song.swing,
                              &song.channels, false, -1.0);
        if (b % 300 == 0)
        {
            LaunchCommand cmd;
            cmd.track = 50 + (b / 300) % 4;
            cmd.column = (b / 300) % 3;
            cmd.sceneMode = (std::uint8_t) (b % 600 == 0 ? 1 : 0);
            queue->keyboard.push (cmd);
        }
        launcher->advance (song, launchable, queue.get(), start, start, 256 * tps, true);
        song.scheduleLaunchedClips (*launcher, start, 256, tps, *events, &timing);
        launchedSegments += launcher->instanceCount;
        RecordedLaunch recorded;
        while (queue->recorded.pop (recorded))
            ++produced;
        hold->filter (*events, 256, tps);

        int n = 0;
        for (auto& e : *events)
            if (e.channel == 0 && n < Arpeggiator::maxEvents)
                arp->input[(size_t) n++] = e;
        int arpCount = 0;
        arp->process (0, arp->input.data(), n, start, tps, 256, arpSettings, arp->output.data(), arpCount);
        int echoCount = 0;
        processNoteEcho (*echo, 0, arp->output.data(), arpCount, start, tps, 256, echoSettings, echoOut.data(),
                         factors.data(), echoCount);
        produced += events->count + echoCount;
    }
    launcher->advance (song, launchable, queue.get(), 2000 * 256 * tps, 0.0, 0.0, false);
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_GT (launcher->position.load(), 0.0);
    EXPECT_GT (launchedSegments, 100);
    EXPECT_EQ (trappedAllocations.load(), 0);
    EXPECT_GT (produced, 1000);
}
