#include "engine/AudioEngine.h"
#include "model/NewProjectTemplates.h"
#include "ui/pianoroll/NoteNames.h"
#include "ui/workspace/TouchKeyboard.h"
#include "../widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct TouchFixture : public ::testing::Test
{
    TouchFixture()
    {
        engine.setSong (makeNewProjectSong (-1));
        panel = std::make_unique<TouchKeyboardPanel> (engine, false);
        keys().audition.setSend ([this] (int channel, int key, float velocity, bool down) {
            sent.push_back ({ channel, key, velocity, down });
            if (down)
                keys().pressed[key] = velocity;
            else
                keys().pressed.erase (key);
        });
    }

    ~TouchFixture() override { panel.reset(); } // its notes are released into `sent`

    TouchKeyboardPanel::Keys& keys() { return panel->keys; }

    /** A finger (source index) at a point of the key area. */
    juce::MouseEvent finger (int index, juce::Point<float> at, bool down = true)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        (void) index;
        return juce::MouseEvent (source, at, down ? test::leftButton() : juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &keys(),
                                 &keys(), juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    }

    juce::Point<float> centreOf (int key, float depth = 0.9f)
    {
        const auto r = keys().layout.keyBounds (key);
        return { r.getCentreX(), r.getY() + r.getHeight() * depth };
    }

    struct Sent
    {
        int channel, key;
        float velocity;
        bool down;
    };

    AudioEngine engine { false };
    std::unique_ptr<TouchKeyboardPanel> panel;
    std::vector<Sent> sent;
};
} // namespace

TEST (TouchKeyLayout, FindsWhiteAndBlackKeys)
{
    TouchKeyboardPanel::KeyLayout layout;
    layout.lowestKey = 48;
    layout.whiteKeys = 7;
    layout.width = 700.0f;
    layout.height = 100.0f;
    EXPECT_EQ (layout.highestWhiteKey(), 59);
    EXPECT_EQ (layout.keyBounds (48), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f));
    EXPECT_EQ (layout.keyBounds (49), juce::Rectangle<float> (69.0f, 0.0f, 62.0f, 62.0f));
    EXPECT_EQ (layout.keyBounds (59).getX(), 600.0f);

    const struct
    {
        float x, y;
        int key;
    } cases[] = { { 10, 80, 48 }, { 10, 10, 48 }, { 95, 10, 49 }, { 105, 10, 49 }, { 105, 70, 50 }, { 135, 10, 50 },
                  { 320, 10, 53 }, { 299, 10, 52 }, { 699, 99, 59 }, { 700, 10, -1 }, { -1, 10, -1 }, { 10, 100, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (layout.keyAt (c.x, c.y), c.key) << c.x << "," << c.y;

    layout.lowestKey = 120;
    EXPECT_EQ (layout.keyAt (650.0f, 90.0f), -1) << "keys above 127 do not exist";
}

TEST_F (TouchFixture, KeySizesAndOctavesKeepTheRangeInsideMidi)
{
    EXPECT_EQ (panel->keys.layout.whiteKeys, 28);
    EXPECT_EQ (panel->keys.layout.lowestKey, 48);
    EXPECT_EQ (panel->keys.layout.highestWhiteKey(), 95);
    panel->keySizeBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (panel->keys.layout.lowestKey, 48);
    EXPECT_EQ (panel->keys.layout.highestWhiteKey(), 107);

    panel->keySizeBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    for (int i = 0; i < 6; ++i)
        panel->shiftOctave (1);
    EXPECT_EQ (panel->keys.layout.lowestKey, 84);
    EXPECT_EQ (panel->keys.layout.highestWhiteKey(), 119);
    EXPECT_FALSE (panel->octaveUpButton.isEnabled());

    // More keys near the top move the range down until the top key fits.
    panel->keySizeBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_LE (panel->keys.layout.highestWhiteKey(), 127);
    EXPECT_EQ (panel->keys.layout.lowestKey, 60);

    panel->shiftOctave (-10);
    EXPECT_EQ (panel->keys.layout.lowestKey, 0);
    EXPECT_FALSE (panel->octaveDownButton.isEnabled());
    EXPECT_EQ (panel->rangeLabel.getText().upToFirstOccurrenceOf (" ", false, false), juce::String (noteNameWithOctave (0)));
}

TEST_F (TouchFixture, FingerSlidesReleaseAndPlayWithTheDepthAsVelocity)
{
    panel->setSize (820, 210);
    engine.selectChannel (1);
    keys().mouseDown (finger (0, centreOf (60, 0.0f)));
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].channel, 1);
    EXPECT_EQ (sent[0].key, 60);
    EXPECT_NEAR (sent[0].velocity, 0.2f, 1e-5f);

    keys().mouseDrag (finger (0, centreOf (60, 0.95f)));
    EXPECT_EQ (sent.size(), 1u) << "moving inside a key changes nothing";

    keys().mouseDrag (finger (0, centreOf (62, 1.0f - 1e-4f)));
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_FALSE (sent[1].down);
    EXPECT_EQ (sent[1].key, 60);
    EXPECT_EQ (sent[2].key, 62);
    EXPECT_NEAR (sent[2].velocity, 1.0f, 1e-3f);

    keys().mouseDrag (finger (0, { -5.0f, 50.0f }));
    EXPECT_TRUE (keys().pressed.empty()) << "sliding off the keys releases";
    keys().mouseDrag (finger (0, centreOf (64)));
    EXPECT_EQ (keys().pressed.count (64), 1u);
    keys().mouseUp (finger (0, centreOf (64), false));
    EXPECT_TRUE (keys().pressed.empty());

    // Fixed velocity plays the slider's value wherever the key is touched.
    panel->velocityModeBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (panel->fixedVelocitySlider.isEnabled());
    keys().mouseDown (finger (0, centreOf (65, 0.0f)));
    EXPECT_NEAR (sent.back().velocity, 0.8f, 1e-6f);

    // Another focused channel releases the notes at the next tick.
    engine.selectChannel (2);
    panel->timerCallback();
    EXPECT_TRUE (keys().pressed.empty());
    EXPECT_EQ (panel->statusLabel.getText(), "Plays: " + juce::String (engine.getSong().channels[2].name));
}

TEST_F (TouchFixture, NoChannelMeansNoSound)
{
    panel->setSize (820, 210);
    keys().channelToPlay = [] { return -1; };
    keys().mouseDown (finger (0, centreOf (60)));
    EXPECT_TRUE (sent.empty());
    EXPECT_TRUE (keys().pressed.empty());

    engine.setSong (Song {});
    panel->timerCallback();
    EXPECT_EQ (panel->statusLabel.getText(), "Select a channel in the Channel Deck");
}

TEST (TouchKeyboardSnapshot, ShowsAHeldChord)
{
    test::AppLook look;
    AudioEngine engine { false };
    auto panel = makeTouchKeyboardPanelForSnapshot (engine);
    EXPECT_EQ (panel->keys.pressed.size(), 4u);
    test::saveShot (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f), "touch-keyboard", 1);
}
