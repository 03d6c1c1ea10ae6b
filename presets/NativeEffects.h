#pragma once

#include "engine/DoRodiveAccess.h"
#include "model/EffectSlot.h"

#include <optional>
#include <string>

namespace kelv::natives
{
/** A built-in effect kind that stands for a DO Rodive effect: the DR plugin it stands for and
    whether it can only be made from DO Rodive's factory data. */
struct NativeEffectRow
{
    int kind = 0;
    const char* drName = "";
    bool needsData = false;
    bool beta = false;
};

/** The row of a kind, or nothing when the kind is not DR-native. */
const NativeEffectRow* findEffect (int kind) noexcept;

/** The folder of a DR plugin's factory presets, empty when DO Rodive is not found. */
std::string factoryPresetFolder (const DrAccess& access, const std::string& drName);

/** True when the row needs no data, or when DO Rodive's factory data for it is found. */
bool isAvailable (const NativeEffectRow& row, const DrAccess& access);

/** A new slot of a built-in kind: DR-native kinds that need data from their first factory preset,
    the others from the kind's defaults; nothing when it cannot be made. */
std::optional<EffectSlot> makeEffectSlot (int kind, const DrAccess& access, double tempoBpm);
} // namespace kelv::natives
