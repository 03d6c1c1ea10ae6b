#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace kelv
{
/** An audio file summarised for drawing behind the piano roll's notes: per block of 256 samples
    the smallest (never above 0) and largest (never below 0) sample over all channels. */
struct BackgroundWave
{
    static constexpr int blockSize = 256;

    juce::File file;
    std::vector<float> mins, maxs;
    double sampleRate = 44100.0;
    juce::int64 length = 0;
};

/** Reads and summarises the first 30 minutes of an audio file; no blocks when it cannot be read.
    Runs on any thread. */
std::shared_ptr<BackgroundWave> summariseBackgroundWave (const juce::File& file);

/** The waveform every piano roll shows, and whether it is shown; message thread only. */
struct BackgroundWaveState
{
    std::shared_ptr<const BackgroundWave> wave;
    bool visible = false;
};
BackgroundWaveState& backgroundWaveState();
} // namespace kelv
