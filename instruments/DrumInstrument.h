#pragma once

#include "instruments/Instrument.h"

#include <array>
#include <cstdint>

namespace kelv
{
/** Small synthesised drum: kick, snare, hat or clap by its kind byte; any other kind is silent.
    Four voices, every key plays the same drum, notes always ring out. */
class DrumInstrument : public Instrument
{
public:
    explicit DrumInstrument (std::uint8_t kind) noexcept;

    std::uint8_t drumType() const noexcept { return type; }

    void prepare (double sampleRate) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int) override {}
    void allNotesOff() override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setNextNote (float pan, float pitchCents, bool porta) override;
    bool isSilent() override;

private:
    struct Voice
    {
        std::uint8_t active = 0;
        float amp = 0.0f;
        float velocity = 0.0f;
        double phase = 0.0;
        double pitchEnv = 0.0;
        float noiseFilter = 0.0f;
        float previousNoise = 0.0f;
        float previousFilter = 0.0f;
        std::int32_t age = 0;
        float panLeft = 1.0f;
        float panRight = 1.0f;
        double tune = 1.0;
    };

    std::uint8_t type;
    double sampleRate = 44100.0;
    float ampCoef = 0.999f;
    double pitchCoef = 0.999;
    std::array<Voice, 4> voices {};
    std::uint32_t noiseSeed = 0x12345678u;
    float nextPan = 0.0f;
    float nextCents = 0.0f;
};
} // namespace kelv
