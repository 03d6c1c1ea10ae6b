#pragma once

#include "presets/natives/NativeParams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct ChannelDef;

namespace zezad
{
/** One named Zezad parameter slot. Slots 73 and 77 have no name and no effect. */
struct ParamSpec
{
    std::int32_t number = 0;
    std::string name;
    float minimum = 0.0f, maximum = 1.0f;
    bool stepped = false;
};

constexpr int numSlots = 96;

/** The engine's value of a slot before any state is applied. */
float defaultSlotValue (int slot) noexcept;

/** True when the bytes are a Zezad state: "SSRD", body length 388..size-8, "DrvZ" or "1rvZ",
    at least 396 bytes. */
bool isZezadState (const std::vector<std::uint8_t>& bytes) noexcept;
/** Byte offset of slot n (12 + 4n) in a valid state, else -1. */
int stateParam (const std::vector<std::uint8_t>& bytes, int n) noexcept;
std::optional<float> readStateParam (const std::vector<std::uint8_t>& bytes, unsigned n) noexcept;

/** The 94 named slots sorted by number. */
const std::vector<ParamSpec>& paramSpecs();

/** Slot value limited to the parameter's range (a non-finite slot reads as the minimum). */
std::optional<float> readParam (const ChannelDef& channel, const ParamSpec& spec);
/** Stores a finite value unchanged into the slot of a valid state. */
bool writeParam (ChannelDef& channel, const ParamSpec& spec, float value);

} // namespace zezad

namespace natives
{
    /** The Zezad parameters for the parameter registry. */
    NativeParams zezadParams();
} // namespace natives
} // namespace kelv
