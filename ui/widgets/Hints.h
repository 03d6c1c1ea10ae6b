#pragma once

#include "ui/widgets/ValueSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::ui
{
/** What a control shows in the hint bar; empty text and value mean no hint. */
struct Hint
{
    juce::String text;
    juce::String value;
    bool automatable = false;
    bool hasMenu = false;

    bool isEmpty() const { return text.isEmpty() && value.isEmpty(); }
};

/** A component that describes points of itself in the hint bar. */
class HintSource
{
public:
    virtual ~HintSource() = default;
    /** position in the component's own coordinates; an empty hint lets the search go on. */
    virtual Hint getHint (juce::Point<int> position) = 0;
};

/** Sets "kelvHint", "kelvHintMenu" and "kelvHintAuto" on a component. */
void setControlHint (juce::Component& component, const juce::String& text, bool hasMenu, bool automatable);

/** The hint of a hand-drawn value control: name (and usage), value text, menu mark. */
Hint valueHint (const ValueSpec& spec, double value, const juce::String& usage);

/** The usage text of a knob drawn by hand (translated). */
juce::String knobHint();

/** The hint for a point of a component, searching up through its parents. */
Hint hintAt (juce::Component* component, juce::Point<int> position);
} // namespace kelv::ui
