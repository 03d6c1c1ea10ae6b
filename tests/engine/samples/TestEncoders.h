#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kelv::test
{
/** A 128 kbit/s MP3 made with LAME (empty when LAME is not linked); optionally with its
    Info header frame filled in. */
juce::MemoryBlock encodeMp3 (const std::vector<std::vector<float>>& channels, int rate, bool withInfoFrame = false);
/** A 16-bit WavPack file made with the library's encoder. */
std::vector<char> encodeWavPack (const std::vector<std::vector<float>>& channels, int rate);
} // namespace kelv::test
