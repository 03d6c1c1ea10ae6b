#pragma once

// VivuRirer states built field by field, and a wave data file of chosen harmonics.

#include "instruments/drgen/vivurirer/VivuRirerState.h"
#include "tests/instruments/drgen/DrGenTestHelpers.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kelv::drgentest
{
/** A state in the plain container: "SSRD", a preset name, the block size and the values. */
inline std::vector<std::uint8_t> vivuRirerTestState (const std::map<int, float>& values, int count = 43, bool wrapped = false,
                                                     const std::u16string& name = u"Init")
{
    std::vector<std::uint8_t> s;
    putWord (s, 0x44525353);
    putWord (s, 0);
    if (wrapped)
    {
        const char* header = "CcnK\0\0\0\0FPCh";
        s.insert (s.end(), header, header + 12);
        s.resize (68, 0);
    }
    s.resize (s.size() + 20, 0);
    s.push_back ((std::uint8_t) name.size());
    s.push_back (0);
    for (char16_t c : name)
    {
        s.push_back ((std::uint8_t) c);
        s.push_back ((std::uint8_t) (c >> 8));
    }
    putWord (s, 0);
    putWord (s, (std::uint32_t) (4 * count + 4));
    putWord (s, 0);
    const auto& defaults = vivuRirerDefaults();
    for (int i = 0; i < count; ++i)
    {
        float v = values.count (i) ? values.at (i) : defaults[(size_t) i];
        std::uint32_t bits;
        std::memcpy (&bits, &v, 4);
        putWord (s, bits);
    }
    return s;
}

/** A wave data file whose harmonics are given as {number, amplitude}; phases make sines. Each
    has a name of its own: tables stay cached by path for the life of the program. */
struct VivuRirerWaveData
{
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("oscdata-" + juce::Uuid().toString() + ".dat");

    explicit VivuRirerWaveData (const std::map<int, float>& harmonics = { { 1, 1.0f } }, size_t bytes = 8192)
    {
        std::vector<float> values (2048, 0.0f);
        for (auto [n, a] : harmonics)
        {
            values[(size_t) n - 1] = a;
            values[(size_t) (1024 + n - 1)] = -1.5707963f;
        }
        std::vector<std::uint8_t> raw (bytes, 0);
        std::memcpy (raw.data(), values.data(), std::min<size_t> (bytes, 8192));
        file.replaceWithData (raw.data(), raw.size());
    }
    ~VivuRirerWaveData() { file.deleteFile(); }
    std::string path() const { return file.getFullPathName().toStdString(); }
};

/** One sine wave data file for the whole test program (its table stays cached anyway). */
inline const VivuRirerWaveData& vivuRirerSine()
{
    static const VivuRirerWaveData data;
    return data;
}
} // namespace kelv::drgentest
