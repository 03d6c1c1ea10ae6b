#pragma once

#include "ui/widgets/ValueSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kelv
{
class AudioEngine;
}

namespace kelv::ui
{
/** State of one vertical value drag, owned by the control. */
struct ValueDrag
{
    double startValue = 0.0;
    float startY = 0.0f;
    bool fine = false;
    bool active = false;

    void begin (const juce::MouseEvent& e, double value);
    /** The value for the current mouse position (reports the touch); the caller applies it. */
    double update (const juce::MouseEvent& e, const ValueSpec& spec);
};

/** Set by the main window while it exists: a touched automatable control reaches the engine. */
extern std::function<void (const AutomationTarget&)> touchedTargetHook;
/** The last copied value as a 0..1 position in its record's range; -1 when nothing was copied. */
extern double copiedValue;
/** The high-resolution millisecond time of the last view scroll. */
extern double lastScrollTime;

/** Middle button, or Alt with the left button and without Ctrl. */
bool isResetClick (const juce::MouseEvent& e);

/** Marks a view scroll, so the wheel does not turn a knob that slides under the mouse. */
void noteScroll();
/** Less than 400 ms since the last view scroll. */
bool recentlyScrolled();

/** The new value for a wheel move; no value when the move is ignored. */
std::optional<double> wheelValue (double current, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel,
                                  const ValueSpec& spec);

/** Appends reset, automation, copy, paste and type-in items. */
void addValueItems (juce::PopupMenu& menu, juce::Component& control, AudioEngine* engine, const ValueSpec& spec,
                    double value, std::function<void (double)> onChange);
/** The whole value menu as showValueMenu shows it. */
juce::PopupMenu makeValueMenu (juce::Component& control, AudioEngine* engine, const ValueSpec& spec, double value,
                               std::function<void (double)> onChange);
void showValueMenu (juce::Component& control, AudioEngine* engine, const ValueSpec& spec, double value,
                    std::function<void (double)> onChange);

/** Opens the "Type value" window. */
void typeValue (juce::Component& control, const ValueSpec& spec, double value, std::function<void (double)> onChange);
/** Builds the "Type value" window without showing it; result 1 applies the field's text. */
std::unique_ptr<juce::AlertWindow> makeTypeValueWindow (const ValueSpec& spec, double value);
/** Reads a typed text, clamps and snaps it, and calls onChange; nothing for text without a number. */
void applyTypedText (const ValueSpec& spec, const juce::String& text, const std::function<void (double)>& onChange);

/** The value menu of a plain slider. */
void showSliderMenu (juce::Slider& slider, AudioEngine* engine, const std::optional<AutomationTarget>& target);

/** min + a whole number of intervals, halves away from zero; unchanged without an interval. */
double snapToInterval (const ValueSpec& spec, double value);
} // namespace kelv::ui
