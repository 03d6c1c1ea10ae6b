#include "ui/controllers/UnitSpec.h"

namespace kelv::ctlui
{
ui::ValueSpec unitSpec (const juce::String& name, double defaultValue, std::optional<AutomationTarget> target)
{
    ui::ValueSpec spec;
    spec.name = name;
    spec.min = 0.0;
    spec.max = 1.0;
    spec.defaultValue = defaultValue;
    spec.interval = 0.0;
    spec.dragPixels = 150.0;
    spec.wheelStep = 0.0;
    spec.target = target;
    spec.toText = [] (double v) { return juce::String (v, 3); };
    spec.fromText = [] (const juce::String& text) -> std::optional<double> { return juce::jlimit (0.0, 1.0, text.getDoubleValue()); };
    return spec;
}
} // namespace kelv::ctlui
