// Submenus of the channel menu: arpeggiator, MIDI input binding, loop point and replacing the
// instrument.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "ui/theme/MenuKey.h"

#include <cmath>

namespace kelv
{
void ChannelDeckComponent::editChannelNow (int channel, std::function<void (ChannelDef&)> change)
{
    if (! validChannel (engine.getSong(), channel))
        return;
    engine.edit ([channel, change] (Song& s) {
        if (validChannel (s, channel))
            change (s.channels[(size_t) channel]);
    }, true);
}

juce::PopupMenu ChannelDeckComponent::makeArpMenu (int channel)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return menu;
    const auto arp = song.channels[(size_t) channel].arp;
    juce::WeakReference<ChannelDeckComponent> weak (this);
    const auto set = [weak, channel] (std::function<void (ArpSettings&)> change) {
        return [weak, channel, change] {
            if (weak != nullptr)
                weak->editChannelNow (channel, [change] (ChannelDef& c) { change (c.arp); });
        };
    };

    const char* directions[] = { "Off", "Up", "Down", "Up and down", "Random" };
    for (int d = 0; d < 5; ++d)
        menu.addItem (tr (directions[d]), true, arp.direction == d, set ([d] (ArpSettings& a) { a.direction = d; }));
    menu.addSeparator();

    juce::PopupMenu range;
    for (int octaves = 1; octaves <= 4; ++octaves)
        range.addItem (octaves == 1 ? tr ("1 octave") : trArgs ("{0} octaves", { juce::String (octaves) }), true,
                       arp.range == octaves, set ([octaves] (ArpSettings& a) { a.range = octaves; }));
    menu.addSubMenu (tr ("Range"), range);

    juce::PopupMenu speed;
    const std::pair<const char*, float> speeds[] = { { "1/4", 1.0f },          { "1/8", 0.5f },  { "1/8 triplet", 1.0f / 3.0f },
                                                     { "1/16", 0.25f },        { "1/16 triplet", 1.0f / 6.0f },
                                                     { "1/32", 0.125f } };
    for (const auto& [text, value] : speeds)
    {
        const float v = value;
        speed.addItem (tr (text), true, std::abs (arp.time - v) < 0.0001f, set ([v] (ArpSettings& a) { a.time = v; }));
    }
    menu.addSubMenu (tr ("Speed"), speed);

    juce::PopupMenu gate;
    for (const int percent : { 25, 50, 75, 100 })
    {
        const float v = (float) percent / 100.0f;
        gate.addItem (juce::String (percent) + "%", true, std::abs (arp.gate - v) < 0.0001f,
                      set ([v] (ArpSettings& a) { a.gate = v; }));
    }
    menu.addSubMenu (tr ("Gate"), gate);

    juce::PopupMenu repeat;
    for (int times = 1; times <= 4; ++times)
        repeat.addItem (juce::String (times) + "x", true, arp.repeat == times, set ([times] (ArpSettings& a) { a.repeat = times; }));
    menu.addSubMenu (tr ("Repeat"), repeat);
    return menu;
}

void ChannelDeckComponent::bindMidiInput (int channel, const juce::String& device, int midiChannel)
{
    const auto name = device.toStdString();
    engine.edit ([channel, name, midiChannel] (Song& s) {
        if (! validChannel (s, channel))
            return;
        // One pair (device, MIDI channel) drives one channel.
        for (auto& c : s.channels)
            if (c.receiveFrom == name && c.receiveChannel == midiChannel)
                c.receiveFrom.clear();
        auto& c = s.channels[(size_t) channel];
        c.receiveFrom = name;
        c.receiveChannel = midiChannel;
    }, true);
}

juce::PopupMenu ChannelDeckComponent::makeReceiveMenu (int channel, const juce::StringArray& devices)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return menu;
    const auto& c = song.channels[(size_t) channel];
    const auto bound = juce::String::fromUTF8 (c.receiveFrom.c_str());
    const int boundChannel = c.receiveChannel;
    juce::WeakReference<ChannelDeckComponent> weak (this);

    menu.addItem (theme::markMenuKey (tr ("Unlock"), 'u'), bound.isNotEmpty(), false, [weak, channel] {
        if (weak != nullptr)
            weak->editChannelNow (channel, [] (ChannelDef& d) {
                d.receiveFrom.clear();
                d.receiveChannel = 0;
            });
    });
    menu.addSeparator();
    const auto bind = [weak, channel] (const juce::String& device, int midiChannel) {
        return [weak, channel, device, midiChannel] {
            if (weak != nullptr)
                weak->bindMidiInput (channel, device, midiChannel);
        };
    };
    for (const auto& device : devices)
    {
        const bool isBound = bound == device;
        juce::PopupMenu sub;
        sub.addItem (tr ("Any MIDI channel"), true, isBound && boundChannel == 0, bind (device, 0));
        for (int m = 1; m <= 16; ++m)
            sub.addItem (trArgs ("MIDI channel {0}", { juce::String (m) }), true, isBound && boundChannel == m, bind (device, m));
        menu.addSubMenu (device, sub, true, nullptr, isBound);
    }
    if (bound.isNotEmpty() && ! devices.contains (bound))
        menu.addItem (bound + " (" + tr ("not connected") + ")", false, true, nullptr);
    if (devices.isEmpty() && bound.isEmpty())
        menu.addItem (tr ("No MIDI input device"), false, false, nullptr);
    return menu;
}

juce::PopupMenu ChannelDeckComponent::makeChannelLoopMenu (int channel)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    const auto* pattern = currentPatternOf (song);
    const bool loops = pattern != nullptr && pattern->loopOn;
    const int k = pattern != nullptr ? pattern->channelLoop (channel) : 0;
    juce::WeakReference<ChannelDeckComponent> weak (this);
    const auto set = [weak, channel] (int value) {
        return [weak, channel, value] {
            if (weak != nullptr)
                weak->setLoopPoint (channel, value);
        };
    };
    menu.addItem (tr ("Don't loop"), true, loops && k == 0, set (0));
    menu.addItem (tr ("Step"), true, loops && k == -1, set (-1));
    menu.addItem (tr ("Beat"), true, loops && k == -2, set (-2));
    menu.addItem (tr ("Bar"), true, loops && k == -3, set (-3));
    menu.addSeparator();
    menu.addItem (tr ("Set to next beat"), set (998));
    menu.addItem (tr ("Set to next bar"), set (997));
    menu.addSeparator();
    bool canBurn = false;
    if (loops && validChannel (song, channel))
    {
        const auto length = pattern->lengthTicks (song.beatsPerBar);
        const auto t = pattern->channelLoopTicks (channel, k, length, song.beatsPerBar);
        canBurn = t > 0 && t < length && t / Song::ticksPerStep > 0;
    }
    menu.addItem (tr ("Burn to pattern"), canBurn, false, [weak, channel] {
        if (weak != nullptr)
            weak->burnLoopOf (channel);
    });
    return menu;
}

juce::PopupMenu ChannelDeckComponent::makeReplaceMenu (int channel)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return menu;
    const int current = song.channels[(size_t) channel].instrument;
    juce::WeakReference<ChannelDeckComponent> weak (this);
    for (const auto& replacement : builtInChannels())
        menu.addItem (juce::String::fromUTF8 (replacement.name.c_str()), true, current == replacement.instrument,
                      [weak, channel, replacement] {
                          if (weak != nullptr)
                              weak->replaceChannel (channel, replacement);
                      });
    menu.addItem (tr ("Sampler (choose file)..."), [weak, channel] {
        if (weak != nullptr)
            weak->chooseSample (channel, -1);
    });
    return menu;
}

void ChannelDeckComponent::replaceChannel (int channel, ChannelDef replacement)
{
    if (! validChannel (engine.getSong(), channel))
        return;
    closeChannelWindows (channel);
    engine.edit ([channel, replacement] (Song& s) mutable {
        if (validChannel (s, channel))
            s.carryChannelSettings (channel, replacement);
    }, true);
    anchorChannel = channel;
    setSelection ({ channel }, channel);
    openEditorOfNewChannel (channel);
}
} // namespace kelv
