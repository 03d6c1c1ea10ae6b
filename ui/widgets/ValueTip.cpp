#include "ui/widgets/ValueTip.h"

#include "ui/theme/Theme.h"

namespace kelv::ui
{
namespace
{
    struct ValueTipHolder;
    ValueTipHolder* tipHolder = nullptr;

    /** Owns the tip until shutdown and forgets itself first, so later calls find no tip. */
    struct ValueTipHolder final : juce::DeletedAtShutdown
    {
        ~ValueTipHolder() override
        {
            if (tipHolder == this)
                tipHolder = nullptr;
        }

        ValueTip tip;
    };

    ValueTip& tipInstance()
    {
        if (tipHolder == nullptr)
            tipHolder = new ValueTipHolder();
        return tipHolder->tip;
    }

    juce::Font tipFont()
    {
        return juce::Font (12.0f, juce::Font::bold);
    }
} // namespace

ValueTip::ValueTip()
{
    setAlwaysOnTop (true);
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

void ValueTip::show (juce::Component& anchor, juce::Rectangle<int> area, const juce::String& newText, bool flash)
{
    if (! anchor.isShowing())
        return;

    auto* top = anchor.getTopLevelComponent();
    if (getParentComponent() != top)
        top->addAndMakeVisible (this);

    text = newText;
    setBounds (placement (top->getLocalBounds(), top->getLocalArea (&anchor, area), text));
    toFront (false);
    setVisible (true);
    repaint();

    if (flash)
        startTimer (900);
    else
        stopTimer();
}

juce::Rectangle<int> ValueTip::placement (juce::Rectangle<int> topBounds, juce::Rectangle<int> a,
                                          const juce::String& tipText)
{
    const int w = (int) std::ceil (tipFont().getStringWidthFloat (tipText)) + 22;
    const int x = a.getX() + a.getWidth() / 2 - w / 2;
    const int y = a.getY() - 25 >= 2 ? a.getY() - 25 : a.getBottom() + 3;
    return juce::Rectangle<int> (x, y, w, 23).constrainedWithin (topBounds.reduced (2));
}

void ValueTip::hide()
{
    stopTimer();
    setVisible (false);
}

void ValueTip::timerCallback()
{
    stopTimer();
    setVisible (false);
}

void ValueTip::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> r (b.getX() + 1.0f, b.getY() + 1.5f, std::max (0.0f, b.getWidth() - 2.0f),
                                    std::max (0.0f, b.getHeight() - 3.0f));
    const float corner = r.getHeight() / 2.0f;

    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (r.translated (0.0f, 1.5f), corner);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff30333c), 0.0f, r.getY(), juce::Colour (0xff1e2026), 0.0f,
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    g.setColour (theme::accent.withAlpha (0.75f));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    const float row = std::floor (r.getY()) + 1.0f;
    g.fillRect (juce::Rectangle<float> (r.getX() + corner, row, std::max (0.0f, r.getWidth() - 2.0f * corner), 1.0f));

    g.setColour (theme::text);
    g.setFont (tipFont());
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

ValueTip* currentValueTip()
{
    return tipHolder != nullptr ? &tipHolder->tip : nullptr;
}

void showValueTip (juce::Component& component, juce::Rectangle<int> area, const juce::String& text)
{
    tipInstance().show (component, area, text, false);
}

void flashValueTip (juce::Component& component, juce::Rectangle<int> area, const juce::String& text)
{
    tipInstance().show (component, area, text, true);
}

void hideValueTip()
{
    if (auto* tip = currentValueTip())
        tip->hide();
}

std::pair<juce::Font, juce::Rectangle<float>> fitShrinkingText (const juce::String& text, juce::Rectangle<float> area,
                                                                juce::Justification just, juce::Font font,
                                                                float minHeight, float maxWidth)
{
    const float limit = std::max (maxWidth, area.getWidth());
    float width = font.getStringWidthFloat (text);

    while (font.getHeight() > minHeight && width > limit)
    {
        font.setHeight (std::max (font.getHeight() - 0.5f, minHeight));
        width = font.getStringWidthFloat (text);
    }

    auto box = area;
    if (width > area.getWidth() && limit > area.getWidth())
    {
        const float w = std::min (width + 2.0f, limit);
        if (just.testFlags (juce::Justification::left))
            box = area.withWidth (w);
        else if (just.testFlags (juce::Justification::right))
            box = area.withLeft (area.getRight() - w);
        else
            box = area.withSizeKeepingCentre (w, area.getHeight());
    }

    return { font, box };
}

void drawShrinkingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification just, juce::Font font, float minHeight, float maxWidth,
                        float minHorizontalScale)
{
    const auto [fitted, box] = fitShrinkingText (text, area, just, font, minHeight, maxWidth);
    g.setFont (fitted);
    g.drawFittedText (text, box.toNearestInt(), just, 1, minHorizontalScale);
}
} // namespace kelv::ui
