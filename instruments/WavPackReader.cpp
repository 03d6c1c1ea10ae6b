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
    int pushedBack = -1;
};

int32_t readBytes (void* id, void* dest, int32_t count)
{
    auto* r = static_cast<MemoryReader*> (id);
    auto* out = static_cast<uint8_t*> (dest);
    int32_t done = 0;
    if (count > 0 && r->pushedBack >= 0)
    {
        out[done++] = (uint8_t) r->pushedBack;
        r->pushedBack = -1;
    }
    const auto n = (int32_t) std::min<int64_t> (count - done, r->size - r->pos);
    if (n > 0)
    {
        std::memcpy (out + done, r->data + r->pos, (size_t) n);
        r->pos += n;
        done += n;
    }
    return done;
}

int64_t getPos (void* id)
{
    auto* r = static_cast<MemoryReader*> (id);
    return r->pos - (r->pushedBack >= 0 ? 1 : 0);
}

int setPosAbs (void* id, int64_t pos)
{
    auto* r = static_cast<MemoryReader*> (id);
    if (pos < 0 || pos > r->size)
        return -1;
    r->pos = pos;
    r->pushedBack = -1;
    return 0;
}

int setPosRel (void* id, int64_t delta, int mode)
{
    auto* r = static_cast<MemoryReader*> (id);
    const int64_t base = mode == SEEK_SET ? 0 : (mode == SEEK_CUR ? getPos (id) : r->size);
    return setPosAbs (id, base + delta);
}

int pushBackByte (void* id, int c)
{
    auto* r = static_cast<MemoryReader*> (id);
    if (r->pos <= 0)
        return EOF;
    r->pos--;
    r->pushedBack = -1;
    return c;
}

int64_t getLength (void* id) { return static_cast<MemoryReader*> (id)->size; }
int canSeek (void*) { return 1; }
} // namespace

bool readWavPack (const void* data, size_t size, WavPackDecoded& out)
{
    if (data == nullptr || size < 32 || std::memcmp (data, "wvpk", 4) != 0)
        return false;

    MemoryReader source { static_cast<const uint8_t*> (data), (int64_t) size };
    WavpackStreamReader64 reader {};
    reader.read_bytes = readBytes;
    reader.get_pos = getPos;
    reader.set_pos_abs = setPosAbs;
    reader.set_pos_rel = setPosRel;
    reader.push_back_byte = pushBackByte;
    reader.get_length = getLength;
    reader.can_seek = canSeek;

    char error[128] = {};
    WavpackContext* wpc = WavpackOpenFileInputEx64 (&reader, &source, nullptr, error, OPEN_NORMALIZE, 0);
    if (wpc == nullptr)
        return false;

    const int channels = WavpackGetNumChannels (wpc);
    const int bits = WavpackGetBitsPerSample (wpc);
    const auto rate = WavpackGetSampleRate (wpc);
    const int64_t frames = WavpackGetNumSamples64 (wpc);
    const bool isFloat = (WavpackGetMode (wpc) & MODE_FLOAT) != 0;
    if (channels < 1 || channels > 2 || bits < 1 || bits > 32 || rate < 1000 || frames < 0 || frames >= ((int64_t) 1 << 31))
    {
        WavpackCloseFile (wpc);
        return false;
    }

    WavPackDecoded result;
    result.sampleRate = rate > 0 ? (double) rate : out.sampleRate;
    result.channels.assign ((size_t) channels, {});
    for (auto& c : result.channels)
        c.reserve ((size_t) frames);

    const double scale = isFloat ? 1.0 : 1.0 / std::ldexp (1.0, std::max (1, bits) - 1);
    std::vector<int32_t> buffer (4096 * (size_t) channels);
    for (;;)
    {
        const auto got = WavpackUnpackSamples (wpc, buffer.data(), 4096);
        if (got == 0)
            break;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& out = result.channels[(size_t) ch];
            const size_t base = out.size();
            out.resize (base + got);
            const int32_t* src = buffer.data() + ch;
            for (uint32_t i = 0; i < got; ++i, src += channels)
            {
                if (isFloat)
                    std::memcpy (&out[base + i], src, sizeof (float));
                else
                    out[base + i] = (float) (*src * scale);
            }
        }
    }
    WavpackCloseFile (wpc);
    if (result.channels[0].empty())
        return false;
    out = std::move (result);
    return true;
}
} // namespace kelv
