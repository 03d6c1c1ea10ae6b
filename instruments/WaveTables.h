#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
/** Band-limited table set: 44 levels of one 32768-sample cycle plus two guard samples; level i
    keeps the partials up to a limit that falls by a quarter octave per level. Immutable. */
struct HqSet
{
    static constexpr int numLevels = 44;
    static constexpr int cycle = 32768;
    std::vector<std::vector<float>> levels;

    static int partialLimit (int level) noexcept;
};

namespace wavetables
{
constexpr int plainSize = 16384;

/** Fills the six process-wide plain tables (sine, triangle, square, saw, rounded saw, noise). */
void buildPlainWaveTables();
/** The plain table of shapes 0..5 (16384 floats). */
const float* plainWaveTable (int shape) noexcept;

/** Builds the process-wide band-limited sets of triangle, square, saw and rounded saw. */
void buildSharedHqSets();
/** The shared set of shape max(1, min(shape, 4)). */
std::shared_ptr<const HqSet> sharedHqSet (int shape);

/** Builds one band-limited set from a 2048-sample cycle. */
std::shared_ptr<const HqSet> makeHqSet (const float* cycle2048);

/** Reads a WAV file into a 16384-sample single-cycle table; empty when the file gives no audio. */
std::vector<float> loadCustomWave (const std::string& path);
/** The same from the bytes of a WAV file (bounds-checked). */
std::vector<float> customWaveFromBytes (const std::uint8_t* data, size_t size);

/** Band-limited level 0..42 for a 32-bit phase increment at a sample rate. */
int hqLevel (std::uint32_t increment, double sampleRate) noexcept;
/** Linear lookup of a level at a 32-bit phase. */
inline float hqSample (const float* level, std::uint32_t phase) noexcept
{
    const float p = (float) ((double) phase * (1.0 / 4294967296.0));
    const float w = p * 32768.0f;
    const int x = std::min ((int) w, 32767);
    const float d = w - (float) x;
    return d * level[x + 1] + (1.0f - d) * level[x];
}

/** The base cycles of the band-limited sets, evaluated at a (0..1). */
float baseCycleValue (int shape, double a) noexcept;
} // namespace wavetables
} // namespace kelv
