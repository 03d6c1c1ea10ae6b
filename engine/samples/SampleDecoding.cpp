#include "engine/samples/SampleData.h"

#include "engine/samples/PcmCache.h"
#include "engine/samples/SampleFileChecks.h"
#include "io/codecs/OggVorbisDecoder.h"
#include "ui/audioedit/WavMarkers.h"

#include <cstring>

namespace kelv
{
namespace
{
/** A reader over channels decoded completely into memory. */
class DecodedReader : public juce::AudioFormatReader
{
public:
    DecodedReader (int rate, std::vector<std::vector<float>> data)
        : juce::AudioFormatReader (nullptr, "Ogg Vorbis (DR)"), channels (std::move (data))
    {
        sampleRate = rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) channels.size();
        lengthInSamples = channels.empty() ? 0 : (juce::int64) channels[0].size();
    }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 startFrame, int numFrames) override
    {
        for (int i = 0; i < numDest; ++i)
        {
            if (dest[i] == nullptr)
                continue;
            auto* out = reinterpret_cast<float*> (dest[i] + startOffset);
            if (i >= (int) channels.size())
            {
                std::fill (out, out + numFrames, 0.0f);
                continue;
            }
            const auto& src = channels[(size_t) i];
            for (int f = 0; f < numFrames; ++f)
            {
                const auto pos = startFrame + f;
                out[f] = (pos >= 0 && pos < (juce::int64) src.size()) ? src[(size_t) pos] : 0.0f;
            }
        }
        return true;
    }

private:
    std::vector<std::vector<float>> channels;
};

uint32_t le32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }

/** The Ogg stream in the "data" chunk of a WAV file with an Ogg Vorbis "fmt " chunk. */
std::unique_ptr<juce::AudioFormatReader> openWrappedOgg (const juce::File& file)
{
    juce::MemoryBlock whole;
    if (! file.loadFileAsData (whole) || whole.getSize() < 20)
        return {};
    auto* p = static_cast<const uint8_t*> (whole.getData());
    const size_t size = whole.getSize();
    if (std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WAVE", 4) != 0)
        return {};
    bool oggFormat = false;
    size_t pos = 12;
    while (pos + 8 <= size)
    {
        const uint32_t chunkSize = le32 (p + pos + 4);
        const size_t body = pos + 8;
        if (std::memcmp (p + pos, "fmt ", 4) == 0 && chunkSize >= 2 && body + 2 <= size)
        {
            const int tag = p[body] | (p[body + 1] << 8);
            oggFormat = tag >= 0x674F && tag <= 0x6751;
        }
        else if (std::memcmp (p + pos, "data", 4) == 0 && oggFormat)
        {
            const size_t n = std::min<size_t> (chunkSize, size - body);
            auto* stream = new juce::MemoryInputStream (p + body, n, true);
            juce::OggVorbisAudioFormat ogg;
            return std::unique_ptr<juce::AudioFormatReader> (ogg.createReaderFor (stream, true));
        }
        pos = (size_t) ((uint64_t) body + chunkSize + (chunkSize & 1));
    }
    return {};
}

/** The 12-byte RIFF header and every "cue ", "LIST" and "acid" chunk of a WAV file. */
juce::MemoryBlock wavChunkImage (const juce::File& file)
{
    juce::MemoryBlock image;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return image;
    char header[12];
    if (in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return image;
    image.append (header, 12);
    const auto length = in.getTotalLength();
    int64_t pos = 12;
    for (int visited = 0; visited < 256 && pos + 8 <= length; ++visited)
    {
        uint8_t chunk[8];
        if (! in.setPosition (pos) || in.read (chunk, 8) != 8)
            break;
        const uint32_t size = le32 (chunk + 4);
        const int64_t body = pos + 8;
        const bool wanted = std::memcmp (chunk, "cue ", 4) == 0 || std::memcmp (chunk, "LIST", 4) == 0
                            || std::memcmp (chunk, "acid", 4) == 0;
        if (wanted && size <= 1048576 && body + size <= length)
        {
            juce::MemoryBlock part ((size_t) size + (size & 1), true);
            if (in.read (part.getData(), (int) size) != (int) size)
                break;
            image.append (chunk, 8);
            image.append (part.getData(), part.getSize());
        }
        pos = body + size + (size & 1);
        if (pos > length)
            break;
    }
    return image;
}

/** The reader with a PCM length no larger than the file's bytes can hold: a header's count is
    never believed past that. */
std::unique_ptr<juce::AudioFormatReader> boundedByTheFile (juce::AudioFormatReader* reader, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> owned (reader);
    const auto name = owned->getFormatName();
    const auto bytesPerFrame = (juce::int64) owned->numChannels * (owned->bitsPerSample / 8);
    if ((name == "WAV file" || name == "AIFF file") && bytesPerFrame > 0)
        owned->lengthInSamples = std::min (owned->lengthInSamples, file.getSize() / bytesPerFrame);
    return owned;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> openSampleReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::MemoryBlock head;
    {
        juce::FileInputStream in (file);
        if (in.openedOk())
            in.readIntoMemoryBlock (head, 4096);
    }
    if (isOggVorbisWav (head.getData(), head.getSize()) || isOggStream (head.getData(), head.getSize()))
    {
        juce::MemoryBlock whole;
        OggVorbisDecoded decoded;
        if (file.loadFileAsData (whole) && decodeOggVorbis (whole.getData(), whole.getSize(), decoded)
            && ! decoded.data.empty() && ! decoded.data[0].empty())
            return std::make_unique<DecodedReader> (decoded.sampleRate, std::move (decoded.data));
    }

    // The formats that take the file's extension first, then any that knows the bytes; every
    // reader gets the file with its header claims checked against what it holds.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i); format->canHandleFile (file))
            if (auto stream = openCheckedSampleStream (file))
                if (auto* reader = format->createReaderFor (stream.release(), true))
                    return boundedByTheFile (reader, file);
    if (auto stream = openCheckedSampleStream (file))
        if (auto* reader = formats.createReaderFor (std::move (stream)))
            return boundedByTheFile (reader, file);

    return openWrappedOgg (file);
}

SamplePtr decodeSampleFile (juce::AudioFormatManager& formats, const juce::String& path)
{
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    if (! file.existsAsFile())
        return {};

    // Speech settings need the speech synthesiser, which this build does not carry.
    if (file.hasFileExtension ("speech"))
        return {};

    auto reader = openSampleReader (formats, file);
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0 || ! (reader->sampleRate > 0.0))
        return {};

    if ((double) reader->lengthInSamples > 30.0 * reader->sampleRate)
        if (auto mapped = mapCachedPcm (file, *reader))
            return mapped;

    const int channels = (int) std::min<unsigned int> (reader->numChannels, 2);
    auto frames = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (600.0 * reader->sampleRate));
    juce::AudioBuffer<float> buffer (channels, frames);
    buffer.clear();
    reader->read (&buffer, 0, frames, 0, true, channels > 1);
    // The reader may have found its data ending early: keep only what it decoded.
    frames = (int) std::min<juce::int64> (frames, reader->lengthInSamples);
    if (frames <= 0)
        return {};

    auto record = std::make_shared<SampleData>();
    record->sampleRate = reader->sampleRate;
    record->left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + frames);
    if (channels == 2)
        record->right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + frames);

    const auto& meta = reader->metadataValues;
    if (meta.getValue ("NumSampleLoops", "0").getIntValue() > 0)
    {
        const auto start = meta.getValue ("Loop0Start", "-1").getLargeIntValue();
        const auto end = meta.getValue ("Loop0End", "-1").getLargeIntValue();
        if (end < frames && start >= 0 && end >= start)
        {
            record->loopStart = start;
            record->loopEnd = end + 1;
        }
    }

    if (file.hasFileExtension ("wav"))
    {
        const auto image = wavChunkImage (file);
        if (image.getSize() > 12)
        {
            audioedit::WavMarkers markers;
            audioedit::readWavMarkers (markers, image.getData(), image.getSize(), frames);
            record->markers = std::move (markers.cues);
            record->beats = markers.beats;
        }
    }
    return record;
}
} // namespace kelv
