#pragma once

#include "ui/widgets/Hints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kelv::ui
{
/** The hint bar: what the control under the mouse is and does, with its keys. Least form. */
class HintBar : public juce::Component
{
public:
    /** kind 0 plain, 1 emphasised. */
    void setHint (const juce::String& text, const juce::String& keyText, int kind);
    /** A control's hint: its text with its value after it; emphasis highlights the value. */
    void setHint (const Hint& hint, bool emphasis);
    const juce::String& getText() const noexcept { return text; }
    const juce::String& getKeyText() const noexcept { return keyText; }

    void paint (juce::Graphics&) override;

private:
    juce::String text, keyText;
    int kind = 0;
};

/** Shows a hint in the hint bar instead of the hovered control's for a time. */
void setTransientHint (const Hint& hint, int milliseconds);
/** Ends the transient hint at once. */
void clearTransientHint();
/** The transient hint while it has not expired. */
std::optional<Hint> transientHint();

/** The "Last nudged" readout: the last tweaked parameter, clickable for its menu. */
class TweakReadout : public juce::Component
{
public:
    std::function<void()> onClick;
    juce::String parameterName, valueText;

    void setParameter (const juce::String& name, const juce::String& value);
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
} // namespace kelv::ui
