// The table power function and the wave file loader shared by the re-created DR generators.
#include "instruments/drgen/common/TablePower.h"
#include "instruments/drgen/common/WaveFile.h"
#include "tests/instruments/drgen/DrGenTestHelpers.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelv
{
namespace
{
using drgentest::putWord;

TEST (DrGenTablePower, EdgeCases)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float x, y, expected;
    };
    for (const auto& c : { Case { 2.0f, 0.5f, 1.4142135f }, Case { 10.0f, -1.0f, 0.1f }, Case { 0.0f, 3.0f, 0.0f }, Case { 0.0f, -1.0f, inf },
                           Case { std::nanf (""), 0.0f, 1.0f }, Case { 3.0f, 1.0f, 3.0f }, Case { 2.0f, 200.0f, inf }, Case { 2.0f, -200.0f, 0.0f },
                           Case { -2.0f, 2.0f, 4.0f }, Case { 1.01f, 1000.0f, 20959.2f } })
        if (std::isinf (c.expected))
            EXPECT_EQ (dsp::tablePowf (c.x, c.y), c.expected) << c.x << "^" << c.y;
        else
            EXPECT_NEAR (dsp::tablePowf (c.x, c.y), c.expected, std::abs (c.expected) * 2.0e-5) << c.x << "^" << c.y;
    EXPECT_TRUE (std::isnan (dsp::tablePowf (-8.0f, 1.0f / 3.0f)));
    double out = 5.0;
    EXPECT_FALSE (dsp::tableExp (-104.0, false, out));
    EXPECT_EQ (out, 5.0);
    EXPECT_TRUE (dsp::tableExp (89.0, true, out));
    EXPECT_TRUE (std::isinf (out));
}

TEST (DrGenTablePower, AgreesWithThePowerFunctionOverItsRange)
{
    double worst = 0.0;
    for (float x = 0.001f; x < 5000.0f; x *= 1.0137f)
        for (float y : { -3.7f, -1.0f, -0.125f, 0.1f, 0.5f, 2.0f, 4.0f, 7.3f })
        {
            const double exact = std::pow ((double) x, (double) y);
            if (exact > 1.0e30 || exact < 1.0e-30)
                continue;
            worst = std::max (worst, std::abs (dsp::tablePowf (x, y) - exact) / exact);
        }
    EXPECT_LT (worst, 2.0e-7);
}

/** The bytes of a RIFF wave: a format chunk, optional chunks before the data, then the data. */
std::vector<std::uint8_t> waveBytes (int format, int channels, int bits, const std::vector<std::uint8_t>& data,
                                     const std::vector<std::uint8_t>& extraChunk = {}, std::uint32_t declaredData = 0)
{
    std::vector<std::uint8_t> b { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
    putWord (b, 16);
    putWord (b, (std::uint32_t) format | ((std::uint32_t) channels << 16));
    putWord (b, 44100);
    putWord (b, 44100u * (std::uint32_t) (channels * bits / 8));
    putWord (b, (std::uint32_t) (channels * bits / 8) | ((std::uint32_t) bits << 16));
    if (! extraChunk.empty())
    {
        b.insert (b.end(), { 'j', 'u', 'n', 'k' });
        putWord (b, (std::uint32_t) extraChunk.size());
        b.insert (b.end(), extraChunk.begin(), extraChunk.end());
        if (extraChunk.size() % 2 == 1)
            b.push_back (0);
    }
    b.insert (b.end(), { 'd', 'a', 't', 'a' });
    putWord (b, declaredData != 0 ? declaredData : (std::uint32_t) data.size());
    b.insert (b.end(), data.begin(), data.end());
    return b;
}

TEST (DrGenWaveFile, DecodesEachDepthFromTheFirstChannel)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<float> expected;
    };
    float f = 0.25f;
    std::vector<std::uint8_t> floatData (4);
    std::memcpy (floatData.data(), &f, 4);
    const std::vector<Case> cases = {
        { "16-bit stereo", waveBytes (1, 2, 16, { 0x00, 0x40, 0xff, 0x7f, 0x00, 0x80, 0x00, 0x00 }), { 0.5f, -1.0f } },
        { "24-bit", waveBytes (1, 1, 24, { 0x00, 0x00, 0x80, 0xff, 0xff, 0x7f }), { -1.0f, 0.99999988f } },
        { "8-bit", waveBytes (1, 1, 8, { 128, 0, 255 }), { 0.003921628f, -1.0f, 1.0f } },
        { "32-bit float", waveBytes (3, 1, 32, floatData), { 0.25f } },
        { "32-bit integer", waveBytes (1, 1, 32, { 0, 0, 0, 0x40 }), { 0.5f } },
        { "odd chunk before data", waveBytes (1, 1, 16, { 0x00, 0x20 }, { 1, 2, 3 }), { 0.25f } },
        { "data declared past the end", waveBytes (1, 1, 16, { 0x00, 0x20, 0x00, 0x10 }, {}, 1000), { 0.25f, 0.125f } },
    };
    for (const auto& c : cases)
    {
        const auto wave = decodeWave (c.bytes);
        ASSERT_NE (wave, nullptr) << c.name;
        ASSERT_EQ (wave->frames, (std::int64_t) c.expected.size()) << c.name;
        ASSERT_EQ (wave->samples.size(), c.expected.size() + 4) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR (wave->samples[i], c.expected[i], 2.0e-7) << c.name << " " << i;
        EXPECT_EQ (wave->samples.back(), 0.0f);
    }
    EXPECT_EQ (decodeWave (waveBytes (1, 0, 16, { 1, 2 })), nullptr);
    EXPECT_EQ (decodeWave (waveBytes (1, 1, 12, { 1, 2 })), nullptr);
    EXPECT_EQ (decodeWave ({ 'R', 'I', 'F', 'F', 0, 0, 0 }), nullptr);
}

TEST (DrGenWaveFile, RandomAndTruncatedBytesNeverReadPastTheEnd)
{
    const auto good = waveBytes (1, 2, 24, std::vector<std::uint8_t> (60, 0x11), { 9 });
    drgentest::FuzzBytes fuzz { 99 };
    for (size_t cut = 0; cut <= good.size(); ++cut)
        (void) decodeWave (std::vector<std::uint8_t> (good.begin(), good.begin() + (long) cut));
    for (int round = 0; round < 2000; ++round)
    {
        auto bytes = good;
        for (int flips = 0; flips < 6; ++flips)
            bytes[fuzz.next() % bytes.size()] = (std::uint8_t) (fuzz.next() >> 24);
        bytes.resize (fuzz.next() % (bytes.size() + 16));
        if (const auto wave = decodeWave (bytes))
        {
            EXPECT_EQ (wave->samples.size(), (size_t) wave->frames + 4);
        }
    }
}

TEST (DrGenWaveFile, EachPathIsReadOnceAndFailuresStayCached)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("drgen-wave", "");
    dir.createDirectory();
    const auto file = dir.getChildFile ("a.wav");
    const auto bytes = waveBytes (1, 1, 16, { 0x00, 0x40 });
    file.replaceWithData (bytes.data(), bytes.size());
    const auto path = file.getFullPathName().toStdString();
    const auto first = loadWave (path);
    ASSERT_NE (first, nullptr);
    file.deleteFile();
    EXPECT_EQ (loadWave (path), first); // not read again

    const auto missing = dir.getChildFile ("b.wav");
    EXPECT_EQ (loadWave (missing.getFullPathName().toStdString()), nullptr);
    missing.replaceWithData (bytes.data(), bytes.size());
    EXPECT_EQ (loadWave (missing.getFullPathName().toStdString()), nullptr); // never retried
    dir.deleteRecursively();
}
} // namespace
} // namespace kelv
