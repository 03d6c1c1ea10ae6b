#include "ui/hints/QuickTips.h"

namespace kelv::ui
{
void setHint (juce::Component& component, const juce::String& text, const juce::String& keys)
{
    const auto trimmed = keys.trim();
    component.getProperties().set ("kelvQuickTip", trimmed.isEmpty() ? text : text + "\t" + trimmed);
}

juce::String quickTipOf (const juce::Component& component)
{
    return component.getProperties()["kelvQuickTip"].toString();
}
} // namespace kelv::ui
