#pragma once

#include "fx/Effect.h"
#include "fx/classic1/PortavoEngine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The loop re-player effect with side-chain and send outputs. The engine is built with the
// effect (outside rendering); process allocates nothing.
namespace kelv::portavo
{
constexpr int paramCount = 25;

class PortavoEffect : public Effect
{
public:
    PortavoEffect();

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override { positionTicks = ticks; }
    void setSidechain (const float* left, const float* right) noexcept override;
    void setSendOutput (float* left, float* right) noexcept override;
    int latencySamples() const noexcept override { return (int) (sampleRate * 0.005f); }

private:
    void sendValue (int index, int value) noexcept;

    std::array<bool, 4> pulseActive {};
    std::array<std::int32_t, 4> pendingPulses {};
    std::unique_ptr<Engine> engine;
    std::array<std::int32_t, paramCount> lastValues {};
    std::vector<float> beat, sideL, sideR, sendScratchL, sendScratchR;
    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;
    float* sendLeft = nullptr;
    float* sendRight = nullptr;
    double positionTicks = 0.0, lastTempo = -1.0;
    float sampleRate = 44100.0f;
    bool prepared = false, sidechainGiven = false;
};

struct State
{
    std::array<std::int32_t, 22> values { 12800, 12800, 12800, 0, 0, 0, 512, 500, 8, 512, 512, 0, 0, 0, 0, 0, 0, 0, 0, 0, 21, 0 };
    std::int32_t source = 2, stereo = 1, sendTarget = 0, sidechainInput = 0;
    bool flag = true;
    bool parsed = false;
};

std::int32_t paramToInt (int index, float value) noexcept;
float engineValue (int index, int value) noexcept;
std::string formatParam (int index, float value);
std::optional<State> parseState (const std::vector<std::uint8_t>& state);
void stateToParams (const State& state, float* params);

std::unique_ptr<Effect> createPortavoEffect();
} // namespace kelv::portavo
