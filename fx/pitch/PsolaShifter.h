#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Pitch and formant shifting of a monophonic signal, sample by sample: two-period grains cut
// around marks one period apart, resampled by the formant ratio and laid out at period / pitch
// ratio. Rings are sized at construction; processing allocates nothing. Render-thread class.
namespace kelv::pitch
{
struct PitchMark
{
    double position = 0.0;
    float period = 0.0f;
    bool voiced = false;
    float pitchRatio = 1.0f, formantRatio = 1.0f;
};

class PsolaShifter
{
public:
    static constexpr int ringSize = 32768;
    static constexpr int markCapacity = 256;

    PsolaShifter();

    void configure (double sampleRate, double maxPeriod, int delay) noexcept;
    void reset() noexcept;
    void setAnalysisDelay (int samples) noexcept;
    /** Called whenever the pitch detector completes a frame. */
    void setPeriod (double period, bool voiced) noexcept;
    void setRatios (double pitchRatio, double formantRatio) noexcept;
    void processFrame (const float* input, float* output, int channels) noexcept;
    float readCubic (int channel, double position) const noexcept;

    double sampleRate = 44100.0, maxPeriod = 600.0;
    int delay = 1200, unvoicedSpacing = 256, analysisDelay = 0;
    std::int64_t inputCount = 0;
    double nextMark = 0.0, synthesisPos = 0.0, lastVoicedMark = 0.0, period = 0.0;
    double pitchRatio = 1.0, formantRatio = 1.0;
    bool voiced = false, lastGrainVoiced = false;
    float normalisation = 0.0f; // 0..1 share of window-sum normalisation at the output

    std::array<PitchMark, markCapacity> marks {};
    int markHead = 0, markCount = 0;

private:
    static std::size_t ring (std::int64_t position) noexcept { return (std::size_t) (position & (ringSize - 1)); }
    void placeMarks() noexcept;
    void addMark (const PitchMark& mark) noexcept;
    const PitchMark& markAt (int index) const noexcept { return marks[(std::size_t) ((markHead + index) % markCapacity)]; }
    double markScore (std::int64_t position, bool correlate, double T) const noexcept;

    std::vector<float> inputL, inputR, outputL, outputR, analysis, weight;
    float analysisState = 0.0f;
    float analysisCoefficient = 0.0f; // of the 900 Hz low-pass, set with the rate
};
} // namespace kelv::pitch
