#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The DR band-emphasis distortion: a state-variable pre filter, a drive with a x100 range, a
// three-way split saturated by a sine curve, and a two-pole smoothing filter. Works on the
// plugin's 0..10000 knob grid. Render-thread class; the state functions are pure.
namespace kelv::drbasic
{
/** The six knobs in parameter order: pre band, color, pre amp, x100 (0/1), post filter, post gain. */
using ZorodState = std::array<std::int32_t, 6>;

std::optional<ZorodState> readZorodUzuzozudeState (const std::vector<std::uint8_t>& bytes) noexcept;
void zorodUzuzozudeParamsFromState (const ZorodState& state, float* params) noexcept;
ZorodState zorodUzuzozudeStateFromParams (const float* params) noexcept;
std::string zorodUzuzozudeParamText (int index, float value);
std::optional<EffectSlot> zorodUzuzozudeSlotFromDrState (const std::vector<std::uint8_t>& bytes);

/** The shared sine saturation curve: 65536 entries from about -1 to about +1. */
const float* zorodShaperTable() noexcept;

std::unique_ptr<Effect> createZorodUzuzozudeEffect();

class ZorodUzuzozudeEffect : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    void updateControls (const ZorodState& next) noexcept;

    ZorodState ints { 0, 5000, 0, 0, 0, 10000 };
    float preBand = 0.0f, color = 0.5f, preAmp = 0.0f, x100 = 0.0f, postFilter = 0.0f, postGain = 1.0f;
    float smoothed[4] { 1.0f, 1.0f, 1.0f, 0.0f }; // drive, 1 - pre band, post gain^2, color^3
    float increments[4] {};
    float m = 0.2f, oneMinusM = 0.8f;
    float filter[2][6] {};
    float post[2][2] {};
    ZorodState previous { 0, 5000, 0, 0, 0, 10000 };
    bool prepared = false;
    int sampleRate = 44100;
};
} // namespace kelv::drbasic
