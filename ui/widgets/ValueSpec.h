#pragma once

#include "model/AutomationTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kelv::ui
{
/** What a knob, slider, fader or value menu edits: range, default, step, mouse feel, texts and
    the automatable parameter behind it. Plain copyable value; controls keep their own copy. */
struct ValueSpec
{
    juce::String name;
    double min = 0.0;
    double max = 1.0;
    double defaultValue = 0.0;
    double interval = 0.0;    // 0: continuous
    double dragPixels = 150.0; // vertical travel for the whole range
    double wheelStep = 0.0;   // 0: 2% of the range per notch
    std::function<juce::String (double)> toText;
    std::function<std::optional<double> (const juce::String&)> fromText;
    std::optional<AutomationTarget> target;

    /** Reports the target to the touched-target hook (when both exist). */
    void touch() const;
};

ValueSpec percentSpec (const juce::String& name, double defaultValue);
ValueSpec panSpec (const juce::String& name);
/** A fader position 0..1 under the mixer's gain law, shown in dB. */
ValueSpec faderSpec (const juce::String& name, double defaultValue);
/** The record of a plain slider; its texts hold a weak reference to the slider. */
ValueSpec sliderSpec (juce::Slider& slider);
/** The record made stepped: whole steps, one per notch, 7.5 pixels of travel per step. */
ValueSpec steppedSpec (ValueSpec spec);

/** A parser that reads text in the units the formatter shows, over min..max. */
std::function<std::optional<double> (const juce::String&)> inverseOf (std::function<juce::String (double)> toText,
                                                                     double min, double max);

/** The display name of a slider: tooltip, attached or nearby label, component name, else "Knob". */
juce::String sliderLabel (juce::Slider& slider);

/** The number of a text by the record's rule (fromText, else parseNumber); no clamping. */
std::optional<double> parseValue (const ValueSpec& spec, const juce::String& text);

/** The nearest integer, halves to the even neighbour. */
double roundHalfEven (double value);
} // namespace kelv::ui
