#include "instruments/morvane/MorvaneNoiseSample.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace kelv
{
namespace
{
std::uint32_t le (const std::vector<std::uint8_t>& b, std::int64_t at, int count)
{
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v |= (std::uint32_t) b[(size_t) at + (size_t) i] << (8 * i);
    return v;
}

bool readFile (const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;
    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return true;
}

struct NoiseCache
{
    std::mutex lock;
    std::map<std::string, std::shared_ptr<morvane::NoiseSample>> samples;
};

NoiseCache& noiseCache()
{
    static NoiseCache cache;
    return cache;
}
} // namespace

namespace morvane
{
std::shared_ptr<NoiseSample> decodeNoiseSample (const std::vector<std::uint8_t>& bytes)
{
    const auto size = (std::int64_t) bytes.size();
    if (size <= 20)
        return nullptr;
    int formatTag = 0, channels = 0, bits = 0;
    double rate = 0.0;
    std::int64_t dataStart = -1, dataLength = 0;
    bool looped = false;
    std::int32_t loopStart = 0, loopEnd = 0;
    for (std::int64_t at = 12; at < size - 8;)
    {
        const auto chunkSize = (std::int64_t) le (bytes, at + 4, 4);
        const auto* id = bytes.data() + at;
        if (std::memcmp (id, "fmt ", 4) == 0 && size >= at + 24)
        {
            formatTag = (int) le (bytes, at + 8, 2);
            channels = (int) le (bytes, at + 10, 2);
            rate = (double) le (bytes, at + 12, 4);
            bits = (int) le (bytes, at + 22, 2);
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            dataStart = at + 8;
            dataLength = std::min (chunkSize, size - dataStart);
        }
        else if (std::memcmp (id, "smpl", 4) == 0 && chunkSize >= 60 && size >= at + 60 && le (bytes, at + 36, 4) != 0)
        {
            looped = true;
            loopStart = (std::int32_t) le (bytes, at + 52, 4);
            loopEnd = (std::int32_t) le (bytes, at + 56, 4);
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    const bool isFloat = formatTag == 3;
    if (dataStart < 0 || (channels != 1 && channels != 2) || (! isFloat && bits != 16))
        return nullptr;
    const int bytesPerSample = isFloat ? 4 : 2;
    const auto frames = dataLength / (channels * bytesPerSample);
    if (frames < 1 || frames > 0x7ffffff0)
        return nullptr;
    auto sample = std::make_shared<NoiseSample>();
    sample->channels = channels;
    sample->frames = (std::int32_t) frames;
    sample->sampleRate = rate;
    sample->loopStart = looped ? loopStart : 0;
    sample->loopEnd = looped ? loopEnd : (std::int32_t) frames;
    for (int c = 0; c < channels; ++c)
    {
        auto& out = sample->data[(size_t) c];
        out.assign ((size_t) frames + 4, 0.0f);
        for (std::int64_t f = 0; f < frames; ++f)
        {
            const auto at = dataStart + (f * channels + c) * bytesPerSample;
            if (isFloat)
            {
                const auto bitsOf = le (bytes, at, 4);
                std::memcpy (&out[(size_t) f], &bitsOf, 4);
            }
            else
            {
                out[(size_t) f] = (float) (std::int16_t) le (bytes, at, 2) * (1.0f / 32768.0f);
            }
        }
    }
    return sample;
}
} // namespace morvane

std::shared_ptr<morvane::NoiseSample> loadNoiseSample (std::string& path)
{
    if (path.empty())
        return nullptr;
    auto& cache = noiseCache();
    {
        const std::lock_guard<std::mutex> hold (cache.lock);
        if (auto found = cache.samples.find (path); found != cache.samples.end())
            return found->second;
    }
    const std::string key = path;
    std::vector<std::uint8_t> bytes;
    bool opened = readFile (path, bytes);
    if (! opened)
    {
        std::replace (path.begin(), path.end(), '\\', '/');
        opened = readFile (path, bytes);
    }
    auto sample = opened ? morvane::decodeNoiseSample (bytes) : nullptr;
    const std::lock_guard<std::mutex> hold (cache.lock);
    return cache.samples.emplace (key, std::move (sample)).first->second;
}
} // namespace kelv
