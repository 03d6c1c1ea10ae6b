#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The DR modes of the parametric equaliser: the state record in DO Rodive's integer units, the
// readers of the two DR equaliser states and the mapping to and from the slot's parameters.
// Plain data and pure functions, safe on any thread.
namespace kelv::peqdr
{
struct EqState
{
    std::int32_t style = 1; // 1: EQ 2 style, 2: EQ style
    std::int32_t gain[7] {};  // 0.01 dB
    std::int32_t freq[7] {};  // 0..65536
    std::int32_t width[7] {}; // 0..65536
    std::int32_t type[7] {};  // DR type code 0..7
    std::int32_t order[7] {}; // -3..3, always 0 in style 2
    std::int32_t main = 0;    // style 1: 0.01 dB; style 2: 0..256, 128 unity
    std::int32_t quality = 0; // 0 plain, 1 IIR oversampling, 2 FIR oversampling, 3 matched
    bool linear = false;
    std::int32_t lpSize = 2, lpCrossfade = 0, mask = 127;

    /** Writes the slot parameters of kind 9 (DR import and editor). */
    void toParams (float* params) const noexcept;

    /** The state the parameters stand for; keeps imported DR values exact while their knobs stay. */
    static EqState fromParams (const float* params) noexcept;

    bool operator== (const EqState&) const = default;
};

/** The equaliser's type index (0 "Off" .. 7 "Notch") of a DR type code; codes outside 0..7 give 0. */
int typeIndexOfDrCode (int code) noexcept;
/** The DR type code of a type index clamped to 0..7. */
int drCodeOfTypeIndex (int index) noexcept;

/** Main gain of style 1 (main in 0.01 dB) and style 2 ((11^(main/128) - 1) / 10, exactly 1 at 128). */
float mainGainStyle1 (std::int32_t main) noexcept;
float mainGainStyle2 (std::int32_t main) noexcept;

/** The DR EQ frequency of style 2: 10 Hz .. 16 kHz over 0..65536. */
float style2FrequencyHz (std::int32_t freq) noexcept;

/** The DR "Rurodi Parametric EQ 2" state (more than 300 bytes); empty otherwise. */
std::optional<EqState> readEq2State (const std::vector<std::uint8_t>& bytes) noexcept;

/** The DR "Rurodi Parametric EQ" state (at least 112 bytes); empty otherwise. */
std::optional<EqState> readEq1State (const std::vector<std::uint8_t>& bytes) noexcept;

/** (size index 0..7, crossfade index 0..3) of an EQ 2 state; (2, 0) where the state holds none. */
std::pair<int, int> readLinearPhaseSettings (const std::vector<std::uint8_t>& bytes) noexcept;
} // namespace kelv::peqdr
