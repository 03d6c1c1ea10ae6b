#include "fx/blocks/ZavovarPreset.h"

#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelv::hlfx
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr size_t minimumSize = 522;
constexpr int maxPoints = 4096;

int versionOf (const Bytes& st) noexcept { return (int) drbytes::version (drbytes::u32 (st, 0)); }

/** Offset H of the fields after the parameter words, by version. */
size_t headerOf (int version) noexcept
{
    switch (version)
    {
        case 3: return 494;
        case 4: return 497;
        case 5: return 501;
        case 6: return 505;
        default: return 506;
    }
}

size_t firstCurveOf (int version) noexcept
{
    const size_t h = headerOf (version);
    return version >= 15 ? h + 37 : (version == 14 ? h + 33 : h + 4);
}

/** The offset of curve 0, or 0 when the state cannot hold curves. */
size_t curvesStart (const Bytes& st) noexcept
{
    if (st.size() < minimumSize)
        return 0;
    const int version = versionOf (st);
    if (version < 3 || st.size() < headerOf (version) + 4)
        return 0;
    return firstCurveOf (version);
}

float finiteOr0 (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

int shapeOf (bool first, float tension, int type) noexcept
{
    if (tension == 0.0f)
        return (! first && isPlainPointType (type)) ? 2 : 0;
    return tension < 0.0f ? -1 : 1;
}

CurvePoint pointFrom (double x, float y, float tension, int type, bool first) noexcept
{
    CurvePoint p;
    // A distance too small to invert counts as none: its reciprocal would overflow the cursor's rate.
    p.x = (x >= std::numeric_limits<double>::min() && std::isfinite (x)) ? x : 0.0;
    p.y = std::clamp (finiteOr0 (y), 0.0f, 1.0f); // a level outside the curve's square overflows the gain table
    p.tension = std::clamp (finiteOr0 (tension), -1.0f, 1.0f); // beyond ±1 the bend's exponent overflows
    p.type = type;
    if (! first && (type == 0 || type == 1))
    {
        const float magnitude = std::exp (std::abs (p.tension) * 13.815511557963774f) - 1.0f;
        if (magnitude != 0.0f)
        {
            p.expInv = 1.0f / std::abs (magnitude);
            p.expLog = std::log (std::abs (magnitude) + 1.0f);
        }
        p.expScale = p.tension < 0.0f ? -magnitude : magnitude;
    }
    p.shape = shapeOf (first, p.tension, type);
    return p;
}

std::vector<CurvePoint> toCurvePoints (const std::vector<RawCurvePoint>& raw)
{
    std::vector<CurvePoint> points;
    points.reserve (raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        points.push_back (pointFrom (raw[i].x, raw[i].y, raw[i].tension, raw[i].type, i == 0));
    return points;
}

void appendBytes (Bytes& out, const void* data, size_t n)
{
    const auto* p = static_cast<const std::uint8_t*> (data);
    out.insert (out.end(), p, p + n);
}

/** The compression curve's gain table, peak ratio and level beyond the table. */
void buildGainTable (ZavovarPreset::Band& band, const std::vector<CurvePoint>& curve, const ZavovarPreset& preset)
{
    const bool plain = preset.variant != vadezizavovor;
    const double lc = plain ? preset.ceiling : 0.975, k = plain ? preset.ceiling / 2.0 : 0.4875;
    bool snapped = false;
    const auto levelOf = [lc, k, &snapped] (double y) {
        const double level = (std::exp (y * 2.1972245773362196) - 1.0) * k;
        snapped = std::abs (level - lc) < 5.9604644775390625e-08;
        return snapped ? lc : level;
    };
    band.gainTable.assign (32770, 0.0f);
    CurveCursor cursor (curve);
    const double u1 = 0.00011109962542987196;
    const double l1 = levelOf (cursor.advance (u1));
    band.gainTable[0] = (float) (l1 * 8192.0);
    double highest = std::max (l1, 0.0), beyond = plain ? l1 : (snapped ? 0.0 : l1);
    int last = 0;
    double previousU = u1;
    for (int i = 1; i <= 32768; ++i)
    {
        const double x = i / 8192.0, u = std::log (2.0 * x + 1.0) * 0.45511961331341866;
        const double level = levelOf (cursor.advance (u - previousU));
        previousU = u;
        band.gainTable[(size_t) i] = (float) (level / x);
        highest = std::max (highest, level);
        if (! snapped)
        {
            last = i;
            if (! plain)
                beyond = level;
        }
        if (plain && i == 32768)
            beyond = level;
    }
    band.gainTable[(size_t) last + 1] = band.gainTable[(size_t) last];
    band.gainTable.resize ((size_t) last + 2);
    band.tableLast = last;
    band.levelBeyond = beyond;
    band.peakRatio = highest / lc;
}
} // namespace

bool isPlainPointType (int type) noexcept { return type == 0 || type == 7; }

float gainFromWord (int w) noexcept
{
    if (w == 1000)
        return 1.0f;
    return (std::exp ((float) w * 0.001f * 1.9459101f) - 1.0f) * 0.16666667f;
}

std::pair<std::int32_t, std::int32_t> paramRange (int index) noexcept
{
    static constexpr std::pair<std::int32_t, std::int32_t> globals[7] = { { 0, 65536 }, { 0, 1 }, { 0, 65536 }, { 0, 1 },
                                                                          { 0, 10000 }, { 0, 1000 }, { -1, 65536 } };
    static constexpr std::pair<std::int32_t, std::int32_t> section[13] = { { 0, 3 },       { 0, 2000 },  { 0, 2000 }, { -1000, 1000 }, { -1000, 1000 },
                                                                           { 0, 2000 },    { 0, 10000 }, { 0, 10000 }, { 1, 8 },       { 0, 10000 },
                                                                           { 1, 8 },       { 0, 10000 }, { 0, 1 } };
    if (index < 0 || index > 58)
        return { 0, 0 };
    return index < 7 ? globals[index] : section[(index - 7) % 13];
}

int presetMix (const ZavovarPreset& preset) noexcept { return preset.params[5]; }

//==============================================================================
CurveCursor::CurveCursor (const std::vector<CurvePoint>& p) : points (p)
{
    if (points.empty())
    {
        rate = 0.0;
        return;
    }
    const double x0 = points[0].x;
    rate = x0 == 0.0 ? 1.0 : 1.0 / x0;
    position = x0 == 0.0 ? 1.0 : 0.0;
    startLevel = points[0].y;
}

double CurveCursor::advance (double dx) noexcept
{
    if (points.empty())
        return 0.0;
    position += rate * dx;
    if (position >= 1.0)
    {
        double e = startLevel, d = startLevel;
        while (position >= 1.0)
        {
            const double leftover = rate != 0.0 ? (position - 1.0) / rate : dx;
            const auto i = (size_t) segment;
            e = points[i].y;
            const size_t j = i + 1 < points.size() ? i + 1 : i;
            d = points[j].y;
            if (j == i)
            {
                rate = 0.0;
                position = 0.0;
                break;
            }
            segment = (std::int32_t) j;
            const double w = points[j].x;
            if (w <= 0.0)
            {
                position = leftover + 1.0;
                rate = 1.0;
            }
            else
            {
                rate = 1.0 / w;
                position = leftover * rate;
            }
        }
        startLevel = e;
        span = d - e;
    }

    const auto& end = points[(size_t) segment];
    double p = position;
    if (end.shape != 2)
    {
        double q = 1.0 - p;
        if (end.type != 0)
        {
            if (end.shape <= 0)
                q = p;
            p = p - end.tension * (std::pow (q, 6.0) - q);
        }
        else if (end.expScale > 0.0f)
            p = 1.0 - end.expInv * (std::exp (end.expLog * q) - 1.0);
        else if (end.expScale < 0.0f)
            p = end.expInv * (std::exp (p * end.expLog) - 1.0);
    }
    return startLevel + p * span;
}

//==============================================================================
std::vector<CurvePoint> readCurve (const Bytes& st, std::uint64_t& cursor, bool& ok)
{
    ok = false;
    const std::uint64_t q = cursor;
    if (q + 12 > st.size())
        return {};
    const auto n = drbytes::i32 (st, (size_t) q + 8);
    if (n < 1 || n > maxPoints || q + 24 * (std::uint64_t) n + 32 > st.size())
        return {};
    std::vector<CurvePoint> points;
    points.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const auto at = (size_t) q + 12 + 24 * (size_t) i;
        points.push_back (pointFrom (drbytes::f64 (st, at), (float) drbytes::f64 (st, at + 8), drbytes::f32 (st, at + 16), st[at + 20], i == 0));
    }
    cursor = q + 24 * (std::uint64_t) n + 32;
    ok = true;
    return points;
}

void buildSaturationTable (ZavovarPreset::Band& band, int threshold, float ceilingGain, double inputLevel, bool int16Table)
{
    const float p = 20.0f - 19.0f * std::log (1.0f + (float) std::abs (threshold) / 10.0f) / 4.61512051684126f;
    const double e = ceilingGain > 0.0f ? inputLevel / ((double) ceilingGain * 65536.0) : 1.0;
    const auto shape = [p] (double v) { return std::pow (std::atan (std::pow (v, (double) p)), 1.0 / p); };
    const double full = shape (65536.0 * e);
    band.saturationTable.assign (65538, 0.0f);
    for (int i = 0; i <= 65536; ++i)
    {
        const double g = full > 0.0 ? shape (i * e) / full : 0.0;
        float stored;
        if (int16Table)
            stored = (float) std::clamp (std::nearbyint (g * 32767.0), -32767.0, 32767.0);
        else
            stored = g < 5.9604644775390625e-08 ? 0.0f : (float) g;
        band.saturationTable[(size_t) i] = stored;
    }
    band.saturationTable[65537] = band.saturationTable[65536];
    band.saturationScale = int16Table ? ceilingGain / 32768.0f : ceilingGain;
    band.saturationInvInput = inputLevel > 0.0 ? (float) (1.0 / inputLevel) : 0.0f;
}

std::shared_ptr<ZavovarPreset> parseZavovarState (const Bytes& st, int variant)
{
    if (variant == vadezizavovor && (st.size() < 4 || drbytes::u32 (st, 0) > 13))
        return nullptr;
    if (st.size() < minimumSize)
        return nullptr;
    auto preset = std::make_shared<ZavovarPreset>();
    preset->variant = variant;
    const int version = versionOf (st);
    if (version < 3)
        return nullptr;
    const size_t h = headerOf (version);
    if (st.size() < h + 4)
        return nullptr;
    for (size_t i = 0; i < 59; ++i)
    {
        // Switch words keep their stored value (any non-zero value switches on); amounts are clamped.
        const bool switchWord = i == 1 || i == 3 || (i >= 7 && ((i - 7) % 13 == 0 || (i - 7) % 13 == 12));
        const auto [lo, hi] = paramRange ((int) i);
        const auto w = drbytes::i32 (st, 4 + 4 * i);
        preset->params[i] = switchWord ? w : std::clamp (w, lo, hi);
    }

    const std::uint32_t oversample = version == 3 ? 0u : (version == 4 ? st[500] : drbytes::u32 (st, 500));
    if (oversample >= 2)
        return nullptr;
    preset->oversample = (std::int32_t) oversample;
    if (version >= 6 && st[508] != 0)
        return nullptr;
    if (version >= 7)
        preset->firCrossover = st[509] != 0 ? 1 : 0;
    const auto selected = drbytes::u32 (st, 480);
    const bool solo = st[495] != 0;

    std::uint64_t cursor = h + 4;
    if (version >= 14)
    {
        const auto option = drbytes::u8 (st, h + 12);
        if ((option & 0x40) != 0)
            preset->ceiling = 1.0f;
        preset->optionLowBit = option & 1;
        cursor = firstCurveOf (version);
    }
    std::array<std::vector<CurvePoint>, 8> curves;
    for (auto& curve : curves)
    {
        bool ok = false;
        curve = readCurve (st, cursor, ok);
        if (! ok)
            return nullptr;
    }

    for (size_t b = 0; b < 4; ++b)
    {
        auto& band = preset->bands[b];
        const auto word = [&preset, b] (int k) { return preset->params[7 + 13 * b + (size_t) k]; };
        band.preGain = gainFromWord (word (1));
        band.postGain = gainFromWord (word (2));

        double s = word (3) / 1000.0;
        if (s != 0.0)
        {
            if (s >= 0.0)
                s = (std::exp (s * 1.6094379124341003) - 1.0) * 0.25;
            s = std::min (s, 1.0) * 0.5;
            band.matrix = { (float) (1.0 - s), (float) (1.0 - s), (float) s, (float) s };
        }

        const auto& curve = curves[2 * b];
        for (size_t i = 1; i < curve.size(); ++i)
            if (! isPlainPointType (curve[i].type))
                return nullptr;
        buildGainTable (band, curve, *preset);
        band.restGain = band.preGain * band.postGain * band.gainTable[0];

        const int m = word (0);
        if (solo && selected != 3 && b != selected)
            band.mode = b == 3 ? std::max (m, 1) : std::max (m, 2);
        else
            band.mode = m;
        band.rmsEnvelope = word (12) != 0;

        const int t = word (4);
        const float g = gainFromWord (word (5));
        if (t < 0)
        {
            const double v = (word (12) != 0 || m >= 1) ? 4.0 : band.peakRatio;
            buildSaturationTable (band, t, g, std::max ((double) g, band.postGain * v), variant == vadezizavovor);
        }
        else if (t > 0)
        {
            band.softClip = 1;
            band.softClipThreshold = (1.0f - (float) t / 1000.0f) * g;
            const float range = g - band.softClipThreshold;
            band.softClipRange = range > 0.0f ? range : 1.52587890625e-05f;
            band.softClipInvRange = 1.0f / band.softClipRange;
        }
    }
    preset->valid = 1;
    return preset;
}

//==============================================================================
std::vector<std::uint8_t> applyParams (Bytes&& state, const std::vector<std::pair<std::uint32_t, std::int32_t>>& edits)
{
    for (const auto& [index, value] : edits)
        if (index <= 58 && state.size() >= 4 * (size_t) index + 8)
            for (int k = 0; k < 4; ++k)
                state[4 + 4 * (size_t) index + (size_t) k] = (std::uint8_t) ((std::uint32_t) value >> (8 * k));
    return std::move (state);
}

bool locateCurve (const Bytes& st, int index, std::uint64_t& start, std::uint64_t& end)
{
    if (index < 0 || index > 7)
        return false;
    std::uint64_t cursor = curvesStart (st);
    if (cursor == 0)
        return false;
    for (int i = 0; i <= index; ++i)
    {
        const auto at = cursor;
        bool ok = false;
        readCurve (st, cursor, ok);
        if (! ok)
            return false;
        if (i == index)
        {
            start = at;
            end = cursor;
        }
    }
    return true;
}

std::vector<RawCurvePoint> curvePoints (const Bytes& st, int index)
{
    std::uint64_t start = 0, end = 0;
    if (! locateCurve (st, index, start, end))
        return {};
    const auto n = drbytes::i32 (st, (size_t) start + 8);
    std::vector<RawCurvePoint> points;
    for (int i = 0; i < n; ++i)
    {
        const auto at = (size_t) start + 12 + 24 * (size_t) i;
        const double x = drbytes::f64 (st, at);
        points.push_back ({ (x > 0.0 && std::isfinite (x)) ? x : 0.0, finiteOr0 ((float) drbytes::f64 (st, at + 8)), finiteOr0 (drbytes::f32 (st, at + 16)),
                            st[at + 20] });
    }
    return points;
}

std::vector<std::uint8_t> replaceCurvePoints (const Bytes& st, int index, const std::vector<RawCurvePoint>& points)
{
    std::uint64_t start = 0, end = 0;
    if (points.empty() || points.size() > (size_t) maxPoints || ! locateCurve (st, index, start, end))
        return st;
    const auto oldCount = (size_t) std::max (0, drbytes::i32 (st, (size_t) start + 8));
    Bytes out (st.begin(), st.begin() + (long) start + 8);
    const auto count = (std::int32_t) points.size();
    appendBytes (out, &count, 4);
    size_t j = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        bool copied = false;
        for (size_t m = j; m < oldCount; ++m)
        {
            const auto at = (size_t) start + 12 + 24 * m;
            if (drbytes::f64 (st, at) == p.x && (float) drbytes::f64 (st, at + 8) == p.y && drbytes::f32 (st, at + 16) == p.tension && st[at + 20] == p.type)
            {
                out.insert (out.end(), st.begin() + (long) at, st.begin() + (long) at + 24);
                j = m + 1;
                copied = true;
                break;
            }
        }
        if (copied)
            continue;
        const double y = p.y;
        appendBytes (out, &p.x, 8);
        appendBytes (out, &y, 8);
        appendBytes (out, &p.tension, 4);
        const int shape = shapeOf (i == 0, p.tension, p.type);
        const std::uint8_t tail[4] = { p.type, 0, 0, (std::uint8_t) (shape == 2 ? 2 : (shape < 0 ? 255 : shape)) };
        appendBytes (out, tail, 4);
    }
    out.insert (out.end(), st.begin() + (long) (start + 12 + 24 * oldCount), st.end());
    return out;
}

std::vector<float> sampleCurve (const std::vector<RawCurvePoint>& points, int n)
{
    if (n <= 0 || points.empty())
        return {};
    for (size_t i = 1; i < points.size(); ++i)
        if (! isPlainPointType (points[i].type))
            return {};
    const auto curve = toCurvePoints (points);
    CurveCursor cursor (curve);
    std::vector<float> levels;
    levels.reserve ((size_t) n + 1);
    double previous = 0.0;
    for (int k = 0; k <= n; ++k)
    {
        const double x = (double) k / n;
        levels.push_back ((float) cursor.advance (x - previous));
        previous = x;
    }
    return levels;
}

std::vector<std::vector<std::pair<double, float>>> readAllCurves (const Bytes& st)
{
    std::uint64_t cursor = curvesStart (st);
    if (cursor == 0)
        return {};
    std::vector<std::vector<std::pair<double, float>>> all;
    for (int c = 0; c < 8; ++c)
    {
        bool ok = false;
        const auto points = readCurve (st, cursor, ok);
        if (! ok)
            return {};
        std::vector<std::pair<double, float>> pairs;
        for (const auto& p : points)
            pairs.emplace_back (p.x, p.y);
        all.push_back (std::move (pairs));
    }
    return all;
}
} // namespace kelv::hlfx
