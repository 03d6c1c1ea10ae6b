#pragma once

#include "model/PluginRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
// Readers and writers of the byte formats around hosted plugins' states. All numbers are
// little-endian; every read is bounds-checked and malformed data only gives false or an empty list.

/** Decodes the saved state of the imported plugin wrapper into `out`. */
bool parseDrWrapperState (const std::vector<std::uint8_t>& blob, ForeignPlugin& out);

struct DrWrapperState
{
    /** Turns the wrapper's option bits into the hosting options of a plugin reference. */
    static void applyTo (const ForeignPlugin& decoded, PluginRef& target);
};

/** The component and edit-controller states of a stored VST3 state container. */
bool splitPluginState (const std::vector<std::uint8_t>& blob, std::vector<std::uint8_t>& component,
                       std::vector<std::uint8_t>& controller);
/** The wrapper's slot parameter ids kept in a VST3 state container. */
std::vector<std::int32_t> stateIntRecord (const std::vector<std::uint8_t>& blob);
/** Where each saved slot parameter id is found among the plugin's current ids, then the rest. */
std::vector<std::int32_t> wrapperParameterOrder (const std::vector<std::int32_t>& savedIds,
                                                 const std::vector<std::int32_t>& currentIds);

/** A VST2 plugin's state: its chunk, or its parameter values with program names. */
struct Vst2State
{
    std::int32_t tag = -9;
    std::uint8_t flags = 0;
    std::int32_t program = 0;
    std::vector<std::uint8_t> chunk;
    std::vector<float> params;
    std::vector<std::string> programNames;
};

bool parseVst2State (const std::vector<std::uint8_t>& blob, Vst2State& out);
std::vector<std::uint8_t> serializeVst2State (const Vst2State& state);

/** One option toggle of the hosted-plugin editor's settings page. */
struct WrapperSettingDef
{
    std::string group;
    std::string label;
    std::string tooltip;
    bool PluginRef::*option = nullptr;
    bool recreatesPlugin = false;
    bool needsFixedBuffers = false;
};

const std::vector<WrapperSettingDef>& wrapperSettingDefs();
} // namespace kelv
