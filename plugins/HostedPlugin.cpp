// Message-thread side of a hosted plugin: construction, render mode, reset, state and controls
// set from editors. The plugin keeps rendering on the audio thread meanwhile; its own state lock
// copes with that.
#include "plugins/HostedPlugin.h"

#include "model/PluginRef.h"

#include <mutex>
#include <vector>

namespace kelv
{
PluginMidiOptions PluginMidiOptions::from (const PluginRef& ref)
{
    PluginMidiOptions o;
    o.releaseVelocity = ref.releaseVelocity;
    o.sendBendRange = ref.sendBendRange;
    o.modXAftertouch = ref.modXAftertouch;
    o.allNotesOffOnStop = ref.allNotesOffOnStop;
    o.resetOnFlush = ref.resetOnFlush;
    o.sendLoopPosition = ref.sendLoopPosition;
    o.notifyRender = ref.notifyRender;
    o.bendRange = ref.bendRange;
    return o;
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, int maxBlock, const PluginMidiOptions& o)
    : plugin (std::move (instance)), maxBlockSize (std::max (maxBlock, 1)), options (o)
{
    jassert (plugin != nullptr);
    pluginName = plugin->getName().toStdString();
    for (auto& c : controls)
        c.store (-1);
    sentControls.fill (-1);
}

void parkCrashedPlugin (std::unique_ptr<juce::AudioPluginInstance> crashedPlugin)
{
    // Kept reachable for the rest of the process: calling into the plugin again, even to delete
    // it, could fault once more.
    static std::mutex lock;
    static auto* parked = new std::vector<juce::AudioPluginInstance*>();
    if (crashedPlugin == nullptr)
        return;
    const std::lock_guard<std::mutex> l (lock);
    parked->push_back (crashedPlugin.release());
}

HostedPlugin::~HostedPlugin()
{
    if (crashed.load())
    {
        parkCrashedPlugin (std::move (plugin));
        return;
    }
    try
    {
        plugin->releaseResources();
    }
    catch (...)
    {
    }
}

int HostedPlugin::controlValue (int index) const noexcept
{
    const int i = index - firstControl;
    return i >= 0 && i < controlCount ? controls[(size_t) i].load() : -1;
}

void HostedPlugin::setRenderMode (bool offline)
{
    if (crashed.load() || plugin->isNonRealtime() == offline)
        return;
    plugin->setNonRealtime (offline);
    const double rate = plugin->getSampleRate();
    if (rate > 0.0)
    {
        const int block = plugin->getBlockSize() > 0 ? plugin->getBlockSize() : maxBlockSize;
        guarded ([&]
                 {
                     plugin->releaseResources();
                     plugin->prepareToPlay (rate, block);
                 });
    }
}

void HostedPlugin::flushReset()
{
    if (crashed.load() || ! options.resetOnFlush)
        return;
    guarded ([&] { plugin->reset(); });
}

std::optional<std::string> HostedPlugin::captureState()
{
    if (crashed.load())
        return std::nullopt;
    juce::MemoryBlock block;
    if (! guarded ([&] { plugin->getStateInformation (block); }))
        return std::nullopt;
    return block.toBase64Encoding().toStdString();
}

void HostedPlugin::setControlValue (int index, float value)
{
    if (storeControl (index, value) || crashed.load())
        return;
    const auto& params = plugin->getParameters();
    if (index < 0 || index >= params.size())
        return;
    const float v = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    guarded ([&] { params[index]->setValueNotifyingHost (v); });
}
} // namespace kelv
