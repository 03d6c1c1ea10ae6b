#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

// Zero-latency partitioned convolution of a stereo impulse: a 128-tap direct head and four
// frequency-domain stages of growing block size, the three larger ones spreading each block's
// transform work over the following block in 128-frame slices. load allocates; process, reset and
// setParams run on the render thread and allocate nothing.
namespace kelv::convolver
{
/** Radix-2 complex transform, unscaled in both directions; forward uses exp(-2 pi i k / n). */
class Fft
{
public:
    explicit Fft (int n);

    void transform (std::complex<double>* data, bool inverse) const noexcept;
    /** The two kinds of step a transform is made of, so that a stage can spread it out. */
    void permute (std::complex<double>* data) const noexcept;
    void pass (std::complex<double>* data, int span, bool inverse) const noexcept;

    int size = 2;
    int log2Size = 1;
    std::vector<std::complex<double>> twiddles;
    std::vector<std::int32_t> bitReverse;
};

/** L' = lGain L + lFromR R, R' = rGain R + rFromL L. */
struct StereoMatrix
{
    float lGain = 1.0f, rGain = 1.0f, lFromR = 0.0f, rFromL = 0.0f;
    bool operator== (const StereoMatrix&) const = default;
};

struct ConvolverParams
{
    std::int32_t dry = 1000, wet = 1000, inputSeparation = 0, wetSeparation = 0;
};

/** A response ready for loading: equal-length channels of at least one sample. */
struct PreparedImpulse
{
    std::vector<float> left, right;
    std::int32_t tailLength = 0;
};

struct Stage
{
    int blockSize = 128;
    int delayBlocks = 1;
    int partitions = 0;
    int fdlLength = 0;
    int fdlPosition = 0;
    std::shared_ptr<Fft> fft;
    std::vector<std::complex<float>> spectraL, spectraR, fdlL, fdlR;
    std::vector<std::complex<double>> fftBuffer, accL, accR;
    std::vector<float> outCurrent, outNext;
    bool spread = false;
    int totalSteps = 0;
    int stepsDone = 0;
};

class Engine
{
public:
    Engine();

    void setSampleRate (int rate) noexcept;
    void load (const PreparedImpulse& impulse);
    void setParams (const ConvolverParams& params) noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int numFrames) noexcept;

    bool isActive() const noexcept { return active; }
    int stageCount() const noexcept { return (int) stages.size(); }
    float dryGainTarget() const noexcept { return dryTarget; }
    const StereoMatrix& wetMatrixTarget() const noexcept { return wetTarget; }

    static constexpr int headSize = 128;
    static constexpr int maxChunk = 16384;

private:
    void processChunk (float* left, float* right, int n) noexcept;
    void updateStage (Stage& stage, std::int64_t v) noexcept;
    void stageStep (Stage& stage, int step) noexcept;
    void gather (Stage& stage, std::int64_t v) noexcept;
    void accumulate (Stage& stage, int partition, int slot) noexcept;
    void combineAndTransformBack (Stage& stage) noexcept;

    std::vector<float> headL, headR, ringL, ringR;
    std::vector<Stage> stages;
    int ringSize = 256;
    std::int64_t position = 0;
    bool active = false;
    std::int32_t tailLength = 0, countdown = 0;
    double rateFactor = 1.0;
    float dryTarget = 1.0f, dryCurrent = 1.0f;
    StereoMatrix inputTarget, inputCurrent, wetTarget, wetCurrent;
    std::vector<float> dryL, dryR, planarL, planarR;
};
} // namespace kelv::convolver
