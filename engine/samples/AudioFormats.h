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

/** The reader format name of Mp3AudioFormat, and the tag of its decoding mode. */
inline constexpr const char* mp3FormatName = "MP3 file (Tavlen)";
inline constexpr const char* mp3DecoderTag = "minimp3-fl-1";

/** MP3, JUCE's basic formats (WAV the default), then WavPack. */
void registerAudioFormats (juce::AudioFormatManager& formats);

/** MP3 (not default) and JUCE's basic formats on an existing manager. */
void registerDecodingFormats (juce::AudioFormatManager& formats);

/** True for the extensions wav, aif, aiff, flac, ogg, mp3, wv and speech (any case). */
bool isAudioFile (const juce::File& file);

/** The manager's wildcard for all its formats, followed by ";*.speech". */
juce::String audioFileWildcard (juce::AudioFormatManager& formats);
} // namespace kelv
