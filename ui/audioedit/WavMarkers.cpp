#include "ui/audioedit/WavMarkers.h"

#include <algorithm>
#include <cstring>

namespace kelv::audioedit
{
namespace
{
uint32_t le32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
} // namespace

void readWavMarkers (WavMarkers& out, const void* data, size_t size, int64_t frames)
{
    out = WavMarkers();
    auto* p = static_cast<const uint8_t*> (data);
    if (p == nullptr || frames <= 0 || size < 12 || std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WAVE", 4) != 0)
        return;

    size_t pos = 12;
    while (pos + 8 <= size)
    {
        const uint32_t chunkSize = le32 (p + pos + 4);
        const size_t body = pos + 8;
        const size_t available = std::min<size_t> (chunkSize, size - body);
        if (std::memcmp (p + pos, "cue ", 4) == 0 && available >= 4)
        {
            const uint32_t count = le32 (p + body);
            for (uint32_t i = 0; i < count; ++i)
            {
                const size_t point = body + 4 + (size_t) i * 24;
                if (point + 24 > body + available)
                    break;
                const int64_t offset = le32 (p + point + 20);
                out.cues.push_back (std::min<int64_t> (offset, frames - 1));
            }
        }
        else if (std::memcmp (p + pos, "acid", 4) == 0 && available >= 16)
        {
            const uint32_t beats = le32 (p + body + 12);
            out.beats = (beats >= 1 && beats <= 65535) ? (float) beats : 0.0f;
        }
        const uint64_t next = (uint64_t) body + chunkSize + (chunkSize & 1);
        if (next > size)
            break;
        pos = (size_t) next;
    }
    std::sort (out.cues.begin(), out.cues.end());
}
} // namespace kelv::audioedit
