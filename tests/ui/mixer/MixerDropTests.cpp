#include "engine/AudioEngine.h"
#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "model/ChannelDef.h"
#include "model/Song.h"
#include "ui/browser/DragDescriptions.h"
#include "ui/mixer/MixerComponent.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct DragHost : juce::Component, juce::DragAndDropContainer
{
};

struct DropFixture : ::testing::Test
{
    AudioEngine engine { false };
    std::unique_ptr<MixerComponent> mixer;
    DragHost host;
    juce::Component source;
    int effectsMade = 0;
    std::vector<std::pair<int, std::string>> channelsAdded;

    void SetUp() override
    {
        Song song;
        song.mixer = makeMixerInserts (5);
        engine.setSong (std::move (song));
        mixer = std::make_unique<MixerComponent> (engine);
        mixer->setSize (1200, 500);
        mixer->onAddChannel = [this] (int insert, const ChannelDef& channel) { channelsAdded.emplace_back (insert, channel.name); };
        host.addChildComponent (source);
    }
    /** Leaves a reverb maker behind, as a drag of an effect out of the browser does. */
    void dragEffect()
    {
        ASSERT_TRUE (startPluginDrag (&source, nullptr, [this]() -> std::optional<EffectSlot> {
            ++effectsMade;
            return initEffectSlot (EffectKind::reverb);
        }, "Reverb", {}, nullptr));
    }
    void dragGenerator()
    {
        ASSERT_TRUE (startPluginDrag (&source, [] {
            ChannelDef c;
            c.name = "Dropped synth";
            return std::optional<ChannelDef> (c);
        }, nullptr, "Synth", {}, &host));
    }
    const Insert& insert (int i) const { return engine.getSong().mixer[(size_t) i]; }
    MixerStrips& strips() { return mixer->getStrips(); }
    juce::DragAndDropTarget::SourceDetails onStrip (const juce::String& text, int i) { return { text, &source, { strips().xOf (i) + 5, 100 } }; }
};
} // namespace

TEST_F (DropFixture, PluginDragsKeepTheirMakersUntilTheNextOne)
{
    juce::Component alone;
    EXPECT_FALSE (startPluginDrag (&alone, nullptr, [] { return std::optional<EffectSlot> (EffectSlot {}); }, "x", {}, nullptr));
    EXPECT_FALSE (startPluginDrag (&source, nullptr, nullptr, "x", {}, nullptr));

    dragEffect();
    EXPECT_TRUE (isEffectDrag ("kelv-plugin-effect|Reverb"));
    EXPECT_FALSE (isEffectDrag ("kelv-plugin-effect"));
    EXPECT_FALSE (isGeneratorDrag ("kelv-plugin-generator|Reverb")); // no channel maker waits
    EXPECT_FALSE (channelFromGeneratorDrag ("kelv-plugin-generator|Reverb").has_value());
    EXPECT_FALSE (effectFromEffectDrag ("kelv-arquivo|/a.drst").has_value());
    ASSERT_TRUE (effectFromEffectDrag ("kelv-plugin-effect|Reverb").has_value());
    ASSERT_TRUE (effectFromEffectDrag ("kelv-plugin-effect|Reverb").has_value());
    EXPECT_EQ (effectsMade, 2); // each read builds a new slot

    // a refused start leaves the last makers in place
    EXPECT_FALSE (startPluginDrag (&alone, [] { return std::optional<ChannelDef> (ChannelDef {}); }, nullptr, "x", {}, nullptr));
    EXPECT_TRUE (isEffectDrag ("kelv-plugin-effect|Reverb"));

    dragGenerator();
    EXPECT_TRUE (isGeneratorDrag ("kelv-plugin-generator|Synth"));
    EXPECT_FALSE (isEffectDrag ("kelv-plugin-effect|Reverb"));
}

TEST_F (DropFixture, StripsTakeEffectsAndGeneratorsOnInserts)
{
    dragEffect();
    EXPECT_TRUE (strips().isInterestedInDragSource (onStrip ("kelv-plugin-effect|Reverb", 3)));
    strips().itemDropped (onStrip ("kelv-plugin-effect|Reverb", 3));
    EXPECT_EQ (mixer->currentInsert(), 3);
    ASSERT_EQ (insert (3).effects.size(), 1u);
    EXPECT_EQ (insert (3).effects[0].kind, (int) EffectKind::reverb);
    EXPECT_EQ (mixer->getEffectsPanel().insertIndex, 3);

    // outside the inserts nothing is added
    strips().itemDropped ({ "kelv-plugin-effect|Reverb", &source, { strips().totalWidth + 80, 100 } });
    EXPECT_EQ (insert (3).effects.size(), 1u);

    dragGenerator();
    EXPECT_TRUE (strips().isInterestedInDragSource (onStrip ("kelv-plugin-generator|Synth", 2)));
    EXPECT_FALSE (strips().isInterestedInDragSource (onStrip ("kelv-plugin-effect|Reverb", 2)));
    strips().itemDropped (onStrip ("kelv-plugin-generator|Synth", 2));
    EXPECT_EQ (mixer->currentInsert(), 2);
    ASSERT_EQ (channelsAdded.size(), 1u);
    EXPECT_EQ (channelsAdded[0], std::make_pair (2, std::string ("Dropped synth")));
    // the master takes drops like any insert
    strips().itemDropped (onStrip ("kelv-plugin-generator|Synth", 0));
    EXPECT_EQ (channelsAdded.back().first, 0);
}

TEST_F (DropFixture, EffectsPanelTakesEffectsOnRowsAndGeneratorsForItsInsert)
{
    mixer->selectInsert (4);
    auto& panel = mixer->getEffectsPanel();
    dragEffect();
    const juce::DragAndDropTarget::SourceDetails onRow6 ("kelv-plugin-effect|Reverb", &source, { 100, 60 + 24 * 6 + 10 });
    EXPECT_TRUE (panel.isInterestedInDragSource (onRow6));
    panel.itemDropped (onRow6);
    ASSERT_EQ (insert (4).effects.size(), 1u);
    EXPECT_EQ (panel.slotAtRow (6), 0);
    EXPECT_EQ (panel.selectedSlot, 0);

    EXPECT_TRUE (panel.isInterestedInDragSource ({ "kelv-arquivo|/presets/Big hall.DRST", &source, {} }));
    EXPECT_FALSE (panel.isInterestedInDragSource ({ "kelv-arquivo|/presets/hall.wav", &source, {} }));
    EXPECT_FALSE (panel.isInterestedInDragSource ({ "kelv-plugin-generator|Synth", &source, {} }));

    dragGenerator();
    panel.itemDropped ({ "kelv-plugin-generator|Synth", &source, { 100, 100 } });
    ASSERT_EQ (channelsAdded.size(), 1u);
    EXPECT_EQ (channelsAdded[0].first, 4);
    EXPECT_EQ (insert (4).effects.size(), 1u);
}
