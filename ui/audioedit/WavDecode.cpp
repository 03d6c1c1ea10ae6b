#include "ui/audioedit/WavDecode.h"

#include <cstring>

namespace kelv::audioedit
{
namespace
{
std::uint32_t le32 (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}
std::uint16_t le16 (const std::uint8_t* p) { return (std::uint16_t) (p[0] | (p[1] << 8)); }

float sampleAt (const std::uint8_t* p, int bits, bool isFloat)
{
    if (isFloat)
    {
        if (bits == 32)
        {
            float f;
            std::memcpy (&f, p, 4);
            return f;
        }
        double d;
        std::memcpy (&d, p, 8);
        return (float) d;
    }
    switch (bits)
    {
        case 8: return ((float) p[0] - 128.0f) / 128.0f;
        case 16: return (float) (std::int16_t) le16 (p) / 32768.0f;
        case 24: return (float) ((std::int32_t) (((std::uint32_t) p[0] << 8) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 24)) >> 8) / 8388608.0f;
        default: return (float) ((double) (std::int32_t) le32 (p) / 2147483648.0);
    }
}
} // namespace

bool decodeWav (const void* bytes, std::size_t size, WavAudio& out)
{
    const auto* data = static_cast<const std::uint8_t*> (bytes);
    if (data == nullptr || size < 20 || std::memcmp (data, "RIFF", 4) != 0 || std::memcmp (data + 8, "WAVE", 4) != 0)
        return false;
    const std::uint8_t* fmt = nullptr;
    std::size_t fmtSize = 0;
    const std::uint8_t* pcm = nullptr;
    std::size_t pcmSize = 0;
    const std::uint8_t* smpl = nullptr;
    std::size_t smplSize = 0;
    std::size_t pos = 12;
    while (pos + 8 <= size)
    {
        const std::uint64_t chunkSize = le32 (data + pos + 4);
        const std::size_t body = pos + 8;
        const std::size_t available = (std::size_t) std::min<std::uint64_t> (chunkSize, size - body);
        if (std::memcmp (data + pos, "fmt ", 4) == 0)
            fmt = data + body, fmtSize = available;
        else if (std::memcmp (data + pos, "data", 4) == 0)
            pcm = data + body, pcmSize = available;
        else if (std::memcmp (data + pos, "smpl", 4) == 0)
            smpl = data + body, smplSize = available;
        pos = (std::size_t) (body + chunkSize + (chunkSize & 1));
        if (body + chunkSize > size)
            break;
    }
    if (fmt == nullptr || fmtSize < 16 || pcm == nullptr)
        return false;
    int format = le16 (fmt);
    const int channels = le16 (fmt + 2);
    const std::uint32_t rate = le32 (fmt + 4);
    const int bits = le16 (fmt + 14);
    if (format == 0xFFFE)
    {
        if (fmtSize < 26)
            return false;
        format = le16 (fmt + 24);
    }
    const bool isFloat = format == 3;
    if (! ((format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || (isFloat && (bits == 32 || bits == 64))))
        return false;
    if (channels < 1 || channels > 8 || rate == 0)
        return false;
    const std::size_t frameBytes = (std::size_t) channels * (std::size_t) (bits / 8);
    const std::size_t frames = pcmSize / frameBytes;
    const int kept = channels >= 2 ? 2 : 1;
    out.channels.assign ((size_t) kept, std::vector<float> (frames));
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < kept; ++c)
            out.channels[(size_t) c][f] = sampleAt (pcm + f * frameBytes + (size_t) c * (size_t) (bits / 8), bits, isFloat);
    out.sampleRate = rate;
    if (smpl != nullptr && smplSize >= 60 && le32 (smpl + 28) >= 1)
    {
        const std::int64_t start = le32 (smpl + 36 + 8);
        const std::int64_t end = le32 (smpl + 36 + 12);
        if (end < (std::int64_t) frames && end >= start)
        {
            out.loopStart = start;
            out.loopEnd = end + 1;
        }
    }
    return true;
}
} // namespace kelv::audioedit
