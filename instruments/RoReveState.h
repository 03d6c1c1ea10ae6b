#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::drkeys
{
/** The RO Reve piano's saved settings: the sample-set name and fifteen raw parameters. */
struct State
{
    std::string name;
    std::array<std::int32_t, 15> params {};
};

struct ParamRow
{
    const char* name;
    std::int32_t minimum, maximum;
};

/** Display names and raw ranges, in parameter order. */
extern const std::array<ParamRow, 15> paramTable;

/** Empty for 4 bytes or fewer, a version of 2 or more, or fewer than 65 + name-length bytes. */
std::optional<State> parseState (const std::vector<std::uint8_t>& bytes);
/** Version 1, the name cut to 255 bytes, then the fifteen parameters. */
std::vector<std::uint8_t> writeState (const State& state);

/** (raw - min) / (max - min), not clamped. */
float normalizedParam (int index, std::int32_t raw) noexcept;

/** Working values derived from the normalised parameters. */
struct Derived
{
    std::int32_t hardnessShift = 0;
    float velHardness = 0, velMuffle = 0, muffleScale = 160.0f, trebleGain = 0, trebleCoeff = 0;
    float tremDepthL = 0, tremDepthR = 0, lfoStep = 0, velSensExponent = 1, tuneSemitones = 0;
    double detuneAmount = 0;
    float stretchAmount = 0, drive = 0, stereoWidth = 0, stereoGain = 1, stereoKeySpread = 0, stereoBase = 0.2f;
};

Derived deriveValues (const std::array<float, 15>& normalized, double sampleRate) noexcept;
} // namespace kelv::drkeys
