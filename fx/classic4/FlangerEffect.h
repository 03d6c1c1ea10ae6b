#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The stereo flanger: one modulated delay per channel with a sine-to-triangle LFO, damped and
// optionally inverted feedback, and a cross-mix of the delayed signals. Render-thread classes;
// the state functions are pure.
namespace kelv::flangerfx
{
/** The twelve DR knob integers in parameter order (DR state: a version word, then these). */
using FlangerState = std::array<std::int32_t, 12>;

std::optional<FlangerState> parseState (const std::vector<std::uint8_t>& bytes) noexcept;
void paramsFromState (const FlangerState& state, float* params) noexcept;
FlangerState stateFromParams (const float* params) noexcept;
std::string paramName (int index);
std::string formatParam (int index, float value);
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes);

/** 0..20 ms and 0..5 Hz knob curves. */
float skewMs (float x) noexcept;
float skewHz (float x) noexcept;

class FlangerEngine
{
public:
    FlangerEngine();

    void setParam (int index, std::int32_t value) noexcept;
    std::int32_t getParam (int index) const noexcept;
    /** Resizes the lines for the rate (100 ms, rounded up to a power of two); allocates. */
    void setSampleRate (int rate);
    void resetEngine() noexcept;
    void processInterleaved (const float* in, float* out, int n) noexcept;

    float feedbackGain() const noexcept { return feedback; }
    float wetLevel() const noexcept { return wetGain; }
    float crossLevel() const noexcept { return crossGain; }
    std::uint32_t rightPhaseOffset() const noexcept { return phaseRight - phaseLeft; }
    int lineFrames() const noexcept { return lineSize; }

private:
    void updateDelay() noexcept;
    void updateRate() noexcept;

    std::int32_t ints[12] {};
    float x[12] {};
    int sampleRate = 44100;
    float sampleRateF = 44100.0f;
    std::uint32_t phaseLeft = 0, phaseRight = 0, increment = 0;
    std::array<std::int32_t, 4096> wave {}, waveSlope {};
    std::vector<float> lineLeft, lineRight;
    int lineMask = 8191, writeIndex = 0, lineSize = 8192;
    float delayMs = 0.0f, depthMs = 0.0f, feedback = 0.0f, rateHz = 0.0f, stateLeft = 0.0f, stateRight = 0.0f, dampCoef = 1.0f;
    float dryGain = 0.0f, wetGain = 0.0f, crossGain = 0.0f;
    int baseDelay = 0, halfDepth = 0;
};

std::unique_ptr<Effect> createFlangerEffect();

class FlangerEffect : public Effect
{
public:
    FlangerEffect();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override { engine->resetEngine(); }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    const FlangerEngine& engineState() const noexcept { return *engine; }

private:
    std::unique_ptr<FlangerEngine> engine;
    float scratch[1024] {};
};
} // namespace kelv::flangerfx
