#include "fx/classic5/WaveShaperCurve.h"

#include "fx/classic5/DrGainLaw.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::drshape
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t writtenVersion = 0x40003;
constexpr std::uint32_t maxPoints = 100000;
constexpr double lnCurveBase = 13.815511557963774; // ln (1000001)

void putU32 (Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}
void putF64 (Bytes& b, double v)
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, 8);
    putU32 (b, (std::uint32_t) bits);
    putU32 (b, (std::uint32_t) (bits >> 32));
}

int sign (float t) noexcept { return t < 0.0f ? -1 : (t > 0.0f ? 1 : 0); }

/** The constants of the segment that ends at one point. */
struct Segment
{
    int type = 0;
    float tension = 0.0f;
    bool linear = false;
    double G = 0.0, F = 0.0, E = 0.0, h = 0.0, m = 0.0, U = 0.0;
};

Segment segmentFor (const std::vector<WsPoint>& p, size_t k)
{
    Segment s;
    s.type = p[k].type;
    const float t = p[k].tension;
    s.tension = t;
    const int sg = sign (t);
    switch (s.type)
    {
        case 0:
        case 1:
            s.G = sg * (std::exp (lnCurveBase * std::abs (t)) - 1.0);
            if (s.G != 0.0)
            {
                s.F = 1.0 / std::abs (s.G);
                s.E = std::log (std::abs (s.G) + 1.0);
            }
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        {
            double n = std::nearbyint ((double) (float) (std::exp (lnCurveBase * (1.0 - 0.6 * std::abs (t))) - 1.0) * 0.001);
            if (s.type == 3 && t >= 0.0f)
                n += 1.0;
            const double u = t >= 0.0f ? 1.0 : -1.0;
            if (s.type == 3)
            {
                s.h = n + 1.0;
                s.m = u / 2.0;
                s.U = 1.0 / (n + 1.0 - u);
            }
            else if (s.type == 4)
            {
                s.h = n + 1.0;
                s.U = 1.0 / (n + 1.0);
            }
            else if (s.type == 5)
            {
                s.h = 2.0 * n + 2.0;
                s.m = u / 2.0;
            }
            else
            {
                s.h = n + 0.5;
                s.U = 6.2831855;
                s.linear = n == 0.0 && t > 0.0f;
            }
            break;
        }
        case 7:
        case 8: s.h = t; break;
        case 9: s.h = std::abs (t); break;
        case 10:
        {
            const double r = std::max ((double) p[k].dx, 0x1p-24);
            double a = 1.0, w = 1.0;
            const double yp = p[k - 1].y;
            double u0 = yp, next = p[k].y;
            if (p[k - 1].type == 10)
            {
                a = p[k - 1].dx / r;
                if (k >= 2)
                    u0 = p[k - 2].y;
            }
            if (k + 1 < p.size() && p[k + 1].type == 10)
            {
                w = p[k + 1].dx / r;
                next = p[k + 1].y;
            }
            const double delta = (double) p[k].y - yp;
            if (std::abs (delta) < 0x1p-24)
            {
                s.linear = true;
                break;
            }
            a = std::max (a, 0x1p-24);
            w = std::max (w, 0x1p-24);
            const double j = ((next - yp) / delta - 1.0) / w;
            const double l = -((u0 - yp) / delta) / a;
            s.h = j > 0.0 ? j * (3.0 * w + 3.0) / ((w + 2.0) + (2.0 * w + 1.0) * j) : 0.0;
            s.U = l > 0.0 ? l * (3.0 * a + 3.0) / ((2.0 * a + 1.0) * l + (a + 2.0)) : 0.0;
            s.m = 1.0 - std::abs (t);
            break;
        }
        case 11:
        case 12:
        {
            const double g = std::max (0x1p-16, 0.9 * std::abs (t));
            s.h = (double) (float) (1.0 - (1.0 - g) * (1.0 - g) * (1.0 - g));
            const double o = (1.0 - s.h) / s.h;
            if (t < 0.0f)
                s.U = s.m = o;
            else if (t > 0.0f)
            {
                s.U = -o;
                s.m = -o - 1.0;
            }
            if (s.type == 12)
            {
                s.U /= 2.0;
                s.m /= 2.0;
            }
            break;
        }
        default: break;
    }
    const bool straightAtZero = s.type == 0 || s.type == 1 || s.type == 7 || s.type == 8 || s.type == 9 || s.type == 11 || s.type == 12;
    if (straightAtZero && t == 0.0f)
        s.linear = true;
    return s;
}

double single (const Segment& s, double e) noexcept
{
    if (s.G == 0.0)
        return e;
    if (s.G > 0.0)
        return 1.0 - s.F * (std::exp (s.E * (1.0 - e)) - 1.0);
    return s.F * (std::exp (s.E * e) - 1.0);
}

double cube (double v) noexcept { return v * v * v; }
double sixth (double v) noexcept { return cube (v) * cube (v); }

/** The fraction of the segment's rise at position e (0..1). */
double fraction (const Segment& s, double e) noexcept
{
    if (s.linear)
        return e;
    const double t = s.tension;
    switch (s.type)
    {
        case 0: return single (s, e);
        case 1: return e < 0.5 ? single (s, 2.0 * e) / 2.0 : 1.0 - single (s, 2.0 * (1.0 - e)) / 2.0;
        case 3: return std::nearbyint (s.h * e - s.m) * s.U;
        case 4:
        {
            const double d = s.h * e - 0.5;
            const double v = std::nearbyint (d - 0.5);
            double g = 2.0 * (d - v) - 1.0;
            g = t < 0.0 ? (g < 0.0 ? -1.0 : (g > 0.0 ? 1.0 : 0.0)) * (1.0 - cube (1.0 - std::abs (g))) : cube (g);
            return (g / 2.0 + v + 1.0) * s.U;
        }
        case 5: return (double) ((long long) std::nearbyint (s.h * e - s.m) & 1);
        case 6:
        {
            const double a = s.h * e;
            if (t < 0.0)
                return (std::sin ((a + 0.75) * s.U) + 1.0) / 2.0;
            const double d = a - 0.5;
            const double v = std::nearbyint (d - 0.5);
            return std::abs (2.0 * (d - v) - 1.0);
        }
        case 7:
        {
            const double v = t > 0.0 ? 1.0 - e : e;
            return e - (sixth (v) - v) * s.h;
        }
        case 8:
        {
            if (e < 0.5)
            {
                const double v = 2.0 * e, w = t > 0.0 ? 1.0 - v : v;
                return (v - (sixth (w) - w) * s.h) / 2.0;
            }
            const double v = 2.0 * (1.0 - e), w = t > 0.0 ? 1.0 - v : v;
            return 1.0 - (v - (sixth (w) - w) * s.h) / 2.0;
        }
        case 9:
        {
            const double q = t < 0.0 ? 1.0 - std::cos (e * 1.5707963705062866) : std::sin (e * 1.5707963705062866);
            return e - (e - q) * s.h;
        }
        case 10:
            return (e * (e - 1.0) * (e - 1.0) * s.U + e * e * (e - 1.0) * s.h + 3.0 * e * e - 2.0 * e * e * e - e) * s.m + e;
        case 11:
        {
            const double a = t < 0.0 ? s.h * e : s.h * (1.0 - e);
            return s.U / (1.0 - a) - s.m;
        }
        case 12:
        {
            if (e < 0.5)
            {
                const double a = t < 0.0 ? 2.0 * s.h * e : s.h * (1.0 - 2.0 * e);
                return s.U / (1.0 - a) - s.m;
            }
            double v = 2.0 * (1.0 - e);
            if (t > 0.0)
                v = 1.0 - v;
            return 1.0 - s.U / (1.0 - s.h * v) + s.m;
        }
        default: return 0.0;
    }
}

/** dx of every point from the positions: 0 for the first, else the step from its neighbour. */
void setStepsFromPositions (std::vector<WsPoint>& points, const std::vector<float>& positions)
{
    for (size_t k = 0; k < points.size(); ++k)
        points[k].dx = k == 0 ? 0.0f : std::max (0.0f, positions[k] - positions[k - 1]);
}
} // namespace

const std::vector<WsPoint>& defaultCurve()
{
    static const std::vector<WsPoint> curve { { 0.0f, 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, 0.0f, 0 } };
    return curve;
}

std::optional<WaveShaperState> parseWaveShaperState (const Bytes& b)
{
    if (b.size() <= 33)
        return std::nullopt;
    const auto field = drbytes::i32 (b, 0);
    const auto n = drbytes::u32 (b, 30);
    if (field >= 0x40004 || drbytes::i32 (b, 26) != 3 || n > maxPoints || b.size() < 54 + 24 * (size_t) n)
        return std::nullopt;
    WaveShaperState s;
    s.version = field >= 65536 ? field / 65536 : field;
    s.preAmp = drbytes::i32 (b, 4);
    s.mix = drbytes::i32 (b, 8);
    s.postGain = drbytes::i32 (b, 12);
    s.unipolar = b[16] != 0;
    s.center = b[17] != 0;
    s.oversampling = drbytes::i32 (b, 18);
    s.points.reserve (n + 2);
    float previousY = 0.0f;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const size_t at = 34 + 24 * (size_t) k;
        WsPoint p;
        p.dx = (float) drbytes::f64 (b, at);
        const double y = drbytes::f64 (b, at + 8);
        p.y = std::isnan (y) ? previousY : (float) y;
        std::uint32_t bits = drbytes::u32 (b, at + 16);
        std::memcpy (&p.tension, &bits, 4);
        p.type = b[at + 20];
        previousY = p.y;
        s.points.push_back (p);
    }
    if (s.version >= 3)
    {
        const size_t pos = b.size() < 58 + 24 * (size_t) n ? 54 + 24 * (size_t) n : 58 + 24 * (size_t) n;
        if (pos < b.size())
        {
            s.hq = b[pos] != 0;
            if (s.version >= 4 && pos + 1 < b.size())
                s.smooth = b[pos + 1] != 0;
        }
    }

    auto& p = s.points;
    if (! p.empty() && p.front().dx > 0.0f)
        p.insert (p.begin(), WsPoint { 0.0f, p.front().y, 0.0f, 0 });
    double sum = 0.0;
    for (const auto& q : p)
        sum += q.dx;
    if (sum > 0.0)
    {
        const double inverse = 1.0 / sum;
        if (inverse != 1.0)
            for (auto& q : p)
                q.dx = (float) (q.dx * inverse);
    }
    else
        p.push_back ({ 1.0f, p.empty() ? 0.0f : p.back().y, 0.0f, 0 });
    return s;
}

std::array<float, waveShaperParamCount> waveShaperParamsFromState (const WaveShaperState& s) noexcept
{
    auto c = [] (double v) { return (float) std::clamp (v, 0.0, 1.0); };
    return { c ((s.preAmp - 64) / 128.0), c (s.mix / 128.0),     c (s.postGain / 128.0), c (s.oversampling / 4.0),
             s.hq ? 1.0f : 0.0f,          s.smooth ? 1.0f : 0.0f, s.center ? 1.0f : 0.0f, s.unipolar ? 1.0f : 0.0f };
}

WaveShaperState waveShaperStateFor (const Bytes& stateBytes, const float* params)
{
    if (auto parsed = parseWaveShaperState (stateBytes))
    {
        if (parsed->points.empty())
            parsed->points = defaultCurve();
        return *parsed;
    }
    WaveShaperState s;
    s.points = defaultCurve();
    if (params != nullptr)
    {
        auto grid = [] (float p, int steps) { return (int) std::lround ((double) dsp::drClamp01 (p) * steps); };
        s.preAmp = grid (params[0], 128) + 64;
        s.mix = grid (params[1], 128);
        s.postGain = grid (params[2], 128);
        s.oversampling = grid (params[3], 4);
        s.hq = params[4] >= 0.5f;
        s.smooth = params[5] >= 0.5f;
        s.center = params[6] >= 0.5f;
        s.unipolar = params[7] >= 0.5f;
    }
    return s;
}

Bytes writeWaveShaperState (const WaveShaperState& s, const Bytes& replaced)
{
    const auto old = parseWaveShaperState (replaced);
    const size_t oldN = old ? drbytes::u32 (replaced, 30) : 0;
    Bytes b;
    const size_t n = s.points.size();
    b.reserve (60 + 24 * n);
    putU32 (b, (std::uint32_t) writtenVersion);
    putU32 (b, (std::uint32_t) s.preAmp);
    putU32 (b, (std::uint32_t) s.mix);
    putU32 (b, (std::uint32_t) s.postGain);
    b.push_back (s.unipolar ? 1 : 0);
    b.push_back (s.center ? 1 : 0);
    putU32 (b, (std::uint32_t) s.oversampling);
    putU32 (b, old ? drbytes::u32 (replaced, 22) : 3u);
    putU32 (b, 3);
    putU32 (b, (std::uint32_t) n);
    for (const auto& p : s.points)
    {
        putF64 (b, std::max (0.0, (double) p.dx));
        putF64 (b, (double) p.y);
        std::uint32_t bits;
        std::memcpy (&bits, &p.tension, 4);
        putU32 (b, bits);
        b.push_back (p.type);
        b.push_back (0);
        b.push_back (0);
        b.push_back (0);
    }
    const size_t tail = 34 + 24 * oldN;
    if (old)
        b.insert (b.end(), replaced.begin() + (std::ptrdiff_t) tail, replaced.begin() + (std::ptrdiff_t) (tail + 20));
    else
    {
        putU32 (b, 0);
        for (int i = 0; i < 4; ++i)
            putU32 (b, 0xffffffffu);
    }
    const bool keepWord = old && old->version >= 2 && replaced.size() >= tail + 24;
    putU32 (b, keepWord ? drbytes::u32 (replaced, tail + 20) : 1u);
    b.push_back (s.hq ? 1 : 0);
    b.push_back (s.smooth ? 1 : 0);
    return b;
}

std::string waveShaperParamName (int index)
{
    static const char* const names[] = { "Pre amp", "Mix", "Post gain", "Oversampling", "HQ", "Smooth", "Center", "Unipolar" };
    return index >= 0 && index < waveShaperParamCount ? names[index] : "";
}

std::string formatWaveShaperParam (int index, float value)
{
    const double p = dsp::drClamp01 (value);
    switch (index)
    {
        case 0: return dsp::drText ("%+.1f dB", 20.0 * std::log10 ((std::pow (4.0, (std::lround (128.0 * p) + 64) / 128.0) - 1.0) / 3.0));
        case 1: return dsp::drText ("%d%%", (int) std::lround (std::lround (128.0 * p) * 100.0 / 128.0));
        case 2:
        {
            const double g = drlaw::drGain ((float) std::lround (128.0 * p) / 128.0f);
            return g <= 0.0 ? std::string ("-inf dB") : dsp::drText ("%+.1f dB", 20.0 * std::log10 (g));
        }
        case 3:
        {
            const auto n = std::lround (4.0 * p);
            return n == 0 ? std::string ("Off") : dsp::drText ("x%d", 1 << n);
        }
        default: return index > 3 && value >= 0.5f ? "On" : (index > 3 ? "Off" : "");
    }
}

std::vector<std::int16_t> buildShapeTable (const std::vector<WsPoint>& input, bool unipolar)
{
    auto points = input.empty() ? defaultCurve() : input;
    for (auto& p : points)
    {
        // Bytes from outside may carry any float: keep the table finite.
        p.dx = std::isfinite (p.dx) ? std::max (0.0f, p.dx) : 0.0f;
        p.tension = std::isfinite (p.tension) ? std::clamp (p.tension, -1.0f, 1.0f) : 0.0f;
        if (std::isnan (p.y))
            p.y = 0.0f;
    }
    std::vector<Segment> segments (points.size());
    for (size_t k = 1; k < points.size(); ++k)
        segments[k] = segmentFor (points, k);

    const float offset = unipolar ? 0.5f : 0.0f;
    const int last = unipolar ? 32767 : 16383;
    const float scale = unipolar ? 65535.0f : 32767.0f;
    std::vector<std::int16_t> table ((size_t) last + 3);
    auto store = [&] (int j, float value)
    {
        const float v = std::nearbyint (value * scale);
        table[(size_t) j + 1] = std::isnan (v) ? (std::int16_t) 0 : (std::int16_t) std::clamp (v, -32768.0f, 32767.0f);
    };

    // Segment k runs from point k - 1 to point k; segment 0 is the stretch before the first point.
    size_t seg = 0;
    double e = 0.0;
    const double step = 1.0 / last;
    store (0, points[0].y - offset);
    for (int j = 1; j <= last; ++j)
    {
        double remaining = step;
        while (seg < points.size())
        {
            const double dx = points[seg].dx;
            if (dx <= 0.0)
            {
                ++seg;
                e = 0.0;
                continue;
            }
            e += remaining / dx;
            if (e < 1.0)
                break;
            remaining = (e - 1.0) * dx;
            ++seg;
            e = 0.0;
        }
        float value;
        if (seg >= points.size())
            value = points.back().y - offset;
        else if (seg == 0)
            value = points[0].y - offset;
        else
        {
            const float from = points[seg - 1].y, to = points[seg].y;
            value = (from - offset) + (float) fraction (segments[seg], e) * (to - from);
        }
        store (j, value);
    }
    table[0] = table[1];
    table[(size_t) last + 2] = table[(size_t) last + 1];
    return table;
}

float tableValueAt (const std::vector<std::int16_t>& table, bool unipolar, float x) noexcept
{
    if (table.size() < 4)
        return dsp::drClamp01 (x);
    const long m = (long) table.size() - 3;
    const long i = std::clamp<long> (std::lround ((double) dsp::drClamp01 (x) * (double) m), 0, m);
    const float v = table[(size_t) i + 1];
    return unipolar ? v / 65535.0f + 0.5f : v / 32767.0f;
}

std::vector<float> pointPositions (const std::vector<WsPoint>& points)
{
    std::vector<float> positions;
    positions.reserve (points.size());
    double x = 0.0;
    for (const auto& p : points)
    {
        x += std::max (0.0f, p.dx);
        positions.push_back ((float) x);
    }
    return positions;
}

int insertPoint (std::vector<WsPoint>& points, float x, float y)
{
    if (points.size() < 2)
        points = defaultCurve();
    auto positions = pointPositions (points);
    x = std::clamp (std::isnan (x) ? 0.0f : x, 0.0f, 1.0f);
    const int n = (int) points.size();
    int i = n - 1;
    for (int k = 1; k < n; ++k)
        if (positions[(size_t) k] > x)
        {
            i = k;
            break;
        }
    x = std::clamp (x, positions[(size_t) i - 1], std::max (positions[(size_t) i - 1], positions[(size_t) i]));
    points.insert (points.begin() + i, WsPoint { 0.0f, dsp::drClamp01 (y), 0.0f, points[(size_t) i].type });
    positions.insert (positions.begin() + i, x);
    setStepsFromPositions (points, positions);
    return i;
}

int movePoint (std::vector<WsPoint>& points, int index, float x, float y)
{
    const int n = (int) points.size();
    if (index < 0 || index >= n)
        return -1;
    auto positions = pointPositions (points);
    if (index == 0)
        positions[0] = 0.0f;
    else if (index < n - 1)
    {
        const float lo = positions[(size_t) index - 1], hi = positions[(size_t) index + 1];
        positions[(size_t) index] = std::clamp (std::isnan (x) ? lo : x, lo, std::max (lo, hi));
    }
    points[(size_t) index].y = dsp::drClamp01 (y);
    setStepsFromPositions (points, positions);
    return index;
}

bool deletePoint (std::vector<WsPoint>& points, int index)
{
    if (index < 1 || index >= (int) points.size() - 1)
        return false;
    auto positions = pointPositions (points);
    points.erase (points.begin() + index);
    positions.erase (positions.begin() + index);
    setStepsFromPositions (points, positions);
    return true;
}

const std::vector<std::pair<int, std::string>>& pointTypeMenu()
{
    static const std::vector<std::pair<int, std::string>> menu {
        { 0, "Single curve" },  { 2, "Hold" },           { 10, "Smooth" },       { 7, "Single curve 2" }, { 11, "Single curve 3" },
        { 1, "Double curve" },  { 8, "Double curve 2" }, { 12, "Double curve 3" }, { 9, "Half sine" },      { 3, "Stairs" },
        { 4, "Smooth stairs" }, { 5, "Pulse" },          { 6, "Wave" },
    };
    return menu;
}
} // namespace kelv::drshape
