#pragma once

#include "fx/Effect.h"
#include "fx/emitora/EmitoraEngine.h"
#include "model/EffectSlot.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelv::emitora
{
/** The level history the editor draws: one entry per window of output samples. */
struct EmitoraDisplay
{
    struct Entry
    {
        float peak = 0.0f, transient = 0.0f, sustain = 0.0f;
    };
    std::array<Entry, 1024> entries {};
    std::atomic<std::uint32_t> written { 0 };
    std::atomic<std::int32_t> windowSamples { 127 };
    std::atomic<std::int32_t> speed { 90 };
};

/** The effect of a mixer slot: the engine, its two send outputs (transient, sustain), its
    side-chain and the display history. */
class EmitoraEffect final : public Effect
{
public:
    EmitoraEffect();

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setSidechain (const float* left, const float* right) noexcept override;
    void setSendOutputAt (int index, float* left, float* right) noexcept override;
    int latencySamples() const noexcept override { return engine->latencySamples(); }

    EmitoraDisplay display;

private:
    std::unique_ptr<EmitoraEngine> engine;
    std::array<float, paramCount> lastParams {};
    double sampleRate = 44100.0, lastTempo = 0.0;
    bool dirty = true, sidechainSet = false;
    const float* sideL = nullptr;
    const float* sideR = nullptr;
    float* sendL[2] {};
    float* sendR[2] {};
    float peak = 0.0f, transientMax = 0.0f, sustainMax = 0.0f;
    int counted = 0;
};

std::unique_ptr<Effect> createEmitoraEffect();
/** The display history of an Emitora effect, else null. */
EmitoraDisplay* asEmitora (Effect* effect) noexcept;
int displayWindowSamples (double sampleRate, int speed) noexcept;

std::pair<int, int> paramSteps (int index) noexcept;
int toSteps (int index, float x) noexcept;
float fromSteps (int index, int n) noexcept;
void defaultParams (float* out) noexcept;
std::string syncedTimeText (int n);
std::string formatParam (int index, float x);

/** A saved state of the DO Rodive plugin: 42 step counts and its routing. */
struct DrState
{
    std::array<std::int32_t, paramCount> steps {};
    std::int32_t transientSend = 0, sustainSend = 0, sidechain = 0, speed = 90;
};
std::optional<DrState> parseDrState (const std::vector<std::uint8_t>& bytes);
/** A kind-112 slot with its defaults, its parameters taken from the state when it reads. */
EffectSlot slotFromDrState (const std::vector<std::uint8_t>& bytes);
} // namespace kelv::emitora
