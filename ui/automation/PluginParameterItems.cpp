// The "Automate plugin parameter" submenu of plugin channels and effect slots.
#include "ui/automation/AutomationItems.h"

#include "app/Translation.h"

namespace kelv
{
void addPluginParameterItems (juce::PopupMenu& menu, AudioEngine& engine, juce::AudioProcessor* processor,
                              const AutomationTarget& base)
{
    if (processor == nullptr)
        return;
    constexpr int maxParameters = 4096, groupSize = 64;
    const auto& parameters = processor->getParameters();
    const int count = std::min (parameters.size(), maxParameters);

    const auto parameterMenu = [&] (int index) {
        juce::PopupMenu items;
        auto target = base;
        target.c = index;
        addAutomationItem (items, engine, target, false);
        return items;
    };
    const auto title = [&] (int index) { return juce::String (index + 1) + ". " + parameters[index]->getName (64); };

    juce::PopupMenu automate;
    if (count == 0)
        automate.addItem (tr ("(the plugin exposes no parameters)"), false, false, nullptr);
    else if (count <= groupSize)
        for (int i = 0; i < count; ++i)
            automate.addSubMenu (title (i), parameterMenu (i));
    else
        for (int first = 0; first < count; first += groupSize)
        {
            const int last = std::min (first + groupSize, count);
            juce::PopupMenu group;
            for (int i = first; i < last; ++i)
                group.addSubMenu (title (i), parameterMenu (i));
            automate.addSubMenu (trArgs ("Parameters {0}-{1}", { juce::String (first + 1), juce::String (last) }), group);
        }
    menu.addSubMenu (tr ("Automate plugin parameter"), automate);
}
} // namespace kelv
