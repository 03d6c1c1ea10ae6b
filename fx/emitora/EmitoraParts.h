#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The blocks that shape each part of the Emitora's split: a tilt filter and the part effects
// (saturation, bounce, diffusion, delay). All run in place on a part's two buffers.
namespace kelv::emitora
{
/** One-pole low-pass in trapezoidal form: returns the output, advances the state. */
inline float onePole (float& state, float a, float x) noexcept
{
    const float y = state + a * (x - state);
    state += 2.0f * a * (x - state);
    return y;
}

class TiltFilter
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { state = {}; }
    void process (float* left, float* right, int count, float tiltDb) noexcept;

private:
    double fs = 44100.0;
    std::array<float, 2> state {};
};

class SaturationBlock
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int count, float mix, float driveDb, float warmth) noexcept;

private:
    struct Channel
    {
        float dryPass = 0.0f, drivenPass = 0.0f, gain1 = 0.0f, gain2 = 0.0f;
    };
    double fs = 44100.0;
    float k = 0.0f;
    float mixS = 0.0f, driveS = 0.0f, warmS = 0.0f, cornerS = 0.0f;
    std::array<Channel, 2> channels {};
};

class BounceBlock
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float* left, float* right, int count, float mix, float amplitudeCurve, float delayCurve) noexcept;

    static constexpr int taps = 32;

private:
    struct Channel
    {
        std::vector<float> line;
        std::array<double, taps> position {};
        std::array<float, taps> decaying {}, rising {};
        std::array<std::int64_t, taps> setA {}, setB {};
    };
    double fs = 44100.0;
    float k = 0.0f, ramp = 0.0f;
    float mixS = 0.0f, ampS = 0.0f, fade = 0.0f, direction = 0.0f;
    std::uint32_t counter = 0, mask = 0;
    std::array<Channel, 2> channels;
};

class DiffusionBlock
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float* left, float* right, int count, float mix, float depth, float delaySeconds) noexcept;

    static constexpr int stages = 16;

private:
    struct Stage
    {
        std::vector<float> line;
        std::uint32_t mask = 0;
        float lastRead = 0.0f, previousOut = 0.0f, lastNonZero = 0.0f;
        double target = 0.0;
        double tapA = 0.0, tapB = 0.0;
        std::int64_t count = 0, previousCount = 0;
    };
    double fs = 44100.0;
    float k = 0.0f;
    float depthS = 0.0f, fade = 0.0f, direction = 0.0f;
    std::uint32_t random = 0, counter = 0;
    std::array<std::array<Stage, stages>, 2> channels;
};

class DelayBlock
{
public:
    DelayBlock();
    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float* left, float* right, int count, float mix, float seconds, float syncedSteps, float feedback,
                  bool sync, double tempo) noexcept;

    static constexpr std::uint32_t lineLength = 1u << 19;

private:
    struct Channel
    {
        std::vector<float> line;
        float previousInput = 0.0f, previousBlocked = 0.0f, lowPass = 0.0f, lastDelayed = 0.0f;
    };
    double fs = 44100.0;
    float gainG = 0.0f, poleR = 0.0f, lowPassA = 0.0f;
    double smoothZ = 0.0, smoothScale = 0.0, delaySamples = 0.0;
    std::int64_t longest = 0;
    std::uint32_t counter = 0;
    std::array<Channel, 2> channels;
};
} // namespace kelv::emitora
