#pragma once

#include <cstdint>
#include <vector>

// Fundamental frequency of a monophonic signal, sample by sample: a cumulative-mean-normalised
// difference on a decimated copy, with a refinement at the full rate.
namespace kelv::pitch
{
struct PitchFrame
{
    double frequency = 0.0; // Hz, 0 when unvoiced
    float confidence = 0.0f;
    float rms = 0.0f;
};

class PitchDetector
{
public:
    PitchDetector();

    void configure (double sampleRate, double minHz, double maxHz, int hop);
    void reset() noexcept;
    /** True exactly when this sample completed an analysis frame (the results are then fresh). */
    bool push (float sample) noexcept;

    // settings the callers set after configure
    float threshold = 0.15f;
    float minRms = 0.0005f;
    bool octaveCheck = false;

    // sizes derived by configure
    double sampleRate = 44100.0, minHz = 70.0, maxHz = 1000.0;
    int decimation = 4, stepDecimated = 32, minLag = 10, maxLag = 160, window = 160, latency = 0, holdFrames = 16;

    // results
    double period = 0.0, frequency = 0.0;
    float confidence = 0.0f, rms = 0.0f;
    bool voiced = false;

private:
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, z1 = 0.0f, z2 = 0.0f;
        float tick (float x) noexcept
        {
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    static constexpr int fullSize = 16384, decimatedSize = 4096;

    void analyse() noexcept;
    float fullAt (std::int64_t index) const noexcept { return fullRing[(std::size_t) (index & (fullSize - 1))]; }

    int decimationPhase = 0, stepPhase = 0;
    std::int64_t inputCount = 0, decimatedCount = 0;
    double lastPeriod = 0.0;
    int framesSinceVoiced = 1048576;
    Section lowPass1, lowPass2;
    std::vector<float> fullRing, decimatedRing, normalisedDifference, frame;
};

double frequencyToNote (double frequency, double reference);
double noteToFrequency (double note, double reference);

/** The pitch of a whole buffer, one frame every `hop` samples from sample 0. */
std::vector<PitchFrame> detectPitchTrack (const float* samples, int count, double sampleRate, int hop, double minHz, double maxHz,
                                          float threshold);
} // namespace kelv::pitch
