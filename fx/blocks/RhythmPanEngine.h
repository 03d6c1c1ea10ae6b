#pragma once

#include <cstdint>

namespace kelv
{
/** Settings of the rhythm-pan engine (Auto-pan's "Rhythm" voicing). */
struct RhythmPanSettings
{
    bool sync = false;
    double rateHz = 1.0;
    double beats = 1.0;
    double widthDegrees = 180.0;
    double offsetDegrees = 0.0;
    double smoothing = 0.0;
    std::int32_t pattern = 0;
    double amount = 1.0;
    double startPhase = 0.0;
    std::int32_t analog = 1;
    double outputDb = 0.0;
    double rateModOctaves = 0.0;
    double offsetModDegrees = 0.0;
    double widthModDegrees = 0.0;
    double envThresholdDb = -20.0;
    double envRangeDb = 11.0;
    double feel = 0.0;
    double groove = 0.0;
    bool foldBeyondSpeakers = false;
    std::int32_t trigger = 0;
    double triggerThresholdDb = -20.0;
    bool triggerEnabled = true;
    std::int32_t divider = 1;
    std::int32_t triggerFilter = 0;
    double triggerFreqHz = 1000.0;
    float manualTrigger = 0.0f;
    bool randomSteps = false;

    /** Equal when every field is equal (a NaN never compares equal). */
    bool operator== (const RhythmPanSettings&) const = default;
};

double rateFromParam (float v) noexcept;
double beatsFromParam (float v) noexcept;

/** Pans a stereo block along a periodic movement (free-running in Hz or synced to the song in
    beats), with width, offset, smoothing, an 8-step pattern and an output gain. This engine
    covers the clocked movement; the envelope and transient triggers of the settings are kept
    but not acted on. Render-thread class. */
class RhythmPanEngine
{
public:
    RhythmPanEngine();

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void configure (const RhythmPanSettings& settings) noexcept;
    void process (float* left, float* right, int numSamples, double beatPosition, double tempo) noexcept;

    /** Current pan position, 0 (left) to 1 (right). */
    float position = 0.5f;

private:
    RhythmPanSettings settings;
    double sampleRate = 48000.0;
    double phase = 0.0;
    double smoothed = 0.0;
    double smoothingCoef = 0.0;
    float outputGain = 1.0f;
};
} // namespace kelv
