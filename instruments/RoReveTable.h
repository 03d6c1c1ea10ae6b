#pragma once

#include "instruments/RoReveIndex.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
struct SampleData;

namespace drkeys
{
struct WavetableZone
{
    std::int32_t root = 60, high = 999, start = 0, end = 0, loopBack = 0;
};

/** All samples of one set packed into one 16-bit buffer, with one zone per index entry.
    Immutable once built; shared read-only by every voice of every channel that uses it. */
struct Wavetable
{
    std::vector<WavetableZone> zones;
    std::vector<std::int32_t> velocityLayers;
    bool stereo = false;
    bool releaseHighNotes = false;
    float sampleRate = 44100.0f;
    float velocityFactor = 1.0f;
    std::vector<std::int16_t> pcm;
};

struct Pcm16
{
    std::vector<std::int16_t> data;
    std::int32_t channels = 1;
};

Pcm16 toPcm16 (const SampleData& sample, float scale);
std::shared_ptr<const Wavetable> buildWavetable (const WtiIndex& index, const std::vector<Pcm16>& converted);
} // namespace drkeys
} // namespace kelv
