#pragma once

#include "model/PluginRef.h"

#include <cstdint>
#include <string>
#include <vector>

// The state DO Rodive's plugin wrapper keeps for a plugin of another maker: a chunk list (u32 id,
// u64 length, payload) that names the plugin, says how it is hosted and carries its own state.
namespace kelv::drpexport
{
/** The wrapper state (version 12) of a plugin; `hosting` gives this system's hosting options
    when the description was made for the export, null when the plugin keeps its own. */
std::vector<std::uint8_t> wrapperState (const ForeignPlugin& plugin, bool generator, const PluginRef* hosting);

/** The inner state of a VST3 plugin: component and edit-controller states; empty when both are. */
std::vector<std::uint8_t> vst3PluginState (const std::vector<std::uint8_t>& componentState,
                                           const std::vector<std::uint8_t>& controllerState);

void appendU32 (std::vector<std::uint8_t>& bytes, std::uint32_t value);
void appendChunk (std::vector<std::uint8_t>& bytes, std::uint32_t id, const std::vector<std::uint8_t>& payload);
void appendTextChunk (std::vector<std::uint8_t>& bytes, std::uint32_t id, const std::string& text);
std::vector<std::uint8_t> intsToBytes (const std::vector<std::int32_t>& values);

/** The option flags of the wrapper made from this system's hosting options. */
std::uint32_t wrapperOptionFlags (const PluginRef& hosting) noexcept;
} // namespace kelv::drpexport
