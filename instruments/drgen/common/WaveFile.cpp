#include "instruments/drgen/common/WaveFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace kelv
{
namespace
{
std::uint32_t u32 (const std::uint8_t* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::uint16_t u16 (const std::uint8_t* p) noexcept { return (std::uint16_t) (p[0] | (p[1] << 8)); }

float sampleAt (const std::uint8_t* p, int bits, int format) noexcept
{
    switch (bits)
    {
        case 8: return 2.0f * ((float) p[0] * 0.003921569f) - 1.0f;
        case 16: return (float) (std::int16_t) u16 (p) / 32768.0f;
        case 24:
        {
            auto v = (std::int32_t) ((std::uint32_t) p[0] << 8 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 24) >> 8;
            return (float) v / 8388608.0f;
        }
        default:
            if (format == 3)
            {
                float f;
                std::memcpy (&f, p, 4);
                return f;
            }
            return (float) ((double) (std::int32_t) u32 (p) / 2147483648.0);
    }
}
} // namespace

std::shared_ptr<const Wave> decodeWave (const std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t size = bytes.size();
    if (size <= 7)
        return nullptr;
    int format = 0, channels = 0, bits = 0;
    std::uint64_t dataStart = 0, dataLength = 0;
    bool haveData = false;
    // Chunk bodies start 8 bytes after their header; the first header sits at byte 12.
    for (std::uint64_t p = 20; p <= size; )
    {
        const std::uint8_t* header = bytes.data() + p - 8;
        const std::uint64_t s = u32 (header + 4);
        if (std::memcmp (header, "fmt ", 4) == 0 && p + 16 <= size)
        {
            format = u16 (bytes.data() + p);
            channels = u16 (bytes.data() + p + 2);
            bits = u16 (bytes.data() + p + 14);
        }
        else if (std::memcmp (header, "data", 4) == 0)
        {
            dataStart = p;
            dataLength = std::min (s, size - p);
            haveData = true;
        }
        p += s + (s & 1) + 8;
    }
    if (! haveData || channels == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return nullptr;
    const std::uint64_t frameSize = (std::uint64_t) bits * (std::uint64_t) channels / 8;
    const std::uint64_t frames = dataLength / frameSize;
    auto wave = std::make_shared<Wave>();
    wave->frames = (std::int64_t) frames;
    wave->samples.assign ((size_t) frames + 4, 0.0f);
    for (std::uint64_t i = 0; i < frames; ++i)
        wave->samples[(size_t) i] = sampleAt (bytes.data() + dataStart + i * frameSize, bits, format);
    return wave;
}

std::shared_ptr<const Wave> loadWave (const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Wave>> cache;
    const std::scoped_lock lock (mutex);
    if (const auto found = cache.find (path); found != cache.end())
        return found->second;
    std::vector<std::uint8_t> bytes;
    if (std::ifstream in { path, std::ios::binary })
        bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    auto wave = decodeWave (bytes);
    cache.emplace (path, wave);
    return wave;
}
} // namespace kelv
