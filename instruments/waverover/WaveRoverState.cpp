#include "instruments/waverover/WaveRoverState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::waverov
{
namespace
{
constexpr std::uint32_t maxListCount = 100000;
constexpr size_t pointBytes = 60, muteBytes = 8;

/** Bounds-checked little-endian reading of outside bytes. */
struct Reader
{
    const std::uint8_t* data;
    size_t size, at = 0;

    size_t left() const { return size - at; }
    template <typename T>
    bool get (T& out)
    {
        if (left() < sizeof (T))
            return false;
        std::memcpy (&out, data + at, sizeof (T));
        at += sizeof (T);
        return true;
    }
};

template <typename T>
T fieldAt (const std::uint8_t* record, size_t offset)
{
    T v;
    std::memcpy (&v, record + offset, sizeof (T));
    return v;
}

bool readPoints (Reader& r, std::vector<CurvePoint>& out)
{
    std::uint32_t count = 0;
    if (! r.get (count) || count > maxListCount || (size_t) count > r.left() / pointBytes)
        return false;
    out.clear();
    out.reserve (count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* rec = r.data + r.at;
        CurvePoint p;
        std::copy (rec, rec + pointBytes, p.stored.begin());
        p.x = fieldAt<float> (rec, 8);
        p.y = fieldAt<float> (rec, 12);
        p.inX = fieldAt<float> (rec, 20);
        p.inY = fieldAt<float> (rec, 24);
        p.outX = fieldAt<float> (rec, 32);
        p.outY = fieldAt<float> (rec, 36);
        p.tension = fieldAt<float> (rec, 40);
        p.type = fieldAt<std::uint32_t> (rec, 48);
        out.push_back (p);
        r.at += pointBytes;
    }
    return true;
}

bool readMutes (Reader& r, std::vector<MuteSwitch>& out)
{
    std::uint32_t count = 0;
    if (! r.get (count) || count > maxListCount || (size_t) count > r.left() / muteBytes)
        return false;
    out.clear();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint32_t on = 0;
        float position = 0.0f;
        r.get (on);
        r.get (position);
        out.push_back ({ (std::uint8_t) ((on & 0xff) != 0 ? 1 : 0), position });
    }
    return true;
}

template <typename T>
void put (std::vector<std::uint8_t>& b, T v)
{
    std::uint8_t raw[sizeof (T)];
    std::memcpy (raw, &v, sizeof (T));
    b.insert (b.end(), raw, raw + sizeof (T));
}

void putPoint (std::vector<std::uint8_t>& b, const CurvePoint& p)
{
    auto rec = p.stored;
    const auto set = [&rec] (size_t offset, auto v) { std::memcpy (rec.data() + offset, &v, sizeof (v)); };
    set (8, p.x);
    set (12, p.y);
    set (20, p.inX);
    set (24, p.inY);
    set (32, p.outX);
    set (36, p.outY);
    set (40, p.tension);
    set (48, p.type);
    b.insert (b.end(), rec.begin(), rec.end());
}

/** Writes entries of one segment, from its first index on, clamped; indexes past the table are dropped. */
struct SegmentWriter
{
    std::vector<float>& table;
    int first;
    void operator() (int k, double value) const
    {
        const int index = first + k;
        if (index < 0 || index >= tableSize)
            return;
        table[(size_t) index] = std::isnan (value) ? 0.0f : (float) std::clamp (value, 0.0, 1.0);
    }
};

void writeBezier (const CurvePoint& P, const CurvePoint& Q, int m, int limit, const SegmentWriter& write)
{
    std::array<float, 256> X {}, Y {};
    const double c1x = P.x + 3.0 * P.outX, c1y = P.y + 3.0 * P.outY, c2x = Q.x + 3.0 * Q.inX, c2y = Q.y + 3.0 * Q.inY;
    for (int j = 0; j < 256; ++j)
    {
        const double v = j / 255.0, u = 1.0 - v;
        X[(size_t) j] = (float) (u * u * u * P.x + 3.0 * u * u * v * c1x + 3.0 * u * v * v * c2x + v * v * v * Q.x);
        Y[(size_t) j] = (float) (u * u * u * P.y + 3.0 * u * u * v * c1y + 3.0 * u * v * v * c2y + v * v * v * Q.y);
    }
    if (limit > 0)
        write (0, P.y);
    int j = 0;
    for (int k = 1; k < std::min (m, limit); ++k)
    {
        const float A = P.x + (Q.x - P.x) * (float) k / (float) (m - 1);
        if (! (A <= Q.x))
            break;
        while (j < 255 && X[(size_t) j] < A)
            ++j;
        if (j == 0 || X[(size_t) j] == A)
            write (k, Y[(size_t) j]);
        else
        {
            const double x0 = X[(size_t) j - 1], x1 = X[(size_t) j], y0 = Y[(size_t) j - 1], y1 = Y[(size_t) j];
            write (k, x1 != x0 ? y0 + (y1 - y0) * (A - x0) / (x1 - x0) : y1);
        }
    }
}
} // namespace

bool CurvePoint::operator== (const CurvePoint& o) const noexcept
{
    if (x != o.x || y != o.y || inX != o.inX || inY != o.inY || outX != o.outX || outY != o.outY || tension != o.tension || type != o.type)
        return false;
    for (size_t word : { 0, 4, 16, 28, 44, 52, 56 })
        if (std::memcmp (stored.data() + word, o.stored.data() + word, 4) != 0)
            return false;
    return true;
}

int sampleCurve (const std::vector<CurvePoint>& points, std::vector<float>& table)
{
    if (points.size() < 2)
        return 0;
    if (table.size() != (size_t) tableSize)
        table.assign (tableSize, 0.0f);
    long long w = 1;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& P = points[i];
        const auto& Q = points[i + 1];
        const float span = (Q.x - P.x) * 1023.0f;
        const double m = std::isfinite (span) ? std::nearbyint (span) : 0.0;
        const auto type = (SegmentType) P.type;
        const bool known = type == SegmentType::linear || type == SegmentType::smoothCosine || type == SegmentType::bezier
                           || type == SegmentType::sine || type == SegmentType::easeIn || type == SegmentType::tension
                           || type == SegmentType::silence;
        if (m < 1.0 || ! known)
        {
            w -= 1;
            continue;
        }
        const int count = (int) std::min (m, 1.0e7);
        const int first = (int) std::clamp (w - 1, (long long) -1, (long long) 1 << 30);
        const SegmentWriter write { table, first };
        // Entries past the table are dropped, so their computation stops at its end.
        const int limit = std::clamp (tableSize - first, 0, count);
        const float d = Q.y - P.y;
        const float steps = (float) (count - 1);
        switch (type)
        {
            case SegmentType::silence:
                for (int k = 0; k < limit; ++k)
                    write (k, 0.0);
                break;
            case SegmentType::bezier: writeBezier (P, Q, count, limit, write); break;
            case SegmentType::tension:
                if (P.tension != 0.5f)
                {
                    const double T = P.tension;
                    const double a = (1.0 - 2.0 * T) / (T * T), b = std::log (1.0 + a);
                    float s = 0.0f;
                    write (0, P.y);
                    for (int k = 1; k < limit; ++k)
                    {
                        s += 1.0f / steps;
                        write (k, P.y + (d / a) * (std::exp (s * b) - 1.0));
                    }
                    break;
                }
                [[fallthrough]];
            case SegmentType::linear:
            {
                float value = P.y;
                write (0, value);
                for (int k = 1; k < limit; ++k)
                {
                    value += d / steps;
                    write (k, value);
                }
                break;
            }
            default:
            {
                const float step = type == SegmentType::smoothCosine ? 3.1415926f / steps : 1.5707963f / steps;
                float s = 0.0f;
                write (0, P.y);
                for (int k = 1; k < limit; ++k)
                {
                    s += step;
                    double v;
                    if (type == SegmentType::smoothCosine)
                        v = P.y + d * 0.5 * (1.0 + std::cos (3.1415926 + (double) s));
                    else if (type == SegmentType::sine)
                        v = P.y + d * std::sin ((double) s);
                    else
                        v = P.y + d * (1.0 + std::cos (3.1415926 + (double) s));
                    write (k, v);
                }
                break;
            }
        }
        w = first + (long long) count;
    }
    return w > 0 ? (int) std::min (w, (long long) tableSize) - 1 : 0;
}

Patch::Patch()
    : mutes { MuteSwitch { 1, 0.0f } }, positionTable (tableSize, 0.0f), volumeTable (tableSize, 0.0f)
{
}

void Patch::rebuild()
{
    positionLength = sampleCurve (positionPoints, positionTable);
    volumeLength = sampleCurve (volumePoints, volumeTable);
}

Patch makeDefaultPatch()
{
    Patch p;
    p.positionPoints = { CurvePoint (0.0f, 0.0f), CurvePoint (1.0f, 1.0f) };
    p.volumePoints = { CurvePoint (0.0f, 1.0f), CurvePoint (1.0f, 1.0f) };
    p.rebuild();
    return p;
}

State defaultState()
{
    State s;
    s.patches.assign (patchCount, makeDefaultPatch());
    return s;
}

bool readState (const std::uint8_t* data, size_t size, State& state)
{
    state = defaultState();
    Reader r { data, size };
    bool headerSeen = false;
    while (r.left() >= 8)
    {
        std::int32_t id = 0, chunkSize = 0;
        r.get (id);
        r.get (chunkSize);
        if (id == 1000)
        {
            std::int32_t version = 0, length = 0;
            if (r.left() < 12)
                return false;
            r.get (version);
            r.get (state.key);
            r.get (length);
            if (length < 0 || (size_t) length > r.left())
                return false;
            const auto* text = reinterpret_cast<const char*> (r.data + r.at);
            state.sample.assign (text, strnlen (text, (size_t) length));
            r.at += (size_t) length;
            headerSeen = true;
        }
        else if (id == 2000)
        {
            if (r.left() < 36)
                return false;
            std::int32_t index = 0, nameLength = 0;
            r.get (index);
            if (index < 0 || index >= patchCount)
                return false;
            Patch p;
            r.get (p.speedBeats);
            r.get (p.speedFactor);
            r.get (p.attack);
            r.get (p.release);
            r.get (p.start);
            r.get (p.end);
            r.get (p.speedMode);
            r.get (nameLength);
            if (nameLength < 0 || (size_t) nameLength > r.left())
                return false;
            p.name.assign (reinterpret_cast<const char*> (r.data + r.at), (size_t) nameLength);
            r.at += (size_t) nameLength;
            if (! readMutes (r, p.mutes) || ! readPoints (r, p.positionPoints) || ! readPoints (r, p.volumePoints))
                return false;
            p.rebuild();
            state.patches[(size_t) index] = std::move (p);
        }
        else if (id == 3000)
            break;
        else
        {
            if (chunkSize < 0 || (size_t) chunkSize > r.left())
                return false;
            r.at += (size_t) chunkSize;
        }
    }
    return headerSeen;
}

std::vector<std::uint8_t> writeState (const State& state)
{
    std::vector<std::uint8_t> b;
    put<std::int32_t> (b, 1000);
    put<std::int32_t> (b, (std::int32_t) (12 + state.sample.size()));
    put<std::int32_t> (b, 1000005);
    put<std::int32_t> (b, state.key);
    put<std::int32_t> (b, (std::int32_t) state.sample.size());
    b.insert (b.end(), state.sample.begin(), state.sample.end());
    for (int k = 0; k < patchCount; ++k)
    {
        const Patch fallback = k < (int) state.patches.size() ? Patch {} : makeDefaultPatch();
        const Patch& p = k < (int) state.patches.size() ? state.patches[(size_t) k] : fallback;
        put<std::int32_t> (b, 2000);
        put<std::int32_t> (b, (std::int32_t) (48 + p.name.size() + 8 * p.mutes.size() + 60 * (p.positionPoints.size() + p.volumePoints.size())));
        put<std::int32_t> (b, k);
        for (float v : { p.speedBeats, p.speedFactor, p.attack, p.release, p.start, p.end })
            put (b, v);
        put (b, p.speedMode);
        put<std::int32_t> (b, (std::int32_t) p.name.size());
        b.insert (b.end(), p.name.begin(), p.name.end());
        put<std::uint32_t> (b, (std::uint32_t) p.mutes.size());
        for (const auto& m : p.mutes)
        {
            put<std::uint32_t> (b, m.on != 0 ? 1u : 0u);
            put (b, m.position);
        }
        for (const auto* list : { &p.positionPoints, &p.volumePoints })
        {
            put<std::uint32_t> (b, (std::uint32_t) list->size());
            for (const auto& point : *list)
                putPoint (b, point);
        }
    }
    put<std::int32_t> (b, 3000);
    put<std::int32_t> (b, 0);
    return b;
}

bool isValidState (const std::vector<std::uint8_t>& bytes)
{
    State scratch;
    return readState (bytes, scratch);
}

bool readSplnPatch (const std::uint8_t* data, size_t size, Patch& patch)
{
    if (size < 40 || fieldAt<std::int32_t> (data, 0) != 4000)
        return false;
    Patch p = patch;
    p.speedMode = fieldAt<std::int32_t> (data, 8);
    p.speedBeats = 0.125f + 7.875f * fieldAt<float> (data, 12);
    p.speedFactor = 0.25f + 3.75f * fieldAt<float> (data, 16);
    p.attack = 1.0f + 499.0f * fieldAt<float> (data, 20);
    p.release = 1.0f + 999.0f * fieldAt<float> (data, 24);
    p.start = fieldAt<float> (data, 28);
    p.end = fieldAt<float> (data, 32);
    Reader r { data, size, 36 };
    if (! readPoints (r, p.positionPoints) || ! readPoints (r, p.volumePoints))
        return false;
    if (! readMutes (r, p.mutes))
        p.mutes.clear();
    p.rebuild();
    patch = std::move (p);
    return true;
}
} // namespace kelv::waverov
