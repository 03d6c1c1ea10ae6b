// Channel selection and the operations on the selected channels.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "model/edit/PatternOps.h"
#include "plugins/PluginInstrument.h"
#include "plugins/PluginProcessingMenu.h"
#include "ui/automation/AutomationItems.h"
#include "ui/channelsettings/ChannelSettingsWindows.h"
#include "ui/export/AutoSampler.h"
#include "ui/theme/MenuKey.h"
#include "ui/widgets/ColourPicker.h"
#include "ui/widgets/MenuHeader.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/TrackIcons.h"

#include <algorithm>

namespace kelv
{

void ChannelDeckComponent::setSelection (std::vector<int> channels, int focus)
{
    engine.setChannelSelection (std::move (channels), focus);
    repaint();
}

void ChannelDeckComponent::selectByClick (int channel, juce::ModifierKeys mods)
{
    IndexSelection selection;
    selection.items = engine.getSelectedChannels();
    selection.anchor = anchorChannel;
    if (mods.isShiftDown())
        selection.extendTo (channel);
    else if (mods.isCtrlDown() || mods.isRightButtonDown())
        selection.toggle (channel);
    else
        selection.selectOnly (channel);
    anchorChannel = selection.anchor;
    const int focus = selection.contains (channel) || selection.items.empty() ? channel : selection.items.front();
    setSelection (selection.items, focus);
}

void ChannelDeckComponent::moveCurrent (int delta, bool extend)
{
    const int count = (int) engine.getSong().channels.size();
    if (count == 0)
        return;
    const int target = std::clamp (engine.getFocusedChannel() + delta, 0, count - 1);
    if (extend)
    {
        std::vector<int> range;
        for (int i = std::min (anchorChannel, target); i <= std::max (anchorChannel, target); ++i)
            range.push_back (i);
        setSelection (range, target);
    }
    else
    {
        anchorChannel = target;
        setSelection ({ target }, target);
    }
}

void ChannelDeckComponent::selectAll()
{
    std::vector<int> all ((size_t) engine.getSong().channels.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = (int) i;
    if (! all.empty())
        setSelection (all, engine.getFocusedChannel());
}

void ChannelDeckComponent::selectUnusedChannels()
{
    const auto unused = engine.getSong().unusedChannels();
    if (unused.empty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("Select unused channels"),
                                                tr ("Every channel is used by a pattern or a Playlist clip."));
        return;
    }
    setSelection (unused, unused.front());
}

void ChannelDeckComponent::setSwingMixOfSelected (int channel)
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return;
    const auto selection = engine.getSelectedChannels();
    const auto spec = ui::percentSpec (juce::String::fromUTF8 (song.channels[(size_t) channel].name.c_str()) + " - "
                                           + tr ("Swing mix"),
                                       1.0);
    juce::Component::SafePointer<ChannelDeckComponent> safe (this);
    ui::typeValue (*this, spec, song.channels[(size_t) channel].swingMix, [safe, selection, channel] (double v) {
        if (safe == nullptr)
            return;
        const bool inside = std::find (selection.begin(), selection.end(), channel) != selection.end();
        const auto targets = inside ? selection : std::vector<int> { channel };
        safe->engine.edit ([targets, v] (Song& s) {
            for (const int t : targets)
                if (validChannel (s, t))
                    s.channels[(size_t) t].swingMix = (float) v;
        }, true);
    });
}

bool ChannelDeckComponent::moveSelected (int delta)
{
    const auto before = engine.getSelectedChannels();
    const auto focusAt = std::find (before.begin(), before.end(), engine.getFocusedChannel());
    const auto focusIndex = focusAt == before.end() ? -1 : (int) (focusAt - before.begin());
    auto moved = before;
    bool didMove = false;
    engine.editWithPluginStates ([&moved, &didMove, delta] (Song& s) { didMove = s.moveChannels (moved, delta); });
    if (! didMove)
        return false;
    const int count = (int) engine.getSong().channels.size();
    lastEditorChannel = -1;
    anchorChannel = std::clamp (anchorChannel + delta, 0, std::max (0, count - 1));
    const int focus = focusIndex >= 0 && focusIndex < (int) moved.size() ? moved[(size_t) focusIndex] : moved.front();
    setSelection (moved, focus);
    return true;
}

void ChannelDeckComponent::cloneSelected()
{
    const auto selection = engine.getSelectedChannels();
    if (selection.empty())
        return;
    engine.edit ([selection] (Song& s) {
        for (auto it = selection.rbegin(); it != selection.rend(); ++it)
            if (validChannel (s, *it))
                s.cloneChannel (*it);
    }, true);
    std::vector<int> copies;
    for (size_t i = 0; i < selection.size(); ++i)
        copies.push_back (selection[i] + (int) i + 1);
    setSelection (copies, copies.front());
}

void ChannelDeckComponent::deleteSelected()
{
    const auto selection = engine.getSelectedChannels();
    const int count = (int) engine.getSong().channels.size();
    if (selection.empty() || (int) selection.size() >= count)
        return;
    for (const int channel : selection)
        closeChannelWindows (channel); // their editor windows go with them
    engine.edit ([selection] (Song& s) {
        auto list = selection;
        s.removeChannels (list);
    }, true);
    lastEditorChannel = -1;
    const int remaining = (int) engine.getSong().channels.size();
    const int focus = std::clamp (selection.front(), 0, std::max (0, remaining - 1));
    anchorChannel = focus;
    setSelection ({ focus }, focus);
}

void ChannelDeckComponent::sendSelectedToInserts()
{
    const auto selection = engine.getSelectedChannels();
    engine.edit ([selection] (Song& s) { s.routeChannelsToFreeInserts (selection); }, true);
}

void ChannelDeckComponent::toggleMute (int channel)
{
    if (! validChannel (engine.getSong(), channel))
        return;
    engine.edit ([channel] (Song& s) {
        if (validChannel (s, channel))
            s.channels[(size_t) channel].muted = ! s.channels[(size_t) channel].muted;
    }, true);
}

void ChannelDeckComponent::solo (int channel)
{
    if (! validChannel (engine.getSong(), channel))
        return;
    engine.edit ([channel] (Song& s) {
        if (validChannel (s, channel))
            s.soloChannel (channel);
    }, true);
}

void ChannelDeckComponent::sortChannels (ChannelSort criterion)
{
    engine.edit ([criterion] (Song& s) { s.reorderChannels (channelSortOrder (s, criterion)); }, true);
    lastEditorChannel = -1;
    anchorChannel = 0;
    if (! engine.getSong().channels.empty())
        setSelection ({ 0 }, 0);
}

//==============================================================================
void ChannelDeckComponent::rename (int channel)
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return;
    const auto& c = song.channels[(size_t) channel];
    juce::Component::SafePointer<ChannelDeckComponent> safe (this);
    showNameAndColourDialog (tr ("Rename channel"), juce::String::fromUTF8 (c.name.c_str()), c.colour,
                             [safe, channel] (const juce::String& name, unsigned colour) {
                                 if (safe != nullptr)
                                     safe->renameTo (channel, name, colour);
                             });
}

void ChannelDeckComponent::renameTo (int channel, const juce::String& name, unsigned colour)
{
    if (! validChannel (engine.getSong(), channel))
        return;
    engine.edit ([channel, text = name.toStdString(), colour] (Song& s) {
        if (validChannel (s, channel))
        {
            s.channels[(size_t) channel].name = text;
            s.channels[(size_t) channel].colour = colour;
        }
    }, true);
}

int ChannelDeckComponent::addChannel (ChannelDef channel, bool select, int insert)
{
    if (channel.group < 0 && filterGroup >= 0)
        channel.group = filterGroup;
    int added = -1;
    engine.edit ([&added, &channel, insert] (Song& s) { added = addChannelRouted (s, channel, insert); }, true);
    if (select && added >= 0)
    {
        anchorChannel = added;
        setSelection ({ added }, added);
    }
    refreshFilter();
    return added;
}

void ChannelDeckComponent::showAddChannelMenu (int at)
{
    juce::PopupMenu menu;
    addInstrumentItems (menu, at);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

juce::PopupMenu ChannelDeckComponent::buildChannelMenu (int channel)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return menu;
    const auto& c = song.channels[(size_t) channel];
    const auto& selection = engine.getSelectedChannels();
    const auto* pattern = currentPatternOf (song);
    const int count = (int) song.channels.size();
    juce::Component::SafePointer<ChannelDeckComponent> safe (this);
    const auto run = [safe] (std::function<void (ChannelDeckComponent&)> action) {
        return [safe, action] {
            if (safe != nullptr)
                action (*safe);
        };
    };
    // An edit of channel N, checked again when it runs (the menu is shown asynchronously).
    const auto editChannel = [safe, channel] (std::function<void (ChannelDef&)> change) {
        return [safe, channel, change] {
            if (safe != nullptr && validChannel (safe->engine.getSong(), channel))
                safe->engine.edit ([channel, change] (Song& s) {
                    if (validChannel (s, channel))
                        change (s.channels[(size_t) channel]);
                }, true);
        };
    };

    ui::addMenuHeader (menu, tr ("Channel"), juce::String::fromUTF8 (c.name.c_str()), c.colour, {});
    menu.addItem (tr ("Piano Roll") + "\tF7", run ([] (ChannelDeckComponent& d) {
                      if (d.onOpenPianoRoll)
                          d.onOpenPianoRoll();
                  }));
    menu.addItem (tr ("Graph editor") + "\tCtrl+K", true, graphEditorOpen, run ([] (ChannelDeckComponent& d) { d.toggleGraphEditor(); }));
    menu.addSeparator();

    menu.addItem (theme::markMenuKey (tr ("Rename and color..."), 'R') + "\tF2", run ([channel] (ChannelDeckComponent& d) { d.rename (channel); }));
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    menu.addSubMenu (tr ("Change color"), ui::colourMenu (c.colour, [editChannel] (unsigned colour) {
                         editChannel ([colour] (ChannelDef& d) { d.colour = colour; })();
                     }, { mouse.x, mouse.y, 1, 1 }));
    menu.addItem (tr ("Random color"), [editChannel] {
        const auto colour = colourChoices()[juce::Random::getSystemRandom().nextInt (12)];
        editChannel ([colour] (ChannelDef& d) { d.colour = colour; })();
    });
    menu.addItem (tr ("Change icon..."), [safe, channel, editChannel] {
        if (safe == nullptr || ! validChannel (safe->engine.getSong(), channel))
            return;
        const auto at = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        ui::showTrackIconPicker ({ at.x, at.y, 1, 1 }, safe->engine.getSong().channels[(size_t) channel].icon,
                                 [editChannel] (int icon) { editChannel ([icon] (ChannelDef& d) { d.icon = icon; })(); });
    });
    menu.addItem (tr ("Lock active/mute state"), true, c.soloLock, editChannel ([] (ChannelDef& d) { d.soloLock = ! d.soloLock; }));
    menu.addSeparator();
    const int kind = c.instrument;
    menu.addItem (theme::markMenuKey (tr ("Load sample..."), 'L'), kind != (int) InstrumentKind::audioClip, false,
                  run ([channel] (ChannelDeckComponent& d) { d.chooseSample (channel, -1); }));
    const bool cuts = c.cutsItself();
    menu.addItem (theme::markMenuKey (tr ("Cut itself"), 't'), true, cuts, editChannel ([channel, cuts] (ChannelDef& d) { d.setCutsItself (channel, ! cuts); }));
    menu.addSeparator();

    juce::PopupMenu insert;
    addInstrumentItems (insert, channel);
    menu.addSubMenu (theme::markMenuKey (tr ("Insert"), 'I'), insert);
    menu.addSubMenu (tr ("Replace"), makeReplaceMenu (channel));
    const int selectedCount = (int) selection.size();
    menu.addItem (tr ("Nodalize"), selectedCount <= 1 && song.canNodalizeChannel (channel), false, [safe, channel] {
        if (safe == nullptr || ! validChannel (safe->engine.getSong(), channel))
            return;
        safe->engine.capturePluginStates();
        safe->closeChannelWindows (channel);
        safe->engine.edit ([channel] (Song& s) { s.nodalizeChannel (channel); }, true);
    });
    if (selectedCount > 1)
    {
        menu.addItem (theme::markMenuKey (trArgs ("Clone {0} channels", { juce::String (selectedCount) }), 'C'), run ([] (ChannelDeckComponent& d) { d.cloneSelected(); }));
        menu.addItem (theme::markMenuKey (trArgs ("Delete {0} channels", { juce::String (selectedCount) }), 'D') + "\tAlt+Del", selectedCount < count, false,
                      run ([] (ChannelDeckComponent& d) { d.deleteSelected(); }));
    }
    else
    {
        menu.addItem (theme::markMenuKey (tr ("Clone"), 'C') + "\tAlt+C", run ([] (ChannelDeckComponent& d) { d.cloneSelected(); }));
        menu.addItem (theme::markMenuKey (tr ("Delete..."), 'D') + "\tAlt+Del", count > 1, false, [safe, channel] {
            if (safe == nullptr || ! validChannel (safe->engine.getSong(), channel))
                return;
            safe->closeChannelWindows (channel);
            safe->engine.edit ([channel] (Song& s) {
                if (validChannel (s, channel) && s.channels.size() > 1)
                    s.removeChannel (channel);
            }, true);
            safe->lastEditorChannel = -1;
            safe->refreshFilter();
        });
    }
    menu.addSeparator();

    const auto settings = [channel] (ChannelDeckComponent& d) { showChannelSettings (d.engine, channel); };
    if (kind == (int) InstrumentKind::synth)
        menu.addItem (tr ("Synth settings (oscillators, envelope, filter)..."), run (settings));
    else if (kind == (int) InstrumentKind::sampler)
        menu.addItem (tr ("Sampler settings (pitch, envelope, reverse)..."), run (settings));
    const bool hasSample = ! c.sample.empty();
    if (kind == (int) InstrumentKind::audioClip || kind == (int) InstrumentKind::sampler)
        menu.addItem (tr ("Pitch... (semitones, cents, keep length)"), hasSample || (kind == (int) InstrumentKind::sampler && ! c.zones.empty()),
                      false, run ([channel] (ChannelDeckComponent& d) { showSamplePitchDialog (d.engine, channel); }));
    if (kind == (int) InstrumentKind::sampler)
    {
        const auto& slices = c.samplerSettings.slices;
        if (slices.empty())
            menu.addItem (tr ("Slice sample (slicer): one slice per key and a pattern with the loop"),
                          run ([channel] (ChannelDeckComponent& d) { d.sliceChannel (channel); }));
        else
            menu.addItem (trArgs ("Undo slices ({0})", { juce::String ((int) slices.size()) }),
                          editChannel ([] (ChannelDef& d) { d.samplerSettings.slices.clear(); }));
    }
    if (kind != (int) InstrumentKind::synth && kind != (int) InstrumentKind::sampler && kind != (int) InstrumentKind::audioClip
        && hasChannelSettings (kind))
        menu.addItem (tr ("Channel settings..."), run (settings));
    menu.addItem (tr ("Miscellaneous functions (polyphony, cut groups, arpeggiator)..."),
                  run ([channel] (ChannelDeckComponent& d) { showChannelMiscSettings (d.engine, channel); }));
    if (kind == (int) InstrumentKind::plugin)
    {
        menu.addItem (tr ("Open plugin editor"), run ([channel] (ChannelDeckComponent& d) { d.openPluginWindow (channel); }));
        const auto live = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (channel));
        menu.addSubMenu (tr ("Processing"), pluginProcessingMenu (engine, c.plugin, live != nullptr ? &live->instance() : nullptr,
                                                                  [channel] (Song& s) -> PluginRef* {
                                                                      return validChannel (s, channel) ? &s.channels[(size_t) channel].plugin
                                                                                                       : nullptr;
                                                                  }));
        if (live != nullptr)
            addPluginParameterItems (menu, engine, &live->instance(), { AutomationTarget::channelParam, channel, 0, 0 });
    }
    menu.addSubMenu (c.arp.direction < 1 ? tr ("Arpeggiator") : tr ("Arpeggiator (on)"), makeArpMenu (channel));

    menu.addColumnBreak();
    const bool notesSelected = pattern != nullptr && std::any_of (pattern->notes.begin(), pattern->notes.end(), [&] (const Note& n) {
                                   return std::binary_search (selection.begin(), selection.end(), n.channel);
                               });
    menu.addItem (theme::markMenuKey (tr ("Cut"), 't') + "\tCtrl+X", notesSelected, false, run ([] (ChannelDeckComponent& d) { d.cutSelected(); }));
    menu.addItem (theme::markMenuKey (tr ("Copy"), 'o') + "\tCtrl+C", notesSelected, false, run ([] (ChannelDeckComponent& d) { d.copySelected(); }));
    menu.addItem (theme::markMenuKey (tr ("Paste"), 'p') + "\tCtrl+V", ! rackClipboard.empty(), false, run ([] (ChannelDeckComponent& d) { d.pasteSelected(); }));
    menu.addSeparator();
    for (const int every : { 2, 4, 8 })
        menu.addItem (theme::markMenuKey (trArgs ("Fill each {0} steps", { juce::String (every) }), (juce::juce_wchar) ('0' + every)),
                      run ([every] (ChannelDeckComponent& d) { d.fillSelected (every); }));
    menu.addItem (theme::markMenuKey (tr ("Advanced fill..."), 'f'), run ([channel] (ChannelDeckComponent& d) { d.showAdvancedFill (channel); }));
    menu.addSeparator();
    menu.addItem (tr ("Rotate left") + "\tShift+Ctrl+Left", run ([] (ChannelDeckComponent& d) { d.rotateSelected (-1); }));
    menu.addItem (tr ("Rotate right") + "\tShift+Ctrl+Right", run ([] (ChannelDeckComponent& d) { d.rotateSelected (1); }));
    menu.addSeparator();
    const auto receiveTitle = c.receiveFrom.empty() ? tr ("Receive notes from")
                                                    : tr ("Receive notes from") + " (" + tr ("locked") + ")";
    juce::StringArray devices;
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        devices.add (device.name);
    menu.addSubMenu (theme::markMenuKey (receiveTitle, 'n'), makeReceiveMenu (channel, devices));
    juce::PopupMenu burn;
    burn.addItem (theme::markMenuKey (tr ("Current pattern"), 'c'), run ([channel] (ChannelDeckComponent& d) { d.burnMidi (channel, false); }));
    burn.addItem (theme::markMenuKey (tr ("New pattern"), 'n'), run ([channel] (ChannelDeckComponent& d) { d.burnMidi (channel, true); }));
    menu.addSubMenu (tr ("Burn MIDI to"), burn);
    const int code = pattern != nullptr ? pattern->channelLoop (channel) : 0;
    menu.addSubMenu (code > 0 && pattern->loopOn ? trArgs ("Loop point ({0} steps)", { juce::String (code) }) : tr ("Loop point"),
                     makeChannelLoopMenu (channel));
    menu.addItem (tr ("Create sampled instrument..."), kind != (int) InstrumentKind::audioClip && kind != (int) InstrumentKind::controller, false,
                  [safe, channel] {
                      if (safe != nullptr)
                          showAutoSamplerDialog (safe->engine, channel);
                  });
    menu.addSeparator();
    const auto swing = juce::String ((int) ui::roundHalfEven (c.swingMix * 100.0f)) + "%";
    menu.addItem (trArgs ("Swing mix ({0})...", { swing }), run ([channel] (ChannelDeckComponent& d) { d.setSwingMixOfSelected (channel); }));
    menu.addItem (tr ("Clear notes in this pattern"), [safe, channel] {
        if (safe == nullptr || ! validChannel (safe->engine.getSong(), channel) || currentPatternOf (safe->engine.getSong()) == nullptr)
            return;
        safe->engine.edit ([channel] (Song& s) {
            if (auto* p = currentPatternOf (s))
                p->notes.erase (std::remove_if (p->notes.begin(), p->notes.end(), [channel] (const Note& n) { return n.channel == channel; }),
                                p->notes.end());
        }, true);
    });
    menu.addSeparator();
    menu.addItem (tr ("Move up") + "\tAlt+Up", ! selection.empty() && selection.front() > 0, false,
                  run ([] (ChannelDeckComponent& d) { d.moveSelected (-1); }));
    menu.addItem (tr ("Move down") + "\tAlt+Down", ! selection.empty() && selection.back() < count - 1, false,
                  run ([] (ChannelDeckComponent& d) { d.moveSelected (1); }));
    menu.addItem (tr ("Send to free mixer inserts") + "\tCtrl+L", run ([] (ChannelDeckComponent& d) { d.sendSelectedToInserts(); }));
    juce::PopupMenu sort;
    const std::pair<ChannelSort, const char*> sorts[] = { { ChannelSort::byName, "By name" },
                                                          { ChannelSort::byColour, "By color" },
                                                          { ChannelSort::byInsert, "By mixer insert" },
                                                          { ChannelSort::byType, "By type" } };
    for (const auto& [criterion, text] : sorts)
    {
        const auto key = criterion;
        sort.addItem (tr (text), run ([key] (ChannelDeckComponent& d) { d.sortChannels (key); }));
    }
    menu.addSubMenu (tr ("Sort channels"), sort);
    menu.addItem (tr ("Select unused channels"), run ([] (ChannelDeckComponent& d) { d.selectUnusedChannels(); }));
    menu.addItem (theme::markMenuKey (tr ("Group selected..."), 'G') + "\tAlt+G", run ([] (ChannelDeckComponent& d) { d.groupSelected(); }));
    return menu;
}

void ChannelDeckComponent::showChannelMenu (int channel)
{
    buildChannelMenu (channel).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}
} // namespace kelv
