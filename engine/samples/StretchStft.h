#pragma once

#include "engine/samples/HalfBinRealFft.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace kelv
{
/** The short-time Fourier frames of one stretch engine: input and output rings, window sum,
    windows, spectra and the half-bin real transform. Sized once; never allocates afterwards. */
class StretchStft
{
public:
    StretchStft();

    /** Sizes rings and transform for block length B with `history` extra input frames. */
    void configure (int inChannels, int outChannels, int blockSamples, int history);
    /** Stores the hop and builds the normalised Kaiser windows and their peak offsets. */
    void applyInterval (int interval);
    /** Clears rings and spectra; primes the window sum as if blocks had been running. */
    void reset (float factor);

    void analyse (int channel, int offset) noexcept;
    void synthesise (int channel) noexcept;
    void addWindowSum() noexcept;
    /** Consumes `count` output frames: ring slots zeroed, weights set to 1e-30. */
    void advanceOutput (int count) noexcept;

    /** Transform size for a block length: at least an eighth of the block longer, a multiple
        of 4 with odd part 1, 3 or 5. */
    static int fftSizeFor (int blockSamples);

    int inChannels = 0, outChannels = 0;
    int blockSamples = 0, fftSize = 0, bands = 0;
    int inputRingLength = 0, inputWritePos = 0;
    std::vector<float> inputRing;
    int outputPos = 0;
    std::vector<float> outputRing;
    std::vector<float> windowSum;
    int interval = 0;
    std::vector<float> analysisWindow, synthesisWindow;
    int analysisOffset = 0, synthesisOffset = 0;
    std::vector<std::complex<float>> spectra;
    std::vector<float> timeBlock;
    uint64_t samplesSinceAnalysis = 0;
    HalfBinRealFft transform;
};
} // namespace kelv
