#pragma once

// Channel fixtures shared by the instrument tests: the stored states and files that make the
// built-in instruments sound.

#include "engine/samples/SampleData.h"
#include "instruments/ThreeOscState.h"
#include "instruments/ZevaDezState.h"
#include "instruments/ZezadState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelv::test
{
/** A mono sine sample. */
inline std::shared_ptr<const SampleData> sineSample (double hz, int frames, double rate = 44100.0, float amp = 0.5f)
{
    auto d = std::make_shared<SampleData>();
    d->sampleRate = rate;
    d->left.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        d->left[(size_t) i] = amp * (float) std::sin (2.0 * 3.141592653589793 * hz * i / rate);
    return d;
}

/** The three-oscillator state of a DR state with its first value 13. */
inline std::vector<std::uint8_t> defaultThreeOscState()
{
    std::vector<std::uint8_t> dr (96, 0);
    dr[0] = 13;
    return threeosc::fromDrState (dr, {});
}

/** A plucked-string state: its values as little-endian i32. */
inline std::vector<std::uint8_t> pluckedState (std::initializer_list<std::int32_t> values)
{
    std::vector<std::uint8_t> s;
    for (auto v : values)
        for (int b = 0; b < 4; ++b)
            s.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * b)));
    return s;
}

/** A Zezad state holding the default of every slot. */
inline std::vector<std::uint8_t> defaultZezadState()
{
    std::vector<std::uint8_t> b (400, 0);
    std::memcpy (b.data(), "SSRD", 4);
    b[4] = (std::uint8_t) (388 & 0xff);
    b[5] = (std::uint8_t) (388 >> 8);
    std::memcpy (b.data() + 8, "DrvZ", 4);
    for (int i = 0; i < 96; ++i)
    {
        const float v = zezad::defaultSlotValue (i);
        std::memcpy (b.data() + 12 + 4 * i, &v, 4);
    }
    return b;
}

/** Stores one Zezad slot value. */
inline void setSlot (std::vector<std::uint8_t>& b, int slot, float v) { std::memcpy (b.data() + 12 + 4 * slot, &v, 4); }

/** A Zezad wave file on disk (a saw cycle), removed again at the end. */
struct WaveFile
{
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zezad-wave", ".saw");

    explicit WaveFile (int bytes = 32768, bool poison = false)
    {
        std::vector<float> cycle ((size_t) std::max ((bytes + 3) / 4, 1));
        for (size_t i = 0; i < cycle.size(); ++i)
            cycle[i] = 2.0f * (float) (i % 8192) / 8192.0f - 1.0f;
        if (poison)
            cycle[100] = std::nanf ("");
        file.replaceWithData (cycle.data(), (size_t) bytes);
    }
    ~WaveFile() { file.deleteFile(); }
    std::string path() const { return file.getFullPathName().toStdString(); }
};

/** Appends a little-endian value of the given byte count. */
inline void put (std::vector<std::uint8_t>& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

/** A BMP whose pixel (row from the top, column) is given as {blue, green, red}. */
inline std::vector<std::uint8_t> makeBmp (int w, int h, int bits, std::function<std::array<std::uint8_t, 3> (int, int)> pixel,
                                          bool bottomUp = true, int compression = 0)
{
    const int stride = ((w * bits + 31) / 32) * 4;
    std::vector<std::uint8_t> b { 'B', 'M' };
    put (b, (std::uint32_t) (54 + stride * h), 4);
    put (b, 0, 4);
    put (b, 54, 4);
    put (b, 40, 4);
    put (b, (std::uint32_t) w, 4);
    put (b, (std::uint32_t) (bottomUp ? h : -h), 4);
    put (b, 1, 2);
    put (b, (std::uint32_t) bits, 2);
    put (b, (std::uint32_t) compression, 4);
    put (b, (std::uint32_t) (stride * h), 4);
    put (b, 2835, 4);
    put (b, 2835, 4);
    put (b, 0, 4);
    put (b, 0, 4);
    for (int stored = 0; stored < h; ++stored)
    {
        const int row = bottomUp ? h - 1 - stored : stored;
        std::vector<std::uint8_t> line ((size_t) stride, 0);
        for (int x = 0; x < w; ++x)
        {
            const auto p = pixel (row, x);
            std::copy (p.begin(), p.begin() + std::min (3, bits / 8), line.begin() + x * bits / 8);
        }
        b.insert (b.end(), line.begin(), line.end());
    }
    return b;
}

/** A ZevaDez state with its picture. */
inline std::vector<std::uint8_t> makeState (const std::vector<std::uint8_t>& bmp, std::array<std::int32_t, 15> params, int version = 0)
{
    std::vector<std::uint8_t> s;
    put (s, (std::uint32_t) version, 4);
    for (auto p : params)
        put (s, (std::uint32_t) p, 4);
    if (version == 1)
    {
        const auto block = zevadez::defaultBlock();
        s.insert (s.end(), block.begin(), block.end());
    }
    put (s, (std::uint32_t) bmp.size(), 4);
    s.insert (s.end(), bmp.begin(), bmp.end());
    return s;
}

/** ZevaDez parameters with the frequency, length and scale given. */
inline std::array<std::int32_t, 15> params (int frequency, int length, int scale)
{
    std::array<std::int32_t, 15> p {};
    p[0] = frequency;
    p[1] = length;
    p[2] = scale;
    return p;
}
} // namespace kelv::test
