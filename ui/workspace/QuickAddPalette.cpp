#include "ui/workspace/QuickAddPalette.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "instruments/InstrumentKind.h"
#include "plugins/PluginHost.h"
#include "ui/browser/SearchQuery.h"
#include "ui/theme/Theme.h"
#include "ui/workspace/ToolWindow.h"

namespace kelv
{
namespace
{
using Entry = QuickAddPalette::Entry;

Entry channelEntry (const QuickAddTargets& targets, const char* englishName, InstrumentKind kind, bool translated)
{
    const std::string name (englishName);
    auto add = targets.addChannel;
    return { translated ? tr (englishName) : juce::String (englishName), tr ("built-in"),
             [add, name, kind] {
                 ChannelDef channel;
                 channel.name = name;
                 channel.instrument = (std::uint8_t) kind;
                 add (std::move (channel));
             },
             "kelv:gen:" + name };
}

std::vector<Entry> instrumentEntries (const QuickAddTargets& targets)
{
    std::vector<Entry> entries;
    const std::pair<const char*, InstrumentKind> basics[] = { { "Synth", InstrumentKind::synth }, { "Kick", InstrumentKind::kick },
                                                              { "Snare", InstrumentKind::snare }, { "Hat", InstrumentKind::hat },
                                                              { "Clap", InstrumentKind::clap },   { "Layer", InstrumentKind::layer } };
    for (const auto& [name, kind] : basics)
        entries.push_back (channelEntry (targets, name, kind, true));
    entries.push_back (channelEntry (targets, "Dashboard", InstrumentKind::dashboard, false));
    entries.push_back (channelEntry (targets, "Voltage Controller", InstrumentKind::voltage, false));
    entries.push_back (channelEntry (targets, "Rurodi Video Player", InstrumentKind::videoplayer, false));
    auto soundFont = channelEntry (targets, "Tavlen Soundfont", InstrumentKind::soundfont, false);
    soundFont.key.clear();
    entries.push_back (std::move (soundFont));
    return entries;
}

std::vector<Entry> effectEntries (const QuickAddTargets& targets)
{
    std::vector<Entry> entries;
    auto add = targets.addEffect;
    for (int kind = 0; kind <= lastEffectKind; ++kind)
    {
        if (kind == (int) EffectKind::plugin || kind == (int) EffectKind::parallel)
            continue; // a hosted plugin and a parallel chain are not built-in effects to pick
        const auto effect = (EffectKind) kind;
        const juce::String name (describeNativeEffect (effect).name);
        entries.push_back ({ name, tr ("built-in"), [add, effect] { add (initEffectSlot (effect)); }, "kelv:fx:" + name.toStdString() });
    }
    return entries;
}

/** Scanned plugins by name (case ignored); instruments to one list, effects to the other. */
void addHostedPlugins (PluginHost& host, const QuickAddTargets& targets, std::vector<Entry>& instruments, std::vector<Entry>& effects)
{
    auto types = host.knownPlugins.getTypes();
    std::sort (types.begin(), types.end(),
               [] (const juce::PluginDescription& a, const juce::PluginDescription& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    for (const auto& description : types)
    {
        PluginRef ref;
        ref.id = description.createIdentifierString().toStdString();
        ref.name = description.name.toStdString();
        const auto detail = description.manufacturerName + juce::String::fromUTF8 (" \xc2\xb7 ") + description.pluginFormatName;
        if (description.isInstrument)
        {
            auto add = targets.addChannel;
            instruments.push_back ({ description.name, detail,
                                     [add, ref] {
                                         ChannelDef channel;
                                         channel.name = ref.name;
                                         channel.instrument = (std::uint8_t) InstrumentKind::plugin;
                                         channel.plugin = ref;
                                         add (std::move (channel));
                                     },
                                     ref.id });
        }
        else
        {
            auto add = targets.addEffect;
            effects.push_back ({ description.name, detail,
                                 [add, ref] {
                                     EffectSlot slot;
                                     slot.kind = (std::uint8_t) EffectKind::plugin;
                                     slot.plugin = ref;
                                     add (std::move (slot));
                                 },
                                 ref.id });
        }
    }
}
} // namespace

//==============================================================================
QuickAddPalette::EntryList::EntryList()
{
    setModel (this);
    setRowHeight (24);
    setColour (juce::ListBox::backgroundColourId, theme::background);
    setOutlineThickness (0);
    setWantsKeyboardFocus (false);
}

void QuickAddPalette::EntryList::setFilter (const juce::String& text)
{
    const auto query = search::parseQuery (text.toStdString());
    shown.clear();
    for (const auto& entry : entries)
        if (query.matches ((entry.name + " " + entry.detail).toStdString()))
            shown.push_back (entry);
    updateContent();
    if (shown.empty())
        deselectAllRows();
    else
        selectRow (0);
    repaint();
}

int QuickAddPalette::EntryList::getNumRows()
{
    return (int) shown.size();
}

void QuickAddPalette::EntryList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) shown.size())
        return;
    const auto& entry = shown[(size_t) row];
    if (selected)
        g.fillAll (theme::accentDeep);
    int nameWidth = width - 16;
    if (entry.detail.isNotEmpty())
    {
        const juce::Font small (11.0f);
        const int textWidth = (int) std::ceil (small.getStringWidthFloat (entry.detail));
        const int detailWidth = std::min ({ (2 * (width - 16)) / 5, textWidth + 2, width - 16 });
        g.setFont (small);
        g.setColour (theme::textDim);
        g.drawText (entry.detail, width - detailWidth - 8, 0, detailWidth, height, juce::Justification::centredRight, true);
        const int rest = width - 16 - detailWidth;
        nameWidth = rest - std::min (10, rest);
    }
    g.setFont (juce::Font (13.0f));
    g.setColour (theme::text);
    g.drawText (entry.name, 8, 0, nameWidth, height, juce::Justification::centredLeft, true);
}

void QuickAddPalette::EntryList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) shown.size() && onChoose)
        onChoose (shown[(size_t) row]);
}

//==============================================================================
QuickAddPalette::QuickAddPalette (AudioEngine& engine, QuickAddTargets targetsToUse) : targets (std::move (targetsToUse))
{
    filterField.setTextToShowWhenEmpty (tr ("Type to filter (e.g. reverb, synth OR bass, -delay)"), theme::textFaint);
    filterField.addListener (this);
    filterField.addKeyListener (this);
    filterField.setWantsKeyboardFocus (true);
    filterField.onEscapeKey = [this] { closeToolWindowOf (this); };
    addAndMakeVisible (filterField);

    for (auto* label : { &instrumentsLabel, &effectsLabel })
    {
        label->setFont (juce::Font (12.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, theme::textDim);
        addAndMakeVisible (*label);
    }
    instrumentsLabel.setText (tr ("Instruments: new channel"), juce::dontSendNotification);
    effectsLabel.setText (tr ("Effects: into the selected insert"), juce::dontSendNotification);
    hintLabel.setText (tr ("Enter adds the highlighted item, Up/Down move, Tab switches lists, Esc closes"), juce::dontSendNotification);
    hintLabel.setFont (juce::Font (11.0f));
    hintLabel.setColour (juce::Label::textColourId, theme::textFaint);
    addAndMakeVisible (hintLabel);

    instrumentList.entries = instrumentEntries (targets);
    effectList.entries = effectEntries (targets);
    addHostedPlugins (engine.getPluginHost(), targets, instrumentList.entries, effectList.entries);

    for (auto* list : { &instrumentList, &effectList })
    {
        list->onChoose = [this] (const Entry& entry) { choose (entry); };
        addAndMakeVisible (*list);
        list->setFilter ({});
    }
    activeList = targets.effectsFirst ? &effectList : &instrumentList;
    setSize (640, 420);
}

QuickAddPalette::~QuickAddPalette()
{
    filterField.removeKeyListener (this);
    filterField.removeListener (this);
}

void QuickAddPalette::choose (const Entry& entry)
{
    if (entry.action)
        entry.action();
    closeToolWindowOf (this);
}

void QuickAddPalette::chooseHighlighted()
{
    const int row = activeList->getSelectedRow();
    if (row >= 0 && row < (int) activeList->shown.size())
        activeList->onChoose (activeList->shown[(size_t) row]);
}

void QuickAddPalette::parentHierarchyChanged()
{
    if (isShowing())
        filterField.grabKeyboardFocus();
}

void QuickAddPalette::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    const auto b = activeList->getBounds();
    g.setColour (theme::accent);
    g.drawRect (b.getX() - 1, b.getY() - 1, std::max (0, b.getWidth() + 2), std::max (0, b.getHeight() + 2), 1);
}

bool QuickAddPalette::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        chooseHighlighted();
        return true;
    }
    if (code == juce::KeyPress::tabKey)
    {
        activeList = activeList == &instrumentList ? &effectList : &instrumentList;
        repaint();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const int rows = (int) activeList->shown.size();
        if (rows > 0)
        {
            const int row = std::clamp (activeList->getSelectedRow() + (code == juce::KeyPress::upKey ? -1 : 1), 0, rows - 1);
            activeList->selectRow (row);
        }
        return true;
    }
    return false;
}

bool QuickAddPalette::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keyPressed (key);
}

void QuickAddPalette::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto text = editor.getText();
    instrumentList.setFilter (text);
    effectList.setFilter (text);
    auto* other = activeList == &instrumentList ? &effectList : &instrumentList;
    if (activeList->shown.empty() && ! other->shown.empty())
        activeList = other;
    repaint();
}

void QuickAddPalette::textEditorReturnKeyPressed (juce::TextEditor&)
{
    chooseHighlighted();
}

void QuickAddPalette::resized()
{
    auto area = getLocalBounds().reduced (10);
    filterField.setBounds (area.removeFromTop (std::min (28, area.getHeight())));
    area.removeFromTop (std::min (6, area.getHeight()));
    hintLabel.setBounds (area.removeFromBottom (std::min (18, area.getHeight())));
    auto labels = area.removeFromTop (std::min (20, area.getHeight()));
    const int x = area.getX(), w = area.getWidth();
    instrumentsLabel.setBounds (labels.withWidth (w / 2));
    effectsLabel.setBounds (x + w / 2 + 6, labels.getY(), std::max (0, (w - w / 2) - 6), labels.getHeight());
    instrumentList.setBounds (x, area.getY(), std::max (0, w / 2 - 3), area.getHeight());
    effectList.setBounds (x + w / 2 + 3, area.getY(), std::max (0, (w - w / 2) - 3), area.getHeight());
}

std::unique_ptr<juce::Component> makeQuickAddPalette (AudioEngine& engine, QuickAddTargets targets)
{
    return std::make_unique<QuickAddPalette> (engine, std::move (targets));
}
} // namespace kelv
