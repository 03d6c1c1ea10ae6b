#pragma once

#include "io/drp/DrpImport.h"
#include "model/ChannelDef.h"
#include "presets/natives/NativeTables.h"

#include <optional>
#include <string>

namespace kelv::natives
{
/** The import options every DR preset of a native channel is read with: the access's folders and
    file operations, nothing else. */
DrpImportOptions importOptionsFor (const DrAccess& access);

/** The channel one preset file of a generator gives (".drst" files as DR presets, the other
    preset formats wrapped as the generator's plugin state); nothing when the file cannot be read
    or makes a channel of another kind. */
std::optional<ChannelDef> channelFromPreset (InstrumentKind kind, const std::string& path, const DrAccess& access);
std::optional<ChannelDef> channelFromPreset (InstrumentKind kind, const NativeInstrumentInfo& row, const std::string& path, const DrAccess& access);

/** A new channel of a DR-native generator with its default sound: DO Rodive's default presets
    first, then the first preset of the kind's factory bank, then a plain channel of the kind when
    the generator needs no DR data; nothing otherwise. */
std::optional<ChannelDef> makeChannel (InstrumentKind kind, const DrAccess& access);

/** The channel with a DR preset file applied: the sound comes from the preset, everything else
    (name unless a new one is given, mixing, routing, id) stays; nothing when the preset cannot be
    used. */
std::optional<ChannelDef> applyDrPreset (const ChannelDef& channel, const std::string& path, const std::string& newName, const DrAccess& access);

/** The Dodarar channel of DO Rodive's render-test project, or nothing. */
std::optional<ChannelDef> dodararChannel (const DrAccess& access);
} // namespace kelv::natives
