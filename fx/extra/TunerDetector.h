#pragma once

#include <cstdint>
#include <vector>

namespace kelv::drextra::tuner
{
/** What the tuner shows: the tracked note against the reference pitch. */
struct PitchReading
{
    bool detected = false;
    double frequency = 0.0;
    int note = 69;
    double cents = 0.0;
    float level = 0.0f;
};

/** A period detector over the newest input (cumulative-mean-normalised difference), with
    parabolic and several-period refinement, an optional median, smoothing in note units and a
    hold before a lost tone is dropped. Message thread only; one per tuner editor. */
class TunerDetector
{
public:
    TunerDetector();
    TunerDetector (const TunerDetector&) = delete;
    TunerDetector& operator= (const TunerDetector&) = delete;

    void prepare (double sampleRate);
    void configure (double referenceHz, float reactivity, bool bass) noexcept;
    void analyse (const float* samples, int count);

    const PitchReading& reading() const noexcept { return current; }

    // The derived sizes for the current settings (samples).
    int hop() const noexcept;
    int maxLag() const noexcept;
    int minLag() const noexcept;
    int window() const noexcept;

private:
    static constexpr std::uint32_t ringSize = 32768;

    void runAnalysis();
    void miss (float level);

    double sampleRate = 48000.0;
    double referenceHz = 440.0;
    float reactivity = 1.0f;
    bool bass = false;
    std::vector<float> ring;
    std::uint64_t written = 0;
    std::uint64_t sinceAnalysis = 0;
    std::vector<float> frame;
    std::vector<float> cmnd;
    double smoothedNote = -1.0;
    int misses = 0;
    double history[5] {};
    int historyCount = 0;
    PitchReading current;
};
} // namespace kelv::drextra::tuner
