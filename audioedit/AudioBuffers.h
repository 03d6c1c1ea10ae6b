#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The audio editor's samples: whole pieces of audio in memory, one float vector per channel,
// addressed by sample ranges.
namespace kelv::audioedit
{
struct Audio
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 44100.0;

    /** The length of channel 0; 0 without channels. */
    std::int64_t length() const noexcept { return channels.empty() ? 0 : (std::int64_t) channels.front().size(); }
};

/** Two sample positions, end exclusive; empty when end <= start. */
struct Range
{
    std::int64_t start = 0, end = 0;
};

/** Both ends clamped to 0..length and put in order; written back. */
Range clampToAudio (const Audio& audio, Range& r);
/** As `clampToAudio`, but an empty range stands for the whole audio in the result. */
Range clampedRange (const Audio& audio, Range& r);
Audio silentAudio (int channels, double sampleRate, std::int64_t frames);
/** The source with that many channels (repeated, or averaged to one) at that rate (resampled). */
Audio convertChannels (const Audio& source, int channels, double sampleRate);
/** The samples between the range's ends (each clamped, not ordered; written back). */
Audio copyRange (const Audio& source, Range& r);
/** One channel resampled to exactly `newLength` samples with a windowed-sinc kernel. */
std::vector<float> resampleSamples (const std::vector<float>& in, std::int64_t newLength, const std::function<bool()>& shouldCancel = {});
} // namespace kelv::audioedit
