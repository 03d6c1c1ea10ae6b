#pragma once

#include "fx/core/Biquad.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv::ravizad
{
/** Configuration of the vocoder filter bank. Engine values in the order of the vocoder's
    parameters 4..15: min freq, max freq, scale, invert, formant, width, attack, release, hold,
    modulator, carrier, wet. */
struct BandConfig
{
    std::int32_t bandCount = 16;
    std::int32_t order = 2;
    std::int32_t listen = 2;
    std::uint8_t swap = 0;
    std::array<std::int32_t, 12> values { 0, 65536, 64, 0, 0, 50, 20, 100, 0, 0, 0, 128 };
    std::array<float, 128> levels;

    BandConfig() { levels.fill (1.0f); }
};

/** Integer range of engine value i (0..11). */
struct ValueRange
{
    std::int32_t low, high;
};
ValueRange valueRange (int index) noexcept;

/** Engine value of vocoder parameter 4 + index: its normalised value mapped into the value's
    integer range; the current value is kept when the normalised value still points at it. */
std::int32_t paramValue (float value, int index, std::int32_t current) noexcept;

/** Reads the band state of a DR vocoder. The layout of those states is not supported by this
    build, so nothing reads yet. */
std::optional<BandConfig> parseBandState (const std::vector<std::uint8_t>& state) noexcept;

/** Channel vocoder filter bank: band-passes log-spaced between the min and max frequencies, an
    envelope follower per modulator band, the carrier's bands shaped by those envelopes.
    Render-thread class; everything is sized at construction. */
class BandEngine
{
public:
    static constexpr int maxBands = 128;
    static constexpr int maxOrder = 3;
    static constexpr int pieceSize = 512;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void configure (const BandConfig& config) noexcept;
    const BandConfig& configuration() const noexcept { return config; }

    /** Mono output from separate modulator and carrier signals. */
    void process (const float* modulator, const float* carrier, float* out, int n) noexcept;

    /** Modulator on the left, carrier on the right (swapped by the swap flag); output on both. */
    void processStereo (float* left, float* right, int n) noexcept;

private:
    BandConfig config;
    int rate = 44100;
    dsp::BiquadCoefs modCoefs[maxBands], carCoefs[maxBands];
    double modState[maxBands][maxOrder][2] {};
    double carState[maxBands][maxOrder][2] {};
    float envelope[maxBands] {};
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    float wetGain = 1.0f, modGain = 0.0f, carGain = 0.0f;
    float scratch[pieceSize] {};
};
} // namespace kelv::ravizad
