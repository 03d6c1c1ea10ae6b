#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "io/EnvelopeControllerData.h"
#include "model/Song.h"
#include "ui/controllers/KeyboardControllerEditor.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct KeyboardFixture
{
    AudioEngine engine { false };
    std::unique_ptr<KeyboardControllerEditor> editor;

    KeyboardFixture()
    {
        Song song;
        ChannelDef c;
        c.instrument = 8;
        c.controllerState = writeKeyboardControllerState ({}, {});
        song.channels.push_back (c);
        engine.setSong (std::move (song));
        editor = std::make_unique<KeyboardControllerEditor> (
            engine, [] (Song& s) { return s.channels.empty() ? nullptr : &s.channels[0]; }, [] { return 0.25f; });
        editor->setSize (760, 300);
        // 132 keys of 5 pixels each, values from y = 0 (1) to y = 100 (0).
        editor->keys.setSize (660, 118);
    }

    KeyboardControllerData data() const { return *readKeyboardControllerState (engine.getSong().channels[0].controllerState); }
    juce::Point<float> at (int key, float value) const { return { (float) key * 5.0f + 2.0f, 100.0f - value * 100.0f }; }
    void press (int key, float value, bool right = false)
    {
        const auto mods = right ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) : test::leftButton();
        editor->keys.mouseDown (test::mouseAt (editor->keys, at (key, value), mods));
    }
    void drag (int key, float value, bool right = false)
    {
        const auto mods = right ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) : test::leftButton();
        editor->keys.mouseDrag (test::mouseAt (editor->keys, at (key, value), mods));
    }
};

TEST (KeyboardControllerState, WriteReadsBack)
{
    KeyboardControllerData d;
    d.values[0] = 0.5f;
    d.values[131] = 7.0f;
    d.noteOffValue = NAN;
    d.autoRelease = true;
    const auto blob = writeKeyboardControllerState (d, { 1, 2, 3 });
    ASSERT_EQ (blob.size(), 554u);
    EXPECT_EQ (blob[0], 3);
    EXPECT_EQ (blob[4], 32);
    const auto back = readKeyboardControllerState (blob);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->values[0], 0.5f);
    EXPECT_EQ (back->values[131], 1.0f);
    EXPECT_EQ (back->noteOffValue, 0.0f);
    EXPECT_TRUE (back->autoRelease);
}

TEST (KeyboardControllerEditor, DrawingKeyValues)
{
    KeyboardFixture f;
    // A right-drag from key 10 at 0 to key 20 at 1 draws a straight line...
    f.press (10, 0.0f, true);
    f.drag (20, 1.0f, true);
    for (int k = 10; k <= 20; ++k)
        EXPECT_NEAR (f.data().values[(size_t) k], (k - 10) / 10.0f, 1e-5f) << k;
    // ...and moving back to 15 keeps 16..20 as they were before the press.
    f.drag (15, 0.5f, true);
    for (int k = 16; k <= 20; ++k)
        EXPECT_EQ (f.data().values[(size_t) k], 0.0f) << k;

    // A fast left drag fills the skipped keys.
    f.press (40, 0.2f);
    f.drag (50, 0.2f);
    for (int k = 40; k <= 50; ++k)
        EXPECT_NEAR (f.data().values[(size_t) k], 0.2f, 1e-5f) << k;

    // Above the graph is 1, left of it key 0; the right end is key 131.
    f.editor->keys.mouseDown (test::mouseAt (f.editor->keys, { -20.0f, -50.0f }, test::leftButton()));
    EXPECT_EQ (f.data().values[0], 1.0f);
    EXPECT_EQ (f.editor->keys.keyAt (659.0f), 131);
    f.editor->keys.mouseExit (test::mouseAt (f.editor->keys, { 0, 0 }));
    EXPECT_EQ (f.editor->keys.hoverKey, -1);
}

TEST (KeyboardControllerEditor, ButtonsKnobAndToggle)
{
    KeyboardFixture f;
    f.editor->ramp.onClick();
    auto d = f.data();
    EXPECT_EQ (d.values[0], 0.0f);
    EXPECT_EQ (d.values[127], 1.0f);
    EXPECT_EQ (d.values[131], 1.0f);
    f.editor->edit ([] (KeyboardControllerData& x) { x.values[5] = 0.25f; });
    f.editor->invert.onClick();
    EXPECT_EQ (f.data().values[5], 0.75f);
    f.editor->clear.onClick();
    EXPECT_EQ (f.data().values[5], 0.0f);

    f.editor->autoRelease.setToggleState (true, juce::dontSendNotification);
    f.editor->autoRelease.onClick();
    EXPECT_TRUE (f.data().autoRelease);

    // A channel without a readable state is never made one.
    f.engine.edit ([] (Song& s) { s.channels[0].controllerState = { 1, 2 }; }, true);
    f.editor->clear.onClick();
    EXPECT_EQ (f.engine.getSong().channels[0].controllerState, (std::vector<std::uint8_t> { 1, 2 }));
    f.editor->refresh();
    EXPECT_FALSE (f.editor->autoRelease.getToggleState());

    f.engine.edit ([] (Song& s) { s.channels[0].controllerState = writeKeyboardControllerState ({}, {}); }, true);
    f.editor->resized();
    test::AppLook look;
    f.editor->edit ([] (KeyboardControllerData& x) { for (int i = 0; i < 132; ++i) x.values[(size_t) i] = (float) (i % 24) / 23.0f; });
    test::saveShot (test::paintToImage (*f.editor), "keyboard-controller-editor", 1);
}
} // namespace
