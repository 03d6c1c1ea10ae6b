#include "instruments/NoteEffectSettings.h"

#include "fx/drmap/DrBytes.h"
#include "io/drp/DrpReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::nfx
{
namespace
{
    using Bytes = std::vector<std::uint8_t>;

    /** Reads forward through bytes; a read that does not fit sets failed and gives 0. */
    struct Cursor
    {
        const Bytes& b;
        size_t at = 0;
        size_t end = 0;
        bool failed = false;

        Cursor (const Bytes& bytes, size_t from = 0) : b (bytes), at (from), end (bytes.size()) {}
        Cursor (const Bytes& bytes, size_t from, size_t to) : b (bytes), at (from), end (to) {}

        bool fits (size_t n) const { return at <= end && end - at >= n; }
        template <typename T>
        T read()
        {
            if (! fits (sizeof (T)))
            {
                failed = true;
                at = end;
                return T {};
            }
            std::uint64_t v = 0;
            for (size_t i = 0; i < sizeof (T); ++i)
                v |= (std::uint64_t) b[at + i] << (8 * i);
            at += sizeof (T);
            T out;
            std::memcpy (&out, &v, sizeof out);
            return out;
        }
        std::int32_t i32() { return read<std::int32_t>(); }
        std::uint32_t u32() { return read<std::uint32_t>(); }
    };

    template <typename T>
    void put (Bytes& out, T v)
    {
        std::uint8_t raw[sizeof (T)];
        std::memcpy (raw, &v, sizeof v);
        out.insert (out.end(), raw, raw + sizeof v);
    }

    double finiteOr0 (double v) { return std::isfinite (v) ? v : 0.0; }

    /** Walks {i32 id; i64 size; payload} chunks from an offset while 12 bytes remain; false when a
        payload overruns. */
    template <typename Visit>
    bool walkChunks (const Bytes& b, size_t from, Visit&& visit)
    {
        size_t at = from;
        while (at <= b.size() && b.size() - at >= 12)
        {
            const auto id = drbytes::i32 (b, at);
            const auto size = (std::int64_t) drbytes::u64 (b, at + 4);
            if (size < 0 || (std::uint64_t) size > b.size() - at - 12)
                return false;
            if (! visit (id, at + 12, (size_t) size))
                return false;
            at += 12 + (size_t) size;
        }
        return true;
    }


    std::vector<std::uint16_t> utf16Of (const std::string& s)
    {
        std::vector<std::uint16_t> units;
        for (size_t i = 0; i < s.size();)
        {
            const auto c = (unsigned char) s[i];
            std::uint32_t cp = c;
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            if (extra > 0)
                cp = c & (0x3F >> extra);
            ++i;
            for (; extra > 0 && i < s.size(); --extra, ++i)
                cp = (cp << 6) | ((unsigned char) s[i] & 0x3F);
            if (cp >= 0x10000)
            {
                units.push_back ((std::uint16_t) (0xD800 + ((cp - 0x10000) >> 10)));
                units.push_back ((std::uint16_t) (0xDC00 + ((cp - 0x10000) & 0x3FF)));
            }
            else
                units.push_back ((std::uint16_t) cp);
        }
        return units;
    }

    constexpr std::int32_t propertyRanges[6][2] = { { 0, 8192 }, { -16384, 16384 }, { -8192, 8192 }, { -8192, 8192 }, { 0, 16384 }, { 0, 2 } };
} // namespace

// ---- MapCurve ----------------------------------------------------------------------------------

MapCurve MapCurve::constant (double v)
{
    MapCurve c;
    c.points = { { 0.0, v }, { 1.0, v } };
    return c;
}

double MapCurve::valueAt (double x) const noexcept
{
    if (points.empty())
        return 0.0;
    if (x <= points[0].x)
        return points[0].y;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& p = points[i];
        if (! (x < p.x))
            continue;
        const auto& prev = points[i - 1];
        if (p.hold == 2)
            return prev.y;
        double u = p.x <= prev.x ? 1.0 : (x - prev.x) / (p.x - prev.x);
        if (p.tension != 0.0f)
            u = std::pow (u, std::pow (2.0, -3.0 * p.tension));
        return prev.y + (p.y - prev.y) * u;
    }
    return points.back().y;
}

bool MapCurve::isConstant (double v) const noexcept
{
    return std::all_of (points.begin(), points.end(), [v] (const Point& p) { return std::abs (p.y - v) <= 1.0e-9; });
}

std::optional<MapCurve> decodeMapCurve (const Bytes& bytes, size_t& at)
{
    Cursor c (bytes, at);
    c.u32();
    const auto version = c.i32();
    const auto count = c.u32();
    if (c.failed || (version != 2 && version != 3) || count > 4096)
        return std::nullopt;
    MapCurve curve;
    double x = 0.0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        MapCurve::Point p;
        x += finiteOr0 (c.read<double>());
        p.x = x;
        p.y = finiteOr0 (c.read<double>());
        p.tension = (float) finiteOr0 (c.read<float>());
        p.hold = c.read<std::uint8_t>();
        for (auto& k : p.kept)
            k = c.read<std::uint8_t>();
        curve.points.push_back (p);
    }
    for (auto& k : curve.kept)
        k = c.i32();
    if (c.failed)
        return std::nullopt;
    at = c.at;
    return curve;
}

void encodeMapCurve (const MapCurve& curve, std::uint32_t tag, Bytes& out)
{
    put (out, tag);
    put (out, (std::int32_t) 3);
    put (out, (std::uint32_t) curve.points.size());
    double previous = 0.0;
    for (const auto& p : curve.points)
    {
        put (out, p.x - previous);
        previous = p.x;
        put (out, p.y);
        put (out, p.tension);
        out.push_back (p.hold);
        out.insert (out.end(), p.kept.begin(), p.kept.end());
    }
    for (auto k : curve.kept)
        put (out, k);
}

// ---- Key Mapper --------------------------------------------------------------------------------

KeyMapperSettings defaultKeyMapper()
{
    KeyMapperSettings s;
    for (int k = 0; k < 12; ++k)
        s.rows[(size_t) k] = { (std::int16_t) k };
    return s;
}

std::optional<KeyMapperSettings> decodeKeyMapper (const Bytes& payload)
{
    Cursor c (payload);
    KeyMapperSettings s;
    s.first = c.i32();
    if (c.failed || s.first < 1 || s.first > 16)
        return std::nullopt;
    for (auto* v : { &s.enabled, &s.baseKey, &s.offset, &s.multimode, &s.slide })
        *v = c.i32();
    for (auto& row : s.rows)
    {
        const auto count = c.i32();
        if (c.failed || count < 0 || count > 128)
            return std::nullopt;
        for (int i = 0; i < count; ++i)
            row.push_back (c.read<std::int16_t>());
    }
    if (c.failed)
        return std::nullopt;
    s.tail.assign (payload.begin() + (std::ptrdiff_t) c.at, payload.end());
    return s;
}

Bytes encodeKeyMapper (const KeyMapperSettings& s)
{
    Bytes out;
    for (auto v : { s.first, s.enabled, s.baseKey, s.offset, s.multimode, s.slide })
        put (out, v);
    for (const auto& row : s.rows)
    {
        put (out, (std::int32_t) row.size());
        for (auto v : row)
            put (out, v);
    }
    out.insert (out.end(), s.tail.begin(), s.tail.end());
    return out;
}

// ---- Color Mapper ------------------------------------------------------------------------------

ColorMapperSettings defaultColorMapper()
{
    ColorMapperSettings s;
    for (int n = 0; n < 16; ++n)
        s.voice[(size_t) n] = s.colour[(size_t) n] = n;
    return s;
}

std::optional<ColorMapperSettings> decodeColorMapper (const Bytes& payload)
{
    if (payload.size() < 132)
        return std::nullopt;
    ColorMapperSettings s;
    s.first = drbytes::i32 (payload, 0);
    for (int n = 0; n < 16; ++n)
    {
        s.voice[(size_t) n] = std::clamp (drbytes::i32 (payload, 4 + 4 * (size_t) n), 0, 15);
        s.colour[(size_t) n] = std::clamp (drbytes::i32 (payload, 68 + 4 * (size_t) n), 0, 15);
    }
    return s;
}

Bytes encodeColorMapper (const ColorMapperSettings& s)
{
    Bytes out;
    put (out, s.first);
    for (auto v : s.voice)
        put (out, v);
    for (auto v : s.colour)
        put (out, v);
    return out;
}

// ---- Level Scaler ------------------------------------------------------------------------------

void resetLevelScalerProperty (LevelScalerSettings& s, int k)
{
    if (k < 0 || k >= 6)
        return;
    s.properties[(size_t) k] = {};
    s.properties[(size_t) k].center = k <= 1 ? 0 : 4096;
}

LevelScalerSettings defaultLevelScaler()
{
    LevelScalerSettings s;
    for (int k = 0; k < 6; ++k)
        resetLevelScalerProperty (s, k);
    return s;
}

std::optional<LevelScalerSettings> decodeLevelScaler (const Bytes& payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    auto s = defaultLevelScaler();
    const auto version = drbytes::u32 (payload, 0);
    if (version > 1)
        return s;
    s.version = (std::int32_t) version;
    if (payload.size() < 16)
        return s;
    const bool ok = walkChunks (payload, 4, [&] (std::int32_t id, size_t data, size_t size)
    {
        if (id == 1002 && size >= 1)
            s.selected = std::min<int> (payload[data], 5);
        else if (id == 1001 && size >= 144)
            for (int k = 0; k < 6; ++k)
            {
                auto& p = s.properties[(size_t) k];
                std::int32_t* fields[] = { &p.center, &p.multiply, &p.offset, &p.tension, &p.humanize, &p.mode };
                for (int f = 0; f < 6; ++f)
                    *fields[f] = std::clamp (drbytes::i32 (payload, data + 4 * (size_t) (6 * k + f)), propertyRanges[f][0], propertyRanges[f][1]);
            }
        return true;
    });
    if (! ok)
        return std::nullopt;
    return s;
}

Bytes encodeLevelScaler (const LevelScalerSettings& s)
{
    Bytes out;
    put (out, (std::int32_t) 1);
    put (out, (std::int32_t) 1002);
    put (out, (std::int64_t) 1);
    out.push_back ((std::uint8_t) std::clamp (s.selected, 0, 5));
    put (out, (std::int32_t) 1001);
    put (out, (std::int64_t) 144);
    for (const auto& p : s.properties)
        for (auto v : { p.center, p.multiply, p.offset, p.tension, p.humanize, p.mode })
            put (out, v);
    return out;
}

double levelScale (const LevelScalerSettings& s, int k, double x, double lo, double hi, double random)
{
    if (k < 0 || k >= 6 || lo >= hi)
        return x;
    const auto& p = s.properties[(size_t) k];
    const double h = p.humanize / 16384.0;
    if (p.multiply == 8192 && p.offset == 0 && p.tension == 0 && h == 0.0)
        return x;
    const double q = p.center / 8192.0, o = p.offset / 8192.0, t = p.tension;
    const double g = 1.0 / std::max (1.0 - q, q);
    const double d = (x - lo) / (hi - lo) - q;
    double a = std::min (std::abs (d) * g, 1.0);
    const double e = std::pow (8193.0, std::abs (t) / 8192.0) - 1.0;
    if (t > 0 && e > 0)
        a = 1.0 - (std::pow (1.0 + e, 1.0 - a) - 1.0) / e;
    else if (t < 0 && e > 0)
        a = (std::pow (1.0 + e, a) - 1.0) / e;
    const double sign = d < 0 ? -1.0 : 1.0;
    double v = o + q + sign * a * (p.multiply / (8192.0 * g));
    v = std::clamp (std::clamp (v, 0.0, 1.0) * (hi - lo) + lo, lo, hi);
    if (h <= 0.0)
        return v;
    const double upper = p.mode == 0 ? v : v + h * (hi - v);
    const double lower = p.mode == 2 ? v : v - h * (v - lo);
    return lower + (upper - lower) * std::clamp (random, 0.0, 1.0);
}

// ---- Keyboard Splitter -------------------------------------------------------------------------

KeyboardSplitterSettings defaultKeyboardSplitter()
{
    KeyboardSplitterSettings s;
    for (size_t z = 0; z < s.zones.size(); ++z)
    {
        s.zones[z].keys = MapCurve::constant (z == 0 ? 1.0 : 0.0);
        s.zones[z].velocity = MapCurve::constant (1.0);
    }
    return s;
}

std::optional<KeyboardSplitterSettings> decodeKeyboardSplitter (const Bytes& payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    KeyboardSplitterSettings s;
    s.header = drbytes::u32 (payload, 0);
    if ((s.header & 0xFFFFF) == 0 || s.header >= 0x100004)
        return std::nullopt;
    size_t at = 4;
    if (s.header > 0xFFFFF)
    {
        if (payload.size() < 5)
            return std::nullopt;
        s.velocityMapShown = payload[at++] != 0;
    }
    for (auto& zone : s.zones)
    {
        auto keys = decodeMapCurve (payload, at);
        if (! keys)
            return std::nullopt;
        auto velocity = decodeMapCurve (payload, at);
        if (! velocity)
            return std::nullopt;
        zone.keys = std::move (*keys);
        zone.velocity = std::move (*velocity);
        Cursor c (payload, at);
        zone.transpose = std::clamp (c.i32(), -48, 48);
        zone.absolute = c.read<std::uint8_t>() != 0;
        zone.random = c.read<std::uint8_t>() != 0;
        std::uint32_t n = c.read<std::uint8_t>();
        if (n == 255)
            n = c.u32();
        if (c.failed || n > 4096 || ! c.fits ((size_t) n * 2))
            return std::nullopt;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            std::uint32_t u = c.read<std::uint16_t>();
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n)
            {
                const std::uint32_t low = drbytes::u8 (payload, c.at) | (std::uint32_t) drbytes::u8 (payload, c.at + 1) << 8;
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    c.at += 2;
                    ++i;
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                }
            }
            drp::appendUtf8 (zone.name, u);
        }
        at = c.at;
    }
    return s;
}

Bytes encodeKeyboardSplitter (const KeyboardSplitterSettings& s)
{
    Bytes out;
    put (out, (std::uint32_t) 0x100003);
    out.push_back (s.velocityMapShown ? 1 : 0);
    for (const auto& zone : s.zones)
    {
        encodeMapCurve (zone.keys, 3, out);
        encodeMapCurve (zone.velocity, 3, out);
        put (out, zone.transpose);
        out.push_back (zone.absolute ? 1 : 0);
        out.push_back (zone.random ? 1 : 0);
        const auto units = utf16Of (zone.name);
        if (units.size() > 254)
        {
            out.push_back (255);
            put (out, (std::uint32_t) units.size());
        }
        else
            out.push_back ((std::uint8_t) units.size());
        for (auto u : units)
            put (out, u);
    }
    return out;
}

void setKeyWindow (MapCurve& curve, double lo, double hi)
{
    const double w = 1.0 / 132.0;
    curve.points.clear();
    auto add = [&curve] (double x, double y) { curve.points.push_back ({ x, y }); };
    if (lo < 0.0)
        add (0.0, 1.0);
    else
    {
        add (std::max (lo - w, 0.0), 0.0);
        add (lo, 1.0);
    }
    add (std::max (std::min (1.0, hi - w), curve.points.back().x), 1.0);
    if (hi <= 1.0)
        add (hi, 0.0);
}

ManualMapping startManualMapping()
{
    return { 0, -1.0, true };
}

bool manualMappingKey (KeyboardSplitterSettings& s, ManualMapping& m, int key)
{
    if (! m.active || m.zone >= 16 || m.zone < 0)
        return false;
    const double p = (key < 0 ? 0 : key > 130 ? 131 : key) / 132.0;
    if (p <= 0.0 || p <= m.last)
        return false;
    setKeyWindow (s.zones[(size_t) m.zone].keys, m.last, p);
    m.last = p;
    ++m.zone;
    if (m.zone == 15)
    {
        setKeyWindow (s.zones[15].keys, p, 2.0);
        m.zone = 16;
    }
    if (m.zone >= 16)
        m = { -1, m.last, false };
    return true;
}

void finishManualMapping (KeyboardSplitterSettings& s, ManualMapping& m)
{
    if (m.zone >= 0 && m.zone <= 15)
        setKeyWindow (s.zones[(size_t) m.zone].keys, m.last, 2.0);
    m.active = false;
    m.zone = -1;
}

// ---- Envelope ----------------------------------------------------------------------------------

EnvelopeSettings defaultEnvelope()
{
    EnvelopeSettings s;
    for (size_t a = 0; a < s.articulators.size(); ++a)
        for (size_t k = 0; k < 5; ++k)
        {
            auto& p = s.articulators[a].properties[k];
            p.levels = { 0.0f, 0.0f, 1.0f };
            p.afterA = { 128, 128, 0, 128 };
            p.curveB.points = { { 0.0, 0.5 }, { 1.0, 0.5 }, { 1.25, 1.0 }, { 2.25, 0.5 } };
            p.curveB.kept = { 0, 0, -1, -1, -1 };
            p.afterB = { 40898, 0, 0, 0, 0 };
            if (k == 0)
            {
                p.levels[1] = 1.0f;
                p.curveA.points = { { 0.0, 0.0 }, { 0.75, 1.0, 0.2f }, { 2.25, 0.5, 0.2f }, { 2.5, 0.0, 0.2f } };
                p.curveA.kept = { 0, a == 0 ? -1 : 0, 1, -1, 2 };
            }
            else
            {
                p.levels[0] = 0.5f;
                p.levels[1] = k == 1 ? 0.25f : 1.0f;
                p.curveA.points = { { 0.0, 0.5 }, { 0.25, 0.5 } };
                p.curveA.kept = { 1, -1, -1, -1, -1 };
            }
        }
    return s;
}

std::optional<EnvelopeSettings> decodeEnvelope (const Bytes& payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    auto s = defaultEnvelope();
    s.version = drbytes::u32 (payload, 0);
    if (s.version >= 0x10004)
        return std::nullopt;
    int articulator = 0, property = 0;
    std::vector<std::int32_t> fixedWords;
    const bool ok = walkChunks (payload, 4, [&] (std::int32_t id, size_t data, size_t size)
    {
        Cursor c (payload, data, data + size);
        switch (id)
        {
            case 1003:
                s.globals[0] = c.i32() != 0 ? 1 : 0;
                s.globals[1] = std::clamp (c.i32(), 0, 15);
                s.globals[2] = std::clamp (c.i32(), 0, 4);
                s.globals[3] = c.i32() > 0 ? 1 : 0;
                return true;
            case 1004:
            {
                articulator = std::clamp (c.i32(), 0, 15);
                property = 0;
                auto& a = s.articulators[(size_t) articulator];
                a.colour = std::clamp (c.i32(), 0, 15);
                a.lowKey = std::clamp (c.i32(), 0, 132);
                a.highKey = std::clamp (c.i32(), 0, 132);
                return true;
            }
            case 1005:
                articulator = std::clamp (c.i32(), 0, 15);
                property = std::clamp (c.i32(), 0, 4);
                return true;
            case 1006:
            {
                auto& p = s.articulators[(size_t) articulator].properties[(size_t) property];
                p.version = c.i32();
                for (auto& level : p.levels)
                    level = (float) finiteOr0 (c.read<float>());
                if (c.failed)
                    return false;
                Bytes chunk (payload.begin() + (std::ptrdiff_t) c.at, payload.begin() + (std::ptrdiff_t) (data + size));
                size_t at = 0;
                auto a = decodeMapCurve (chunk, at);
                if (! a)
                    return false;
                Cursor rest (chunk, at);
                for (auto& v : p.afterA)
                    v = rest.i32();
                if (rest.failed)
                    return false;
                at = rest.at;
                auto b = decodeMapCurve (chunk, at);
                if (! b)
                    return false;
                Cursor tail (chunk, at);
                for (int i = 0; i < 4; ++i)
                    p.afterB[(size_t) i] = tail.i32();
                p.afterB[4] = p.version > 2 ? tail.i32() : 0;
                if (tail.failed)
                    return false;
                p.curveA = std::move (*a);
                p.curveB = std::move (*b);
                return true;
            }
            case 1007:
                for (auto& level : s.globalLevels)
                    level = c.read<float>();
                return true;
            case 1008:
                fixedWords.clear();
                while (c.fits (4))
                    fixedWords.push_back (c.i32());
                return true;
            default: return true;
        }
    });
    if (! ok)
        return std::nullopt;
    if (fixedWords.size() >= 16 * 5 * 11)
        for (size_t a = 0; a < 16; ++a)
            for (size_t k = 0; k < 5; ++k)
            {
                const size_t base = (a * 5 + k) * 11;
                auto& levels = s.articulators[a].properties[k].levels;
                levels[0] = (float) std::clamp (fixedWords[base + 8], 0, 256) / 256.0f;
                levels[1] = (float) std::clamp (fixedWords[base + 9], -256, 256) / 256.0f;
                levels[2] = (float) std::clamp (fixedWords[base + 10], -256, 256) / 256.0f;
            }
    return s;
}

Bytes encodeEnvelope (const EnvelopeSettings& s)
{
    Bytes out;
    put (out, (std::uint32_t) 0x10003);
    auto chunk = [&out] (std::int32_t id, const Bytes& data)
    {
        put (out, id);
        put (out, (std::int64_t) data.size());
        out.insert (out.end(), data.begin(), data.end());
    };
    Bytes globals, fixed, levels;
    for (auto v : s.globals)
        put (globals, v);
    chunk (1003, globals);
    for (const auto& a : s.articulators)
        for (const auto& p : a.properties)
        {
            for (auto v : p.afterA)
                put (fixed, v);
            for (int i = 0; i < 4; ++i)
                put (fixed, p.afterB[(size_t) i]);
            for (auto l : p.levels)
                put (fixed, (std::int32_t) std::lround (l * 256.0f));
        }
    chunk (1008, fixed);
    for (auto l : s.globalLevels)
        put (levels, l);
    chunk (1007, levels);
    for (size_t ai = 0; ai < s.articulators.size(); ++ai)
    {
        const auto& a = s.articulators[ai];
        Bytes head;
        for (auto v : { (std::int32_t) ai, a.colour, a.lowKey, a.highKey })
            put (head, v);
        chunk (1004, head);
        for (size_t k = 0; k < a.properties.size(); ++k)
        {
            const auto& p = a.properties[k];
            Bytes select, body;
            for (auto v : { (std::int32_t) ai, (std::int32_t) k, (std::int32_t) 0 })
                put (select, v);
            chunk (1005, select);
            put (body, (std::int32_t) 3);
            for (auto l : p.levels)
                put (body, l);
            encodeMapCurve (p.curveA, 1, body);
            for (auto v : p.afterA)
                put (body, v);
            encodeMapCurve (p.curveB, 2, body);
            for (auto v : p.afterB)
                put (body, v);
            chunk (1006, body);
        }
    }
    return out;
}
} // namespace kelv::nfx
