#include "engine/samples/AudioFormats.h"
#include "engine/samples/SampleData.h"
#include "instruments/WavPackReader.h"
#include "io/codecs/Mp3Decoder.h"
#include "io/codecs/OggVorbisDecoder.h"
#include "tests/engine/samples/SampleTestUtils.h"
#include "tests/engine/samples/TestEncoders.h"
#include "ui/audioedit/WavMarkers.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;

namespace
{
struct Formats
{
    juce::AudioFormatManager manager;
    Formats() { registerAudioFormats (manager); }
};

void expectSine (const SampleData& s, double freq, int channel = 0)
{
    const float* d = s.channelData (channel);
    ASSERT_NE (d, nullptr);
    EXPECT_NEAR (test::zeroCrossingFrequency (d, (int) s.frames(), s.sampleRate), freq, freq * 0.01);
    EXPECT_NEAR (test::rms (d + s.frames() / 4, (int) s.frames() / 2), 0.5 / std::sqrt (2.0), 0.03);
}
} // namespace

TEST (AudioFormats, JuceFormatsDecodeThroughTheSampleCache)
{
    Formats f;
    const auto folder = test::scratchFolder ("formats");
    const auto left = test::sine (440.0, 44100.0, 22050), right = test::sine (660.0, 44100.0, 22050);
    struct Case
    {
        juce::AudioFormat* format;
        const char* name;
        int bits;
        int quality;
    };
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    for (auto c : { Case { &wav, "a.wav", 24, 0 }, Case { &aiff, "a.aiff", 16, 0 }, Case { &flac, "a.flac", 16, 0 }, Case { &ogg, "a.ogg", 16, 8 } })
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (test::writeAudio (*c.format, file, { left, right }, 44100.0, c.bits, {}, c.quality));
        auto s = loadSample (f.manager, file.getFullPathName());
        ASSERT_NE (s, nullptr);
        EXPECT_TRUE (s->isStereo());
        EXPECT_EQ (s->sampleRate, 44100.0);
        EXPECT_NEAR ((double) s->frames(), 22050.0, 2.0);
        expectSine (*s, 440.0, 0);
        expectSine (*s, 660.0, 1);
    }
}

TEST (AudioFormats, WavPackStereoReadIntoFourChannelsRepeatsTheLast)
{
    const auto left = test::sine (440.0, 48000.0, 9600), right = test::sine (880.0, 48000.0, 9600, 0.25f);
    const auto bytes = test::encodeWavPack ({ left, right }, 48000);
    WavPackAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WavPack");
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 9600);
    juce::AudioBuffer<float> buffer (4, 100);
    reader->read (&buffer, 0, 100, 4000, true, true);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_NEAR (buffer.getSample (0, i), left[(size_t) (4000 + i)], 1e-4);
        EXPECT_NEAR (buffer.getSample (1, i), right[(size_t) (4000 + i)], 1e-4);
        EXPECT_EQ (buffer.getSample (2, i), buffer.getSample (1, i));
        EXPECT_EQ (buffer.getSample (3, i), buffer.getSample (1, i));
    }

    Formats f;
    const auto file = test::scratchFolder ("wv").getChildFile ("x.wv");
    file.replaceWithData (bytes.data(), bytes.size());
    auto s = loadSample (f.manager, file.getFullPathName());
    ASSERT_NE (s, nullptr);
    expectSine (*s, 440.0, 0);
}

#if KELV_HAVE_LAME
TEST (AudioFormats, MonoMp3GivesOneChannelAndKeepsItsPitch)
{
    const auto bytes = test::encodeMp3 ({ test::sine (440.0, 44100.0, 44100) }, 44100);
    ASSERT_TRUE (looksLikeMp3 (bytes.getData(), bytes.getSize()));
    Mp3AudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->getFormatName(), "MP3 file (Tavlen)");
    EXPECT_EQ (reader->metadataValues["Mp3Decoder"], "minimp3-fl-1");
    EXPECT_GE (reader->lengthInSamples, 44100);
    EXPECT_LE (reader->lengthInSamples, 44100 + 3 * 1152);
    juce::AudioBuffer<float> buffer (2, 1000);
    reader->read (&buffer, 0, 1000, 20000, true, true);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));

    Formats f;
    const auto file = test::scratchFolder ("mp3").getChildFile ("tone.mp3");
    file.replaceWithData (bytes.getData(), bytes.getSize());
    auto s = loadSample (f.manager, file.getFullPathName());
    ASSERT_NE (s, nullptr);
    EXPECT_FALSE (s->isStereo());
    EXPECT_NEAR (test::zeroCrossingFrequency (s->left.data(), (int) s->frames(), 44100.0), 440.0, 4.0);
}

TEST (AudioFormats, Mp3InfoFrameBecomesSilenceUntrimmedAndTrimmedGivesTheEncodedLength)
{
    const int n = 30000;
    const auto bytes = test::encodeMp3 ({ test::sine (440.0, 44100.0, n) }, 44100, true);
    Mp3Decoded raw, trimmed;
    ASSERT_TRUE (decodeMp3 (bytes.getData(), bytes.getSize(), raw, 0));
    ASSERT_TRUE (decodeMp3 (bytes.getData(), bytes.getSize(), trimmed, 1));
    EXPECT_EQ (raw.hasInfoFrame, 1);
    EXPECT_EQ (raw.infoFrameSamples, 1152);
    EXPECT_GT (raw.encoderDelay, 0);
    EXPECT_EQ ((int) trimmed.left.size(), n);
    EXPECT_GT ((int) raw.left.size(), n + 1152);
    for (int i = 0; i < 1152; ++i)
        ASSERT_EQ (raw.left[(size_t) i], 0.0f);

    Mp3AudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues["Mp3HeaderFrameSamples"], "1152");
    EXPECT_EQ (reader->metadataValues["Mp3EncoderDelay"], juce::String (raw.encoderDelay));
}
#endif

TEST (AudioFormats, WavNamedMp3IsReadByTheWavFormat)
{
    Formats f;
    juce::WavAudioFormat wav;
    const auto file = test::scratchFolder ("wavmp3").getChildFile ("really-wav.mp3");
    ASSERT_TRUE (test::writeAudio (wav, file, { test::sine (440.0, 44100.0, 4410) }, 44100.0));
    auto reader = openSampleReader (f.manager, file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
}

TEST (AudioFormats, AudioFileExtensionsAndWildcard)
{
    EXPECT_TRUE (isAudioFile (juce::File ("/x/A.WAV")));
    EXPECT_TRUE (isAudioFile (juce::File ("/x/voice.speech")));
    EXPECT_FALSE (isAudioFile (juce::File ("/x/a.mp2")));
    EXPECT_FALSE (isAudioFile (juce::File ("/x/wav")));
    Formats f;
    const auto wildcard = audioFileWildcard (f.manager);
    EXPECT_TRUE (wildcard.startsWith ("*.mp3;*.mp2;*.mpga"));
    EXPECT_TRUE (wildcard.endsWith (";*.speech"));
    EXPECT_EQ (f.manager.getNumKnownFormats(), 6);
    EXPECT_EQ (f.manager.getDefaultFormat()->getFormatName(), "WAV file");
}

TEST (AudioFormats, OggVorbisInsideWavDecodesThroughOwnDecoder)
{
    // An Ogg stream wrapped in a WAV file whose format tag says Ogg Vorbis.
    juce::OggVorbisAudioFormat ogg;
    juce::MemoryBlock oggBlock;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::MemoryOutputStream (oggBlock, false), 44100.0, 1, 16, {}, 5));
        ASSERT_NE (writer, nullptr);
        auto tone = test::sine (440.0, 44100.0, 22050);
        const float* ptr = tone.data();
        writer->writeFromFloatArrays (&ptr, 1, (int) tone.size());
    }
    juce::MemoryOutputStream wav;
    const auto body = oggBlock;
    wav.write ("RIFF", 4);
    wav.writeInt ((int) (4 + 8 + 16 + 8 + body.getSize()));
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort ((short) 0x674F);
    wav.writeShort (1);
    wav.writeInt (44100);
    wav.writeInt (44100 * 2);
    wav.writeShort (2);
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt ((int) body.getSize());
    wav << body;
    EXPECT_TRUE (isOggVorbisWav (wav.getData(), wav.getDataSize()));

    Formats f;
    const auto file = test::scratchFolder ("oggwav").getChildFile ("wrapped.wav");
    file.replaceWithData (wav.getData(), wav.getDataSize());
    auto reader = openSampleReader (f.manager, file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "Ogg Vorbis (DR)");
    auto s = loadSample (f.manager, file.getFullPathName());
    ASSERT_NE (s, nullptr);
    EXPECT_NEAR (test::zeroCrossingFrequency (s->left.data(), (int) s->frames(), 44100.0), 440.0, 4.0);
}

TEST (AudioFormats, DecodersSurviveRandomAndTruncatedBytes)
{
    std::mt19937 rng (7);
    std::vector<std::vector<uint8_t>> seeds;
    const auto wv = test::encodeWavPack ({ test::sine (440.0, 44100.0, 2000) }, 44100);
    seeds.emplace_back (wv.begin(), wv.end());
#if KELV_HAVE_LAME
    const auto mp3 = test::encodeMp3 ({ test::sine (440.0, 44100.0, 4000) }, 44100);
    seeds.emplace_back ((const uint8_t*) mp3.getData(), (const uint8_t*) mp3.getData() + mp3.getSize());
#endif
    std::vector<uint8_t> riff = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'c', 'u', 'e', ' ', 255, 255, 255, 127, 1, 0, 0, 0 };
    seeds.push_back (riff);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> bytes;
        if (round % 2 == 0 && ! seeds.empty())
        {
            const auto& seed = seeds[(size_t) round / 2 % seeds.size()];
            bytes.assign (seed.begin(), seed.begin() + (long) (rng() % (seed.size() + 1)));
            for (int k = 0; k < 4 && ! bytes.empty(); ++k)
                bytes[rng() % bytes.size()] = (uint8_t) rng();
        }
        else
        {
            bytes.resize (rng() % 3000);
            for (auto& b : bytes)
                b = (uint8_t) rng();
        }
        Mp3Decoded mp3Out;
        decodeMp3 (bytes.data(), bytes.size(), mp3Out);
        looksLikeMp3 (bytes.data(), bytes.size());
        DecodedAudio wvOut;
        readWavPack (bytes.data(), bytes.size(), wvOut);
        OggVorbisDecoded oggOut;
        decodeOggVorbis (bytes.data(), bytes.size(), oggOut);
        isOggVorbisWav (bytes.data(), bytes.size());
        audioedit::WavMarkers markers;
        audioedit::readWavMarkers (markers, bytes.data(), bytes.size(), 1000);
        for (auto c : markers.cues)
            EXPECT_LT (c, 1000);
    }
}
