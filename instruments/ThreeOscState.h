#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelv::threeosc
{
/** The three-oscillator settings: parameters 0..20 as i32, then five flag bytes
    (invert 1..3, osc 3 AM, HQ). Shapes: 0 sine, 1 triangle, 2 square, 3 saw, 4 rounded saw,
    5 noise, 6 custom. */
struct Settings
{
    std::array<std::int32_t, 21> params {};
    std::array<std::uint8_t, 5> flags {};

    bool operator== (const Settings&) const = default;
};

/** Index of an oscillator's field in `params`: field 0 pan, 1 shape, 2 coarse, 3 fine, 4 phase,
    5 detune; osc 2 and 3 have their mix level just before. */
constexpr int fieldIndex (int osc, int field) noexcept { return osc == 0 ? field : osc * 7 + field; }
constexpr int mixIndex (int osc) noexcept { return osc * 7 - 1; }

constexpr int stateSize = 460;
constexpr int stateVersion = 14;
constexpr int blockOffset = 96;
constexpr int blockSize = 364;

/** The default channel envelope block (364 bytes). */
std::vector<std::uint8_t> defaultEnvelopeBlock();

/** Reads a DR 3d Oda state by its layout; false when it is shorter than 4 bytes. With `block`,
    a version 14+ state of at least 460 bytes also gives its envelope block. */
bool parseDrState (const std::vector<std::uint8_t>& state, Settings& out, std::vector<std::uint8_t>* block = nullptr);
bool isDrState (const std::vector<std::uint8_t>& state);

/** The 460-byte stored state for a DR state, with the supplied block when it holds 364 bytes,
    else the state's own, else the default; empty when the DR state is shorter than 4 bytes. */
std::vector<std::uint8_t> fromDrState (const std::vector<std::uint8_t>& drState, const std::vector<std::uint8_t>& block);

/** True when the bytes are a stored state the instrument uses (460+ bytes, version 14). */
bool isStoredState (const std::vector<std::uint8_t>& state) noexcept;

int paramCount() noexcept;
std::pair<std::int32_t, std::int32_t> paramRange (int index) noexcept;
extern const char* const paramNames[26];
std::optional<std::int32_t> getParam (const std::vector<std::uint8_t>& state, int index);
bool setParam (std::vector<std::uint8_t>& state, int index, std::int32_t value);
} // namespace kelv::threeosc
