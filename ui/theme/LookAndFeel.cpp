#include "ui/theme/LookAndFeel.h"

#include "ui/theme/MenuKey.h"
#include "ui/theme/Theme.h"

#include <atomic>

namespace kelv::theme
{
namespace
{
std::atomic<bool> compactMenuFlag { true };
} // namespace

void setCompactMenus (bool on) { compactMenuFlag = on; }
bool compactMenus() { return compactMenuFlag; }

void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour)
{
    if (! g.getClipBounds().intersects (area.getSmallestIntegerContainer()))
        return;
    g.setColour (colour);
    g.fillRoundedRectangle (area, corner);
}

LookAndFeel::LookAndFeel()
{
    applyPalette();
}

void LookAndFeel::applyPalette()
{
    using CS = juce::LookAndFeel_V4::ColourScheme;
    setColourScheme (CS (background, boxFill, controlFill, outline, text, controlHover, textOnAccent, accent, text));

    const std::pair<int, juce::Colour> ids[] = {
        { juce::ResizableWindow::backgroundColourId, background },
        { juce::DocumentWindow::textColourId, text },
        { juce::TextButton::buttonColourId, controlHover },
        { juce::TextButton::buttonOnColourId, accent },
        { juce::TextButton::textColourOffId, text },
        { juce::TextButton::textColourOnId, textOnAccent },
        { juce::ComboBox::backgroundColourId, controlFill },
        { juce::ComboBox::outlineColourId, controlOutline },
        { juce::ComboBox::textColourId, text },
        { juce::ComboBox::arrowColourId, textDim },
        { juce::PopupMenu::backgroundColourId, controlFill },
        { juce::PopupMenu::textColourId, text },
        { juce::PopupMenu::highlightedBackgroundColourId, accent },
        { juce::PopupMenu::highlightedTextColourId, textOnAccent },
        { juce::PopupMenu::headerTextColourId, textDim },
        { juce::Label::textColourId, text },
        { juce::TextEditor::backgroundColourId, boxFill },
        { juce::TextEditor::textColourId, text },
        { juce::TextEditor::outlineColourId, controlOutline },
        { juce::TextEditor::focusedOutlineColourId, accent },
        { juce::TextEditor::highlightColourId, accentWash },
        { juce::Slider::rotarySliderFillColourId, accent },
        { juce::Slider::rotarySliderOutlineColourId, controlOn },
        { juce::Slider::thumbColourId, valueLight },
        { juce::Slider::trackColourId, controlOn },
        { juce::Slider::backgroundColourId, controlFill },
        { juce::ScrollBar::thumbColourId, controlOn },
        { juce::TooltipWindow::backgroundColourId, controlFill },
        { juce::TooltipWindow::textColourId, text },
        { juce::TooltipWindow::outlineColourId, outline },
        { juce::AlertWindow::backgroundColourId, boxFill },
        { juce::AlertWindow::textColourId, text },
        { juce::AlertWindow::outlineColourId, outline },
    };
    for (const auto& [id, colour] : ids)
        setColour (id, colour);
}

juce::Font LookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return juce::Font (14.0f);
}

int LookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText)
{
    const bool tight = (bool) menuBar.getProperties().getWithDefault ("kelvTightMenuBar", false);
    const auto textWidth = getMenuBarFont (menuBar, itemIndex, itemText).getStringWidth (itemText);
    return textWidth + (tight ? 10 : 18);
}

void LookAndFeel::drawMenuBarBackground (juce::Graphics&, int, int, bool, juce::MenuBarComponent&)
{
    // The main window paints the strip behind the menu bar.
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return juce::Font (compactMenus() ? 14.0f : 16.0f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (controlFill);
    g.setColour (outline);
    g.drawRect (0, 0, width, height);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool highlighted, bool down)
{
    auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    auto fill = backgroundColour;
    if (down)
        fill = controlDown;
    else if (highlighted)
        fill = fill.brighter (0.08f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (highlighted ? outline : controlOutline);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.5f);
    g.setColour (box.isMouseOver (true) ? controlHover : controlFill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (box.hasKeyboardFocus (true) ? accent : controlOutline);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    juce::Path arrow;
    const float cx = (float) width - 10.0f, cy = (float) height * 0.5f;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (textDim);
    g.fillPath (arrow);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (2.0f);
    const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
    const auto centre = bounds.getCentre();
    const float angle = startAngle + sliderPos * (endAngle - startAngle);

    g.setColour (controlHover);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre).reduced (3.0f));

    juce::Path track, value;
    track.addCentredArc (centre.x, centre.y, radius - 1.5f, radius - 1.5f, 0.0f, startAngle, endAngle, true);
    value.addCentredArc (centre.x, centre.y, radius - 1.5f, radius - 1.5f, 0.0f, startAngle, angle, true);
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (controlOn);
    g.strokePath (track, stroke);
    g.setColour (slider.isMouseButtonDown() ? accent : valueLight);
    g.strokePath (value, stroke);

    const auto tip = centre.getPointOnCircumference (radius - 5.0f, angle);
    g.drawLine ({ centre, tip }, 1.5f);
}
void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                     const juce::Colour* textColour)
{
    const int tab = shortcutKeyText.isNotEmpty() ? -1 : text.indexOfChar ('\t');
    const auto label = splitMenuKey (tab < 0 ? text : text.substring (0, tab));
    const auto shortcut = tab < 0 ? shortcutKeyText : text.substring (tab + 1).trim();
    LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, label.text,
                                       shortcut, icon, textColour);
    if (isSeparator || label.keyIndex < 0)
        return;

    // Underline the key letter where the base drawing put it: the same insets, font and icon column.
    auto r = area.reduced (1);
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    r.removeFromLeft (juce::roundToInt (maxFontHeight));
    if (icon != nullptr)
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    const float x = (float) r.getX() + font.getStringWidthFloat (label.text.substring (0, label.keyIndex));
    const float width = font.getStringWidthFloat (label.text.substring (label.keyIndex, label.keyIndex + 1));
    const float y = (float) r.getCentreY() - font.getHeight() * 0.5f + font.getAscent() + 1.0f;
    const auto colour = isHighlighted && isActive ? findColour (juce::PopupMenu::highlightedTextColourId)
                                                  : (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    g.fillRect (x, y, width, 1.0f);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize (splitMenuKey (text).text, isSeparator, standardMenuItemHeight, idealWidth,
                                               idealHeight);
}

} // namespace kelv::theme
