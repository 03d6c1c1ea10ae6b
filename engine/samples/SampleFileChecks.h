#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
/** A stream over another with a few bytes replaced: how a damaged header is mended for a reader
    that cannot be changed. Everything else reads through unchanged. */
class PatchedInputStream : public juce::InputStream
{
public:
    struct Patch
    {
        juce::int64 offset = 0;
        std::array<std::uint8_t, 4> bytes {};
    };

    PatchedInputStream (std::unique_ptr<juce::InputStream> source, std::vector<Patch> patches);

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<Patch> patches;
};

/** What a WAV (RIFF, RF64) or AIFF header needs before JUCE's readers see it. A data chunk ("data", "SSND") that claims more bytes than the file holds is cut to
    what is there, so the length read from it is one the file can hold. In a WAV file, every
    chunk but "fmt ", "data", "ds64" and "smpl" is renamed "JUNK": JUCE's walk of the others
    (labels, notes, text) trusts their lengths and, for one cut short, never ends; markers and
    tempo are read from them by our own bounded reader instead. Other files need nothing. */
struct SampleHeaderCheck
{
    bool usable = true; // false: an AIFF file without sound data, whose length JUCE would take from its header
    std::vector<PatchedInputStream::Patch> repairs;
};

SampleHeaderCheck checkSampleHeader (juce::InputStream& in);

/** The file as the stream a sample reader gets: with its header mended when it needs it; null
    when it cannot be opened or holds no sound data its header would admit. */
std::unique_ptr<juce::InputStream> openCheckedSampleStream (const juce::File& file);
} // namespace kelv
