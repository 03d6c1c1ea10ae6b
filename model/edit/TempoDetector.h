#pragma once

#include <cstddef>
#include <vector>

namespace kelv
{
struct SampleData;

struct TempoOptions
{
    double minBpm = 75.0;
    double maxBpm = 150.0;
    bool roundBpm = false;
    bool wholeBeats = false;
};

struct TempoEstimate
{
    double bpm = 0.0; // 0: no tempo found
    double confidence = 0.0;
    double beats = 0.0;
};

/** Onset strength per frame of hop seconds (three-band log-energy flux, local mean removed, smoothed). */
std::vector<float> onsetEnvelope (const float* left, const float* right, std::size_t samples, double sampleRate, double hop);

/** Estimates the tempo of at most the first 120 seconds of a sample. */
TempoEstimate detectTempo (const float* left, const float* right, std::size_t samples, double sampleRate,
                           const TempoOptions& options);

/** The sample's length in beats for stretching: its own beat count, else the detected tempo folded
    towards the song tempo, else the nearest power of two. 0 without a usable sample. */
float sampleBeats (const SampleData* sample, double songBpm);
} // namespace kelv
