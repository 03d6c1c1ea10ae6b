#include "services/DrpWrappedPlugins.h"

#include "model/PluginStateBlobs.h"

namespace kelv
{
std::vector<ForeignPlugin> drpWrappedPlugins (const drp::Project& project)
{
    std::vector<ForeignPlugin> plugins;
    auto add = [&] (const std::string& pluginName, const std::vector<std::uint8_t>& state)
    {
        // Only wrapper instances: another plugin's state may happen to look like a wrapper's.
        ForeignPlugin decoded;
        if (pluginName == drp::wrapperPluginName && parseDrWrapperState (state, decoded))
            plugins.push_back (std::move (decoded));
    };

    for (const auto& channel : project.channels)
        add (channel.pluginName, channel.pluginState);
    for (const auto& insert : project.inserts)
        for (const auto& slot : insert.slots)
            add (slot.pluginName, slot.state);
    return plugins;
}
} // namespace kelv
