#pragma once

#include "presets/natives/NativeParams.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv::redizivo
{
constexpr int numValues = 45;
constexpr int numSwitches = 19;
constexpr int numRows = 58;
constexpr size_t stateSize = 564;

/** A usable state as the engine takes it. */
struct Patch
{
    std::array<double, numValues> values {};
    std::array<std::int32_t, numSwitches> switches {};
    std::uint32_t version = 0;
};

/** One parameter row: a switch, a knob value or a choice value of the state. */
struct RowSpec
{
    enum Kind : std::uint8_t { switchRow = 0, knobRow = 1, choiceRow = 2 };
    Kind kind;
    std::uint8_t index;
    std::int32_t scale; // 65535 or 20160 for knob rows
    const char* name;
    std::int32_t maximum;
};

const std::array<RowSpec, numRows>& rowTable() noexcept;

/** The stored value of a choice (0..4). */
double choiceCode (int choice) noexcept;
/** The choice a stored value decodes to. */
int decodeChoice (double stored) noexcept;

bool readState (const std::vector<std::uint8_t>& bytes) noexcept;
std::optional<int> stateRow (const std::vector<std::uint8_t>& bytes, unsigned row) noexcept;
bool setStateRow (std::vector<std::uint8_t>& bytes, unsigned row, int value) noexcept;
std::vector<std::uint8_t> defaultState();
bool parsePatch (const std::vector<std::uint8_t>& bytes, Patch& out) noexcept;

/** The values as the engine applies them: states of older versions have their coarse tunings
    (and, for the first version, the voice level) brought to the current meaning. */
std::array<double, numValues> convertedValues (const Patch& patch) noexcept;

/** The integer the engine takes for a row of the converted values (coarse rows in 0..20160). */
int patchRow (const std::array<double, numValues>& values, const std::array<std::int32_t, numSwitches>& switches, int row) noexcept;
} // namespace kelv::redizivo

namespace kelv::natives
{
/** The RedIzivo parameters (one per state row) for the parameter registry; an empty state reads
    and is written as the default state. */
NativeParams redIzivoParams();
} // namespace kelv::natives
