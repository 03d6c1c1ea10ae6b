#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace kelv
{
/** MP3 through the system's MP3 decoder; decodes the whole file when a reader is made. */
class Mp3AudioFormat : public juce::AudioFormat
{
public:
    Mp3AudioFormat();
    ~Mp3AudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};

/** WavPack through the WavPack library; decodes the whole file when a reader is made. */
class WavPackAudioFormat : public juce::AudioFormat
{
public:
    WavPackAudioFormat();
    ~WavPackAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};

/** FLAC read through the system's FLAC decoder, so that a header claiming more frames than the
    file holds cannot stand: the length is bounded by what the file's size can hold, and the
    reader lowers `lengthInSamples` to the frames really decoded once it reaches the end of the
    data. Writing is JUCE's FLAC writer. */
class FlacDecoderFormat : public juce::AudioFormat
{
public:
    FlacDecoderFormat();
    ~FlacDecoderFormat() override;

    juce::Array<int> getPossibleSampleRates() override { return writer.getPossibleSampleRates(); }
    juce::Array<int> getPossibleBitDepths() override { return writer.getPossibleBitDepths(); }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    juce::StringArray getQualityOptions() override { return writer.getQualityOptions(); }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* out, double rate, unsigned int channels, int bits,
                                              const juce::StringPairArray& metadata, int quality) override
    {
        return writer.createWriterFor (out, rate, channels, bits, metadata, quality);
    }
    using juce::AudioFormat::createWriterFor;

    /** The most frames a FLAC stream of that many bytes can hold: every frame takes at least ten
        bytes and holds at most 65535 samples a channel. */
    static juce::int64 maxFramesIn (juce::int64 fileBytes) noexcept { return (fileBytes / 10 + 1) * 65535; }

private:
    juce::FlacAudioFormat writer;
};

/** The reader format name of Mp3AudioFormat, and the tag of its decoding mode. */
inline constexpr const char* mp3FormatName = "MP3 file (Tavlen)";
inline constexpr const char* mp3DecoderTag = "minimp3-fl-1";

/** MP3, JUCE's basic formats (WAV the default), then WavPack. */
void registerAudioFormats (juce::AudioFormatManager& formats);

/** MP3 (not default) and JUCE's basic formats on an existing manager, with FLAC read by
    FlacDecoderFormat. A reader of these formats may lower its `lengthInSamples` while reading
    when the data ends before its header said; callers read up to the length they see after. */
void registerDecodingFormats (juce::AudioFormatManager& formats);

/** True for the extensions wav, aif, aiff, flac, ogg, mp3, wv and speech (any case). */
bool isAudioFile (const juce::File& file);

/** The manager's wildcard for all its formats, followed by ";*.speech". */
juce::String audioFileWildcard (juce::AudioFormatManager& formats);
} // namespace kelv
