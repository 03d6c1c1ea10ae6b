#include "engine/AudioEngine.h"
#include "model/AutoCrossfades.h"
#include "engine/ChannelDeckProcessor.h"
#include "ui/prefs/MidiPrefs.h"
#include "app/platform/Folders.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sched.h>

using namespace kelv;

namespace
{
Song songWithPatterns (int n)
{
    Song s;
    s.patterns.resize ((size_t) n);
    return s;
}
} // namespace

TEST (EngineLifecycle, WorkerCountRule)
{
    struct Case
    {
        const char* env;
        int threads;
        int expected;
    };
    const Case cases[] = { { nullptr, 8, 6 }, { nullptr, 16, 7 }, { nullptr, 2, 0 }, { nullptr, 1, 0 },
                           { "0", 8, 0 },     { "64", 8, 31 },    { "-3", 8, 0 },    { "abc", 8, 0 },
                           { "12", 4, 12 },   { "", 8, 6 },       { "  5x", 8, 5 } };
    for (const auto& c : cases)
        EXPECT_EQ (renderWorkerCount (c.env, c.threads), c.expected) << (c.env ? c.env : "unset") << " " << c.threads;

    // Offline renders may use every allowed processor but one.
    const Case offline[] = { { nullptr, 16, 15 }, { nullptr, 4, 3 }, { nullptr, 1, 0 }, { nullptr, 200, 63 }, { "2", 16, 2 }, { "64", 4, 31 } };
    for (const auto& c : offline)
        EXPECT_EQ (offlineRenderWorkerCount (c.env, c.threads), c.expected) << (c.env ? c.env : "unset") << " " << c.threads;
}

TEST (EngineLifecycle, CgroupQuotaLimitsProcessors)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    const Case cases[] = { { "max 100000\n", 0 },   { "400000 100000\n", 4 }, { "150000 100000", 2 },  { "50000 100000", 1 },
                           { "1 100000", 1 },        { "200000", 2 },           { "", 0 },               { "garbage", 0 },
                           { "-1 100000", 0 },       { "100000 0", 0 },         { "  300000   100000 ", 3 },
                           { "9223372036854775807 100000", 1 << 20 }, { "99999999999999999999 100000", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (cgroupProcessorLimit (c.text), c.expected) << "\"" << c.text << "\"";

    // Truncated and random texts never fail and never give a negative count.
    const std::string text = "400000 100000\n";
    for (size_t n = 0; n <= text.size(); ++n)
        EXPECT_GE (cgroupProcessorLimit (std::string_view (text).substr (0, n)), 0) << n;
    std::uint32_t seed = 7;
    for (int trial = 0; trial < 2000; ++trial)
    {
        std::string bytes ((size_t) (trial % 40), '\0');
        for (auto& b : bytes)
        {
            seed = seed * 1664525u + 1013904223u;
            b = (char) (trial % 2 == 0 ? "0123456789 max-\n"[(seed >> 24) % 16] : (char) (seed >> 24));
        }
        EXPECT_GE (cgroupProcessorLimit (bytes), 0);
    }
}

TEST (EngineLifecycle, WorkerCountsFollowTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ (sched_getaffinity (0, sizeof (saved), &saved), 0);
    const int allowed = allowedProcessorCount();
    EXPECT_GE (allowed, 1);
    EXPECT_LE (allowed, CPU_COUNT (&saved));

    // Pinned to its first allowed processor, this thread may use one processor: no workers.
    cpu_set_t one;
    CPU_ZERO (&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &saved))
        {
            CPU_SET (cpu, &one);
            break;
        }
    ASSERT_EQ (sched_setaffinity (0, sizeof (one), &one), 0);
    const int pinned = allowedProcessorCount();
    sched_setaffinity (0, sizeof (saved), &saved);
    EXPECT_EQ (pinned, 1);
    EXPECT_EQ (renderWorkerCount (nullptr, pinned), 0);
    EXPECT_EQ (offlineRenderWorkerCount (nullptr, pinned), 0);
}

TEST (EngineLifecycle, DevicelessEngineOpensNothingAndPublishes)
{
    AudioEngine engine (false);
    EXPECT_EQ (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (dataFolder().getChildFile ("audio-device.xml").existsAsFile());
    EXPECT_GE (engine.songRevision.load(), 2u);
    EXPECT_NE (engine.getRackProcessor(), nullptr);
    EXPECT_EQ (engine.getSong().channels.size(), 4u);
    EXPECT_EQ (engine.getSong().mixer.size(), 17u);
}

TEST (AutoCrossfades, Table)
{
    struct C
    {
        int track;
        std::int64_t start, length;
        std::uint8_t kind;
    };
    struct Case
    {
        std::vector<C> clips;
        bool on;
        std::vector<std::pair<std::int64_t, std::int64_t>> expected; // (in, out)
    };
    const Case cases[] = {
        { { { 1, 0, 960, 1 }, { 1, 480, 1440, 1 } }, true, { { 0, 480 }, { 480, 0 } } },
        { { { 1, 0, 960, 1 }, { 1, 480, 1440, 1 } }, false, { { 0, 0 }, { 0, 0 } } },
        { { { 1, 0, 960, 1 }, { 2, 480, 1440, 1 } }, true, { { 0, 0 }, { 0, 0 } } },
        { { { 1, 0, 960, 1 }, { 1, 960, 960, 1 } }, true, { { 0, 0 }, { 0, 0 } } },
        { { { 1, 0, 960, 1 }, { 1, 0, 1440, 1 } }, true, { { 0, 0 }, { 0, 0 } } },
        { { { 1, 0, 960, 1 }, { 1, 200, 200, 1 } }, true, { { 0, 0 }, { 0, 0 } } },
        { { { 1, 0, 960, 0 }, { 1, 480, 1440, 0 } }, true, { { 0, 0 }, { 0, 0 } } },
        { { { 1, 0, 1000, 1 }, { 1, 500, 1000, 1 }, { 1, 800, 1200, 1 } }, true, { { 0, 500 }, { 500, 700 }, { 700, 0 } } },
    };
    for (const auto& c : cases)
    {
        std::vector<Clip> clips;
        for (const auto& d : c.clips)
        {
            Clip clip;
            clip.track = d.track;
            clip.start = d.start;
            clip.length = d.length;
            clip.kind = d.kind;
            clip.autoFadeIn = clip.autoFadeOut = 77;
            clips.push_back (clip);
        }
        updateAutoCrossfades (clips, c.on);
        for (size_t i = 0; i < clips.size(); ++i)
        {
            EXPECT_EQ (clips[i].autoFadeIn, c.expected[i].first);
            EXPECT_EQ (clips[i].autoFadeOut, c.expected[i].second);
        }
    }
}

TEST (EngineDevices, BufferSizeRule)
{
    EXPECT_EQ (prefs::chooseBufferSize ({ 64, 128, 256 }, 128, 48000.0), 256);
    EXPECT_EQ (prefs::chooseBufferSize ({ 128, 480, 960, 1920 }, 480, 48000.0), 960);
    EXPECT_EQ (prefs::chooseBufferSize ({ 128, 480, 960, 1920 }, 480, 96000.0), 1920);
    EXPECT_EQ (prefs::chooseBufferSize ({ 128, 256, 1024 }, 1024, 44100.0), 1024);
    EXPECT_EQ (prefs::chooseBufferSize ({}, 256, 44100.0), 256);
}

//==============================================================================
TEST (EditEntry, UndoRedoAndLinearHistory)
{
    AudioEngine engine (false);
    engine.setSong (songWithPatterns (1));
    EXPECT_FALSE (engine.songModified);

    engine.edit ([] (Song& s) { s.bpm = 100.0; }, true);
    engine.edit ([] (Song& s) { s.bpm = 110.0; }, true);
    EXPECT_TRUE (engine.songModified);
    EXPECT_EQ (engine.historyStepCount(), 3);
    EXPECT_EQ (engine.currentHistoryStep(), 2);

    engine.undo();
    EXPECT_EQ (engine.getSong().bpm, 100.0);
    engine.redo();
    EXPECT_EQ (engine.getSong().bpm, 110.0);
    engine.undo();
    engine.edit ([] (Song& s) { s.bpm = 90.0; }, true);
    EXPECT_FALSE (engine.canRedo());

    const auto rev = engine.songRevision.load();
    engine.redo(); // empty: nothing published
    EXPECT_EQ (engine.songRevision.load(), rev);
}

TEST (EditEntry, NotUndoableStillPublishes)
{
    AudioEngine engine (false);
    engine.setSong (songWithPatterns (1));
    const auto rev = engine.songRevision.load();
    engine.edit ([] (Song& s) { s.currentPattern = 0; }, false);
    EXPECT_FALSE (engine.songModified);
    EXPECT_FALSE (engine.canUndo());
    EXPECT_EQ (engine.songRevision.load(), rev + 1);
}

TEST (EditEntry, UndoLimit)
{
    AudioEngine engine (false);
    engine.setUndoLimit (10);
    for (int i = 1; i <= 11; ++i)
        engine.edit ([i] (Song& s) { s.bpm = 100.0 + i; }, true);
    EXPECT_EQ (engine.currentHistoryStep(), 10);
    for (int i = 0; i < 10; ++i)
        engine.undo();
    EXPECT_EQ (engine.getSong().bpm, 101.0); // the oldest kept song
    engine.undo();
    EXPECT_EQ (engine.getSong().bpm, 101.0);

    for (auto [levels, kept] : { std::pair { 5, 10 }, { 5000, 1000 }, { -1, 10 } })
    {
        engine.setUndoLimit (levels);
        EXPECT_EQ (engine.getUndoLimit(), kept);
    }
}

TEST (EditEntry, GestureCoalescing)
{
    AudioEngine engine (false);
    std::optional<double> pressedAt;
    engine.setGestureSource ([&] { return pressedAt; });

    pressedAt = 1000.0; // one press, fifty edits while the button stays down
    for (int i = 0; i < 50; ++i)
        engine.edit ([i] (Song& s) { s.bpm = 60.0 + i; }, true);
    EXPECT_EQ (engine.currentHistoryStep(), 1);

    pressedAt = 2000.0; // released and pressed again
    engine.edit ([] (Song& s) { s.bpm = 200.0; }, true);
    EXPECT_EQ (engine.currentHistoryStep(), 2);

    pressedAt.reset();
    engine.edit ([] (Song& s) { s.bpm = 201.0; }, true);
    EXPECT_EQ (engine.currentHistoryStep(), 3);
    engine.undo();
    engine.undo();
    engine.undo();
    EXPECT_EQ (engine.getSong().bpm, 130.0);
}

TEST (EditEntry, HistoryJumpsAndLabels)
{
    AudioEngine engine (false);
    engine.setSong (songWithPatterns (1));
    engine.edit ([] (Song& s) { s.patterns.emplace_back(); }, true);
    engine.edit ([] (Song& s) { s.bpm = 99.0; }, true);
    engine.edit ([] (Song& s) { s.patterns.pop_back(); }, true);

    EXPECT_STREQ (engine.historyLabel (0).text, "Start");
    EXPECT_STREQ (engine.historyLabel (4).text, "Start");
    EXPECT_STREQ (engine.historyLabel (1).text, "Add pattern");

    engine.goToHistoryStep (-3);
    EXPECT_EQ (engine.currentHistoryStep(), 0);
    EXPECT_EQ (engine.getSong().patterns.size(), 1u);
    EXPECT_EQ (engine.getSong().bpm, 130.0);
    EXPECT_STREQ (engine.historyLabel (3).text, "Delete pattern");

    engine.goToHistoryStep (99);
    EXPECT_EQ (engine.currentHistoryStep(), 3);
    const auto rev = engine.songRevision.load();
    engine.goToHistoryStep (3);
    EXPECT_EQ (engine.songRevision.load(), rev);
}

TEST (EditEntry, EmptyFunctionThrows)
{
    AudioEngine engine (false);
    const auto rev = engine.songRevision.load();
    EXPECT_THROW (engine.edit ({}, true), std::bad_function_call);
    EXPECT_TRUE (engine.songModified);
    EXPECT_EQ (engine.songRevision.load(), rev);
}

//==============================================================================
TEST (Publication, SelectionAndPatternClamp)
{
    AudioEngine engine (false);
    Song s;
    s.channels.resize (6);
    s.patterns.resize (3);
    s.currentPattern = 7;
    engine.setSong (std::move (s));
    EXPECT_EQ (engine.getSong().currentPattern, 2);
    engine.setChannelSelection ({ 9, 5, 1, 5 }, 3);
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 1, 3, 5 }));
    EXPECT_EQ (engine.audioFocusedChannel(), 3);
    EXPECT_EQ (engine.audioSelectedChannels(), (std::vector<int> { 1, 5 }));

    engine.edit ([] (Song& x) { x.currentPattern = -4; }, false);
    EXPECT_EQ (engine.getSong().currentPattern, 0);
}

TEST (Publication, SixteenSelectedChannelsReachTheAudioThread)
{
    AudioEngine engine (false);
    Song s;
    s.channels.resize (30);
    engine.setSong (std::move (s));
    std::vector<int> sel;
    for (int i = 1; i <= 20; ++i)
        sel.push_back (i);
    engine.setChannelSelection (sel, 0);
    const auto audio = engine.audioSelectedChannels();
    ASSERT_EQ (audio.size(), 16u);
    EXPECT_EQ (audio.front(), 1);
    EXPECT_EQ (audio.back(), 16);
}

TEST (Publication, TimeSignatureMapAndMasterRouting)
{
    AudioEngine engine (false);
    Song s;
    s.beatsPerBar = 0;
    s.timeSettings = 1;
    s.arrangements[0].markers = { Marker { 0, "", 6, 8, 0 }, Marker { 3840, "", 7, 8, 0 }, Marker { 7680, "", 3, 0, 0 },
                                  Marker { 9000, "", 0, 4, 0 } };
    engine.setSong (std::move (s));
    EXPECT_TRUE (engine.getTransport().timeSignatureMode.load());
    const auto map = engine.getTransport().signatures.load();
    ASSERT_EQ (map.count, 3);
    EXPECT_EQ (map.entries[0].ticksPerBar, 2880);
    EXPECT_EQ (map.entries[1].ticksPerBar, 3360);
    EXPECT_EQ (map.entries[2].ticksPerBar, 11520);
    EXPECT_EQ (engine.getDeviceOutputs().masterOutput.load(), -2);

    Song plain;
    plain.beatsPerBar = 0;
    engine.setSong (std::move (plain));
    EXPECT_EQ (engine.getTransport().signatures.load().entries[0].ticksPerBar, 960);
    EXPECT_FALSE (engine.getTransport().timeSignatureMode.load());
}

TEST (Publication, SelectionFollowsTheChannelList)
{
    AudioEngine engine (false);
    Song s;
    s.channels.resize (6);
    engine.setSong (std::move (s));
    engine.setChannelSelection ({ 1, 4, 5 }, 5);
    engine.edit ([] (Song& x) { x.channels.resize (3); }, true);
    EXPECT_EQ (engine.getFocusedChannel(), 2);
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 1, 2 }));
    engine.selectChannel (99);
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 2 }));
    EXPECT_EQ (engine.audioSelectedChannels().size(), 0u);
}

TEST (WorkTime, FoldsAndStamps)
{
    AudioEngine engine (false);
    EXPECT_EQ (engine.getSong().info.workSeconds, 0.0);
    engine.accumulateWorkTime(); // the first fold only starts the clock
    EXPECT_EQ (engine.getSong().info.workSeconds, 0.0);
    juce::Thread::sleep (30);
    engine.accumulateWorkTime();
    EXPECT_GT (engine.getSong().info.workSeconds, 0.0);
    EXPECT_GE (engine.workSeconds(), engine.getSong().info.workSeconds);

    const double created = engine.stampCreated();
    EXPECT_GT (created, 1.5e9);
    EXPECT_EQ (engine.stampCreated(), 0.0);
    EXPECT_EQ (engine.getSong().info.created, created);
}

TEST (TrackOutputs, SetTrackOutputRules)
{
    AudioEngine engine (false);
    engine.setTrackOutput (3, -1, 0);
    EXPECT_EQ (engine.getSong().mixer[3].outputChannel, -2);
    engine.setTrackOutput (0, -1, 0);
    EXPECT_EQ (engine.getSong().mixer[0].outputChannel, -1);
    EXPECT_EQ (engine.getDeviceOutputs().masterOutput.load(), -1);
    engine.setTrackOutput (99, 4, 0); // no such insert
    EXPECT_TRUE (engine.outputChannelNames().empty());
    EXPECT_FALSE (engine.outputChannelActive (0));
}

TEST (TrackOutputs, MasterRoutingTable)
{
    struct Case
    {
        int master, mode;
        std::vector<float> expected; // per output channel, for a master of left 0.4 and right 0.2
    };
    const Case cases[] = {
        { -2, 0, { 0.4f, 0.2f, 0.0f, 0.0f } },
        { 2, 0, { 0.0f, 0.0f, 0.4f, 0.2f } },
        { 1, 1, { 0.0f, 0.3f, 0.0f, 0.0f } },
        { 3, 2, { 0.0f, 0.0f, 0.0f, 0.4f } },
        { 0, 3, { 0.2f, 0.0f, 0.0f, 0.0f } },
        { -1, 0, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { 64, 0, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };
    AudioEngine engine (false);
    auto& outs = engine.getDeviceOutputs();
    for (int i = 0; i < 64; ++i)
        outs.outputMap[(size_t) i] = i < 4 ? i : -1;
    for (const auto& c : cases)
    {
        outs.masterOutput.store (c.master);
        outs.masterMode.store (c.mode);
        juce::AudioBuffer<float> buffer (4, 16);
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.4f, 16);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.2f, 16);
        engine.routeDeviceOutputs (buffer.getArrayOfWritePointers(), 4, 16);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 7), c.expected[(size_t) ch]) << c.master << "/" << c.mode << " ch " << ch;
    }

    // A direct output adds into its channel once and is cleared for the next block.
    outs.masterOutput.store (-2);
    auto& direct = engine.getDirectOutputs();
    direct.outputs[3][5] = 0.25f;
    direct.writtenMask = 1ull << 3;
    juce::AudioBuffer<float> buffer (4, 16);
    buffer.clear();
    engine.routeDeviceOutputs (buffer.getArrayOfWritePointers(), 4, 16);
    EXPECT_FLOAT_EQ (buffer.getSample (3, 5), 0.25f);
    EXPECT_EQ (direct.writtenMask, 0u);
    EXPECT_EQ (direct.outputs[3][5], 0.0f);
}

#include "engine/StreamPrefetcher.h"

TEST (StreamPrefetcher, WindowsAheadAndAcrossTheWrap)
{
    // At 120 BPM a second is 1920 ticks; the window reaches four seconds (7680 ticks) ahead.
    StreamPrefetcher::Entry e;
    e.start = 1920.0;
    e.end = 1920.0 * 3;
    e.offsetSeconds = 0.5;
    auto w = StreamPrefetcher::windowsOf (e, 0.0, 1920.0 * 10, 120.0);
    ASSERT_EQ (w.size(), 1u);
    EXPECT_DOUBLE_EQ (w[0].first, 0.5);
    EXPECT_DOUBLE_EQ (w[0].second, 2.5);

    // Near the song end the next pass from the start is covered too.
    w = StreamPrefetcher::windowsOf (e, 1920.0 * 8, 1920.0 * 10, 120.0);
    ASSERT_EQ (w.size(), 1u);
    EXPECT_DOUBLE_EQ (w[0].first, 0.5);
    EXPECT_DOUBLE_EQ (w[0].second, 1.5);

    // Past the clip within the same pass: nothing.
    EXPECT_TRUE (StreamPrefetcher::windowsOf (e, 1920.0 * 4, 1920.0 * 100, 120.0).empty());
}

TEST (StreamPrefetcher, SkipsClipsWithoutStreamedSamples)
{
    std::atomic<double> position { 0.0 };
    StreamPrefetcher prefetcher (position);
    juce::AudioFormatManager formats;
    Song s;
    s.mode = 1;
    s.channels.emplace_back();
    s.channels[0].sample = "/no/such/file.wav";
    Clip c;
    c.kind = Clip::audioClip;
    c.channel = 0;
    s.playlist = { c };
    prefetcher.update (s, formats);
    EXPECT_EQ (prefetcher.entryCount(), 0);
    prefetcher.prefetchOnce();
}

TEST (RealtimeStats, ReportAndGlitchLog)
{
    AudioEngine engine (false);
    auto report = engine.formatRealtimeStats (true);
    EXPECT_TRUE (report.startsWith ("  device: none\n  callbacks 0: over deadline 0, 80-100% 0, late device calls 0, average load 0.0%"));
    EXPECT_TRUE (report.endsWith ("  heaviest: not measured yet\n"));

    // A window of two seconds with timed channels gives the heaviest list.
    Song s;
    s.channels.resize (2);
    s.channels[0].name = "Bass";
    s.mixer = makeMixerInserts (1);
    engine.setSong (std::move (s));
    engine.updateRealtimeStats();
    auto& st = engine.getLoadStats();
    st.totalSamples.store (88200);
    st.channelTime[0].store (500000000); // half of two seconds
    st.channelMax[0].store (3000000);
    st.slotTime[0].store (100000000);
    juce::Thread::sleep (2010);
    engine.updateRealtimeStats();
    ASSERT_EQ (engine.getHeaviest().size(), 2u);
    EXPECT_EQ (engine.getHeaviest()[0].label, "Bass");
    EXPECT_NEAR (engine.getHeaviest()[0].share, 0.25, 1e-9);
    EXPECT_NEAR (engine.getHeaviest()[0].peakMs, 3.0, 1e-9);
    EXPECT_EQ (engine.getHeaviest()[1].label, "Master / 1 ");
    EXPECT_EQ (st.channelMax[0].load(), 0);
    EXPECT_TRUE (engine.formatRealtimeStats (true).contains ("  heaviest: Bass 25.0% (peak 3.0 ms); Master / 1  5.0% (peak 0.0 ms)\n"));
    EXPECT_EQ (engine.timerTicks, 2);
}

TEST (PlaybackSnapshot, AutomationAndPatternLanes)
{
    AudioEngine engine (false);
    Song s;
    s.mode = 1;
    s.channels.resize (2);
    s.patterns.resize (1);
    PatternEvents lane;
    lane.target = { AutomationTarget::channelPan, 1, 0, 0 };
    lane.points = { { 0, 0.25f }, { 480, 0.75f } };
    s.patterns[0].events.push_back (lane);
    Automation au;
    au.target = { AutomationTarget::channelVolume, 0, 0, 0 };
    au.points = { { 0, 0.0f, 0.0f }, { 1000, 1.0f, 0.0f } };
    s.automations.push_back (au);
    Clip a;
    a.kind = Clip::automationClip;
    a.automation = 0;
    a.start = 2000;
    a.length = 1000;
    Clip p;
    p.kind = Clip::patternClip;
    p.pattern = 0;
    p.start = 0;
    p.length = 960;
    s.playlist = { a, p };
    engine.setSong (std::move (s));

    engine.updateSnapshot (0.0, false);
    const auto& snap = engine.playbackSnapshot();
    EXPECT_EQ (snap.automatedTargets.size(), 2u);
    EXPECT_TRUE (snap.values.empty());

    engine.updateSnapshot (2500.0, true);
    ASSERT_EQ (snap.values.size(), 2u);
    EXPECT_EQ (snap.values[0].target.type, AutomationTarget::channelVolume); // sorted by target
    EXPECT_NEAR (snap.values[0].value, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ (snap.values[1].value, 0.75f); // the pattern clip's last tick holds
    const int changes = snap.changeCount;
    engine.updateSnapshot (2500.0, true);
    EXPECT_EQ (snap.changeCount, changes);
    engine.updateSnapshot (100.0, true); // before the automation clip: its first value
    EXPECT_NEAR (snap.values[0].value, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ (snap.values[1].value, 0.25f);
    EXPECT_GT (snap.changeCount, changes);
}

TEST (TrackOutputs, HardwareInsertsAreFoundInNestedPatchers)
{
    AudioEngine engine (false);
    Song s;
    s.mixer = makeMixerInserts (2);
    EffectSlot hw;
    hw.kind = 106;
    EffectSlot patcher;
    patcher.kind = 91;
    PatchNode inner;
    inner.kind = 0;
    inner.effect = hw;
    PatchNode other;
    other.kind = 0;
    patcher.patcher.nodes = { other, inner };
    s.mixer[1].effects = { hw, patcher };
    ChannelDef ch;
    ch.instrument = 41;
    PatchNode nested;
    nested.kind = 0;
    nested.effect = patcher;
    ch.patcher.nodes = { nested };
    s.channels = { ch };
    engine.setSong (std::move (s));

    const auto refs = engine.allHardwareInserts();
    ASSERT_EQ (refs.size(), 3u);
    EXPECT_EQ (refs[0], (AudioEngine::HardwareInsertRef { false, 1, 0, {} }));
    EXPECT_EQ (refs[1], (AudioEngine::HardwareInsertRef { false, 1, 1, { 1 } }));
    EXPECT_EQ (refs[2], (AudioEngine::HardwareInsertRef { true, 0, 0, { 0, 1 } }));
}
