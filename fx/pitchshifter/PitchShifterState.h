#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Pitch Shifter's integer state, its sixteen slot parameters and the saved DO Rodive blob.
namespace kelv::psdr
{
struct PsflState
{
    std::int32_t version = 7;
    std::int32_t values[13] = { 0, 0, 0, 2400, 8500, 200, 0, 0, 768, 0, 0, 65536, 0 };
    bool tempoSync = false;
    std::int32_t granular = 0;
    std::int32_t accurateDetector = 0;
};

constexpr std::int32_t valueLo[13] = { -1200, -1200, 0, 0, 2000, 100, 0, 0, 1, 0, 0, 0, 0 };
constexpr std::int32_t valueHi[13] = { 1200, 1200, 2, 2400, 15000, 500, 100, 100, 768, 100, 3, 65536, 3 };

/** The fraction of value i, clamped to 0..1. */
double fractionOf (int index, std::int32_t value) noexcept;
/** lo + lround((hi - lo) * clamp01(p)). */
std::int32_t valueOf (int index, float parameter) noexcept;

/** False (record untouched) for a null blob, fewer than 69 bytes or a version other than 6 or 7. */
bool readDrState (const std::uint8_t* blob, size_t size, PsflState& state) noexcept;
void paramsFromState (const PsflState& state, float* params) noexcept;
void stateFromParams (const float* params, PsflState& state) noexcept;
std::string formatPitchShifterParam (int index, float value);

/** Single-precision hyperbolic tangent: x itself below 2^-13, exactly +-1 beyond 10, NaN kept. */
float tanhf (float x) noexcept;
} // namespace kelv::psdr
