#pragma once

#include "fx/Effect.h"
#include "fx/blocks/ZavovarEngine.h"
#include "fx/blocks/ZavovarPreset.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The multiband mastering compressor slot: its state blob carries a DR Zavovar state (or the
// content of a Vadezizavovor preset file) with a mix, and the effect runs the shared engine on it.
namespace kelv::zavovarfx
{
/** The in-memory form of a slot's state. */
struct SlotState
{
    std::int32_t mode = 0; // 0 a DR Zavovar state, 1 a Vadezizavovor preset file
    std::int32_t mix = -1; // 0..1000 (1000 fully processed); negative uses the payload's own
    std::vector<std::uint8_t> payload;
};

/** "KVZV", version byte 1, mode byte, i32 mix, then the payload (little-endian). */
std::vector<std::uint8_t> encodeSlotState (const SlotState& state);

/** Empty unless the blob has at least 10 bytes, the magic, version 1 and a mode byte below 2. */
std::optional<SlotState> decodeSlotState (const std::vector<std::uint8_t>& blob);

/** The payload parsed as a preset of the slot's mode; empty when it does not parse. */
std::shared_ptr<hlfx::ZavovarPreset> presetOf (const SlotState& state);

class ZavovarEffect final : public Effect
{
public:
    explicit ZavovarEffect (const std::vector<std::uint8_t>& slotState);
    ~ZavovarEffect() override;

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    int latencySamples() const noexcept override;

    bool hasPreset() const noexcept { return preset != nullptr; }
    int mixAmount() const noexcept { return mix; }

private:
    std::shared_ptr<hlfx::ZavovarPreset> preset;
    std::int32_t mix = 1000;
    std::unique_ptr<hlfx::ZavovarEngine> engine;
};

/** A new effect for the slot state; a state that does not decode or parse passes audio through. */
std::unique_ptr<Effect> createZavovarEffect (const std::vector<std::uint8_t>& slotState);
} // namespace kelv::zavovarfx
