#pragma once

#include "model/ChannelDef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The engine state of the built-in drum and pluck models, made from a preset's flat list of
// numbers. Each call builds its result anew from its arguments.
namespace kelv::banks
{
/** One pad of a Rezuvir kit: its drum voice's 38 parameters, level, pan and note. */
struct RezuvirPad
{
    std::string name;
    std::vector<float> params;
    float level = 0.8f;
    float pan = 0.5f;
    std::int32_t note = 0;
    bool flag = false;
};

/** One pad of a ZiruRedid kit: its note and the 38 whole values of a key slot. */
struct ZiruRedidPad
{
    std::int32_t note = 0;
    std::vector<int> values;
};

/** A default channel of the engine's kind carrying the values, or nothing for an unknown engine
    (compared exactly), too few values or a record list of the wrong length. The kit name is
    used only by "rezuvir". */
std::optional<ChannelDef> modelChannel (const std::string& engine, const std::vector<float>& values, const std::string& kitName);

/** Every value truncated toward zero. */
std::vector<int> truncatedInts (const std::vector<float>& values);

/** Appends the value's four bytes, least significant first. */
void appendU32 (std::vector<std::uint8_t>& bytes, std::uint32_t value);

/** The 20-byte Plucked state: five little-endian integers, missing ones written as 0. */
std::vector<std::uint8_t> pluckedState (const std::vector<int>& values);

/** The 28-byte ZuriKick state: version 0, then six little-endian integers (missing ones 0). */
std::vector<std::uint8_t> zuriKickState (const std::vector<int>& values);

/** The whole Rezuvir kit state in its plugin-state container; pads past the 16th are left out. */
std::vector<std::uint8_t> rezuvirKitState (const std::string& kitName, const std::vector<RezuvirPad>& pads);

/** The 4562 ZiruRedid key values: every pad on its own key and its pitch class spread over the
    keys no pad sits on, then the selected key and the format version. */
std::vector<float> ziruRedidKeyParams (const std::vector<ZiruRedidPad>& pads);
} // namespace kelv::banks
