#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Multiband Delay's state record: eight banks of per-band delay, volume and pan (fixed point, 2^30 = 1.0)
// and the twelve global values, with the reader and writer of DR state blobs.
namespace kelv::mbdelay
{
constexpr int bankValueCount = 384;
constexpr int valueCount = 396;
constexpr int globalCount = 12;
constexpr std::int32_t unity = 1 << 30;

/** Lower and upper end of each global value (indexes 384..395). */
extern const std::array<std::array<std::int32_t, 2>, globalCount> kGlobalRanges;

struct State
{
    std::int32_t version = 7;
    std::array<std::int32_t, valueCount> values {};
    std::int32_t target = 0, bank = 7;
    std::array<std::uint8_t, 3> extra { 1, 1, 1 };
    std::array<std::array<std::int32_t, 3>, 16> bandFlags {}; // [band][delay, volume, pan]

    /** Writes the defaults. */
    static void reset (State& state) noexcept;
    State() { reset (*this); }
};

/** Nothing when the blob is unusable (see the size and version rules). */
std::optional<State> parseState (const std::vector<std::uint8_t>& bytes);

/** Always version 7: 1795 bytes. */
std::vector<std::uint8_t> writeState (const State& state);

/** The engine value of an index: bank values / 2^30 (clamped to 0..1 in the shown bank unless its band flag is
    set), globals as parameters 0..1, 0 beyond 395. */
float normalizedValue (const State& state, int index) noexcept;

/** Slot parameter p to the integer of global g, and back. */
std::int32_t quantise (int global, float p) noexcept;
float paramFromInteger (int global, std::int32_t v) noexcept;

void globalsToParams (const State& state, float* params) noexcept;
void paramsToGlobals (const float* params, State& state) noexcept;

std::string formatParam (int index, float value);
} // namespace kelv::mbdelay
