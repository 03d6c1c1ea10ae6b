#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Mute 2, Big Clock and Tuner: their parameter meanings, texts and the readers of their saved
// DO Rodive states. Big Clock and Tuner slots run the pass-through tap of the display kinds.
namespace kelv::drextra
{
namespace mute2
{
/** Silences the left, both or the right channel while "Mute" reads "Off". */
class Mute2Effect : public Effect
{
public:
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
};

std::unique_ptr<Effect> createMute2Effect();
std::string formatParam (int index, float v);
/** Fills a default kind-107 slot from a saved state (at least 12 bytes, version below 2). */
void applyDrState (const std::vector<std::uint8_t>& state, EffectSlot& slot);
} // namespace mute2

namespace bigclock
{
enum Display : std::int32_t
{
    barBeatTick = 0,
    minSecHundredths = 1,
    barStepTick = 2
};
Display displayOf (float v) noexcept;
float displayValue (Display d) noexcept;
const char* displayName (Display d) noexcept;
std::string formatParam (int index, float v);
} // namespace bigclock

namespace tuner
{
/** Frequency of A4 in Hz: 400 + 80 v (v clamped to 0..1). */
double referenceHz (float v) noexcept;
bool isOn (float v) noexcept;
std::string formatParam (int index, float v);
/** Fills a default kind-109 slot from a saved state (at least 20 bytes, version below 2). */
void applyDrState (const std::vector<std::uint8_t>& state, EffectSlot& slot);
} // namespace tuner
} // namespace kelv::drextra
