#pragma once

#include "model/ChannelDef.h"

#include <memory>

namespace kelv
{
struct SampleData;

/** Whether a channel's sampler settings ask for a processed copy of its sample. */
bool samplerNeedsProcessing (const SamplerSettings& settings) noexcept;

/** Whether only the precomputed effects differ from their defaults. */
bool precomputedEffectsModified (const PrecomputeSettings& p) noexcept;

/** The processed copy of a sample for a sampler or audio-clip channel (region, de-clicked edges,
    ping-pong loop, stereo offset, reverse-aware effects, fades, DC, polarity, normalisation,
    loop crossfade, reverb, trimming). Empty when the sample has fewer than 2 frames or nothing
    needs processing. Runs on the building thread, never on the audio thread. */
std::shared_ptr<const SampleData> processSample (const SampleData& sample, const SamplerSettings& settings);
} // namespace kelv
