#include "model/edit/ClipProperties.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::edittest;

TEST (ClipProperties, TimeTexts)
{
    EXPECT_EQ (formatTickPosition (0, 4), "1:1:000");
    EXPECT_EQ (formatTickLength (0, 4), "0:0:000");
    EXPECT_EQ (formatTickPosition (4200, 4), "2:1:360");
    EXPECT_EQ (formatTickPosition (-10, 4), "1:1:000");

    const struct
    {
        const char* text;
        int base;
        std::int64_t expected;
    } cases[] = {
        { "2:1:360", 1, 4200 }, { "2", 1, 3840 },       { "0:1:0", 1, -1 },     { "1:5:0", 1, -1 },
        { "1:1:960", 1, -1 },   { "1:1:0:0", 1, -1 },   { "1 : 2", 1, 960 },    { "1:a:0", 1, -1 },
        { "2.2.480", 1, 5280 }, { "1::0", 1, -1 },      { "1:", 1, -1 },        { "-1", 1, -1 },
        { "", 1, -1 },          { "0:0:0", 0, 0 },      { "0:4:0", 0, -1 },     { "5:3:120", 1, 17400 },
        { "99999999999999999999", 1, -1 },              { "9999999999999999", 1, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseTicks (c.text, 4, c.base), c.expected) << c.text;
}

TEST (ClipProperties, ReadAndApply)
{
    Song s;
    s.channels = { channel ("Vox"), channel ("Synth") };
    s.channels[0].instrument = 6;
    s.channels[0].samplerSettings.pitch = 2.0f;
    s.patterns = { pattern ("Beat") };
    s.playlist = { audioClip (0, 1, 960), patternClip (0, 0, 0) };

    ClipProperties r;
    EXPECT_FALSE (s.readClipProperties (5, r));
    ASSERT_TRUE (s.readClipProperties (0, r));
    EXPECT_EQ (r.name, "Vox");
    EXPECT_EQ (r.source, 0);
    EXPECT_EQ (r.pitch, 2.0f);

    r.length = 0;
    r.fadeIn = 9000;
    r.fadeOut = 50;
    r.source = 1; // not an audio-clip channel
    r.pitch = 40.0f;
    r.name = "Lead vox";
    ASSERT_TRUE (s.applyClipProperties (0, r));
    EXPECT_EQ (s.playlist[0].length, 1);
    EXPECT_EQ (s.playlist[0].fadeIn, 1);
    EXPECT_EQ (s.playlist[0].fadeOut, 0);
    EXPECT_EQ (s.playlist[0].channel, 0);
    EXPECT_EQ (s.channels[0].name, "Lead vox");
    EXPECT_EQ (s.channels[0].samplerSettings.pitch, 24.0f);

    ClipProperties other;
    s.readClipProperties (1, other);
    other.kind = 1; // kind differs: the source stays
    other.source = 0;
    other.name = "Groove";
    s.applyClipProperties (1, other);
    EXPECT_EQ (s.playlist[1].pattern, 0);
    EXPECT_EQ (s.patterns[0].name, "Groove");
}

TEST (ClipProperties, GroupEdits)
{
    Song s;
    s.playlist = { audioClip (0, 0, 0), audioClip (0, 0, 10), patternClip (0, 0, 0) };
    s.playlist[0].muted = true;
    s.playlist[0].gain = 3.0f;
    s.setClipsMuted ({ 0, 1, 9 }, 3);
    EXPECT_FALSE (s.playlist[0].muted);
    EXPECT_TRUE (s.playlist[1].muted);

    s.setClipsGain ({ 0, 2 }, 2.0f, true);
    EXPECT_EQ (s.playlist[0].gain, 4.0f);
    EXPECT_EQ (s.playlist[2].gain, 1.0f);

    s.patterns = { pattern ("A"), pattern ("(tail)") };
    EXPECT_EQ (s.clipSourceChoices (0).size(), 1u);
}

TEST (ClipProperties, ClearRange)
{
    std::vector<Clip> clips { patternClip (0, 0, 0, 1000), patternClip (0, 1, 2000, 2000), patternClip (0, 2, 5000, 100) };
    clearClipRange (clips, 500, 3000);
    ASSERT_EQ (clips.size(), 3u);
    EXPECT_EQ (clips[0].start, 0);
    EXPECT_EQ (clips[0].length, 500);
    EXPECT_EQ (clips[1].start, 3000);
    EXPECT_EQ (clips[1].length, 1000);
    EXPECT_EQ (clips[1].offset, 1000);
    EXPECT_EQ (clips[2].start, 5000);
}

TEST (ClipProperties, MergeArrangementInsertMode)
{
    Song s;
    s.arrangements.push_back (Arrangement { "Source" });
    s.arrangements[1].clips = { patternClip (0, 0, 0, 7680) };
    s.playlist = { patternClip (1, 0, 3000, 2000), patternClip (1, 1, 4000, 100), patternClip (1, 2, 0, 100) };
    s.arrangements[0].markers = { Marker { 3840, "m" }, Marker { 100, "early" } };

    EXPECT_FALSE (s.mergeArrangement (0, 0, 0));
    EXPECT_TRUE (s.mergeArrangement (1, 0, s.mergePositionTick (1, 3840)));

    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const auto& c : s.playlist)
        spans.push_back ({ c.start, c.start + c.length });
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected {
        { 0, 100 }, { 3000, 3840 }, { 3840, 11520 }, { 11520, 12680 }, { 11680, 11780 }
    };
    EXPECT_EQ (spans, expected);
    EXPECT_EQ (s.arrangements[0].markers[0].tick, 11520);
    EXPECT_EQ (s.arrangements[0].markers[1].tick, 100);

    Song r;
    r.arrangements.push_back (Arrangement { "Source" });
    r.arrangements[1].clips = { patternClip (0, 5, 0, 1000) };
    r.playlist = { patternClip (1, 0, 0, 3000) };
    EXPECT_TRUE (r.mergeArrangement (1, 2, 0));
    ASSERT_EQ (r.playlist.size(), 2u);
    EXPECT_EQ (r.playlist[0].track, 5);
    EXPECT_EQ (r.playlist[1].start, 1000);
}

TEST (ClipProperties, ArrangementListEdits)
{
    Song s;
    s.arrangements = { Arrangement { "A" }, Arrangement { "B" }, Arrangement { "C" } };
    s.currentArrangement = 1;
    s.moveArrangement (0, 2);
    EXPECT_EQ (s.arrangements[0].name, "B");
    EXPECT_EQ (s.currentArrangement, 0);

    s.playlist = { patternClip (0, 0, 0, 7000) };
    s.loopEnd = 3840;
    EXPECT_EQ (s.duplicateArrangement (0), 1);
    EXPECT_EQ (s.arrangements[1].name, "B (copy)");
    EXPECT_EQ (s.arrangements[1].clips.size(), 1u);
    EXPECT_EQ (s.arrangements[1].loopEnd, 3840);
    EXPECT_EQ (s.currentArrangement, 0);
    EXPECT_EQ (s.arrangementEndTick (1), 7000);
    EXPECT_EQ (s.arrangementEndTick (0), 7000);
    EXPECT_EQ (s.mergePositionTick (2, 0), 7680);
    EXPECT_EQ (s.duplicateArrangement (7), -1);

    s.renameArrangement (2, "");
    EXPECT_EQ (s.arrangements[2].name, "C");
    s.renameArrangement (2, "Chorus");
    EXPECT_EQ (s.arrangements[2].name, "Chorus");
}

TEST (ClipProperties, RandomTimeTextNeverBreaks)
{
    std::mt19937 random (11);
    const std::string alphabet = "0123456789:. -a\t9";

    for (int round = 0; round < 2000; ++round)
    {
        std::string text;
        const auto length = random() % 24;
        for (size_t i = 0; i < length; ++i)
            text.push_back (alphabet[random() % alphabet.size()]);

        const auto ticks = parseTicks (text, (int) (random() % 20) - 2, (int) (random() % 2));
        EXPECT_GE (ticks, -1) << text;
    }
}
