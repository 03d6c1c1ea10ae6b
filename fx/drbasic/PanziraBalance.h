#pragma once

#include "fx/Effect.h"
#include "fx/drbasic/DrBasicGains.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The DR panner with its LFO and the DR balance, with their DR states and texts. Both work on
// the plugins' integer grids and recompute gains only when an integer changes. Render-thread
// classes; the state functions are pure.
namespace kelv::drbasic
{
struct PanziraState
{
    std::int32_t pan = 128, volume = 256, shape = 0, target = 0, amount = 64, speed = 27500;
};

struct BalanceState
{
    std::int32_t pan = 0, volume = 256;
};

std::optional<PanziraState> readPanziraState (const std::vector<std::uint8_t>& bytes) noexcept;
void panziraParamsFromState (const PanziraState& state, float* params) noexcept;
PanziraState panziraStateFromParams (const float* params) noexcept;
std::string panziraParamText (int index, float value);

std::optional<BalanceState> readBalanceState (const std::vector<std::uint8_t>& bytes) noexcept;
void balanceParamsFromState (const BalanceState& state, float* params) noexcept;
BalanceState balanceStateFromParams (const float* params) noexcept;
std::string balanceParamText (int index, float value);

/** Slots from DR states; empty when the state does not read. */
std::optional<EffectSlot> panziraSlotFromDrState (const std::vector<std::uint8_t>& bytes);
std::optional<EffectSlot> balanceSlotFromDrState (const std::vector<std::uint8_t>& bytes);

/** The LFO period in samples at 44.1 kHz of a speed integer (0..55000). */
std::int64_t panziraPeriodAt44k (int speed) noexcept;

std::unique_ptr<Effect> createPanziraEffect();
std::unique_ptr<Effect> createBalanceEffect();

class PanziraEffect : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    void applyParams (const float* params) noexcept;
    void computeTargets (int len) noexcept;

    PanziraState ints;
    bool initialised = false;
    float pan = 0.0f, volume = 1.0f, depth = 0.25f, maxStep = 0.001f;
    const float* table = nullptr;
    std::uint32_t phase = 0, increment = 0;
    int sampleRate = 44100;
    bool dirty = true;
    GainMatrix current, target;
    int preparedRate = 44100;
    bool prepared = false;
};

class BalanceEffect : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    BalanceState ints;
    bool initialised = false;
    float maxStep = 0.01f;
    double targetLL = 0.0, targetRR = 0.0, targetRL = 0.0, targetLR = 0.0;
    GainMatrix current;
    int preparedRate = 44100;
    bool prepared = false;
};
} // namespace kelv::drbasic
