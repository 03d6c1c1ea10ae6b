#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The loudness maximizer: input gain, a peak limiter with 2 ms of look-ahead, a clipper, output
// gain, level matching and a smooth bypass. process allocates nothing; construction allocates the
// engine's fixed vectors.
namespace kelv::emphasizer
{
class Engine
{
public:
    static constexpr int ringSize = 65536;
    static constexpr int maxChunk = 512;

    Engine();

    void prepare (float rate) noexcept;
    void setParameter (int index, float value) noexcept;
    /** n <= maxChunk; the outputs may be the inputs. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

private:
    struct Ring
    {
        std::vector<float> data = std::vector<float> (ringSize, 0.0f);
        std::uint16_t write = 0, lastRead = 0, delay = 0;
        float pass (float x) noexcept;
    };

    float rate = 44100.0f, invRate = 1.0f / 44100.0f, smoothing = 0.0f;
    float inputDb = 0.0f, inputTarget = 1.0f, inputNow = 1.0f;
    float outputDb = 0.0f, outputTarget = 1.0f, outputNow = 0.0f;
    float emphasis = 0.0f, attackTime = 0.0f, releaseTime = 0.0f, pole0 = 0.0f, pole1 = 0.0f, peakScale = 1.0f;
    float softClip = 0.0f, levelMatch = 0.0f, bypass = 0.0f, mix = 0.0f;
    float previousGain = 0.0f, heldGain = 0.0f;
    std::array<float, 8> holdValue {};
    std::array<std::uint64_t, 8> holdCount {};
    float holdLength = 0.0f, releasePole = 0.0f, attackPole = 0.0f, envelope = 0.0f;
    std::array<Ring, 4> rings; // dry left, dry right, gained left, gained right
    std::vector<float> dryL, dryR, gainedL, gainedR, gainCurve;
};

class EmphasizerEffect : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    int latencySamples() const noexcept override;

private:
    Engine engine;
    std::array<std::int32_t, 6> lastValues {};
    float sampleRate = 44100.0f;
    bool prepared = false;
};

/** The value the engine gets for a parameter's integer (dB for the gains). */
float engineValue (int index, int value) noexcept;
std::string formatParam (int index, float value);

struct State
{
    std::array<std::int32_t, 6> values { 0, 5013, 0, 0, 0, 10000 };
    bool flag = true;
    bool parsed = false;
};
std::optional<State> parseState (const std::vector<std::uint8_t>& state);
void stateToParams (const State& state, float* params);

std::unique_ptr<Effect> createEmphasizerEffect();
} // namespace kelv::emphasizer
