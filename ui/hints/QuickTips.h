#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::ui
{
/** Stores a control's quick tip ("kelvQuickTip"): the text alone when keys (trimmed) is empty,
    else the text, a tab and the trimmed keys. */
void setHint (juce::Component& component, const juce::String& text, const juce::String& keys);

/** The quick tip a control carries, or the empty text. */
juce::String quickTipOf (const juce::Component& component);
} // namespace kelv::ui
