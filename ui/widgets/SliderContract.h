#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::ui
{
/** One global mouse listener that gives every plain slider the program's knob behaviour:
    Ctrl for fine drag, middle-click reset, the program's wheel rule, the value tip and the
    common value menu. Sliders opt out with the "kelvOwnContract" property. */
class SliderContract final : public juce::MouseListener
{
public:
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
};

void installSliderContract();
void removeSliderContract();
/** The installed contract, or null. */
SliderContract* installedSliderContract();

/** The slider an event belongs to: its component or the nearest slider above it. */
juce::Slider* sliderOfEvent (const juce::MouseEvent& e);
/** Whether the contract serves a slider (single-value, not opted out). */
bool contractApplies (const juce::Slider* slider);
/** Takes a slider over once: remembers its sensitivity, switches off its own wheel and menu. */
void adoptSlider (juce::Slider& slider);
/** Sets the adopted sensitivity, ten times it while fine. */
void applyFineDrag (juce::Slider& slider, bool fine);

/** Marks a slider that shows its own right-click menu. */
void setOwnMenu (juce::Slider& slider);
} // namespace kelv::ui
