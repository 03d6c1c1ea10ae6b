#pragma once

#include "fx/Effect.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The bass enhancer: a crossover, level-normalising harmonic generators on the low band (or three
// low sub-bands), a four-stage diffuser, a low cut and a phase-matched dry path with look-ahead.
// The engine is built with the effect; processing allocates nothing.
namespace kelv::lowraiser
{
constexpr int kParamMax[15] = { 1, 10000, 10000, 10000, 1, 1, 10000, 10000, 10000, 10000, 10000, 10000, 1, 1, 1 };

class Engine
{
public:
    Engine();

    void configure (int sampleRate) noexcept;
    void setParam (int index, float engineValue) noexcept;
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

private:
    struct Svf
    {
        float s1 = 0, s2 = 0;
    };
    struct LiftUnit
    {
        std::array<float, 2048> ring {};
        std::array<std::int32_t, 4> holdCount {};
        std::array<float, 4> heldPeak {}, envelope {};
        float sa = 0, sb = 0;
    };
    struct ChannelState
    {
        std::array<Svf, 10> s {}; // S0..S9
        Svf lowCut {}, s10 {}, s11 {}, s12 {};
        float firstOrder = 0;
        std::array<float, 2048> ringA {}, ringB {};
        std::array<LiftUnit, 4> units {};
        std::array<float, 8192> diffuser1 {};
        std::array<float, 2048> diffuser2 {}, diffuser3 {}, diffuser4 {};
        std::array<float, 4> z {};
        void clear() noexcept;
    };
    struct Shared
    {
        float gXo, gQuarter, gHalf, gLowCut, c, s, A, B, H, pre, mb, dm, hbGain, lowGain, dry, fade;
        int la;
        float hold, attack;
        std::array<std::uint32_t, 4> distances;
    };

    float liftBand (LiftUnit& unit, float x, const Shared& sh) noexcept;
    float processChannel (ChannelState& ch, float x, const Shared& sh) noexcept;
    float smooth (float& state, float target) const noexcept { return smoothWith (state, target, g20s); }
    static float smoothWith (float& state, float target, float g) noexcept
    {
        const float out = state + g * (target - state);
        state += 2.0f * g * (target - state);
        return out;
    }

    float sampleRate = 44100.0f;
    float g20s = 0, piOverSr = 0, quarterPiOverSr = 0, halfPiOverSr = 0, g20 = 0, g20PlusK = 0, w20 = 0, w20g20 = 0, twoW20g20 = 0, twoG20 = 0;
    float holdBase = 0, releaseCoef = 0, attackBase = 0, g5s = 0, g1s = 0;
    std::array<float, 4> diffuserBase {};

    float on = 1, dryWet = 1, lowCut = 20, highBand = 1, highBandGain = 0, multiband = 0, crossover = 60, lookAhead = 0, invert = 0, lowBand = 1,
          lowBandGain = 0, diffuserMix = 0, diffuserDepth = 0, preGain = 0, slope = -60;

    float sDry = 0, sLowCut = 0, sHighBand = 0, sHighGain = 0, sMultiband = 0, sCrossover = 0, sPolarity = 0, sLowBand = 0, sLowGain = 0,
          sDiffuserMix = 0, sDiffuserDepth = 0, sPreGain = 0, sSlope = 0, sFade = 0;
    std::uint32_t writeIndex = 0;
    std::array<ChannelState, 2> channels;
};

class LowRaiserEffect : public Effect
{
public:
    explicit LowRaiserEffect (bool lookAhead);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    int latencySamples() const noexcept override;

private:
    std::unique_ptr<Engine> engine;
    std::array<std::int32_t, 15> lastInts {};
    std::int32_t sampleRate = 44100, silenceCountdown = 0, holdSamples = 44100;
    bool initialised = false;
    std::atomic<bool> lookAhead;
};

struct State
{
    std::array<std::int32_t, 15> values {};
    bool valid = false;
};

float toEngineValue (int index, int drInt) noexcept;
std::string formatParam (int index, float value);
State parseState (const std::vector<std::uint8_t>& bytes);
void stateToParams (const State& state, float* params);

std::unique_ptr<Effect> createLowRaiserEffect (bool lookAhead);
} // namespace kelv::lowraiser
