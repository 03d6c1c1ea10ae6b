#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Frequency Splitter effect (kind 55), its parameter texts and the reader of DR states.
namespace kelv::fsplit
{
/** For the kind-based factory (no slot parameters) and the slot-based one. */
std::unique_ptr<Effect> createSplitterEffect();
std::unique_ptr<Effect> createSplitterEffect (const float* params);

std::string formatParam (int index, float value);

/** A DO Rodive Frequency Splitter state: the blob's integers and the native parameters 0..25. */
struct DrState
{
    std::uint32_t version = 0;
    std::int32_t frequencyA = 0, frequencyB = 0, slope1 = 0, slope2 = 0, mode = 0, bandCount = 0, quality = 0, fade = 0;
    std::array<std::int32_t, 3> sends {}, levels {}, sendTargets {};
    std::uint8_t switchByte = 0;
    std::array<float, 26> params {};

    /** Output 0 is the main mix; any other output is fed when one band's send target names it. */
    bool feedsOutput (std::int32_t output) const noexcept;

    /** Writes parameters 0..25 and the three Out switches for that output. */
    void toSlotParams (float* slotParams, std::int32_t output) const noexcept;
};

/** Nothing for blobs shorter than 72 bytes or of a version above 4. */
std::optional<DrState> parseDrState (const std::vector<std::uint8_t>& bytes);

/** The native splitter on the same insert for a DR "Frequency Splitter" (main mix), or nothing when the state
    does not read. */
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes, std::int32_t output = 0);
} // namespace kelv::fsplit
