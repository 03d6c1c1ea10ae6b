#pragma once

#include "engine/TpdfDither.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** What follows the range end (endSample frames): tail mode 1 keeps it, 0 cuts it, 2 folds it
    onto the start; modes 0 and 2 leave exactly endSample frames. */
void applyTail (std::vector<float>& left, std::vector<float>& right, std::int64_t endSample, int tailMode);

/** The gain that brings a peak to full scale; 1 for silence. */
float normalizeGain (float peak) noexcept;

/** Folds stereo into the left buffer for the mono modes: 1 the average, 3 the right channel;
    0 and 2 leave it as it is. */
void applyChannelMode (std::vector<float>& left, const std::vector<float>& right, std::int64_t frames, int channels);

/** The largest absolute sample of the first frames of both buffers. */
float peakOf (const std::vector<float>& left, const std::vector<float>& right, std::int64_t frames) noexcept;

/** Dithers a copy of the audio to bits the way an export walks it: blocks of 512 frames, the left
    channel's frames first, then the right's. */
void ditherForExport (std::vector<float>& left, std::vector<float>* right, int bits, bool noiseShaping);
} // namespace kelv
