#pragma once

#include "engine/samples/StretchStft.h"

#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace kelv
{
/** One band of one channel: the phase vocoder's memory. */
struct StretchBin
{
    std::complex<float> current;  // newest analysed input
    std::complex<float> previous; // input one hop earlier
    std::complex<float> output;   // last synthesised value
    float energy = 0.0f;          // |current|^2
};

struct BinPrediction
{
    float energy = 0.0f;
    std::complex<float> source;
};

/** A streaming phase vocoder that changes duration without changing pitch. The ratio of input
    to output frames of each processSamples call is the momentary speed. One thread at a time;
    after setup nothing allocates. */
class StretchEngine
{
public:
    StretchEngine() = default;
    StretchEngine (const StretchEngine&) = delete;
    StretchEngine& operator= (const StretchEngine&) = delete;

    /** Sizes everything for a channel count, block length and hop (frames). */
    void setup (int channels, int blockLength, int hop);
    /** Forgets all audio and phase memory; keeps the sizes. */
    void reset() noexcept;

    /** Consumes inputCount frames and writes outputCount frames per channel. A null input
        pointer array reads zeros. */
    void processSamples (const float* const* inputs, int inputCount, float* const* outputs, int outputCount) noexcept;
    /** The same with every input channel read from `inputOffset` and written from `outputOffset`. */
    void processSamples (const float* const* inputs, int inputOffset, int inputCount,
                         float* const* outputs, int outputOffset, int outputCount) noexcept;

    /** Loads the last block + hop frames before a position without output; the next block
        is analysed from there at speed `rate` (input frames per output frame). */
    void primeInput (const float* const* inputs, int count, double rate) noexcept;
    /** Restarts on frames 0 .. count - 1 so the next output frame is input frame 0. */
    void alignOutput (const float* const* inputs, int count) noexcept;
    /** Input frames alignOutput needs for speed `rate`. */
    int alignLength (float rate) const noexcept;
    /** Stretches exactly inputCount frames into exactly outputCount frames per channel;
        false (silent outputs) when the input is shorter than alignLength. */
    bool stretchAll (const float* const* inputs, int inputCount, float* const* outputs, int outputCount) noexcept;
    /** Writes the last `count` output frames of a sound, with no further input. */
    void drainTail (float* const* outputs, int count, float rate) noexcept;

    int inputDelay() const noexcept { return stft.blockSamples - stft.analysisOffset; }
    int outputDelay() const noexcept { return stft.synthesisOffset; }
    int blockLength() const noexcept { return stft.blockSamples; }
    int hop() const noexcept { return stft.interval; }
    int numChannels() const noexcept { return channels; }
    int numBands() const noexcept { return bands; }

    /** The spectral steps of the current block (rotation, energy, prediction, propagation, hand-over). */
    void spectralStep (uint64_t step) noexcept;
    uint64_t spectralStepCount() const noexcept;

    uint32_t jitterState = 1651; // 1651 for whole-buffer stretches, 162 for the sampler's engines

    // State, public for inspection by tests.
    StretchStft stft;
    std::vector<StretchBin> bins;
    std::vector<BinPrediction> predictions;
    int channels = 0, bands = 0;
    uint64_t silentSamples = 0;
    bool silenceFresh = true;
    uint64_t samplesSinceBlock = std::numeric_limits<uint64_t>::max();
    bool freshSpectrum = false, reanalysePrevious = false;
    float localStretch = 0.0f;
    int lastInputOffset = -1;
    bool seekPending = false;
    float seekStretch = 1.0f;

private:
    template <typename In, typename Out>
    void process (const In& in, int inputCount, Out& out, int outputCount) noexcept;
    template <typename In>
    void stageInput (const In& in, int& staged, int toIndex) noexcept;
    void runBlock() noexcept;
    void drainTailAt (float* const* outputs, int offset, int count, float rate) noexcept;
    void clearBlockState() noexcept;
    float jitter (float tf) noexcept;
    std::complex<float> currentAt (int channel, float position) const noexcept;

    std::vector<float> alignBuffer;
};

using StretchHolder = std::unique_ptr<StretchEngine>;

/** Replaces the holder's engine with a warmed-up two-channel engine for the sampler. */
void makeRealtimeStretcher (StretchHolder& holder, double sampleRate, int method);
/** Input frames realtimeAlign needs for a stretch (output per input frame, clamped 0.25..4). */
int realtimeAlignLength (const StretchHolder& holder, double stretch);
void realtimeAlign (StretchHolder& holder, const float* left, const float* right, int count) noexcept;
void realtimeProcess (StretchHolder& holder, const float* inLeft, const float* inRight, int inputCount,
                      float* outLeft, float* outRight, int outputCount) noexcept;
bool hasRealtimeStretcher (const StretchHolder& holder) noexcept;
} // namespace kelv

namespace kelv
{
// The same stretch engine parts under the names of its frame-level description.
using StretchFrames = StretchStft;
using ShiftedRealFft = HalfBinRealFft;
using ComplexFft = SplitFft;
using StretchBand = StretchBin;
using StretchPrediction = BinPrediction;
} // namespace kelv
