#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
/** A button that shows an icon of the icon set, optionally with a text label beside it. */
class IconButton : public juce::Button
{
public:
    IconButton (const juce::String& name, int icon, const juce::String& label = {});

    void setFlat (bool flat);
    void setOnColour (juce::Colour colour);
    void setOnIconColour (juce::Colour colour);
    void setIconColour (juce::Colour colour);
    /** Icon side as a proportion of the button's smaller side, at most maxPixels. */
    void setIconSize (float proportion, float maxPixels);
    void setLabel (const juce::String& label);
    void setIcon (int icon);
    int getIcon() const noexcept { return icon; }
    const juce::String& getLabel() const noexcept { return label; }

    /** The width that shows icon and label at this height. */
    int preferredWidth (int height) const;

    /** Called when the right button is released inside; while set, a right press does not press the button. */
    std::function<void()> onRightClick;
    /** Called on a left double click. */
    std::function<void()> onDoubleClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Font labelFont() const;

    int icon;
    juce::String label;
    bool flat = false;
    juce::Colour onColour, onIconColour, iconColour;
    bool hasOnColour = false, hasOnIconColour = false, hasIconColour = false;
    float iconProportion = 0.62f, iconMaxPixels = 19.0f;
    bool rightPressed = false;
};
} // namespace kelv
