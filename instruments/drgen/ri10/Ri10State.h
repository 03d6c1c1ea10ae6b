#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The RI10 state: a version word, 22 integer parameters and, in states of 460 bytes or more, the
// channel envelope record. Every reader here is bounds-checked.
namespace kelv
{
constexpr int ri10ParamCount = 22;
constexpr size_t ri10EnvelopeOffset = 96;
constexpr size_t ri10FullStateSize = 460;

/** At least 92 bytes and a version (signed) of at most 2. */
bool isRi10State (const std::vector<std::uint8_t>& state) noexcept;

/** Parameter index (0..21) of an accepted state. */
std::optional<std::int32_t> ri10Param (const std::vector<std::uint8_t>& state, unsigned index) noexcept;

/** Writes a parameter clamped to its range (-3..3 for "Coarse", else 0..65536); false for an
    unaccepted state or an index above 21. */
bool setRi10Param (std::vector<std::uint8_t>& state, unsigned index, int value) noexcept;

/** The state an imported channel keeps: 460 bytes with the channel's envelope record when the
    state has none or replaceEnvelopes is set, else the state unchanged; empty when the state is
    not accepted or the envelopes hold fewer than 364 bytes. */
std::vector<std::uint8_t> ri10ImportState (const std::vector<std::uint8_t>& drState, const std::vector<std::uint8_t>& envelopes,
                                           bool replaceEnvelopes);

/** Fills 364 bytes with the default channel envelope record. */
void defaultRi10Envelopes (std::uint8_t* record) noexcept;

} // namespace kelv
