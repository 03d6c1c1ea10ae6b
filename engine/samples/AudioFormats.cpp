#include "engine/samples/AudioFormats.h"

#include "instruments/WavPackReader.h"
#include "io/codecs/Mp3Decoder.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
namespace
{
/** Reads decoded channels; a destination channel past the decoded ones takes `source (i)`. */
template <typename ChannelFor>
void copyFrames (int* const* dest, int numDest, int startOffset, juce::int64 startFrame, int numFrames,
                 juce::int64 length, ChannelFor channelFor)
{
    for (int i = 0; i < numDest; ++i)
    {
        if (dest[i] == nullptr)
            continue;
        auto* out = reinterpret_cast<float*> (dest[i] + startOffset);
        const float* src = channelFor (i);
        for (int f = 0; f < numFrames; ++f)
        {
            const auto pos = startFrame + f;
            out[f] = (src != nullptr && pos >= 0 && pos < length) ? src[pos] : 0.0f;
        }
    }
}

class Mp3Reader : public juce::AudioFormatReader
{
public:
    explicit Mp3Reader (Mp3Decoded d)
        : juce::AudioFormatReader (nullptr, mp3FormatName), decoded (std::move (d))
    {
        sampleRate = decoded.sampleRate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = decoded.right.empty() ? 1u : 2u;
        lengthInSamples = (juce::int64) decoded.left.size();
        metadataValues.set ("Mp3Decoder", mp3DecoderTag);
        metadataValues.set ("Mp3Layer", juce::String (decoded.layer));
        metadataValues.set ("Mp3BitrateKbps", juce::String (decoded.bitrateKbps));
        metadataValues.set ("Mp3HeaderFrameSamples", juce::String (decoded.infoFrameSamples));
        metadataValues.set ("Mp3EncoderDelay", juce::String (decoded.encoderDelay));
        metadataValues.set ("Mp3EncoderPadding", juce::String (decoded.encoderPadding));
    }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 startFrame, int numFrames) override
    {
        copyFrames (dest, numDest, startOffset, startFrame, numFrames, lengthInSamples, [this] (int i) {
            return (i >= 1 && ! decoded.right.empty()) ? decoded.right.data() : decoded.left.data();
        });
        return true;
    }

private:
    Mp3Decoded decoded;
};

class WavPackReader : public juce::AudioFormatReader
{
public:
    explicit WavPackReader (WavPackDecoded d)
        : juce::AudioFormatReader (nullptr, "WavPack"), decoded (std::move (d))
    {
        sampleRate = decoded.sampleRate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) decoded.channels.size();
        lengthInSamples = decoded.channels.empty() ? 0 : (juce::int64) decoded.channels[0].size();
    }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 startFrame, int numFrames) override
    {
        copyFrames (dest, numDest, startOffset, startFrame, numFrames, lengthInSamples, [this] (int i) -> const float* {
            if (decoded.channels.empty())
                return nullptr;
            return decoded.channels[(size_t) std::min (i, (int) decoded.channels.size() - 1)].data();
        });
        return true;
    }

private:
    WavPackDecoded decoded;
};

/** JUCE's ownership rule for a reader that could not be made. */
juce::AudioFormatReader* refuse (juce::InputStream* stream, bool deleteStream, juce::int64 start)
{
    if (deleteStream)
        delete stream;
    else
        stream->setPosition (start);
    return nullptr;
}
} // namespace

Mp3AudioFormat::Mp3AudioFormat() : juce::AudioFormat (mp3FormatName, ".mp3 .mp2 .mpga") {}
Mp3AudioFormat::~Mp3AudioFormat() = default;

juce::Array<int> Mp3AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mp3AudioFormat::getPossibleBitDepths() { return {}; }

juce::AudioFormatReader* Mp3AudioFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    const auto start = stream->getPosition();
    juce::MemoryBlock head;
    stream->readIntoMemoryBlock (head, 65536);
    if (! looksLikeMp3 (head.getData(), head.getSize()))
        return refuse (stream, deleteStreamIfOpeningFails, start);

    stream->setPosition (start);
    juce::MemoryBlock whole;
    stream->readIntoMemoryBlock (whole);
    Mp3Decoded decoded;
    if (! decodeMp3 (whole.getData(), whole.getSize(), decoded, 0) || decoded.left.empty())
        return refuse (stream, deleteStreamIfOpeningFails, start);

    delete stream;
    return new Mp3Reader (std::move (decoded));
}

WavPackAudioFormat::WavPackAudioFormat() : juce::AudioFormat ("WavPack", ".wv") {}
WavPackAudioFormat::~WavPackAudioFormat() = default;

juce::AudioFormatReader* WavPackAudioFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    const auto start = stream->getPosition();
    juce::MemoryBlock whole;
    stream->readIntoMemoryBlock (whole);
    WavPackDecoded decoded;
    if (! readWavPack (whole.getData(), whole.getSize(), decoded))
        return refuse (stream, deleteStreamIfOpeningFails, start);

    delete stream;
    return new WavPackReader (std::move (decoded));
}

void registerDecodingFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new Mp3AudioFormat(), false);
    formats.registerBasicFormats();
}

void registerAudioFormats (juce::AudioFormatManager& formats)
{
    formats.clearFormats();
    registerDecodingFormats (formats);
    formats.registerFormat (new WavPackAudioFormat(), false);
}

bool isAudioFile (const juce::File& file)
{
    const auto ext = file.getFileExtension().fromFirstOccurrenceOf (".", false, false).toLowerCase();
    if (ext.isEmpty())
        return false;
    for (auto* known : { "wav", "aif", "aiff", "flac", "ogg", "mp3", "wv", "speech" })
        if (ext == known)
            return true;
    return false;
}

juce::String audioFileWildcard (juce::AudioFormatManager& formats)
{
    return formats.getWildcardForAllFormats() + ";*.speech";
}
} // namespace kelv
