#include "engine/samples/SampleFileChecks.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
namespace
{
    std::uint32_t le32 (const std::uint8_t* p) { return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24); }
    std::uint32_t be32 (const std::uint8_t* p) { return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | (std::uint32_t) p[3]; }

    PatchedInputStream::Patch le32Patch (juce::int64 offset, std::uint32_t v)
    {
        return { offset, { (std::uint8_t) v, (std::uint8_t) (v >> 8), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 24) } };
    }

    PatchedInputStream::Patch be32Patch (juce::int64 offset, std::uint32_t v)
    {
        return { offset, { (std::uint8_t) (v >> 24), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 8), (std::uint8_t) v } };
    }

    bool readAt (juce::InputStream& in, juce::int64 offset, std::uint8_t* out, int n)
    {
        return in.setPosition (offset) && in.read (out, n) == n;
    }

    // A file with more chunks than this is not a sample anyone wrote on purpose.
    constexpr int maxChunks = 100000;

    /** Calls fn (offset, id, size, bytes after the chunk header) for each chunk after the
        12-byte file header, until fn returns false or the file ends. */
    template <typename Fn>
    void forEachChunk (juce::InputStream& in, bool bigEndian, Fn&& fn)
    {
        const auto length = in.getTotalLength();
        juce::int64 pos = 12;
        for (int visited = 0; visited < maxChunks && pos + 8 <= length; ++visited)
        {
            std::uint8_t head[8];
            if (! readAt (in, pos, head, 8))
                break;
            const std::uint32_t size = bigEndian ? be32 (head + 4) : le32 (head + 4);
            if (! fn (pos, head, size, (std::uint64_t) (length - pos - 8)))
                break;
            pos += 8 + (juce::int64) size + (size & 1);
        }
    }

    bool isId (const std::uint8_t* head, const char* id) { return std::memcmp (head, id, 4) == 0; }

    SampleHeaderCheck checkWav (juce::InputStream& in, bool rf64)
    {
        SampleHeaderCheck check;
        auto& patches = check.repairs;
        juce::int64 ds64DataField = -1;
        std::uint64_t ds64DataLength = 0;
        forEachChunk (in, false, [&] (juce::int64 pos, const std::uint8_t* head, std::uint32_t size, std::uint64_t available)
        {
            if (isId (head, "ds64"))
            {
                std::uint8_t fields[16];
                if (size >= 28 && readAt (in, pos + 8, fields, 16))
                {
                    ds64DataField = pos + 16;
                    ds64DataLength = (std::uint64_t) le32 (fields + 8) | ((std::uint64_t) le32 (fields + 12) << 32);
                }
                return true;
            }
            if (isId (head, "data"))
            {
                if (rf64 && size == 0xFFFFFFFF && ds64DataField >= 0)
                {
                    if (ds64DataLength > available)
                    {
                        patches.push_back (le32Patch (ds64DataField, (std::uint32_t) available));
                        patches.push_back (le32Patch (ds64DataField + 4, (std::uint32_t) (available >> 32)));
                    }
                }
                else if (size > available)
                {
                    patches.push_back (le32Patch (pos + 4, (std::uint32_t) available));
                }
                return size <= available; // nothing whole can follow a cut data chunk
            }
            // Chunks JUCE need not see, and a format or loop chunk cut short, are skipped.
            if (! (isId (head, "fmt ") || isId (head, "smpl")) || size > available)
                patches.push_back ({ pos, { 'J', 'U', 'N', 'K' } });
            return true;
        });
        return check;
    }

    SampleHeaderCheck checkAiff (juce::InputStream& in)
    {
        SampleHeaderCheck check;
        check.usable = false;
        forEachChunk (in, true, [&] (juce::int64 pos, const std::uint8_t* head, std::uint32_t size, std::uint64_t available)
        {
            if (! isId (head, "SSND"))
                return true;
            check.usable = true;
            if (size > available)
                check.repairs.push_back (be32Patch (pos + 4, (std::uint32_t) available));
            return size <= available;
        });
        return check;
    }
} // namespace

PatchedInputStream::PatchedInputStream (std::unique_ptr<juce::InputStream> s, std::vector<Patch> p)
    : source (std::move (s)), patches (std::move (p))
{
}

int PatchedInputStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto start = source->getPosition();
    const auto got = source->read (destBuffer, maxBytesToRead);
    auto* out = static_cast<std::uint8_t*> (destBuffer);
    for (const auto& patch : patches)
        for (int k = 0; k < 4; ++k)
        {
            const auto at = patch.offset + k - start;
            if (at >= 0 && at < got)
                out[at] = patch.bytes[(size_t) k];
        }
    return got;
}

SampleHeaderCheck checkSampleHeader (juce::InputStream& in)
{
    std::uint8_t head[12];
    if (! readAt (in, 0, head, 12))
        return {};
    const bool riff = std::memcmp (head, "RIFF", 4) == 0, rf64 = std::memcmp (head, "RF64", 4) == 0;
    if ((riff || rf64) && std::memcmp (head + 8, "WAVE", 4) == 0)
        return checkWav (in, rf64);
    if (std::memcmp (head, "FORM", 4) == 0 && (std::memcmp (head + 8, "AIFF", 4) == 0 || std::memcmp (head + 8, "AIFC", 4) == 0))
        return checkAiff (in);
    return {};
}

std::unique_ptr<juce::InputStream> openCheckedSampleStream (const juce::File& file)
{
    auto in = std::make_unique<juce::FileInputStream> (file);
    if (! in->openedOk())
        return {};
    auto check = checkSampleHeader (*in);
    in->setPosition (0);
    if (! check.usable)
        return {};
    if (check.repairs.empty())
        return in;
    return std::make_unique<PatchedInputStream> (std::move (in), std::move (check.repairs));
}
} // namespace kelv
