#include "instruments/verowave/VeroWaveImport.h"

#include "instruments/verowave/VeroWaveState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::dw
{
namespace
{
std::uint32_t readU32 (const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16) | ((std::uint32_t) b[at + 3] << 24);
}

std::uint16_t readU16 (const std::vector<std::uint8_t>& b, std::size_t at) { return (std::uint16_t) (b[at] | (b[at + 1] << 8)); }

void put (std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

void putText (std::vector<std::uint8_t>& out, const char* text) { out.insert (out.end(), text, text + std::strlen (text)); }
} // namespace

bool isIntegerPcmWav (const std::vector<std::uint8_t>& b)
{
    if (b.size() < 20 || std::memcmp (b.data(), "RIFF", 4) != 0 || std::memcmp (b.data() + 8, "WAVE", 4) != 0)
        return false;
    for (std::size_t at = 12; b.size() - at >= 8;)
    {
        const auto size = (std::uint64_t) readU32 (b, at + 4);
        if (std::memcmp (b.data() + at, "fmt ", 4) == 0 && b.size() - at >= 24)
        {
            auto format = readU16 (b, at + 8);
            const auto bits = readU16 (b, at + 22);
            if (format == 0xfffe && size > 25)
                format = b.size() - at >= 34 ? readU16 (b, at + 32) : 0;
            return format == 1 && (bits == 8 || bits == 16);
        }
        const auto step = size + (size & 1) + 8;
        if (step > b.size() - at)
            break;
        at += (std::size_t) step;
    }
    return false;
}

std::vector<std::uint8_t> embeddedSampleAsWav (const Zone& zone)
{
    const int bytes = zone.bitsPerSample == 16 ? 2 : 4;
    const std::uint64_t frames = zone.frameCount > 0 ? (std::uint64_t) zone.frameCount : 0;
    const auto channels = zone.channelCount;
    if (zone.embeddedData.empty() || (channels != 1 && channels != 2) || (zone.bitsPerSample != 16 && zone.bitsPerSample != 32))
        return {};
    if (! (zone.sampleRate >= 1000.0f && zone.sampleRate <= 384000.0f))
        return {};
    // A stored frame count past the data cannot match its size; checked before multiplying.
    if (frames > zone.embeddedData.size() || (frames + 512) * (std::uint64_t) bytes * (std::uint64_t) channels != zone.embeddedData.size())
        return {};
    const auto dataBytes = frames * (std::uint64_t) channels * (std::uint64_t) bytes;
    if (dataBytes > 0xffffffffull - 36)
        return {};
    const auto rate = (std::uint32_t) std::lround (zone.sampleRate);
    std::vector<std::uint8_t> out;
    out.reserve ((std::size_t) dataBytes + 44);
    putText (out, "RIFF");
    put (out, (std::uint32_t) dataBytes + 36, 4);
    putText (out, "WAVEfmt ");
    put (out, 16, 4);
    put (out, bytes == 2 ? 1 : 3, 2);
    put (out, (std::uint32_t) channels, 2);
    put (out, rate, 4);
    put (out, rate * (std::uint32_t) channels * (std::uint32_t) bytes, 4);
    put (out, (std::uint32_t) (channels * bytes), 2);
    put (out, (std::uint32_t) bytes * 8, 2);
    putText (out, "data");
    put (out, (std::uint32_t) dataBytes, 4);
    const auto* data = zone.embeddedData.data();
    for (std::uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const auto* sample = data + ((std::uint64_t) c * (frames + 512) + 256 + f) * (std::uint64_t) bytes;
            out.insert (out.end(), sample, sample + bytes);
        }
    return out;
}

bool importVeroWaveChannel (ChannelDef& channel, const std::vector<std::uint8_t>& state,
                            const std::function<std::string (const std::string&)>& resolveSamplePath,
                            const std::function<std::vector<std::uint8_t> (const std::string&)>& readFile,
                            const std::function<std::string (const std::vector<std::uint8_t>&, const std::string&)>& storeSample)
{
    const auto parsed = parseState (state);
    if (! parsed || ! resolveSamplePath)
        return false;
    const auto* program = parsed->firstProgramWithZones();
    if (program == nullptr)
        return false;

    std::vector<SampleZone> zones;
    std::vector<bool> flags;
    int withSample = 0;
    for (std::size_t i = 0; i < program->zones.size(); ++i)
    {
        const auto& z = program->zones[i];
        SampleZone out;
        out.rootKey = std::clamp (z.root, 0, 127);
        out.lowKey = std::clamp (z.lowKey, 0, 127);
        out.highKey = std::max (std::min (z.highKey, 127), out.lowKey);
        out.lowVelocity = std::clamp (z.lowVelocity, 0, 127);
        out.highVelocity = std::max (std::min (z.highVelocity, 127), out.lowVelocity);
        bool integer = false;
        if (! z.samplePath.empty())
            out.sample = resolveSamplePath (z.samplePath);
        if (! out.sample.empty())
            integer = readFile && isIntegerPcmWav (readFile (out.sample));
        else if (storeSample)
        {
            const auto wav = embeddedSampleAsWav (z);
            if (! wav.empty())
            {
                out.sample = storeSample (wav, channel.name + " " + std::to_string (i + 1));
                integer = z.bitsPerSample == 16;
            }
        }
        withSample += out.sample.empty() ? 0 : 1;
        zones.push_back (std::move (out));
        flags.push_back (integer);
    }
    if (withSample == 0)
        return false;
    channel.instrument = 39;
    channel.zones = std::move (zones);
    channel.modelParams = encodeZoneFormats (flags);
    channel.pluginState = state;
    return true;
}
} // namespace kelv::dw
