#include "instruments/nfx/NoteEffectSettings.h"

#include "instruments/NoteEffectProcessor.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx
{
namespace
{
/** Little-endian reads over a payload that fail softly at its end. */
struct PayloadReader
{
    const std::vector<std::uint8_t>& bytes;
    size_t pos = 0;

    bool has (size_t n) const noexcept { return pos <= bytes.size() && bytes.size() - pos >= n; }
    std::uint64_t read (int size) noexcept
    {
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= (std::uint64_t) bytes[pos + (size_t) i] << (8 * i);
        pos += (size_t) size;
        return v;
    }
    std::int32_t i32() noexcept { return (std::int32_t) (std::uint32_t) read (4); }
};

void put (std::vector<std::uint8_t>& out, std::uint64_t v, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}

struct ColumnRange
{
    std::int32_t lo, hi;
};
constexpr ColumnRange levelColumns[6] = { { 0, 8192 }, { -16384, 16384 }, { -8192, 8192 }, { -8192, 8192 }, { 0, 16384 }, { 0, 2 } };

std::int32_t& column (LevelScalerSettings::Row& r, int c)
{
    std::int32_t* cols[6] = { &r.centre, &r.multiply, &r.offset, &r.tension, &r.humanize, &r.humanizeMode };
    return *cols[c];
}
} // namespace

std::optional<KeyMapperSettings> decodeKeyMapper (const std::vector<std::uint8_t>& payload)
{
    PayloadReader r { payload };
    if (! r.has (24))
        return std::nullopt;
    KeyMapperSettings s;
    s.leading = r.i32();
    if (s.leading < 1 || s.leading > 16)
        return std::nullopt;
    s.enabled = r.i32() != 0;
    s.baseKey = r.i32();
    s.offset = r.i32();
    s.multimode = r.i32();
    s.slide = r.i32();
    for (auto& row : s.rows)
    {
        if (! r.has (4))
            return std::nullopt;
        const auto count = (std::uint32_t) r.i32();
        if (! r.has ((size_t) count * 2))
            return std::nullopt;
        row.clear();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto v = (std::int16_t) (std::uint16_t) r.read (2);
            if (i < 128)
                row.push_back (v);
        }
    }
    s.trailing.assign (payload.begin() + (std::ptrdiff_t) r.pos, payload.end());
    return s;
}

std::vector<std::uint8_t> encodeKeyMapper (const KeyMapperSettings& s)
{
    std::vector<std::uint8_t> out;
    for (std::int32_t v : { s.leading, (std::int32_t) (s.enabled ? 1 : 0), s.baseKey, s.offset, s.multimode, s.slide })
        put (out, (std::uint32_t) v, 4);
    for (const auto& row : s.rows)
    {
        const auto n = std::min<size_t> (row.size(), 128);
        put (out, n, 4);
        for (size_t i = 0; i < n; ++i)
            put (out, (std::uint16_t) (std::int16_t) std::clamp (row[i], -32768, 32767), 2);
    }
    out.insert (out.end(), s.trailing.begin(), s.trailing.end());
    return out;
}

std::optional<ColorMapperSettings> decodeColorMapper (const std::vector<std::uint8_t>& payload)
{
    PayloadReader r { payload };
    if (! r.has (132))
        return std::nullopt;
    ColorMapperSettings s;
    s.leading = r.i32();
    for (auto* list : { &s.output, &s.colour })
        for (auto& v : *list)
            v = std::clamp (r.i32(), 0, 15);
    return s;
}

std::vector<std::uint8_t> encodeColorMapper (const ColorMapperSettings& s)
{
    std::vector<std::uint8_t> out;
    put (out, (std::uint32_t) s.leading, 4);
    for (const auto* list : { &s.output, &s.colour })
        for (auto v : *list)
            put (out, (std::uint32_t) v, 4);
    return out;
}

std::optional<LevelScalerSettings> decodeLevelScaler (const std::vector<std::uint8_t>& payload)
{
    PayloadReader r { payload };
    if (! r.has (4))
        return std::nullopt;
    LevelScalerSettings s;
    const auto leading = r.i32();
    if (leading >= 2 || leading < 0 || payload.size() <= 15)
        return s;
    s.format = leading;
    while (r.has (1))
    {
        if (! r.has (12))
            return std::nullopt;
        const auto id = r.i32();
        const auto size = r.read (8);
        if (! r.has (size))
            return std::nullopt;
        const auto end = r.pos + (size_t) size;
        if (id == 1002 && size >= 1)
            s.shownRow = std::min<std::int32_t> (payload[r.pos], 5);
        else if (id == 1001 && size >= 144)
            for (int row = 0; row < 6; ++row)
                for (int c = 0; c < 6; ++c)
                    column (s.rows[(size_t) row], c) = std::clamp (r.i32(), levelColumns[c].lo, levelColumns[c].hi);
        r.pos = end;
    }
    return s;
}

std::vector<std::uint8_t> encodeLevelScaler (const LevelScalerSettings& settings)
{
    auto s = settings;
    std::vector<std::uint8_t> out;
    put (out, 1, 4);
    put (out, 1002, 4);
    put (out, 1, 8);
    out.push_back ((std::uint8_t) std::clamp (s.shownRow, 0, 5));
    put (out, 1001, 4);
    put (out, 144, 8);
    for (auto& row : s.rows)
        for (int c = 0; c < 6; ++c)
            put (out, (std::uint32_t) column (row, c), 4);
    return out;
}

void resetLevelScalerRow (LevelScalerSettings& settings, int row)
{
    if (row < 0 || row > 5)
        return;
    settings.rows[(size_t) row] = {};
    settings.rows[(size_t) row].centre = row < 2 ? 0 : 4096;
}

double scaleLevel (const LevelScalerSettings& s, int row, double x, double lo, double hi, double random)
{
    if (hi <= lo || row < 0 || row > 5)
        return x;
    const auto& r = s.rows[(size_t) row];
    if (r.multiply == 8192 && r.offset == 0 && r.tension == 0 && r.humanize == 0)
        return x;
    const double c = r.centre / 8192.0, H = r.humanize / 16384.0, T = r.tension;
    const double span = std::max (1.0 - c, c);
    const double d = (x - lo) / (hi - lo) - c;
    double m = span > 0.0 ? std::min (std::abs (d) / span, 1.0) : 0.0;
    const double E = std::pow (8193.0, std::abs (T) / 8192.0) - 1.0;
    if (T > 0 && E > 0)
        m = 1.0 - (std::pow (1.0 + E, 1.0 - m) - 1.0) / E;
    else if (T < 0 && E > 0)
        m = (std::pow (1.0 + E, m) - 1.0) / E;
    const double sign = d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0);
    const double y = std::clamp (c + r.offset / 8192.0 + sign * m * span * r.multiply / 8192.0, 0.0, 1.0);
    const double v = std::clamp (lo + y * (hi - lo), lo, hi);
    if (H <= 0)
        return v;
    const double up = r.humanizeMode == 0 ? v : v + H * (hi - v);
    const double down = r.humanizeMode == 2 ? v : v - H * (v - lo);
    return down + (up - down) * std::clamp (random, 0.0, 1.0);
}

double MapCurve::valueAt (double x) const noexcept
{
    if (points.empty())
        return 0.0;
    if (x <= points.front().x)
        return points.front().y;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& p0 = points[i - 1];
        const auto& p1 = points[i];
        if (x >= p1.x)
            continue;
        if (p1.segmentType == 2)
            return p0.y;
        double t = p1.x > p0.x ? (x - p0.x) / (p1.x - p0.x) : 1.0;
        if (p1.tension != 0.0f)
            t = std::pow (t, std::pow (2.0, -3.0 * p1.tension));
        return p0.y + (p1.y - p0.y) * t;
    }
    return points.back().y;
}

MapCurve MapCurve::flat (double level)
{
    MapCurve c;
    c.points = { { 0.0, level }, { 1.0, level } };
    return c;
}

bool MapCurve::isFlatAt (double level) const noexcept
{
    return std::all_of (points.begin(), points.end(), [level] (const Point& p) { return std::abs (p.y - level) < 1e-9; });
}

void MapCurve::setKeyRange (double from, double to)
{
    constexpr double step = 1.0 / 132.0;
    points.clear();
    if (from < 0)
        points.push_back ({ 0.0, 1.0 });
    else
    {
        points.push_back ({ std::max (from - step, 0.0), 0.0 });
        points.push_back ({ from, 1.0 });
    }
    points.push_back ({ std::max (std::min (1.0, to - step), points.back().x), 1.0 });
    if (to <= 1.0)
        points.push_back ({ to, 0.0 });
}

VoiceEvent programChangeEvent (int program, int offset) noexcept
{
    VoiceEvent e;
    e.type = typeProgram;
    e.offset = offset;
    e.voiceId = 0;
    e.value = (float) std::clamp (program, 0, 127);
    return e;
}
} // namespace kelv::nfx
