#include "io/drp/DrpPluginState.h"

#include "io/drp/DrpReader.h"

namespace kelv
{
std::optional<std::vector<std::uint8_t>> drpPluginState (const std::vector<std::uint8_t>& fileBytes)
{
    constexpr std::uint32_t pluginStateEvent = 213;
    try
    {
        drp::Reader reader (drp::Bytes (fileBytes.data(), fileBytes.size()));
        drp::Event e;
        while (reader.next (e))
            if (e.id == pluginStateEvent && e.data != nullptr)
                return std::vector<std::uint8_t> (e.data, e.data + e.length);
    }
    catch (const drp::Error&)
    {
    }
    return std::nullopt;
}
} // namespace kelv
