#pragma once

// The saved form of a Diziz Edazevave sound: the DR plugin state blob, its decoded settings and
// the names and ranges of its 340 parameters.
#include "presets/natives/NativeParams.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
namespace vexic
{
    constexpr int paramCount = 340;
    constexpr int linkCount = 294;
    constexpr int waveCount = 8;
    constexpr int spectrumSize = 256; // 128 amplitudes, then 128 phases in cycles
    constexpr std::size_t paramsOffset = 8268, linksOffset = 9628, wavesOffset = 76;
    constexpr std::size_t minimumStateSize = 9628, linkedStateSize = 9922, defaultStateSize = 10050;

    using Spectrum = std::array<float, spectrumSize>;

    /** A decoded state; nothing but `valid` means anything when the blob was unreadable. */
    struct VexicSettings
    {
        std::array<float, paramCount> params {};
        std::array<Spectrum, waveCount> customWaves {};
        std::array<std::uint8_t, linkCount> ccLinks {};
        bool valid = false;

        VexicSettings() { ccLinks.fill (0xFF); }

        /** Whether some oscillator or LFO plays one of the built-in spectra (selectors 2..32). */
        bool usesBuiltinSpectra() const noexcept;
    };

    VexicSettings readState (const std::vector<std::uint8_t>& blob);

    /** The state of a new channel: every parameter at its default, no custom waves, no links. */
    std::vector<std::uint8_t> defaultDrState();

    /** The settings of the default state. */
    const VexicSettings& defaultSettings();

    /** One period of oscillator or LFO wave i (0..5 oscillators, 6 and 7 the LFOs) in `count`
        samples with a peak of 1; empty when the state, the index or the wave cannot be had. */
    std::vector<float> wavePreview (const std::vector<std::uint8_t>& blob, const std::string& vendorPath, int waveIndex, int count);

    /** The parameter list sorted by number (every number 0..339 but 294). */
    const std::vector<natives::ParamSpec>& paramSpecs();

    /** The stored value of every parameter in the default state. */
    float defaultParamValue (int number) noexcept;

    /** Reading and writing one parameter of a channel's state, for the parameter registry; a
        stored value that is not finite reads as its default, 0. */
    natives::NativeParams nativeParams();

    std::string formatSeqStep (int value);
    std::string modSourceName (int value);
} // namespace vexic

bool isDrVexicState (const std::vector<std::uint8_t>& blob);
bool vexicStateNeedsSpectra (const std::vector<std::uint8_t>& blob);

/** Byte offset of parameter i inside a readable state; 0xFFFFFFFF otherwise. */
std::uint32_t vexicParamOffset (const std::vector<std::uint8_t>& blob, int index);
} // namespace kelv
