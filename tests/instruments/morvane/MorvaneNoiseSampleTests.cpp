// Noise samples of the additive morphing generator: the wave reader, the shared cache, and
// random or truncated files.
#include "instruments/morvane/MorvaneNoiseSample.h"
#include "MorvaneFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
namespace
{
using namespace morvanetest;
using morvane::decodeNoiseSample;

std::vector<float> ramp (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (i % 100) / 200.0f - 0.25f;
    return x;
}

TEST (MorvaneNoiseSample, ReadsSixteenBitAndFloatFilesWithTheirLoops)
{
    const auto mono = decodeNoiseSample (waveBytes (1, 1, 16, 22050, pcm16 (ramp (1000)), -1));
    ASSERT_NE (mono, nullptr);
    EXPECT_EQ (mono->channels, 1);
    EXPECT_EQ (mono->frames, 1000);
    ASSERT_EQ (mono->data[0].size(), 1004u);
    for (size_t i = 1000; i < 1004; ++i)
        EXPECT_EQ (mono->data[0][i], 0.0f);
    EXPECT_NEAR (mono->data[0][150], 0.0, 1.0 / 32768.0);
    EXPECT_EQ (mono->loopStart, 0);
    EXPECT_EQ (mono->loopEnd, 1000);
    EXPECT_EQ (mono->sampleRate, 22050.0);
    EXPECT_TRUE (mono->data[1].empty());

    std::vector<std::uint8_t> floats;
    for (float v : { 0.5f, -0.25f, 0.125f, 1.5f })
    {
        std::uint32_t b;
        std::memcpy (&b, &v, 4);
        for (int i = 0; i < 4; ++i)
            floats.push_back ((std::uint8_t) (b >> (8 * i)));
    }
    const auto stereo = decodeNoiseSample (waveBytes (3, 2, 32, 48000, floats, 1, 1, 2));
    ASSERT_NE (stereo, nullptr);
    EXPECT_EQ (stereo->frames, 2);
    EXPECT_EQ (stereo->data[0][1], 0.125f);
    EXPECT_EQ (stereo->data[1][1], 1.5f) << "float samples as stored";
    EXPECT_EQ (stereo->loopStart, 1);
    EXPECT_EQ (stereo->loopEnd, 2);

    const auto noLoops = decodeNoiseSample (waveBytes (1, 1, 16, 44100, pcm16 (ramp (10)), 0, 3, 7));
    ASSERT_NE (noLoops, nullptr);
    EXPECT_EQ (noLoops->loopEnd, 10) << "a sampler chunk with no loops";
}

TEST (MorvaneNoiseSample, RefusesWhatItCannotPlay)
{
    EXPECT_EQ (decodeNoiseSample (waveBytes (1, 2, 24, 44100, std::vector<std::uint8_t> (60, 1))), nullptr) << "24-bit PCM";
    EXPECT_EQ (decodeNoiseSample (waveBytes (1, 3, 16, 44100, std::vector<std::uint8_t> (60, 1))), nullptr) << "three channels";
    EXPECT_EQ (decodeNoiseSample (waveBytes (1, 2, 16, 44100, { 1, 2, 3 })), nullptr) << "less than one frame";
    EXPECT_EQ (decodeNoiseSample (std::vector<std::uint8_t> (20, 0)), nullptr);
    auto noData = waveBytes (1, 1, 16, 44100, {});
    noData.resize (noData.size() - 8);
    EXPECT_EQ (decodeNoiseSample (noData), nullptr);
}

TEST (MorvaneNoiseSample, OneReadPerPathAndFailuresAreRemembered)
{
    const ScratchFile file (waveBytes (1, 1, 16, 44100, pcm16 (ramp (500))));
    auto path = file.path();
    const auto first = loadNoiseSample (path);
    ASSERT_NE (first, nullptr);
    file.file.deleteFile();
    auto again = file.path();
    EXPECT_EQ (loadNoiseSample (again), first) << "the same shared sample, without reading the file";

    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("morvane-late", ".wav");
    auto late = missing.getFullPathName().toStdString();
    EXPECT_EQ (loadNoiseSample (late), nullptr);
    const auto bytes = waveBytes (1, 1, 16, 44100, pcm16 (ramp (500)));
    missing.replaceWithData (bytes.data(), bytes.size());
    auto lateAgain = missing.getFullPathName().toStdString();
    EXPECT_EQ (loadNoiseSample (lateAgain), nullptr) << "a path that failed keeps failing for the run";
    missing.deleteFile();

    std::string none;
    EXPECT_EQ (loadNoiseSample (none), nullptr);
}

TEST (MorvaneNoiseSample, BackslashPathsAreRetriedWithSlashes)
{
    const ScratchFile file (waveBytes (1, 1, 16, 44100, pcm16 (ramp (300))));
    auto path = file.path();
    std::replace (path.begin(), path.end(), '/', '\\');
    const auto asPassed = path;
    const auto sample = loadNoiseSample (path);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (path, file.path()) << "the caller's string is changed in place";
    auto sameKey = asPassed;
    EXPECT_EQ (loadNoiseSample (sameKey), sample) << "cached under the path as it was passed";
    EXPECT_EQ (sameKey, asPassed) << "a cache hit does not touch the string";
}

TEST (MorvaneNoiseSample, RandomAndTruncatedFilesNeverReadPastTheEnd)
{
    const auto good = waveBytes (1, 2, 16, 44100, pcm16 (ramp (400)), 1, 10, 300);
    std::mt19937 random (103);
    for (size_t cut = 0; cut <= good.size(); ++cut)
        (void) decodeNoiseSample (std::vector<std::uint8_t> (good.begin(), good.begin() + (std::ptrdiff_t) cut));
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = good;
        for (int f = 0; f < 1 + (int) (random() % 6); ++f)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        if (round % 4 == 0)
        {
            const std::uint32_t huge = 0xfffffff0u - (std::uint32_t) (random() % 16);
            std::memcpy (bytes.data() + 16 + 4 * (random() % 8), &huge, 4);
        }
        if (const auto s = decodeNoiseSample (bytes))
        {
            EXPECT_GE (s->frames, 1);
            EXPECT_EQ (s->data[0].size(), (size_t) s->frames + 4);
        }
    }
}
} // namespace
} // namespace kelv
