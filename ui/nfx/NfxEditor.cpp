#include "ui/nfx/NfxEditor.h"

#include "ui/nfx/NfxBodies.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/DoRodiveAccess.h"
#include "instruments/Instrument.h"
#include "instruments/InstrumentKind.h"
#include "instruments/NoteEffectProcessor.h"
#include "instruments/nfx/NoteEffectPresets.h"
#include "model/ChannelDef.h"
#include "model/Song.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <random>

namespace kelv::nfx::editor
{
namespace
{
bool isNoteEffect (const ChannelDef& c) { return c.instrument == (std::uint8_t) InstrumentKind::nfx; }

/** Counts the note-effect states of the channel and its patcher nodes that carry the tag. */
int countTag (const ChannelDef& c, std::uint32_t tag)
{
    int count = 0;
    if (isNoteEffect (c))
        if (const auto state = decodeState (c.pluginState); state && state->tag == tag)
            ++count;
    for (const auto& node : c.patcher.nodes)
        count += countTag (node.channel, tag);
    return count;
}

/** A fresh Script tag: odd, never 0, from one process-wide generator seeded once. */
std::uint32_t newScriptTag()
{
    static std::mutex mutex;
    static std::mt19937 generator { std::random_device {}() };
    const std::lock_guard lock (mutex);
    return (std::uint32_t) generator() | 1u;
}
} // namespace

ActivityRing* Body::liveActivity (std::shared_ptr<Instrument>& keep)
{
    keep = liveInstrument ? liveInstrument() : nullptr;
    if (keep == nullptr)
        return nullptr;
    auto* processor = keep->noteProcessor();
    return processor != nullptr ? &processor->activity : nullptr;
}

std::unique_ptr<Body> makeBody (Kind kind)
{
    switch (kind)
    {
        case keyMapper: return std::make_unique<KeyMapperBody>();
        case colorMapper: return std::make_unique<ColorMapperBody>();
        case levelScaler: return std::make_unique<LevelScalerBody>();
        case keyboardSplitter: return std::make_unique<KeyboardSplitterBody>();
        case envelope: return std::make_unique<EnvelopeBody>();
        case sequencer: return std::make_unique<SequencerBody>();
        case scriptKind: return std::make_unique<ScriptBody>();
        default: return std::make_unique<KeyMapperBody>();
    }
}

juce::String kindDescription (Kind kind)
{
    switch (kind)
    {
        case keyMapper: return tr ("Maps each played note to other notes: transpose, scales, chords");
        case colorMapper: return tr ("Sends each note colour to its own voice output");
        case envelope: return tr ("Envelopes and LFOs on the notes' velocity, pitch, pan and Mod X / Y");
        case keyboardSplitter: return tr ("Splits the keyboard and the velocity into zones, one output each");
        case levelScaler: return tr ("Reshapes the notes' velocity, release, fine pitch, pan and Mod X / Y");
        case sequencer: return tr ("Plays step patterns and arpeggios from the held notes");
        case scriptKind: return tr ("DR's Python note scripts");
        default: return {};
    }
}

NfxEditor::NfxEditor (AudioEngine& e, std::function<ChannelDef* (Song&)> l, int ch, std::function<std::shared_ptr<Instrument>()> live)
    : engine (e), locate (std::move (l)), channel (ch)
{
    previousButton.setButtonText (juce::String::fromUTF8 ("\xe2\x97\x80"));
    nextButton.setButtonText (juce::String::fromUTF8 ("\xe2\x96\xb6"));

    auto& song = const_cast<Song&> (engine.getSong());
    if (const auto* c = locate (song))
        if (const auto state = decodeState (c->pluginState))
        {
            kind = state->kind;
            if (kind == scriptKind)
                ensureUniqueTag (state->tag);
        }

    body = makeBody (kind);
    body->editPayload = [this] (std::function<void (std::vector<std::uint8_t>&)> f)
    {
        editState ([f = std::move (f)] (State& s) { f (s.payload); });
    };
    body->liveInstrument = std::move (live);
    addAndMakeVisible (*body);

    presetsButton.onClick = [this] { showPresetMenu(); };
    ui::setControlHint (presetsButton, tr ("Presets: Tavlen's own and, with DO Rodive installed, DR's factory presets"), false, false);
    addAndMakeVisible (presetsButton);
    for (auto* arrow : { &previousButton, &nextButton })
    {
        arrow->setWantsKeyboardFocus (false);
        addAndMakeVisible (*arrow);
    }
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };

    portSlider.setSliderStyle (juce::Slider::IncDecButtons);
    portSlider.setRange (0.0, 255.0, 1.0);
    portSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 48, 22);
    portSlider.onValueChange = [this]
    {
        const auto port = (std::int32_t) portSlider.getValue();
        editState ([port] (State& s) { s.port = port; });
    };
    ui::setControlHint (portSlider, tr ("Output port: output 1 goes out on this MIDI port, output 2 on the next one\xe2\x80\xa6; the plugins and Patchers that take that port play it"), false, false);
    portLabel.setText (tr ("Output port"), juce::dontSendNotification);
    portLabel.setFont (juce::Font (12.0f));
    sendButton.setButtonText (tr ("Send to a plugin..."));
    sendButton.onClick = [this] { showConnectMenu(); };
    ui::setControlHint (sendButton, tr ("Sets a plugin channel's MIDI input port to this port, so it plays what this channel sends"), false, false);
    for (auto* c : std::initializer_list<juce::Component*> { &portSlider, &portLabel, &sendButton })
    {
        addChildComponent (*c);
        c->setVisible (channel >= 0);
    }

    engine.addChangeListener (this);
    refresh();
    setSize (std::max (body->preferredWidth(), 620), body->preferredHeight() + (channel >= 0 ? 78 : 44));
}

NfxEditor::~NfxEditor()
{
    engine.removeChangeListener (this);
}

void NfxEditor::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

void NfxEditor::editState (std::function<void (State&)> change)
{
    engine.edit ([locate = locate, change = std::move (change)] (Song& song)
    {
        auto* c = locate (song);
        if (c == nullptr || ! isNoteEffect (*c))
            return;
        auto state = decodeState (c->pluginState);
        if (! state)
            return;
        change (*state);
        c->pluginState = encodeState (*state);
    }, true);
}

void NfxEditor::ensureUniqueTag (std::uint32_t tag)
{
    bool needNew = tag == 0;
    if (! needNew)
    {
        int count = 0;
        for (const auto& c : engine.getSong().channels)
            count += countTag (c, tag);
        needNew = count >= 2;
    }
    if (! needNew)
        return;
    const auto fresh = newScriptTag();
    engine.edit ([locate = locate, fresh] (Song& song)
    {
        auto* c = locate (song);
        if (c == nullptr || ! isNoteEffect (*c))
            return;
        if (auto state = decodeState (c->pluginState))
        {
            state->tag = fresh;
            c->pluginState = encodeState (*state);
        }
    }, false);
}

void NfxEditor::refresh()
{
    const auto* c = locate (const_cast<Song&> (engine.getSong()));
    if (c == nullptr)
        return;
    const auto state = decodeState (c->pluginState);
    if (! state)
        return;
    body->setTag (state->tag);
    body->setPayload (state->payload);
    portSlider.setValue (state->port, juce::dontSendNotification);
    if (presetName.isEmpty())
        presetsButton.setButtonText (tr ("Presets"));
}

juce::PopupMenu NfxEditor::connectMenu()
{
    auto& song = const_cast<Song&> (engine.getSong());
    std::int32_t port = 0;
    if (const auto* c = locate (song))
        if (const auto state = decodeState (c->pluginState))
            port = state->port;
    juce::PopupMenu menu;
    for (size_t i = 0; i < song.channels.size(); ++i)
    {
        const auto& c = song.channels[i];
        if (c.instrument != (std::uint8_t) InstrumentKind::plugin)
            continue;
        menu.addItem (juce::String::fromUTF8 (c.name.c_str()), true, c.plugin.midiInPort == port, [this, index = i, port]
        {
            engine.edit ([index, port] (Song& s)
            {
                if (index >= s.channels.size())
                    return;
                auto& target = s.channels[index].plugin.midiInPort;
                target = target == port ? -1 : port;
            }, true);
        });
    }
    if (menu.getNumItems() == 0)
        menu.addItem (tr ("(no plugin channel in the Channel Deck)"), false, false, [] {});
    return menu;
}

void NfxEditor::showConnectMenu()
{
    if (channel < 0)
        return;
    connectMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&sendButton));
}

std::vector<NfxEditor::PresetEntry> NfxEditor::presetEntries() const
{
    std::vector<PresetEntry> entries;
    for (auto& p : builtInPresets (kind))
        entries.push_back ({ juce::String::fromUTF8 (p.group.c_str()), juce::String::fromUTF8 (p.name.c_str()), p.payload, {} });

    const auto data = natives::drFolders().installDataFolder;
    if (data.empty())
        return entries;
    const juce::File dataFolder (juce::String::fromUTF8 (data.c_str()));
    const auto kindFolder = dataFolder.getChildFile ("Patches/Plugin presets/Effects").getChildFile (kindName (kind));
    if (kindFolder.isDirectory())
    {
        auto files = kindFolder.findChildFiles (juce::File::findFiles, true, "*.drst", juce::File::FollowSymlinks::yes);
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareNatural (b.getFullPathName()) < 0; });
        for (const auto& f : files)
        {
            const auto parent = f.getParentDirectory();
            const juce::String group = parent == kindFolder ? juce::String ("DO Rodive") : "DO Rodive / " + parent.getFileName();
            entries.push_back ({ group, f.getFileNameWithoutExtension(), {}, f });
        }
    }
    if (kind == sequencer)
    {
        const auto bank = dataFolder.getChildFile ("Patches/Plugin database/Effects/Patcher/NFX Sequencer.drst");
        if (bank.existsAsFile())
            entries.push_back ({ "DO Rodive", tr ("Factory bank"), {}, bank });
    }
    return entries;
}

juce::PopupMenu NfxEditor::presetMenu()
{
    juce::PopupMenu menu;
    menu.addItem (tr ("Default"), [this] { applyPayload (tr ("Default"), defaultPayload (kind)); });
    std::vector<juce::String> order;
    std::map<juce::String, juce::PopupMenu> groups;
    for (const auto& entry : presetEntries())
    {
        const auto group = entry.group.isEmpty() ? tr ("Presets") : entry.group;
        if (groups.find (group) == groups.end())
            order.push_back (group);
        groups[group].addItem (entry.name, [this, entry] { apply (entry); });
    }
    for (const auto& group : order)
        menu.addSubMenu (group, groups[group]);
    return menu;
}

void NfxEditor::showPresetMenu()
{
    presetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetsButton));
}

void NfxEditor::applyPayload (const juce::String& name, std::vector<std::uint8_t> payload)
{
    presetName = name;
    editState ([payload = std::move (payload)] (State& s) { s.payload = payload; });
    presetsButton.setButtonText (presetName);
}

void NfxEditor::apply (const PresetEntry& entry)
{
    auto payload = entry.payload;
    if (entry.file != juce::File())
    {
        juce::MemoryBlock bytes;
        if (! entry.file.existsAsFile() || ! entry.file.loadFileAsData (bytes))
            return;
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
        const auto read = readDrPreset (std::vector<std::uint8_t> (data, data + bytes.getSize()), kind);
        if (! read)
            return;
        payload = *read;
    }
    applyPayload (entry.name, std::move (payload));
}

void NfxEditor::stepPreset (int direction)
{
    const auto entries = presetEntries();
    if (entries.empty())
        return;
    const int n = (int) entries.size();
    int found = -1;
    for (int i = 0; i < n; ++i)
        if (entries[(size_t) i].name == presetName)
            found = i;
    const int target = found >= 0 ? (found + direction + n) % n : (direction < 0 ? n - 1 : 0);
    apply (entries[(size_t) target]);
}

void NfxEditor::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    g.fillAll (theme::boxFill);
    const int a = std::max (0, std::min (b.getHeight(), 40) - 6);
    const juce::Rectangle<int> text (b.getX() + 14, b.getY() + 3, std::max (0, b.getWidth() - 308), a);
    const int titleHeight = std::min (a, 19);
    g.setColour (theme::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (kindName (kind), text.withHeight (titleHeight), juce::Justification::bottomLeft, true);
    g.setColour (theme::textDim);
    g.setFont (juce::Font (11.0f));
    g.drawText (kindDescription (kind), text.withTrimmedTop (titleHeight), juce::Justification::centredLeft, true);
    g.setColour (theme::border);
    g.drawHorizontalLine (40, (float) b.getX(), (float) b.getRight());
}

void NfxEditor::resized()
{
    auto r = getLocalBounds();
    const auto header = r.removeFromTop (std::min (r.getHeight(), 40));
    {
        const int w = std::max (0, header.getWidth() - 20);
        juce::Rectangle<int> row (header.getX() + 10, header.getY() + 7, w, std::max (0, header.getHeight() - 14));
        nextButton.setBounds (row.removeFromRight (std::min (row.getWidth(), 26)));
        presetsButton.setBounds (row.removeFromRight (std::min (row.getWidth(), 210)));
        previousButton.setBounds (row.removeFromRight (std::min (row.getWidth(), 26)));
    }
    r.removeFromTop (std::min (r.getHeight(), 4));
    if (channel >= 0)
    {
        const auto portRow = r.removeFromTop (std::min (r.getHeight(), 30));
        juce::Rectangle<int> row (portRow.getX() + 14, portRow.getY() + 2, std::max (0, portRow.getWidth() - 28), std::max (0, portRow.getHeight() - 4));
        portLabel.setBounds (row.removeFromLeft (std::min (row.getWidth(), 90)));
        portSlider.setBounds (row.removeFromLeft (std::min (row.getWidth(), 130)));
        row.removeFromLeft (std::min (row.getWidth(), 10));
        sendButton.setBounds (row.removeFromLeft (std::min (row.getWidth(), 170)));
    }
    body->setBounds (r);
}

std::unique_ptr<juce::Component> makeNfxEditor (AudioEngine& engine, int channel)
{
    return std::make_unique<NfxEditor> (
        engine,
        [channel] (Song& song) -> ChannelDef* { return channel >= 0 && channel < (int) song.channels.size() ? &song.channels[(size_t) channel] : nullptr; },
        channel, [&engine, channel] { return engine.channelInstrument (channel); });
}
} // namespace kelv::nfx::editor
