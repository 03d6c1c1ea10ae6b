#include "io/drp/DrMixerStateImport.h"
#include "io/drp/DrpImport.h"
#include "io/drp/DrpProject.h"
#include "app/platform/Utf8Text.h"
#include "tests/io/DrpTimelineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kelv::test;

namespace
{
drp::Project read (const DrpEvents& e, drp::ReadMode mode = drp::ReadMode::Project) { return drp::readProject (e.bytes(), mode); }

DrpBytes note (std::uint32_t position, std::uint16_t key, std::uint8_t velocity)
{
    return Payload (24).u32 (0, position).u16 (4, 0x4000).u16 (6, 2).u32 (8, 48).u16 (12, key).u8 (17, 9).u8 (19, 3).u8 (21, velocity).bytes;
}

} // namespace

TEST (DrpRecord, DefaultsAndHelpers)
{
    DrpEvents e;
    e.channelCount = 7;
    e.ppq = 384;
    const auto p = read (e);
    EXPECT_EQ (p.channelCount, 7);
    EXPECT_EQ (p.ppq, 384);
    EXPECT_DOUBLE_EQ (p.tempo, 140.0);
    EXPECT_EQ (p.timeSigNumerator, 4);
    EXPECT_EQ (p.loopActive, -1);
    EXPECT_EQ (p.currentArrangement, -1);
    EXPECT_EQ (p.scaleRoot, -1);
    EXPECT_TRUE (p.delayCompensation);
    EXPECT_TRUE (p.compensateAutomations);
    EXPECT_TRUE (p.patterns.empty() && p.arrangements.empty() && p.mixerParams.empty() && p.warnings.empty());
    EXPECT_EQ (p.findChannel (0), nullptr);
    EXPECT_EQ (p.findPattern (1), nullptr);

    const drp::Channel c;
    EXPECT_EQ (c.envelopes[4].lfoSpeed, 32950);
    EXPECT_EQ (c.arpChord, -1);
    EXPECT_EQ (c.volumeAdjust, 12800);
    EXPECT_DOUBLE_EQ (c.sampleLength, 1.0);
    EXPECT_EQ (drp::Track().colour, 0x485156);
    EXPECT_EQ (drp::Insert().output, -2);

    const std::pair<std::uint32_t, std::uint32_t> ids[] = {
        { 0x20000000u, 0x70000000u }, { 0x20001F40u, 0x70002000u }, { 0x20001FC0u, 0x70001FC0u },
        { 0x1FFFFFFFu, 0x1FFFFFFFu }, { 0x40000000u, 0x40000000u }, { 0x3FFF1FBFu, 0x8FFF207Fu },
    };
    for (const auto& [in, out] : ids)
        EXPECT_EQ (drp::normalizeControlId (in), out) << std::hex << in;

    EXPECT_EQ (drp::envelopeSeconds (100), 0.0);
    EXPECT_EQ (drp::envelopeSeconds (-5), 0.0);
    EXPECT_NEAR (drp::envelopeSeconds (65536), 63.936, 1e-9);
    EXPECT_GT (drp::envelopeSeconds (101), 0.0);
    EXPECT_LT (drp::envelopeSeconds (101), 0.001);
    EXPECT_EQ (drp::colourFromFile (0xFF332211u), 0x00112233);
}

TEST (DrpInterpretation, ProjectWideEvents)
{
    DrpEvents e;
    e.version ("21.2.3");
    for (const std::uint8_t n : { 0, 40, 3, 7 })
        e.byteEvent (17, n);
    e.byteEvent (9, 1).byteEvent (10, 1).byteEvent (11, 64).byteEvent (23, 2).byteEvent (29, 0).byteEvent (30, 1);
    e.byteEvent (31, 1).byteEvent (35, 1).byteEvent (39, 0).byteEvent (40, 1).byteEvent (44, 1);
    e.word (67, 1200).word (80, (std::uint16_t) -300).word (100, 2).word (103, 2).dword (169, 1);
    e.text (194, "Title \xC3\xA9").text (195, "Notes").text (197, "site").text (202, "D:\\data").text (206, "Genre").text (207, "Us");
    e.text (231, "Drums").text (231, "Keys");
    e.data (237, Payload (16).f64 (0, 45000.5).f64 (8, -1.0));
    e.data (243, Payload (8).u32 (0, 5).u32 (4, 2));
    e.data (216, Payload (25).u32 (0, 96).u32 (4, 0x20001F40u).u32 (8, (std::uint32_t) -7).u32 (12, 192).u32 (16, 0x1234));
    // project-scope-only events after a channel change nothing
    e.word (64, 0).byteEvent (9, 0).byteEvent (30, 0).word (67, 5).word (80, 1).byteEvent (44, 0);
    e.data (237, Payload (16).f64 (0, 1.0).f64 (8, 1.0));
    const auto p = read (e);

    EXPECT_EQ (p.versionNumber, 21002003u);
    EXPECT_EQ (p.timeSigNumerator, 3);
    EXPECT_EQ (p.loopActive, 1);
    EXPECT_TRUE (p.showInfo);
    EXPECT_EQ (p.swing, 64);
    EXPECT_EQ (p.panLaw, 2);
    EXPECT_FALSE (p.delayCompensation);
    EXPECT_TRUE (p.playTruncatedNotes);
    EXPECT_TRUE (p.performanceMode && p.signatureTimeSettings && p.fastDeclick && p.autoCrossfades);
    EXPECT_FALSE (p.compensateAutomations);
    EXPECT_EQ (p.selectedPattern, 1); // out of range
    EXPECT_EQ (p.mainPitch, -300);
    EXPECT_EQ (p.currentArrangement, 2);
    EXPECT_EQ (p.mixerTrackCount, 0);
    EXPECT_EQ (p.formatFlags, 1u);
    EXPECT_EQ (p.title, "Title \xC3\xA9"); // UTF-16 from 11.5.5 on
    EXPECT_EQ (p.comments, "Notes");
    EXPECT_EQ (p.url, "site");
    EXPECT_EQ (p.dataPath, "D:\\data");
    EXPECT_EQ (p.genre, "Genre");
    EXPECT_EQ (p.artists, "Us");
    EXPECT_EQ (p.groupNames, (std::vector<std::string> { "Drums", "Keys" }));
    EXPECT_DOUBLE_EQ (p.createdAt, 45000.5);
    EXPECT_EQ (p.workTime, 0.0);
    EXPECT_TRUE (p.hasScale);
    EXPECT_EQ (p.scaleRoot, 5);
    EXPECT_EQ (p.scale, 2);
    ASSERT_EQ (p.controlEvents.size(), 2u); // the last byte is not a whole record
    EXPECT_EQ (p.controlEvents[0].position, 96u);
    EXPECT_EQ (p.controlEvents[0].control, 0x70002000u);
    EXPECT_EQ (p.controlEvents[0].value, -7);
    EXPECT_EQ (p.controlEvents[1].control, 0x1234u);
}

TEST (DrpInterpretation, ChannelEvents)
{
    DrpEvents e;
    e.version ("20.1");
    e.word (64, 2);
    e.byteEvent (19, 0).byteEvent (20, 1).byteEvent (32, 1).byteEvent (50, 0);
    e.word (69, 1).word (70, 2).word (71, 3).word (74, 4).word (75, 5).word (76, 6).word (83, 7).word (85, 8).word (86, 9).word (89, 10);
    e.word (94, 4).word (94, 5).word (97, 11);
    e.dword (128, 0xAA332211u).dword (131, 0x00050006u).dword (132, 0x00020001u).dword (135, 60).dword (138, 0x00300040u);
    e.dword (139, 0x00070008u).dword (142, (std::uint32_t) -12).dword (143, 9).dword (144, 3).dword (145, 1).dword (155, 77);
    e.data (209, Payload (20).u32 (0, 1).u32 (4, 2).u32 (8, 3).u32 (12, 4).u32 (16, 5));
    e.data (215, Payload (152).u8 (9, 1).u8 (10, 7).u8 (11, 0).u32 (40, 2).u32 (44, 3).u32 (48, 11).u32 (52, 512).u32 (56, 60)
                     .u8 (60, 1).u8 (62, 0).u8 (63, 1).u16 (64, 999).u32 (68, 12).u32 (72, 100).u32 (76, 42).u8 (80, 1).u8 (81, 1)
                     .u8 (83, 2).u32 (84, 13).u32 (88, 14).u32 (92, 3).u32 (112, 5).f64 (128, 0.25).f64 (136, 0.5).f64 (144, 0.125));
    for (int i = 0; i < 6; ++i)
    {
        auto envelope = Payload (68).u32 (0, (std::uint32_t) i).u32 (4, 1).u32 (12, 1000 + (std::uint32_t) i).u32 (32, 5).u32 (48, 777).u32 (64, 0xABCD).bytes;
        envelope.resize (i == 0 ? 68 : 32);
        e.data (218, envelope);
    }
    e.data (219, Payload (24).u32 (0, 100).u32 (4, 200).u32 (8, (std::uint32_t) -50).u32 (12, 1).u32 (16, 2).u32 (20, 3));
    e.data (221, Payload (9).u32 (0, 8).u32 (4, 300).u8 (8, 3));
    for (std::uint32_t i = 0; i < 3; ++i)
        e.data (228, Payload (16).u32 (0, 10 + i).u32 (12, 20 + i));
    e.data (229, Payload (8).u32 (0, (std::uint32_t) -3).u32 (4, 4));
    // too short blocks are ignored without creating anything
    e.word (64, 9).data (209, DrpBytes (19)).data (219, DrpBytes (11)).data (221, DrpBytes (3)).data (228, DrpBytes (15));
    const auto p = read (e);

    ASSERT_EQ (p.channels.size(), 2u);
    const auto& c = p.channels[0];
    EXPECT_TRUE (c.useLoopPoints && c.pingPongLoop && c.locked);
    EXPECT_FALSE (c.ghostVisible);
    EXPECT_EQ (std::vector<int> ({ c.fx, c.fadeStereo, c.cutoff, c.preamp, c.decay, c.attack, c.resonance, c.stereoDelay, c.fx3, c.shiftDelay }),
               std::vector<int> ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (c.layerChildren, (std::vector<std::int32_t> { 4, 5 }));
    EXPECT_EQ (c.swingMix, 11);
    EXPECT_EQ (c.colour, 0x112233);
    EXPECT_EQ (c.fxSine, 6);
    EXPECT_EQ (c.fxSineHigh, 5);
    EXPECT_EQ (c.cutGroup, 1);
    EXPECT_EQ (c.cutByGroup, 2);
    EXPECT_EQ (c.rootNote, 60);
    EXPECT_EQ (c.delayReso, 0x40);
    EXPECT_EQ (c.delayResoHigh, 0x30);
    EXPECT_EQ (c.reverb, 8);
    EXPECT_EQ (c.reverbHigh, 7);
    EXPECT_EQ (c.fineTune, -12);
    EXPECT_EQ (c.samplerFlags, 9);
    EXPECT_EQ (c.layerFlags, 3);
    EXPECT_EQ (c.groupIndex, 1);
    EXPECT_EQ (c.icon, 77);
    EXPECT_EQ (std::vector<int> ({ c.delayFeedback, c.delayPan, c.delayPitchShift, c.delayEchoes, c.delayTime }), std::vector<int> ({ 1, 2, 3, 4, 5 }));

    EXPECT_TRUE (c.removeDc && c.arpSlide && c.addRoot && c.normalize && c.inverted);
    EXPECT_FALSE (c.mainPitchEnabled || c.fullPorta);
    EXPECT_EQ (c.delayFlags, 7);
    EXPECT_EQ (c.arpDirection, 2);
    EXPECT_EQ (c.arpRange, 3);
    EXPECT_EQ (c.arpChord, 11);
    EXPECT_EQ (c.arpTime, 512);
    EXPECT_EQ (c.arpGate, 60);
    EXPECT_EQ (c.timeGate, 999);
    EXPECT_EQ (c.keyRegionLow, 12);
    EXPECT_EQ (c.keyRegionHigh, 100);
    EXPECT_EQ (c.paramsWord76, 42);
    EXPECT_EQ (c.declickMode, 2);
    EXPECT_EQ (c.crossfade, 13);
    EXPECT_EQ (c.trim, 14);
    EXPECT_EQ (c.arpRepeat, 3);
    EXPECT_EQ (c.paramsWord112, 5);
    EXPECT_DOUBLE_EQ (c.sampleStart, 0.25);
    EXPECT_DOUBLE_EQ (c.sampleLength, 0.5);
    EXPECT_DOUBLE_EQ (c.sampleOffset, 0.125);

    EXPECT_EQ (c.envelopeCount, 6);
    EXPECT_TRUE (c.envelopes[0].present && c.envelopes[0].enabled);
    EXPECT_EQ (c.envelopes[0].rawLength, 68);
    EXPECT_EQ (c.envelopes[0].raw[64], 0xCD);
    EXPECT_EQ (c.envelopes[0].amount, 5);
    EXPECT_EQ (c.envelopes[0].lfoSpeed, 777);
    EXPECT_EQ (c.envelopes[4].flags, 4);
    EXPECT_EQ (c.envelopes[4].attack, 1004);
    EXPECT_EQ (c.envelopes[4].rawLength, 32);
    EXPECT_EQ (c.envelopes[4].amount, 0); // 32 bytes hold no amount
    EXPECT_EQ (c.envelopes[4].lfoSpeed, 32950);

    EXPECT_TRUE (c.hasLevels);
    EXPECT_EQ (c.pan, 100);
    EXPECT_EQ (c.volume, 200);
    EXPECT_EQ (c.pitchShift, -50);
    EXPECT_EQ (c.filterType, 3);
    EXPECT_EQ (c.maxVoices, 8);
    EXPECT_EQ (c.slideTime, 300);
    EXPECT_TRUE (c.mono && c.porta);
    EXPECT_EQ (c.trackingCount, 2);
    EXPECT_EQ (c.tracking[1].middle, 11);
    EXPECT_EQ (c.tracking[1].modY, 21);
    EXPECT_TRUE (c.hasLevelAdjust);
    EXPECT_EQ (c.panAdjust, -3);
    EXPECT_EQ (c.volumeAdjust, 4);

    const auto& untouched = p.channels[1];
    EXPECT_EQ (untouched.delayEchoes, 4);
    EXPECT_FALSE (untouched.hasLevels);
    EXPECT_EQ (untouched.maxVoices, 0);
    EXPECT_EQ (untouched.trackingCount, 0);
}

TEST (DrpInterpretation, LevelAdjustmentScaleByVersion)
{
    const std::pair<const char*, std::int32_t> cases[] = { { "5.3.6", 100 }, { "5.3.7", 1 }, { nullptr, 1 } };
    for (const auto& [version, factor] : cases)
    {
        DrpEvents e;
        if (version != nullptr)
            e.version (version);
        e.word (64, 0).data (229, Payload (8).u32 (0, 2).u32 (4, (std::uint32_t) -3));
        const auto p = read (e);
        const auto& c = p.channels.at (0);
        EXPECT_EQ (c.panAdjust, 2 * factor);
        EXPECT_EQ (c.volumeAdjust, -3 * factor);
    }
}

TEST (DrpInterpretation, AutomationPoints)
{
    auto points = [] (size_t length, std::uint32_t count)
    {
        Payload p (length);
        p.u32 (17, count);
        for (size_t i = 0; i < count && 21 + 24 * i + 21 <= length; ++i)
            p.f64 (21 + 24 * i, 0.5 + (double) i).f64 (29 + 24 * i, 0.25 * (double) i).f32 (37 + 24 * i, 0.5f).u8 (41 + 24 * i, (std::uint8_t) (2 + i));
        DrpEvents e;
        e.word (64, 4).data (234, p).word (64, 5).data (234, Payload (20).u32 (0, 0));
        return read (e);
    };
    const auto whole = points (69, 2);
    ASSERT_EQ (whole.channels.at (0).automation.size(), 2u);
    const auto& a = whole.channels[0].automation;
    EXPECT_DOUBLE_EQ (a[0].position, 0.5);
    EXPECT_DOUBLE_EQ (a[1].position, 2.0);
    EXPECT_DOUBLE_EQ (a[1].value, 0.25);
    EXPECT_FLOAT_EQ (a[1].tension, 0.5f);
    EXPECT_EQ (a[1].shape, 3);
    EXPECT_TRUE (whole.warnings.empty());

    const auto cut = points (68, 2);
    EXPECT_TRUE (cut.channels.at (0).automation.empty());
    EXPECT_EQ (cut.warnings, (std::vector<std::string> { "automation of channel 4 truncated; ignored" }));

    // a count that would overflow a 32-bit product is still a truncation, not a huge read
    const auto huge = points (45, 0xFFFFFFFFu);
    EXPECT_EQ (huge.warnings, (std::vector<std::string> { "automation of channel 4 truncated; ignored" }));
}

TEST (DrpInterpretation, PatternsAndNotes)
{
    DrpEvents e;
    e.data (224, concat ({ note (0, 60, 100) })); // no pattern yet: dropped
    e.word (65, 3).text (193, "Beat").dword (150, 0x00CCBBAAu).byteEvent (26, 1).dword (162, 4).dword (162, 2).dword (164, 384);
    e.dword (161, 9).dword (160, 2).dword (161, 96);
    e.data (224, concat ({ note (96, 64, 90), note (0, 60, 100) }));
    e.data (224, concat ({ note (96, 67, 80), note (0xFFFFFFF0u, 1, 1) }));
    e.data (223, Payload (12).u32 (0, 48).u32 (4, 0x20000001u).u32 (8, 5));
    e.word (65, 7).data (224, DrpBytes (50));
    e.word (65, 8).data (224, {});
    const auto p = read (e);

    ASSERT_EQ (p.patterns.size(), 3u);
    const auto& beat = p.patterns[0];
    EXPECT_EQ (beat.number, 3);
    EXPECT_EQ (beat.name, "Beat");
    EXPECT_TRUE (beat.hasColour);
    EXPECT_EQ (beat.colour, 0xAABBCC);
    EXPECT_TRUE (beat.looped);
    EXPECT_EQ (beat.loopMode, 2);
    EXPECT_EQ (beat.length, 384);
    ASSERT_EQ (beat.channelLoops.size(), 1u);
    EXPECT_EQ (beat.channelLoops[0].channel, 2);
    EXPECT_EQ (beat.channelLoops[0].length, 96);
    // sorted by unsigned position, equal positions in file order
    ASSERT_EQ (beat.notes.size(), 4u);
    EXPECT_EQ (beat.notes[0].key, 60);
    EXPECT_EQ (beat.notes[1].key, 64);
    EXPECT_EQ (beat.notes[2].key, 67);
    EXPECT_EQ (beat.notes[3].position, 0xFFFFFFF0u);
    const auto& n = beat.notes[1];
    EXPECT_EQ (n.flags, 0x4000);
    EXPECT_EQ (n.rackChannel, 2);
    EXPECT_EQ (n.length, 48u);
    EXPECT_EQ (n.extra, 9);
    EXPECT_EQ (n.midiChannel, 3);
    EXPECT_EQ (n.velocity, 90);
    ASSERT_EQ (beat.controlEvents.size(), 1u);
    EXPECT_EQ (beat.controlEvents[0].control, 0x70000001u);

    EXPECT_EQ (p.findPattern (7)->notes.size(), 0u);
    EXPECT_EQ (p.findPattern (8)->notes.size(), 0u);
    EXPECT_EQ (p.warnings, (std::vector<std::string> { "notes of pattern 7 have an unexpected size; ignored" }));
}

TEST (DrpInterpretation, TimeMarkers)
{
    DrpEvents e;
    e.byteEvent (33, 7); // no marker yet: nothing
    e.word (65, 1).dword (148, (8u << 24) | 384u).byteEvent (33, 3).byteEvent (34, 8).text (205, "Three");
    e.word (64, 0).dword (148, 96).text (205, "Song start"); // arrangement 0 is made for it
    e.word (99, 4).dword (148, 10);
    const auto p = read (e);
    const auto& pm = p.findPattern (1)->markers;
    ASSERT_EQ (pm.size(), 1u);
    EXPECT_EQ (pm[0].position, 384);
    EXPECT_EQ (pm[0].action, 8);
    EXPECT_EQ (pm[0].numerator, 3);
    EXPECT_EQ (pm[0].denominator, 8);
    EXPECT_EQ (pm[0].name, "Three");
    ASSERT_EQ (p.arrangements.size(), 2u);
    EXPECT_EQ (p.arrangements[0].number, 0);
    ASSERT_EQ (p.arrangements[0].markers.size(), 1u);
    EXPECT_EQ (p.arrangements[0].markers[0].name, "Song start");
    EXPECT_EQ (p.arrangements[0].markers[0].numerator, 4);
    EXPECT_EQ (p.arrangements[1].markers.at (0).position, 10);
}

TEST (DrpInterpretation, PlaylistItemSizes)
{
    struct Case
    {
        std::uint32_t version, flags;
        int size;
    };
    for (const auto& c : { Case { 21000000, 0, 60 }, Case { 21000000, 10, 88 }, Case { 21000000, 2, 80 }, Case { 20000000, 10, 32 },
                           Case { 24002099, 0, 80 }, Case { 24002099, 1, 60 }, Case { 0, 0, 32 } })
        EXPECT_EQ (drp::playlistItemSize (c.version, c.flags), c.size) << c.version << " " << c.flags;

    auto itemsOf = [] (size_t length)
    {
        DrpEvents e;
        e.version ("21");
        e.data (233, DrpBytes (length));
        return read (e);
    };
    const auto two = itemsOf (160);
    EXPECT_EQ (two.arrangements.at (0).items.size(), 2u); // read as 80-byte items
    const auto bad = itemsOf (100);
    EXPECT_TRUE (bad.arrangements.at (0).items.empty());
    EXPECT_EQ (bad.warnings, (std::vector<std::string> { "playlist items with unexpected size; ignored" }));
}

TEST (DrpInterpretation, PlaylistItemFields)
{
    auto item = [] (std::uint16_t number, std::uint16_t track, float pitch, double speed, float gain)
    {
        return Payload (80).u32 (0, 192).u16 (4, 20480).u16 (6, number).u32 (8, 96).u16 (12, track).u16 (18, 0x40).f32 (24, 1.5f).f32 (28, 2.5f)
            .f32 (36, -1.0f).f32 (44, 0.25f).f32 (52, gain).f32 (60, pitch).f64 (64, speed).u8 (72, 1).bytes;
    };
    DrpEvents e;
    e.version ("24.2.99");
    e.word (99, 1).data (233, concat ({ item (20485, 499, 30.0f, 0.0, NAN), item (3, 2, -3.0f, -2.0, -1.0f), item (3, 700, NAN, 1000.0, 2.0f),
                                        item (3, 0, 1.0f, 0.001, 1.0f) }));
    const auto p = read (e);
    ASSERT_EQ (p.arrangements.size(), 1u);
    const auto& items = p.arrangements[0].items;
    ASSERT_EQ (items.size(), 4u);
    EXPECT_FALSE (items[0].isChannelItem);
    EXPECT_EQ (items[0].number, 5);
    EXPECT_EQ (items[0].track, 0);
    EXPECT_EQ (items[0].position, 192);
    EXPECT_EQ (items[0].length, 96);
    EXPECT_EQ (items[0].flags, 0x40);
    EXPECT_FLOAT_EQ (items[0].startOffsetCopy, 1.5f);
    EXPECT_FLOAT_EQ (items[0].endOffset, 2.5f);
    EXPECT_EQ (items[0].fadeIn, 0.0f);
    EXPECT_FLOAT_EQ (items[0].fadeOut, 0.25f);
    EXPECT_EQ (items[0].gain, 1.0f);
    EXPECT_EQ (items[0].pitch, 12.0f);
    EXPECT_EQ (items[0].speed, 1.0);
    EXPECT_TRUE (items[0].itemFlag);
    EXPECT_TRUE (items[1].isChannelItem);
    EXPECT_EQ (items[1].number, 3);
    EXPECT_EQ (items[1].track, 497);
    EXPECT_EQ (items[1].speed, 1.0);
    EXPECT_EQ (items[1].gain, 0.0f);
    EXPECT_EQ (items[2].track, 700);
    EXPECT_EQ (items[2].pitch, 0.0f);
    EXPECT_EQ (items[2].speed, 100.0);
    EXPECT_DOUBLE_EQ (items[3].speed, 0.01);

    // older projects reverse tracks against 199
    DrpEvents old;
    old.version ("12.8");
    old.data (233, Payload (32).u16 (4, 0).u16 (6, 20481).u16 (12, 198).bytes);
    const auto o = read (old).arrangements.at (0).items.at (0);
    EXPECT_EQ (o.track, 0);
    EXPECT_EQ (o.number, 1);
    EXPECT_EQ (o.gain, 1.0f);
}

TEST (DrpInterpretation, PlaylistTracks)
{
    DrpEvents e;
    e.data (238, DrpBytes (13)).text (239, "no arrangement"); // ignored
    e.word (99, 0);
    e.data (238, Payload (13).u32 (0, 1).u32 (4, 0x00563412u).u32 (8, 9).u8 (12, 0));
    e.text (239, "First").byteEvent (43, 0);
    e.data (238, Payload (62).u32 (0, 2).u8 (12, 1).f32 (13, 2.0f).u32 (17, 40).u8 (21, 1).u32 (22, 1).u32 (26, 2).u32 (30, 3).u32 (34, 1)
                     .u32 (38, 0).u32 (42, 4).u8 (46, 1).u32 (49, 3).u32 (53, 7).u32 (57, 12).u8 (61, 0));
    e.text (239, "Second").byteEvent (43, 1);
    e.data (238, Payload (17).u32 (0, 3).f32 (13, 0.05f));
    e.data (238, DrpBytes (12));
    const auto p = read (e);
    ASSERT_EQ (p.arrangements.size(), 1u);
    const auto& t = p.arrangements[0].tracks;
    ASSERT_EQ (t.size(), 3u);
    EXPECT_EQ (t[0].index, 0);
    EXPECT_EQ (t[0].name, "First");
    EXPECT_EQ (t[0].colour, 0x485156); // reset by byte 43 = 0
    EXPECT_EQ (t[0].icon, 9);
    EXPECT_FALSE (t[0].enabled);
    EXPECT_EQ (t[0].height, 1.0f);
    EXPECT_EQ (t[1].name, "Second");
    EXPECT_EQ (t[1].colour, 0);
    EXPECT_EQ (t[1].height, 2.0f);
    EXPECT_EQ (t[1].lockedHeight, 40);
    EXPECT_TRUE (t[1].contentLocked && t[1].queued && t[1].grouped);
    EXPECT_FALSE (t[1].tolerant || t[1].groupExpanded);
    EXPECT_EQ (t[1].motion, 1);
    EXPECT_EQ (t[1].press, 2);
    EXPECT_EQ (t[1].triggerSync, 3);
    EXPECT_EQ (t[1].positionSync, 4);
    EXPECT_EQ (t[1].trackMode, 3);
    EXPECT_EQ (t[1].trackInsert, 7);
    EXPECT_EQ (t[1].trackChannel, 12);
    EXPECT_EQ (t[2].height, 1.0f); // 0.05 is not strictly above the floor
    EXPECT_EQ (t[2].triggerSync, 5);
}

TEST (DrpInterpretation, MixerInserts)
{
    DrpEvents e;
    e.version ("20.0");
    e.dword (147, 5); // no insert yet
    e.text (204, "Master").dword (149, 0x00332211u).word (95, 12).byteEvent (42, 1);
    e.data (236, Payload (8).f32 (0, 2.5f).u32 (4, 13));
    e.dword (147, 3).dword (154, (std::uint32_t) -9).byteEvent (49, 7).dword (165, 4).dword (166, 9);
    e.data (236, Payload (4).f32 (0, INFINITY));
    // routing: byte 127 of a 130-byte table, by version
    e.data (235, Payload (130).u8 (1, 1).u8 (127, 1));
    const auto p = read (e);
    ASSERT_EQ (p.inserts.size(), 2u);
    const auto& m = p.inserts[0];
    EXPECT_EQ (m.name, "Master");
    EXPECT_EQ (m.colour, 0x112233);
    EXPECT_EQ (m.icon, 12);
    EXPECT_EQ (m.colourEnabled, 1);
    EXPECT_FLOAT_EQ (m.latency, 2.5f);
    EXPECT_EQ (m.flags, 13u);
    EXPECT_EQ (m.output, 3);
    EXPECT_EQ (m.input, -1);
    EXPECT_EQ (m.latencyMode, 2);
    EXPECT_EQ (m.recordSource, 4);
    EXPECT_EQ (m.monitorMode, 3);
    const auto& second = p.inserts[1];
    EXPECT_EQ (second.name, "");
    EXPECT_EQ (second.colourEnabled, -1);
    EXPECT_EQ (second.latency, 0.0f);
    EXPECT_EQ (second.flags, 76u);
    EXPECT_TRUE (second.hasRoutes);
    EXPECT_EQ (second.routes, (std::vector<std::int32_t> { 1, 502 }));

    DrpEvents newer;
    newer.version ("24.2.99");
    newer.data (236, {}).data (235, Payload (130).u8 (127, 1));
    EXPECT_EQ (read (newer).inserts.at (0).routes, (std::vector<std::int32_t> { 127 }));
    DrpEvents oldest;
    oldest.version ("8.4");
    oldest.data (236, {}).data (235, Payload (110).u8 (64, 1).u8 (65, 1).u8 (104, 1));
    EXPECT_EQ (read (oldest).inserts.at (0).routes, (std::vector<std::int32_t> { 64, 100, 139 }));
}

TEST (DrpInterpretation, LinksAndMixerParams)
{
    DrpEvents e;
    e.data (227, concat ({ Payload (20).u32 (0, (5u << 16) | 1u).u32 (8, 0x20000005u).u8 (12, 8).bytes,
                           Payload (20).u32 (0, 0x20008000u).u32 (8, 7).u8 (12, 8).bytes,
                           Payload (20).u32 (0, 1).u32 (8, 7).u8 (12, 7).bytes, DrpBytes (19) }));
    e.data (225, concat ({ Payload (12).u32 (4, 0x20401F40u).u32 (8, 3).bytes, DrpBytes (11) }));
    const auto p = read (e);
    ASSERT_EQ (p.automationLinks.size(), 1u);
    EXPECT_EQ (p.automationLinks[0].channel, 5);
    EXPECT_EQ (p.automationLinks[0].target, 0x70000005u);
    ASSERT_EQ (p.controllerLinks.size(), 1u);
    EXPECT_EQ (p.controllerLinks[0].source, 0x70008000u);
    EXPECT_EQ (p.controllerLinks[0].target, 7u);
    ASSERT_EQ (p.mixerParams.size(), 1u);
    EXPECT_EQ (p.mixerParams[0].control, 0x70402000u);
    EXPECT_EQ (p.mixerParams[0].value, 3);
}

TEST (DrpInterpretation, MixerStateMode)
{
    auto param = [] (std::uint32_t insert, std::uint32_t low, std::uint32_t value)
    { return Payload (12).u32 (4, 0x20000000u + (insert << 22) + low).u32 (8, value).bytes; };

    DrpEvents e;
    e.version ("7.5");
    e.text (204, "Vocals").dword (149, 0x000000FFu);
    e.data (225, concat ({ param (4, 1, 10), param (4, 8032, 2), param (7, 1, 5), param (4, 7937, 3), param (4, 8040, 1) }));
    e.data (236, Payload (8).u32 (4, 12));
    e.text (201, "Gate").word (98, 2); // no wrapper event: nothing names the insert
    const auto p = drp::readMixerState (e.bytes());
    ASSERT_EQ (p.inserts.size(), 2u);
    EXPECT_EQ (p.inserts[1].index, 1);
    EXPECT_EQ (p.inserts[1].name, "Vocals");
    EXPECT_EQ (p.inserts[1].colour, 0xFF0000);
    EXPECT_EQ (p.inserts[1].flags, 12u);
    ASSERT_EQ (p.inserts[1].slots.size(), 1u);
    EXPECT_EQ (p.inserts[1].slots[0].index, 2);
    EXPECT_TRUE (p.inserts[0].slots.empty());
    // insert 4 wins 4 to 1; its parameters move to insert 1, the one of insert 7 goes
    const auto at1 = [] (std::uint32_t low) { return drp::normalizeControlId (0x20000000u + (1u << 22) + low); };
    ASSERT_EQ (p.mixerParams.size(), 4u);
    EXPECT_EQ (p.mixerParams[0].control, at1 (1));
    EXPECT_EQ (p.mixerParams[0].value, 10);
    EXPECT_EQ (p.mixerParams[1].control, at1 (8128)); // raised by 96 before normalising
    EXPECT_EQ (p.mixerParams[1].value, 200);
    EXPECT_EQ (p.mixerParams[2].value, 300);
    EXPECT_EQ (p.mixerParams[3].value, 1);

    // a wrapper event names the insert the state came from
    DrpEvents keyed;
    keyed.version ("21");
    keyed.data (225, concat ({ param (4, 1, 10), param (4, 2, 10), param (7, 1, 5) }));
    keyed.data (236, {}).text (201, "Gate").data (212, Payload (18).u32 (0, 7).u32 (4, 0));
    const auto k = drp::readProject (keyed.bytes(), 2);
    ASSERT_EQ (k.mixerParams.size(), 1u);
    EXPECT_EQ (k.mixerParams[0].value, 5);
    EXPECT_EQ (k.mixerParams[0].control, at1 (1));

    // no mixer parameters at all leave none
    DrpEvents none;
    none.dword (147, 2);
    const auto n = drp::readMixerState (none.bytes());
    EXPECT_EQ (n.inserts.at (1).output, 2);
    EXPECT_TRUE (n.mixerParams.empty());
}

TEST (DrpInterpretation, PresetModeAddressesChannelZero)
{
    DrpEvents e;
    e.format = 1;
    e.word (71, 500).data (219, Payload (12).u32 (4, 9000));
    const auto p = read (e, drp::ReadMode::Preset);
    ASSERT_EQ (p.channels.size(), 1u);
    EXPECT_EQ (p.channels[0].cutoff, 500);
    EXPECT_EQ (p.channels[0].volume, 9000);
    EXPECT_TRUE (p.warnings.empty());
}

namespace
{
/** A project touching every kind of event, for damaging. */
DrpBytes everyKindOfEvent()
{
    DrpEvents e;
    e.version ("24.2.99");
    e.text (194, "Song").data (216, DrpBytes (24, 3)).data (227, DrpBytes (40, 0xFF)).data (243, DrpBytes (8, 1));
    e.word (64, 0).data (215, DrpBytes (152, 0x7F)).data (218, DrpBytes (68, 0x80)).data (219, DrpBytes (24, 9)).data (221, DrpBytes (9, 1));
    e.data (228, DrpBytes (16, 2)).data (229, DrpBytes (8, 4)).data (209, DrpBytes (20, 5));
    e.data (234, Payload (69).u32 (17, 2).f64 (21, 1.0).f64 (45, 2.0));
    e.word (65, 1).data (224, DrpBytes (48, 1)).data (223, DrpBytes (24, 2)).dword (148, 5).text (205, "m");
    e.word (99, 0).data (233, DrpBytes (160, 0x41)).data (238, DrpBytes (62, 0x3F)).text (239, "t");
    e.text (204, "Insert").data (236, DrpBytes (8, 0)).data (225, DrpBytes (36, 0x21)).text (201, "Fx").data (212, DrpBytes (18, 0));
    e.data (213, DrpBytes (10, 1)).word (98, 0).data (235, DrpBytes (130, 1));
    return e.bytes();
}
} // namespace

TEST (DrpInterpretation, DamagedStreamsNeverCrash)
{
    const auto base = everyKindOfEvent();
    for (const auto mode : { drp::ReadMode::Project, drp::ReadMode::Preset, drp::ReadMode::MixerState })
        EXPECT_NO_THROW (drp::readProject (base, mode));

    std::mt19937 rng (99);
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = base;
        if (round % 4 == 0)
            bytes.resize (23 + rng() % (bytes.size() - 23)); // cut inside the events
        for (int k = 0; k < 1 + round % 8; ++k)
            bytes[22 + rng() % (bytes.size() - 22)] = (std::uint8_t) rng();
        for (const auto mode : { drp::ReadMode::Project, drp::ReadMode::Preset, drp::ReadMode::MixerState })
        {
            try
            {
                const auto p = drp::readProject (bytes, mode);
                EXPECT_TRUE (kelv::isValidUtf8 (p.title));
                for (const auto& pattern : p.patterns)
                    for (const auto& m : pattern.markers)
                        EXPECT_TRUE (kelv::isValidUtf8 (m.name));
                for (const auto& a : p.arrangements)
                    for (const auto& item : a.items)
                    {
                        EXPECT_TRUE (item.speed >= 0.01 && item.speed <= 100.0);
                        EXPECT_TRUE (item.gain >= 0.0f && std::isfinite (item.gain));
                        EXPECT_TRUE (item.pitch >= -12.0f && item.pitch <= 12.0f);
                    }
                for (const auto& c : p.channels)
                    EXPECT_LE (c.automation.size(), bytes.size() / 24);
                if (mode == drp::ReadMode::MixerState)
                    EXPECT_EQ (p.inserts.size(), 2u);
                // the whole import runs on whatever the reader let through
                if (mode == drp::ReadMode::MixerState)
                    kelv::importDrMixerState (bytes, {});
                else
                    expectConsistentImport (kelv::importDrp (p, {}));
            }
            catch (const drp::Error& e)
            {
                EXPECT_FALSE (std::string (e.what()).empty());
            }
        }
    }
}
