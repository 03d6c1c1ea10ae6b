#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace kelv::test
{
/** A 128 kbit/s MP3 made with LAME (empty when LAME is not linked); optionally with its
    Info header frame filled in. */
juce::MemoryBlock encodeMp3 (const std::vector<std::vector<float>>& channels, int rate, bool withInfoFrame = false);
/** A 16-bit WavPack file made with the library's encoder. */
std::vector<char> encodeWavPack (const std::vector<std::vector<float>>& channels, int rate);
/** A WavPack file of interleaved raw values: 16-bit integers, or 32-bit floats given by their
    bits when isFloat is set. */
std::vector<char> encodeWavPackRaw (const std::vector<std::int32_t>& interleaved, int channels, int rate, bool isFloat);
} // namespace kelv::test
