#pragma once

#include "model/ChannelDef.h"
#include "model/EffectSlot.h"
#include "presets/natives/NativeTables.h"

#include <optional>

namespace kelv::natives
{
/** The slot of a DR-native stateful effect from DO Rodive's default preset of it, or its default
    slot when the effect needs no DR data; nothing for other kinds or missing data. */
std::optional<EffectSlot> makeSlot (EffectKind kind, const DrAccess& access, double tempoBpm);

/** The slot of a newly added built-in effect of any kind; nothing when a DR-native effect's data
    is missing or the kind is no built-in effect (hosted plugins, parallel chains, unknown kinds). */
std::optional<EffectSlot> makeEffectSlot (EffectKind kind, const DrAccess& access, double tempoBpm);

/** After parameter `changed` of a Zadodezo channel changed: drops the compression data its
    model parameters carry and, when DO Rodive's compression preset that "Compression type" now
    names is found, appends that preset's length and bytes. Other kinds and parameters are left
    alone. */
void refreshHarmovaCompression (ChannelDef& channel, int changed, const DrAccess& access);
} // namespace kelv::natives

namespace kelv
{
/** True for the two kinds of the pitch-editing engine, which have an editor of their own. */
bool isTonovoKind (EffectKind kind) noexcept;
} // namespace kelv
