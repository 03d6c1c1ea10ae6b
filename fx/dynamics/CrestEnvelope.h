#pragma once

// The compressor's gain envelope: detector levels in, smoothed gains out, one sample at a time,
// with stereo link, peak window, hold, auto release, the instantaneous blend, upward limits and
// the look-ahead gain rings. Allocation-free after construction; audio thread only.

#include <memory>

namespace kelv::dyn::crest
{
struct EnvelopeSettings
{
    int style = 0;
    double threshold = -18.0, ratio = 1.0, knee = 0.0, range = 60.0;
    double attackCoef = 0.0, releaseMs = 100.0, releaseCoef = 0.0;
    bool autoRelease = false;
    double rate = 48000.0;
    double slowCoef = 0.0;
    double blend = 0.0;
    int holdSamples = 0, windowSamples = 0;
};

struct DetectorState
{
    static constexpr int windowLength = 4096;
    double env = -120.0, avgReduction = 0.0, instEnv = 0.0, floor = -120.0;
    int hold1 = 0, hold2 = 0;
    float window[windowLength] {};
    int position = 0;

    void reset() noexcept;
};

EnvelopeSettings makeEnvelopeSettings (const float* params, double measuredLoudnessDb, double rate) noexcept;
double envelopeGainDb (DetectorState& state, double level, const EnvelopeSettings& s) noexcept;

/** Two detector states and the look-ahead gain rings. */
class GainEnvelope
{
public:
    static constexpr int ringLength = 131072;

    GainEnvelope();
    void reset() noexcept;

    /** Writes count delayed linear gains per channel and returns the largest reduction in dB. */
    double computeGains (const float* detector0, const float* detector1, int count, double link, int gainDelay, const EnvelopeSettings& s,
                         float* gains0, float* gains1) noexcept;

private:
    DetectorState states[2];
    std::unique_ptr<float[]> rings[2];
    int writePosition = 0;
};
} // namespace kelv::dyn::crest
