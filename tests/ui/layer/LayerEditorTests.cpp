#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "model/Song.h"
#include "../widgets/ChannelPageShot.h"
#include "ui/layer/LayerEditor.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
/** Channel 5 is a layer over channels 1, 2 and 3 ("A", "B", "C"); channel 7 is another layer. */
struct LayerFixture
{
    AudioEngine engine { false };

    LayerFixture()
    {
        Song song;
        song.channels.resize (8);
        for (int i = 0; i < 8; ++i)
            song.channels[(size_t) i].name = std::string (1, (char) ('@' + i));
        song.channels[5].instrument = (std::uint8_t) InstrumentKind::layer;
        song.channels[5].name = "Stack";
        song.channels[7].instrument = (std::uint8_t) InstrumentKind::layer;
        song.channels[5].layer.children = { 1, 2, 3 };
        song.channels[2].keyRegionLow = song.channels[2].keyRegionHigh = 60;
        song.channels[3].keyRegionLow = 48;
        song.channels[3].keyRegionHigh = 71;
        engine.setSong (std::move (song));
    }
    const ChannelDef& layer() const { return engine.getSong().channels[5]; }
};

juce::MouseEvent rightAt (juce::Component& c, juce::Point<float> p)
{
    return test::mouseAt (c, p, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

TEST (LayerEditor, LayoutOfBothVariants)
{
    LayerFixture f;
    LayerEditor rack (f.engine, LayerSource::rack (5));
    EXPECT_EQ (rack.getBounds(), juce::Rectangle<int> (0, 0, 600, 360));
    EXPECT_EQ (rack.setChildrenButton.getBounds(), juce::Rectangle<int> (14, 46, 180, 28));
    EXPECT_EQ (rack.showChildrenButton.getPosition(), juce::Point<int> (14, 80));
    EXPECT_EQ (rack.layeringButton.getPosition(), juce::Point<int> (14, 114));
    EXPECT_EQ (rack.randomToggle.getBounds(), juce::Rectangle<int> (14, 152, 114, 24));
    EXPECT_EQ (rack.sequentialToggle.getPosition(), juce::Point<int> (14, 178));
    EXPECT_EQ (rack.crossfadeToggle.getPosition(), juce::Point<int> (14, 204));
    EXPECT_EQ (rack.fadeKnob->getBounds(), juce::Rectangle<int> (128, 156, 66, 70));
    EXPECT_EQ (rack.levelKnob, nullptr);
    EXPECT_EQ (rack.listPanel(), juce::Rectangle<int> (210, 46, 376, 222));
    // White keys 8.9375 px wide (one pixel apart) and 40 high, black keys 24 high.
    EXPECT_FLOAT_EQ (rack.keyBox (12).getWidth(), 7.9375f);
    EXPECT_FLOAT_EQ (rack.keyBox (12).getHeight(), 40.0f);
    EXPECT_FLOAT_EQ (rack.keyBox (13).getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (rack.keyBox (14).getX(), 14.0f + 8.9375f);

    LayerEditor patcher (f.engine, LayerSource { [] (Song& s) { return &s.channels[5]; }, [] (Song& s) { return std::vector<ChannelDef*> { &s.channels[1] }; }, -1 });
    EXPECT_FALSE (patcher.setChildrenButton.isVisible());
    EXPECT_EQ (patcher.cableHint.getBounds(), juce::Rectangle<int> (14, 46, 180, 34));
    EXPECT_EQ (patcher.layeringButton.getPosition(), juce::Point<int> (14, 84));
    EXPECT_EQ (patcher.randomToggle.getY(), 122);
    EXPECT_EQ (patcher.fadeKnob->getPosition(), juce::Point<int> (128, 126));
    EXPECT_EQ (patcher.levelKnob->getPosition(), juce::Point<int> (15, 206));
    EXPECT_EQ (patcher.panKnob->getPosition(), juce::Point<int> (75, 206));
    EXPECT_EQ (patcher.pitchKnob->getPosition(), juce::Point<int> (135, 206));
    EXPECT_EQ (patcher.pitchKnob->getSpec().toText (1.5), "+1.50 st");
    EXPECT_EQ (patcher.pitchKnob->getSpec().toText (-0.25), "-0.25 st");
    EXPECT_EQ (patcher.pitchKnob->getSpec().toText (0.0), "0.00 st");
}

TEST (LayerEditor, ModesFadeTextAndRootKey)
{
    LayerFixture f;
    LayerEditor editor (f.engine, LayerSource::rack (5));
    EXPECT_FALSE (editor.fadeKnob->isEnabled());
    EXPECT_FLOAT_EQ (editor.fadeKnob->getAlpha(), 0.4f);

    editor.randomToggle.triggerClick();
    test::pumpMessages();
    EXPECT_TRUE (f.layer().layer.random);
    editor.sequentialToggle.triggerClick();
    test::pumpMessages();
    EXPECT_FALSE (f.layer().layer.random);
    EXPECT_TRUE (f.layer().layer.sequential);
    EXPECT_FALSE (editor.randomToggle.getToggleState());
    editor.sequentialToggle.triggerClick();
    test::pumpMessages();
    EXPECT_FALSE (f.layer().layer.random || f.layer().layer.sequential);
    editor.crossfadeToggle.triggerClick();
    test::pumpMessages();
    EXPECT_TRUE (editor.fadeKnob->isEnabled());

    const std::pair<double, const char*> threeChildren[] = { { 0.5, "child 2" }, { 0.25, "1+2" }, { 0.495, "child 2" }, { 0.49, "1+2" }, { 0.51, "2+3" },
                                                             { 0.0, "child 1" }, { 1.0, "child 3" } };
    for (auto [fade, text] : threeChildren)
        EXPECT_EQ (editor.fadeText (fade), text) << fade;
    f.engine.edit ([] (Song& s) { s.channels[5].layer.children = { 2 }; }, false);
    EXPECT_EQ (editor.fadeText (0.3), "30%");

    // A right press on a key sets the root; a left press does nothing; presses between keys miss.
    const int before = f.engine.currentHistoryStep();
    const auto key72 = editor.keyBox (72).getCentre().toInt();
    editor.mouseDown (test::mouseAt (editor, key72.toFloat(), test::leftButton()));
    EXPECT_EQ (f.engine.currentHistoryStep(), before);
    editor.mouseDown (rightAt (editor, key72.toFloat()));
    EXPECT_EQ (f.layer().misc.rootNote, 72);
    const auto strip = juce::Point<float> (editor.keyBox (64).getCentreX(), editor.keyBox (64).getY() - 10.0f); // the range strip above E5
    editor.mouseDown (rightAt (editor, strip));
    EXPECT_EQ (f.layer().misc.rootNote, 64); // a white key takes the whole height of the area
}

TEST (LayerEditor, ChildrenCommandsRowsAndMenus)
{
    LayerFixture f;
    LayerEditor editor (f.engine, LayerSource::rack (5));
    test::paintToImage (editor);
    ASSERT_EQ (editor.rows.size(), 3u);
    EXPECT_EQ (editor.rows[0].x, 214);
    EXPECT_EQ (editor.rows[0].y, 67);
    EXPECT_EQ (editor.rows[0].width, 368);

    // A left press on a row selects its channel; the row menu removes it or opens its keyboard.
    editor.mouseDown (test::mouseAt (editor, { 300.0f, 92.0f }, test::leftButton()));
    EXPECT_EQ (f.engine.getFocusedChannel(), 2);
    const auto items = test::itemsOf (editor.makeRowMenu (1, 2));
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Remove from this Layer");
    items[1].action();
    EXPECT_EQ (f.engine.getSong().channels[2].keyRegionLow, 0);
    EXPECT_EQ (f.engine.getSong().channels[2].keyRegionHigh, 127);
    items[0].action();
    EXPECT_EQ (f.layer().layer.children, (std::vector<std::int32_t> { 1, 3 }));

    // Set children takes the deck's selection (the layer itself and other layers dropped).
    f.engine.setChannelSelection ({ 2, 3, 5, 7, 4 }, 2);
    editor.setChildrenButton.triggerClick();
    test::pumpMessages();
    EXPECT_EQ (f.layer().layer.children, (std::vector<std::int32_t> { 2, 3, 4 }));
    f.engine.setChannelSelection ({ 0 }, 0);
    editor.showChildrenButton.triggerClick();
    test::pumpMessages();
    EXPECT_EQ (f.engine.getSelectedChannels(), (std::vector<int> { 2, 3, 4 }));

    const auto layering = test::itemsOf (editor.makeLayeringMenu());
    ASSERT_EQ (layering.size(), 4u);
    f.engine.edit ([] (Song& s) { s.channels[5].misc.rootNote = 40; }, false);
    layering[0].action(); // split
    EXPECT_EQ (f.engine.getSong().channels[3].keyRegionLow, 41);
    layering[1].action(); // reset
    EXPECT_EQ (f.engine.getSong().channels[3].keyRegionLow, 0);

    f.engine.edit ([] (Song& s) { s.channels[5].layer.children.clear(); }, false);
    for (const auto& item : test::itemsOf (editor.makeLayeringMenu()))
        EXPECT_FALSE (item.isEnabled) << item.text;
    test::paintToImage (editor);
    EXPECT_TRUE (editor.rows.empty());

    // A layer that is gone: every command changes nothing.
    LayerEditor gone (f.engine, LayerSource::rack (1));
    const auto before = f.engine.getSong().channels;
    gone.randomToggle.triggerClick();
    gone.editChildren ([] (ChannelDef&, const std::vector<ChannelDef*>& c) { for (auto* x : c) x->name = "changed"; });
    test::pumpMessages();
    EXPECT_EQ (f.engine.getSong().channels, before);
}

TEST (LayerEditor, PaintsRowsStripAndKeys)
{
    LayerFixture f;
    f.engine.edit ([] (Song& s) {
        s.channels[5].layer.crossfade = true;
        s.channels[5].layer.fade = 0.25f;
    }, false);
    LayerEditor editor (f.engine, LayerSource::rack (5));
    const auto image = test::paintToImage (editor);
    test::saveShot (image, "layer-editor", 1);
    // Root C5 in the accent; weights 0.5, 0.5, 0: the third bar holds no accent.
    EXPECT_EQ (image.getPixelAt ((int) editor.keyBox (60).getCentreX(), (int) editor.keyBox (60).getBottom() - 3), juce::Colour (0xffe5383b));
    EXPECT_EQ (image.getPixelAt (516 + 10, 67 + 12), juce::Colour (0xffe5383b));
    EXPECT_EQ (image.getPixelAt (516 + 40, 67 + 12), juce::Colour (0xff2c2f37));
    EXPECT_EQ (image.getPixelAt (516 + 10, 67 + 48 + 12), juce::Colour (0xff2c2f37));
}

TEST (ScreenLayerEditor, ChannelSettingsShowTheLayerPage)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    LayerFixture f;
    test::expectChannelPage<LayerEditor> (f.engine, 5, "layer-window");
}
} // namespace
