#include "instruments/InstrumentKind.h"
#include "io/drp/DrpImport.h"
#include "tests/io/DrpTimelineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <random>

using namespace kelv;
using namespace kelv::test;

namespace
{
/** A current-version stream with sampler channels 0..count-1 (numbers n, song channels in order);
    projectEvents writes the events that count only before the first channel. */
DrpEvents timelineProject (int channelCount, std::uint16_t ppq = 96, const std::function<void (DrpEvents&)>& projectEvents = {})
{
    DrpEvents e;
    e.ppq = ppq;
    e.version ("24.2.99");
    if (projectEvents)
        projectEvents (e);
    for (int c = 0; c < channelCount; ++c)
        e.word (64, (std::uint16_t) c).byteEvent (21, 0).text (203, "Ch" + std::to_string (c));
    return e;
}

Song importEvents (const DrpEvents& e, DrpImportReport* report = nullptr)
{
    DrpImportOptions options;
    options.report = report;
    return importDrp (drp::readProject (e.bytes(), 0), options);
}

const Pattern& patternNamed (const Song& song, const std::string& name)
{
    for (const auto& p : song.patterns)
        if (p.name == name)
            return p;
    static const Pattern none;
    ADD_FAILURE() << "no pattern " << name;
    return none;
}
} // namespace

TEST (DrpTimelineImport, NoteFieldsAtSeveralResolutions)
{
    struct Case
    {
        std::uint16_t ppq;
        DrNoteRecord note;
        std::int64_t position, length;
        float velocity, pan, finePitch;
        bool slide, porta, muted;
        int colourGroup;
    };
    const Case cases[] = {
        { 96, { .position = 24, .length = 0 }, 240, 240, 0.78125f, 0.0f, 0.0f, false, false, false, 0 },
        { 0, { .position = 24, .length = 0 }, 240, 240, 0.78125f, 0.0f, 0.0f, false, false, false, 0 }, // header PPQ 0 reads as 96
        { 960, { .position = 1001, .length = 7 }, 1001, 7, 0.78125f, 0.0f, 0.0f, false, false, false, 0 },
        { 384, { .position = 100, .length = 3 }, 250, 7, 0.78125f, 0.0f, 0.0f, false, false, false, 0 }, // truncated
        { 96, { .finePitch = 240, .pan = 0, .velocity = 200 }, 0, 240, 1.0f, -1.0f, 120.0f, false, false, false, 0 },
        { 96, { .finePitch = 255, .pan = 127, .velocity = 128 }, 0, 240, 1.0f, 0.984375f, 120.0f, false, false, false, 0 },
        { 96, { .flags = 0x0008, .finePitch = 0 }, 0, 240, 0.78125f, 0.0f, -120.0f, true, false, false, 0 },
        { 96, { .flags = 0x0018 }, 0, 240, 0.78125f, 0.0f, 0.0f, true, false, false, 0 },
        { 96, { .flags = 0x000C }, 0, 240, 0.78125f, 0.0f, 0.0f, false, false, false, 0 },
        { 96, { .colourByte = 0x35 }, 0, 240, 0.78125f, 0.0f, 0.0f, false, true, true, 5 },
    };
    for (const auto& c : cases)
    {
        auto e = timelineProject (2, c.ppq);
        auto note = c.note;
        note.channel = 1;
        note.key = 72;
        note.group = 9;
        e.word (65, 1).data (224, drNotes ({ note }));
        const auto song = importEvents (e);
        ASSERT_EQ (song.patterns.size(), 1u);
        ASSERT_EQ (song.patterns[0].notes.size(), 1u);
        const auto& n = song.patterns[0].notes[0];
        SCOPED_TRACE (testing::Message() << "ppq " << c.ppq << " position " << c.note.position);
        EXPECT_EQ (n.position, c.position);
        EXPECT_EQ (n.length, c.length);
        EXPECT_EQ (n.channel, 1);
        EXPECT_EQ (n.key, 72);
        EXPECT_FLOAT_EQ (n.velocity, c.velocity);
        EXPECT_FLOAT_EQ (n.pan, c.pan);
        EXPECT_FLOAT_EQ (n.finePitch, c.finePitch);
        EXPECT_EQ (n.slide, c.slide);
        EXPECT_EQ (n.porta, c.porta);
        EXPECT_EQ (n.muted, c.muted);
        EXPECT_EQ (n.colourGroup, c.colourGroup);
        EXPECT_EQ (n.noteTag, 9);
        EXPECT_EQ (n.releaseVelocity, 0.5f);
        EXPECT_EQ (n.modX, 0.5f);
        EXPECT_EQ (n.modY, 0.5f);
    }
}

TEST (DrpTimelineImport, PatternsKeepTheirShapeAndDropWhatTheyCannotPlay)
{
    auto e = timelineProject (3);
    e.word (64, 7).byteEvent (21, 5).text (203, "Clip"); // an automation clip: no song channel
    e.word (65, 5).dword (150, 0x00CCBBAAu).byteEvent (26, 1).dword (162, 3).dword (164, 192);
    e.dword (160, 2).dword (161, (std::uint32_t) -7).dword (160, 2).dword (161, 4).dword (160, 9).dword (161, 1);
    e.data (224, drNotes ({ { .position = 96, .channel = 2, .key = 64 }, { .position = 0, .channel = 0, .key = 60 },
                            { .position = 48, .channel = 7, .key = 1 }, { .position = 48, .channel = 40, .key = 2 } }));
    e.dword (148, 192).text (205, "  late  ").dword (148, (8u << 24) | 96u).byteEvent (33, 7).byteEvent (34, 8);
    e.word (65, 6).text (193, "Grey").dword (150, 0x00565148u).data (224, drNotes ({ { .channel = 1 } }));
    e.word (65, 8).text (193, "Empty");
    e.word (65, 9).text (193, "Also empty").data (224, {});
    e.word (99, 0).data (233, drItems ({ { .number = 8 }, { .number = 6 }, { .number = 9 } }));
    const auto song = importEvents (e);

    ASSERT_EQ (song.patterns.size(), 2u);
    const auto& p = song.patterns[0];
    EXPECT_EQ (p.name, "Pattern 5");
    EXPECT_EQ (p.colour, 0xFFAABBCCu);
    EXPECT_TRUE (p.loopOn);
    EXPECT_EQ (p.loopMode, 3);
    EXPECT_EQ (p.length, 1920);
    EXPECT_EQ (p.channelLoops, (std::vector<ChannelLoop> { { 2, -3 } })); // the second loop of channel 2 and channel 9 are ignored
    ASSERT_EQ (p.notes.size(), 2u); // notes of the automation clip and of a missing channel are dropped
    EXPECT_EQ (p.notes[0].key, 60);
    EXPECT_EQ (p.notes[1].key, 64);
    EXPECT_EQ (p.notes[1].position, 960);
    ASSERT_EQ (p.markers.size(), 2u);
    EXPECT_EQ (p.markers[0].tick, 960);
    EXPECT_EQ (p.markers[0].numerator, 7);
    EXPECT_EQ (p.markers[0].denominator, 8);
    EXPECT_EQ (p.markers[0].action, 0);
    EXPECT_EQ (p.markers[1].tick, 1920);
    EXPECT_EQ (p.markers[1].name, "late");
    EXPECT_EQ (song.patterns[1].colour, 0u); // DR's grey leaves a pattern uncoloured

    // clips of the empty patterns find no pattern
    ASSERT_EQ (song.playlist.size(), 1u);
    EXPECT_EQ (song.playlist[0].pattern, 1);
}

TEST (DrpTimelineImport, CurrentPatternIsTheProjectsOrTheFullest)
{
    struct Case
    {
        int selected;
        int expected;
    };
    for (const auto& c : { Case { 4, 1 }, Case { 0, 2 }, Case { 3, 2 } /* pattern 3 was empty */ })
    {
        auto e = timelineProject (1, 96, [&] (DrpEvents& p)
                                  {
                                      if (c.selected > 0)
                                          p.word (67, (std::uint16_t) c.selected);
                                  });
        e.word (65, 2).data (224, drNotes ({ {} }));
        e.word (65, 3);
        e.word (65, 4).data (224, drNotes ({ {}, {} }));
        e.word (65, 5).data (224, drNotes ({ {}, {}, {} }));
        e.word (65, 6).data (224, drNotes ({ {}, {}, {} }));
        const auto song = importEvents (e);
        ASSERT_EQ (song.patterns.size(), 4u);
        EXPECT_EQ (song.currentPattern, c.expected) << c.selected;
    }
    const auto empty = importEvents (timelineProject (0));
    ASSERT_EQ (empty.patterns.size(), 1u);
    EXPECT_EQ (empty.patterns[0].name, "Pattern 1");
    EXPECT_EQ (empty.currentPattern, 0);
}

TEST (DrpTimelineImport, PatternEventsBecomeLanes)
{
    auto e = timelineProject (2);
    e.word (64, 1).text (201, "Grain Box"); // names the channel in notes
    const auto volume = drChannelControl (0, 0), pan = drChannelControl (1, 1);
    e.word (65, 1).data (223, drControlValues ({ { 96, volume, 6400 }, { 0, volume, 12800 }, { 96, volume, 3200 }, { 48, pan, -5 },
                                                   { 0, drTempoControl, 1 }, { 0, drChannelControl (1, 5), 1 }, { 0, drChannelControl (9, 0), 1 } }));
    DrpImportReport report;
    const auto song = importEvents (e, &report);
    ASSERT_EQ (song.patterns.size(), 1u);
    const auto& lanes = song.patterns[0].events;
    ASSERT_EQ (lanes.size(), 2u);
    EXPECT_EQ (lanes[0].target, (AutomationTarget { AutomationTarget::channelVolume, 0, 0, 0 }));
    // sorted by tick; of two values at one tick the later stays
    EXPECT_EQ (lanes[0].points, (std::vector<EventPoint> { { 0, 1.0f }, { 960, 0.25f } }));
    EXPECT_EQ (lanes[1].target, (AutomationTarget { AutomationTarget::channelPan, 1, 0, 0 }));
    EXPECT_EQ (lanes[1].points, (std::vector<EventPoint> { { 480, 0.0f } }));
    EXPECT_EQ (report.converted["Pattern events"], 2);
    EXPECT_EQ (report.unsupported["Pattern events: target not reproduced"], 2); // the tempo and an unknown channel
    EXPECT_EQ (report.unsupported["Pattern events: target not reproduced (Grain Box)"], 1);

    // without a report the lanes are the same
    EXPECT_EQ (importEvents (e).patterns[0].events, lanes);
}

TEST (DrpTimelineImport, ControlValuesOutsidePatternsAreAppliedAndKeptAsInitialValues)
{
    auto e = timelineProject (2);
    e.data (216, drControlValues ({ { 0, drChannelControl (1, 0), 12800 }, { 0, drChannelControl (0, 1), 0 }, { 0, drChannelControl (1, 0), 3200 } }));
    const auto song = importEvents (e);
    const AutomationTarget volume { AutomationTarget::channelVolume, 1, 0, 0 }, pan { AutomationTarget::channelPan, 0, 0, 0 };
    EXPECT_FLOAT_EQ (song.valueOf (volume), 0.25f);
    EXPECT_FLOAT_EQ (song.valueOf (pan), 0.0f);
    ASSERT_GE (song.initialValueIndex (volume), 0);
    EXPECT_FLOAT_EQ (song.initialValues[(size_t) song.initialValueIndex (volume)].value, 0.25f);
    EXPECT_GE (song.initialValueIndex (pan), 0);
}

TEST (DrpTimelineImport, AutomationClipPoints)
{
    auto e = timelineProject (1);
    // channel 4: a tempo clip without levels
    e.word (64, 4).byteEvent (21, 5).data (234, drAutomationPoints ({ { 0.0, 0.0 }, { 1.0, 0.5 }, { 1.0, 1.0 } }));
    // channel 5: a volume clip whose levels narrow its range to 0.5..1
    e.word (64, 5).byteEvent (21, 5).text (203, "Fade").data (219, Payload (12).u32 (0, 6400).u32 (4, 12800));
    e.data (234, drAutomationPoints ({ { 0.5005, 0.5 }, { 0.00005, 0.0, 0.4f, 1 }, { 0.0005, 1.0, 0.0f, 2 }, { 0.5, 0.25, 0.0f, 2 } }));
    // channel 6: no points, no automation
    e.word (64, 6).byteEvent (21, 5);
    e.data (227, concat ({ drAutomationLink (4, drTempoControl), drAutomationLink (5, drChannelControl (0, 0)), drAutomationLink (5, drTempoControl) }));
    const auto song = importEvents (e);

    ASSERT_EQ (song.channels.size(), 1u);
    ASSERT_EQ (song.automations.size(), 2u);
    const auto& tempo = song.automations[0];
    EXPECT_EQ (tempo.name, "Automation 5");
    EXPECT_EQ (tempo.target.type, AutomationTarget::tempo);
    ASSERT_EQ (tempo.points.size(), 3u);
    EXPECT_FLOAT_EQ (tempo.points[0].value, 0.09765625f);
    EXPECT_FLOAT_EQ (tempo.points[1].value, 0.21484375f);
    EXPECT_FLOAT_EQ (tempo.points[2].value, 0.33203125f);
    EXPECT_EQ (tempo.points[2].tick, 1920);

    const auto& fade = song.automations[1];
    EXPECT_EQ (fade.name, "Fade");
    EXPECT_EQ (fade.target, (AutomationTarget { AutomationTarget::channelVolume, 0, 0, 0 }));
    EXPECT_FALSE (fade.isControllerLink());
    // 0.5005 beats is 480.48 ticks: 480; 0.50055 beats is 480.528: 481. The second point's tension
    // goes, negated, to the first; the hold point 1 tick on adds nothing, the one 480 ticks on
    // holds the previous value until the tick before it.
    const std::vector<AutomationPoint> expected {
        { 480, 0.75f, -0.4f }, { 481, 0.5f, 0.0f }, { 481, 1.0f, 0.0f }, { 960, 1.0f, 0.0f }, { 961, 0.625f, 0.0f } };
    EXPECT_EQ (fade.points, expected);
}

TEST (DrpTimelineImport, ArrangementsClipsAndMarkers)
{
    auto e = timelineProject (1);
    e.word (64, 3).byteEvent (21, 5).data (234, drAutomationPoints ({ { 0.0, 0.5 } }));
    e.word (65, 1).data (224, drNotes ({ {} }));
    e.word (65, 2).data (224, drNotes ({ {} }));
    e.word (99, 0).data (233, drItems ({ { .position = 384, .length = 96, .number = 2, .track = 4, .patternOffset = 48 },
                                         { .position = 96, .length = 384, .number = 1, .track = 1 },
                                         { .position = 0, .length = 0, .number = 1 },
                                         { .position = 0, .length = 96, .number = 77 },
                                         { .position = 0, .length = 192, .number = 3, .channelItem = true, .track = 2, .startOffset = 1.25f },
                                         { .position = 0, .length = 96, .number = 0, .channelItem = true } })); // a sampler: not a clip
    e.dword (148, 192).text (205, "Drop").dword (148, 96).text (205, "Intro");
    e.word (99, 1).text (241, "Second").data (233, drItems ({ { .number = 1 }, { .number = 2 } }));
    e.word (99, 2).data (233, drItems ({ { .number = 1 } }));
    const auto song = importEvents (e);

    ASSERT_EQ (song.arrangements.size(), 3u);
    EXPECT_EQ (song.arrangements[0].name, "Arrangement 1");
    EXPECT_EQ (song.arrangements[1].name, "Second");
    EXPECT_EQ (song.arrangements[2].name, "Arrangement 3");
    // no current arrangement given: the one with the most clips
    EXPECT_EQ (song.currentArrangement, 0);
    ASSERT_EQ (song.playlist.size(), 3u);
    const auto& automationClip = song.playlist[0];
    EXPECT_EQ (automationClip.kind, Clip::automationClip);
    EXPECT_EQ (automationClip.automation, 0);
    EXPECT_EQ (automationClip.length, 1920);
    EXPECT_EQ (automationClip.offset, 1200);
    EXPECT_EQ (automationClip.track, 2);
    EXPECT_EQ (song.playlist[1].start, 960);
    EXPECT_EQ (song.playlist[1].length, 3840);
    EXPECT_EQ (song.playlist[1].pattern, 0);
    EXPECT_EQ (song.playlist[1].track, 1);
    EXPECT_EQ (song.playlist[2].start, 3840);
    EXPECT_EQ (song.playlist[2].pattern, 1);
    EXPECT_EQ (song.playlist[2].offset, 480);
    EXPECT_EQ (song.playlist[2].track, 4);
    const auto& markers = song.arrangements[0].markers;
    ASSERT_EQ (markers.size(), 2u);
    EXPECT_EQ (markers[0].name, "Intro");
    EXPECT_EQ (markers[1].tick, 1920);
    EXPECT_EQ (song.arrangements[1].clips.size(), 2u);
    EXPECT_EQ (song.mode, 1); // no play mode given and clips on the playlist: song mode
}

TEST (DrpTimelineImport, CurrentArrangementChoice)
{
    struct Case
    {
        int current;
        std::vector<int> clipCounts;
        int expected;
    };
    const Case cases[] = { { -1, { 2, 7, 7 }, 1 }, { 2, { 2, 7, 7 }, 2 }, { 9, { 2, 7, 7 }, 0 }, { -1, { 5 }, 0 }, { -1, { 0, 0, 1 }, 2 } };
    for (const auto& c : cases)
    {
        auto e = timelineProject (1);
        if (c.current >= 0)
            e.word (100, (std::uint16_t) c.current);
        e.word (65, 1).data (224, drNotes ({ {} }));
        for (size_t a = 0; a < c.clipCounts.size(); ++a)
        {
            std::vector<DrItemRecord> items ((size_t) c.clipCounts[a], DrItemRecord { .number = 1 });
            e.word (99, (std::uint16_t) a);
            if (! items.empty())
                e.data (233, drItems (items));
        }
        const auto song = importEvents (e);
        EXPECT_EQ (song.currentArrangement, c.expected) << c.current;
        EXPECT_EQ ((int) song.playlist.size(), c.clipCounts[(size_t) c.expected]) << c.current;
    }
}

TEST (DrpTimelineImport, AudioClipOffsetsSpeedAndFades)
{
    struct Case
    {
        const char* what;
        std::uint32_t length;
        float start, end, fadeIn;
        double speed;
        bool stretched;
        std::int64_t offset, clipLength, fade;
    };
    const Case cases[] = {
        { "beats", 384, 1.0f, 5.0f, 0.0f, 1.0, false, 960, 3840, 0 },
        { "milliseconds", 384, 500.0f, 2500.0f, 0.0f, 1.0, false, 960, 3840, 0 },
        { "stretched milliseconds", 384, 1000.0f, 5000.0f, 0.0f, 1.0, true, 960, 3840, 0 },
        { "unstretched mismatch", 384, 1000.0f, 5000.0f, 0.0f, 1.0, false, 0, 3840, 0 },
        { "speed 2", 384, 1.0f, 5.0f, 0.0f, 2.0, false, 1920, 7680, 0 },
        { "negative start", 384, -1.0f, 3.0f, 0.0f, 1.0, false, 0, 3840, 0 },
        { "long fade", 96, 0.0f, 0.0f, 10000.0f, 1.0, false, 0, 960, 960 },
        { "short fade", 96, 0.0f, 0.0f, 250.0f, 1.0, false, 0, 960, 480 },
    };
    for (const auto& c : cases)
    {
        DrpEvents e;
        e.version ("24.2.99");
        e.dword (156, 120000);
        e.word (64, 0).byteEvent (21, 4).text (203, "Vocal");
        if (c.stretched)
            e.data (215, Payload (112).f32 (96, 384.0f));
        e.dword (169, 0);
        e.word (99, 0).data (233, drItems ({ { .length = c.length, .number = 0, .channelItem = true, .startOffset = c.start, .endOffset = c.end,
                                               .fadeIn = c.fadeIn, .gain = 0.5f, .pitch = -3.0f, .speed = c.speed, .flag = true } }));
        if (c.stretched)
            e.dword (169, 1); // stretch times are floats (read after the items, so the items keep 80 bytes)
        const auto song = importEvents (e);
        SCOPED_TRACE (c.what);
        ASSERT_EQ (song.playlist.size(), 1u);
        const auto& clip = song.playlist[0];
        EXPECT_EQ (clip.kind, Clip::audioClip);
        EXPECT_EQ (clip.channel, 0);
        EXPECT_EQ (clip.offset, c.offset);
        EXPECT_EQ (clip.offsetFraction, 0.0f);
        EXPECT_EQ (clip.length, c.clipLength);
        EXPECT_EQ (clip.fadeIn, c.fade);
        EXPECT_EQ (clip.gain, 0.5f);
        EXPECT_EQ (clip.pitch, -3.0f);
        EXPECT_EQ (clip.speed, c.speed);
        EXPECT_TRUE (clip.reversed);
        EXPECT_FALSE (clip.muted);
    }
}

TEST (DrpTimelineImport, PlaylistTracks)
{
    auto e = timelineProject (2);
    e.word (64, 1).word (104, 5);
    e.word (99, 0);
    e.data (238, drTrack ({ .index = 0 })).data (238, drTrack ({ .index = 600 })).text (239, "Far away");
    const auto defaultsOnly = importEvents (e);
    EXPECT_TRUE (defaultsOnly.playlistTracks.empty());
    EXPECT_EQ (defaultsOnly.mode, 0); // no play mode, no clips: pattern mode

    e.data (238, drTrack ({ .index = 7 })).text (239, "Drums");
    e.data (238, drTrack ({ .index = 0, .enabled = false, .height = 2.0f, .grouped = true }));
    e.data (238, drTrack ({ .index = 1, .fileColour = 0x00332211u, .height = 9.9f, .lockedHeight = 500, .locked = true, .grouped = true,
                            .trackMode = 1, .insert = 3, .groupExpanded = false }));
    e.data (238, drTrack ({ .index = 2, .height = 0.2f, .trackMode = 1, .insert = 0 }));
    e.data (238, drTrack ({ .index = 3, .height = 1.005f, .trackMode = 3, .insert = 400, .channel = 1 }));
    e.data (238, drTrack ({ .index = 4, .icon = 70000, .motion = 9, .press = -1, .triggerSync = 2, .queued = true, .tolerant = false, .trackMode = 3,
                            .insert = 2, .channel = 1 }));
    e.data (238, drTrack ({ .index = 5, .trackMode = 3, .insert = 2, .channel = 9 }));
    const auto song = importEvents (e);
    const auto& t = song.playlistTracks;
    ASSERT_EQ (t.size(), 8u);
    EXPECT_EQ (t[7].name, "Drums");
    EXPECT_EQ (t[6], PlaylistTrack {});
    EXPECT_TRUE (t[0].muted);
    EXPECT_EQ (t[0].height, 76);
    EXPECT_FALSE (t[0].grouped); // track 0 has nothing above it
    EXPECT_EQ (t[1].height, 160);
    EXPECT_EQ (t[1].colour, 0xFF112233u);
    EXPECT_TRUE (t[1].grouped);
    EXPECT_TRUE (t[1].collapsed);
    EXPECT_TRUE (t[1].locked);
    EXPECT_EQ (t[1].lockValue, 160);
    EXPECT_EQ (t[1].mode, 1);
    EXPECT_EQ (t[1].insert, 3);
    EXPECT_EQ (t[2].height, 20);
    EXPECT_EQ (t[2].mode, 0); // the master is no audio track's insert
    EXPECT_EQ (t[3].height, 0);
    EXPECT_EQ (t[3].mode, 2);
    EXPECT_EQ (t[3].channel, 1);
    EXPECT_EQ (t[3].insert, 5); // out of range: the channel's insert
    EXPECT_EQ (t[4].icon, 65535);
    EXPECT_EQ (t[4].insert, 2);
    EXPECT_EQ (t[4].performance, (TrackPerformance { 0, 6, 2, true, false, 0 }));
    EXPECT_EQ (t[5].mode, 0);
    EXPECT_EQ (song.mode, 0);
}

TEST (DrpTimelineImport, PlayModeFollowsTheProject)
{
    struct Case
    {
        int value; // -1: not given
        bool clips;
        int mode;
    };
    for (const auto& c : { Case { -1, false, 0 }, Case { -1, true, 1 }, Case { 0, true, 0 }, Case { 1, false, 1 } })
    {
        auto e = timelineProject (1, 96, [&] (DrpEvents& p)
                                  {
                                      if (c.value >= 0)
                                          p.byteEvent (9, (std::uint8_t) c.value);
                                  });
        e.word (65, 1).data (224, drNotes ({ {} }));
        if (c.clips)
            e.word (99, 0).data (233, drItems ({ { .number = 1 } }));
        EXPECT_EQ (importEvents (e).mode, c.mode) << c.value << " " << c.clips;
    }
}

TEST (DrpTimelineImport, SongSettings)
{
    DrpEvents e;
    e.version ("24.2.99");
    e.byteEvent (17, 7).byteEvent (11, 64).byteEvent (23, 2).byteEvent (44, 1).byteEvent (31, 1).byteEvent (30, 1).byteEvent (40, 1);
    e.byteEvent (29, 0).byteEvent (39, 0).byteEvent (35, 1).word (80, (std::uint16_t) -5000).byteEvent (10, 1);
    e.text (194, "Title").text (207, "Someone").text (206, "Genre").text (197, "https://example.org").text (195, "a\r\nb");
    e.text (202, "/data").text (231, "Drums").text (231, "Keys");
    e.data (243, Payload (8).u32 (0, 300).u32 (4, 20));
    e.data (237, Payload (16).f64 (0, 0.0).f64 (8, 50000.0));
    const auto song = importEvents (e);
    EXPECT_EQ (song.beatsPerBar, 7);
    EXPECT_FLOAT_EQ (song.swing, 0.5f);
    EXPECT_EQ (song.panLaw, 1);
    EXPECT_TRUE (song.autoCrossfades);
    EXPECT_TRUE (song.performanceMode);
    EXPECT_TRUE (song.playTruncatedNotes);
    EXPECT_TRUE (song.fastDeclick);
    EXPECT_FALSE (song.autoPdc);
    EXPECT_FALSE (song.compensateAutomations);
    EXPECT_EQ (song.timeSettings, 1);
    EXPECT_EQ (song.masterPitch, -1200.0f);
    EXPECT_EQ (song.scaleRoot, -2);
    EXPECT_EQ (song.scale, 11);
    EXPECT_EQ (song.dataFolder, "/data");
    EXPECT_EQ (song.channelGroups, (std::vector<std::string> { "Drums", "Keys" }));
    EXPECT_EQ (song.info.title, "Title");
    EXPECT_EQ (song.info.author, "Someone");
    EXPECT_EQ (song.info.genre, "Genre");
    EXPECT_EQ (song.info.url, "https://example.org");
    EXPECT_EQ (song.info.comments, "a\n\nb");
    EXPECT_TRUE (song.info.showOnOpen);
    EXPECT_EQ (song.info.created, 0.0);
    EXPECT_EQ (song.info.workSeconds, 36500.0 * 86400.0);

    DrpEvents plain;
    const auto defaults = importEvents (plain);
    EXPECT_EQ (defaults.scaleRoot, Song().scaleRoot);
    EXPECT_EQ (defaults.beatsPerBar, 4);

    // values the reader lets through are clamped into the song's ranges
    struct Case
    {
        std::int32_t numerator, swing, pitch;
        int beatsPerBar;
        float songSwing, masterPitch;
    };
    for (const auto& c : { Case { 0, 200, 5000, 1, 1.0f, 1200.0f }, Case { 40, -3, 0, 32, 0.0f, 0.0f }, Case { 3, 32, -7, 3, 0.25f, -7.0f } })
    {
        drp::Project p;
        p.timeSigNumerator = c.numerator;
        p.swing = c.swing;
        p.mainPitch = c.pitch;
        const auto s = importDrp (p, {});
        EXPECT_EQ (s.beatsPerBar, c.beatsPerBar);
        EXPECT_FLOAT_EQ (s.swing, c.songSwing);
        EXPECT_EQ (s.masterPitch, c.masterPitch);
    }
}

TEST (DrpTimelineImport, DrDates)
{
    EXPECT_EQ (drDateToUnix (0.0), 0.0);
    EXPECT_EQ (drDateToUnix (25569.0), 0.0);
    EXPECT_EQ (drDateToUnix (2958466.0), 0.0);
    EXPECT_EQ (drDateToUnix (NAN), 0.0);
    // noon of 1970-01-01 in local time
    std::tm noon {};
    noon.tm_year = 70;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    EXPECT_DOUBLE_EQ (drDateToUnix (25569.5), (double) std::mktime (&noon));
    // the fraction of a second stays
    EXPECT_NEAR (drDateToUnix (25569.5 + 0.25 / 86400.0) - drDateToUnix (25569.5), 0.25, 1.0e-3);
}

namespace
{
/** A project whose every timeline part refers to the others: channels of each kind, patterns
    with notes, events and markers, automation clips with links, controller links, two
    arrangements with pattern, audio and automation items, tracks and markers. */
DrpBytes connectedTimeline()
{
    auto e = timelineProject (2, 96, [] (DrpEvents& p) { p.word (67, 2).byteEvent (9, 1).word (100, 1); });
    e.word (64, 2).byteEvent (21, 4).text (203, "Audio").data (215, Payload (112).f32 (96, 384.0f));
    e.word (64, 3).byteEvent (21, 5).data (219, Payload (12).u32 (0, 3200).u32 (4, 9600));
    e.data (234, drAutomationPoints ({ { 0.0, 0.2 }, { 1.0, 0.8, 0.5f, 1 }, { 2.0, 0.4, 0.0f, 2 } }));
    e.word (64, 4).byteEvent (21, 5).data (234, drAutomationPoints ({ { 0.5, 1.0 }, { 0.5, 0.0 } }));
    for (std::uint16_t p = 1; p <= 3; ++p)
    {
        e.word (65, p).dword (150, 0x00112233u * p).byteEvent (26, 1).dword (162, 2).dword (164, 384u * p).dword (160, 1).dword (161, 4);
        e.data (224, drNotes ({ { .position = 0, .channel = 0 }, { .position = 96u * p, .length = 0, .channel = 1, .key = 70 },
                                { .position = 48, .channel = 2, .flags = 8, .colourByte = 0x33 } }));
        e.data (223, drControlValues ({ { 0, drChannelControl (0, 0), 3200 }, { 24, drChannelControl (1, 1), 9000 }, { 24, drMixerControl (1, 0, 8128), 8000 } }));
        e.dword (148, 96).text (205, " m ");
    }
    e.data (216, drControlValues ({ { 0, drChannelControl (1, 0), 6400 }, { 0, drMixerControl (2, 0, 8129), 0 } }));
    e.data (227, concat ({ drAutomationLink (3, drChannelControl (0, 0)), drAutomationLink (4, drTempoControl),
                           drControllerLink (drMixerControl (1, 0, 0x8000), drChannelControl (1, 1)) }));
    for (std::uint16_t a = 0; a <= 1; ++a)
    {
        e.word (99, a).text (241, "Part " + std::to_string (a));
        e.data (233, drItems ({ { .position = 0, .length = 384, .number = 1, .track = 0, .patternOffset = 24 },
                                { .position = 384, .length = 192, .number = 2, .track = 1 },
                                { .position = 96, .length = 384, .number = 3, .channelItem = true, .track = 2, .startOffset = 0.5f },
                                { .position = 0, .length = 384, .number = 2, .channelItem = true, .track = 3, .startOffset = 500.0f,
                                  .endOffset = 2500.0f, .fadeIn = 30.0f, .fadeOut = 40.0f, .gain = 0.8f, .pitch = 2.0f, .speed = 1.5 } }));
        e.data (238, drTrack ({ .index = 0, .height = 2.0f, .grouped = true })).text (239, "Beat");
        e.data (238, drTrack ({ .index = 3, .trackMode = 3, .insert = 1, .channel = 1 }));
        e.dword (148, (8u << 24) | 192u).byteEvent (33, 3).byteEvent (34, 4);
    }
    e.text (204, "").data (236, DrpBytes (8, 0)).text (204, "Ctl").data (236, DrpBytes (8, 0));
    e.text (201, "Rurodi X-Y Controller").data (212, Payload (8).u32 (0, 1).u32 (4, 0)).data (213, DrpBytes (44, 0)).word (98, 0);
    return e.bytes();
}
} // namespace

TEST (DrpTimelineImport, ConnectedProjectImportsWhole)
{
    const auto song = importDrp (drp::readProject (connectedTimeline(), 0), {});
    expectConsistentImport (song);
    EXPECT_EQ (song.patterns.size(), 3u);
    EXPECT_EQ (song.arrangements.size(), 2u);
    EXPECT_EQ (song.currentArrangement, 1);
    EXPECT_EQ (song.playlist.size(), 4u);
    EXPECT_EQ (song.arrangements[0].clips.size(), 4u);
    EXPECT_EQ (song.automations.size(), 3u); // two clips and the X-Y link
    EXPECT_EQ (song.playlistTracks.size(), 4u);
    EXPECT_EQ (song.mode, 1);
    EXPECT_EQ (song.currentPattern, 1);
}

TEST (DrpTimelineImport, DamagedAndCutProjectsImportConsistently)
{
    const auto base = connectedTimeline();
    std::mt19937 rng (2718);
    for (int round = 0; round < 2000; ++round)
    {
        auto bytes = base;
        if (round % 3 == 0)
            bytes.resize (23 + rng() % (bytes.size() - 23));
        for (int k = 0; k < round % 10; ++k)
            bytes[22 + rng() % (bytes.size() - 22)] = (std::uint8_t) rng();
        try
        {
            const auto project = drp::readProject (bytes, 0);
            DrpImportReport report;
            DrpImportOptions options;
            options.report = &report;
            expectConsistentImport (importDrp (project, options));
        }
        catch (const drp::Error&)
        {
        }
        if (HasFailure())
        {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}

TEST (DrpTimelineImport, RepeatedPatternNumbersLeaveOneLanePerTarget)
{
    // Projects built by other tools may repeat a pattern number: the later pattern takes the
    // number, and its lane for a target replaces the one the earlier pattern's events made.
    drp::Project project;
    project.channels.push_back ({ .number = 0, .type = 0 });
    const auto volume = drChannelControl (0, 0), pan = drChannelControl (0, 1);
    for (const std::int32_t raw : { 12800, 3200 })
    {
        drp::Pattern p;
        p.number = 5;
        p.notes.push_back ({});
        p.controlEvents = { { 0, volume, raw }, { 0, pan, raw } };
        project.patterns.push_back (p);
    }
    project.patterns.push_back ({ .number = 7, .controlEvents = { { 96, volume, 0 }, { 0, volume, 6400 } } });
    const auto song = importDrp (project, {});
    ASSERT_EQ (song.patterns.size(), 3u);
    EXPECT_TRUE (song.patterns[0].events.empty());
    const auto& lanes = song.patterns[1].events;
    ASSERT_EQ (lanes.size(), 2u);
    EXPECT_EQ (lanes[0].target.type, AutomationTarget::channelVolume);
    EXPECT_EQ (lanes[0].points, (std::vector<EventPoint> { { 0, 0.25f } }));
    EXPECT_EQ (lanes[1].target.type, AutomationTarget::channelPan);
    EXPECT_EQ (lanes[1].points, (std::vector<EventPoint> { { 0, 0.25f } }));
    // a pattern of events only is kept, its points in time order
    EXPECT_EQ (song.patterns[2].events.at (0).points, (std::vector<EventPoint> { { 0, 0.5f }, { 960, 0.0f } }));
}
