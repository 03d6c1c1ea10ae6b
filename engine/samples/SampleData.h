#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
/** Keeps the memory-mapped channel files of a long sample open (see PcmCache). */
struct MappedPcm;

/** One decoded audio file, shared read-only through std::shared_ptr<const SampleData>.
    Two storage forms: in memory (left/right) or memory-mapped (mappedLeft/mappedRight).
    A record is never changed once shared; a changed sample is always a new record. */
struct SampleData
{
    std::vector<float> left;   // first channel (empty when mapped)
    std::vector<float> right;  // second channel; empty for mono and for mapped samples
    double sampleRate = 44100.0;
    int64_t loopStart = -1;    // first frame of the loop; -1 = no loop
    int64_t loopEnd = -1;      // exclusive end of the loop; -1 = no loop
    std::vector<int64_t> markers;
    float beats = 0.0f;        // length in beats as the file states it; 0 = unknown
    bool isRegion = false;
    double regionStart = 0.0;
    double regionEnd = 1.0;
    const float* mappedLeft = nullptr;
    const float* mappedRight = nullptr;
    int64_t mappedFrames = 0;
    std::shared_ptr<MappedPcm> mapping;

    int64_t frames() const noexcept { return mappedLeft != nullptr ? mappedFrames : (int64_t) left.size(); }
    bool isMapped() const noexcept { return mappedLeft != nullptr; }
    bool isStereo() const noexcept { return mappedLeft != nullptr ? mappedRight != nullptr : ! right.empty(); }
    int numChannels() const noexcept { return isStereo() ? 2 : 1; }

    /** Frames of channel 0 or 1 wherever they live; channel 1 of a mono sample is channel 0. */
    const float* channelData (int channel) const noexcept
    {
        if (mappedLeft != nullptr)
            return (channel > 0 && mappedRight != nullptr) ? mappedRight : mappedLeft;
        if (channel > 0 && ! right.empty())
            return right.data();
        return left.empty() ? nullptr : left.data();
    }
};

using SamplePtr = std::shared_ptr<const SampleData>;

/** The shared record of a file, decoded once per path text; empty when it cannot be decoded.
    Blocks while another thread decodes the same path. `formats` needs registerAudioFormats. */
SamplePtr loadSample (juce::AudioFormatManager& formats, const juce::String& path);

/** The cached record of a path if one is alive; never decodes or waits. */
SamplePtr cachedSample (juce::AudioFormatManager& formats, const juce::String& path);

/** Forgets a path (and its stretched versions) so the next load reads the file again. */
void invalidateSample (juce::AudioFormatManager& formats, const juce::String& path);

/** Touches one float per memory page of a mapped sample between two times. */
void prefetchSampleRange (const SampleData& sample, double startSeconds, double endSeconds);

/** Decodes one file into a new record (speech, Ogg in WAV, every registered format,
    long files through the decoded-PCM cache). Called by loadSample outside its lock. */
SamplePtr decodeSampleFile (juce::AudioFormatManager& formats, const juce::String& path);

/** A reader of the file: own Ogg Vorbis decoder first, then the manager, then WAV-wrapped Ogg. */
std::unique_ptr<juce::AudioFormatReader> openSampleReader (juce::AudioFormatManager& formats, const juce::File& file);
} // namespace kelv
