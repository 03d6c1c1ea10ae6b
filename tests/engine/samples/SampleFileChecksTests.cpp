#include "engine/samples/AudioFormats.h"
#include "engine/samples/PcmCache.h"
#include "engine/samples/SampleData.h"
#include "engine/samples/SampleFileChecks.h"
#include "tests/engine/samples/SampleTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace kelv;

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct Formats
{
    juce::AudioFormatManager manager;
    Formats() { registerAudioFormats (manager); }
};

Bytes encoded (juce::AudioFormat& format, const juce::String& name, const std::vector<std::vector<float>>& channels, double rate)
{
    const auto file = test::scratchFolder ("checks-src").getChildFile (name);
    EXPECT_TRUE (test::writeAudio (format, file, channels, rate, 16));
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize());
}

void putLe32 (Bytes& b, size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + (size_t) k] = (std::uint8_t) (v >> (8 * k));
}

void append (Bytes& b, const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        b.push_back ((std::uint8_t) text[i]);
}

juce::File saved (const Bytes& bytes, const juce::String& name)
{
    const auto file = test::scratchFolder ("checks").getChildFile (name);
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

/** A 16-bit stereo WAV at 8 kHz, written by hand: the 44-byte canonical header, then the data
    chunk of `frames` frames of a 440 Hz sine on both channels. */
Bytes plainWav (int frames)
{
    Bytes b;
    auto le = [&] (std::uint32_t v, int count)
    {
        for (int k = 0; k < count; ++k)
            b.push_back ((std::uint8_t) (v >> (8 * k)));
    };
    auto u32 = [&] (std::uint32_t v) { le (v, 4); };
    auto u16 = [&] (std::uint16_t v) { le (v, 2); };
    append (b, "RIFF", 4);
    u32 (36 + 4 * (std::uint32_t) frames);
    append (b, "WAVEfmt ", 8);
    u32 (16);
    u16 (1);
    u16 (2);
    u32 (8000);
    u32 (32000);
    u16 (4);
    u16 (16);
    append (b, "data", 4);
    u32 (4 * (std::uint32_t) frames);
    const auto wave = test::sine (440, 8000, frames);
    for (const float x : wave)
        for (int c = 0; c < 2; ++c)
            u16 ((std::uint16_t) (std::int16_t) std::lround (x * 32767.0f));
    return b;
}

/** The total-frames field of a FLAC stream's STREAMINFO (36 bits from byte 21). */
void setFlacTotal (Bytes& flac, std::uint64_t total)
{
    ASSERT_EQ (std::memcmp (flac.data(), "fLaC", 4), 0);
    ASSERT_EQ (flac[4] & 0x7F, 0); // STREAMINFO first
    flac[21] = (std::uint8_t) ((flac[21] & 0xF0) | ((total >> 32) & 0x0F));
    for (int k = 0; k < 4; ++k)
        flac[22 + (size_t) k] = (std::uint8_t) (total >> (24 - 8 * k));
}

juce::File cacheFileFor (juce::AudioFormatManager& formats, const juce::File& file)
{
    auto reader = openSampleReader (formats, file);
    return reader == nullptr ? juce::File() : sampleCacheFolder().getChildFile (cacheKeyHash (pcmCacheKey (file, *reader)) + ".L.pcm");
}
} // namespace

TEST (SampleFileChecks, WavCutInsideAnAdtlListStillOpens)
{
    // JUCE's walk of a label list trusts the list's length: cut inside it, the walk never ended,
    // and a project playing the file never finished rendering.
    auto bytes = plainWav (100);
    append (bytes, "LIST", 4);
    const Bytes listHead { 50, 0, 0, 0, 'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 20, 0, 0, 0, 1, 0, 0, 0, 'c', 'u' };
    bytes.insert (bytes.end(), listHead.begin(), listHead.end());
    putLe32 (bytes, 4, (std::uint32_t) bytes.size() - 8 + 28); // the RIFF size counts the missing bytes too
    const auto file = saved (bytes, "cut-list.wav");

    juce::FileInputStream in (file);
    const auto check = checkSampleHeader (in);
    EXPECT_TRUE (check.usable);
    ASSERT_EQ (check.repairs.size(), 1u);
    EXPECT_EQ (check.repairs[0].offset, 44 + 400); // the list, renamed so JUCE skips it

    Formats f;
    const auto s = decodeSampleFile (f.manager, file.getFullPathName());
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->frames(), 100);
    EXPECT_NEAR (s->left[10], test::sine (440, 8000, 100)[10], 1.0e-4);
}

TEST (SampleFileChecks, LengthsFromHeadersAreBoundByTheFile)
{
    Formats f;
    // 444 bytes whose data chunk claims 4 GB: 100 frames are there, and that is the length.
    auto wav = plainWav (100);
    ASSERT_EQ (wav.size(), 444u);
    putLe32 (wav, 40, 0xFFFFFFF0u);
    const auto wavFile = saved (wav, "claims-4gb.wav");

    juce::AiffAudioFormat aiffFormat;
    auto aiff = encoded (aiffFormat, "s.aiff", { test::sine (440, 8000, 100) }, 8000);
    const auto ssnd = (size_t) (std::search (aiff.begin(), aiff.end(), "SSND", "SSND" + 4) - aiff.begin());
    ASSERT_LT (ssnd, aiff.size());
    for (int k = 0; k < 4; ++k)
        aiff[ssnd + 4 + (size_t) k] = 0x7F; // big-endian size: about 2 GB
    const auto aiffFile = saved (aiff, "claims-2gb.aiff");

    for (const auto& file : { wavFile, aiffFile })
    {
        SCOPED_TRACE (file.getFileName());
        const auto s = decodeSampleFile (f.manager, file.getFullPathName());
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->frames(), 100);
        EXPECT_FALSE (s->isMapped());
        EXPECT_FALSE (cacheFileFor (f.manager, file).exists());
    }
}

TEST (SampleFileChecks, FlacClaimingBillionsOfFramesCachesOnlyWhatItHolds)
{
    // A header that claims far more than the file holds sends it to the decoded-sample cache;
    // the cache then holds the frames that really decoded, not gigabytes of silence.
    Formats f;
    juce::FlacAudioFormat flac;
    const int frames = 8000 * 3;
    auto bytes = encoded (flac, "s.flac", { test::sine (440, 8000, frames), test::sine (220, 8000, frames) }, 8000);

    for (const std::uint64_t claim : { (std::uint64_t) 4000000000ull, (std::uint64_t) 0 })
    {
        SCOPED_TRACE (claim);
        setFlacTotal (bytes, claim);
        const auto file = saved (bytes, "claims.flac");
        auto reader = openSampleReader (f.manager, file);
        ASSERT_NE (reader, nullptr);
        EXPECT_LE (reader->lengthInSamples, FlacDecoderFormat::maxFramesIn (file.getSize()));
        EXPECT_GT (reader->lengthInSamples, 30 * 8000); // believed as far as the file size allows
        reader.reset();

        const auto s = loadSample (f.manager, file.getFullPathName());
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->frames(), frames);
        ASSERT_TRUE (s->isMapped());
        EXPECT_NEAR (s->mappedLeft[frames - 100], test::sine (440, 8000, frames)[(size_t) frames - 100], 1.0e-3);
        EXPECT_EQ (cacheFileFor (f.manager, file).getSize(), 32 + 4 * frames);
        invalidateSample (f.manager, file.getFullPathName());
    }

    // Told the truth, the reader keeps it.
    setFlacTotal (bytes, (std::uint64_t) frames);
    const auto honest = saved (bytes, "honest.flac");
    auto reader = openSampleReader (f.manager, honest);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, frames);

    // Reads anywhere, in any order, seek to the right frames.
    const auto wave = test::sine (440, 8000, frames);
    for (const int start : { 10000, 123, 20000 - 7, 0, frames - 50 })
    {
        juce::AudioBuffer<float> part (2, 50);
        reader->read (&part, 0, 50, start, true, true);
        for (int i = 0; i < 50; i += 7)
            EXPECT_NEAR (part.getSample (0, i), wave[(size_t) (start + i)], 1.0e-3) << start + i;
    }
    const auto s = decodeSampleFile (f.manager, honest.getFullPathName());
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->frames(), frames);
}

TEST (SampleFileChecks, RandomAndTruncatedFilesOfEachFormat)
{
    // Whatever the bytes, opening ends, and a length never passes what the file can hold.
    Formats f;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto left = test::sine (440, 8000, 600), right = test::sine (660, 8000, 600);
    auto wavWithLabels = encoded (wav, "l.wav", { left, right }, 8000);
    const Bytes labels { 'L', 'I', 'S', 'T', 26, 0, 0, 0, 'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 14, 0, 0, 0, 1, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0xFF, 0, 0 };
    wavWithLabels.insert (wavWithLabels.end(), labels.begin(), labels.end());
    putLe32 (wavWithLabels, 4, (std::uint32_t) wavWithLabels.size() - 8);

    struct Seed
    {
        const char* extension;
        Bytes bytes;
        int bytesPerFrame; // 0: compressed
    };
    const Seed seeds[] = {
        { "wav", wavWithLabels, 4 },
        { "aiff", encoded (aiff, "r.aiff", { left, right }, 8000), 4 },
        { "flac", encoded (flac, "r.flac", { left, right }, 8000), 0 },
    };
    std::mt19937 rng (5);
    for (const auto& seed : seeds)
    {
        for (int round = 0; round < 150; ++round)
        {
            auto bytes = seed.bytes;
            if (round % 3 == 0)
                bytes.resize (rng() % bytes.size());
            else
                for (int k = 0; k < 1 + round % 8; ++k)
                    bytes[rng() % bytes.size()] = (std::uint8_t) rng();
            const auto file = saved (bytes, juce::String ("fuzz.") + seed.extension);
            const auto bound = seed.bytesPerFrame > 0 ? (juce::int64) bytes.size() / seed.bytesPerFrame : FlacDecoderFormat::maxFramesIn ((juce::int64) bytes.size());
            if (auto reader = openSampleReader (f.manager, file))
            {
                EXPECT_LE (reader->lengthInSamples, bound) << seed.extension << " round " << round;
            }
            if (auto s = decodeSampleFile (f.manager, file.getFullPathName()))
            {
                EXPECT_GT (s->frames(), 0);
                EXPECT_LE (s->frames(), bound) << seed.extension << " round " << round;
            }
        }
    }
}
