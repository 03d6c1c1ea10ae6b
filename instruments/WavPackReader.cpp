#include "instruments/WavPackReader.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

namespace kelv
{
namespace
{
struct MemoryReader
{
    const uint8_t* data;
    int64_t size;
    int64_t pos = 0;
};

int32_t readBytes (void* id, void* dest, int32_t count)
{
    auto* r = static_cast<MemoryReader*> (id);
    const auto n = (int32_t) std::clamp<int64_t> (r->size - r->pos, 0, std::max (count, 0));
    if (n > 0)
    {
        std::memcpy (dest, r->data + r->pos, (size_t) n);
        r->pos += n;
    }
    return n;
}

int64_t getPos (void* id) { return static_cast<MemoryReader*> (id)->pos; }

int setPosAbs (void* id, int64_t pos)
{
    auto* r = static_cast<MemoryReader*> (id);
    r->pos = std::clamp<int64_t> (pos, 0, r->size);
    return 0;
}

int setPosRel (void* id, int64_t delta, int mode)
{
    auto* r = static_cast<MemoryReader*> (id);
    const int64_t base = mode == SEEK_SET ? 0 : (mode == SEEK_CUR ? r->pos : r->size);
    return setPosAbs (id, base + delta);
}

int pushBackByte (void* id, int c)
{
    auto* r = static_cast<MemoryReader*> (id);
    if (r->pos <= 0)
        return EOF;
    r->pos--;
    return c;
}

int64_t getLength (void* id) { return static_cast<MemoryReader*> (id)->size; }
int canSeek (void*) { return 1; }
} // namespace

bool readWavPack (const uint8_t* data, size_t size, DecodedAudio& out)
{
    if (data == nullptr || size < 32 || std::memcmp (data, "wvpk", 4) != 0)
        return false;

    MemoryReader source { data, (int64_t) size };
    WavpackStreamReader64 reader {};
    reader.read_bytes = readBytes;
    reader.get_pos = getPos;
    reader.set_pos_abs = setPosAbs;
    reader.set_pos_rel = setPosRel;
    reader.push_back_byte = pushBackByte;
    reader.get_length = getLength;
    reader.can_seek = canSeek;

    char error[128] = {};
    WavpackContext* wpc = WavpackOpenFileInputEx64 (&reader, &source, nullptr, error, OPEN_2CH_MAX | OPEN_NORMALIZE, 0);
    if (wpc == nullptr)
        return false;

    const int channels = WavpackGetNumChannels (wpc);
    const int bits = WavpackGetBitsPerSample (wpc);
    const auto rate = WavpackGetSampleRate (wpc);
    const int64_t frames = WavpackGetNumSamples64 (wpc);
    const bool isFloat = (WavpackGetMode (wpc) & MODE_FLOAT) != 0;
    out.sampleRate = (double) rate;
    if (channels < 1 || channels > 2 || bits < 1 || bits > 32 || rate < 1000 || frames < 1 || frames > ((int64_t) 1 << 31))
    {
        WavpackCloseFile (wpc);
        return false;
    }

    // The channels grow with what actually decodes: a header may claim far more frames than the
    // bytes hold, and reserving its claim up front would let a tiny file exhaust memory.
    out.channels.assign ((size_t) channels, {});
    for (auto& c : out.channels)
        c.reserve ((size_t) std::min<int64_t> (frames, (int64_t) size * 8));

    const double scale = 1.0 / std::ldexp (1.0, std::max (1, bits) - 1);
    std::vector<int32_t> buffer (4096 * (size_t) channels);
    int64_t decoded = 0;
    while (decoded < frames)
    {
        const auto want = (uint32_t) std::min<int64_t> (4096, frames - decoded);
        const auto got = WavpackUnpackSamples (wpc, buffer.data(), want);
        if (got == 0)
            break;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& dest = out.channels[(size_t) ch];
            const int32_t* src = buffer.data() + ch;
            for (uint32_t i = 0; i < got; ++i, src += channels)
            {
                float v;
                if (isFloat)
                    std::memcpy (&v, src, sizeof (float));
                else
                    v = (float) (*src * scale);
                dest.push_back (std::isfinite (v) ? v : 0.0f);
            }
        }
        decoded += got;
    }
    WavpackCloseFile (wpc);
    return decoded > 0;
}
} // namespace kelv
