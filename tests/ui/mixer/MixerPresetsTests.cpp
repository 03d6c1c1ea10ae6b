#include "engine/AudioEngine.h"
#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "io/MixerTrackState.h"
#include "model/Song.h"
#include "ui/mixer/MixerPresets.h"
#include "ui/mixer/MixerStrips.h"
#include "ui/mixer/TrackEqEditor.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct PresetFixture : ::testing::Test
{
    AudioEngine engine { false };
    juce::TemporaryFile folder;
    juce::File stateFile;

    void SetUp() override
    {
        Song song;
        song.mixer = makeMixerInserts (6);
        for (int i = 1; i <= 6; ++i)
            song.mixer[(size_t) i].name = "Track " + std::to_string (i);
        engine.setSong (std::move (song));
        folder.getFile().createDirectory();
        Insert state;
        state.volume = 0.4f;
        state.eq[0] = 6.0f;
        state.effects.push_back (initEffectSlot (EffectKind::delay));
        stateFile = folder.getFile().getChildFile ("Warm bus.kelvtrack");
        ASSERT_TRUE (stateFile.replaceWithText (writeMixerTrackState (state)));
    }
    void TearDown() override { folder.getFile().deleteRecursively(); }
    const Song& song() const { return engine.getSong(); }
};
} // namespace

TEST_F (PresetFixture, RecognisesStateFiles)
{
    EXPECT_TRUE (mixerpresets::isMixerStateFile (juce::File ("/x/y/a.KELVTRACK")));
    EXPECT_FALSE (mixerpresets::isMixerStateFile (juce::File ("/x/y/a.wav")));
    // a ".drst" below a "Mixer presets" folder counts without being read
    EXPECT_TRUE (mixerpresets::isMixerStateFile (juce::File ("/nowhere/mixer presets/a/b/c.drst")));
    const auto garbage = folder.getFile().getChildFile ("noise.drst");
    ASSERT_TRUE (garbage.replaceWithText ("not a stream"));
    EXPECT_FALSE (mixerpresets::isMixerStateFile (garbage));
    EXPECT_FALSE (mixerpresets::read (garbage).has_value());
    EXPECT_TRUE (mixerpresets::readFileBytes (folder.getFile().getChildFile ("missing")).empty());
}

TEST_F (PresetFixture, LoadsOntoTracksAndInsertsNewOnes)
{
    // a nameless state reads with the file's name
    ASSERT_EQ (mixerpresets::read (stateFile)->name, "Warm bus");

    const int before = engine.currentHistoryStep();
    EXPECT_TRUE (mixerpresets::loadOnTracks (engine, { 2, 3, 4, 99 }, stateFile));
    EXPECT_EQ (engine.currentHistoryStep() - before, 1);
    for (int i : { 2, 3, 4 })
    {
        EXPECT_EQ (song().mixer[(size_t) i].name, "Track " + std::to_string (i)); // a ".kelvtrack" never renames
        EXPECT_FLOAT_EQ (song().mixer[(size_t) i].volume, 0.4f);
        EXPECT_FLOAT_EQ (song().mixer[(size_t) i].eq[0], 6.0f);
        ASSERT_EQ (song().mixer[(size_t) i].effects.size(), 1u);
    }
    EXPECT_FALSE (mixerpresets::loadOnTracks (engine, { 1 }, folder.getFile().getChildFile ("missing.kelvtrack")));

    const int count = (int) song().mixer.size();
    EXPECT_EQ (mixerpresets::insertTrack (engine, 0, stateFile), 1);
    EXPECT_EQ ((int) song().mixer.size(), count + 1);
    EXPECT_EQ (song().mixer[1].name, "Warm bus");
    EXPECT_EQ (song().mixer[2].name, "Track 1");
    EXPECT_EQ (mixerpresets::insertTrack (engine, 999, stateFile), count + 1);

    // write and read back
    const auto written = folder.getFile().getChildFile ("out/again.kelvtrack");
    ASSERT_TRUE (mixerpresets::write (engine, 3, written));
    EXPECT_TRUE (written.loadFileAsString().contains ("\r\n"));
    EXPECT_FLOAT_EQ (mixerpresets::read (written)->volume, 0.4f);
    EXPECT_FALSE (mixerpresets::write (engine, 99, written));
}

TEST_F (PresetFixture, DrStatesLoadWithTheirNameColourAndEffects)
{
    test::DrpEvents e;
    e.version ("24.2.99");
    e.text (204, "Vocals").dword (149, 0x00563412u).data (236, test::DrpBytes (8, 0));
    e.text (201, "Rurodi Balance").data (212, test::DrpBytes (8, 0)).data (213, test::DrpBytes (64, 0)).word (98, 0);
    const auto bytes = e.bytes();
    const auto file = folder.getFile().getChildFile ("Vocal chain.drst");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    ASSERT_TRUE (mixerpresets::isMixerStateFile (file));

    EXPECT_TRUE (mixerpresets::loadOnTracks (engine, { 2 }, file));
    const auto& track = song().mixer[2];
    EXPECT_EQ (track.name, "Vocals");
    EXPECT_EQ (track.colour, 0xFF123456u);
    ASSERT_EQ (track.effects.size(), 1u);
    EXPECT_EQ (track.effects[0].drOrigin.name, "Rurodi Balance");

    const auto cut = folder.getFile().getChildFile ("cut.drst");
    ASSERT_TRUE (cut.replaceWithData (bytes.data(), bytes.size() - 2));
    EXPECT_FALSE (mixerpresets::loadOnTracks (engine, { 3 }, cut));
    EXPECT_EQ (song().mixer[3].name, "Track 3");
}

TEST_F (PresetFixture, StripsTakeDroppedStatesAndAddFromTheirMenu)
{
    MixerStrips strips (engine);
    strips.setStripHeight (400);
    juce::DragAndDropTarget::SourceDetails onTrack2 ("kelv-arquivo|" + stateFile.getFullPathName(), nullptr,
                                                     { strips.xOf (2) + 5, 100 });
    EXPECT_TRUE (strips.isInterestedInDragSource (onTrack2));
    strips.itemDropped (onTrack2);
    EXPECT_FLOAT_EQ (song().mixer[2].volume, 0.4f);
    EXPECT_FALSE (strips.isInterestedInDragSource ({ "kelv-arquivo|/tmp/a.wav", nullptr, {} }));
    EXPECT_FALSE (strips.isInterestedInDragSource ({ "kelv-pattern|3", nullptr, {} }));

    const int count = (int) song().mixer.size();
    strips.itemDropped ({ "kelv-arquivo|" + stateFile.getFullPathName(), nullptr, { strips.totalWidth + 50, 100 } });
    ASSERT_EQ ((int) song().mixer.size(), count + 1);
    EXPECT_EQ (song().mixer.back().name, "Warm bus");
    EXPECT_EQ (strips.current, count);

    const auto menu = strips.makeAddSlotMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Add one")
            it.getItem().action();
    EXPECT_EQ ((int) song().mixer.size(), count + 2);
    EXPECT_EQ (strips.current, count + 1);
    EXPECT_TRUE (strips.forcedVisible.count (count + 1));
}

TEST_F (PresetFixture, TrackEqEditorWritesAllNineValues)
{
    engine.edit ([] (Song& s) { s.mixer[2].eq = { 3.0f, -2.0f, 1.0f, 100.0f, 1200.0f, 9000.0f, 0.1f, 0.2f, 0.3f }; }, true);
    TrackEqEditor editor (engine, 2);
    const int before = engine.currentHistoryStep();
    editor.sliders[4].setValue (20000.0, juce::sendNotificationSync); // beyond the range: 16 kHz
    EXPECT_EQ (engine.currentHistoryStep() - before, 1);
    const std::array<float, 9> expected { 3.0f, -2.0f, 1.0f, 100.0f, 16000.0f, 9000.0f, 0.1f, 0.2f, 0.3f };
    EXPECT_EQ (song().mixer[2].eq, expected);
    editor.sliders[0].setValue (editor.sliders[0].getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (song().mixer[2].eq[0], 0.0f);

    engine.edit ([] (Song& s) { s.mixer.resize (2); }, true);
    editor.sliders[1].setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) song().mixer.size(), 2);
}
