#pragma once

// A DizaVuzu data folder written for the tests: a "sounddata" wave table of sine periods of 1024
// samples and a noise sample, and states built field by field.

#include "instruments/drgen/dizavuzu/DizaVuzuState.h"
#include "tests/instruments/drgen/DrGenTestHelpers.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kelv::drgentest
{
/** The bytes of a 16-bit mono RIFF wave. */
inline std::vector<std::uint8_t> mono16Wave (const std::vector<float>& samples)
{
    std::vector<std::uint8_t> b { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
    putWord (b, 16);
    putWord (b, 1 | (1u << 16));
    putWord (b, 44100);
    putWord (b, 88200);
    putWord (b, 2 | (16u << 16));
    b.insert (b.end(), { 'd', 'a', 't', 'a' });
    putWord (b, (std::uint32_t) samples.size() * 2);
    for (float x : samples)
    {
        const auto v = (std::int16_t) std::lround (std::clamp (x, -1.0f, 1.0f) * 32767.0f);
        b.push_back ((std::uint8_t) (v & 0xff));
        b.push_back ((std::uint8_t) ((std::uint16_t) v >> 8));
    }
    return b;
}

/** A data folder with "sounddata" (four sine periods of 1024 samples) and "Noise Samples/hiss.wav". */
struct DizaVuzuFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dizavuzu-data", "");

    DizaVuzuFolder()
    {
        dir.getChildFile ("Noise Samples").createDirectory();
        std::vector<float> table (4096);
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = (float) std::sin (2.0 * 3.141592653589793 * (double) i / 1024.0);
        write ("sounddata", mono16Wave (table));
        std::vector<float> hiss (44100);
        std::uint32_t seed = 5;
        for (auto& x : hiss)
            x = (float) ((seed = seed * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f;
        write ("Noise Samples/hiss.wav", mono16Wave (hiss));
    }
    ~DizaVuzuFolder() { dir.deleteRecursively(); }

    void write (const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        dir.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
    }
    std::string path() const { return dir.getFullPathName().toStdString(); }
};

/** One folder for the whole test program (its waves stay in the process-wide cache anyway). */
inline const DizaVuzuFolder& dizaVuzuFolder()
{
    static const DizaVuzuFolder folder;
    return folder;
}

/** A plain tone: both oscillators at 64 Hz, no sweep, click or noise, a one-second decay. */
inline std::array<float, 23> dizaVuzuTone()
{
    std::array<float, 23> p {};
    p[0] = 0.5f;  // output x1
    p[1] = 0.5f;  // internal rate x1
    p[2] = 1.0f;  // one-second decay
    p[6] = 0.5f;  // 64 Hz
    p[9] = 0.5f;  // oscillator 2 at oscillator 1's pitch
    p[10] = 0.5f;
    p[11] = 0.5f;
    p[19] = 0.5f; // noise and oscillators start together
    p[20] = 0.5f;
    return p;
}

inline std::vector<std::uint8_t> dizaVuzuTestState (const std::array<float, 23>& params, const std::string& noisePath = {},
                                                    const char* tag = "1kiK", size_t size = 1384)
{
    std::vector<std::uint8_t> s (size, 0);
    std::memcpy (s.data(), "SSRD", 4);
    std::memcpy (s.data() + 8, tag, 4);
    std::memcpy (s.data() + 268, noisePath.data(), std::min<size_t> (noisePath.size(), 1024));
    for (size_t i = 0; i < 23; ++i)
        storeFloat (s, 1292 + 4 * i, params[i]);
    return s;
}
} // namespace kelv::drgentest
