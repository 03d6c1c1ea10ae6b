#pragma once

// The piano roll on an engine without devices, with synthesised mouse gestures and menu choices.
#include "../widgets/WidgetTestSupport.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"
#include "ui/notetools/DrumNames.h"
#include "ui/notetools/KeyRows.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include "ui/theme/MenuKey.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
inline Note note (std::int64_t position, std::int64_t length, int key, int channel = 0)
{
    Note n;
    n.position = position;
    n.length = length;
    n.key = key;
    n.channel = channel;
    return n;
}

inline Song songWithNotes (std::vector<Note> notes)
{
    Song song;
    for (const char* name : { "Lead", "Bass" })
    {
        ChannelDef c;
        c.name = name;
        song.channels.push_back (c);
    }
    song.channels[1].colour = 0x40c080;
    Pattern p;
    p.name = "Pattern 1";
    p.notes = std::move (notes);
    song.patterns.push_back (p);
    song.currentPattern = 0;
    return song;
}

/** An engine without devices, a piano roll of 1000 x 600 on it, and mouse presses that the engine
    sees as held from press to release (so one gesture is one undo step). */
struct PianoRollFixture : public ::testing::Test
{
    PianoRollFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        engine.setGestureSource ([this] { return held; });
        EditorGlobals::instance().setSnap (1, false); // the line snap: 240 ticks at the initial zoom
    }
    ~PianoRollFixture() override
    {
        roll.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    PianoRollComponent& make (std::vector<Note> notes)
    {
        engine.setSong (songWithNotes (std::move (notes)));
        engine.selectChannel (0);
        roll = std::make_unique<PianoRollComponent> (engine);
        roll->setSize (1000, 600);
        roll->changeListenerCallback (&engine);
        return *roll;
    }

    const std::vector<Note>& notes() const { return engine.getSong().patterns[0].notes; }

    /** Two more channels, "Pad" (2) without notes and "Keys" (3) with one note. */
    void addPadAndKeys()
    {
        engine.edit ([] (Song& s) {
            for (const char* name : { "Pad", "Keys" })
            {
                ChannelDef c;
                c.name = name;
                s.channels.push_back (c);
            }
            s.patterns[0].notes.push_back (note (0, 240, 60, 3));
        }, false);
    }

    juce::Point<float> at (double tick, int key) const
    {
        return { (float) roll->tickToX (tick), (float) (roll->keyToY (key) + roll->keyHeight / 2) };
    }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, juce::Point<float> down)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, roll.get(), roll.get(), now, down, now, 1, false);
    }

    /** Press at a, drag through the steps to b, release; the engine sees one held press. */
    void gesture (juce::Point<float> a, juce::Point<float> b, juce::ModifierKeys mods = {}, bool right = false)
    {
        const auto button = juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        const auto pressed = mods.withFlags (button.getRawFlags());
        held = ++pressTime;
        roll->mouseDown (event (a, pressed, a));
        for (int i = 1; i <= 4; ++i)
            roll->mouseDrag (event (a + (b - a) * (float) i / 4.0f, pressed, a));
        held.reset();
        roll->mouseUp (event (b, mods, a));
    }

    theme::LookAndFeel lookAndFeel;
    AudioEngine engine { false };
    std::unique_ptr<PianoRollComponent> roll;
    std::optional<double> held;
    double pressTime = 1000.0;
};

/** The item of a menu (or of its submenus) whose text starts with the given text. */
inline std::optional<juce::PopupMenu::Item> findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (theme::splitMenuKey (it.getItem().text).text.startsWith (text))
            return it.getItem();
    return std::nullopt;
}

inline void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto item = findItem (menu, text);
    ASSERT_TRUE (item.has_value()) << text;
    ASSERT_TRUE (item->isEnabled) << text;
    item->action();
}
} // namespace
} // namespace kelv
