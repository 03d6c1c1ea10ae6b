#include "presets/natives/NativeEffectSlots.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic5/GozoBeatState.h"
#include "fx/guitar/ZarcoreState.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/zavovar/ZavovarEffect.h"
#include "io/drp/DrPathVariables.h"
#include "io/drp/DrpProject.h"
#include "presets/natives/DrFactoryData.h"

#include <algorithm>
#include <cmath>

namespace kelv::natives
{
namespace
{
    /** Reads files of the installation by paths relative to its install folder; valid while the
        access it refers to lives. */
    DrFileReader factoryFileReader (const DrAccess& access)
    {
        return [&access] (const std::string& relative) -> std::vector<std::uint8_t>
        {
            const auto path = expandDrPathVariables ("%DoRodiveFactoryData%\\" + relative, foldersOf (access));
            if (path.empty() || ! access.readFile || (access.fileExists && ! access.fileExists (path)))
                return {};
            return access.readFile (path);
        };
    }

    /** A default Zivez Uziv preset counts in 96 ticks a beat; one whose first pattern set has no
        names is replaced by the factory state. */
    void settleGozoBeatState (std::vector<std::uint8_t>& state)
    {
        gozobeat::setStateValue (state, 96);
        const auto names = gozobeat::namesFromState (state, false);
        if (std::none_of (names.begin(), names.end(), [] (const std::string& n) { return ! n.empty(); }))
            state = gozobeat::defaultStateBlob();
    }

    /** The installation's cabinet impulses 1..20 that exist, in order. */
    std::vector<zarcore::ImpulseEntry> factoryImpulses (const DrAccess& access)
    {
        std::vector<zarcore::ImpulseEntry> entries;
        const auto read = factoryFileReader (access);
        for (int model = 1; model <= 20; ++model)
        {
            const auto relative = zarcore::impulsePath (model);
            if (relative.empty())
                continue;
            auto bytes = read (relative);
            if (! bytes.empty())
                entries.push_back ({ model, std::move (bytes) });
        }
        return entries;
    }

    std::optional<EffectSlot> slotFromDefaultPreset (const NativeEffectInfo& row, const DrAccess& access, double tempoBpm)
    {
        const auto path = defaultPresetPath (row.drPluginName, false, access);
        if (path.empty() || ! access.readFile)
            return std::nullopt;
        const auto bytes = access.readFile (path);
        try
        {
            const auto project = drp::readProject (drp::Bytes (bytes.data(), bytes.size()), drp::ReadMode::Preset);
            if (project.channels.empty() || project.channels.front().pluginState.empty())
                return std::nullopt;
            const auto& channel = project.channels.front();
            const auto drName = channel.pluginName.empty() ? std::string (row.drPluginName) : channel.pluginName;
            auto slot = nativeSlotFromDr (drName, channel.pluginState, tempoBpm, factoryFileReader (access));
            if (slot && slot->kind == (std::uint8_t) row.kind)
            {
                if (row.kind == EffectKind::gozoBeat)
                    settleGozoBeatState (slot->state);
                return slot;
            }
        }
        catch (const drp::Error&)
        {
        }
        return std::nullopt;
    }
} // namespace

std::optional<EffectSlot> makeSlot (EffectKind kind, const DrAccess& access, double tempoBpm)
{
    const auto* row = findEffect (kind);
    if (row == nullptr)
        return std::nullopt;
    if (auto slot = slotFromDefaultPreset (*row, access, tempoBpm))
        return slot;
    if (row->needsDrData == 0)
        return initEffectSlot (kind);
    return std::nullopt;
}

void refreshHarmovaCompression (ChannelDef& channel, int changed, const DrAccess& access)
{
    constexpr size_t parameterCount = 1156;
    constexpr int compressionType = 103;
    if (changed != compressionType || channel.instrument != (std::uint8_t) InstrumentKind::harmova || channel.modelParams.size() < parameterCount)
        return;
    channel.modelParams.resize (parameterCount);
    const float chosen = channel.modelParams[compressionType];
    const auto n = std::isfinite (chosen) ? (long) std::lround (chosen) : 0L;
    if (n <= 0 || ! access.readFile)
        return;
    const auto path = expandDrPathVariables ("%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Zadodezo\\Data\\Compression\\" + std::to_string (n) + ".drst",
                                             foldersOf (access));
    if (path.empty() || (access.fileExists && ! access.fileExists (path)))
        return;
    const auto bytes = access.readFile (path);
    std::vector<std::uint8_t> state;
    try
    {
        for (const auto& c : drp::readProject (drp::Bytes (bytes.data(), bytes.size()), drp::ReadMode::Preset).channels)
            if (! c.pluginState.empty())
            {
                state = c.pluginState;
                break;
            }
    }
    catch (const drp::Error&)
    {
        return;
    }
    if (state.empty() || ! zavovarfx::presetOf ({ 0, -1, state }))
        return;
    channel.modelParams.push_back ((float) state.size());
    for (auto b : state)
        channel.modelParams.push_back ((float) b);
}

std::optional<EffectSlot> makeEffectSlot (EffectKind kind, const DrAccess& access, double tempoBpm)
{
    if ((int) kind > lastEffectKind || kind == EffectKind::plugin || kind == EffectKind::parallel)
        return std::nullopt;
    if (findEffect (kind) != nullptr)
        return makeSlot (kind, access, tempoBpm);
    auto slot = initEffectSlot (kind);
    if (kind == EffectKind::ember)
        slot.params[72] = 1.0f; // new slots start with voicing on
    if (kind == EffectKind::zarcore && access.readFile)
        if (const auto impulses = factoryImpulses (access); ! impulses.empty())
            slot.state = zarcore::writeImpulseChunk (impulses);
    return slot;
}
} // namespace kelv::natives

namespace kelv
{
bool isTonovoKind (EffectKind kind) noexcept
{
    return kind == EffectKind::tonovo || kind == EffectKind::zizidar;
}
} // namespace kelv
