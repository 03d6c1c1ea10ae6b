#include "instruments/RoReveTable.h"

#include "engine/samples/SampleData.h"

#include <algorithm>
#include <cmath>

namespace kelv::drkeys
{
Pcm16 toPcm16 (const SampleData& sample, float scale)
{
    Pcm16 out;
    out.channels = sample.isStereo() ? 2 : 1;
    const auto frames = (size_t) std::max<std::int64_t> (0, sample.frames());
    out.data.resize (frames * (size_t) out.channels);
    for (int ch = 0; ch < out.channels; ++ch)
    {
        const float* src = sample.channelData (ch);
        if (src == nullptr)
            continue;
        for (size_t i = 0; i < frames; ++i)
        {
            const double v = std::nearbyint ((double) src[i] * scale);
            out.data[i * (size_t) out.channels + (size_t) ch] = (std::int16_t) std::clamp (std::isfinite (v) ? v : 0.0, -32768.0, 32767.0);
        }
    }
    return out;
}

std::shared_ptr<const Wavetable> buildWavetable (const WtiIndex& index, const std::vector<Pcm16>& converted)
{
    if (converted.size() != index.files.size() || index.samples.empty())
        return nullptr;
    struct Region
    {
        std::int64_t start = 0, end = 0, loop = 0;
        std::int32_t root = 60, high = 0;
        bool canLoop = true;
    };
    std::vector<Region> regions;
    std::vector<std::int16_t> buffer;
    int ch = 1;

    if (! index.raw)
    {
        std::int64_t f = 0, lastOffset = 0, lastLoopEnd = 0, lastLoopLength = 0;
        for (const auto& e : index.samples)
        {
            Region r;
            if (e.sharedWith >= 0 && (size_t) e.sharedWith < regions.size())
                r = regions[(size_t) e.sharedWith];
            else if (e.fileIndex < 0 || (size_t) e.fileIndex >= converted.size())
            {
                r.start = lastOffset + e.pos;
                r.end = lastOffset + (e.end != 0 ? e.end : lastLoopEnd);
                r.loop = e.loopSet ? e.loop : lastLoopLength;
            }
            else
            {
                const auto& file = converted[(size_t) e.fileIndex];
                const auto& rec = index.files[(size_t) e.fileIndex];
                const int fileChannels = std::clamp (file.channels, 1, 2);
                const std::int64_t t = (std::int64_t) file.data.size() / fileChannels;
                if (t < 1)
                    return nullptr;
                std::int64_t s = rec.loopStart < 1 ? 0 : rec.loopStart;
                s = std::min (s, t);
                std::int64_t le = rec.loopEnd < 0 ? t - 1 : rec.loopEnd;
                le = std::max (std::min (le, t - 1), s);
                ch = fileChannels;
                buffer.resize ((size_t) ((f + t + 1) * ch), 0);
                std::copy (file.data.begin(), file.data.begin() + t * ch, buffer.begin() + f * ch);
                lastLoopEnd = le;
                lastLoopLength = le - s + 1;
                r.start = f + e.pos;
                r.end = f + (e.end != 0 ? e.end : le);
                r.loop = e.loopSet ? e.loop : le - s + 1;
                for (int k = 0; k < ch; ++k)
                {
                    const std::int64_t guard = (r.end + 1) * ch + k;
                    if (guard >= 0 && guard < (std::int64_t) buffer.size())
                    {
                        const std::int64_t from = (r.end + 1 - r.loop) * ch + k;
                        buffer[(size_t) guard] = from >= 0 && from < (std::int64_t) buffer.size() ? buffer[(size_t) from] : 0;
                    }
                }
                lastOffset = f;
                f += t + 1;
            }
            r.root = e.root;
            r.high = e.high;
            r.canLoop = e.canLoop;
            regions.push_back (r);
        }
    }
    else
    {
        if (converted.empty() || converted[0].data.empty())
            return nullptr;
        const auto& input = converted[0].data; // taken as mono
        const auto inputLength = (std::int64_t) input.size();
        const auto entries = (std::int64_t) index.samples.size();
        buffer.assign ((size_t) (inputLength + entries + 2), 0);
        std::int64_t m = 0, lastCopyStart = 0;
        for (size_t i = 0; i < index.samples.size(); ++i)
        {
            const auto& e = index.samples[i];
            Region r;
            const std::int64_t length = (std::int64_t) e.end - e.pos + 1;
            if (i > 0 && e.pos == index.samples[i - 1].pos)
            {
                r.start = lastCopyStart;
                r.end = r.start + length - 1;
            }
            else
            {
                for (std::int64_t k = 0; k < length; ++k)
                {
                    const std::int64_t from = e.pos + k, to = m + k;
                    if (from >= 0 && from < inputLength && to >= 0 && to < (std::int64_t) buffer.size())
                        buffer[(size_t) to] = input[(size_t) from];
                }
                r.start = m;
                r.end = m + length - 1;
                const std::int64_t guard = r.end + 1;
                if (guard >= 0 && guard < (std::int64_t) buffer.size())
                {
                    const std::int64_t from = r.end + 1 - e.loop;
                    buffer[(size_t) guard] = from >= 0 && from < (std::int64_t) buffer.size() ? buffer[(size_t) from] : 0;
                }
                lastCopyStart = r.start;
                m = r.end + 2;
            }
            r.loop = e.loop;
            r.root = e.root;
            r.high = e.high;
            r.canLoop = e.canLoop;
            regions.push_back (r);
        }
        buffer.resize ((size_t) (inputLength + entries), 0);
        ch = 1;
    }

    auto table = std::make_shared<Wavetable>();
    const std::int64_t n = (std::int64_t) buffer.size() / ch;
    for (const auto& r : regions)
    {
        WavetableZone z;
        z.root = std::clamp (r.root, 0, 127);
        z.high = std::clamp (r.high, 0, 999);
        std::int64_t start = n < 2 ? 0 : std::clamp<std::int64_t> (r.start, 0, n - 1);
        std::int64_t end = std::min (std::max (r.end, start), std::max<std::int64_t> (n - 1, 0));
        z.start = (std::int32_t) start;
        z.end = (std::int32_t) end;
        std::int64_t back = 0;
        if (r.loop >= 0)
        {
            back = std::min (r.loop, n - start);
            if (back < 1)
                back = 0;
        }
        z.loopBack = r.canLoop ? (std::int32_t) back : z.end;
        table->zones.push_back (z);
    }
    buffer.resize (buffer.size() + (size_t) (4 * ch), 0);
    table->pcm = std::move (buffer);
    table->stereo = ch == 2;
    table->velocityLayers = index.velocityLayers.empty() ? std::vector<std::int32_t> { 0 } : index.velocityLayers;
    table->sampleRate = index.sampleRate;
    table->velocityFactor = index.velocityFactor;
    table->releaseHighNotes = index.releaseHighNotes;
    return table;
}
} // namespace kelv::drkeys
