#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
namespace rur
{
constexpr int paramCount = 212;

/** The parsed stored state of a RUR channel: its raw parameters and the three wave names. */
struct State
{
    std::array<float, paramCount> params {};
    std::array<std::string, 3> waves;
};

struct ReadState
{
    State state;
    int headerOffset = 0; // byte offset of the parameter block
};

/** Validates and parses the stored bytes; nothing when they are not a RUR state. */
std::optional<ReadState> readState (const std::vector<std::uint8_t>& bytes);

/** A stored wave name as the wave folder knows it: no folders, no extension. */
std::string normaliseWaveName (std::string name);
} // namespace rur

bool isRurState (const std::vector<std::uint8_t>& bytes);
/** The three normalised wave names in oscillator order; empty for an invalid state. */
std::vector<std::string> rurWaveNames (const std::vector<std::uint8_t>& bytes);
/** The byte offset of one parameter's f32 inside the state, -1 for an index past 211 or an invalid state. */
int rurParamOffset (const std::vector<std::uint8_t>& bytes, unsigned index);
} // namespace kelv
