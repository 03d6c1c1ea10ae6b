// The menus of the last two controls the user touched.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "plugins/PluginEffect.h"
#include "plugins/PluginInstrument.h"
#include "ui/automation/AutomationItems.h"
#include "ui/automation/TargetNames.h"
#include "ui/widgets/MenuHeader.h"
#include "ui/widgets/ValueInteraction.h"

namespace kelv
{
float& lastNudgedClipboard()
{
    static float value = -1.0f;
    return value;
}

juce::PopupMenu MainComponent::makeLastNudgedMenu (int index)
{
    juce::PopupMenu menu;
    const auto target = engine.lastNudgedTarget (index);
    if (! target)
    {
        menu.addItem (tr ("No parameter"), false, false, [] {});
        return menu;
    }

    const auto name = describeAutomationTarget (engine, *target);
    const auto valueText = targetValueText (engine, *target);
    ui::addMenuHeader (menu, tr ("Parameter"), valueText.isEmpty() ? name : name + ": " + valueText, 0, {});
    addAutomationItem (menu, engine, *target, true);
    menu.addSectionHeader (tr ("Value"));
    const float v = engine.currentValueOf (*target);
    menu.addItem (tr ("Copy value"), v >= 0.0f, false, [v] { lastNudgedClipboard() = v; });
    menu.addItem (tr ("Paste value"), lastNudgedClipboard() >= 0.0f, false,
                  [this, t = *target] { setTweakedValue (t, lastNudgedClipboard()); });
    menu.addItem (tr ("Type in value..."), v >= 0.0f, false, [this, t = *target, v, name] {
        ui::typeValue (tweakReadout, ui::percentSpec (name, v), v, [this, t] (double typed) { setTweakedValue (t, (float) typed); });
    });
    return menu;
}

void MainComponent::setTweakedValue (const AutomationTarget& target, float value)
{
    value = juce::jlimit (0.0f, 1.0f, value);
    bool songTookIt = false;
    engine.edit ([&] (Song& song) { songTookIt = song.setValue (target, value); }, true);
    if (! songTookIt)
    {
        if (target.type == AutomationTarget::channelParam)
        {
            if (auto* plugin = dynamic_cast<PluginInstrument*> (engine.channelInstrument (target.a).get()))
                plugin->setControlValue (target.c, value);
        }
        else if (target.type == AutomationTarget::effectParam)
        {
            if (auto* plugin = dynamic_cast<PluginEffect*> (engine.slotEffect (target.a, target.b).get()))
                plugin->setControlValue (target.c, value);
        }
    }
    engine.noteControlTouched (target, 0);
}
} // namespace kelv
