#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The table distortion: its DR integer state, the parameter mapping, the display texts and the
// effect. Parameters are read afresh every block; the effect keeps no state of its own.
namespace kelv::rapiddistfx
{
/** The DR integer form, five little-endian i32 at offsets 0, 4, 8, 12, 16 of the DR state. */
struct RapidDistState
{
    std::int32_t preAmp = 128;  // 64..192, 128 is unity
    std::int32_t threshold = 10; // 1..10
    std::int32_t type = 0;      // 0 = "A", 1 = "B"
    std::int32_t mix = 128;     // 0..128
    std::int32_t postGain = 128; // 0..128
};

struct ShapeCoefficients
{
    float dry = 0.0f, wet = 1.0f, drive = 1.0f;
};

/** Empty for states shorter than 20 bytes; longer states are read and the rest ignored. */
std::optional<RapidDistState> parseState (const std::vector<std::uint8_t>& bytes) noexcept;

/** The five slot values of a state, each clamped to 0..1. */
void paramsFromState (const RapidDistState& state, float* params) noexcept;

/** The DR integers of the five slot values. */
RapidDistState stateFromParams (const float* params) noexcept;

ShapeCoefficients coefficientsOf (const RapidDistState& state) noexcept;

std::string paramName (int index);
std::string formatParam (int index, float value);

/** "%+.1f dB" of the gain, or "-inf dB" when the gain is 0 or less. */
std::string formatGainDb (float gain);

/** A Rapid Dist slot from a DR state; empty when the state does not read. */
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes);

/** Also builds the shared curves, so that the first block does not. */
std::unique_ptr<Effect> createRapidDistEffect();

class RapidDistEffect : public Effect
{
public:
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
};
} // namespace kelv::rapiddistfx
