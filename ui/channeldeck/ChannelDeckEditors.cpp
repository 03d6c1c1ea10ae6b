// Opening and closing the channels' editor windows from the channel deck.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "instruments/InstrumentKind.h"
#include "plugins/PluginInstrument.h"
#include "plugins/InstrumentPluginWindows.h"
#include "ui/channelsettings/ChannelSettingsWindows.h"
#include "ui/mainwindow/UiOptions.h"

namespace kelv
{
namespace
{
constexpr int pluginKind = (int) InstrumentKind::plugin;

std::shared_ptr<PluginInstrument> livePlugin (const AudioEngine& engine, int channel)
{
    return std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (channel));
}
} // namespace

void ChannelDeckComponent::toggleChannelEditor (int channel, bool keepOthers)
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return;
    const int kind = song.channels[(size_t) channel].instrument;
    if (kind == (int) InstrumentKind::patcher)
        return; // the Patcher editor toggles on its own and does not count as the rack's last editor
    if (isChannelEditorOpen (channel))
    {
        closeChannelWindows (channel);
        if (lastEditorChannel == channel)
            lastEditorChannel = -1;
        return;
    }
    if (! keepOthers && ! viewOptions().keepEditorsOpen.load() && lastEditorChannel != channel)
        closeChannelWindows (lastEditorChannel);
    if (kind == pluginKind)
        openPluginWindow (channel);
    else
        showChannelSettings (engine, channel);
    lastEditorChannel = channel;
}

bool ChannelDeckComponent::isChannelEditorOpen (int channel) const
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return false;
    if (song.channels[(size_t) channel].instrument != pluginKind)
        return hasChannelSettingsOpen (channel);
    const auto plugin = livePlugin (engine, channel);
    return plugin != nullptr && hasPluginWindow (&plugin->instance());
}

void ChannelDeckComponent::closeChannelWindows (int channel)
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return;
    if (song.channels[(size_t) channel].instrument != pluginKind)
    {
        closeChannelSettings (channel);
        return;
    }
    if (const auto plugin = livePlugin (engine, channel))
        closePluginWindowFor (&plugin->instance());
}

void ChannelDeckComponent::openEditorOfNewChannel (int channel)
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return;
    const int kind = song.channels[(size_t) channel].instrument;
    if (kind <= (int) InstrumentKind::audioClip || kind == (int) InstrumentKind::patcher)
        return; // the built-in drums, synth, sampler and audio clips open nothing
    if (kind == pluginKind)
    {
        openPluginWindow (channel);
        lastEditorChannel = channel;
        return;
    }
    showChannelSettings (engine, channel);
}

void ChannelDeckComponent::openPluginWindow (int channel)
{
    const auto plugin = livePlugin (engine, channel);
    if (plugin == nullptr)
    {
        if (ui::canShowWindows())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Plugin"),
                                                    tr ("This plugin could not be loaded (it is not installed or has not been scanned)."));
        return;
    }
    if (plugin->isCrashed())
    {
        if (ui::canShowWindows())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Plugin"),
                                                    tr ("This plugin crashed and was switched off. Save the project and open it again to reload it."));
        return;
    }
    const auto& song = engine.getSong();
    showPluginWindow (plugin, &plugin->instance(), juce::String::fromUTF8 (song.channels[(size_t) channel].name.c_str()),
                      [channel] (Song& s) -> PluginRef* {
                          return validChannel (s, channel) ? &s.channels[(size_t) channel].plugin : nullptr;
                      },
                      [&engine = engine] {
                          engine.songModified = true; // the preset changed the plugin state the project keeps
                          engine.sendChangeMessage();
                      });
}
} // namespace kelv
