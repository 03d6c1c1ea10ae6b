#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::ui
{
/** The one floating label that shows a value while it is dragged or wheeled. Lives in the
    top-level component of the control it describes; never takes clicks. */
class ValueTip final : public juce::Component, private juce::Timer
{
public:
    ValueTip();

    /** Shows text over area (anchor coordinates) inside the anchor's top-level component;
        with flash it hides itself after 900 ms. Nothing when the anchor is not showing. */
    void show (juce::Component& anchor, juce::Rectangle<int> area, const juce::String& newText, bool flash);
    void hide();

    const juce::String& getText() const noexcept { return text; }

    /** Where the tip sits for an area given in the top-level component's coordinates. */
    static juce::Rectangle<int> placement (juce::Rectangle<int> topBounds, juce::Rectangle<int> area,
                                           const juce::String& text);

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    juce::String text;
};

/** The process-wide tip, or null before the first show (and after shutdown). */
ValueTip* currentValueTip();

void showValueTip (juce::Component& component, juce::Rectangle<int> area, const juce::String& text);
void flashValueTip (juce::Component& component, juce::Rectangle<int> area, const juce::String& text);
void hideValueTip();

/** One line of text that may widen up to maxWidth, then shrinks its font down to minHeight. */
void drawShrinkingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification just, juce::Font font, float minHeight, float maxWidth,
                        float minHorizontalScale);

/** The font and box drawShrinkingText settles on (for layout and tests). */
std::pair<juce::Font, juce::Rectangle<float>> fitShrinkingText (const juce::String& text, juce::Rectangle<float> area,
                                                                juce::Justification just, juce::Font font,
                                                                float minHeight, float maxWidth);
} // namespace kelv::ui
