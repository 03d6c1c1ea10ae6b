#pragma once

#include "fx/Effect.h"
#include "fx/classic1/EmphasisLimiter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The mastering limiter effect: sixteen stepped parameters over the look-ahead limiter engine.
namespace kelv::emphasis
{
constexpr int effectParamCount = 16;

class EmphasisEffect : public Effect
{
public:
    explicit EmphasisEffect (const float* values);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    int latencySamples() const noexcept override;

private:
    std::array<float, Limiter::paramCount> physical {};
    Limiter engine;
    std::array<std::int32_t, effectParamCount> cached {};
    float sampleRate = 44100.0f;
    int latency = 0;
    bool configured = false;
};

struct State
{
    std::uint32_t version = 0;
    std::array<std::int32_t, effectParamCount> values {};
};

/** The engine index a slot parameter drives. */
int engineIndex (int index) noexcept;
int paramToInt (int index, float value01) noexcept;
float physicalValue (int index, int n) noexcept;
std::string formatParam (int index, float value01);
std::optional<State> parseState (const std::vector<std::uint8_t>& bytes);
void stateToSlotParams (const State& state, float* params);

/** values: the slot's sixteen parameters, or null for the defaults. */
std::unique_ptr<Effect> createEmphasisEffect (const float* values);
} // namespace kelv::emphasis
