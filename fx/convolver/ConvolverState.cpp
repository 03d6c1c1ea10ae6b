#include "fx/convolver/ConvolverState.h"

#include "fx/drmap/DrBytes.h"
#include "instruments/WavPackReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::convolver
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr char chunkMagic[4] = { 'K', 'V', 'C', 'V' };

void putU32 (Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}

std::uint16_t u16 (const Bytes& s, size_t at) noexcept
{
    return at + 2 <= s.size() ? (std::uint16_t) (s[at] | (s[at + 1] << 8)) : 0;
}

bool fits (const Bytes& s, std::uint64_t at, std::uint64_t size) noexcept { return at <= s.size() && size <= s.size() - at; }
} // namespace

std::optional<DrConvolverState> parseDrState (const Bytes& s)
{
    if (s.size() < 22)
        return std::nullopt;
    const std::uint32_t word = drbytes::u32 (s, 0);
    if (word < 10 || word >= 0xF0004)
        return std::nullopt;
    DrConvolverState st;
    st.version = (std::int32_t) (word >= 65536 ? word >> 16 : word);
    st.dry = drbytes::i32 (s, 4);
    st.wet = drbytes::i32 (s, 8);
    st.inputSeparation = drbytes::i32 (s, 12);
    st.wetSeparation = drbytes::i32 (s, 16);
    st.external = s[20] != 0;
    std::uint64_t at = 22, nameLength = s[21];
    if (nameLength == 255)
    {
        if (s.size() < 26)
            return std::nullopt;
        nameLength = drbytes::u32 (s, 22);
        at = 26;
    }
    if (! fits (s, at, nameLength))
        return std::nullopt;
    st.fileName.assign ((const char*) s.data() + at, (size_t) nameLength);
    at += nameLength;

    if (! st.external)
    {
        if (! fits (s, at, 4))
            return std::nullopt;
        const std::int32_t n = drbytes::i32 (s, (size_t) at);
        at += 4;
        if (n >= 1)
        {
            if (! fits (s, at, (std::uint64_t) n))
                return std::nullopt;
            st.embedded.assign (s.begin() + (std::ptrdiff_t) at, s.begin() + (std::ptrdiff_t) (at + (std::uint64_t) n));
            at += (std::uint64_t) n;
        }
    }

    at += 36;
    for (auto& envelope : st.envelopes)
    {
        if (! fits (s, at, 12))
            return std::nullopt;
        const std::uint32_t count = drbytes::u32 (s, (size_t) (at + 8));
        if (count > 100000 || ! fits (s, at, 24ull * count + 32))
            return std::nullopt;
        envelope.reserve (count);
        std::uint64_t p = at + 12;
        for (std::uint32_t i = 0; i < count; ++i, p += 24)
        {
            EnvelopePoint point;
            point.x = drbytes::f64 (s, (size_t) p);
            point.value = drbytes::f64 (s, (size_t) p + 8);
            point.extra = drbytes::i32 (s, (size_t) p + 16);
            point.flag = s[(size_t) p + 20];
            envelope.push_back (point);
        }
        at = p + 20;
    }

    if (! fits (s, at, 4))
        return std::nullopt;
    st.flagsOffset = at;
    std::copy (s.begin() + (std::ptrdiff_t) at, s.begin() + (std::ptrdiff_t) at + 4, st.flags.begin());
    at += 4;
    if (st.version >= 15)
    {
        if (! fits (s, at, 4))
            return std::nullopt;
        st.extraValue = drbytes::i32 (s, (size_t) at);
        at += 4;
    }
    st.valueCount = st.version >= 11 ? 5 : 4;
    if (! fits (s, at, 4ull * (std::uint64_t) st.valueCount))
        return std::nullopt;
    st.valuesOffset = at;
    st.firstValue = drbytes::i32 (s, (size_t) at);
    st.predelay = drbytes::i32 (s, (size_t) at + 4);
    st.selfConvolution = drbytes::i32 (s, (size_t) at + 8);
    st.stretch = drbytes::i32 (s, (size_t) at + 12);
    st.eqAmount = st.valueCount == 5 ? drbytes::i32 (s, (size_t) at + 16) : 1000;
    return st;
}

Bytes makeStateChunk (const Bytes& drState, const Bytes& fileBytes)
{
    Bytes out (chunkMagic, chunkMagic + 4);
    out.reserve (16 + drState.size() + fileBytes.size());
    putU32 (out, 1);
    putU32 (out, (std::uint32_t) drState.size());
    out.insert (out.end(), drState.begin(), drState.end());
    putU32 (out, (std::uint32_t) fileBytes.size());
    out.insert (out.end(), fileBytes.begin(), fileBytes.end());
    return out;
}

bool splitStateChunk (const Bytes& chunk, Bytes& drState, Bytes& fileBytes)
{
    if (chunk.size() < 16 || std::memcmp (chunk.data(), chunkMagic, 4) != 0 || drbytes::u32 (chunk, 4) != 1)
        return false;
    const std::uint64_t stateLength = drbytes::u32 (chunk, 8);
    if (! fits (chunk, 12, stateLength + 4))
        return false;
    const std::uint64_t fileLength = drbytes::u32 (chunk, (size_t) (12 + stateLength));
    if (! fits (chunk, 16 + stateLength, fileLength))
        return false;
    drState.assign (chunk.begin() + 12, chunk.begin() + (std::ptrdiff_t) (12 + stateLength));
    fileBytes.assign (chunk.begin() + (std::ptrdiff_t) (16 + stateLength), chunk.begin() + (std::ptrdiff_t) (16 + stateLength + fileLength));
    return true;
}

std::optional<Impulse> decodeImpulse (const Bytes& b)
{
    const bool wav = b.size() >= 12 && std::memcmp (b.data(), "RIFF", 4) == 0 && std::memcmp (b.data() + 8, "WAVE", 4) == 0;
    if (! wav)
    {
        if (b.empty())
            return std::nullopt;
        DecodedAudio decoded;
        if (! readWavPack (b.data(), b.size(), decoded) || decoded.channels.empty())
            return std::nullopt;
        Impulse impulse;
        impulse.left = decoded.channels[0];
        impulse.right = decoded.channels.size() > 1 ? decoded.channels[1] : decoded.channels[0];
        impulse.sampleRate = decoded.sampleRate;
        return impulse;
    }

    std::uint16_t tag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::uint64_t dataStart = 0, dataSize = 0;
    bool haveData = false;
    if (b.size() >= 20)
        for (std::uint64_t at = 12; fits (b, at, 8);)
        {
            const std::uint64_t h = drbytes::u32 (b, (size_t) at + 4), data = at + 8;
            if (std::memcmp (b.data() + at, "fmt ", 4) == 0 && fits (b, data, 16))
            {
                tag = u16 (b, (size_t) data);
                channels = u16 (b, (size_t) data + 2);
                rate = drbytes::u32 (b, (size_t) data + 4);
                bits = u16 (b, (size_t) data + 14);
                if (tag == 0xFFFE && h >= 40 && fits (b, data + 24, 2))
                    tag = u16 (b, (size_t) data + 24);
            }
            else if (std::memcmp (b.data() + at, "data", 4) == 0)
            {
                haveData = true;
                dataStart = data;
                dataSize = std::min<std::uint64_t> (h, b.size() - data);
            }
            at = data + h + (h & 1);
        }
    const bool pcm = tag == 1 && bits < 40, floating = tag == 3 && (bits == 32 || bits == 64);
    if (! haveData || channels < 1 || rate == 0 || bits < 8 || ! (pcm || floating))
        return std::nullopt;

    const std::uint64_t width = bits / 8u, frame = channels * width, frames = dataSize / frame;
    Impulse impulse;
    impulse.sampleRate = rate;
    impulse.left.resize ((size_t) frames);
    impulse.right.resize ((size_t) frames);
    const auto sampleAt = [&] (std::uint64_t at) -> float
    {
        const std::uint8_t* p = b.data() + at;
        if (floating)
        {
            if (width == 4)
            {
                float f;
                std::memcpy (&f, p, 4);
                return f;
            }
            double d;
            std::memcpy (&d, p, 8);
            return (float) d;
        }
        switch (width)
        {
            case 1: return (float) ((int) p[0] - 128) * 0x1p-7f;
            case 2: return (float) (std::int16_t) (p[0] | (p[1] << 8)) * 0x1p-15f;
            case 3: return (float) ((std::int32_t) ((std::uint32_t) p[0] << 8 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 24) >> 8) * 0x1p-23f;
            default:
            {
                std::int32_t v;
                std::memcpy (&v, p, 4);
                return (float) ((double) v * 0x1p-31);
            }
        }
    };
    for (std::uint64_t i = 0; i < frames; ++i)
    {
        const std::uint64_t at = dataStart + i * frame;
        impulse.left[(size_t) i] = sampleAt (at);
        impulse.right[(size_t) i] = channels > 1 ? sampleAt (at + width) : impulse.left[(size_t) i];
    }
    return impulse;
}
} // namespace kelv::convolver
