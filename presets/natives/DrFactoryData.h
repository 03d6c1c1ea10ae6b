#pragma once

#include "presets/natives/NativeTables.h"

#include <string>
#include <vector>

namespace kelv::natives
{
/** The folders of an access record as one value. */
DrFolders foldersOf (const DrAccess& access);

/** DO Rodive's preset files of a plugin, best first: the plugin database entry (generators only),
    the default presets of its preset folder, then every preset file under that folder. */
std::vector<std::string> presetCandidates (const std::string& drPluginName, bool generator, const DrAccess& access);

/** The first preset candidate, empty when there is none. */
std::string defaultPresetPath (const std::string& drPluginName, bool generator, const DrAccess& access);

/** True when the text ends in the suffix (given in lower case), ASCII case ignored. */
bool endsWithNoCase (const std::string& text, const std::string& lowerSuffix);

/** The real path of VurAduv's engine file when it is there and loads, else empty. */
std::string vurAduvEnginePath (const DrAccess& access);

/** DO Rodive's plugin name of a channel kind ("MIDI Out" for kind 40), empty when there is none. */
std::string drPluginName (InstrumentKind kind);

/** The row's display name, marked " (beta)" for a beta row. */
std::string instrumentDisplayName (const NativeInstrumentInfo& row);

/** The effect's display name, marked " (beta)" when its row is beta. */
std::string effectDisplayName (EffectKind kind);
} // namespace kelv::natives
