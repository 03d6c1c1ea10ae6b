#pragma once

// The channel deck over an engine without devices, and the synthesised mouse it is driven with.
#include "engine/AudioEngine.h"
#include "ui/channeldeck/ChannelDeckComponent.h"
#include "tests/ui/widgets/WidgetTestSupport.h"
#include "ui/theme/LookAndFeel.h"

#include <gtest/gtest.h>

namespace kelv::decktest
{
using Area = ChannelDeckComponent::Area;

inline ChannelDef channelNamed (const std::string& name, std::uint32_t colour = 0, int mixer = 0)
{
    ChannelDef c;
    c.name = name;
    c.colour = colour;
    c.mixer = mixer;
    return c;
}

/** A deck inside a 900-pixel parent over an engine without devices, with five channels and a
    one-bar pattern. */
struct Deck : public ::testing::Test
{
    Deck()
    {
        // Name clicks open editor windows, on the screen when there is one.
        test::ignoreXErrors();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        Song song;
        for (const char* name : { "Kick", "Snare", "Hat", "Clap", "Bass" })
            song.channels.push_back (channelNamed (name));
        Pattern p;
        p.name = "Pattern 1";
        p.length = 3840;
        song.patterns.push_back (p);
        song.currentPattern = 0;
        engine.setSong (std::move (song));
        engine.setChannelSelection ({ 0 }, 0);
        parent.setSize (900, 400);
        parent.addAndMakeVisible (deck);
        deck.refreshFilter();
    }
    ~Deck() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    const Song& song() const { return engine.getSong(); }
    const Pattern& pattern() const { return song().patterns[0]; }
    int undoSteps() const { return engine.currentHistoryStep(); }

    juce::MouseEvent mouse (juce::Point<float> at, juce::ModifierKeys mods = {}, juce::Point<float> down = { -1, -1 },
                            int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        if (down.x < 0)
            down = at;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &deck, &deck, now, down, now, clicks, false);
    }

    juce::Point<float> stepPoint (int channel, int step) const
    {
        return deck.stepRect (channel, step).getCentre().toFloat();
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        deck.mouseDown (mouse (at, mods));
        pressedAt = at;
    }
    void dragTo (juce::Point<float> at, juce::ModifierKeys mods = {}) { deck.mouseDrag (mouse (at, mods, pressedAt)); }
    void release (juce::Point<float> at, juce::ModifierKeys mods = {}) { deck.mouseUp (mouse (at, mods, pressedAt)); }
    void click (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        press (at, mods);
        release (at, mods);
    }

    void edit (const std::function<void (Song&)>& change) { engine.edit (change, false); }

    theme::LookAndFeel lookAndFeel;
    AudioEngine engine { false };
    juce::Component parent;
    ChannelDeckComponent deck { engine };
    juce::Point<float> pressedAt;
};

inline const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
inline const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
inline const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
inline const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
inline const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
} // namespace kelv::decktest
