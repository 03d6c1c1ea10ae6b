// Render-thread side of a hosted plugin: control values, parameters and the crash ring. Nothing
// here allocates or locks.
#include "plugins/HostedPlugin.h"
#include "plugins/PluginHost.h"

#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
struct CrashSlot
{
    std::atomic<std::uint32_t> sequence { 0 }; // odd while the record is written
    std::atomic<int> number { -1 };
    char name[128] {};
    int code = 0;
};

std::array<CrashSlot, 16> crashRing;
std::atomic<int> crashCount { 0 };
} // namespace

void recordPluginCrash (const std::string& name, int code) noexcept
{
    const int n = crashCount.fetch_add (1);
    auto& slot = crashRing[(size_t) (n % 16)];
    slot.sequence.fetch_add (1, std::memory_order_acq_rel);
    const size_t length = std::min (name.size(), sizeof (slot.name) - 1);
    std::memcpy (slot.name, name.data(), length);
    slot.name[length] = 0;
    slot.code = code;
    slot.number.store (n, std::memory_order_relaxed);
    slot.sequence.fetch_add (1, std::memory_order_release);
}

int pluginCrashCount() noexcept { return crashCount.load(); }

std::vector<PluginCrash> recentPluginCrashes()
{
    const int count = crashCount.load();
    std::vector<PluginCrash> out;
    for (int n = std::max (0, count - 16); n < count; ++n)
    {
        const auto& slot = crashRing[(size_t) (n % 16)];
        // A record being written (or overwritten by a newer crash) is skipped rather than torn.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto before = slot.sequence.load (std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue;
            PluginCrash c;
            c.name = std::string (slot.name, strnlen (slot.name, sizeof (slot.name)));
            c.code = slot.code;
            const int number = slot.number.load (std::memory_order_relaxed);
            if (slot.sequence.load (std::memory_order_acquire) != before)
                continue;
            if (number == n)
                out.push_back (std::move (c));
            break;
        }
    }
    return out;
}

void HostedPlugin::markCrashed (int code) noexcept
{
    if (! crashed.exchange (true))
        recordPluginCrash (pluginName, code);
}

bool HostedPlugin::storeControl (int index, float value) noexcept
{
    const int i = index - firstControl;
    if (i < 0 || i >= controlCount)
        return false;
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    const int scaled = (int) std::lround (v * (i >= 144 ? 16383.0f : 127.0f));
    if (controls[(size_t) i].exchange (scaled) != scaled)
        controlsDirty.store (true);
    return true;
}

void HostedPlugin::setParameter (int index, float value) noexcept
{
    if (storeControl (index, value) || crashed.load())
        return;
    const auto& params = plugin->getParameters();
    if (index < 0 || index >= params.size())
        return;
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    guarded ([&]
             {
                 if (params[index]->getValue() != v)
                     params[index]->setValue (v);
             });
}

float HostedPlugin::getParameter (int index) noexcept
{
    if (index < 0 || crashed.load())
        return -1.0f;
    try
    {
        const auto& params = plugin->getParameters();
        return index < params.size() ? params[index]->getValue() : -1.0f;
    }
    catch (...)
    {
        return -1.0f; // a fault while reading is not a crash of the plugin's processing
    }
}

int HostedPlugin::latencySamples() const noexcept
{
    return crashed.load() ? 0 : plugin->getLatencySamples();
}

void HostedPlugin::flushControls (juce::MidiBuffer& midi) noexcept
{
    if (! controlsDirty.exchange (false))
        return;
    for (int i = 0; i < controlCount; ++i)
    {
        const int v = controls[(size_t) i].load();
        if (v == -1 || v == sentControls[(size_t) i])
            continue;
        sentControls[(size_t) i] = v;
        if (i < 128)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, i, v), 0);
        else if (i < 144)
            midi.addEvent (juce::MidiMessage::channelPressureChange (i - 128 + 1, v), 0);
        else
            midi.addEvent (juce::MidiMessage::pitchWheel (i - 144 + 1, v), 0);
    }
}
} // namespace kelv
