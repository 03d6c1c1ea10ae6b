#pragma once

#include "engine/samples/SampleData.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** How the stretch keeping pitch is computed (the sampler's "stretchMethod"). */
enum class StretchMethod : int32_t
{
    General = 0, // long blocks, 9 dB attacks
    Drums = 1,   // short blocks, 6 dB attacks, longer attack paste
    Vocal = 2    // short blocks, 9 dB attacks
};

/** A new sample `ratio` times as long as the source with the same pitch; never empty.
    The same source, ratio and method always give bit-identical results. */
std::shared_ptr<const SampleData> stretchSample (const SampleData& source, double ratio, int method);

/** The stretch method for the time-stretch type of an imported DR channel. */
int drTypeToMode (int drType);

/** Copies of the source's one or two channels (mapped data included). */
std::vector<std::vector<float>> splitChannels (const SampleData& source);

/** The engine stretch of whole channels to outputLength frames (short inputs zero-padded). */
std::vector<std::vector<float>> stretchChannels (const std::vector<std::vector<float>>& channels, int outputLength,
                                                 double sampleRate, double blockSeconds, double hopSeconds);
} // namespace kelv
