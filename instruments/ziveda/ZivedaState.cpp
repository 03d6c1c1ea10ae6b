#include "instruments/ziveda/ZivedaState.h"

#include "instruments/ziveda/ZivedaCurves.h"
#include "instruments/ziveda/ZivedaOperatorWaveform.h"
#include "io/codecs/Inflate.h"
#include "io/codecs/ZlibStore.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>

namespace kelv::ziveda
{
namespace
{
constexpr size_t inflateLimit = 67108864;
constexpr size_t portamentoOffset = 970;

/** A reading position with an ok flag: a read past the end clears the flag and yields zeros. */
struct Cursor
{
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
    bool ok = true;

    bool take (size_t n) noexcept
    {
        if (! ok || n > size - offset)
        {
            ok = false;
            return false;
        }
        offset += n;
        return true;
    }

    uint32_t u32() noexcept
    {
        if (! take (4))
            return 0;
        const auto* p = data + offset - 4;
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }
    int32_t i32() noexcept { return (int32_t) u32(); }
    uint8_t u8() noexcept { return take (1) ? data[offset - 1] : 0; }
    float f32() noexcept
    {
        const auto bits = u32();
        float f;
        std::memcpy (&f, &bits, 4);
        return f;
    }
    double f64() noexcept
    {
        const uint64_t lo = u32();
        const uint64_t hi = u32();
        const uint64_t bits = lo | (hi << 32);
        double d;
        std::memcpy (&d, &bits, 8);
        return ok ? d : 0.0;
    }
    std::vector<uint8_t> bytes (size_t n)
    {
        if (! take (n))
            return {};
        return { data + offset - n, data + offset };
    }
};

bool readCurveAt (Cursor& c, Curve& out)
{
    out.kind = c.u32();
    out.format = c.i32();
    const uint32_t count = c.u32();
    if (! c.ok || (uint32_t) out.format >= 4 || count >= 5000)
        return false;
    // Each point takes at least 8 bytes: refuse counts the stream cannot hold before sizing.
    if ((size_t) count * 8 > c.size - c.offset)
        return false;
    out.points.assign (count, CurvePoint {});
    for (auto& p : out.points)
    {
        if (out.format >= 2)
        {
            p.duration = c.f64();
            p.value = c.f64();
            p.tension = c.f32();
            p.type = c.u8();
            p.byteB = c.u8();
            p.byteC = c.u8();
            p.byteD = c.u8();
        }
        else
        {
            p.duration = out.kind == 6 ? c.f64() : (double) c.f32();
            p.value = (double) c.f32();
            c.take (out.format == 1 ? 8 : 4);
        }
    }
    out.flags = c.i32();
    out.enabled = c.i32();
    out.markerA = c.i32();
    out.markerB = c.i32();
    out.markerC = c.i32();
    return c.ok;
}

bool readArticulator (Cursor& c, Articulator& a)
{
    a.head0 = c.u32();
    a.head1 = c.f32();
    a.head2 = c.f32();
    a.head3 = c.u32();
    if (! readCurveAt (c, a.curveA))
        return false;
    for (auto& v : a.settingsA)
        v = c.i32();
    if (! readCurveAt (c, a.curveB))
        return false;
    for (int i = 0; i < 4; ++i)
        a.settingsB[(size_t) i] = c.i32();
    if (a.curveB.format > 2)
        a.settingsB[4] = c.i32();
    for (auto& m : a.mappingCurves)
        if (! readCurveAt (c, m))
            return false;
    return c.ok;
}

void skipName (Cursor& c, int version)
{
    if (version > 22)
    {
        int64_t n = c.u8();
        if (n == 255)
            n = std::max<int32_t> (c.i32(), 0);
        c.take ((size_t) n * 2);
    }
    else
    {
        c.take ((size_t) std::max<int32_t> (c.i32(), 0));
    }
}

bool readStream (const std::vector<uint8_t>& stream, int version, StateFields& out)
{
    Cursor c { stream.data(), stream.size() };
    out.params = c.bytes ((size_t) StateFields::paramBlockSize);
    out.attackSmoothing = c.i32();
    out.linkedUnison = c.u8();
    out.dcFilter = c.u8();
    out.smoothBandLimit = c.u8();
    out.extra = c.bytes (version == 17 ? 5 : version == 18 ? 8 : 9);
    for (auto& d : out.delays)
        d = c.bytes (23);
    out.reverb = c.bytes (38);
    out.eqMode = c.i32();
    out.eqBands.assign (3, EqBand {});
    for (auto& band : out.eqBands)
        for (auto& v : band.values)
            v = c.i32();
    skipName (c, version);

    for (int s = 0; s < 10 && c.ok; ++s)
    {
        auto& section = out.sections[(size_t) s];
        for (auto& v : section.values)
            v = c.i32();
        if (s <= 5)
            section.shapeBlock = c.bytes ((size_t) OperatorShape::blockSize);
        if (s >= 6 && s <= 8)
        {
            section.filterBlock = c.bytes (48);
            if (! readCurveAt (c, section.shaperCurve))
                return false;
            section.shaperMode = c.u8();
        }
        section.articulators.assign (s <= 5 ? 6 : s <= 8 ? 8 : 2, Articulator {});
        for (auto& a : section.articulators)
            if (! readArticulator (c, a))
                return false;
    }
    if (version >= 24)
        c.u8();
    out.shaperInterpolation = version >= 25 ? c.u8() : 0;
    return c.ok;
}

std::optional<std::vector<uint8_t>> readInflated (const std::vector<uint8_t>& state, StateFields& out)
{
    if (state.size() < 8)
        return std::nullopt;
    const uint32_t word = (uint32_t) state[0] | ((uint32_t) state[1] << 8) | ((uint32_t) state[2] << 16) | ((uint32_t) state[3] << 24);
    const int version = word < 0x10000 ? (int) word : (int) (word >> 16);
    if (version < 17 || version > 64)
        return std::nullopt;
    out.rawVersion = word;
    out.version = version;
    auto stream = kelv::inflate (state.data() + 4, state.size() - 4, false, inflateLimit);
    if (! stream || ! readStream (*stream, version, out))
        return std::nullopt;
    return stream;
}

std::string sectionName (int row) { return row <= 5 ? "op " + std::to_string (row + 1) : "filter " + std::to_string (row - 5); }

const std::vector<std::string>& matrixNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int r = 0; r < 9; ++r)
            for (int k = 0; k < 9; ++k)
            {
                auto section = sectionName (r);
                if (k <= 5)
                    n.push_back ("FM op " + std::to_string (k + 1) + " to " + section);
                else
                {
                    section[0] = (char) std::toupper ((unsigned char) section[0]);
                    n.push_back (section + (k == 6 ? " pan" : k == 7 ? " FX" : " out"));
                }
            }
        for (int r = 0; r < 9; ++r)
            for (int k = 0; k < 6; ++k)
                n.push_back ("RM op " + std::to_string (k + 1) + " to " + sectionName (r));
        return n;
    }();
    return names;
}

const ParamInfo* paramAt (int i)
{
    const auto& list = paramList();
    return i >= 0 && i < (int) list.size() ? &list[(size_t) i] : nullptr;
}
} // namespace

bool readCurve (const uint8_t* data, size_t size, size_t& offset, Curve& out)
{
    if (offset > size)
        return false;
    Cursor c { data, size, offset };
    const bool ok = readCurveAt (c, out);
    offset = c.offset;
    return ok;
}

bool readState (const std::vector<uint8_t>& state, StateFields& out) { return readInflated (state, out).has_value(); }

bool canParse (const std::vector<uint8_t>& state)
{
    StateFields scratch;
    return readState (state, scratch);
}

std::optional<std::vector<uint8_t>> inflateState (const std::vector<uint8_t>& state)
{
    StateFields scratch;
    auto stream = readInflated (state, scratch);
    if (! stream || stream->size() <= portamentoOffset)
        return std::nullopt;
    return stream;
}

bool operatorUsed (const StateFields& f, int j) noexcept
{
    if (f.fmCell (j, 8) != 0 || f.fmCell (j, 7) != 0)
        return true;
    for (int r = 0; r < 6; ++r)
        if (f.fmCell (r, j) != 0 || f.rmCell (r, j) != 0)
            return true;
    for (int r = 6; r < 9; ++r)
        if (f.fmCell (r, j) != 0)
            return true;
    return OperatorShape (f.sections[(size_t) j].shapeBlock).stringMode();
}

std::shared_ptr<Patch> parsePatch (const std::vector<uint8_t>& state)
{
    auto patch = std::make_shared<Patch>();
    if (! readState (state, patch->state))
        return {};
    patch->smoothBandLimitOn = patch->state.smoothBandLimit != 0;
    buildArticulatorStates (*patch);
    buildShaperTables (*patch);

    std::vector<std::future<void>> jobs;
    for (int j = 0; j < Patch::operatorCount; ++j)
        if (operatorUsed (patch->state, j))
            jobs.push_back (std::async (std::launch::async, [&patch, j] { buildOperatorWaveform (*patch, j); }));
    for (auto& job : jobs)
        job.get();
    return patch;
}

const std::vector<ParamInfo>& paramList()
{
    static const std::vector<ParamInfo> list = [] {
        std::vector<ParamInfo> l = {
            { "Master level", 0, 0, 160 },      { "Master LFO", 1, -128, 128 },   { "Master pitch", 2, -24, 24 },
            { "Vol attack", 165, 0, 256 },      { "Vol decay", 166, 0, 256 },     { "Vol sustain", 167, -128, 128 },
            { "Vol release", 168, 0, 256 },     { "Flt attack", 169, 0, 256 },    { "Flt decay", 170, 0, 256 },
            { "Flt sustain", 171, -128, 128 },  { "Flt release", 172, 0, 256 },   { "Unison", 173, 1, 9 },
            { "Uni pan", 174, 0, 128 },         { "Uni volume", 175, 16, 128 },   { "Uni pitch", 176, 0, 256 },
            { "Uni sub", 177, 0, 96 },          { "Uni phase", 178, 0, 128 },     { "Uni env var", 179, 0, 192 },
            { "Mod X", 190, 0, 512 },           { "Mod Y", 191, 0, 512 },         { "Porta", -1, 0, 1 },
            { "Live oversampling", 195, 0, 4 }, { "Export oversampling", 196, 0, 4 }, { "Live env accuracy", 193, 0, 1 },
            { "Export env accuracy", 194, 0, 1 },
        };
        const auto& names = matrixNames();
        size_t name = 0;
        for (int r = 0; r < 9; ++r)
            for (int k = 0; k < 9; ++k)
                l.push_back ({ names[name++].c_str(), 3 + 9 * r + k, -256, 256 });
        for (int r = 0; r < 9; ++r)
            for (int k = 0; k < 6; ++k)
                l.push_back ({ names[name++].c_str(), 84 + 9 * r + k, -256, 256 });
        return l;
    }();
    return list;
}

std::optional<int> stateParam (const std::vector<uint8_t>& state, int i)
{
    const auto* info = paramAt (i);
    if (info == nullptr)
        return std::nullopt;
    const auto stream = inflateState (state);
    if (! stream)
        return std::nullopt;
    if (info->index < 0)
        return (*stream)[portamentoOffset] != 0 ? 1 : 0;
    const auto* p = stream->data() + 4 * info->index;
    return (int32_t) ((uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24));
}

bool setStateParam (std::vector<uint8_t>& state, int i, int value)
{
    const auto* info = paramAt (i);
    if (info == nullptr)
        return false;
    auto stream = inflateState (state);
    if (! stream)
        return false;
    value = std::clamp (value, info->min, info->max);
    if (info->index < 0)
        (*stream)[portamentoOffset] = value != 0 ? 1 : 0;
    else
        for (int b = 0; b < 4; ++b)
            (*stream)[(size_t) (4 * info->index + b)] = (uint8_t) ((uint32_t) value >> (8 * b));
    auto encoded = zlibStore (*stream);
    state.resize (4);
    state.insert (state.end(), encoded.begin(), encoded.end());
    return true;
}
} // namespace kelv::ziveda
