#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
/** The first channel of an uncompressed RIFF wave file as floats, immutable once built. Four
    zero samples follow the last frame so that an interpolating reader may look past the end. */
struct Wave
{
    std::vector<float> samples;
    std::int64_t frames = 0;
};

/** Decodes the bytes of a RIFF wave file; empty when they hold no usable "data" chunk, no
    channels or a bit depth other than 8, 16, 24 or 32. Bounds-checked against any input. */
std::shared_ptr<const Wave> decodeWave (const std::vector<std::uint8_t>& bytes);

/** The wave of a file, read at most once per process: results, failures included, stay in a
    process-wide cache. Any thread but the audio thread; loads are serialised. */
std::shared_ptr<const Wave> loadWave (const std::string& path);
} // namespace kelv
