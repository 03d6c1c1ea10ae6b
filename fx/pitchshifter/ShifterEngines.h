#pragma once

#include "fx/convolver/ConvolverEngine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The two Pitch Shifter engines and the parts they share (grains, soft clipper, echo section).
// prepare and setParameter (9) size the buffers; process runs on the render thread and allocates
// nothing. A second prepare at the same rate reuses every buffer.
namespace kelv::psdr
{
/** Twenty grain slots reading a stereo source ring with a sin^2 window and Lagrange interpolation. */
struct GrainVoices
{
    struct Grain
    {
        bool active = false;
        int remaining = 0, length = 0;
        double position = 0.0, step = 1.0;
    };
    Grain slots[20];
    std::array<float, 1024> window {};

    GrainVoices();
    void clear() noexcept;
    /** False when all twenty are busy. */
    bool start (double position, double step, int length) noexcept;
    void sum (const std::vector<float>& sourceL, const std::vector<float>& sourceR, float& outL, float& outR) noexcept;
};

/** tanh of -5..5 in 1001 steps, read with linear interpolation. */
struct SoftClipper
{
    std::array<float, 1001> table {};
    SoftClipper();
    float operator() (float o) const noexcept;
};

/** The echo lines of four seconds, the smoothed time and the feedback through a 100 Hz high-pass. */
struct EchoSection
{
    enum Mode { off = 1, post = 2, pre = 3, noShift = 4 };

    std::vector<float> lineL, lineR;
    int length = 1, write = 0;
    double minDelay = 1.0, maxDelay = 1.0, smoothed = 0.0, rate = 44100.0;
    float feedbackOut[2] {};
    float readL = 0.0f, readR = 0.0f;
    double coefficients[3][5] {};
    float states[2][3][2] {};

    void prepare (double sampleRate);
    void reset() noexcept;
    void read (int mode, double goal) noexcept;
    void write_ (int mode, float feedback, float outL, float outR, float rawL, float rawR) noexcept;
};

struct EngineSettings
{
    double pitchSemitones = 0.0, pitchRatio = 1.0;
    double mix = 1.0;
    double delayTarget = 4410.0, feedback = 0.0, tempo = 120.0;
    int delayMode = EchoSection::off;
};

class DetectorEngine
{
public:
    void prepare (double rate);
    void reset() noexcept;
    void setParameter (int index, double value) noexcept;
    void process (const float* frames, float* output, int n) noexcept;
    int latency() const noexcept { return ringLength; }
    double detectedPitch() const noexcept { return smoothed; }

private:
    void detect() noexcept;

    double rate = 44100.0;
    EngineSettings s;
    double formantSemitones = 0.0, formantRatio = 1.0;
    int channel = 1, pitchMode = 1;
    int window = 2048, ringLength = 2457;
    double hb0 = 1, hb1 = 0, hb2 = 0, ha1 = 0, ha2 = 0;
    float hz1 = 0.0f, hz2 = 0.0f;
    float prevSign = 0.0f, zeroCrossRate = 0.0f, voicing = 1.0f;
    std::array<std::vector<float>, 6> rings;
    int ringPosition = 0;
    std::vector<float> sourceL, sourceR;
    int sourceWrite = 0;
    std::vector<float> detectorBuffer, detectorWindow;
    int detectorIndex = 0;
    std::unique_ptr<convolver::Fft> fft;
    std::vector<std::complex<double>> spectrum;
    std::vector<float> magnitudes;
    double detected = 60.0, smoothed = 60.0, lastFirstPeak = 0.0;
    int b60 = 0, b1500 = 0;
    double alpha = 0.005;
    int analysisCountdown = 500, markPosition = 0, period = 500, synthesisCountdown = 600;
    GrainVoices grains;
    SoftClipper clipper;
    EchoSection echo;
};

class GranularEngine
{
public:
    void prepare (double rate);
    void reset() noexcept;
    void process (const float* frames, float* output, int n) noexcept;

    EngineSettings s;
    int duration = 3748;
    double density = 2.0, jitter = 0.0, random = 0.0;
    double rate = 44100.0;
    EchoSection echo;

private:
    std::uint32_t nextDraw() noexcept;

    std::vector<float> sourceL, sourceR;
    int sourceWrite = 0;
    float previousL = 0.0f, previousR = 0.0f;
    int countdown = 0, lastInterval = 0;
    std::uint32_t seed = 233994;
    double J = 2000.0;
    GrainVoices grains;
    SoftClipper clipper;
};
} // namespace kelv::psdr
