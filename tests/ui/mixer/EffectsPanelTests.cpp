#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "model/Song.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/quickpick/QuickPickNames.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct PanelFixture : ::testing::Test
{
    AudioEngine engine { false };
    std::unique_ptr<EffectsPanel> panel;

    void make (std::vector<EffectSlot> slots, int viewportHeight = 2000)
    {
        Song song;
        song.mixer = makeMixerInserts (2);
        song.mixer[1].effects = std::move (slots);
        engine.setSong (std::move (song));
        panel = std::make_unique<EffectsPanel> (engine);
        panel->setViewport (300, viewportHeight, 8);
        panel->setInsert (1);
    }
    ~PanelFixture() override { eqFoldMode = 0; }
};

EffectSlot slotOf (EffectKind kind, int row = -1)
{
    auto s = initEffectSlot (kind);
    s.row = row;
    return s;
}
} // namespace

TEST_F (PanelFixture, SelectsTheFirstSlotAndFindsRows)
{
    make ({ slotOf (EffectKind::limiter, 4), slotOf (EffectKind::limiter) });
    EXPECT_EQ (panel->selectedSlot, 0);
    EXPECT_EQ (panel->slotAtRow (4), 0);
    EXPECT_EQ (panel->slotAtRow (5), 1);
    EXPECT_EQ (panel->slotAtRow (0), -1);
    EXPECT_EQ (panel->rowOfSlot (1), 5);
    EXPECT_EQ (panel->rowOfSlot (2), -1);
    panel->setInsert (2);
    EXPECT_EQ (panel->selectedSlot, -1);
    EXPECT_EQ (panel->contentHeight(), 364);
    panel->setInsert (9);
    EXPECT_EQ (panel->slotAtRow (0), -1);
}

TEST_F (PanelFixture, RowAndControlGeometry)
{
    make ({});
    ASSERT_EQ (panel->getWidth(), 300);
    EXPECT_EQ (panel->rowBounds (9), juce::Rectangle<int> (8, 276, 284, 21));
    EXPECT_EQ (panel->arrowBounds (0), juce::Rectangle<int> (8, 60, 18, 21));
    EXPECT_EQ (panel->mixKnobBounds (1), juce::Rectangle<int> (248, 84, 24, 21));
    EXPECT_EQ (panel->ledBounds (2), juce::Rectangle<int> (272, 108, 20, 21));
}

TEST_F (PanelFixture, ContentHeightsOfSpecialKinds)
{
    make ({ slotOf (EffectKind::volumeGate) });
    EXPECT_EQ (panel->contentHeight(), 528); // one knob row at 452
    EXPECT_TRUE (panel->paramCellBounds (31).isEmpty());
    EXPECT_EQ (panel->paramCellBounds (32).getY(), 452);
    EXPECT_EQ (panel->paramAt (panel->paramCellBounds (33).getCentre()), 33);

    make ({ slotOf (EffectKind::plugin) });
    EXPECT_EQ (panel->contentHeight(), 434);
    make ({ slotOf (EffectKind::peq) });
    EXPECT_EQ (panel->contentHeight(), 490);
    EXPECT_EQ (panel->paramAt ({ 50, 400 }), -1);

    auto rhythm = slotOf (EffectKind::rhythmGain);
    rhythm.params[1] = 0.25f;
    make ({ rhythm });
    EXPECT_EQ (panel->visibleParamCount (0), std::min (11, (int) describeNativeEffect (EffectKind::rhythmGain).params.size()));
}

TEST_F (PanelFixture, ManyParametersShrinkRowsInAShortViewportAndTheEqFolds)
{
    auto tune = slotOf (EffectKind::kelvTune);
    make ({ tune }, 2000);
    EXPECT_LE (panel->visibleParamCount (0), 13);
    EXPECT_EQ (panel->paramCellBounds (0).getY(), 416);
    EXPECT_FALSE (panel->eqFolded);
    const int tallPitch = panel->paramCellBounds (4).getY() - panel->paramCellBounds (0).getY();
    EXPECT_EQ (tallPitch, 86);

    make ({ tune }, 400);
    EXPECT_TRUE (panel->eqFolded);
    EXPECT_EQ (panel->getWidth(), 292); // scrolls: the scroll bar takes its width
    const int shortPitch = panel->paramCellBounds (4, 0).getY() - panel->paramCellBounds (0, 0).getY();
    EXPECT_EQ (shortPitch, 64);

    eqFoldMode = 1;
    panel->updateLayout();
    EXPECT_FALSE (panel->eqFolded);
}

TEST_F (PanelFixture, PaintsSlotsAndKnobs)
{
    auto off = slotOf (EffectKind::limiter, 2);
    off.on = false;
    make ({ slotOf (EffectKind::limiter), off }, 700);
    juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    {
        juce::Graphics g (image);
        panel->paint (g);
    }
    // the selected row is drawn in the selected-surface colour, its accent bar in the accent
    EXPECT_EQ (image.getPixelAt (100, 62).getARGB(), juce::Colour (0xff363a43).getARGB());
    EXPECT_EQ (image.getPixelAt (9, 70).getARGB(), juce::Colour (0xffe5383b).getARGB());
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("effects-panel.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST_F (PanelFixture, SlotsGoByTheNamesOfWhatTheyPlay)
{
    auto plugin = slotOf (EffectKind::plugin);
    plugin.plugin.name = "Outside Delay";
    auto substitute = slotOf (EffectKind::compressor);
    substitute.substituteFor.id = "ext-comp";
    substitute.substituteFor.name = "Outside Compressor";
    auto chain = slotOf (EffectKind::parallel);
    chain.branches.resize (1);
    chain.branches[0].chain.push_back (slotOf (EffectKind::delay));
    auto unnamed = slotOf (EffectKind::plugin);
    const struct
    {
        EffectSlot slot;
        juce::String name;
    } cases[] = { { plugin, "Outside Delay" },
                  { substitute, "Outside Compressor" },
                  { chain, chain.isSingleBranchParallel() ? "Vadezizavovor" : describeNativeEffect (EffectKind::parallel).name },
                  { slotOf (EffectKind::limiter), describeNativeEffect (EffectKind::limiter).name },
                  { unnamed, describeNativeEffect (EffectKind::plugin).name } };
    for (const auto& c : cases)
        EXPECT_EQ (quickpick::effectId (engine, c.slot), c.name);
}
