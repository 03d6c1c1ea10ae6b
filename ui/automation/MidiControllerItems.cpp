#include "ui/automation/AutomationItems.h"

#include "app/Translation.h"
#include "instruments/MidiOutState.h"

namespace kelv
{
namespace
{
    constexpr int ccBase = 4096, aftertouchBase = 4224, bendBase = 4240;

    juce::String controllerItemName (int cc)
    {
        const juce::String name (midiout::controllerName (cc));
        return "CC " + juce::String (cc) + (name.isEmpty() ? juce::String() : " " + name);
    }

    void addParameter (juce::PopupMenu& menu, AudioEngine& engine, AutomationTarget target, int parameter, const juce::String& name)
    {
        target.c = parameter;
        juce::PopupMenu items;
        addAutomationItem (items, engine, target, false);
        menu.addSubMenu (name, items);
    }
} // namespace

void addMidiControllerItems (juce::PopupMenu& menu, AudioEngine& engine, const AutomationTarget& base)
{
    juce::PopupMenu all;
    for (int first = 0; first < 128; first += 32)
    {
        juce::PopupMenu group;
        for (int cc = first; cc < first + 32; ++cc)
            addParameter (group, engine, base, ccBase + cc, controllerItemName (cc));
        all.addSubMenu (trArgs ("MIDI CC {0}-{1}", { juce::String (first), juce::String (first + 31) }), group);
    }
    juce::PopupMenu common;
    for (int cc : { 1, 7, 10, 11, 64, 66, 67, 74 })
        addParameter (common, engine, base, ccBase + cc, controllerItemName (cc));
    all.addSubMenu (tr ("Common controllers"), common);
    juce::PopupMenu aftertouch, bend;
    for (int ch = 0; ch < 16; ++ch)
    {
        addParameter (aftertouch, engine, base, aftertouchBase + ch, trArgs ("Channel aftertouch (channel {0})", { juce::String (ch + 1) }));
        addParameter (bend, engine, base, bendBase + ch, trArgs ("Pitch bend (channel {0})", { juce::String (ch + 1) }));
    }
    all.addSubMenu (tr ("Channel aftertouch"), aftertouch);
    all.addSubMenu (tr ("Pitch bend"), bend);
    menu.addSubMenu (tr ("Automate MIDI controller (CC, aftertouch, pitch bend)"), all);
}
} // namespace kelv
