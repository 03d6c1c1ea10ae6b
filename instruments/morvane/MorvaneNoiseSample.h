#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv::morvane
{
/** A short looped wave the additive voices play as their noise source; never changed once read.
    Each filled channel holds `frames` + 4 samples, the last four 0 for the interpolating reader. */
struct NoiseSample
{
    std::array<std::vector<float>, 2> data;
    std::int32_t channels = 1;
    std::int32_t frames = 0;
    std::int32_t loopStart = 0, loopEnd = 0;
    double sampleRate = 44100.0;
};

/** Reads the bytes of a RIFF wave file (16-bit or float, one or two channels); null when they
    hold nothing usable. Bounds-checked against any input. */
std::shared_ptr<NoiseSample> decodeNoiseSample (const std::vector<std::uint8_t>& bytes);
} // namespace kelv::morvane

namespace kelv
{
/** The noise sample of a file, shared by every channel that names the same path and read at most
    once per process run (failures are remembered too). A path that fails to open is retried with
    its backslashes turned into slashes, in the caller's string. Any thread but the audio thread. */
std::shared_ptr<morvane::NoiseSample> loadNoiseSample (std::string& path);
} // namespace kelv
