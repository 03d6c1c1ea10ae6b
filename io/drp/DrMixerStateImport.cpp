#include "io/drp/DrMixerStateImport.h"

namespace kelv
{
std::optional<Insert> importDrMixerState (drp::Bytes bytes, const DrpImportOptions& options)
{
    if (! drp::looksLikeMixerState (bytes))
        return std::nullopt;
    try
    {
        const auto project = drp::readMixerState (bytes);
        auto song = importDrp (project, options);
        if (song.mixer.size() < 2 || project.inserts.size() < 2)
            return std::nullopt;
        auto insert = std::move (song.mixer[1]);
        const auto& dr = project.inserts[1];
        insert.name = dr.name;
        const auto rgb = (std::uint32_t) dr.colour & 0xFFFFFFu;
        insert.colour = rgb == 0 || rgb == 0x485156u ? 0u : 0xFF000000u | rgb;
        return insert;
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}
} // namespace kelv
