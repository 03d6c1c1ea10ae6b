#include "instruments/WavPackReader.h"
#include "tests/engine/samples/TestEncoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
std::vector<std::uint8_t> asBytes (const std::vector<char>& c)
{
    return { c.begin(), c.end() };
}

std::int32_t floatBits (float f)
{
    std::int32_t v;
    std::memcpy (&v, &f, 4);
    return v;
}

TEST (WavPackReader, RefusalsLeaveTheOutputAlone)
{
    auto good = asBytes (test::encodeWavPackRaw ({ 1, 2, 3, 4 }, 1, 22050, false));
    DecodedAudio out;
    out.sampleRate = 1.0;
    out.channels = { { 9.0f } };
    EXPECT_FALSE (readWavPack (good.data(), 31, out));
    auto bad = good;
    bad[3] = 'x';
    EXPECT_FALSE (readWavPack (bad.data(), bad.size(), out));
    EXPECT_FALSE (readWavPack (nullptr, 100, out));
    EXPECT_EQ (out.sampleRate, 1.0);
    EXPECT_EQ (out.channels, (std::vector<std::vector<float>> { { 9.0f } }));

    const auto three = asBytes (test::encodeWavPackRaw (std::vector<std::int32_t> (300, 5), 3, 32000, false));
    EXPECT_FALSE (readWavPack (three.data(), three.size(), out));
    EXPECT_EQ (out.sampleRate, 32000.0); // the rate is taken as soon as the file opens
}

TEST (WavPackReader, IntegerAndFloatValues)
{
    const auto ints = asBytes (test::encodeWavPackRaw ({ 16384, -32768, 0, 32767 }, 2, 48000, false));
    DecodedAudio out;
    ASSERT_TRUE (readWavPack (ints.data(), ints.size(), out));
    EXPECT_EQ (out.sampleRate, 48000.0);
    ASSERT_EQ (out.channels.size(), 2u);
    EXPECT_EQ (out.channels[0], (std::vector<float> { 0.5f, 0.0f }));
    EXPECT_EQ (out.channels[1][0], -1.0f);

    const auto floats = asBytes (test::encodeWavPackRaw ({ floatBits (0.25f), floatBits (NAN), floatBits (-0.75f) }, 1, 44100, true));
    ASSERT_TRUE (readWavPack (floats.data(), floats.size(), out));
    EXPECT_EQ (out.channels, (std::vector<std::vector<float>> { { 0.25f, 0.0f, -0.75f } }));
}

TEST (WavPackReader, DamagedFilesGiveWhatDecodedAndNeverCrash)
{
    std::vector<std::int32_t> ramp (40000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (std::int32_t) ((i * 37) % 65536) - 32768;
    const auto whole = asBytes (test::encodeWavPackRaw (ramp, 1, 44100, false));
    DecodedAudio out;
    ASSERT_TRUE (readWavPack (whole.data(), whole.size(), out));
    EXPECT_EQ (out.channels[0].size(), ramp.size());

    // Cut at a later block: fewer frames than the header claims, all channels of one length.
    const auto cut = std::vector<std::uint8_t> (whole.begin(), whole.begin() + (std::ptrdiff_t) (whole.size() * 3 / 4));
    DecodedAudio part;
    if (readWavPack (cut.data(), cut.size(), part))
    {
        EXPECT_GT (part.channels[0].size(), 0u);
        EXPECT_LT (part.channels[0].size(), ramp.size());
        for (size_t i = 0; i < part.channels[0].size(); i += 997)
            EXPECT_EQ (part.channels[0][i], (float) ramp[i] / 32768.0f);
    }

    std::mt19937 rng (3);
    for (int i = 0; i < 400; ++i)
    {
        auto bytes = std::vector<std::uint8_t> (whole.begin(), whole.begin() + (std::ptrdiff_t) (rng() % whole.size()));
        for (int k = 0; k < 6 && bytes.size() > 4; ++k)
            bytes[4 + rng() % (bytes.size() - 4)] = (std::uint8_t) rng();
        DecodedAudio any;
        if (readWavPack (bytes.data(), bytes.size(), any))
            for (const auto& c : any.channels)
                EXPECT_EQ (c.size(), any.channels[0].size());
    }
}
} // namespace
} // namespace kelv
