#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ROZO's state: 31 third-octave bands with overrides, eight morph banks and an overlay layer, the
// scalar controls, the reader of the DO Rodive blob, the parameter mapping and the band curve.
// Plain data and pure functions.
namespace kelv::rozofx
{
struct BandOverride
{
    float value = 1.0f;
    std::int32_t mode = 0; // 1: the component is off; 2: this value; else the banks
};

struct RozoState
{
    std::int32_t version = 4;
    BandOverride bands[31][3];
    float banks[9][31][3] {}; // layers 0..7 morph banks, 8 the overlay; level, pan, aux
    std::int32_t bandShift = 0, bandMix = 128, morph = 0, smoothness = 170, volume = 128, oversample = 0, bandwidth = 150, spare = -1;
    bool sendOnly = false, addMode = false;
};

/** Blobs of 4139 bytes or more with version 3 or 4; anything else gives no value. */
std::optional<RozoState> parseState (const std::vector<std::uint8_t>& blob);
void paramsFromState (const RozoState& state, float* params) noexcept;
void applyParams (const float* params, RozoState& state) noexcept;
std::string formatRozoParam (int index, float value);

/** (e^(v ln 3) - 1) / 2 and its inverse: raw level 0 is silence, 1 unity, 2 four times. */
float cooked (float raw) noexcept;
float raw (float cookedValue) noexcept;
/** The DR volume law of volume / 128. */
float volumeGain (std::int32_t volume) noexcept;

/** The 31 x 3 targets (level, pan, aux) of the state's band curve. */
void computeTargets (const RozoState& state, float targets[31][3]) noexcept;
} // namespace kelv::rozofx
