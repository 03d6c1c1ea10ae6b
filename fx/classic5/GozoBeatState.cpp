#include "fx/classic5/GozoBeatState.h"

#include "fx/EffectSlotRules.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::gozobeat
{
namespace
{
using namespace drbytes;

constexpr std::uint8_t magic[4] = { 'K', 'V', 'Z', 'U' };
constexpr std::int32_t writtenVersionWord = 0x80003;
constexpr std::uint32_t maxPointsInRecord = 100000;

struct ParamRange
{
    int lo, hi;
};
constexpr ParamRange ranges[8] = { { 0, 35 }, { 0, 35 }, { 0, 256 }, { 0, 256 }, { 0, 10000 }, { 0, 10000 }, { -256, 256 }, { 0, 1 } };

bool hasMagic (const Bytes& b) noexcept { return b.size() >= blobHeaderSize && std::memcmp (b.data(), magic, 4) == 0; }

/** Reads forward through the payload; any read that does not fit fails the whole parse. */
struct Reader
{
    const Bytes& bytes;
    size_t at = 0;

    bool fits (size_t n) const noexcept { return at <= bytes.size() && bytes.size() - at >= n; }
};

void putU32 (Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}
void putI32 (Bytes& out, std::int32_t v) { putU32 (out, (std::uint32_t) v); }
void putF64 (Bytes& out, double v)
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, 8);
    putU32 (out, (std::uint32_t) bits);
    putU32 (out, (std::uint32_t) (bits >> 32));
}
void putF32 (Bytes& out, float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, 4);
    putU32 (out, bits);
}

const State& factory()
{
    static const State state = []
    {
        State s;
        factoryState (s);
        return s;
    }();
    return state;
}
} // namespace

std::optional<State> parseState (const Bytes& payload)
{
    if (payload.size() < 8)
        return std::nullopt;
    const auto word = i32 (payload, 0);
    if (word >= 0x90004)
        return std::nullopt;
    const std::int32_t v = word >= 0x10000 ? (word >> 16) : word;

    State state;
    initState (state);
    state.version = v;
    state.header = { 0, 0, 256, 256, 1765, 5000, 0, 0, 65536 };
    state.options = {};
    state.options[7] = state.options[8] = 1;

    const size_t headerCount = v < 2 ? 8 : 9;
    const size_t optionCount = v <= 2 ? 7 : (v <= 4 ? 8 : 9);
    Reader r { payload, 4 };
    if (! r.fits (headerCount * 4 + optionCount))
        return std::nullopt;
    for (size_t i = 0; i < headerCount; ++i, r.at += 4)
        state.header[i] = i32 (payload, r.at);
    for (size_t i = 0; i < optionCount; ++i, ++r.at)
        state.options[i] = payload[r.at];

    for (int s = 0; s < slotCount; ++s)
    {
        auto& slot = state.slots[(size_t) s];
        if (! r.fits (1))
            return std::nullopt;
        size_t nameLength = payload[r.at++];
        if (nameLength == 255)
        {
            if (! r.fits (4))
                return std::nullopt;
            nameLength = u32 (payload, r.at);
            r.at += 4;
        }
        if (! r.fits (nameLength) || ! r.fits (nameLength + 27))
            return std::nullopt;
        slot.name.assign ((const char*) payload.data() + r.at, nameLength);
        r.at += nameLength;
        slot.trigSync = i32 (payload, r.at);
        slot.posSync = i32 (payload, r.at + 4);
        slot.hold = i32 (payload, r.at + 8);
        slot.linkVolume = payload[r.at + 12] != 0;
        slot.spare = payload[r.at + 13] != 0;
        slot.returnToFirst = payload[r.at + 14] != 0;
        r.at += 15;
        if (i32 (payload, r.at) != 3)
            return std::nullopt;
        auto format = i32 (payload, r.at + 4);
        if (format > 3)
            return std::nullopt;
        format = std::max (format, 0);
        const auto count = u32 (payload, r.at + 8);
        if (count > maxPointsInRecord)
            return std::nullopt;
        r.at += 12;
        const size_t pointSize = format == 0 ? 12 : (format == 1 ? 16 : 24);
        if (! r.fits ((size_t) count * pointSize + 20))
            return std::nullopt;

        slot.points.clear();
        slot.points.reserve (count);
        for (std::uint32_t k = 0; k < count; ++k, r.at += pointSize)
        {
            Point p;
            double dx, value;
            float tension;
            if (format >= 2)
            {
                dx = f64 (payload, r.at);
                value = f64 (payload, r.at + 8);
                tension = f32 (payload, r.at + 16);
                p.type = payload[r.at + 20];
            }
            else
            {
                dx = f32 (payload, r.at);
                value = f32 (payload, r.at + 4);
                tension = f32 (payload, r.at + 8);
                p.type = format == 1 ? payload[r.at + 12] : 0;
            }
            p.dx = std::isfinite (dx) ? dx : 0.0;
            // Values and tensions outside their ranges would push the read head off the ring.
            p.value = std::isnan (value) ? 1.0f : (float) std::clamp (value, 0.0, 1.0);
            p.tension = std::isnan (tension) ? 0.0f : std::clamp (tension, -1.0f, 1.0f);
            slot.points.push_back (p);
        }
        r.at += 20;

        normalizePoints (slot.points);
        prepareCurves (slot.points);
        slot.neutral = isNeutral (slot.points);

        if (v <= 3 && slot.name == "Slot " + std::to_string (s % slotsPerGroup + 1))
            slot.name.clear();
    }
    return state;
}

Bytes writeState (const State& state)
{
    Bytes out;
    out.reserve (6912);
    putI32 (out, writtenVersionWord);
    for (auto h : state.header)
        putI32 (out, h);
    for (auto o : state.options)
        out.push_back (o);
    for (const auto& slot : state.slots)
    {
        if (slot.name.size() < 255)
            out.push_back ((std::uint8_t) slot.name.size());
        else
        {
            out.push_back (255);
            putU32 (out, (std::uint32_t) slot.name.size());
        }
        out.insert (out.end(), slot.name.begin(), slot.name.end());
        putI32 (out, slot.trigSync);
        putI32 (out, slot.posSync);
        putI32 (out, slot.hold);
        out.push_back (slot.linkVolume ? 1 : 0);
        out.push_back (slot.spare ? 1 : 0);
        out.push_back (slot.returnToFirst ? 1 : 0);
        putI32 (out, 3);
        putI32 (out, 3);
        putU32 (out, (std::uint32_t) slot.points.size());
        for (const auto& p : slot.points)
        {
            putF64 (out, p.dx);
            putF64 (out, (double) p.value);
            putF32 (out, p.tension);
            out.push_back (p.type);
            out.push_back (0);
            out.push_back (0);
            out.push_back ((std::uint8_t) p.direction);
        }
        putI32 (out, 0);
        for (int i = 0; i < 4; ++i)
            putI32 (out, -1);
    }
    return out;
}

Bytes makeStateBlob (const Bytes& payload, int ticksPerBeat)
{
    Bytes blob (magic, magic + 4);
    blob.push_back (1);
    blob.push_back (0);
    blob.push_back (0);
    blob.push_back (0);
    putI32 (blob, ticksPerBeat);
    blob.insert (blob.end(), payload.begin(), payload.end());
    return blob;
}

BlobContent readStateBlob (const Bytes& blob)
{
    BlobContent content;
    if (! hasMagic (blob) || blob[4] != 1)
        return content;
    content.ok = true;
    const auto ticks = i32 (blob, 8);
    content.ticksPerBeat = ticks > 0 ? ticks : defaultTicksPerBeat;
    content.payload.assign (blob.begin() + (std::ptrdiff_t) blobHeaderSize, blob.end());
    return content;
}

StateAndTicks stateFromBlob (const Bytes& blob)
{
    StateAndTicks result;
    const auto content = readStateBlob (blob);
    if (content.ok)
        if (auto state = parseState (content.payload))
        {
            result.state = std::move (*state);
            result.ticksPerBeat = content.ticksPerBeat;
            return result;
        }
    result.state = factory();
    return result;
}

Bytes blobFromState (const Bytes& previousBlob, const State& state)
{
    const auto content = readStateBlob (previousBlob);
    return makeStateBlob (writeState (state), content.ok ? content.ticksPerBeat : defaultTicksPerBeat);
}

void setStateValue (Bytes& blob, int value)
{
    if (! hasMagic (blob) || value <= 0)
        return;
    for (int i = 0; i < 4; ++i)
        blob[8 + (size_t) i] = (std::uint8_t) ((std::uint32_t) value >> (8 * i));
}

Bytes defaultStateBlob()
{
    static const Bytes blob = makeStateBlob (writeState (factory()), defaultTicksPerBeat);
    return blob;
}

std::vector<std::string> namesFromState (const Bytes& blob, bool volume)
{
    std::optional<State> parsed;
    if (blob.empty())
        parsed = factory();
    else if (const auto content = readStateBlob (blob); content.ok)
        parsed = parseState (content.payload);
    if (! parsed)
        return {};
    std::vector<std::string> names;
    const size_t first = volume ? (size_t) slotsPerGroup : 0;
    for (size_t i = 0; i < (size_t) slotsPerGroup; ++i)
        names.push_back (parsed->slots[first + i].name);
    return names;
}

std::optional<EffectSlot> slotFromDrState (const Bytes& drState, int ticksPerBeat)
{
    const auto parsed = parseState (drState);
    if (! parsed)
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::gozoBeat);
    const auto& h = parsed->header;
    slot.params[0] = (float) std::clamp (h[0], 0, 35) / 35.0f;
    slot.params[1] = (float) std::clamp (h[1], 0, 35) / 35.0f;
    slot.params[2] = (float) std::clamp (h[2], 0, 256) / 256.0f;
    slot.params[3] = (float) std::clamp (h[3], 0, 256) / 256.0f;
    slot.params[4] = (float) std::clamp (h[4], 0, 10000) / 10000.0f;
    slot.params[5] = (float) std::clamp (h[5], 0, 10000) / 10000.0f;
    slot.params[6] = (float) (std::clamp (h[6], -256, 256) + 256) / 512.0f;
    slot.params[7] = h[7] > 0 ? 1.0f : 0.0f;
    slot.state = makeStateBlob (drState, ticksPerBeat);
    return slot;
}

int paramValue (unsigned index, float p) noexcept
{
    if (index > 7)
        return 0;
    return dsp::drGrid (p, ranges[index].lo, ranges[index].hi);
}

float paramFromValue (unsigned index, int v) noexcept
{
    if (index > 7)
        return 0.0f;
    const auto [lo, hi] = ranges[index];
    if (v < lo)
        return 0.0f;
    return (float) (std::min (v, hi) - lo) / (float) (hi - lo);
}

std::string formatParam (unsigned index, float p)
{
    const int v = paramValue (index, p);
    switch (index)
    {
        case 0:
        case 1: return dsp::drText ("slot %d", v + 1);
        case 2:
        case 3:
        case 6: return dsp::drText ("%.0f%%", v / 2.56);
        case 4: return dsp::drText ("%.1f ms", std::pow (501.0, v / 10000.0) - 1.0);
        case 5: return dsp::drText ("%.1f ms", 2.0 * (std::pow (501.0, v / 10000.0) - 1.0));
        default: return v != 0 ? "on" : "off";
    }
}
} // namespace kelv::gozobeat
