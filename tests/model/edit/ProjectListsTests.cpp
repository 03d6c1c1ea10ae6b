#include "model/edit/BrowserItems.h"
#include "model/edit/ProjectSkeleton.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

TEST (BrowserItems, PatternsAndSamples)
{
    Song s;
    s.patterns = { pattern ("Intro"), pattern ("Beat"), pattern ("") };
    s.playlist = { patternClip (2, 0, 0), patternClip (2, 1, 0), audioClip (0, 2, 0) };
    const auto patterns = browserPatternItems (s);
    ASSERT_EQ (patterns.size(), 3u);
    EXPECT_EQ (patterns[2].name, "Pattern 3");
    EXPECT_EQ (patterns[2].uses, 2);
    EXPECT_EQ (patterns[0].uses, 0);

    s.mixer = makeMixerInserts (2);
    s.mixer[2].colour = 0xff0000ff;
    EffectSlot convolver;
    convolver.sample = "C:\\Samples\\kick.wav";
    s.mixer[2].effects = { convolver };
    s.channels = { channel ("a"), channel ("b"), channel ("synth") };
    s.channels[0].instrument = 5;
    s.channels[1].instrument = 35;
    s.channels[0].sample = "C:\\Samples\\kick.wav";
    s.channels[1].sample = "C:\\Samples\\kick.wav";
    s.channels[2].sample = "/ignored.wav"; // a synth plays no sample

    const auto samples = browserSampleItems (s);
    ASSERT_EQ (samples.size(), 1u);
    EXPECT_EQ (samples[0].name, "kick");
    EXPECT_EQ (samples[0].index, 0);
    EXPECT_EQ (samples[0].uses, 3);
    EXPECT_EQ (samples[0].detail, "3x");

    std::vector<BrowserProjectItem> items;
    addBrowserSampleItem (items, "/x/.wav", -1, 0);
    addBrowserSampleItem (items, "/x/.wav", 4, 0xff00ff00);
    addBrowserSampleItem (items, "", 1, 0);
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].name, ".wav");
    EXPECT_EQ (items[0].index, -1);
    EXPECT_EQ (items[0].colour, 0xff00ff00u);
}

TEST (BrowserItems, ChannelsEffectsAndAutomations)
{
    Song s;
    s.mixer = makeMixerInserts (5);
    s.mixer[3].name = "Drums";
    s.mixer[5].colour = 0xff112233;
    s.mixer[0].name.clear();
    s.channels = { channel ("", 0), channel ("Kit", 3), channel ("Host", 0) };
    s.channels[2].instrument = 7;

    const auto channels = browserChannelItems (s);
    EXPECT_EQ (channels[0].name, "Channel 1");
    EXPECT_EQ (channels[0].detail, "");
    EXPECT_EQ (channels[1].detail, "Drums");
    EXPECT_TRUE (channels[2].plugin);

    EffectSlot hosted;
    hosted.kind = 4;
    hosted.plugin.name = "Synth: Pro";
    EffectSlot substitute;
    substitute.kind = 1;
    substitute.substituteFor.id = "vst3:abc";
    substitute.substituteFor.name = "Fancy Comp";
    s.mixer[1].effects = { hosted, substitute };
    const auto effects = browserEffectItems (s);
    ASSERT_EQ (effects.size(), 2u);
    EXPECT_EQ (effects[0].name, "Synth: Pro");
    EXPECT_TRUE (effects[0].plugin);
    EXPECT_EQ (effects[1].name, "Fancy Comp");
    EXPECT_EQ (effects[1].slot, 1);

    Automation tempo;
    tempo.target = { AutomationTarget::tempo, 0, 0, 0 };
    Automation fader;
    fader.target = { AutomationTarget::mixerVolume, 5, 0, 0 };
    fader.source[0] = 2;
    s.automations = { tempo, fader };
    s.playlist = { Clip {} };
    s.playlist[0].kind = Clip::automationClip;
    s.playlist[0].automation = 1;
    const auto automations = browserAutomationItems (s);
    EXPECT_EQ (automations[0].colour, 0u);
    EXPECT_EQ (automations[0].name, "Automation 1");
    EXPECT_EQ (automations[1].colour, 0xff112233u);
    EXPECT_EQ (automations[1].detail, "live");
    EXPECT_EQ (automations[1].uses, 1);

    EXPECT_EQ (s.insertDisplayName (0), "Master");
    EXPECT_EQ (s.insertDisplayName (7), "Insert 7");
    EXPECT_TRUE (isSampleKind (35));
    EXPECT_FALSE (isSampleKind (7));
    EXPECT_FALSE (modelTakesSample (5));
    EXPECT_TRUE (modelTakesSample (49));
}

TEST (ProjectSkeleton, ItemsAndNames)
{
    Song empty;
    empty.mixer = makeMixerInserts (3);
    empty.patterns = { pattern ("") };
    EXPECT_TRUE (empty.projectSkeletonItems().empty());

    Song s;
    s.mixer = makeMixerInserts (4);
    EffectSlot limiter;
    limiter.kind = 27;
    EffectSlot parallel;
    parallel.kind = 15;
    s.mixer[0].effects = { limiter };
    s.mixer[1].name = "Drums";
    s.mixer[1].effects = { parallel, limiter };
    s.mixer[2].name = "Drums";
    s.mixer[2].effects = { limiter };
    s.mixer[3].name = " .. ";
    s.channels = { channel ("Kick") };
    s.patterns = { pattern ("") };
    s.patterns[0].notes = { note (0, 0) };

    const auto items = s.projectSkeletonItems();
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back (item.folder + "/" + item.name);

    const auto effectName = items[1].name;
    const std::vector<std::string> expected {
        "Mixer/Master", "Effects/" + effectName,        "Mixer/Drums",  "Effects/" + effectName + " (2)",
        "Mixer/Drums (2)", "Effects/" + effectName + " (3)", "Mixer/Insert", "Scores/Pattern 1 - Kick",
    };
    EXPECT_EQ (names, expected);
    EXPECT_EQ (items[3].second, 1); // the parallel slot keeps its place in the numbering
    EXPECT_EQ (items[0].first, 0);

    EXPECT_EQ (safeFileNameOr ("Synth: Pro", "Effect"), "Synth_ Pro");
    EXPECT_EQ (safeFileNameOr ("...", "Insert"), "Insert");
    EXPECT_EQ (safeFileNameOr (" a.b. ", "x"), "a.b");
}
