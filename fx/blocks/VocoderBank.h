#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
/** The vocoder's band state: band count, filter order, listen mode, channel swap, the band levels
    and twelve integer parameters (min freq, max freq, scale, invert, formant, width, attack,
    release, hold, modulator, carrier, wet). */
struct VocoderBandState
{
    std::uint32_t bands = 16;
    std::int32_t order = 2;
    std::int32_t listen = 2;
    bool swap = false;
    std::array<float, 128> levels;
    std::array<std::int32_t, 12> params { 0, 65536, 64, 0, 0, 50, 20, 100, 0, 0, 0, 128 };

    VocoderBandState() { levels.fill (1.0f); }
};

/** The channel vocoder filter bank: 4 to 128 band-pass cascades for the modulator and for the
    carrier, an envelope follower per modulator band, a mono output. Render-thread class; every
    record and scratch buffer lives in the object, nothing is allocated after construction. */
class VocoderBank
{
public:
    static constexpr int maxBands = 128;
    static constexpr int maxOrder = 3;
    static constexpr int pieceSize = 512;

    struct Record
    {
        float centre = 0.0f, width = 0.0f;
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1[maxOrder] {}, x2[maxOrder] {}, y1[maxOrder] {}, y2[maxOrder] {};
        float envelope = 0.0f, gain = 0.0f;
        bool off = false, active = false;
    };

    void prepare (double sampleRate) noexcept;
    void apply (const VocoderBandState& state) noexcept;
    void update() noexcept;
    void reset() noexcept;

    /** Mono, frames <= 512. */
    void processBlock (const float* modulator, const float* carrier, float* out, int frames) noexcept;
    void processMono (const float* modulator, const float* carrier, float* out, int frames) noexcept;
    /** Modulator left, carrier right (swapped by the state's flag); the result on both channels. */
    void processLeftRight (float* left, float* right, int frames) noexcept;

    void designBandpass (Record& record, float frequency, float widthOctaves) noexcept;

    const VocoderBandState& state() const noexcept { return applied; }
    const Record& analysisRecord (int i) const noexcept { return analysis[i]; }
    const Record& synthesisRecord (int i) const noexcept { return synthesis[i]; }

private:
    void designBands (bool synthesisBank) noexcept;
    void runStages (Record& record, const float* in, float* out, int n) noexcept;

    VocoderBandState applied;
    int rate = 44100;
    double w0 = 6.283185307179586 / 44100.0;
    float fMin = 0, fMax = 0, scale = 1, upperLimit = 20000, widthFactor = 0, bandGain = 0, modLevel = 0, carLevel = 0, wet = 0,
          attack = 0, release = 0;
    Record analysis[maxBands], synthesis[maxBands];
    float inputA[pieceSize] {}, inputB[pieceSize] {}, bandOut[pieceSize + 1] {}, carrierOut[pieceSize] {}, accumulator[pieceSize] {};
};
} // namespace kelv

// The band state's blob, its parameter ranges and mappings (shared by the vocoder effect, the
// mixer view and the DR import). Pure functions.
namespace kelv::ravizad
{
std::int32_t paramMin (int index) noexcept;
std::int32_t paramMax (int index) noexcept;
std::int32_t paramDefault (int index) noexcept;

/** min + lround((max - min) * clamp(x)), or current when that is current's step. */
std::int32_t paramValue (float value, int index, std::int32_t current) noexcept;
bool isValidBandCount (std::uint32_t bands) noexcept;

/** Version above 1, a valid band count and room for its levels and the twelve parameters. */
std::optional<VocoderBandState> parseBandState (const std::vector<std::uint8_t>& bytes) noexcept;
std::vector<std::uint8_t> writeBandState (const VocoderBandState& state);
/** The stored state with the effect's first 16 parameters laid over it: band count, order,
    listen mode, swap and the twelve integer values; a new band count resets every level to 1. */
VocoderBandState withParams (const VocoderBandState& stored, const float* params) noexcept;

/** 10 .. 16000 Hz over 0..65536. */
float frequencyFromParam (std::int32_t v) noexcept;
/** drGain(v / 128), exactly 1 at 128. */
float levelFromParam (std::int32_t v) noexcept;
} // namespace kelv::ravizad
