#include "instruments/verowave/VeroWaveState.h"

#include "engine/samples/SampleData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace kelv::dw
{
namespace
{
/** A bounded view of stored bytes; every read is checked by the caller's length test. */
struct Bytes
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    std::uint8_t u8 (std::size_t at) const noexcept { return at < size ? data[at] : 0; }
    std::uint16_t u16 (std::size_t at) const noexcept { return (std::uint16_t) (u8 (at) | (u8 (at + 1) << 8)); }
    std::uint32_t u32 (std::size_t at) const noexcept
    {
        return (std::uint32_t) u8 (at) | ((std::uint32_t) u8 (at + 1) << 8) | ((std::uint32_t) u8 (at + 2) << 16) | ((std::uint32_t) u8 (at + 3) << 24);
    }
    std::uint64_t u64 (std::size_t at) const noexcept { return (std::uint64_t) u32 (at) | ((std::uint64_t) u32 (at + 4) << 32); }
    std::int32_t i32 (std::size_t at) const noexcept { return (std::int32_t) u32 (at); }
    float f32 (std::size_t at) const noexcept
    {
        const auto bits = u32 (at);
        float f;
        std::memcpy (&f, &bits, 4);
        return f;
    }
    Bytes sub (std::size_t at, std::size_t length) const noexcept { return { data + at, length }; }
};

/** Walks the chunks (u32 id, u64 length, data) of a region; stops at the first that does not fit. */
void forEachChunk (Bytes region, const std::function<void (std::uint32_t, Bytes)>& visit)
{
    std::size_t at = 0;
    while (region.size - at >= 12)
    {
        const auto id = region.u32 (at);
        const auto length = region.u64 (at + 4);
        if (length > region.size - at - 12)
            return;
        visit (id, region.sub (at + 12, (std::size_t) length));
        at += 12 + (std::size_t) length;
    }
}

void readLfo (Bytes d, LfoSettings& lfo)
{
    lfo.shape = d.u8 (0);
    lfo.tempoSync = d.u8 (1);
    lfo.rate = d.f32 (4);
    lfo.retriggerPhase = d.f32 (8);
    lfo.fadeIn = d.f32 (12);
}

void readFilter (Bytes d, ZoneFilter& f)
{
    f.type = d.u8 (0);
    f.cutoff = d.f32 (4);
    f.resonance = d.f32 (8);
    f.clip = d.f32 (12);
}

Zone readZone (Bytes region)
{
    Zone z;
    int filters = 0, envelopes = 0, lfos = 0, slots = 0;
    forEachChunk (region, [&] (std::uint32_t id, Bytes d) {
        switch (id)
        {
            case 500:
                if (d.size < 25)
                    return;
                z.root = d.u8 (0);
                z.lowKey = d.u8 (1);
                z.highKey = d.u8 (2);
                z.lowVelocity = d.u8 (3);
                z.highVelocity = d.u8 (4);
                z.chokeGroup = d.u8 (5);
                z.parallelFilters = d.u8 (8) != 0;
                z.zoneGain = d.f32 (9);
                z.zonePan = d.f32 (13);
                z.groupIndex = d.i32 (17);
                return;
            case 502:
                z.samplePath.assign ((const char*) d.data, d.size);
                return;
            case 503:
                if (d.size < 40)
                    return;
                z.frameCount = (std::int64_t) d.u64 (0);
                z.channelCount = d.i32 (8);
                z.sliceCount = d.i32 (12);
                z.sampleRate = d.f32 (16);
                z.playMode = d.i32 (20);
                z.loopStart = d.i32 (24);
                z.loopEnd = d.i32 (28);
                {
                    const auto start = d.u32 (32);
                    z.sampleStart = (std::int64_t) start > z.frameCount ? 0 : (std::int32_t) start;
                }
                z.bitsPerSample = d.i32 (36);
                return;
            case 504:
                if (d.size < 8)
                    return;
                z.pitch = d.f32 (0);
                z.coarseTune = (std::int8_t) d.u8 (4);
                z.fineTune = (std::int8_t) d.u8 (5);
                z.keyTracking = (std::int16_t) d.u16 (6);
                return;
            case 505:
                if (d.size >= 14)
                    z.sampleOff = d.u8 (0);
                return;
            case 506:
                if (d.size < 16)
                    return;
                z.delaySend = d.f32 (0);
                z.chorusSend = d.f32 (4);
                z.reverbSend = d.f32 (8);
                z.dryLevel = d.f32 (12);
                return;
            case 507:
                if (d.size >= 20 && filters < 2)
                    readFilter (d, z.filters[(size_t) filters++]);
                return;
            case 508:
                if (d.size >= 2)
                    z.sliceByKey = d.u8 (1) != 0;
                return;
            case 509:
                if (d.size < 16)
                    return;
                z.ampAttack = d.f32 (0);
                z.ampDecay = d.f32 (4);
                z.ampSustain = d.f32 (8);
                z.ampRelease = d.f32 (12);
                return;
            case 510:
            case 511:
            case 512:
            case 513:
                if (d.size < 9)
                    return;
                z.effectOn[id - 510] = d.u8 (0);
                z.effectParams[id - 510] = { d.f32 (1), d.f32 (5) };
                return;
            case 514:
                if (d.size >= 16 && envelopes < 2)
                    z.modEnvelopes[(size_t) envelopes++] = { d.f32 (0), d.f32 (4), d.f32 (8), d.f32 (12) };
                return;
            case 515:
                if (d.size >= 20 && lfos < 2)
                    readLfo (d, z.lfos[(size_t) lfos++]);
                return;
            case 516:
                if (d.size >= 8 && slots < 16)
                    z.modSlots[(size_t) slots++] = { d.u16 (0), d.u16 (2), d.f32 (4) };
                return;
            case 517:
                z.embeddedData.assign (d.data, d.data + d.size);
                return;
            default:
                return;
        }
    });
    return z;
}

Program readProgram (Bytes region)
{
    Program p;
    auto& s = p.settings;
    int lfos = 0, macros = 0;
    forEachChunk (region, [&] (std::uint32_t id, Bytes d) {
        switch (id)
        {
            case 100:
                if (d.size < 30)
                    return;
                s.voiceMode = d.u8 (4);
                s.glideLegatoOnly = d.u8 (5) != 0;
                s.masterGain = d.f32 (6);
                s.glideTime = d.f32 (10);
                return;
            case 102:
                p.name.assign ((const char*) d.data, d.size);
                return;
            case 104:
                if (d.size < 10)
                    return;
                s.driveOn = d.u8 (0) != 0;
                s.foldOn = d.u8 (1) != 0;
                s.drive = d.f32 (2);
                s.fold = d.f32 (6);
                return;
            case 105:
                if (d.size < 18)
                    return;
                s.delayOn = d.u8 (0) != 0;
                s.delayPingPong = d.u8 (1) != 0;
                s.delayTime = d.f32 (2);
                s.delayFeedback = d.f32 (6);
                s.delayLowCut = d.f32 (10);
                s.delayHighCut = d.f32 (14);
                return;
            case 106:
                if (d.size < 17)
                    return;
                s.reverbOn = d.u8 (0) != 0;
                s.reverbSize = d.f32 (1);
                s.reverbTone = d.f32 (5);
                s.reverbDiffusion = d.f32 (9);
                s.reverbDecay = d.f32 (13);
                return;
            case 107:
                if (d.size < 17)
                    return;
                s.chorusOn = d.u8 (0) != 0;
                s.chorusDelay = d.f32 (1);
                s.chorusDepth = d.f32 (5);
                s.chorusRate = d.f32 (9);
                s.chorusFeedback = d.f32 (13);
                return;
            case 108:
                if (d.size >= 20 && lfos < 2)
                    readLfo (d, s.lfos[(size_t) lfos++]);
                return;
            case 109:
                if (d.size == 4 && macros < 4)
                    s.macros[(size_t) macros++] = d.f32 (0);
                return;
            case 110:
            {
                if (d.size < 13)
                    return;
                const auto g = d.i32 (0);
                if (g < 1 || g > 99)
                    return;
                auto& group = p.groups[(size_t) g];
                const auto mode = d.u8 (4);
                group.selectionMode = mode > 3 ? 0 : mode;
                group.chance = d.f32 (5);
                group.velocitySpread = d.f32 (9);
                return;
            }
            case 3:
                p.zones.push_back (readZone (d));
                return;
            default:
                return;
        }
    });
    return p;
}
} // namespace

const Program* State::firstProgramWithZones() const noexcept
{
    for (const auto& p : programs)
        if (! p.zones.empty())
            return &p;
    return nullptr;
}

std::optional<State> parseState (const std::vector<std::uint8_t>& blob)
{
    if (blob.size() < 16)
        return std::nullopt;
    const Bytes all { blob.data(), blob.size() };
    const auto version = all.u32 (0);
    if (version < 36 || version > 38)
        return std::nullopt;
    State state;
    forEachChunk (all.sub (4, blob.size() - 4), [&] (std::uint32_t id, Bytes d) {
        if (id == 6 && d.size >= 4)
            state.optionBits = d.u32 (0);
        else if (id == 1)
        {
            auto program = readProgram (d);
            if (! program.zones.empty())
                state.programs.push_back (std::move (program));
        }
    });
    if (state.programs.empty())
        return std::nullopt;
    return state;
}

std::shared_ptr<const ZoneSamples> makeZoneSamples (const SampleData& data, bool asInt16)
{
    const auto frames = data.frames();
    if (frames <= 0)
        return nullptr;
    auto z = std::make_shared<ZoneSamples>();
    z->frameCount = frames;
    z->channelCount = data.numChannels();
    z->bitsPerSample = asInt16 ? 16 : 32;
    const auto length = (size_t) frames + 512;
    for (int c = 0; c < z->channelCount; ++c)
    {
        const float* src = data.channelData (c);
        if (asInt16)
        {
            auto& out = z->int16Channels.emplace_back (length, (std::int16_t) 0);
            for (std::int64_t i = 0; i < frames; ++i)
            {
                const float scaled = std::nearbyint (src[i] * 32768.0f); // rounds halves to even
                out[(size_t) i + 256] = (std::int16_t) std::clamp (std::isnan (scaled) ? 0.0f : scaled, -32768.0f, 32767.0f);
            }
        }
        else
        {
            auto& out = z->floatChannels.emplace_back (length, 0.0f);
            std::copy (src, src + frames, out.begin() + 256);
        }
    }
    return z;
}

std::vector<float> encodeZoneFormats (const std::vector<bool>& flags)
{
    std::vector<float> v { 1.0f, (float) flags.size() };
    for (bool f : flags)
        v.push_back (f ? 1.0f : 0.0f);
    return v;
}

std::vector<bool> decodeZoneFormats (const std::vector<float>& values)
{
    if (values.size() < 3 || values[0] != 1.0f || ! (values[1] >= 0.0f) || values[1] > 1.0e9f)
        return {};
    if ((std::size_t) values[1] + 2 != values.size())
        return {};
    std::vector<bool> flags;
    for (std::size_t i = 2; i < values.size(); ++i)
        flags.push_back (values[i] != 0.0f); // NaN counts as set
    return flags;
}
} // namespace kelv::dw
