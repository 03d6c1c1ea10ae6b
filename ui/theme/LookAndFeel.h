#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::theme
{
/** The look-and-feel of the whole application, coloured from the theme palette. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    /** Copies the current palette into the toolkit's colour ids (after a theme change). */
    void applyPalette();

    /** Menu bar items are measured tight while the menu bar has the "kelvTightMenuBar" property. */
    int getMenuBarItemWidth (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** The text after a tab in an item's text is its shortcut, drawn right-aligned; a marked key letter is underlined. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    /** Measures an item without the marker of its key letter. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
};

/** Compact popup menus (smaller font and rows), on by default. */
void setCompactMenus (bool on);
bool compactMenus();

/** Fills a rounded rectangle, skipped when its snapped bounds miss the clip region. */
void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour colour);

} // namespace kelv::theme
