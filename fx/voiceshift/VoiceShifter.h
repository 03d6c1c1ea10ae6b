#pragma once

#include "fx/Effect.h"
#include "fx/pitch/PitchDetector.h"
#include "fx/pitch/PsolaShifter.h"

#include <cstdint>
#include <memory>
#include <vector>

// The voice pitch shifter: tracks the sung pitch, shifts it by a transposition, to the nearest
// semitone or onto one note, moves the formants on their own, then drives and mixes against a dry
// path delayed by the same latency. Everything is sized at construction; process allocates nothing.
namespace kelv::voiceshift
{
class Shifter : public Effect
{
public:
    static constexpr int dryRingSize = 16384;

    Shifter();

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    /** 0 the detected note, 2 the held key, any other index the output note; each as note / 127. */
    float readout (int index) const noexcept override;
    void setNoteInput (const KeySet* keys, int count) noexcept override;
    int latencySamples() const noexcept override { return latency; }

private:
    double sampleRate = 44100.0;
    int hop = 128, latency = 1264;
    pitch::PitchDetector detector;
    std::unique_ptr<pitch::PsolaShifter> shifter;
    std::vector<float> dryLeft, dryRight;
    std::uint64_t counter = 0;
    double detectedNote = -1.0, correction = 0.0, smoothedCorrection = 0.0, unvoicedTime = 1.0e9;
    int targetNote = -1;
    float dcCoefficient = 0.0f;
    float lastShaped[2] {}, lastOutput[2] {};
    float detectedReadout = -1.0f, outputReadout = -1.0f, keyReadout = 0.0f;
    const KeySet* noteSets = nullptr;
    int noteSetCount = 0;
};

std::unique_ptr<Effect> createShifter();
/** The highest key held in a set, -1 when none. */
int highestHeldKey (const KeySet& keys) noexcept;
} // namespace kelv::voiceshift
