#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The phaser: 3 to 23 first-order all-pass stages per channel swept by a raised-sine LFO, with
// feedback, a stereo LFO offset, a dry/wet crossfade and an output gain. Render-thread classes;
// the state functions are pure.
namespace kelv::phaserfx
{
/** The nine DR knob integers in parameter order (DR state: a version word, then these). */
using PhaserState = std::array<std::int32_t, 9>;

constexpr PhaserState defaultPhaserState { 2500, 100, 800, 0, 512, 7, 400, 512, 4000 };

std::optional<PhaserState> parseState (const std::vector<std::uint8_t>& bytes) noexcept;
void paramsFromState (const PhaserState& state, float* params) noexcept;
PhaserState stateFromParams (const float* params) noexcept;
/** 40 bytes: version 1 and the nine integers, little-endian. */
std::vector<std::uint8_t> writeState (const PhaserState& state);
std::string paramName (int index);
std::string formatParam (int index, float value);
/** The sweep text on a 1/5000 grid, in the large (0..10 Hz) or small (0..2 Hz) range. */
std::string formatSweep (float value, bool large);
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes);

/** (e^(4x) - 1) / (e^4 - 1) times 10 Hz (large) or 2 Hz (small). */
float sweepCurve (float x, bool large) noexcept;
/** 3 below 2, s + 1 up to 21, else 23. */
int stageCountOf (int stages) noexcept;

class PhaserEngine
{
public:
    PhaserEngine();

    void setParam (int index, std::int32_t value) noexcept;
    std::int32_t getParam (int index) const noexcept;
    void setSampleRate (double rate) noexcept;
    void resetEngine() noexcept;
    void processInterleaved (float* frames, int n) noexcept;

    int stages() const noexcept { return stageCount; }
    float sweepFrequency() const noexcept { return sweepHz; }

private:
    struct Chain
    {
        float y[23] {};
        float previousInput = 0.0f;
    };

    std::int32_t ints[9] {};
    float x[9] {};
    float sweepHz = 0.0f, hzToIncrement = 380.43573f;
    int stageCount = 8;
    Chain left, right;
    float lastLeft = 0.0f, lastRight = 0.0f;
    std::uint32_t phaseLeft = 0, phaseRight = 0;
};

std::unique_ptr<Effect> createPhaserEffect();

class PhaserEffect : public Effect
{
public:
    PhaserEffect();
    void prepare (double sampleRate) noexcept override { engine->setSampleRate (sampleRate); }
    void reset() noexcept override { engine->resetEngine(); }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    const PhaserEngine& engineState() const noexcept { return *engine; }

private:
    std::unique_ptr<PhaserEngine> engine;
    float scratch[1024] {};
};
} // namespace kelv::phaserfx
