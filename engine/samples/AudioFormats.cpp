#include "engine/samples/AudioFormats.h"

#include "instruments/WavPackReader.h"
#include "io/codecs/Mp3Decoder.h"

#include <FLAC/stream_decoder.h>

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
    explicit WavPackReader (DecodedAudio d)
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
    DecodedAudio decoded;
};

/** Decodes FLAC block by block as it is read. The header's frame count is only believed up to
    what the file can hold, and once the decoder runs out of data the length becomes the frames
    that were really there. */
class FlacReader : public juce::AudioFormatReader
{
public:
    explicit FlacReader (juce::InputStream* in) : juce::AudioFormatReader (in, "FLAC file")
    {
        usesFloatingPointData = true;
        bitsPerSample = 32;
        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback,
                                                 writeCallback, metadataCallback, errorCallback, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return;
        opened = FLAC__stream_decoder_process_until_end_of_metadata (decoder) && sampleRate > 0.0 && numChannels > 0
                 && sourceBits > 0 && lengthInSamples > 0;
    }

    ~FlacReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 startFrame, int numFrames) override
    {
        int done = 0;
        while (done < numFrames)
        {
            const auto want = startFrame + done;
            const auto bufferEnd = bufferStart + (juce::int64) buffered;
            if (want >= bufferStart && want < bufferEnd)
            {
                const int n = (int) std::min<juce::int64> (numFrames - done, bufferEnd - want);
                for (int c = 0; c < numDest; ++c)
                    if (dest[c] != nullptr)
                    {
                        const auto& src = channels[(size_t) std::min (c, (int) channels.size() - 1)];
                        std::copy_n (src.data() + (want - bufferStart), n, reinterpret_cast<float*> (dest[c] + startOffset) + done);
                    }
                done += n;
                continue;
            }
            if (want >= lengthInSamples || ! fill (want))
                break;
        }
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (dest[c] + startOffset) + done, numFrames - done, 0.0f);
        return true;
    }

private:
    /** Decodes the block holding `frame` (the next one, or after a seek); false at the end of
        the data, where the length becomes what was decoded. */
    bool fill (juce::int64 frame)
    {
        const auto end = bufferStart + (juce::int64) buffered;
        buffered = 0;
        bool ok;
        if (frame == end)
        {
            bufferStart = end;
            // Metadata blocks and damaged frames decode to no audio: go on to the next frame.
            do
                ok = FLAC__stream_decoder_process_single (decoder);
            while (ok && buffered == 0 && FLAC__stream_decoder_get_state (decoder) != FLAC__STREAM_DECODER_END_OF_STREAM);
            ok = ok && buffered > 0;
            if (! ok && FLAC__stream_decoder_get_state (decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM)
                lengthInSamples = std::min (lengthInSamples, end);
        }
        else
        {
            bufferStart = frame;
            ok = FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) frame) && buffered > 0;
            if (! ok)
            {
                // Where the decoder stands is unknown now: the next read seeks again.
                if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
                    FLAC__stream_decoder_flush (decoder);
                bufferStart = -1;
            }
        }
        return ok;
    }

    static FlacReader& self (void* data) { return *static_cast<FlacReader*> (data); }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& in = *self (data).input;
        *bytes = (size_t) std::max (0, in.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20)));
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        return self (data).input->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = (FLAC__uint64) self (data).input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        *length = (FLAC__uint64) self (data).input->getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* data) { return self (data).input->isExhausted(); }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
    {
        auto& r = self (data);
        const auto n = (size_t) frame->header.blocksize;
        const auto count = std::min<size_t> (r.numChannels, frame->header.channels);
        const auto bits = frame->header.bits_per_sample > 0 ? frame->header.bits_per_sample : r.sourceBits;
        if (count == 0 || bits == 0 || bits > 32)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        const float scale = 1.0f / (float) (1u << (bits - 1));
        r.channels.resize (count);
        for (size_t c = 0; c < count; ++c)
        {
            r.channels[c].resize (n);
            for (size_t i = 0; i < n; ++i)
                r.channels[c][i] = (float) buffer[c][i] * scale;
        }
        r.buffered = n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* meta, void* data)
    {
        if (meta->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& r = self (data);
        const auto& info = meta->data.stream_info;
        r.sampleRate = info.sample_rate;
        r.numChannels = info.channels;
        r.sourceBits = info.bits_per_sample;
        // 0 means the writer did not know; the file's size bounds it either way.
        const auto bound = FlacDecoderFormat::maxFramesIn (r.input->getTotalLength());
        r.lengthInSamples = info.total_samples > 0 && info.total_samples < (FLAC__uint64) bound ? (juce::int64) info.total_samples : bound;
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder = nullptr;
    bool opened = false;
    unsigned int sourceBits = 0;
    std::vector<std::vector<float>> channels;
    juce::int64 bufferStart = 0;
    size_t buffered = 0;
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
    DecodedAudio decoded;
    if (! readWavPack (static_cast<const std::uint8_t*> (whole.getData()), whole.getSize(), decoded))
        return refuse (stream, deleteStreamIfOpeningFails, start);

    delete stream;
    return new WavPackReader (std::move (decoded));
}

FlacDecoderFormat::FlacDecoderFormat() : juce::AudioFormat ("FLAC file", ".flac") {}
FlacDecoderFormat::~FlacDecoderFormat() = default;

juce::AudioFormatReader* FlacDecoderFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    const auto start = stream->getPosition();
    auto reader = std::make_unique<FlacReader> (stream);
    if (reader->isOpen())
        return reader.release();
    reader->input = nullptr; // the stream is handed back under JUCE's rule, not deleted with the reader
    return refuse (stream, deleteStreamIfOpeningFails, start);
}

void registerDecodingFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new Mp3AudioFormat(), false);
    // JUCE's basic formats, with FLAC read by our own reader.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new FlacDecoderFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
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
