#include "io/EnvelopeControllerData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
ControllerArticulator::ControllerArticulator()
{
    const float t[4] { 0.0f, 0.02f, 0.3f, 0.8f }, v[4] { 0.0f, 1.0f, 0.6f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        times[(size_t) i] = t[i];
        values[(size_t) i] = v[i];
    }
}

namespace
{
struct Cursor
{
    const std::vector<std::uint8_t>& data;
    size_t pos = 0;
    bool shortRead = false;

    std::uint32_t u32() noexcept
    {
        if (shortRead || pos + 4 > data.size())
        {
            shortRead = true;
            return 0;
        }
        const std::uint32_t v = (std::uint32_t) data[pos] | ((std::uint32_t) data[pos + 1] << 8) | ((std::uint32_t) data[pos + 2] << 16)
                                | ((std::uint32_t) data[pos + 3] << 24);
        pos += 4;
        return v;
    }
    std::int32_t i32() noexcept { return (std::int32_t) u32(); }
    float f32() noexcept
    {
        const std::uint32_t u = u32();
        float f;
        std::memcpy (&f, &u, 4);
        return f;
    }
};

float clampF (float x, float lo, float hi) noexcept { return std::isfinite (x) ? std::clamp (x, lo, hi) : lo; }

void readCurve (Cursor& c, float limit, ControllerCurve& out)
{
    out = ControllerCurve {};
    out.count = std::clamp (c.i32(), 0, 64);
    out.sustainPoint = c.i32();
    float previous = 0.0f;
    for (int i = 0; i < out.count; ++i)
    {
        float t = clampF (c.f32(), 0.0f, limit);
        if (i > 0)
            t = std::max (t, previous);
        previous = t;
        out.times[(size_t) i] = t;
        out.values[(size_t) i] = clampF (c.f32(), 0.0f, 1.0f);
        out.tensions[(size_t) i] = clampF (c.f32(), -1.0f, 1.0f);
    }
    if (out.sustainPoint >= out.count)
        out.sustainPoint = -1;
}

float interpolate (const std::array<float, 64>& times, const std::array<float, 64>& values, const std::array<float, 64>& tensions, int i, double x) noexcept
{
    double f = times[(size_t) i] > times[(size_t) i - 1] ? (x - times[(size_t) i - 1]) / (times[(size_t) i] - times[(size_t) i - 1]) : 1.0;
    if (tensions[(size_t) i - 1] != 0.0f)
        f = std::pow (std::max (f, 0.0), std::exp2 (3.0 * tensions[(size_t) i - 1]));
    return (float) (values[(size_t) i - 1] + (values[(size_t) i] - values[(size_t) i - 1]) * f);
}

float curveAt (int count, const std::array<float, 64>& times, const std::array<float, 64>& values, const std::array<float, 64>& tensions,
               int sustain, double t, double releaseTime, float fallback) noexcept
{
    count = std::clamp (count, 0, 64);
    if (count == 0)
        return fallback;
    double x = t;
    if (sustain >= 0 && sustain < count)
    {
        const double ts = times[(size_t) sustain];
        x = releaseTime < 0.0 ? std::min (ts, t) : ts + releaseTime;
    }
    if (times[0] >= x || count == 1)
        return values[0];
    for (int i = 1; i < count; ++i)
        if (times[(size_t) i] > x)
            return interpolate (times, values, tensions, i, x);
    return values[(size_t) count - 1];
}
} // namespace

std::optional<EnvelopeControllerData> readEnvelopeControllerState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 8 || std::memcmp (bytes.data(), "KEEC", 4) != 0)
        return std::nullopt;
    Cursor c { bytes, 4 };
    const std::uint32_t version = c.u32();
    if (version != 1 && version != 2)
        return std::nullopt;
    EnvelopeControllerData d;
    for (auto& a : d.articulators)
    {
        a = ControllerArticulator {};
        a.envelopeOn = false;
        a.base = 0.5f;
        a.sustainPoint = -1;
        a.pointCount = 0;
        a.attackEndPoint = -1;
        a.times.fill (0.0f);
        a.values.fill (0.0f);
    }
    if (version == 2)
    {
        d.modX = clampF (c.f32(), 0.0f, 1.0f);
        d.modY = clampF (c.f32(), 0.0f, 1.0f);
        d.continuousOutput = (c.u32() & 1) != 0;
    }
    for (auto& a : d.articulators)
    {
        const std::uint32_t flags = c.u32();
        a.bipolar = flags & 1;
        a.envelopeOn = flags & 2;
        a.envelopeInBeats = flags & 4;
        a.lfoOn = flags & 8;
        a.lfoInBeats = flags & 16;
        a.lfoGlobal = flags & 32;
        a.base = clampF (c.f32(), 0.0f, 1.0f);
        a.envelopeAmount = clampF (c.f32(), -1.0f, 1.0f);
        a.sustainPoint = c.i32();
        a.lowKey = c.i32();
        a.highKey = c.i32();
        a.pointCount = std::clamp (c.i32(), 0, 64);
        float previous = 0.0f;
        for (int i = 0; i < a.pointCount; ++i)
        {
            float t = c.f32();
            t = std::isfinite (t) ? t : 0.0f;
            t = i == 0 ? std::max (t, 0.0f) : std::max ({ previous, t, 0.0f });
            previous = t;
            a.times[(size_t) i] = t;
            a.values[(size_t) i] = clampF (c.f32(), 0.0f, 1.0f);
            a.tensions[(size_t) i] = clampF (c.f32(), -1.0f, 1.0f);
        }
        if (a.sustainPoint >= a.pointCount)
            a.sustainPoint = -1;
        if (version == 2)
        {
            a.attack = std::clamp (c.i32(), 0, 256);
            a.decay = std::clamp (c.i32(), 0, 256);
            a.sustain = std::clamp (c.i32(), -128, 128);
            a.release = std::clamp (c.i32(), 0, 256);
            a.attackEndPoint = c.i32();
            a.lfoAmount = clampF (c.f32(), -1.0f, 1.0f);
            a.lfoSpeed = std::clamp (c.i32(), 0, 65536);
            a.lfoTension = std::clamp (c.i32(), -128, 128);
            a.lfoSkew = std::clamp (c.i32(), -128, 128);
            a.lfoPulseWidth = std::clamp (c.i32(), -128, 128);
            a.lfoPhase = c.i32();
            readCurve (c, 100000.0f, a.lfoCurve);
            for (auto& m : a.maps)
                readCurve (c, 1.0f, m);
            if (a.attackEndPoint >= a.pointCount)
                a.attackEndPoint = -1;
        }
    }
    if (c.shortRead)
        return std::nullopt;
    return d;
}

std::optional<KeyboardControllerData> readKeyboardControllerState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 553)
        return std::nullopt;
    Cursor c { bytes, 0 };
    const std::uint32_t version = c.u32();
    if (version != 2 && version != 3)
        return std::nullopt;
    KeyboardControllerData d;
    c.pos = 12;
    for (auto& v : d.values)
    {
        const float x = c.f32();
        v = std::isfinite (x) && x > 0.0f ? std::min (x, 1.0f) : 0.0f;
    }
    c.pos = 548;
    const float off = c.f32();
    d.noteOffValue = std::isfinite (off) ? std::clamp (off, 0.0f, 1.0f) : 0.0f;
    d.autoRelease = bytes[552] != 0;
    return d;
}

namespace
{
struct Writer
{
    std::vector<std::uint8_t> bytes;
    void u32 (std::uint32_t v)
    {
        for (int b = 0; b < 4; ++b)
            bytes.push_back ((std::uint8_t) (v >> (8 * b)));
    }
    void i32 (std::int32_t v) { u32 ((std::uint32_t) v); }
    void f32 (float v)
    {
        std::uint32_t u;
        std::memcpy (&u, &v, 4);
        u32 (u);
    }
    void curve (const ControllerCurve& c)
    {
        const int count = std::clamp (c.count, 0, 64);
        i32 (count);
        i32 (c.sustainPoint);
        for (int i = 0; i < count; ++i)
        {
            f32 (c.times[(size_t) i]);
            f32 (c.values[(size_t) i]);
            f32 (c.tensions[(size_t) i]);
        }
    }
};
} // namespace

std::vector<std::uint8_t> writeEnvelopeControllerState (const EnvelopeControllerData& d)
{
    Writer w;
    w.bytes = { 'K', 'E', 'E', 'C' };
    w.u32 (2);
    w.f32 (d.modX);
    w.f32 (d.modY);
    w.u32 (d.continuousOutput ? 1u : 0u);
    for (const auto& a : d.articulators)
    {
        w.u32 ((a.bipolar ? 1u : 0u) | (a.envelopeOn ? 2u : 0u) | (a.envelopeInBeats ? 4u : 0u) | (a.lfoOn ? 8u : 0u) | (a.lfoInBeats ? 16u : 0u)
               | (a.lfoGlobal ? 32u : 0u));
        w.f32 (a.base);
        w.f32 (a.envelopeAmount);
        w.i32 (a.sustainPoint);
        w.i32 (a.lowKey);
        w.i32 (a.highKey);
        const int count = std::clamp (a.pointCount, 0, 64);
        w.i32 (count);
        for (int i = 0; i < count; ++i)
        {
            w.f32 (a.times[(size_t) i]);
            w.f32 (a.values[(size_t) i]);
            w.f32 (a.tensions[(size_t) i]);
        }
        w.i32 (a.attack);
        w.i32 (a.decay);
        w.i32 (a.sustain);
        w.i32 (a.release);
        w.i32 (a.attackEndPoint);
        w.f32 (a.lfoAmount);
        w.i32 (a.lfoSpeed);
        w.i32 (a.lfoTension);
        w.i32 (a.lfoSkew);
        w.i32 (a.lfoPulseWidth);
        w.i32 (a.lfoPhase);
        w.curve (a.lfoCurve);
        for (const auto& m : a.maps)
            w.curve (m);
    }
    return w.bytes;
}

std::vector<std::uint8_t> writeKeyboardControllerState (const KeyboardControllerData& data, std::vector<std::uint8_t> blob)
{
    const auto put32 = [&blob] (size_t at, std::uint32_t v)
    {
        for (int b = 0; b < 4; ++b)
            blob[at + (size_t) b] = (std::uint8_t) (v >> (8 * b));
    };
    const auto putFloat = [&put32] (size_t at, float v)
    {
        const float clean = std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
        std::uint32_t bits;
        std::memcpy (&bits, &clean, 4);
        put32 (at, bits);
    };
    if (! readKeyboardControllerState (blob))
    {
        blob.assign (554, 0);
        put32 (0, 3);
        put32 (4, 32);
        put32 (8, 32);
    }
    for (size_t i = 0; i < data.values.size(); ++i)
        putFloat (12 + 4 * i, data.values[i]);
    putFloat (548, data.noteOffValue);
    blob[552] = data.autoRelease ? 1 : 0;
    return blob;
}

float ControllerArticulator::envelopeValue (double time, double releaseTime) const noexcept
{
    if (! envelopeOn || pointCount <= 0)
        return base;
    const double v = curveAt (pointCount, times, values, tensions, sustainPoint, time, releaseTime, 0.0f);
    const float out = (float) (envelopeAmount * (bipolar ? v - 0.5 : v) + base);
    return std::isfinite (out) ? std::clamp (out, 0.0f, 1.0f) : 0.0f;
}

float curveValueAt (const ControllerCurve& c, double t, double releaseTime, float fallback) noexcept
{
    return curveAt (c.count, c.times, c.values, c.tensions, c.sustainPoint, t, releaseTime, fallback);
}

double lfoPeriodSeconds (const ControllerArticulator& a) noexcept
{
    const double s = std::clamp (a.lfoSpeed, 0, 65536);
    return (std::pow (10001.0, s / 65536.0) - 1.0) / 625.0;
}

namespace
{
void lfoShapePoints (const ControllerArticulator& a, double& top, double& low, double& p) noexcept
{
    p = std::clamp (a.lfoPulseWidth, -128, 128) / 128.0;
    const double k = std::clamp (a.lfoSkew, -128, 128);
    top = p > 0.0 ? 1.0 - p : 1.0;
    low = 0.5 * (1.0 - p) - (k / 256.0) * (1.0 - std::abs (p));
    const double tiny = std::ldexp (1.0, -32);
    low = low < tiny ? tiny : std::min (low, top - tiny);
}
} // namespace

float lfoShapeValue (const ControllerArticulator& a, double phase) noexcept
{
    double top, low, p;
    lfoShapePoints (a, top, low, p);
    const double tiny = std::ldexp (1.0, -32);
    const double fall = p < 0.0 ? std::max (p + low, tiny) : low;
    const double x = phase - std::floor (phase);
    double r;
    if (x > top)
        r = 1.0;
    else if (x < fall)
        r = 1.0 - 2.0 * x / fall;
    else if (x < low)
        r = -1.0;
    else
        r = 2.0 * (x - low) / std::max (top - low, 1.0e-12) - 1.0;
    const double g = std::clamp (a.lfoTension, -128, 128);
    const double h = std::pow (21.0, std::abs (g) / 128.0);
    const double q = std::pow (1.0e18, (h - 1.0) * 0.05) - 1.0;
    if (a.lfoTension == 0 || q == 0.0)
        return (float) r;
    const double m = std::abs (r);
    const double y = g > 0.0 ? 1.0 - (std::pow (1.0 + q, 1.0 - m) - 1.0) / q : (std::pow (1.0 + q, m) - 1.0) / q;
    return (float) (r < 0.0 ? -y : y);
}

double lfoStartPhase (const ControllerArticulator& a) noexcept
{
    double top, low, p;
    lfoShapePoints (a, top, low, p);
    return low + (top - low) / 2.0 + a.lfoPhase * std::ldexp (1.0, -32);
}

float mapValue (const ControllerArticulator& a, unsigned map, float x) noexcept
{
    if (map > 4 || a.maps[map].count <= 0)
        return a.bipolar ? 0.0f : 1.0f;
    const auto& c = a.maps[map];
    const int count = std::min (c.count, 64);
    x = std::clamp (std::isfinite (x) ? x : 0.0f, 0.0f, 1.0f);
    float v;
    if (x <= c.times[0])
        v = c.values[0];
    else
    {
        v = c.values[(size_t) count - 1];
        for (int i = 1; i < count; ++i)
            if (x < c.times[(size_t) i])
            {
                v = interpolate (c.times, c.values, c.tensions, i, x);
                break;
            }
    }
    return a.bipolar ? v - 0.5f : v;
}

float articulatorValue (const ControllerArticulator& a, double t, double releaseTime, double lfoPhase, const ControllerNote& note,
                        float modX, float modY) noexcept
{
    double g = a.base;
    if (a.envelopeOn && a.pointCount > 0)
    {
        const double e = curveAt (a.pointCount, a.times, a.values, a.tensions, a.sustainPoint, t, releaseTime, 0.0f);
        g += a.envelopeAmount * (a.bipolar ? e - 0.5 : e);
    }
    if (a.lfoOn)
    {
        const double amplitude = curveValueAt (a.lfoCurve, t, releaseTime, 1.0f);
        const double l = lfoShapeValue (a, lfoPhase) * amplitude * a.lfoAmount;
        g = a.bipolar ? g + l : g * (2.0 * l + 1.0);
    }
    float out = (float) g;
    auto combine = [&] (float m) { out = a.bipolar ? out + m : out * m; };
    combine (mapValue (a, 0, note.key / 120.0f));
    combine (mapValue (a, 2, modX + note.modX - 0.5f));
    combine (mapValue (a, 3, modY + note.modY - 0.5f));
    const double vel = std::clamp ((double) note.velocity, 0.0, 1.0);
    const float v = (float) (std::log (((std::pow (11.0, 1.28 * vel) - 1.0) / 10.0) * 10.0 + 1.0) / 3.07043066423353 * 127.0 * 0.0078125);
    const float vm = mapValue (a, 1, v), rm = mapValue (a, 4, note.random);
    out = a.bipolar ? out + (vm + rm) : out * (vm * rm);
    return std::isfinite (out) ? std::clamp (out, 0.0f, 1.0f) : 0.0f;
}

float articulatorIdleValue (const ControllerArticulator& a, float modX, float modY) noexcept
{
    float out = a.base;
    const float x = mapValue (a, 2, modX), y = mapValue (a, 3, modY);
    out = a.bipolar ? out + x + y : out * x * y;
    return std::isfinite (out) ? std::clamp (out, 0.0f, 1.0f) : 0.0f;
}

ControllerArticulator stretchedArticulator (const ControllerArticulator& a) noexcept
{
    ControllerArticulator c = a;
    const int n = std::clamp (a.pointCount, 0, 64);
    if ((a.attack == 128 && a.decay == 128 && a.sustain == 0 && a.release == 128) || n < 2)
        return c;
    const int d = a.sustainPoint >= 0 ? a.sustainPoint : n - 1;
    const int b = a.attackEndPoint;
    const double att = std::clamp (a.attack, 0, 256) / 128.0, dec = std::clamp (a.decay, 0, 256) / 128.0,
                 rel = std::clamp (a.release, 0, 256) / 128.0;
    double sum = 0.0;
    for (int m = 1; m < n; ++m)
    {
        const double factor = m <= b ? att : (m > d ? rel : dec);
        sum += factor * (a.times[(size_t) m] - a.times[(size_t) m - 1]);
        c.times[(size_t) m] = (float) sum;
    }
    const int s = a.sustainPoint;
    if (s >= 0 && s < n && a.sustain != 0)
    {
        const double u = std::clamp (a.sustain, -256, 256) / 128.0;
        const int first = std::min (s, std::max (b, 0));
        const double tA = a.times[(size_t) first], tS = a.times[(size_t) s], tE = a.times[(size_t) n - 1];
        for (int p = first + 1; p < n; ++p)
        {
            double w;
            if (p <= s)
                w = tS - tA <= 0.0 ? 1.0 : (a.times[(size_t) p] - tA) / (tS - tA);
            else
                w = tE - tS <= 0.0 ? 0.0 : (tE - a.times[(size_t) p]) / (tE - tS);
            c.values[(size_t) p] = (float) std::clamp (a.values[(size_t) p] + w * u, 0.0, 1.0);
        }
    }
    return c;
}

bool envelopeFinished (const ControllerArticulator& a, double t, double releaseTime) noexcept
{
    if (releaseTime < 0.0)
        return false;
    bool done = true;
    const int n = std::clamp (a.pointCount, 0, 64);
    if (a.envelopeOn && n != 0)
        done = a.sustainPoint < 0 || a.sustainPoint >= n ? t >= a.times[(size_t) n - 1]
                                                          : releaseTime >= a.times[(size_t) n - 1] - a.times[(size_t) a.sustainPoint];
    if (a.lfoOn && a.lfoCurve.count > 0)
    {
        const int m = std::min (a.lfoCurve.count, 64);
        const int s = a.lfoCurve.sustainPoint;
        const bool lfoDone = s < 0 || s >= m ? t >= a.lfoCurve.times[(size_t) m - 1]
                                             : releaseTime >= a.lfoCurve.times[(size_t) m - 1] - a.lfoCurve.times[(size_t) s];
        done = done && lfoDone;
    }
    return done;
}
} // namespace kelv
