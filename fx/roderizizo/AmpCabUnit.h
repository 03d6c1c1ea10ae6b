#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

// The cabinet of a Roderizizo Amp/Cab module: stereo matrices around a zero-latency convolution
// whose first 128 taps run directly and whose later parts run as frequency-domain segments of
// growing size. load allocates and transforms; process allocates only while its scratch grows.
namespace kelv::roderizizo
{
/** Radix-2 complex transform of a fixed power-of-two size, without scaling. */
class Fft
{
public:
    explicit Fft (int size);
    void transform (std::complex<double>* data, bool inverse) const noexcept;
    int size() const noexcept { return n; }

private:
    int n;
    std::vector<std::complex<double>> twiddles;
    std::vector<std::int32_t> reversed;
};

struct ConvolutionSegment
{
    std::int32_t size = 0, delayBlocks = 0, count = 0, ringLength = 0, ringIndex = 0;
    std::shared_ptr<const Fft> fft;
    std::vector<std::complex<float>> irSpectrumL, irSpectrumR, inputRingL, inputRingR;
    std::vector<std::complex<double>> work, accL, accR;
    std::vector<float> output;
};

class AmpCabUnit
{
public:
    /** Back to no impulse: nothing convolves and the module passes its input. */
    void clear() noexcept;

    /** The state just after loading, keeping the impulse and every buffer: histories, rings and
        outputs zero, the matrices ramping up again from zero. */
    void clearMemory() noexcept;

    /** Cuts an impulse (one or two channels at the processing rate) into the head and segments. */
    void load (const std::vector<float>& left, const std::vector<float>& right, float gain, double rate);

    /** Matrices from the two width words; set whether or not an impulse loaded. */
    void setMatrices (std::int32_t preWord, std::int32_t postWord, double sampleRate) noexcept;

    void process (const float* input, float* work, int frames) noexcept;
    void reserve (int frames);

    bool isLoaded() const noexcept { return loaded; }
    int segmentCount() const noexcept { return (int) segments.size(); }
    const ConvolutionSegment& segment (int i) const noexcept { return segments[(size_t) i]; }
    int historySize() const noexcept { return historyLength; }
    float gain() const noexcept { return cabinetGain; }
    const std::array<float, 4>& preTargets() const noexcept { return preMatrix; }
    const std::array<float, 4>& postTargets() const noexcept { return postMatrix; }

private:
    void runSegment (ConvolutionSegment& s, std::uint64_t t) noexcept;
    /** Per frame: LL, RR, RL, LR applied as left' = LL l + RL r, right' = LR l + RR r. */
    void applyMatrix (const float* in, float* out, int frames, std::array<float, 4>& current, const std::array<float, 4>& target,
                      bool accumulate) noexcept;

    bool loaded = false;
    std::int32_t holdLength = 0, silenceCounter = 0;
    std::array<float, 4> preMatrix {}, postMatrix {}, preCurrent {}, postCurrent {};
    double rate = 44100.0;
    float cabinetGain = 0.1f;
    std::array<std::vector<float>, 2> head, history;
    std::int32_t historyLength = 256;
    std::uint64_t counter = 0;
    std::vector<ConvolutionSegment> segments;
    std::vector<float> matrixed, planarL, planarR, result;
};
} // namespace kelv::roderizizo
