#include "ui/theme/IconButton.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

namespace kelv
{
IconButton::IconButton (const juce::String& name, int iconId, const juce::String& labelText)
    : juce::Button (name), icon (iconId), label (labelText)
{
}

void IconButton::setFlat (bool isFlat) { flat = isFlat; repaint(); }
void IconButton::setOnColour (juce::Colour c) { onColour = c; hasOnColour = true; repaint(); }
void IconButton::setOnIconColour (juce::Colour c) { onIconColour = c; hasOnIconColour = true; repaint(); }
void IconButton::setIconColour (juce::Colour c) { iconColour = c; hasIconColour = true; repaint(); }
void IconButton::setLabel (const juce::String& text) { label = text; repaint(); }
void IconButton::setIcon (int iconId) { icon = iconId; repaint(); }

void IconButton::setIconSize (float proportion, float maxPixels)
{
    iconProportion = proportion;
    iconMaxPixels = maxPixels;
    repaint();
}

juce::Font IconButton::labelFont() const
{
    return juce::Font (12.0f, juce::Font::bold);
}

int IconButton::preferredWidth (int height) const
{
    const int iconSide = (int) std::ceil (juce::jmin ((float) height * iconProportion, iconMaxPixels));
    if (label.isEmpty())
        return height;
    return iconSide + labelFont().getStringWidth (label) + 18;
}

void IconButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && onRightClick)
    {
        rightPressed = true;
        return;
    }
    juce::Button::mouseDown (e);
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightPressed)
    {
        rightPressed = false;
        if (getLocalBounds().contains (e.getPosition()) && onRightClick)
            onRightClick();
        return;
    }
    juce::Button::mouseUp (e);
}

void IconButton::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu() && onDoubleClick)
        onDoubleClick();
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat();
    const bool on = getToggleState();

    juce::Colour fill = juce::Colours::transparentBlack;
    if (on)
        fill = hasOnColour ? onColour : theme::controlOn;
    else if (! flat)
        fill = theme::controlFill;
    if (down)
        fill = theme::controlDown;
    else if (highlighted && ! on)
        fill = theme::controlHover;
    if (! fill.isTransparent())
    {
        g.setColour (fill);
        g.fillRoundedRectangle (area.reduced (0.5f), 4.0f);
    }
    if (! flat || highlighted)
    {
        g.setColour (highlighted ? theme::outline : theme::controlOutline);
        g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
    }

    auto colour = hasIconColour ? iconColour : theme::textDim;
    if (on)
        colour = hasOnIconColour ? onIconColour : theme::text;
    else if (highlighted)
        colour = colour.brighter (0.25f);
    if (! isEnabled())
        colour = colour.withMultipliedAlpha (0.4f);

    const float side = juce::jmin (juce::jmin (area.getWidth(), area.getHeight()) * iconProportion, iconMaxPixels);
    if (label.isEmpty())
    {
        drawIcon (g, icon, juce::Rectangle<float> (side, side).withCentre (area.getCentre()), colour);
        return;
    }
    auto row = area.reduced (6.0f, 0.0f);
    drawIcon (g, icon, row.removeFromLeft (side).withSizeKeepingCentre (side, side), colour);
    row.removeFromLeft (6.0f);
    g.setColour (on ? theme::text : theme::textDim);
    g.setFont (labelFont());
    g.drawFittedText (label, row.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}
} // namespace kelv
