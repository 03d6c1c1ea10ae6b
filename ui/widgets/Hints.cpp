#include "ui/widgets/Hints.h"
#include "app/Translation.h"

#include "ui/workspace/ValueText.h"

namespace kelv::ui
{
void setControlHint (juce::Component& component, const juce::String& text, bool hasMenu, bool automatable)
{
    auto& props = component.getProperties();
    props.set ("kelvHint", text);
    props.set ("kelvHintMenu", hasMenu);
    props.set ("kelvHintAuto", automatable);
}

Hint valueHint (const ValueSpec& spec, double value, const juce::String& usage)
{
    Hint hint;
    hint.text = usage.isEmpty() ? spec.name : spec.name + " - " + usage;
    hint.value = formatValue (spec, value);
    hint.automatable = spec.target.has_value();
    hint.hasMenu = true;
    return hint;
}

juce::String knobHint()
{
    return tr ("[LMB] drag  [Ctrl] fine  [Wheel] step  [Alt][LMB] reset  [2xLMB] type  [RMB] menu");
}

Hint hintAt (juce::Component* component, juce::Point<int> position)
{
    auto* cur = component;
    auto p = position;

    while (cur != nullptr)
    {
        if (auto* source = dynamic_cast<HintSource*> (cur))
        {
            auto hint = source->getHint (p);
            if (! hint.isEmpty())
                return hint;
        }

        const auto& props = cur->getProperties();

        if (auto* slider = dynamic_cast<juce::Slider*> (cur))
        {
            Hint hint;
            hint.text = props.contains ("kelvHint") ? props["kelvHint"].toString() : sliderLabel (*slider);
            hint.value = slider->getTextFromValue (slider->getValue());
            hint.hasMenu = true;
            hint.automatable = (bool) props.getWithDefault ("kelvHintAuto", false);
            return hint;
        }

        if (props.contains ("kelvHint"))
        {
            Hint hint;
            hint.text = props["kelvHint"].toString();
            hint.hasMenu = (bool) props.getWithDefault ("kelvHintMenu", false);
            hint.automatable = (bool) props.getWithDefault ("kelvHintAuto", false);
            return hint;
        }

        if (auto* client = dynamic_cast<juce::TooltipClient*> (cur))
        {
            const auto tip = client->getTooltip();
            if (tip.isNotEmpty())
            {
                Hint hint;
                hint.text = tip.replace ("\r\n", "   ").replace ("\n", "   ").replace ("\r", "   ");
                return hint;
            }
        }

        auto* parent = cur->getParentComponent();
        if (parent == nullptr)
            break;

        p = parent->getLocalPoint (cur, p);
        cur = parent;
    }

    return {};
}
} // namespace kelv::ui
