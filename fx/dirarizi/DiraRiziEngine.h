#pragma once

#include "fx/dirarizi/GrainPitchDelay.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// DiraRizi's own reverb: a 16-line feedback delay network with modulated prime lengths, a rotation
// matrix and per-line loss shelves, wrapped in pre-delay, diffusers, input and peak filters, an
// envelope follower, a pitched feedback or feed-forward section, a limiter and the dry/wet/width
// stage. Values arrive in physical units (Hz, s, ms, dB). Construction and prepare allocate;
// setParameter, process, reset and clearTank run on the render thread and allocate nothing. The
// owner sets the floating-point modes around every call (process expects round-toward-zero).
namespace kelv::dirarizi
{
class DiraRiziEngine
{
public:
    DiraRiziEngine();

    void prepare (float sampleRate);
    void setParameter (int index, float value) noexcept;

    /** n <= 256 interleaved stereo frames; the side-chain frames feed the envelope follower. */
    void process (int n, const float* input, const float* sidechain, float* output) noexcept;

    void reset() noexcept;
    void clearTank() noexcept;

    /** Moves every smoothed value, glide and line length to its target at once: a freshly
        prepared engine starts at its settings instead of fading in from zero. */
    void jumpToTargets() noexcept;

    void setTempo (float bpm) noexcept;
    void setEnvelopeLowCut (float hz, float q) noexcept;

    // Read-outs for tests.
    float lineLength (int line) const noexcept { return baseLength[(size_t) line]; }
    float outputLevel() const noexcept { return outputGain; }
    float effectiveDecay() const noexcept { return decaySeconds; }
    float preDelay() const noexcept { return preDelaySamples; }
    float matrixAt (int row, int column) const noexcept { return matrix[(size_t) row][(size_t) column]; }
    const GrainPitchDelay& pitchUnit (int which) const noexcept { return which == 0 ? feedbackUnit : (which == 1 ? ffUnit1 : ffUnit2); }

private:
    struct Smoother
    {
        float current = 0.0f, target = 0.0f, time = 0.005f, rate = 44100.0f, coef = 0.0f;
        void updateCoef() noexcept;
        float advance() noexcept { return current += (target - current) * coef; }
    };
    struct Follower
    {
        float attackGain = 0.0f, releaseGain = 0.0f, rate = 44100.0f, value = 0.0f, attackKeep = 0.0f, releaseKeep = 0.0f;
    };
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, s1 = 0.0f, s2 = 0.0f;
        float run (float x) noexcept
        {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };
    struct OnePole
    {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f, stateL = 0.0f, stateR = 0.0f;
    };
    struct DelayGroup
    {
        std::array<float, 4> glide {}, current {}, target {};
        std::array<int, 4> mask {};
        int writeIndex = 0, size = 0;
        std::array<std::vector<float>, 4> buffer;
    };
    struct Diffuser
    {
        std::vector<float> buffer;
        std::array<int, 8> delay {};
        std::array<float, 8> coef {};
        int writeIndex = 0;
        float run (float x) noexcept;
    };
    struct PreDelayLine
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        float target = 1.0f, glide = 0.00015f, current = 1.0f;
        float read (bool highQuality) noexcept;
        void write (float x) noexcept;
    };

    enum SmootherIndex
    {
        inputGate, decayActive, envelopeSmooth, widthSmooth, brightness, decay, peakFrequency, peakGain, peakQ, inputLowCut,
        inputHighCut, feedbackHighCut, feedbackLowCut, smootherCount
    };

    void setSize (float metres) noexcept;
    void rebuildMatrix() noexcept;
    void updateLossShelf (int line) noexcept;
    void designPeak (float frequency, float gain, float q) noexcept;
    void setPreDelaySamples (float samples) noexcept;
    void applyFreezeTargets() noexcept;
    void clearFeedbackPath() noexcept;

    std::array<float, 16> lineOut {}, lineIn {}, baseLength {}, lfoOffset {};
    std::array<std::array<float, 16>, 16> matrix {};
    std::array<float, 4> modDepth {};
    std::array<float, 16> lossA1 {}, lossB0 {}, lossB1 {}, lossState {};
    std::array<std::array<float, 3>, 16> shelfDesign {}; // decay, high decay and length of each line's last design
    std::array<float, 3> peakDesign { -1.0f, -1.0f, -1.0f };
    std::array<DelayGroup, 4> groups;

    float sampleRate = 44100.0f, rateRatio = 1.0f, controlRate = 44100.0f / 16.0f, feedbackSignal = 0.0f;
    std::array<Smoother, smootherCount> smooth;
    Follower envelope, limiterL, limiterR;
    Smoother limiterGain;
    Smoother dry;
    float wetCurrent = 0.5f, wetDb = 0.0f;
    float inputGain = 1.0f;
    float envelopeThreshold = -40.0f, envelopeScale = 0.0f, envelopeOffset = 0.0f;
    bool envelopeSidechain = false, highQuality = true, reverbOn = true, feedbackOn = true, limiterOn = true;
    int freezeMode = 1, envelopeMode = 1, pitchType = 0;
    float feedbackPitch = 0.0f, ffPitch1 = 0.0f, ffPitch2 = 0.0f, ffAmount1 = 0.5f, ffAmount2 = 0.5f, ffDelay1 = 0.0f, ffDelay2 = 0.0f,
          ffUnpitched = 0.5f;

    Biquad envelopeLowCut;
    OnePole inHighCut, inLowCut;
    struct PeakFilter
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, s1L = 0.0f, s2L = 0.0f, s1R = 0.0f, s2R = 0.0f;
    } peak;
    std::array<Diffuser, 2> diffusers;
    float dcPole = 0.95f, dcState = 0.0f;
    Biquad fbHighCut, fbLowCut;
    std::array<PreDelayLine, 2> preDelayLines;

    float decaySeconds = 3.5f, hfDecaySeconds = 0.5f, preDelaySamples = 1.0f, preDelayMax = 172000.0f, tempo = 120.0f;
    float characterDegrees = 45.0f;
    std::array<float, 4> rotation {};
    std::array<float, 16> q4 {};
    float outputGain = 1.0f;
    int roundRobin = 0;
    float lfoIncrement = 0.0f, lfoPhase = 0.0f;

    GrainPitchDelay feedbackUnit, ffUnit1, ffUnit2;
    float feedbackGain = 0.0f;
    std::array<float, 4> ffIo {};
    float diffusion = 0.0f, feedbackReverbMix = 0.0f, wetLinear = 1.0f, lastWetDb = 1.0e30f;
    std::uint32_t randomState = 233994u;
};
} // namespace kelv::dirarizi
