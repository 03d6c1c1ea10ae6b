#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv::rur
{
constexpr int tableLength = 1024;
constexpr int tableCount = 512;

/** 512 band-limited single-cycle tables of 1024 samples; table t holds harmonics 1..t+1. */
using WaveTables = std::shared_ptr<const std::vector<float>>;

/** The shared tables of a wave file in a folder (cached for the process); silent tables on any failure. */
WaveTables loadWave (const std::string& folder, const std::string& name);

/** One process-wide set of silent tables. */
WaveTables silentWave();

/** The samples of the first channel of a 16-bit PCM or 32-bit float RIFF WAVE file; empty otherwise. */
std::vector<float> readWaveCycle (const std::vector<std::uint8_t>& fileBytes);

/** The tables of a wave file's bytes; null when the file holds no usable samples. */
WaveTables buildWaveTables (const std::vector<std::uint8_t>& fileBytes);
} // namespace kelv::rur
