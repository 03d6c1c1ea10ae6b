#pragma once

#include "instruments/vozude/VozudeRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Vozude plugin state as the channel keeps it: two part blocks (A, B) and a global block,
// parsed into one record; older versions (11..15) are upgraded into the current layout first.
namespace kelv::vozude
{
constexpr int vozudePartParams = 386;
constexpr int vozudePartHeadBytes = 1667;
constexpr int vozudeModulations = 43;
constexpr int vozudeCurves = 26;
constexpr int vozudeGlobalBytes = 297;

struct VozudeStatePart
{
    std::vector<std::uint8_t> head; // 386 parameters and 123 further bytes
    std::vector<DrModulation> modulations;
    std::vector<DrEnvelope> curves;
    std::uint64_t paramOffset = 0;
    std::uint64_t remainderLength = 0;
    std::vector<std::uint8_t> remainder;
    bool present = false;

    /** Part parameter p (0..385), 0 outside. */
    std::int32_t param (int p) const noexcept;
    /** The head byte at n (0..1666), 0 outside. */
    std::uint8_t headByte (int n) const noexcept;
    std::int32_t headI32 (int n) const noexcept;
};

struct VozudeState
{
    std::int32_t version = 0;
    VozudeStatePart partA, partB;
    bool globalPresent = false;
    std::array<std::uint8_t, vozudeGlobalBytes> global {};
    std::uint64_t globalOffset = 0;
    bool valid = false;

    const VozudeStatePart& part (int index) const noexcept { return index == 0 ? partA : partB; }
    /** Global parameter g (0..58), the i32 at block byte 4 g. */
    std::int32_t globalParam (int g) const noexcept { return globalAt (4 * g); }
    /** The i32 at a byte of the global block, 0 outside. */
    std::int32_t globalAt (int byte) const noexcept;
};

VozudeState parseVozudeState (const std::vector<std::uint8_t>& state);
std::optional<std::vector<std::uint8_t>> upgradeVozudeState (const std::vector<std::uint8_t>& state);
/** Upgrades when the state is old, then parses: how every reader of a channel's state reads it. */
VozudeState readVozudeState (const std::vector<std::uint8_t>& state);
/** The upgraded bytes when the state is old and they parse; empty otherwise. */
std::optional<std::vector<std::uint8_t>> vozudeUpgradedState (const std::vector<std::uint8_t>& state);
/** The compressor preset number kept in the global block, 0 for none. */
std::int32_t vozudeCompressorPreset (const std::vector<std::uint8_t>& state);
/** Whether the state reads (upgraded first when it is old). */
bool canReadState (const std::vector<std::uint8_t>& state) noexcept;
/** What importing the state leaves behind, in words: "state not usable" when it does not read,
    else the import's remarks (none: the import carries everything it reads). */
std::vector<std::string> importNotes (const std::vector<std::uint8_t>& state);
/** The byte offset of a parameter in the state (part -1: global), -1 when there is none. */
std::int32_t vozudeParamOffset (const std::vector<std::uint8_t>& state, int part, int index);
} // namespace kelv::vozude
