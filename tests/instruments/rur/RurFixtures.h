#pragma once

// Stored RUR states and single-cycle wave files written by the tests themselves.

#include "model/ChannelDef.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kelv::test
{
/** A RUR state of the given version with three wave names and parameter values. */
inline std::vector<std::uint8_t> rurState (const std::map<int, float>& values, const std::string& wave = "Sine", int version = 3,
                                           size_t extra = 0)
{
    const size_t paramAt = version == 4 ? 3608 : 3596;
    std::vector<std::uint8_t> b (paramAt + 848 + extra, 0);
    const std::uint32_t tag = 0x44525353, length = (std::uint32_t) (b.size() - 8), subtype = version == 4 ? 0x53796E34 : 0x53796E33;
    std::memcpy (b.data(), &tag, 4);
    std::memcpy (b.data() + 4, &length, 4);
    std::memcpy (b.data() + 8, &subtype, 4);
    for (size_t i = 0; i < 3; ++i)
        std::memcpy (b.data() + 12 + 512 * i, wave.data(), std::min<size_t> (wave.size(), 511));
    for (auto [index, value] : values)
        std::memcpy (b.data() + paramAt + 4 * (size_t) index, &value, 4);
    return b;
}

/** A plain patch: 0 dB, centred, no transposition, instant attack, full sustain, an open low-pass. */
inline std::map<int, float> rurPlainPatch()
{
    std::map<int, float> p { { 0, 0.75f }, { 1, 0.5f }, { 2, 0.5f }, { 6, 1.0f }, { 7, 0.2f }, { 8, 0.5f }, { 12, 1.0f }, { 44, 0.5f } };
    for (int i = 55; i <= 60; ++i)
        p[i] = 0.5f;
    return p;
}

/** A WAV file of one cycle (mono or stereo, 16-bit PCM, 32-bit float or 24-bit PCM). */
inline std::vector<std::uint8_t> rurWaveFile (const std::vector<float>& left, const std::vector<float>& right = {}, int bits = 16, int format = 1)
{
    const int channels = right.empty() ? 1 : 2;
    const int bytesPer = bits / 8;
    std::vector<std::uint8_t> data;
    for (size_t i = 0; i < left.size(); ++i)
        for (int c = 0; c < channels; ++c)
        {
            const float v = c == 0 ? left[i] : right[i];
            if (format == 3)
            {
                std::uint8_t raw[4];
                std::memcpy (raw, &v, 4);
                data.insert (data.end(), raw, raw + 4);
            }
            else
            {
                const auto q = (std::int32_t) std::lrint (std::clamp (v, -1.0f, 0.99997f) * (float) (1 << (bits - 1)));
                for (int k = 0; k < bytesPer; ++k)
                    data.push_back ((std::uint8_t) ((std::uint32_t) q >> (8 * k)));
            }
        }
    std::vector<std::uint8_t> b;
    const auto put = [&b] (std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k)
            b.push_back ((std::uint8_t) (v >> (8 * k)));
    };
    b.insert (b.end(), { 'R', 'I', 'F', 'F' });
    put ((std::uint32_t) (36 + data.size()), 4);
    b.insert (b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put (16, 4);
    put ((std::uint32_t) format, 2);
    put ((std::uint32_t) channels, 2);
    put (44100, 4);
    put ((std::uint32_t) (44100 * channels * bytesPer), 4);
    put ((std::uint32_t) (channels * bytesPer), 2);
    put ((std::uint32_t) bits, 2);
    b.insert (b.end(), { 'd', 'a', 't', 'a' });
    put ((std::uint32_t) data.size(), 4);
    b.insert (b.end(), data.begin(), data.end());
    return b;
}

inline std::vector<float> rurSineCycle (int n = 256, float amp = 1.0f)
{
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = amp * (float) std::sin (2.0 * 3.141592653589793 * i / n);
    return s;
}

/** A folder of wave files that lives as long as the test program: "Sine" and "Saw". */
struct RurWaveFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("rur-waves", "");

    RurWaveFolder()
    {
        folder.createDirectory();
        write ("Sine", rurWaveFile (rurSineCycle()));
        std::vector<float> saw (256);
        for (int i = 0; i < 256; ++i)
            saw[(size_t) i] = 1.0f - 2.0f * (float) i / 256.0f;
        write ("Saw", rurWaveFile (saw));
    }
    ~RurWaveFolder() { folder.deleteRecursively(); }
    void write (const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        folder.getChildFile (name + ".wav").replaceWithData (bytes.data(), bytes.size());
    }
    std::string path() const { return folder.getFullPathName().toStdString(); }

    static const RurWaveFolder& shared()
    {
        static const RurWaveFolder f;
        return f;
    }
};

inline ChannelDef rurChannel (const std::map<int, float>& values, const std::string& wave = "Sine")
{
    ChannelDef c;
    c.instrument = 16;
    c.pluginState = rurState (values, wave);
    c.sample = RurWaveFolder::shared().path();
    return c;
}
} // namespace kelv::test
