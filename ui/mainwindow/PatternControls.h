#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv::mainwindow
{
/** The fixed bar counts the length box steps through. */
constexpr int barLadder[12] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
/** Index of the largest ladder entry not above bars (0 below 2, 11 from 64). */
int ladderPosition (int bars);
/** The bar count steps rungs away on the ladder (a count between rungs steps down to the rung below). */
int stepBars (int bars, int steps);

/** Vertical drag-to-step and small-wheel accumulation shared by the pattern selector and box. */
struct StepGesture
{
    int dragSteps = 0;
    bool armed = false;
    bool moved = false;
    float wheelRemainder = 0.0f;

    void press (bool arm);
    /** Steps to report for a drag that has moved dy pixels from the press (0 when none). */
    int drag (int dy);
    /** +1, -1 or 0 for one wheel event. */
    int wheel (const juce::MouseWheelDetails& details);
};

/** The current pattern as previous arrow, name and next arrow (channel deck title bar). */
class PatternSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    PatternSelector();

    juce::String text;
    juce::Colour colour;
    int hoverPart = -1;
    std::function<void (int)> onStep;
    std::function<void()> onClick;

    /** Takes the name and colour to show; repaints only when either changed. */
    void show (const juce::String& name, juce::Colour newColour);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void step (int delta);
    StepGesture gesture;
};

/** The current pattern's length in bars. */
class PatternLengthBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    PatternLengthBox();

    int bars = 1;
    bool automatic = true;
    bool hovered = false;
    std::function<void (int)> onChange;
    std::function<void()> onMenu;
    int dragStartBars = 1;

    /** Takes the shown length; false when nothing changed. */
    bool show (int shownBars, bool isAutomatic);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
};

/** The toolbar's list of patterns; drag or wheel to step, click to open the list. */
class PatternBox : public juce::ComboBox
{
public:
    PatternBox();

    std::function<void (int)> onStep;

    /** Refills the items from the names unless they already match; selects current without notification. */
    void showPatterns (const juce::StringArray& names, int current);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    StepGesture gesture;
};
} // namespace kelv::mainwindow
