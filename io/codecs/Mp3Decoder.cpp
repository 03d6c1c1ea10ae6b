#include "io/codecs/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace kelv
{
namespace
{
struct FrameHeader
{
    int version = 0;   // 1 = MPEG 1, 2 = MPEG 2, 3 = MPEG 2.5
    int layer = 0;
    int bitrateKbps = 0;
    int sampleRate = 0;
    int channels = 0;
    int samplesPerFrame = 0;
    int frameBytes = 0;
};

bool parseHeader (const uint8_t* p, FrameHeader& h)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = (p[2] >> 4) & 15;
    const int rateIndex = (p[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;

    h.version = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 3);
    h.layer = 4 - layerBits;
    static const int rates[3][3] = { { 44100, 48000, 32000 }, { 22050, 24000, 16000 }, { 11025, 12000, 8000 } };
    h.sampleRate = rates[h.version - 1][rateIndex];
    static const int bitratesV1[3][15] = {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } };
    static const int bitratesV2[3][15] = {
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } };
    h.bitrateKbps = h.version == 1 ? bitratesV1[h.layer - 1][bitrateIndex] : bitratesV2[h.layer - 1][bitrateIndex];
    h.channels = ((p[3] >> 6) & 3) == 3 ? 1 : 2;
    h.samplesPerFrame = h.layer == 1 ? 384 : ((h.layer == 3 && h.version != 1) ? 576 : 1152);
    const int padding = (p[2] >> 1) & 1;
    if (h.bitrateKbps == 0)
        h.frameBytes = 0;
    else if (h.layer == 1)
        h.frameBytes = (12 * h.bitrateKbps * 1000 / h.sampleRate + padding) * 4;
    else
        h.frameBytes = h.samplesPerFrame / 8 * h.bitrateKbps * 1000 / h.sampleRate + padding;
    return true;
}

size_t id3v2Size (const uint8_t* p, size_t size)
{
    if (size < 10 || std::memcmp (p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF)
        return 0;
    if ((p[6] | p[7] | p[8] | p[9]) & 0x80)
        return 0;
    size_t body = ((size_t) p[6] << 21) | ((size_t) p[7] << 14) | ((size_t) p[8] << 7) | p[9];
    return 10 + body + ((p[5] & 0x10) ? 10 : 0);
}

bool startsWith (const uint8_t* p, size_t size, const char* magic)
{
    const auto n = std::strlen (magic);
    return size >= n && std::memcmp (p, magic, n) == 0;
}

uint32_t be32 (const uint8_t* p) { return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3]; }

/** Reads the Xing/Info header of the first frame, with the LAME delay and padding. */
void readInfoFrame (const uint8_t* p, size_t size, const FrameHeader& h, Mp3Decoded& out)
{
    if (h.layer != 3)
        return;
    const size_t sideInfo = h.version == 1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    size_t o = 4 + sideInfo;
    if (o + 8 > size || (std::memcmp (p + o, "Xing", 4) != 0 && std::memcmp (p + o, "Info", 4) != 0))
        return;
    out.hasInfoFrame = 1;
    out.infoFrameSamples = h.samplesPerFrame;
    const uint32_t flags = be32 (p + o + 4);
    o += 8;
    if (flags & 1)
    {
        if (o + 4 > size)
            return;
        out.infoFrameCount = be32 (p + o);
        o += 4;
    }
    if (flags & 2) o += 4;
    if (flags & 4) o += 100;
    if (flags & 8) o += 4;
    // LAME extension: 9 bytes of encoder name, then 12 bytes before the delay/padding triple.
    if (o + 24 <= size)
    {
        const uint8_t* d = p + o + 21;
        out.encoderDelay = (d[0] << 4) | (d[1] >> 4);
        out.encoderPadding = ((d[1] & 15) << 8) | d[2];
    }
}

/** The first frame header within the first 1 MiB after any ID3v2 tag, or -1. */
long findFirstFrame (const uint8_t* p, size_t size, FrameHeader& h)
{
    size_t start = 0;
    while (auto tag = id3v2Size (p + start, size - start))
    {
        start += tag;
        if (start >= size)
            return -1;
    }
    const size_t limit = std::min (size, start + (size_t) (1 << 20));
    for (size_t i = start; i + 4 <= limit; ++i)
        if (parseHeader (p + i, h))
            return (long) i;
    return -1;
}

void ensureLibrary()
{
    static std::once_flag once;
    std::call_once (once, [] { mpg123_init(); });
}
} // namespace

bool looksLikeMp3 (const void* data, size_t size)
{
    auto* p = static_cast<const uint8_t*> (data);
    if (p == nullptr || size < 4)
        return false;
    for (auto* magic : { "RIFF", "RIFX", "RF64", "FORM", "fLaC", "OggS", "wvpk", "caff", "MThd" })
        if (startsWith (p, size, magic))
            return false;
    if (id3v2Size (p, size) > 0)
        return true;
    FrameHeader h;
    const size_t limit = std::min (size, (size_t) (1 << 20));
    for (size_t i = 0; i + 4 <= limit; ++i)
        if (parseHeader (p + i, h))
            return true;
    return false;
}

bool decodeMp3 (const void* data, size_t size, Mp3Decoded& out, int flags)
{
    out = Mp3Decoded();
    auto* p = static_cast<const uint8_t*> (data);
    if (p == nullptr || size < 4)
        return false;

    FrameHeader first;
    const long firstPos = findFirstFrame (p, size, first);
    if (firstPos < 0)
        return false;
    out.sampleRate = first.sampleRate;
    out.channels = first.channels;
    out.layer = first.layer;
    out.bitrateKbps = first.bitrateKbps;
    readInfoFrame (p + firstPos, size - (size_t) firstPos, first, out);

    ensureLibrary();
    int err = 0;
    mpg123_handle* mh = mpg123_new (nullptr, &err);
    if (mh == nullptr)
        return false;
    mpg123_param (mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_param (mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none (mh);
    const long rates[] = { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
    for (auto r : rates)
        mpg123_format (mh, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    bool ok = mpg123_open_feed (mh) == MPG123_OK && mpg123_feed (mh, p, size) == MPG123_OK;
    int streamChannels = out.channels;
    while (ok)
    {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int r = mpg123_decode_frame (mh, &num, &audio, &bytes);
        if (r == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat (mh, &rate, &ch, &enc);
            if (rate != out.sampleRate)
                break; // frames at another rate are not ours
            streamChannels = ch;
            continue;
        }
        if (r == MPG123_NEED_MORE || r == MPG123_DONE)
            break;
        if (r != MPG123_OK)
        {
            if (r == MPG123_ERR)
                break;
            continue;
        }
        const auto* f = reinterpret_cast<const float*> (audio);
        const auto stride = (size_t) std::max (1, streamChannels);
        const size_t frames = bytes / sizeof (float) / stride;
        const size_t base = out.left.size();
        out.left.resize (base + frames);
        if (out.channels == 2)
            out.right.resize (base + frames);
        for (size_t i = 0; i < frames; ++i)
        {
            out.left[base + i] = f[i * stride];
            if (out.channels == 2)
                out.right[base + i] = f[i * stride + (stride > 1 ? 1 : 0)];
        }
    }
    mpg123_delete (mh);

    if (out.left.empty())
    {
        out = Mp3Decoded();
        return false;
    }

    if (flags == 0)
    {
        if (out.hasInfoFrame)
        {
            out.left.insert (out.left.begin(), (size_t) out.infoFrameSamples, 0.0f);
            if (! out.right.empty())
                out.right.insert (out.right.begin(), (size_t) out.infoFrameSamples, 0.0f);
        }
    }
    else
    {
        auto trim = [&] (std::vector<float>& v)
        {
            if (v.empty())
                return;
            const auto decodedFrames = (int64_t) v.size();
            if (out.infoFrameCount > 0 && decodedFrames == out.infoFrameCount * out.infoFrameSamples)
                v.resize ((size_t) std::max<int64_t> (0, decodedFrames - out.encoderPadding));
            const auto cut = std::min ((size_t) out.encoderDelay, v.size());
            v.erase (v.begin(), v.begin() + (long) cut);
        };
        trim (out.left);
        trim (out.right);
    }
    return ! out.left.empty();
}
} // namespace kelv
