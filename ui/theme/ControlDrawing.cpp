#include "ui/theme/ControlDrawing.h"

#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

namespace kelv::theme
{
void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float value, bool bipolar, juce::Colour colour,
               bool highlighted)
{
    if (! g.getClipBounds().intersects (area.getSmallestIntegerContainer()))
        return;

    const float d = juce::jmin (area.getWidth(), area.getHeight());
    if (d <= 4.0f)
        return;
    const auto centre = area.getCentre();
    const float r = d * 0.5f - 1.5f;
    const float start = juce::degreesToRadians (-135.0f), end = juce::degreesToRadians (135.0f);
    const float v = juce::jlimit (0.0f, 1.0f, value);
    const float angle = start + v * (end - start);

    g.setColour (highlighted ? controlDown : controlHover);
    g.fillEllipse (juce::Rectangle<float> (d - 7.0f, d - 7.0f).withCentre (centre));

    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    juce::Path track;
    track.addCentredArc (centre.x, centre.y, r, r, 0.0f, start, end, true);
    g.setColour (controlOn);
    g.strokePath (track, stroke);

    const float from = bipolar ? 0.0f : start;
    if (std::abs (angle - from) > 0.001f)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, r, r, 0.0f, juce::jmin (from, angle), juce::jmax (from, angle), true);
        g.setColour (highlighted ? colour.brighter (0.2f) : colour);
        g.strokePath (arc, stroke);
    }

    g.setColour (highlighted ? text : colour);
    g.drawLine ({ centre.getPointOnCircumference (r * 0.2f, angle), centre.getPointOnCircumference (r - 3.0f, angle) },
                1.5f);
}

void drawChevron (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const float w = juce::jmin (area.getWidth(), 6.0f), h = juce::jmin (area.getHeight(), w * 0.6f);
    const auto box = juce::Rectangle<float> (w, h).withCentre (area.getCentre());
    juce::Path p;
    p.addTriangle (box.getX(), box.getY(), box.getRight(), box.getY(), box.getCentreX(), box.getBottom());
    g.setColour (colour);
    g.fillPath (p);
}

juce::Colour drawDropBox (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool dimmed, bool chevron)
{
    const auto fill = highlighted ? controlDown : controlHover;
    fillRounded (g, area, 3.0f, dimmed ? fill.withMultipliedAlpha (0.6f) : fill);
    g.setColour (highlighted ? outline.brighter (0.2f) : controlOutline);
    g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 1.0f);
    if (chevron)
        drawChevron (g, { area.getRight() - 9.0f, area.getCentreY() - 1.5f, 6.0f, 3.5f }, textDim);
    return dimmed ? textFaint : (highlighted ? text : textDim);
}

juce::Colour readableStepColour (std::uint32_t colour, const Palette& palette)
{
    const auto accentColour = palette[12];
    if ((colour & 0x00ffffffu) == 0)
        return accentColour;

    const auto groupA = palette[20].getARGB(), groupB = palette[21].getARGB();
    const bool towardsBlack = ui::relativeLuminance (groupA) > 0.4;
    const auto base = juce::Colour (colour | 0xff000000u);
    const auto target = towardsBlack ? juce::Colours::black : juce::Colours::white;
    for (int step = 0; step <= 20; ++step)
    {
        const auto mixed = base.interpolatedWith (target, (float) step * 0.05f);
        const auto argb = mixed.getARGB();
        if (ui::contrastRatio (argb, groupA) >= 2.6 && ui::contrastRatio (argb, groupB) >= 2.6)
            return mixed;
    }
    return accentColour;
}
} // namespace kelv::theme
