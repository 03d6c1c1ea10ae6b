#include "model/edit/QuickRender.h"
#include "model/edit/RenderedFiles.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

TEST (QuickRender, PatternNamesAndRenderCopies)
{
    Song s;
    s.patterns = { pattern (""), pattern ("Beat") };
    s.patterns[1].colour = 5;
    EXPECT_EQ (s.patternDisplayName (0), "Pattern 1");
    EXPECT_EQ (s.patternDisplayName (-1), "Pattern 0");
    EXPECT_FALSE (s.patternHasContent (0));
    s.patterns[0].events.push_back ({ { AutomationTarget::channelPan, 0, 0, 0 }, { { 0, 0.5f } } });
    EXPECT_TRUE (s.patternHasContent (0));

    s.channels = { channel ("Kick"), channel ("Kick #2") };
    EXPECT_EQ (s.uniqueChannelName ("Kick"), "Kick #3");
    EXPECT_EQ (s.uniqueChannelName ("Snare"), "Snare");

    Song none;
    none.loopEnd = 100;
    const auto copy = songForPatternRender (none, 4);
    EXPECT_EQ (copy.currentPattern, 0);
    EXPECT_EQ (copy.loopEnd, 0);

    s.playlist = { patternClip (1, 0, 0), patternClip (0, 1, 0) };
    const auto ch = s.addAudioChannelForRender (1, "/r/Beat.wav", true);
    EXPECT_EQ (ch, 2);
    EXPECT_EQ (s.channels[2].name, "Beat");
    EXPECT_EQ (s.channels[2].instrument, 6);
    EXPECT_EQ (s.channels[2].colour, 5u);
    EXPECT_EQ (s.playlist[0].kind, Clip::audioClip);
    EXPECT_EQ (s.playlist[0].channel, 2);
    EXPECT_EQ (s.playlist[1].kind, Clip::patternClip);
}

TEST (QuickRender, SelectionPlans)
{
    Song s;
    s.patterns = { pattern ("A"), pattern ("Tempo") };
    s.patterns[1].events.push_back ({ { AutomationTarget::tempo, 0, 0, 0 }, { { 0, 0.5f } } });
    s.playlist = { patternClip (0, 2, 1000, 500), patternClip (0, 1, 3000, 1000), patternClip (1, 0, 0), patternClip (0, 3, 0) };
    s.playlist[3].muted = true;

    quickrender::Plan plan;
    EXPECT_EQ (s.planForClips ({ 1, 0, 1 }, false, plan), quickrender::usable);
    EXPECT_EQ (plan.clips, (std::vector<std::int32_t> { 0, 1 }));
    EXPECT_EQ (plan.track, 1);
    EXPECT_EQ (plan.from, 1000);
    EXPECT_EQ (plan.to, 4000);
    EXPECT_EQ (plan.name, "A (consolidated)");
    EXPECT_FALSE (plan.usesLoop);

    EXPECT_EQ (s.planForClips ({ 0, 2 }, false, plan), quickrender::tempoEvents);
    EXPECT_EQ (s.planForClips ({ 3 }, false, plan), quickrender::nothingSelected);
    EXPECT_STREQ (quickrender::statusTitle (quickrender::nothingSelected), "Nothing selected");

    s.loopStart = 3840;
    s.loopEnd = 7680;
    EXPECT_EQ (s.planForClips ({ 0 }, true, plan), quickrender::usable);
    EXPECT_EQ (plan.from, 0);
    EXPECT_EQ (plan.to, 7680);
    EXPECT_TRUE (plan.usesLoop);
}

TEST (QuickRender, ConsolidationCopy)
{
    Song s;
    s.playlistTracks.resize (3);
    s.playlistTracks[2].muted = true;
    Clip automation;
    automation.kind = Clip::automationClip;
    automation.automation = 0;
    automation.track = 1;
    automation.start = 50;
    auto mutedAutomation = automation;
    mutedAutomation.track = 2;
    s.playlist = { patternClip (0, 0, 100), automation, mutedAutomation, patternClip (0, 0, 0) };

    quickrender::Plan plan;
    plan.clips = { 0 };
    plan.from = 100;
    plan.to = 100;
    const auto copy = songWithClips (s, plan);
    ASSERT_EQ (copy.playlist.size(), 2u);
    EXPECT_EQ (copy.playlist[0].kind, Clip::automationClip);
    EXPECT_FALSE (copy.playlistTracks[2].muted);
    EXPECT_EQ (copy.mode, 1);
    EXPECT_EQ (copy.loopStart, 100);
    EXPECT_EQ (copy.loopEnd, 101);
}

TEST (QuickRender, SecondsToTicksAndExportNames)
{
    Song s;
    s.bpm = 120.0;
    EXPECT_EQ (s.ticksForSeconds (0, 1.0), 1920);
    EXPECT_EQ (s.ticksForSeconds (0, 0.25), 480);
    EXPECT_EQ (s.ticksForSeconds (0, 0.0), 0);
    // Between whole ticks the last 60-tick step is interpolated and rounded to the nearest tick.
    struct Case
    {
        double bpm;
        std::int64_t start;
        double seconds;
        std::int64_t ticks;
    };
    for (const auto& c : { Case { 120.0, 0, 0.0101, 19 },   // 19.392 ticks
                           Case { 120.0, 0, 0.0104, 20 },   // 19.968
                           Case { 120.0, 0, 1.0003, 1921 }, // 1920.576: whole steps, then the rest
                           Case { 120.0, 500, 0.0104, 20 },
                           Case { 120.0, 0, -1.0, 0 },
                           Case { 0.0, 0, 1.0, 16 },        // tempo 0 counts as 1 BPM: 60 ticks last 3.75 s
                           Case { 90.0, 0, 0.5, 720 } })
    {
        s.bpm = c.bpm;
        EXPECT_EQ (s.ticksForSeconds (c.start, c.seconds), c.ticks) << c.bpm << " BPM, " << c.seconds << " s";
    }
    s.bpm = 120.0;

    s.playlistTracks.resize (3);
    s.playlistTracks[1].name = "A/B";
    s.playlistTracks[2].grouped = true;
    EXPECT_EQ (s.trackExportName ("Mix", 1), "Mix - A_B");
    EXPECT_EQ (s.trackDisplayName (0), "Track 1");
    EXPECT_TRUE (s.exportTrackList (false).empty());

    s.playlist = { patternClip (0, 3, 0) };
    EXPECT_EQ (s.exportTrackList (false), (std::vector<std::int32_t> { 0, 1, 2, 3 }));
    EXPECT_EQ (s.exportTrackList (true), (std::vector<std::int32_t> { 0, 1, 3 }));
}

TEST (RenderedFiles, PlacedOnNewTracks)
{
    Song s;
    s.bpm = 120.0;
    s.playlist = { patternClip (0, 3, 0) };

    const std::vector<RenderedFile> files {
        { "D:\\mix\\Drums.final.wav", 88200.0, 44100.0 },
        { "/out/empty.wav", 0.0, 44100.0 },
        { "/out/.wav", 88200.0, 44100.0 },
    };
    EXPECT_EQ (s.placeAudioFiles (files), 2);
    ASSERT_EQ (s.channels.size(), 2u);
    EXPECT_EQ (s.channels[0].name, "Drums.final");
    EXPECT_EQ (s.channels[1].name, ".wav");
    EXPECT_EQ (s.channels[0].instrument, 6);
    ASSERT_EQ (s.playlist.size(), 3u);
    EXPECT_EQ (s.playlist[1].track, 4);
    EXPECT_EQ (s.playlist[2].track, 5);
    EXPECT_EQ (s.playlist[1].length, 3840);
    EXPECT_EQ (s.playlist[1].start, 0);

    Song faster;
    faster.bpm = 130.0;
    faster.placeAudioFiles ({ { "a.wav", 88200.0, 44100.0 } });
    EXPECT_EQ (faster.playlist[0].length, 4160);
    EXPECT_EQ (faster.playlist[0].track, 0);

    Song untouched;
    EXPECT_EQ (untouched.placeAudioFiles ({}), 0);
}
