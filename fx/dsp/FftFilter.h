#pragma once

#include <complex>
#include <memory>
#include <vector>

namespace kelv::peqdr
{
/** Butterfly factors of one transform size, per stage h = 2, 4, ... n (stage h starts at h/2 - 1); shared by
    every filter of that size and read-only once built. */
struct Twiddles
{
    int n = 0;
    std::vector<std::complex<double>> forward, inverse;
    std::vector<int> bitReverse;
};

/** The process-wide tables of a size, built under a lock on first use and kept until exit. */
std::shared_ptr<const Twiddles> twiddlesFor (int n);

/** In-place radix-2 transform of tables.n values; neither direction scales. */
void transform (const Twiddles& tables, std::complex<double>* data, bool inverse) noexcept;

/** A stereo linear-phase FIR filter run by overlap-add fast convolution: blocks of n/2 samples, a kernel of n/2
    taps, and a delay of 3n/4 samples. prepare allocates (unless the buffers were reserved for that size and the
    tables already built); processing allocates nothing. */
class FftFilter
{
public:
    /** Sizes every buffer for n and takes the shared tables; silent until a response is set. */
    void prepare (int n);

    /** The same with tables the caller fetched beforehand: allocates nothing and takes no lock when the buffers
        were reserved for at least n. */
    void prepare (int n, std::shared_ptr<const Twiddles> tables) noexcept;

    /** Makes room for sizes up to maxN so that a later prepare does not allocate. */
    void reserve (int maxN);

    /** Clears the position and the sample buffers; the response stays. */
    void reset() noexcept;

    /** n/2 + 1 bin magnitudes from 0 Hz to Nyquist; builds the windowed kernel's spectrum. */
    void setResponse (const float* magnitudes) noexcept;

    /** The same from a vector; a vector shorter than n/2 + 1 leaves the response unchanged. */
    void setResponse (const std::vector<float>& magnitudes) noexcept;

    void processSample (float& left, float& right) noexcept;

    /** Filters the gathered block of both channels; processSample calls it every n/2 samples, and
        callers that fill the input blocks themselves to prime the filter call it directly. */
    void processBlock() noexcept;

    /** The half-length input blocks gathered so far (for priming with history). */
    float* inputBlock (int channel) noexcept { return (channel == 0 ? inputLeft : inputRight).data(); }

    int size() const noexcept { return n; }

    /** The shared tables this filter uses (empty before prepare). */
    const std::shared_ptr<const Twiddles>& tables() const noexcept { return twiddles; }

private:
    void filterChannel (std::vector<float>& input, std::vector<float>& output) noexcept;

    int n = 0, half = 0, pos = 0;
    std::vector<std::complex<double>> spectrum, work, scratch;
    std::vector<float> inputLeft, inputRight, outputLeft, outputRight;
    std::shared_ptr<const Twiddles> twiddles;
};
} // namespace kelv::peqdr
