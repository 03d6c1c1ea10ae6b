#include "plugins/HostedPluginDescription.h"

#include "plugins/PluginHost.h"

namespace kelv::dorodive
{
std::optional<ForeignPlugin> describeHostedPlugin (PluginHost* host, const PluginRef& ref, bool isInstrument)
{
    juce::ignoreUnused (isInstrument);
    if (ref.foreign.format != 0)
        return ref.foreign;
    if (host == nullptr || ref.id.empty())
        return std::nullopt;
    const auto description = host->typeForIdentifier (juce::String::fromUTF8 (ref.id.c_str()));
    if (description == nullptr || description->pluginFormatName != "VST")
        return std::nullopt;
    ForeignPlugin out;
    out.format = 1;
    out.uniqueId = description->uniqueId;
    out.name = description->name.toStdString();
    out.vendor = description->manufacturerName.toStdString();
    out.file = description->fileOrIdentifier.toStdString();
    juce::MemoryBlock state;
    if (state.fromBase64Encoding (juce::String::fromUTF8 (ref.state.c_str())))
        out.state.assign ((const std::uint8_t*) state.getData(), (const std::uint8_t*) state.getData() + state.getSize());
    return out;
}
} // namespace kelv::dorodive
