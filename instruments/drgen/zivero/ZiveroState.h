#pragma once

// The saved state of the Zivero ("Zivero-1") and Dareri Zor ("Zivero-2") generators.
#include "instruments/drgen/zivero/ZiveroParams.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelv
{
struct ZiveroPreset
{
    std::array<float, ziveroSlotCount> values {};
    /** Each value taken from the blob in reading order; slot -1 is the converted LFO 1 rate. */
    std::vector<std::pair<int, float>> changes;
    bool alignToGrid = false;
    bool valid = false;
    bool extended = false;
    int version = 0;
    bool hasRouting = false;
    std::array<std::pair<int, int>, 8> routing {};
};

/** Decodes any blob; `valid` says whether it was accepted. */
ZiveroPreset readZiveroState (const std::vector<std::uint8_t>& blob);
bool isZiveroState (const std::vector<std::uint8_t>& blob);
bool isZiveroOxuState (const std::vector<std::uint8_t>& blob);

/** Byte offset of the f32 holding value `index` of a valid blob, else -1. */
int ziveroParamOffset (const std::vector<std::uint8_t>& blob, int index);
} // namespace kelv
