#include "io/export/WavChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;

namespace
{
std::uint32_t u32 (const std::vector<std::uint8_t>& b, size_t at)
{
    return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16) | ((std::uint32_t) b[at + 3] << 24);
}
std::uint16_t u16 (const std::vector<std::uint8_t>& b, size_t at) { return (std::uint16_t) (b[at] | (b[at + 1] << 8)); }

/** Offset of the payload of the first chunk with that identifier, or npos. */
size_t find (const std::vector<std::uint8_t>& b, const char* id)
{
    for (size_t at = 0; at + 8 <= b.size();)
    {
        const auto size = u32 (b, at + 4);
        if (std::memcmp (b.data() + at, id, 4) == 0)
            return at + 8;
        at += 8 + size + (size & 1);
    }
    return std::string::npos;
}

juce::File writeWav (const juce::File& file, int frames, int extraByte)
{
    file.deleteFile();
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, frames);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    if (extraByte != 0)
    {
        juce::FileOutputStream out (file);
        out.writeByte (1);
    }
    return file;
}
} // namespace

TEST (WavChunks, LoopAndTempoBytes)
{
    WavChunkInfo info;
    info.loop = true;
    info.tempo = true;
    info.lengthSamples = 4 * 44100;
    info.bpm = 120.0f;
    info.beatsPerBar = 3;
    const auto bytes = buildWavChunks (info, 44100.0, 4 * 44100);
    const auto smpl = find (bytes, "smpl");
    ASSERT_EQ (smpl, 8u);
    EXPECT_EQ (u32 (bytes, 4), 60u);
    EXPECT_EQ (u32 (bytes, smpl + 8), 22676u);
    EXPECT_EQ (u32 (bytes, smpl + 12), 60u);
    EXPECT_EQ (u32 (bytes, smpl + 36), 0x20000u);
    EXPECT_EQ (u32 (bytes, smpl + 40), 0x400u);
    EXPECT_EQ (u32 (bytes, smpl + 48), (std::uint32_t) (4 * 44100 - 1));
    const auto acid = find (bytes, "acid");
    ASSERT_NE (acid, std::string::npos);
    EXPECT_EQ (u32 (bytes, acid), 4u);
    EXPECT_EQ (u32 (bytes, acid + 12), 8u); // beats in four seconds at 120 BPM
    EXPECT_EQ (u16 (bytes, acid + 16), 3);
    EXPECT_EQ (u16 (bytes, acid + 18), 4);
    float bpm = 0.0f;
    std::memcpy (&bpm, bytes.data() + acid + 20, 4);
    EXPECT_EQ (bpm, 120.0f);
    EXPECT_EQ (find (bytes, "cue "), std::string::npos);
    EXPECT_TRUE (buildWavChunks (WavChunkInfo {}, 44100.0, 10).empty());
}

TEST (WavChunks, MarkersBecomeCuePointsWithLabels)
{
    WavChunkInfo info;
    info.markers = { { 0, "Intro" }, { 100, "" }, { 200, "Drop" } };
    auto bytes = buildWavChunks (info, 44100.0, 1000);
    const auto cue = find (bytes, "cue ");
    ASSERT_NE (cue, std::string::npos);
    EXPECT_EQ (u32 (bytes, cue), 3u);
    EXPECT_EQ (u32 (bytes, cue + 4 + 24), 65537u);
    EXPECT_EQ (u32 (bytes, cue + 4 + 24 + 4), 100u);
    const auto list = find (bytes, "LIST");
    ASSERT_NE (list, std::string::npos);
    const std::string listText (bytes.begin() + (std::ptrdiff_t) list, bytes.begin() + (std::ptrdiff_t) list + 80);
    EXPECT_NE (listText.find ("Marker 1"), std::string::npos);
    const auto tlst = find (bytes, "tlst");
    ASSERT_NE (tlst, std::string::npos);
    EXPECT_EQ (u32 (bytes, tlst + 4 + 4), 65535u);
    EXPECT_EQ (bytes[tlst + 4 + 2 * 24 + 13], 62);

    info.markers.resize (126);
    bytes = buildWavChunks (info, 44100.0, 1000);
    EXPECT_NE (find (bytes, "LIST"), std::string::npos);
    EXPECT_EQ (find (bytes, "tlst"), std::string::npos);
}

TEST (WavChunks, MarkersComeFromPlainMarkersInsideTheRange)
{
    Song s;
    s.bpm = 120.0;
    Pattern p;
    s.patterns.push_back (p);
    Clip c;
    c.length = 4 * s.barTicks();
    s.playlist.push_back (c);
    s.mode = 1;
    auto& markers = s.editMarkers();
    markers.push_back ({ 1920, "Half", 0, 4, 0 });
    markers.push_back ({ 960, "Jump", 0, 4, 2 });
    markers.push_back ({ 3840, "Sig", 3, 4, 0 });
    markers.push_back ({ 4 * 3840, "End", 0, 4, 0 });

    exportopts::Options o;
    auto info = buildWavChunkInfo (s, o, 44100.0);
    ASSERT_EQ (info.markers.size(), 1u);
    EXPECT_EQ (info.markers[0].name, "Half");
    EXPECT_EQ (info.markers[0].position, 44100); // one second at 120 BPM
    EXPECT_EQ (info.lengthSamples, 8 * 44100);

    s.loopStart = 1920;
    s.loopEnd = 3840;
    o.range = 2;
    info = buildWavChunkInfo (s, o, 44100.0);
    ASSERT_EQ (info.markers.size(), 1u);
    EXPECT_EQ (info.markers[0].position, 0);
    o.playlistMarkers = false;
    EXPECT_TRUE (buildWavChunkInfo (s, o, 44100.0).markers.empty());
}

TEST (WavChunks, AppendingKeepsTheFileReadableAndCountsThePad)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wav-chunks-test");
    dir.createDirectory();
    for (const int odd : { 0, 1 })
    {
        const auto file = writeWav (dir.getChildFile ("a.wav"), 1001, odd);
        EXPECT_EQ (wavFrameCount (file), 1001);
        const auto before = file.getSize();
        WavChunkInfo info;
        info.loop = true;
        info.lengthSamples = 1001;
        ASSERT_TRUE (addWavChunks (file, info, 44100.0));
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const std::vector<std::uint8_t> bytes ((const std::uint8_t*) data.getData(), (const std::uint8_t*) data.getData() + data.getSize());
        EXPECT_EQ ((juce::int64) bytes.size(), before + odd + 68);
        EXPECT_EQ (u32 (bytes, 4), (std::uint32_t) bytes.size() - 8);
        EXPECT_EQ (std::memcmp (bytes.data() + before + odd, "smpl", 4), 0);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 1001);
    }

    // Nothing to add leaves even a broken file alone; a file that is not WAV fails.
    const auto text = dir.getChildFile ("b.wav");
    text.replaceWithText ("not a wave");
    EXPECT_TRUE (addWavChunks (text, WavChunkInfo {}, 44100.0));
    WavChunkInfo loop;
    loop.loop = true;
    EXPECT_FALSE (addWavChunks (text, loop, 44100.0));
    EXPECT_EQ (text.loadFileAsString(), "not a wave");
    EXPECT_EQ (wavFrameCount (dir.getChildFile ("missing.wav")), -1);
    dir.deleteRecursively();
}

TEST (WavChunks, RandomAndTruncatedFilesAreReadSafely)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("wav-fuzz", "");
    dir.createDirectory();
    const auto valid = writeWav (dir.getChildFile ("valid.wav"), 300, 0);
    juce::MemoryBlock bytes;
    valid.loadFileAsData (bytes);
    const auto probe = dir.getChildFile ("probe.wav");
    WavChunkInfo info;
    info.loop = true;
    info.markers = { { 5, "Mark" } };

    // Every truncation: the frame count is the written frames or -1, and adding chunks never
    // grows a file it cannot read.
    for (size_t n = 0; n <= bytes.getSize(); n += (n < 64 ? 1 : 37))
    {
        probe.replaceWithData (bytes.getData(), n);
        const auto frames = wavFrameCount (probe);
        EXPECT_TRUE (frames == -1 || (frames >= 0 && frames <= 300)) << n;
        const bool added = addWavChunks (probe, info, 44100.0);
        if (! added)
            EXPECT_EQ (probe.getSize(), (juce::int64) n) << n;
    }

    // Random bytes, and random bytes behind a RIFF/WAVE header.
    juce::Random random (1234);
    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock noise ((size_t) random.nextInt (200), true);
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);
        if (round % 2 == 0 && noise.getSize() >= 12)
        {
            std::memcpy (noise.getData(), "RIFF", 4);
            std::memcpy ((char*) noise.getData() + 8, "WAVE", 4);
        }
        probe.replaceWithData (noise.getData(), noise.getSize());
        const auto frames = wavFrameCount (probe);
        EXPECT_GE (frames, -1);
        const auto before = probe.getSize();
        if (! addWavChunks (probe, info, 44100.0))
            EXPECT_EQ (probe.getSize(), before);
    }
    dir.deleteRecursively();
}
