#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "io/EnvelopeControllerData.h"
#include "model/Song.h"
#include "ui/controllers/EnvelopeControllerEditor.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct EnvelopeFixture
{
    AudioEngine engine { false };
    std::unique_ptr<EnvelopeControllerEditor> editor;

    explicit EnvelopeFixture (int channel = 0)
    {
        Song song;
        song.mixer = makeMixerInserts (4);
        ChannelDef c;
        c.name = "Env";
        c.instrument = 8;
        song.channels.push_back (c);
        engine.setSong (std::move (song));
        editor = std::make_unique<EnvelopeControllerEditor> (
            engine, [] (Song& s) { return s.channels.empty() ? nullptr : &s.channels[0]; }, channel, [] (int i) { return 0.1f * (float) i; });
    }
    EnvelopeControllerData stored() const
    {
        return readEnvelopeControllerState (engine.getSong().channels[0].controllerState).value_or (EnvelopeControllerData {});
    }
};

TEST (EnvelopeControllerState, WritesWhatItReads)
{
    EnvelopeControllerData d;
    d.modX = 0.25f;
    d.continuousOutput = true;
    d.articulators[3].lfoOn = true;
    d.articulators[3].lfoSpeed = 1234;
    d.articulators[3].maps[2].count = 2;
    d.articulators[3].maps[2].times[1] = 1.0f;
    d.articulators[3].maps[2].values[1] = 0.5f;
    const auto back = readEnvelopeControllerState (writeEnvelopeControllerState (d));
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->modX, 0.25f);
    EXPECT_TRUE (back->continuousOutput);
    EXPECT_TRUE (back->articulators[3].lfoOn);
    EXPECT_EQ (back->articulators[3].lfoSpeed, 1234);
    EXPECT_EQ (back->articulators[3].maps[2].count, 2);
    EXPECT_EQ (back->articulators[3].maps[2].values[1], 0.5f);
    EXPECT_EQ (back->articulators[0].pointCount, 4);
    EXPECT_EQ (back->articulators[0].times[2], 0.3f);
}

TEST (EnvelopeControllerEditor, DefaultsPagesAndOutputs)
{
    EnvelopeFixture f;
    auto& e = *f.editor;
    // An empty blob shows the standard envelope; the first edit stores a whole state.
    EXPECT_EQ (e.shownCurve().count, 4);
    EXPECT_TRUE (e.onToggle.getToggleState());
    EXPECT_EQ (e.onToggle.getButtonText(), "Envelope on");
    EXPECT_TRUE (f.engine.getSong().channels[0].controllerState.empty());

    // A knob change goes to the output selected when it moved.
    e.selectOutput (2);
    e.edit ([] (ControllerArticulator& a) { a.base = 0.75f; });
    e.selectOutput (5);
    EXPECT_EQ (f.stored().articulators[2].base, 0.75f);
    EXPECT_EQ (f.stored().articulators[5].base, 0.0f);

    // The LFO page swaps the toggle and the knobs.
    e.selectPage (1);
    EXPECT_EQ (e.onToggle.getButtonText(), "LFO on");
    EXPECT_FALSE (e.onToggle.getToggleState());
    EXPECT_FALSE (e.stretchKnobs[0]->isVisible());
    EXPECT_TRUE (e.lfoSpeedKnob->isVisible());
    EXPECT_EQ (e.lfoSpeedKnob->getSpec().toText (40000), "2.27 s");
    EXPECT_EQ (e.lfoSpeedKnob->getSpec().toText (65536), "0.06 s");
    EXPECT_EQ (e.lfoSpeedKnob->getSpec().toText (0), "1e+09 s");
    // Drawing on the LFO page switches the LFO on.
    e.graph.setSize (400, 200);
    e.graph.addPointAt ({ 200.0f, 60.0f });
    EXPECT_TRUE (f.stored().articulators[5].lfoOn);
    EXPECT_EQ (e.stretchKnobs[2]->getSpec().toText (-128), "-100%");
    EXPECT_EQ (e.stretchKnobs[0]->getSpec().toText (0), "0.00x");
}

TEST (EnvelopeControllerEditor, MapsKeysAndLinks)
{
    EnvelopeFixture f;
    auto& e = *f.editor;
    e.selectPage (3); // velocity map
    EXPECT_EQ (e.graph.axisMode, 2);
    const auto neutral = e.shownCurve();
    ASSERT_EQ (neutral.count, 2);
    EXPECT_EQ (neutral.values[0], 1.0f);
    auto shaped = neutral;
    shaped.values[0] = 0.2f;
    e.storeCurve (shaped);
    EXPECT_EQ (f.stored().articulators[0].maps[1].count, 2);
    e.storeCurve (neutral); // back onto the neutral line: empty again
    EXPECT_EQ (f.stored().articulators[0].maps[1].count, 0);
    e.storeCurve (shaped);
    e.resetMapButton.onClick();
    EXPECT_EQ (f.stored().articulators[0].maps[1].count, 0);

    e.highKeySlider.setValue (127.0, juce::sendNotificationSync);
    EXPECT_EQ (f.stored().articulators[0].highKey, 256);
    EXPECT_EQ (e.highKeySlider.getTextFromValue (127.0), "all above");
    e.lowKeySlider.setValue (60.0, juce::sendNotificationSync);
    EXPECT_EQ (f.stored().articulators[0].lowKey, 60);
    EXPECT_EQ (e.lowKeySlider.getTextFromValue (60.0), "C4");

    EXPECT_EQ (e.linksLabel.getText(), "Not linked yet. Right-click a knob > Link to internal controller > this output.");
    f.engine.edit ([] (Song& s)
    {
        Automation link;
        link.target = { AutomationTarget::mixerVolume, 1, 0, 0 };
        link.source = { -1, 0, 0, 0 };
        s.automations.push_back (link);
    }, true);
    e.refresh();
    EXPECT_TRUE (e.linksLabel.getText().startsWith ("Drives:\n")) << e.linksLabel.getText();

    e.tick();
    EXPECT_FLOAT_EQ (e.liveValues[3], 0.3f);
    e.setSize (760, 520);
    test::AppLook look;
    e.selectPage (0);
    test::saveShot (test::paintToImage (e), "envelope-controller-editor", 1);
}

TEST (EnvelopeControllerEditor, PatcherNodeHasNoTargetAndTinyWindowsWork)
{
    EnvelopeFixture f (-1);
    EXPECT_EQ (f.editor->linksLabel.getText(), "Cable this output to a parameter in the Patcher.");
    EXPECT_FALSE (f.editor->modXKnob->getSpec().target.has_value());
    f.editor->setSize (200, 40);
    EXPECT_EQ (f.editor->graph.getHeight(), 0);
}
} // namespace
