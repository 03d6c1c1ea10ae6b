#include "io/export/ProjectSkeletonWriter.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "fx/EffectKind.h"
#include "io/MidiFile.h"
#include "io/MixerTrackState.h"
#include "presets/files/PresetText.h"

#include "tests/support/SoundingSong.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
/** Kick and Bass play in pattern "Intro"; insert 1 holds two limiters, insert 2 a hosted plugin
    without a saved state, insert 3 is named "Drum bus". */
Song skeletonSong()
{
    Song s;
    s.mixer = makeMixerInserts (5);
    for (auto& insert : s.mixer)
        insert.effects.clear();
    auto limiter = initEffectSlot (EffectKind::rurodiLimiter);
    limiter.params[0] = 0.25f;
    s.mixer[1].effects = { limiter, initEffectSlot (EffectKind::rurodiLimiter) };
    auto hosted = initEffectSlot ((EffectKind) 4);
    hosted.plugin.name = "Outside Verb";
    hosted.plugin.id = "outside-verb";
    s.mixer[2].effects = { hosted };
    s.mixer[3].name = "Drum bus";
    for (const char* name : { "Kick", "Bass", "Silent" })
    {
        ChannelDef c;
        c.name = name;
        s.channels.push_back (c);
    }
    Pattern intro;
    intro.name = "Intro";
    for (int i = 0; i < 6; ++i)
    {
        Note n;
        n.channel = i % 2;
        n.key = i % 2 == 0 ? 36 : 40 + i;
        n.position = i * 240;
        n.length = 120;
        intro.notes.push_back (n);
    }
    s.patterns.push_back (intro);
    s.patterns.emplace_back(); // no notes: no score
    return s;
}
} // namespace

TEST (ProjectSkeletonWriter, WritesStatesPresetsAndScoresThatReadBack)
{
    test::TempFolder temp { "skeleton" };
    auto song = skeletonSong();
    juce::StringArray failures;
    const int written = writeProjectSkeleton (song, temp.folder, failures);
    const auto limiterName = juce::String (describeNativeEffect (EffectKind::rurodiLimiter).name);

    // Insert 1 and insert 2 hold effects, insert 3 has a name of its own; the master and insert 4 give nothing.
    const auto mixer = temp.folder.getChildFile ("Mixer");
    EXPECT_TRUE (mixer.getChildFile ("Insert 1.kelvtrack").existsAsFile());
    EXPECT_TRUE (mixer.getChildFile ("Insert 2.kelvtrack").existsAsFile());
    EXPECT_TRUE (mixer.getChildFile ("Drum bus.kelvtrack").existsAsFile());
    EXPECT_FALSE (mixer.getChildFile ("Master.kelvtrack").exists());
    EXPECT_FALSE (mixer.getChildFile ("Insert 4.kelvtrack").exists());
    juce::String error;
    const auto state = readMixerTrackState (mixer.getChildFile ("Insert 1.kelvtrack").loadFileAsString(), error);
    ASSERT_TRUE (state.has_value()) << error;
    ASSERT_EQ (state->effects.size(), 2u);
    EXPECT_EQ (state->effects[0].params[0], 0.25f);
    EXPECT_TRUE (mixer.getChildFile ("Insert 1.kelvtrack").loadFileAsString().contains ("\r\n"));

    const auto effects = temp.folder.getChildFile ("Effects");
    const auto first = effects.getChildFile (limiterName + ".kelvpreset");
    const auto second = effects.getChildFile (limiterName + " (2).kelvpreset");
    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());
    const auto preset = readNativePreset (EffectKind::rurodiLimiter, first.loadFileAsString().toStdString());
    ASSERT_TRUE (preset.has_value());
    EXPECT_EQ (preset->params[0], 0.25f);

    // The hosted plugin has no saved state: named as a failure, nothing written.
    EXPECT_EQ (failures, juce::StringArray ({ "Effects/Outside Verb" }));
    EXPECT_FALSE (effects.getChildFile ("Outside Verb.kelvpreset").exists());

    const auto scores = temp.folder.getChildFile ("Scores");
    EXPECT_EQ (scores.getNumberOfChildFiles (juce::File::findFiles), 2);
    for (const auto& [file, channel] : { std::pair { "Intro - Kick.mid", 0 }, { "Intro - Bass.mid", 1 } })
    {
        const auto notes = midiimport::parseNotes (scores.getChildFile (file), error);
        ASSERT_TRUE (notes.has_value()) << file << " " << error;
        ASSERT_EQ (notes->tracks.size(), 1u) << file;
        const auto& read = notes->tracks[0];
        ASSERT_EQ (read.size(), 3u) << file;
        for (size_t i = 0; i < read.size(); ++i)
        {
            const auto& expected = song.patterns[0].notes[(size_t) channel + 2 * i];
            EXPECT_EQ (read[i].key, expected.key) << file;
            EXPECT_NEAR ((double) read[i].position / 960.0, (double) expected.position / 960.0, 1e-9) << file;
        }
    }
    EXPECT_EQ (written, 3 + 2 + 2);

    // With a saved state the hosted plugin's preset is written and reads back with its bytes.
    const std::vector<std::uint8_t> bytes { 1, 2, 3, 250 };
    song.mixer[2].effects[0].plugin.state = juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding().toStdString();
    failures.clear();
    EXPECT_EQ (writeProjectSkeleton (song, temp.folder, failures), 8);
    EXPECT_TRUE (failures.isEmpty());
    const auto plugin = readPluginPresetText (effects.getChildFile ("Outside Verb.kelvpreset").loadFileAsString().toStdString());
    ASSERT_TRUE (plugin.has_value());
    EXPECT_EQ (plugin->state, bytes);
    EXPECT_EQ (plugin->id, "outside-verb");
}

TEST (ProjectSkeletonWriter, AnEmptyProjectWritesNothingAndUnwritableFilesAreListed)
{
    test::TempFolder temp { "skeleton" };
    Song empty;
    empty.mixer = makeMixerInserts (4);
    for (auto& insert : empty.mixer)
        insert.effects.clear();
    empty.patterns.emplace_back();
    juce::StringArray failures;
    EXPECT_EQ (writeProjectSkeleton (empty, temp.folder, failures), 0);
    EXPECT_TRUE (failures.isEmpty());

    // A file standing where a subfolder belongs makes every file of that subfolder fail.
    temp.folder.getChildFile ("Scores").replaceWithText ("in the way");
    EXPECT_EQ (writeProjectSkeleton (skeletonSong(), temp.folder, failures), 5);
    EXPECT_TRUE (failures.contains ("Scores/Intro - Kick"));
    EXPECT_TRUE (failures.contains ("Scores/Intro - Bass"));
}
