#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv::ui
{
/** Edits a colour as hue, saturation and brightness: a hue/saturation disc, a brightness strip,
    three sliders, a hex field and a before/after swatch. The hue survives grey colours. */
class ColourPicker final : public juce::Component
{
public:
    class Wheel;
    class Strip;

    ColourPicker (juce::Colour initial, bool compact);
    ~ColourPicker() override;

    /** Called after every change made in the picker, and after setColour with notify. */
    std::function<void (juce::Colour)> onChange;

    void setColour (juce::Colour colour, bool notify);
    void setBeforeColour (juce::Colour colour);
    juce::Colour getColour() const;
    juce::Colour getBeforeColour() const noexcept { return beforeColour; }

    float getHue() const noexcept { return hue; }
    float getSaturation() const noexcept { return saturation; }
    float getBrightness() const noexcept { return brightness; }
    juce::Rectangle<int> getSwatchArea() const noexcept { return swatchArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    friend class Wheel;
    friend class Strip;

    void refresh (bool notify, juce::Component* source);
    void sliderMoved (juce::Slider& slider);
    void applyHexText();
    void setupRow (juce::Label& caption, const char* text, juce::Slider* slider, double max, const juce::String& suffix);

    float hue = 0.0f, saturation = 1.0f, brightness = 1.0f;
    juce::Colour beforeColour;
    bool compact;
    bool updating = false;
    std::unique_ptr<Wheel> wheel;
    std::unique_ptr<Strip> strip;
    juce::Slider hueSlider, saturationSlider, brightnessSlider;
    juce::Label hueCaption, saturationCaption, brightnessCaption, hexCaption;
    juce::TextEditor hexField;
    juce::Rectangle<int> swatchArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPicker)
};

class ColourPicker::Wheel final : public juce::Component
{
public:
    explicit Wheel (ColourPicker& owner);
    ~Wheel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Renders the disc (n x n) at a brightness. */
    static juce::Image renderDisc (int n, float brightness);
    /** How many times the disc image was rendered (it is cached between paints). */
    int renderCount() const noexcept { return renders; }

private:
    ColourPicker& picker;
    juce::Image disc;
    float discBrightness = -1.0f;
    int renders = 0;
};

class ColourPicker::Strip final : public juce::Component
{
public:
    explicit Strip (ColourPicker& owner);
    ~Strip() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    ColourPicker& picker;
};

/** Shows a picker with a title and OK/Cancel in a call-out box pointing at a screen area.
    Clicking elsewhere keeps the colour shown; Cancel and Escape apply nothing. */
juce::CallOutBox& showColourPicker (const juce::Rectangle<int>& screenArea, const juce::String& title,
                                    juce::Colour initial, std::function<void (juce::Colour)> onChange,
                                    std::function<void (juce::Colour)> onCommit, std::function<void()> onCancel);

/** The popup that showColourPicker puts in its box (built alone for tests and screenshots). */
std::unique_ptr<juce::Component> makeColourPickerPopup (const juce::String& title, juce::Colour initial,
                                                         std::function<void (juce::Colour)> onChange,
                                                         std::function<void (juce::Colour)> onCommit,
                                                         std::function<void()> onCancel);

/** "Default", the twelve colour choices and "Custom color..."; onPick gets 0 or an ARGB value. */
juce::PopupMenu colourMenu (unsigned current, std::function<void (unsigned)> onPick, juce::Rectangle<int> screenArea);
} // namespace kelv::ui
