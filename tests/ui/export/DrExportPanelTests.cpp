#include "ui/export/DrExportPanel.h"

#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "model/Song.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Song songWithSynth()
{
    Song s;
    s.mixer = makeMixerInserts (2);
    ChannelDef synth;
    synth.instrument = (std::uint8_t) InstrumentKind::synth;
    synth.name = "Bass";
    ChannelDef sampler;
    sampler.instrument = (std::uint8_t) InstrumentKind::sampler;
    s.channels = { synth, sampler };
    return s;
}
} // namespace

TEST (DrExportPanel, ExplainsThePlanAndRemembersTheChoices)
{
    AudioEngine engine (false);
    engine.setSong (songWithSynth());
    {
        DrExportPanel panel (engine, {}, "Song", true);
        EXPECT_TRUE (panel.projectButton.getToggleState());
        EXPECT_TRUE (panel.renderButton.getToggleState());
        EXPECT_EQ (panel.plannedChannels, (std::vector<std::int32_t> { 0 }));
        EXPECT_TRUE (panel.explanation.getText().startsWith ("1 channel(s) and 0 mixer insert(s) will be rendered to audio first."));
        panel.packageButton.triggerClick();
        panel.nearestButton.triggerClick();
        test::pumpMessages();
        EXPECT_TRUE (panel.explanation.getText().startsWith ("Tavlen-only effects become the nearest DR plugin"));
    }
    DrExportPanel reopened (engine, {}, "Song", false);
    EXPECT_TRUE (reopened.packageButton.getToggleState());
    EXPECT_TRUE (reopened.nearestButton.getToggleState());
    EXPECT_FALSE (reopened.exportButton.isEnabled());
    reopened.renderButton.triggerClick();
    reopened.projectButton.triggerClick();
    test::pumpMessages();

    engine.setSong (Song {});
    DrExportPanel nothing (engine, {}, "Song", true);
    EXPECT_TRUE (nothing.explanation.getText().startsWith ("Nothing needs rendering"));
}

TEST (ScreenDrExportPanel, PaintsItsChoices)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP();
    AudioEngine engine (false);
    engine.setSong (songWithSynth());
    DrExportPanel panel (engine, {}, "Song", true);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 520);
    if (const auto* dir = std::getenv ("KELV_SNAPSHOT_DIR"))
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("dr-export-panel.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
