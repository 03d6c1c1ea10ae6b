#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Rurodi Delay 3: the 26 slot values become the integer words of a DR Rurodi Delay 3 state, and
// changed words go to the Delay 3 engine as 0..1 values.
namespace kelv::drdelay
{
constexpr int delay3ParamCount = 26;

struct Delay3DrState
{
    std::array<int, delay3ParamCount> words {};
};

const char* delay3ParamName (int index) noexcept;
/** At least 108 bytes with a first word of 1; the words follow from byte 4. */
std::optional<Delay3DrState> parseDelay3DrState (const std::vector<std::uint8_t>& bytes);
void delay3ParamsFromDr (const Delay3DrState& state, float* params) noexcept;
/** The engine value of a word: the word itself for "Tempo sync", "Keep pitch" and "Saturation
    type", else its place in the range, 0..1. */
float delay3ParamFromWord (int index, int word) noexcept;
std::string formatDelay3Param (int index, float value);

std::unique_ptr<Effect> createDelay3Effect();
} // namespace kelv::drdelay
