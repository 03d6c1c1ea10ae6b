#pragma once

#include "io/export/ExportOptions.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
struct WavMarker
{
    std::int64_t position = 0; // frames from the start of the file
    std::string name;

    bool operator== (const WavMarker&) const = default;
};

/** What the loop, tempo and marker chunks of an exported WAV file carry. */
struct WavChunkInfo
{
    bool loop = false;
    std::int64_t lengthSamples = 0;
    bool tempo = false;
    float bpm = 120.0f;
    std::int32_t beatsPerBar = 4;
    std::int32_t beatUnit = 4;
    std::vector<WavMarker> markers;
};

WavChunkInfo buildWavChunkInfo (const Song& song, const exportopts::Options& options, double sampleRate);
/** The "smpl", "acid", "cue ", "LIST" and "tlst" chunks that apply, framed and in that order. */
std::vector<std::uint8_t> buildWavChunks (const WavChunkInfo& info, double sampleRate, std::int64_t frames);
/** Frames of the data chunk, -1 when the file cannot be read as WAV. */
std::int64_t wavFrameCount (const juce::File& file);
/** Appends chunks after everything in the file and updates the RIFF size. */
bool appendWavChunks (const juce::File& file, const std::vector<std::uint8_t>& chunks);
/** True when there was nothing to add or the chunks were added. */
bool addWavChunks (const juce::File& file, const WavChunkInfo& info, double sampleRate);
} // namespace kelv
