#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
constexpr int rezuvirParamCount = 720;
constexpr int rezuvirPadCount = 16;
constexpr int rezuvirPadParams = 44;

/** A parsed Rezuvir state: 16 pads of 44 parameters, 16 globals, the pads' cut groups. */
struct RezuvirState
{
    std::array<float, rezuvirParamCount> params {};
    std::array<std::uint8_t, rezuvirPadCount> cutGroups {};
    std::string kitName;
};

bool parseRezuvirState (const std::vector<std::uint8_t>& bytes, RezuvirState& out);
bool isRezuvirState (const std::vector<std::uint8_t>& bytes);
std::string rezuvirKitName (const std::vector<std::uint8_t>& bytes);
std::string rezuvirPadName (const std::vector<std::uint8_t>& bytes, unsigned pad);
/** The stored value as it is in the bytes (older versions unscaled); NaN when not readable. */
float rezuvirParam (const std::vector<std::uint8_t>& bytes, unsigned index);
void setRezuvirParam (std::vector<std::uint8_t>& bytes, unsigned index, float value);
} // namespace kelv
