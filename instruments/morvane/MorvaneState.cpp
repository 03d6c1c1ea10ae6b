#include "instruments/morvane/MorvaneState.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kelv
{
namespace
{
using namespace morvane;

[[noreturn]] void fail (const char* why) { throw std::runtime_error (why); }

/** Bounds-checked little-endian reads over the payload (the blob after its 8-byte header). */
class Payload
{
public:
    Payload (const std::uint8_t* data, std::int64_t size) : bytes (data), size (size) {}

    void need (std::int64_t at, std::int64_t count) const
    {
        if (at < 0 || count < 0 || at > size || count > size - at)
            fail ("Divuriru state truncated");
    }

    std::uint32_t u32 (std::int64_t at) const
    {
        need (at, 4);
        const auto* p = bytes + at;
        return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
    }

    std::int32_t i32 (std::int64_t at) const { return (std::int32_t) u32 (at); }

    float f32 (std::int64_t at) const
    {
        const auto bits = u32 (at);
        float v;
        std::memcpy (&v, &bits, 4);
        return v;
    }

    std::uint8_t byte (std::int64_t at) const
    {
        need (at, 1);
        return bytes[at];
    }

    /** Checks the tag written in reading order ("Mor0") against its stored, reversed bytes. */
    void tag (std::int64_t at, const char* name) const
    {
        need (at, 4);
        for (int i = 0; i < 4; ++i)
            if (bytes[at + i] != (std::uint8_t) name[3 - i])
                fail ("Divuriru tag");
    }

    /** A sized chunk at `at`: its size, then its tag. Gives the chunk end (tag offset plus size). */
    std::int64_t chunk (std::int64_t at, const char* name) const
    {
        const auto s = i32 (at);
        tag (at + 4, name);
        if (s < 0)
            fail ("Divuriru size");
        return at + 4 + s;
    }

    /** A settings block at `at`, copied into `minimum` or more zero-filled bytes; `end` is where it stops. */
    std::vector<std::uint8_t> block (std::int64_t at, std::int64_t minimum, std::int64_t& end) const
    {
        const auto length = i32 (at);
        if (length < 0)
            fail ("Divuriru size");
        need (at, length);
        std::vector<std::uint8_t> copy ((size_t) std::max<std::int64_t> (length, minimum), 0);
        std::memcpy (copy.data(), bytes + at, (size_t) length);
        end = at + length;
        return copy;
    }

    /** A count read at `at`, refused when it could not be genuine for the bytes there are (a
        stride of 0 would otherwise let a forged count fill the memory). */
    std::int64_t count (std::int64_t at) const
    {
        const auto n = i32 (at);
        if (n > size)
            fail ("Divuriru state truncated");
        return n;
    }

    std::int64_t length() const { return size; }

private:
    const std::uint8_t* bytes;
    std::int64_t size;
};

/** Reads of a settings block copy (always long enough for its fields). */
struct Fields
{
    const std::vector<std::uint8_t>& b;

    std::uint32_t u32 (size_t at) const
    {
        return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16) | ((std::uint32_t) b[at + 3] << 24);
    }
    std::int32_t i32 (size_t at) const { return (std::int32_t) u32 (at); }
    bool flag (size_t at) const { return i32 (at) != 0; }
    double f64 (size_t at) const
    {
        const auto bits = u32 (at);
        float v;
        std::memcpy (&v, &bits, 4);
        return v;
    }
    std::string text (size_t at, size_t width) const
    {
        const auto* p = reinterpret_cast<const char*> (b.data() + at);
        return std::string (p, strnlen (p, width));
    }
};

/** A stored fraction within 0..1; a value that is no number reads as 0. */
double unit (float v) { return v > 0.0f ? (v < 1.0f ? (double) v : 1.0) : 0.0; }
std::int32_t countOf (std::int32_t v) { return v < 2 ? 1 : v; }

void readTable (const Fields& f, size_t at, PartialTable& table)
{
    for (size_t j = 0; j < 128; ++j)
        table[j] = (float) f.f64 (at + 4 * j);
}

MorvaneFrame readFrame (const Payload& p, std::int64_t& pos)
{
    MorvaneFrame frame;
    frame.length = countOf (p.i32 (pos));
    frame.level = unit (p.f32 (pos + 4));
    const auto end = p.chunk (pos + 8, "MBP0");
    auto at = pos + 16;
    PartialTable* tables[] = { &frame.partialLevels, &frame.partialPans, &frame.partialDetune };
    for (auto* table : tables)
        for (int group = 0; group < 16; ++group)
        {
            if (at >= end)
            {
                pos = end;
                return frame;
            }
            const auto flags = p.byte (at++);
            for (int bit = 0; bit < 8; ++bit)
                if ((flags >> bit) & 1)
                {
                    (*table)[(size_t) (8 * group + bit)] = p.f32 (at);
                    at += 4;
                }
        }
    pos = end;
    return frame;
}

MorvaneZone readZone (const Payload& p, std::int64_t& pos)
{
    MorvaneZone zone;
    zone.keySpan = countOf (p.i32 (pos));
    zone.level = unit (p.f32 (pos + 4));
    const auto end = p.chunk (pos + 8, "MSP0");
    const auto frames = p.count (pos + 16);
    pos += 20;
    for (std::int64_t i = 0; i < frames; ++i)
        zone.frames.push_back (readFrame (p, pos));
    std::int64_t blockEnd = 0;
    const auto b = p.block (pos, 1060, blockEnd);
    if (blockEnd != end)
        fail ("MSP0 size");
    const Fields f { b };
    zone.loopStart = f.u32 (4);
    zone.loopEnd = f.u32 (8);
    zone.holdLoop = f.flag (12);
    zone.loopMode = f.u32 (16);
    zone.speed = f.f64 (20);
    zone.keyToSpeed = f.f64 (24);
    zone.velocityToSpeed = f.f64 (28);
    zone.tempoSync = f.flag (32);
    readTable (f, 36, zone.partialVelocitySens);
    readTable (f, 548, zone.partialGain);
    pos = end;
    return zone;
}

MorvaneSound readSound (const Payload& p, std::int64_t& pos)
{
    MorvaneSound sound;
    const auto soundEnd = p.chunk (pos, "MVC0");
    const auto listEnd = p.chunk (pos + 8, "MZH0");
    const auto zones = p.count (pos + 16);
    pos += 20;
    for (std::int64_t i = 0; i < zones; ++i)
        sound.zones.push_back (readZone (p, pos));
    if (pos != listEnd)
        fail ("MZH0 size");
    std::int64_t blockEnd = 0;
    const auto b = p.block (pos, 28, blockEnd);
    if (blockEnd != soundEnd)
        fail ("MVC0 size");
    const Fields f { b };
    sound.tremoloRate = f.f64 (4);
    sound.tremoloMode = f.i32 (8) * 0.5;
    sound.phaseSpread = f.f64 (12);
    sound.freePhase = f.flag (16);
    sound.detuneDepth = f.f64 (20);
    sound.panDepth = f.f64 (24);
    pos = soundEnd;
    return sound;
}

/** The point count and stride after a chunk header; a negative stride is refused once points exist. */
std::int64_t pointStride (const Payload& p, std::int64_t at, std::int64_t count)
{
    const auto stride = p.i32 (at);
    if (count > 0 && stride < 0)
        fail ("Divuriru size");
    return stride;
}

/** A chunk of evenly spaced points and the settings block after them, which must end where the
    chunk does; gives the block. */
template <typename ReadPoint>
std::vector<std::uint8_t> readPointChunk (const Payload& p, std::int64_t& pos, const char* tag, std::int64_t minimum, const char* sizeError,
                                          ReadPoint&& readPoint)
{
    const auto end = p.chunk (pos, tag);
    const auto points = p.count (pos + 8);
    const auto stride = pointStride (p, pos + 12, points);
    auto at = pos + 16;
    for (std::int64_t i = 0; i < points; ++i, at += stride)
        readPoint (at);
    std::int64_t blockEnd = 0;
    auto b = p.block (at, minimum, blockEnd);
    if (blockEnd != end)
        fail (sizeError);
    pos = end;
    return b;
}

void readMorph (const Payload& p, std::int64_t& pos, MorvanePatch& patch)
{
    const auto b = readPointChunk (p, pos, "MML0", 84, "MML0 size", [&] (std::int64_t at) {
        patch.morphPath.push_back ({ unit (p.f32 (at)), unit (p.f32 (at + 4)), (double) countOf (p.i32 (at + 8)) });
    });
    const Fields f { b };
    auto& m = patch.morph;
    m.loopStart = f.u32 (4);
    m.loopEnd = f.u32 (8);
    m.loopMode = f.u32 (12);
    m.tempoSync = f.flag (16);
    for (size_t s = 0; s < 4; ++s)
    {
        m.soundLevel[s] = f.f64 (20 + 4 * s);
        m.soundPan[s] = f.f64 (36 + 4 * s);
        m.soundMute[s] = f.flag (52 + 4 * s);
    }
    m.speed = f.f64 (68);
    m.keyToSpeed = f.f64 (72);
    m.velocityToSpeed = f.f64 (76);
    m.morphMode = f.u32 (80);
}

MorvaneEnvelope readEnvelope (const Payload& p, std::int64_t& pos)
{
    MorvaneEnvelope env;
    const auto b = readPointChunk (p, pos, "MEG0", 44, "MEG0 size",
                                   [&] (std::int64_t at) { env.points.push_back ({ unit (p.f32 (at)), (double) countOf (p.i32 (at + 4)) }); });
    const Fields f { b };
    env.loopStart = f.u32 (4);
    env.loopEnd = f.u32 (8);
    env.holdLoop = f.flag (12);
    env.velocityToAmount = f.f64 (16);
    env.loopMode = f.u32 (20);
    env.speed = f.f64 (24);
    env.tempoSync = f.flag (28);
    env.velocityToSpeed = f.f64 (32);
    env.keyToSpeed = f.f64 (36);
    env.bipolar = f.flag (40);
    return env;
}

void readModulation (const Payload& p, std::int64_t& pos, MorvanePatch& patch)
{
    const auto end = p.chunk (pos, "MMD0");
    const auto envelopes = p.count (pos + 8);
    pos += 12;
    for (std::int64_t i = 0; i < envelopes; ++i)
        patch.envelopes.push_back (readEnvelope (p, pos));
    std::int64_t blockEnd = 0;
    const auto b = p.block (pos, 148, blockEnd);
    if (blockEnd != end)
        fail ("MMD0 size");
    const Fields f { b };
    patch.matrix.resize (12);
    for (size_t i = 0; i < 12; ++i)
        patch.matrix[i] = { f.u32 (4 + 4 * i), f.i32 (52 + 4 * i), f.f64 (100 + 4 * i) };
    pos = end;
}

void readParameters (const Payload& p, std::int64_t pos, MorvanePatch& patch)
{
    std::int64_t blockEnd = 0;
    const auto b = p.block (pos, 1476, blockEnd);
    const Fields f { b };
    for (size_t i = 0; i < (size_t) morvaneParamCount; ++i)
        patch.params[i] = f.f64 (4 + 4 * i);
    patch.noiseSpeed = f.f64 (164);
    patch.noiseLoopMode = f.f64 (168);
    patch.noiseSampleName = f.text (172, 1024);
    patch.extraText = f.text (1200, 256);
    patch.noiseFilterType = f.f64 (1456);
    patch.noiseFilterCutoff = f.f64 (1460);
    patch.noiseFilterResonance = f.f64 (1464);
    patch.noiseFilterKeyTracking = f.f64 (1468);
    patch.noiseMono = f.f64 (1472);
    patch.paramOffset = (std::int32_t) (8 + pos + 4);
}
} // namespace

std::optional<morvane::MorvanePatch> parseMorvaneState (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 8 || std::memcmp (state.data(), "SSRD", 4) != 0)
        return std::nullopt;
    const auto n = (std::int64_t) state[4] | ((std::int64_t) state[5] << 8) | ((std::int64_t) state[6] << 16) | ((std::int64_t) state[7] << 24);
    if ((std::int64_t) state.size() < 8 + n)
        return std::nullopt;
    try
    {
        const Payload p (state.data() + 8, n);
        p.tag (0, "Mor0");
        p.tag (4, "MPR0");
        MorvanePatch patch;
        std::int64_t pos = 8;
        for (auto& sound : patch.sounds)
            sound = readSound (p, pos);
        readMorph (p, pos, patch);
        readModulation (p, pos, patch);
        readParameters (p, pos, patch);
        return patch;
    }
    catch (...)
    {
        return std::nullopt;
    }
}

bool isMorvaneState (const std::vector<std::uint8_t>& state) { return parseMorvaneState (state).has_value(); }

std::string morvaneNoiseSampleName (const std::vector<std::uint8_t>& state)
{
    const auto patch = parseMorvaneState (state);
    return patch ? patch->noiseSampleName : std::string {};
}

int morvaneParamOffset (const std::vector<std::uint8_t>& state, unsigned index)
{
    if (index >= (unsigned) morvane::morvaneParamCount)
        return -1;
    const auto patch = parseMorvaneState (state);
    return patch ? patch->paramOffset + 4 * (int) index : -1;
}
} // namespace kelv
