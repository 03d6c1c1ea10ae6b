#include "ui/automation/AutomationItems.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"

namespace kelv
{
std::function<void (const AutomationTarget&)>& editEventsHook()
{
    static std::function<void (const AutomationTarget&)> hook;
    return hook;
}

namespace
{
    bool linkMatches (const MidiLink& link, const AutomationTarget& target)
    {
        return link.type == target.type && link.a == target.a && link.b == target.b && link.c == target.c;
    }
} // namespace

void addAutomationItem (juce::PopupMenu& menu, AudioEngine& engine, const AutomationTarget& target, bool withHeaders)
{
    const auto& song = engine.getSong();
    const bool tempo = target.type == AutomationTarget::tempo;
    auto* enginePtr = &engine;

    if (withHeaders)
        menu.addSectionHeader (tr ("Automation"));

    if (! tempo && editEventsHook())
        menu.addItem (tr ("Edit events in piano roll"), [target] {
            if (auto& hook = editEventsHook())
                hook (target);
        });

    const float current = engine.currentValueOf (target);
    const bool hasInitial = song.initialValueIndex (target) >= 0;

    menu.addItem (tr ("Set as song start value"), current >= 0.0f, hasInitial, [enginePtr, target] {
        const float value = enginePtr->currentValueOf (target);
        if (value >= 0.0f)
            enginePtr->edit ([target, value] (Song& s) { s.setInitialValue (target, value); }, true);
    });
    menu.addItem (tr ("Delete initial value"), hasInitial, false, [enginePtr, target] {
        enginePtr->edit ([target] (Song& s) { s.removeInitialValue (target); }, true);
    });

    if (withHeaders)
        menu.addSectionHeader (tr ("Remote control"));

    menu.addItem (tr ("Link to MIDI controller (move a knob on the controller)"),
                  [enginePtr, target] { enginePtr->learnMidiLink (target); });
    menu.addItem (tr ("Override global link... (for all projects: move a knob on the controller)"),
                  [enginePtr, target] { enginePtr->learnGlobalMidiLink (target); });

    for (const auto& link : song.midiLinks)
    {
        if (! linkMatches (link, target))
            continue;

        menu.addItem (trArgs ("Unlink controller (CC {0})", { juce::String (link.controller) }), [enginePtr, link] {
            enginePtr->edit ([link] (Song& s) { std::erase (s.midiLinks, link); }, true);
        });
        break;
    }
}
} // namespace kelv
