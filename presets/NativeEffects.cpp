#include "presets/NativeEffects.h"

#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrEffectConversion.h"

#include <array>

namespace kelv::natives
{
namespace
{
    const std::array<NativeEffectRow, 13> rows { {
        { (int) EffectKind::zavovar, "Zavovar", true, false },
        { (int) EffectKind::ravizad, "Ravizad", true, false },
        { (int) EffectKind::rozo, "ROZO", true, false },
        { (int) EffectKind::roderizizo, "Roderizizo", true, false },
        { (int) EffectKind::vizoFildor, "Rurodi Vizo Fildor", true, false },
        { (int) EffectKind::gozoBeat, "Zivez Uziv", true, false },
        { (int) EffectKind::convolver, "Rurodi Convolver", true, false },
        { (int) EffectKind::drPitchShifter, "Pitch Shifter", false, false },
        { (int) EffectKind::rozevorEveraz, "Rozevor Everaz", false, false },
        { (int) EffectKind::squeeze, "Rurodi Squeeze", false, false },
        { (int) EffectKind::rhythmGain, "", false, false },
        { (int) EffectKind::tonovo, "", false, false },
        { (int) EffectKind::zizidar, "", false, false },
    } };
} // namespace

const NativeEffectRow* findEffect (int kind) noexcept
{
    for (const auto& row : rows)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

std::string factoryPresetFolder (const DrAccess& access, const std::string& drName)
{
    if (access.installDataFolder.empty() || drName.empty())
        return {};
    return access.installDataFolder + "/Patches/Plugin presets/Effects/" + drName;
}

bool isAvailable (const NativeEffectRow& row, const DrAccess& access)
{
    if (! row.needsData)
        return true;
    const auto folder = factoryPresetFolder (access, row.drName);
    return ! folder.empty() && access.listPresetFiles && ! access.listPresetFiles (folder).empty();
}

std::optional<EffectSlot> makeEffectSlot (int kind, const DrAccess& access, double tempoBpm)
{
    if (kind < 0 || kind > lastEffectKind || kind == (int) EffectKind::plugin || kind == (int) EffectKind::parallel)
        return std::nullopt;
    const auto* row = findEffect (kind);
    if (row == nullptr || ! row->needsData)
        return initEffectSlot ((EffectKind) kind);
    if (! isAvailable (*row, access) || ! access.readFile)
        return std::nullopt;
    for (const auto& file : access.listPresetFiles (factoryPresetFolder (access, row->drName)))
        if (auto slot = effectSlotFromDrPreset (access.readFile (file), tempoBpm); slot && slot->kind == kind)
            return slot;
    return std::nullopt;
}
} // namespace kelv::natives
