#include "io/codecs/OggVorbisDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kelv
{
namespace
{
uint32_t le32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }

struct MemoryStream
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

size_t readCallback (void* dest, size_t size, size_t count, void* source)
{
    auto* s = static_cast<MemoryStream*> (source);
    const size_t wanted = size * count;
    const size_t n = std::min (wanted, s->size - s->pos);
    std::memcpy (dest, s->data + s->pos, n);
    s->pos += n;
    return size == 0 ? 0 : n / size;
}

int seekCallback (void* source, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<MemoryStream*> (source);
    int64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? (int64_t) s->pos : (int64_t) s->size);
    const int64_t target = base + offset;
    if (target < 0 || target > (int64_t) s->size)
        return -1;
    s->pos = (size_t) target;
    return 0;
}

long tellCallback (void* source) { return (long) static_cast<MemoryStream*> (source)->pos; }
} // namespace

bool isOggStream (const void* data, size_t size)
{
    return data != nullptr && size >= 4 && std::memcmp (data, "OggS", 4) == 0;
}

bool isOggVorbisWav (const void* data, size_t size)
{
    auto* p = static_cast<const uint8_t*> (data);
    if (p == nullptr || size < 20 || std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WAVE", 4) != 0)
        return false;
    size_t pos = 12;
    while (pos + 8 <= size)
    {
        const uint32_t chunkSize = le32 (p + pos + 4);
        const size_t body = pos + 8;
        if (std::memcmp (p + pos, "fmt ", 4) == 0)
        {
            if (chunkSize < 2 || body + 2 > size)
                return false;
            const int tag = p[body] | (p[body + 1] << 8);
            return tag == 0x674F || tag == 0x6750 || tag == 0x6751;
        }
        const uint64_t next = (uint64_t) body + chunkSize + (chunkSize & 1);
        if (next > size)
            return false;
        pos = (size_t) next;
    }
    return false;
}

bool decodeOggVorbis (const void* data, size_t size, OggVorbisDecoded& out)
{
    out = OggVorbisDecoded();
    auto* p = static_cast<const uint8_t*> (data);
    if (p == nullptr || size == 0)
        return false;

    // A WAV-wrapped stream starts at its first page.
    size_t start = 0;
    if (! isOggStream (p, size))
    {
        const uint8_t magic[] = { 'O', 'g', 'g', 'S' };
        auto it = std::search (p, p + size, magic, magic + 4);
        if (it == p + size)
            return false;
        start = (size_t) (it - p);
    }

    MemoryStream stream { p + start, size - start };
    OggVorbis_File vf;
    ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };
    if (ov_open_callbacks (&stream, &vf, nullptr, 0, callbacks) != 0)
        return false;

    for (;;)
    {
        float** pcm = nullptr;
        int link = 0;
        const long n = ov_read_float (&vf, &pcm, 4096, &link);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        const vorbis_info* info = ov_info (&vf, link);
        if (info == nullptr || info->channels < 1 || info->channels > 2)
            continue;
        if (out.channels == 0)
        {
            out.channels = info->channels;
            out.sampleRate = (int) info->rate;
            out.data.assign ((size_t) out.channels, {});
        }
        if (info->channels != out.channels)
            continue;
        for (int ch = 0; ch < out.channels; ++ch)
            out.data[(size_t) ch].insert (out.data[(size_t) ch].end(), pcm[ch], pcm[ch] + n);
    }
    ov_clear (&vf);
    return out.channels > 0;
}
} // namespace kelv
