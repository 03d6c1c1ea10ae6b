#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The VivuRirer state ("SSRD" container, optionally wrapping a program chunk) with its 43
// parameter floats, and the band-limited wave table built from the installation's wave data.
// Every reader here is bounds-checked.
namespace kelv
{
constexpr int vivuRirerParamCount = 43;

struct VivuRirerPreset
{
    std::array<float, vivuRirerParamCount> params {};
    bool valid = false;
};

/** The 43 defaults. */
const std::array<float, vivuRirerParamCount>& vivuRirerDefaults() noexcept;

/** Decodes a state; an unaccepted one gives valid false. paramOffset, when given, receives the
    byte offset of parameter 0 once the state has passed the length checks up to it. */
VivuRirerPreset parseVivuRirerState (const std::vector<std::uint8_t>& state, std::uint64_t* paramOffset = nullptr);
bool isVivuRirerState (const std::vector<std::uint8_t>& state);
/** The offset of a parameter's 4 bytes inside an accepted state, or -1. */
int vivuRirerParamOffset (const std::vector<std::uint8_t>& state, unsigned index);

/** 1024 rows of 2048 samples: row r holds one cycle of harmonics 1 .. 1024 - r. Immutable. */
using VivuRirerWaveTable = std::shared_ptr<const std::vector<float>>;
constexpr int vivuRirerRows = 1024, vivuRirerRowLength = 2048;

/** The table of 1024 harmonic amplitudes followed by 1024 phases (radians). */
VivuRirerWaveTable buildVivuRirerWaveTable (const float* amplitudesThenPhases);
/** The table of a wave data file, cached per path for the life of the process (a file that
    cannot be read gives the silent table, cached too); an empty path gives the silent table. */
VivuRirerWaveTable loadVivuRirerWaveTable (const std::string& path);
/** One process-wide table of zeros. */
VivuRirerWaveTable silentVivuRirerWaveTable();
} // namespace kelv
