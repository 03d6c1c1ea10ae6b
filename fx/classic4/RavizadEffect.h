#pragma once

#include "fx/Effect.h"
#include "fx/blocks/ZavovarEngine.h"
#include "fx/classic4/RavizadCarrier.h"
#include "fx/classic4/RavizadEngine.h"
#include "model/EffectSlot.h"

#include <memory>
#include <optional>
#include <vector>

// The Ravizad vocoder on an insert: every setting lives in the slot state. The insert's own signal,
// the side-chain input, the second input or the internal synth feed the band engine as modulator
// and carrier; a multiband maximizer from the carried preset (or a compressor and limiter in its
// place) follows.
namespace kelv::ravizad
{
class RavizadEffect final : public Effect
{
public:
    static constexpr int chunkFrames = 2048;

    explicit RavizadEffect (const std::vector<std::uint8_t>& slotState);
    ~RavizadEffect() override;

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setSidechain (const float* left, const float* right) noexcept override;
    void setCarrier (const float* left, const float* right) noexcept override;
    int latencySamples() const noexcept override;

    bool active() const noexcept;
    bool carrierLess() const noexcept;
    const std::optional<RavizadState>& settings() const noexcept { return state; }
    const ZivedaCarrier* internalCarrier() const noexcept { return carrier.get(); }
    bool hasPresetStage() const noexcept { return vdzPreset != nullptr; }
    size_t fallbackStages() const noexcept { return chain.size(); }
    /** Engine runs since creation, one per chunk of at most 2048 frames. */
    int engineRuns() const noexcept { return runs; }

private:
    std::optional<RavizadState> state;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ZivedaCarrier> carrier;
    std::shared_ptr<hlfx::ZavovarPreset> vdzPreset;
    std::unique_ptr<hlfx::ZavovarEngine> vdzEngine;
    std::vector<EffectSlot> chainSlots;
    std::vector<std::unique_ptr<Effect>> chain;
    std::vector<float> inBuf, modBuf, carBuf, outBuf, silenceBuf;
    const float* sideLeft = nullptr;
    const float* sideRight = nullptr;
    const float* carrierLeft = nullptr;
    const float* carrierRight = nullptr;
    bool sideGiven = false, carrierGiven = false;
    int runs = 0;
};

std::unique_ptr<Effect> createRavizadEffect (const std::vector<std::uint8_t>& stateBytes);
} // namespace kelv::ravizad
