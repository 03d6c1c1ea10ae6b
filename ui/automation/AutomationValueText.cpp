#include "ui/automation/AutomationValueText.h"

namespace kelv
{
juce::String automationValueText (const AutomationTarget& target, float value)
{
    if (target.type == AutomationTarget::tempo)
        return juce::String ((double) value * 512.0 + 10.0, 2) + " BPM";
    return juce::String (value * 100.0f, 1) + "%";
}

float& copiedAutomationValue()
{
    static float value = -1.0f;
    return value;
}
} // namespace kelv
