#pragma once

#include "fx/Effect.h"
#include "fx/drbasic/DrBasicGains.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The DR send: copies its input, panned and scaled, into the send buffers the rack gives it for
// the block, and scales what it passes on by its dry level. Render-thread class.
namespace kelv::drbasic
{
struct SendState
{
    std::int32_t pan = 0, volume = 256, dry = 256, target = 0;
};

std::optional<SendState> readSendState (const std::vector<std::uint8_t>& bytes) noexcept;
void sendParamsFromState (const SendState& state, float* params) noexcept;
SendState sendStateFromParams (const float* params) noexcept;
std::string sendParamText (int index, float value);
std::optional<EffectSlot> sendSlotFromDrState (const std::vector<std::uint8_t>& bytes);

/** The insert a "Send to" value names (0 = none), and back. */
int sendTargetInsert (float value) noexcept;
float sendTargetFromInsert (int insert) noexcept;

std::unique_ptr<Effect> createSendEffect();

class SendEffect : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setSendOutput (float* left, float* right) noexcept override;

private:
    SendState ints;
    bool initialised = false, dirty = true;
    float maxStep = 0.001f, pan = 0.0f, volume = 1.0f, dry = 1.0f;
    GainMatrix target, current;
    float* sendLeft = nullptr;
    float* sendRight = nullptr;
    int preparedRate = 44100;
    bool prepared = false;
};
} // namespace kelv::drbasic
