#pragma once

#include "fx/pitch/EditModel.h"

#include <cstdint>
#include <vector>

namespace kelv
{
struct SampleData;
struct Song;
}

// Turning a sample into notes: the pitch-edit model of a recording, key-and-velocity notes for a
// score, and the song edit that writes them into a pattern.
namespace kelv::tonovofx
{
struct DetectedNote
{
    std::int64_t start = 0, end = 0;
    std::int32_t key = 60;
    float velocity = 0.5f;
};

/** A fresh model: the voiced stretches cut where the pitch changes for good, each note with its
    median pitch. */
EditModel analyse (const SampleData& sample);
/** Whole-semitone notes with velocities from their levels; the tuning offset of the recording
    (its notes' mean distance above whole semitones) goes to `tuningOut` when given. */
std::vector<DetectedNote> detectNotes (const SampleData& sample, double* tuningOut = nullptr);
/** Replaces the channel's notes in the current pattern by the detected ones; returns how many were
    added (notes of 30 ticks or less are dropped). Runs inside a song edit. */
std::int32_t addDetectedNotes (Song& song, int channel, const std::vector<DetectedNote>& notes, double sampleRate);
} // namespace kelv::tonovofx
