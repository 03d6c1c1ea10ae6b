#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The Zevev Avez state: a version word, six integer parameters and, from version 1, the channel
// envelope block. Every reader here is bounds-checked.
namespace kelv
{
constexpr size_t zuriKickEnvelopeOffset = 32;
constexpr size_t zuriKickFullStateSize = 400;

/** At least 28 bytes and a version word (unsigned) of at most 1. */
bool isZuriKickState (const std::vector<std::uint8_t>& state) noexcept;

/** Parameter `index` (0..5) of a usable state; 0 otherwise. */
std::int32_t zuriKickParam (const std::vector<std::uint8_t>& state, unsigned index) noexcept;

/** Writes parameter `index` (0..5) of a usable state; false otherwise, the state left alone. */
bool setZuriKickParam (std::vector<std::uint8_t>& state, unsigned index, std::int32_t value) noexcept;

/** The 400-byte version-1 state made from a version-0 DR state, five envelope records of at
    least 68 bytes each and the three channel values; any other state comes back unchanged. */
std::vector<std::uint8_t> convertZuriKickState (const std::vector<std::uint8_t>& drState,
                                                const std::vector<std::vector<std::uint8_t>>& envelopes, std::int32_t first,
                                                std::int32_t second, std::int32_t third);

/** The older name of `convertZuriKickState`. */
inline std::vector<std::uint8_t> buildZuriKickState (const std::vector<std::uint8_t>& drState,
                                                     const std::vector<std::vector<std::uint8_t>>& envelopes, std::int32_t first,
                                                     std::int32_t second, std::int32_t third)
{
    return convertZuriKickState (drState, envelopes, first, second, third);
}

/** Empty for a usable state, else "unreadable state". */
std::vector<std::string> zuriKickStateWarnings (const std::vector<std::uint8_t>& state);

/** The envelope block a state carries, or the default block (364 bytes). */
std::array<std::uint8_t, 364> zuriKickEnvelopeBlock (const std::vector<std::uint8_t>& state) noexcept;

/** The parameter ranges of the six parameters, as {minimum, maximum}. */
const std::array<std::array<std::int32_t, 2>, 6>& zuriKickParamRanges() noexcept;
} // namespace kelv
