#pragma once

#include "engine/AudioEngine.h"
#include "ui/mainwindow/MainComponent.h"
#include "ui/theme/LookAndFeel.h"

#include <gtest/gtest.h>

namespace kelv::testing
{
/** An engine without devices and a main component built as test modes build it (no full start). */
struct MainWindowFixture : public ::testing::Test
{
    MainWindowFixture() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~MainWindowFixture() override
    {
        main.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    MainComponent& window()
    {
        if (main == nullptr)
            main = std::make_unique<MainComponent> (engine, false);
        return *main;
    }

    juce::Image paintAt (int width, int height)
    {
        window().setSize (width, height);
        return window().createComponentSnapshot (window().getLocalBounds(), true, 1.0f);
    }

    /** A mouse event on a component at a point, with modifiers and a press position. */
    juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                            juce::Point<float> down = {}, int clicks = 1)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, clicks, false);
    }

    theme::LookAndFeel lookAndFeel;
    AudioEngine engine { false };
    std::unique_ptr<MainComponent> main;
};
} // namespace kelv::testing
