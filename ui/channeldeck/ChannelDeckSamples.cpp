// Choosing sample files and giving them to channels; the instrument items of the add menus.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "engine/samples/AudioFormats.h"
#include "engine/samples/SampleData.h"
#include "instruments/InstrumentKind.h"
#include "presets/natives/NativeChannels.h"
#include "ui/channeldeck/NativeDisplayName.h"

namespace kelv
{
namespace
{
constexpr int samplerKind = (int) InstrumentKind::sampler;

/** Kinds that keep their kind and name when given a sample. */
bool keepsKindWithSample (int kind)
{
    return kind == (int) InstrumentKind::zizuzuroza || kind == (int) InstrumentKind::waverover;
}

/** Kinds that take a sample offered by the browser. */
bool takesBrowserSample (int kind)
{
    return (kind >= (int) InstrumentKind::kick && kind <= (int) InstrumentKind::clap) || kind == samplerKind
           || keepsKindWithSample (kind);
}

ChannelDef samplerChannelFor (const juce::File& file)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) samplerKind;
    c.sample = file.getFullPathName().toStdString();
    c.name = file.getFileNameWithoutExtension().toStdString();
    return c;
}
} // namespace

void ChannelDeckComponent::chooseSample (int channel, int at)
{
    sampleChooser = std::make_unique<juce::FileChooser> (tr ("Choose sample"), juce::File(),
                                                         audioFileWildcard (engine.getFormats()));
    juce::WeakReference<ChannelDeckComponent> weak (this);
    sampleChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [weak, channel, at] (const juce::FileChooser& chooser) {
                                    if (weak != nullptr)
                                        weak->takeChosenSample (channel, at, chooser.getResult());
                                });
}

void ChannelDeckComponent::takeChosenSample (int channel, int at, const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    if (channel >= 0 || at < 0 || loadSample (engine.getFormats(), file.getFullPathName()) == nullptr)
    {
        assignSample (channel, file);
        return;
    }
    auto c = samplerChannelFor (file);
    if (filterGroup >= 0)
        c.group = filterGroup;
    int index = -1;
    engine.edit ([&index, at, c] (Song& s) mutable {
        c.mixer = s.claimFreeInsert();
        index = s.insertChannel (at, std::move (c));
    }, true);
    if (index < 0)
        return;
    anchorChannel = index;
    setSelection ({ index }, index);
    refreshFilter();
}

void ChannelDeckComponent::assignSample (int channel, const juce::File& file)
{
    // A speech file would first go through its properties panel; it loads as it is until that exists.
    assignSampleNow (channel, file);
}

void ChannelDeckComponent::assignSampleNow (int channel, const juce::File& file)
{
    if (loadSample (engine.getFormats(), file.getFullPathName()) == nullptr)
    {
        if (ui::canShowWindows())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Sample"),
                                                    trArgs ("Could not read {0}", { file.getFileName() }));
        return;
    }
    const auto added = samplerChannelFor (file);
    bool appended = false;
    engine.edit ([channel, added, &appended] (Song& s) {
        if (! validChannel (s, channel))
        {
            auto c = added;
            c.mixer = s.claimFreeInsert();
            s.channels.push_back (std::move (c));
            appended = true;
            return;
        }
        auto& c = s.channels[(size_t) channel];
        c.sample = added.sample;
        if (! keepsKindWithSample (c.instrument))
        {
            c.instrument = (std::uint8_t) samplerKind;
            c.name = added.name;
        }
    }, true);
    if (appended && channel < 0)
        engine.selectChannel ((int) engine.getSong().channels.size() - 1);
    refreshFilter();
    repaint();
}

std::vector<ChannelDef> builtInChannels()
{
    std::vector<ChannelDef> channels;
    const std::pair<InstrumentKind, const char*> kinds[] = { { InstrumentKind::kick, "Kick" },   { InstrumentKind::snare, "Snare" },
                                                             { InstrumentKind::hat, "Hat" },     { InstrumentKind::clap, "Clap" },
                                                             { InstrumentKind::synth, "Synth" }, { InstrumentKind::sampler, "Sampler" } };
    for (const auto& [kind, name] : kinds)
    {
        ChannelDef c;
        c.instrument = (std::uint8_t) kind;
        c.name = tr (name).toStdString();
        channels.push_back (std::move (c));
    }
    return channels;
}

bool ChannelDeckComponent::takeBrowserSample (const juce::File& file)
{
    const int focus = engine.getFocusedChannel();
    const auto& song = engine.getSong();
    if (! validChannel (song, focus) || ! isAudioFile (file) || ! takesBrowserSample (song.channels[(size_t) focus].instrument))
        return false;
    assignSample (focus, file);
    return true;
}

void ChannelDeckComponent::addInstrumentItems (juce::PopupMenu& menu, int at)
{
    juce::WeakReference<ChannelDeckComponent> weak (this);
    for (const auto& c : builtInChannels())
        menu.addItem (juce::String::fromUTF8 (c.name.c_str()), [weak, c, at] {
            if (weak != nullptr)
                weak->openEditorOfNewChannel (weak->insertNewChannel (c, at));
        });
    juce::PopupMenu drEngines;
    for (const auto& row : natives::instruments())
        drEngines.addItem (nativeDisplayName (row), row.isAvailable (doRodiveAccess()), false, [weak, kind = row.kind, at] {
            if (weak == nullptr)
                return;
            if (auto channel = natives::makeChannel (kind, doRodiveAccess()))
                weak->openEditorOfNewChannel (weak->insertNewChannel (std::move (*channel), at));
        });
    menu.addSubMenu (tr ("built-in DR engine"), drEngines);
    menu.addItem (tr ("Sampler (choose file)..."), [weak, at] {
        if (weak != nullptr)
            weak->chooseSample (-1, at);
    });
}

int ChannelDeckComponent::insertNewChannel (ChannelDef channel, int at)
{
    if (filterGroup >= 0 && channel.group < 0)
        channel.group = filterGroup;
    int index = -1;
    engine.edit ([&index, at, channel] (Song& s) mutable {
        channel.mixer = s.claimFreeInsert();
        if (at < 0)
        {
            s.channels.push_back (std::move (channel));
            index = (int) s.channels.size() - 1;
        }
        else
        {
            index = s.insertChannel (at, std::move (channel));
        }
    }, true);
    if (index < 0)
        return index;
    anchorChannel = index;
    setSelection ({ index }, index);
    refreshFilter();
    return index;
}
} // namespace kelv
