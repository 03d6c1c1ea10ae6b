#pragma once

#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The DR Delay Bank blob kept in the slot's state bytes: eight banks of sixteen values and a
// record each, four global controls, solo and oversampling. Plain data and pure functions.
namespace kelv::drdbank
{
struct BankRecord
{
    std::int32_t filter1Type = 0, filter2Type = 0, filter1Order = 0, filter2Order = 0;
    bool filter1Post = false;
    std::int32_t mode = 1, steps = 0, shape = 0;
    bool on = false, tap = false, sync = true;
    bool operator== (const BankRecord&) const = default;
};

constexpr int valueCount = 133;
constexpr int soloIndex = 131, oversamplingIndex = 132;

struct DelayBankState
{
    std::uint32_t version = 16;
    std::array<std::int32_t, valueCount> values {};
    std::array<BankRecord, 8> records {};
    bool operator== (const DelayBankState&) const = default;
};

/** The index of bank value k of bank b. */
constexpr int bankValue (int bank, int k) noexcept { return 4 + 16 * bank + k; }

/** At least 792 bytes of version 15 or 16 (version 15 times are scaled by 10); empty otherwise. */
std::optional<DelayBankState> parseState (const std::vector<std::uint8_t>& bytes) noexcept;
/** 792 bytes, version 16. */
std::vector<std::uint8_t> writeState (const DelayBankState& state);
DelayBankState defaultState() noexcept;

std::string paramName (int index);
std::string globalParamName (int index);
int paramMin (int index) noexcept;
int paramMax (int index) noexcept;
/** The texts of the four slot parameters. */
std::string formatParam (int index, float value);
/** The editor's text of value n of a state. */
std::string formatStateParam (const DelayBankState& state, int index, int value);

/** A Delay Bank slot from a DR state: the state written back whole and the four globals. */
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes);
} // namespace kelv::drdbank
