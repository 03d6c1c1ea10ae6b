#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The single-sideband frequency shifter and ring modulator. Everything runs per sample on fixed
// records; nothing allocates after construction.
namespace kelv::fsdr
{
/** Eight biquad stages over four lanes: lanes 0-1 low-pass, lanes 2-3 high-pass. */
struct BandFilterBank
{
    struct Stage
    {
        double rate = 44100.0;
        std::array<float, 4> b0 {}, b1 {}, b2 {}, a1 {}, a2 {}; // a1, a2 stored negated
        std::array<float, 4> x1 {}, x2 {}, y1 {}, y2 {};
    };
    std::array<Stage, 8> stages;
    int stageCount = 8;

    void setRate (double rate) noexcept;
    void design (float lowPassHz, float highPassHz) noexcept;
    void process (const float* in, float* out) noexcept;
};

/** Two chains of four second-order all-pass sections: a 90-degree phase splitter. */
struct HilbertPair
{
    std::array<std::array<float, 4>, 4> x1 {}, x2 {}, y1 {}, y2 {};    // chain 1, per section
    std::array<std::array<float, 4>, 4> u1 {}, u2 {}, v1 {}, v2 {};    // chain 2, per section
    std::array<float, 4> lastChain1 {};

    /** in: four lanes; inPhase and quadrature: four lanes each. */
    void process (const float* in, float* inPhase, float* quadrature) noexcept;
};

class Engine
{
public:
    Engine();

    void prepare (double rate) noexcept;
    void setParameter (int index, float u) noexcept;
    /** One sample in place; positions in beats, or -1 when unknown. */
    void processSample (float* left, float* right, double tempo, double position, double nextPosition) noexcept;

private:
    struct Biquad
    {
        double rate = 44100.0;
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // a1, a2 stored negated
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float run (float x) noexcept;
    };

    void applyParameter (int index, float w) noexcept;

    std::array<float, 10> targets {}, smoothed {};
    double k = 0.0, kf = 0.0;
    float crossFade = 1.0f, crossFadeStep = 0.0f, sweep = 0.0f, resetPhase = 1.0f;
    bool resetPending = false, positionWasValid = false, hq = false, tempoRange = false, range200 = false;
    std::uint32_t shifter = 1;
    float dry = 0, wet = 1, oneMinusR = 0, oneMinusL = 0, rShape = 1, lShape = 1, frequencyTarget = 0.5f, frequencyNow = 0.5f, lrOffset = 0,
          blend = 0;
    double position = 0.0, nextPosition = 0.0, increment = 0.0, phase = 0.0, invRate = 1.0 / 44100.0, rate = 44100.0;
    float invRateF = 1.0f / 44100.0f, feedback = 0.0f;
    int redesignCounter = 0;
    float lastWetL = 0.0f, lastWetR = 0.0f;
    HilbertPair hilbert;
    std::array<BandFilterBank, 5> banks;
    std::array<Biquad, 4> fixed; // 20 Hz high-pass left, right; 20 kHz low-pass left, right
};

class FreqShifterEffect : public Effect
{
public:
    FreqShifterEffect();

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override { positionBeats = ticks / 960.0; }
    void setIntState (int value) noexcept override { positionValid = (std::uint8_t) value; }

private:
    std::unique_ptr<Engine> engine;
    std::array<std::int32_t, 10> lastValues {};
    double sampleRate = 44100.0, positionBeats = 0.0;
    bool prepared = false;
    std::uint8_t positionValid = 0;
};

struct State
{
    std::array<std::int32_t, 10> values {};
    bool parsed = false;
};

/** The engine value u of a parameter's integer. */
float engineValue (int index, int value) noexcept;
int paramToInt (int index, float value) noexcept;
std::string formatParam (int index, float value);
std::optional<State> parseState (const std::vector<std::uint8_t>& state);
void stateToParams (const State& state, float* params);

std::unique_ptr<Effect> createFreqShifterEffect();
} // namespace kelv::fsdr
