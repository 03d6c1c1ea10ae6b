#include "engine/samples/TakeWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace kelv
{
namespace
{
constexpr uint32_t dataSizeCap = 4294967251u;

void put16 (uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t) v;
    p[1] = (uint8_t) (v >> 8);
}

void put32 (uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t) (v >> (8 * i));
}

uint32_t get32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
uint16_t get16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }

bool commitToDisk (std::FILE* f)
{
    return std::fflush (f) == 0 && ::fsync (fileno (f)) == 0;
}
} // namespace

TakeWriter::~TakeWriter()
{
    close();
}

bool TakeWriter::open (const std::string& path, double rate, int numChannels, bool useFloat, double commitSeconds)
{
    if (file != nullptr)
        close();
    channels = std::clamp (numChannels, 1, 2);
    isFloat = useFloat;
    sampleRate = rate > 0.0 ? rate : 48000.0;
    framesWritten = framesSinceCommit = 0;
    commitEvery = std::max<int64_t> (1024, (int64_t) (sampleRate * commitSeconds));
    file = takes::openFile (path, "wb");
    if (file == nullptr)
    {
        lastError = "could not create the file";
        return false;
    }
    std::setvbuf (file, nullptr, _IOFBF, 65536);
    if (! writeHeader())
    {
        lastError = "could not write the file";
        std::fclose (file);
        file = nullptr;
        return false;
    }
    return true;
}

bool TakeWriter::writeHeader()
{
    if (file == nullptr)
        return false;
    const uint32_t rate = (uint32_t) std::lround (sampleRate);
    const uint32_t blockAlign = (uint32_t) (channels * bytesPerSample());
    const uint64_t bytes = (uint64_t) framesWritten * blockAlign;
    const uint32_t dataSize = (uint32_t) std::min<uint64_t> (bytes, dataSizeCap);
    uint8_t h[44];
    std::memcpy (h, "RIFF", 4);
    put32 (h + 4, dataSize + 36);
    std::memcpy (h + 8, "WAVEfmt ", 8);
    put32 (h + 16, 16);
    put16 (h + 20, isFloat ? 3 : 1);
    put16 (h + 22, (uint32_t) channels);
    put32 (h + 24, rate);
    put32 (h + 28, rate * blockAlign);
    put16 (h + 32, blockAlign);
    put16 (h + 34, isFloat ? 32 : 24);
    std::memcpy (h + 36, "data", 4);
    put32 (h + 40, dataSize);
    if (std::fseek (file, 0, SEEK_SET) != 0)
        return false;
    const bool ok = std::fwrite (h, 1, 44, file) == 44;
    std::fseek (file, (long) (44 + bytes), SEEK_SET);
    return ok;
}

bool TakeWriter::write (const float* const* channelData, int frames)
{
    if (file == nullptr)
        return false;
    if (frames <= 0)
        return true;
    const int bps = bytesPerSample();
    buffer.resize ((size_t) frames * (size_t) channels * (size_t) bps);
    uint8_t* out = buffer.data();
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* src = channelData != nullptr ? channelData[ch] : nullptr;
            const float x = src != nullptr ? src[i] : 0.0f;
            if (isFloat)
            {
                std::memcpy (out, &x, 4);
                out += 4;
            }
            else
            {
                int32_t v;
                if (std::isnan (x))
                    v = 0;
                else if (x < -1.0f)
                    v = -8388607;
                else
                    v = (int32_t) std::nearbyint (std::min ((double) x, 1.0) * 8388607.0);
                out[0] = (uint8_t) v;
                out[1] = (uint8_t) (v >> 8);
                out[2] = (uint8_t) (v >> 16);
                out += 3;
            }
        }
    if (std::fwrite (buffer.data(), 1, buffer.size(), file) != buffer.size())
    {
        lastError = "the disk is full or the file could not be written";
        return false;
    }
    framesWritten += frames;
    framesSinceCommit += frames;
    if (framesSinceCommit >= commitEvery)
    {
        framesSinceCommit = 0;
        if (! writeHeader())
            return false;
        commitToDisk (file);
    }
    return true;
}

bool TakeWriter::close()
{
    if (file == nullptr)
        return true;
    const bool header = writeHeader();
    commitToDisk (file);
    const bool closed = std::fclose (file) == 0;
    file = nullptr;
    return header && closed;
}

namespace takes
{
std::FILE* openFile (const std::string& utf8Path, const char* mode)
{
    // POSIX paths are UTF-8 bytes already.
    return std::fopen (utf8Path.c_str(), mode);
}

bool readWavInfo (std::FILE* f, WavInfo& info)
{
    uint8_t head[12];
    if (f == nullptr || std::fseek (f, 0, SEEK_SET) != 0 || std::fread (head, 1, 12, f) != 12
        || std::memcmp (head, "RIFF", 4) != 0 || std::memcmp (head + 8, "WAVE", 4) != 0)
        return false;
    info.riffSize = get32 (head + 4);
    int64_t offset = 12;
    for (int visited = 0; visited < 64; ++visited)
    {
        uint8_t chunk[8];
        if (std::fseek (f, (long) offset, SEEK_SET) != 0 || std::fread (chunk, 1, 8, f) != 8)
            return false;
        const uint32_t size = get32 (chunk + 4);
        if (std::memcmp (chunk, "fmt ", 4) == 0)
        {
            uint8_t fmt[16];
            if (size < 16 || std::fread (fmt, 1, 16, f) != 16)
                return false;
            info.formatTag = get16 (fmt);
            info.channels = get16 (fmt + 2);
            info.sampleRate = (double) get32 (fmt + 4);
            info.bitsPerSample = get16 (fmt + 14);
            uint8_t ext[24];
            if (info.formatTag == 0xFFFE && size >= 40 && std::fread (ext, 1, 24, f) == 24)
                info.formatTag = get16 (ext + 8);
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            info.dataSizeFieldOffset = offset + 4;
            info.dataStart = offset + 8;
            info.dataSize = size;
            return info.bitsPerSample > 0 && info.channels > 0;
        }
        offset += 8 + (int64_t) size + (size & 1);
    }
    return false;
}

bool repairWav (const std::string& path, int64_t* frames, bool* changed)
{
    if (changed != nullptr)
        *changed = false;
    std::FILE* f = openFile (path, "r+b");
    if (f == nullptr)
        return false;
    WavInfo info;
    if (! readWavInfo (f, info))
    {
        std::fclose (f);
        return false;
    }
    std::fseek (f, 0, SEEK_END);
    const int64_t length = (int64_t) std::ftell (f);
    const int64_t avail = std::max<int64_t> (0, length - info.dataStart);
    int64_t d = std::min<int64_t> (avail, 4294967295LL - info.dataStart);
    const int64_t blockAlign = info.channels * (info.bitsPerSample / 8);
    if (blockAlign > 0)
        d -= d % blockAlign;
    bool ok = true;
    if (d != (int64_t) info.dataSize || info.dataStart + d - 8 != (int64_t) info.riffSize)
    {
        uint8_t field[4];
        put32 (field, (uint32_t) d);
        ok = std::fseek (f, (long) info.dataSizeFieldOffset, SEEK_SET) == 0 && std::fwrite (field, 1, 4, f) == 4;
        put32 (field, (uint32_t) (info.dataStart + d - 8));
        ok = std::fseek (f, 4, SEEK_SET) == 0 && std::fwrite (field, 1, 4, f) == 4 && ok;
        if (changed != nullptr)
            *changed = true;
    }
    if (frames != nullptr)
        *frames = blockAlign < 1 ? 0 : d / blockAlign;
    const bool closed = std::fclose (f) == 0;
    return ok && closed;
}

bool readWav (const std::string& path, std::vector<std::vector<float>>& channels, double* sampleRate)
{
    std::FILE* f = openFile (path, "rb");
    if (f == nullptr)
        return false;
    WavInfo info;
    if (! readWavInfo (f, info) || (info.formatTag != 1 && info.formatTag != 3)
        || (info.bitsPerSample != 16 && info.bitsPerSample != 24 && info.bitsPerSample != 32))
    {
        std::fclose (f);
        return false;
    }
    const int bytes = info.bitsPerSample / 8;
    const int64_t blockAlign = (int64_t) bytes * info.channels;
    const int64_t frames = info.dataSize / blockAlign;
    std::fseek (f, 0, SEEK_END);
    if (info.dataStart + frames * blockAlign > (int64_t) std::ftell (f))
    {
        std::fclose (f); // the data chunk claims more than the file holds
        return false;
    }
    std::vector<uint8_t> data ((size_t) (frames * blockAlign));
    const bool read = std::fseek (f, (long) info.dataStart, SEEK_SET) == 0
                      && std::fread (data.data(), 1, data.size(), f) == data.size();
    std::fclose (f);
    if (! read)
        return false;

    channels.assign ((size_t) info.channels, std::vector<float> ((size_t) frames, 0.0f));
    const uint8_t* p = data.data();
    for (int64_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < info.channels; ++ch, p += bytes)
        {
            float v;
            if (info.formatTag == 3 && bytes == 4)
                std::memcpy (&v, p, 4);
            else if (bytes == 2)
                v = (float) (int16_t) get16 (p) / 32767.0f;
            else if (bytes == 3)
            {
                int32_t s = (int32_t) ((uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16));
                if (s & 0x800000)
                    s -= 0x1000000;
                v = (float) ((double) s / 8388607.0);
            }
            else
                v = (float) ((double) (int32_t) get32 (p) / 2147483647.0);
            channels[(size_t) ch][(size_t) i] = v;
        }
    if (sampleRate != nullptr)
        *sampleRate = info.sampleRate;
    return true;
}
} // namespace takes
} // namespace kelv
