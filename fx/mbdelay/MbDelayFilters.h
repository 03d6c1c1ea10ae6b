#pragma once

#include "fx/dsp/FftFilter.h"

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

// The Multiband Delay's 16-band split: steep (eighth-order), gentle (low-order) and linear-phase (1024-tap FIR
// per band by block convolution) designs. Render thread; no allocation after construction.
namespace kelv::mbdelay
{
/** Band edges in Hz: band k lies between entries k and k + 1. */
extern const std::array<std::int32_t, 17> kBandEdges;

/** One four-lane second-order stage; a1 and a2 are stored with the sign with which they are added. */
struct Biquad4
{
    float b0[4] { 1, 1, 1, 1 }, b1[4] {}, b2[4] {}, a1[4] {}, a2[4] {};
    float y1[4] {}, y2[4] {}, x1[4] {}, x2[4] {};
    double sampleRate = 44100.0;

    void process (float* lanes) noexcept;
};

enum StageType
{
    identity = 0,
    lowPass = 1,
    highPass = 2,
    bandPass = 6,
    allPass = 9,
    firstOrderLowPass = 10,
    firstOrderHighPass = 11
};

/** Sets lanes 2 lanePair and 2 lanePair + 1 of a stage. */
void designStage (Biquad4& stage, int lanePair, int type, double frequency, double q, float gain) noexcept;

/** One band's linear-phase filter for both channels, delaying by 1536 samples. */
class BlockConvolver
{
public:
    BlockConvolver();
    void design (int band, double sampleRate) noexcept;
    void processSample (float& left, float& right) noexcept;
    void clear() noexcept;

private:
    std::shared_ptr<const peqdr::Twiddles> tables;
    std::vector<std::complex<double>> response, work;
    std::vector<float> inputL, inputR, outputL, outputR;
    int pos = 0;
};

/** Bands 2j and 2j + 1 of all three designs. */
struct BandPair
{
    std::array<Biquad4, 10> stages; // 0..7 steep, 8..9 gentle
    bool secondGentleStage = false;
    std::array<BlockConvolver, 2> convolvers;

    void design (int pair, double sampleRate) noexcept;
    /** mode 0 steep, 1 linear phase, 2 gentle. */
    void process (float* lanes, int mode) noexcept;
};
} // namespace kelv::mbdelay
