#pragma once

// The parameter vocabulary of the Zivero engine: slot numbers, names, the classic model's
// numbers and their slots, the default of every slot in both models, and the registry hooks that
// read and write one value inside a channel's state.
#include "presets/natives/NativeParams.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace kelv
{
struct ChannelDef;

constexpr int ziveroSlotCount = 258;
constexpr int ziveroClassicCount = 36;

/** Engine slot of each classic parameter number. */
extern const std::array<int, ziveroClassicCount> ziveroClassicSlots;

float ziveroDefault (int slot);
float ziveroOxuDefault (int slot);

/** The name of an extended slot; null for unnamed slots. */
const char* ziveroOxuParamName (int slot);
const char* ziveroClassicParamName (int number);

const std::vector<natives::ParamSpec>& ziveroParamSpecs();
const std::vector<natives::ParamSpec>& ziveroOxuParamSpecs();

namespace natives
{
    std::vector<ParamSpec> makeParamSpecs (const std::vector<std::pair<int, const char*>>& list);
    void ziveroParams (NativeParams& entry);
    void ziveroOxuParams (NativeParams& entry);
    std::optional<float> readZiveroParam (const ChannelDef& channel, int number);
    std::optional<float> readZiveroOxuParam (const ChannelDef& channel, int number);
    bool writeZiveroParam (ChannelDef& channel, int number, float value);
    bool writeZiveroOxuParam (ChannelDef& channel, int number, float value);
} // namespace natives
} // namespace kelv
