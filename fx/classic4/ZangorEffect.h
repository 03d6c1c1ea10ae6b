#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The multi-voice flanger/chorus: up to nine modulated delay taps per channel with spread depths,
// rates and start phases, cross-fed into the opposite output. Render-thread classes; the state
// functions are pure.
namespace kelv::zangorfx
{
/** The DR knob integers, also the DR state layout (eight little-endian i32). */
struct ZangorState
{
    std::int32_t order = 4, depth = 512, speed = 768, delay = 8, spread = 128, cross = -32, dry = 96, wet = 96;
};

std::optional<ZangorState> parseState (const std::vector<std::uint8_t>& bytes) noexcept;
void paramsFromState (const ZangorState& state, float* params) noexcept;
ZangorState stateFromParams (const float* params) noexcept;
std::string paramName (int index);
std::string formatParam (int index, float value);
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes);

struct ZangorVoice
{
    float swing = 0.0f, gainLeft = 0.0f, gainRight = 0.0f, centre = 0.0f;
    std::uint32_t phase = 0, startPhase = 0, increment = 0;
    int channel = 0;
    float shapeScale = 0.0f, shapeSpan = 0.0f, shapeHalf = 0.0f;
};

class ZangorEngine
{
public:
    ZangorEngine();

    void setParam (int index, std::int32_t value) noexcept;
    std::int32_t getParam (int index) const noexcept;
    /** Grows the delay line for the rate (never shrinks it) and recomputes; allocates. */
    void setSampleRate (int rate);
    void setBlockMax (int frames) noexcept;
    void resetEngine() noexcept;
    /** n <= 4096 interleaved frames; in and out may be the same buffer. */
    void processInterleaved (const float* in, float* out, int n) noexcept;

    int voiceCount() const noexcept { return count; }
    const ZangorVoice& voice (int i) const noexcept { return voices[i]; }
    int lineFrames() const noexcept { return lineLength; }
    int maximumDelay() const noexcept { return maxDelay; }

private:
    void recompute() noexcept;

    std::int32_t ints[8] { 4, 512, 768, 8, 128, -32, 96, 96 };
    int sampleRate = 44100, blockMax = 512;
    float rampStep = 0.001f, spreadNow = 0.0f, spreadUsed = -1.0f;
    std::int64_t span = 0;
    int maxDelay = 0;
    ZangorVoice voices[18];
    int count = 0;
    float dryGain = 0.0f, wetGain = 0.0f, dryNow = 0.0f, wetLeftNow = 0.0f, wetRightNow = 0.0f;
    std::vector<float> line;
    int lineLength = 0, writePos = 0;
    std::vector<float> wetBuffer;
};

std::unique_ptr<Effect> createZangorEffect();

class ZangorEffect : public Effect
{
public:
    ZangorEffect();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override { resetPending = 1; }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    const ZangorEngine& engineState() const noexcept { return *engine; }

private:
    std::unique_ptr<ZangorEngine> engine;
    float scratch[1024] {};
    std::int32_t resetPending = 1;
};
} // namespace kelv::zangorfx
