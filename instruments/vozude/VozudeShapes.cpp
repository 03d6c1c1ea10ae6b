#include "instruments/vozude/VozudeShapes.h"

#include <cmath>
#include <cstring>

namespace kelv::vozude
{
namespace
{
constexpr double pi = 3.141592653589793;

/** A fall to -72 dB at x = 1, made exactly 0 there. */
double fall72 (double x)
{
    const float e = (float) std::exp ((double) (float) (-72.0 * x) * 0.115129255);
    return (1.0 - std::pow (x, 16.0)) * (double) e;
}

double raisedUp (double d, double turns) { return 1.0 - (std::cos (d * turns * pi) + 1.0) / 2.0; }
double raisedDown (double d, double turns) { return (std::cos (d * turns * pi) + 1.0) / 2.0; }

template <typename Fn>
ShapeTable makeTable (int n, double indexBase, double right, double left, Fn&& value)
{
    ShapeTable t;
    t.table.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        t.table[(size_t) i] = (float) value (i);
    t.indexBase = indexBase;
    t.rightExtent = right;
    t.leftExtent = left;
    return t;
}

std::optional<ShapeTable> builtInShape (int shape)
{
    const auto sq = [] (double v) { return v * v; };
    switch (shape)
    {
        case 0: return makeTable (2048, 0, 1, 0, [] (int i) { return fall72 (i / 2047.0); });
        case 1: return makeTable (4096, 2047.5, 1, 1, [] (int i) { return fall72 (std::abs (i - 2048) / 2048.0); });
        case 2: return makeTable (4096, 2047.5, 1, 1, [] (int i) { return 1.0 - fall72 (std::abs (i - 2048) / 2048.0); });
        case 3: return makeTable (2048, 2047, 0, 1, [] (int i) { return fall72 (1.0 - i / 2047.0); });
        case 4: return makeTable (1024, 0, 1, 0, [&] (int i) { return sq (raisedUp (1.0 - i / 1023.0, 1)); });
        case 5: return makeTable (2048, 1023.5, 1, 1, [&] (int i) { return sq (raisedUp (1.0 - i / 2047.0, 2)); });
        case 6: return makeTable (2048, 1023.5, 1, 1, [&] (int i) { return sq (raisedDown (1.0 - i / 2047.0, 2)); });
        case 7: return makeTable (1024, 1023, 0, 1, [&] (int i) { return sq (raisedDown (1.0 - i / 1023.0, 1)); });
        case 8: return makeTable (682, 0, 1, 0, [] (int i) { return -std::cos ((1.0 - i / 1362.0) * pi); });
        case 9:
            return makeTable (1024, 0, 1, 0, [] (int i) {
                const double d = 1.0 - i / 1023.0;
                return 0.25 * d + ((double) (float) std::exp ((double) (float) d * 6.90875477931522) - 1.0) * 0.00075;
            });
        case 10: return makeTable (1365, 0, 1, 0, [] (int i) { return fall72 (1.0 + std::cos ((1.0 - i / 2728.0) * pi)); });
        case 11:
            return makeTable (1024, 0, 1, 0, [] (int i) {
                const double d = 1.0 - i / 1023.0;
                return raisedUp (d, 3) * raisedUp (d, 1);
            });
        case 12:
            return makeTable (4096, 2047.5, 1, 0, [&] (int i) {
                if (i <= 2047)
                    return sq (1.0 - (std::cos ((1.0 - i / 4095.0) * 2.0 * pi) + 1.0) / 4.0);
                return fall72 ((i - 2048) * 2.0 / 4095.0);
            });
        case 13:
            return makeTable (1024, 0, 1, 0, [] (int i) {
                return std::exp ((double) (float) (18.0 * raisedUp (1.0 - i / 1023.0, 1) - 18.0) * 0.115129255);
            });
        case 14: return makeTable (4096, 2047.5, 1, 1, [&] (int i) { return sq (raisedDown (1.0 - i / 4095.0, 8)); });
        case 15:
            return makeTable (4096, 2047.5, 1, 1, [&] (int i) {
                const double d = 1.0 - i / 4095.0, b = raisedUp (d, 2);
                return 0.125 * b + sq (raisedDown (d, 12)) * b * b;
            });
        case 16:
            return makeTable (2048, 1023.5, 1, 1, [&] (int i) {
                const int j = i < 1024 ? i : 2047 - i;
                return j < 682 ? sq (raisedUp (1.0 - j / 1364.0, 2)) : 1.0;
            });
        case 100: return makeTable (1024, 511.5, 1, 0, [] (int i) { return 7.0 * raisedUp (1.0 - i / 1023.0, 2) - 1.0; });
        case 101:
            return makeTable (1536, 767.5, 1, 0, [] (int i) {
                return std::cos ((i - 768) * 0.006139920495615231) * raisedUp (1.0 - i / 1535.0, 2) * 6.25;
            });
        case 102:
            return makeTable (512, 255.5, 1, 0, [] (int i) {
                const int j = i < 256 ? i : 511 - i;
                return j < 170 ? 5.8 * raisedUp (1.0 - j / 340.0, 2) : 5.8;
            });
        case 103: return makeTable (512, 255.5, 1, 0, [] (int i) { return 6.9 * (1.0 - std::abs (i - 256) / 256.0); });
        case 104:
            return makeTable (1024, 511.5, 1, 0, [&] (int i) {
                const int j = i < 512 ? i : 1023 - i;
                return j < 341 ? 5.4 * sq (raisedUp (1.0 - j / 682.0, 2)) : 5.4;
            });
        case 105: return makeTable (1536, 767.5, 1, 0, [&] (int i) { return 6.2 * sq (raisedUp (1.0 - i / 1535.0, 4)); });
        case 106: return makeTable (682, 340.5, 1, 0, [] (int i) { return -8.0 * raisedUp (1.0 - i / 681.0, 2); });
        case 107:
            return makeTable (1024, 511.5, 1, 0, [] (int i) {
                const double w = raisedUp (1.0 - i / 1023.0, 2);
                const double u = (2.0 * i - 1024.0) / 1023.0 * 2.0 * pi;
                const double s = i == 512 ? 1.0 : std::sin (u) / u;
                return -10.0 * (w == 0.0 ? 0.0 : std::pow (w, 0.00125)) * s;
            });
        case 108:
            return makeTable (1024, 511.5, 1, 0, [] (int i) {
                double v = 6.8 * raisedUp (1.0 - i / 1023.0, 2) - 0.8;
                if (i > 512)
                    v -= 3.0 * (std::cos ((1.0 - i / 1023.0) * 2.0 * pi) + 1.0);
                return v;
            });
        default: return std::nullopt;
    }
}

bool isOne (float v) { return v == 1.0f; }
} // namespace

std::optional<ShapeTable> buildShapeTable (int shape, const VozudeCurve* drawn)
{
    std::optional<ShapeTable> t;
    if (shape == 17 || shape == 18 || shape == 110 || shape == 111)
    {
        if (drawn == nullptr)
            return std::nullopt;
        ShapeTable s;
        s.table = sampleCurve (*drawn, 1024, drawn->total / 1023.0);
        s.table.resize (1024, 0.0f);
        s.indexBase = 511.5;
        s.width = 256.0;
        if (shape >= 110)
        {
            for (auto& v : s.table)
                v *= 24.0f;
            s.rightExtent = s.leftExtent = 1.0;
        }
        else
        {
            for (auto& v : s.table)
                v *= v;
            int k = 0;
            while (k < 512 && isOne (s.table[(size_t) k]))
                ++k;
            const double f = k == 512 ? 1.0 : 2.0 * k / 1024.0;
            int e = 0;
            while (e < 512 && isOne (s.table[(size_t) (1023 - e)]))
                ++e;
            const double g = e == 512 ? 1.0 : 2.0 * e / 1024.0;
            s.leftExtent = (float) (1.0 - f);
            s.rightExtent = (float) (1.0 - g);
        }
        t = std::move (s);
    }
    else
        t = builtInShape (shape);
    if (t)
        trimShapeTable (*t, shape);
    return t;
}

void trimShapeTable (ShapeTable& t, int kind)
{
    auto& v = t.table;
    for (auto& x : v)
        if (std::abs (x) < 5.9604644775390625e-8f)
            x = 0.0f;
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    if (! (kind >= 200 && kind <= 299) && v.size() >= 2)
    {
        size_t run = 1;
        while (run < v.size() && same (v[run], v[0]))
            ++run;
        const size_t r = run - 1;
        v.erase (v.begin(), v.begin() + (std::ptrdiff_t) r);
        t.indexBase = (float) (t.indexBase - (double) r);
        while (v.size() >= 2 && same (v[v.size() - 1], v[v.size() - 2]))
            v.pop_back();
    }
    if (v.size() <= 1)
    {
        const float neutral = kind >= 100 && kind <= 199 ? 0.0f : 1.0f;
        t.active = v.size() == 1 && v[0] != neutral;
    }
}

ShapeTable pitchAxisTable (const VozudeCurve& curve)
{
    ShapeTable t;
    t.table = sampleCurve (curve, 2161, curve.total / 2160.0);
    for (auto& v : t.table)
        v *= v;
    t.indexBase = -1206.467529296875;
    t.rightExtent = t.leftExtent = 1.0;
    t.width = 240.0;
    t.span = 2160.0;
    t.active = true;
    return t;
}

ShapeTable equaliserTable (const VozudeCurve& curve)
{
    auto t = pitchAxisTable (curve);
    t.table.resize (2160);
    trimShapeTable (t, 400);
    return t;
}

ShapeTable filterCurveTable (const VozudeCurve& curve, float tilt, float& topHz)
{
    std::vector<float> v (2421, 0.0f);
    const auto drawn = sampleCurve (curve, 2161, curve.total / 2160.0);
    for (int k = 0; k <= 2160; ++k)
    {
        float x = drawn[(size_t) k];
        if (tilt != 1.0f)
            x = (float) (x * (double) tilt + (1.0 - (double) tilt) * 0.25);
        v[(size_t) (240 + k)] = x;
    }
    for (int k = 0; k < 240; ++k)
        v[(size_t) k] = (float) ((std::cos ((1.0 - k / 240.0) * pi) + 1.0) * 0.5 * v[240]);
    for (int k = 1; k <= 19; ++k)
        v[(size_t) (2400 + k)] = (float) ((std::cos (k * pi / 19.0) + 1.0) * 0.5 * v[2400]);
    v[2419] = 0.0f;
    v.resize (2420);
    for (auto& x : v)
        x = (4.0f * x) * (4.0f * x);
    int top = 0;
    for (int k = 0; k < (int) v.size(); ++k)
        if (v[(size_t) k] > 0.0f)
            top = k;
    topHz = std::exp2 ((float) (top / 240.0 + 4.03135971352466));
    for (auto& x : v)
        if (std::abs (x) < 5.9604644775390625e-8f)
            x = 0.0f;
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    size_t j = 1;
    while (j < v.size() && same (v[j], v[0]))
        ++j;
    v.erase (v.begin(), v.begin() + (std::ptrdiff_t) (j - 1));
    while (v.size() >= 2 && same (v[v.size() - 1], v[v.size() - 2]))
        v.pop_back();
    ShapeTable t;
    t.table = std::move (v);
    t.indexBase = (float) (-966.626708984375 - (double) (j - 1));
    t.rightExtent = t.leftExtent = 1.0;
    t.width = 240.0;
    t.span = 1024.0;
    t.active = true;
    return t;
}

std::vector<float> phaserWave (int type, const VozudeCurve* drawn, double& sizeA, double& sizeB)
{
    sizeA = sizeB = 1024.0;
    std::vector<float> w;
    if (type == 209 || type == 210)
    {
        if (drawn == nullptr)
            return w;
        w = sampleCurve (*drawn, 1024, drawn->total / 1023.0);
        for (auto& x : w)
            x = type == 209 ? 2.0f * x : x * x;
        if (type == 209)
            return w;
    }
    else if (type >= 200 && type <= 208)
    {
        const int N = type <= 205 ? 1024 : 2048, m = N - 1, q = 3 * N / 4, h = N / 2;
        const double d = 2.0 / N;
        const auto S = [N] (int u) { return std::sin (2.0 * pi * u / N); };
        const auto D = [] (double x) { return fall72 (1.0 - x); };
        std::vector<double> v ((size_t) N, 0.0);
        for (int k = 0; k < N; ++k)
            switch (type)
            {
                case 200: v[(size_t) k] = S ((q + k) & m) + 1.0; break;
                case 201: v[(size_t) k] = std::pow (1.0 - ((h + k) & m) * d, 2.0); break;
                case 202: v[(size_t) k] = std::sin (pi * k / N); break;
                case 203: v[(size_t) k] = std::pow (std::pow ((S ((q + k) & m) + 1.0) / 2.0, 3.0), 2.0); break;
                case 204: v[(size_t) k] = D (std::abs (1.0 - ((h + k) & m) * d)); break;
                case 205: v[(size_t) k] = D (std::pow ((S ((q + k) & m) + 1.0) / 2.0, 4.0)); break;
                case 206:
                {
                    const double a = 1.0 - (S ((N / 4 + k) & m) + 1.0) / 2.0;
                    const double b = 1.0 - std::pow ((S ((q + k) & m) + 1.0) / 2.0, 2.0);
                    v[(size_t) k] = 4.0 * fall72 (b) + (double) (float) fall72 (a);
                    break;
                }
                case 207:
                    v[(size_t) ((N / 8 + k) & m)] = (1.0 - k / (double) (N - 1)) * (std::sin (2.0 * pi * (4.0 * k / (N - 1) + 0.75)) + 1.0);
                    break;
                case 208:
                    if (k < N / 2)
                    {
                        const double s = std::sin (((3 * N / 8 + k) & m) * 4.0 * pi / N);
                        const double e = (float) std::exp ((double) (float) (1.0 - std::abs (s)) * 13.815511557963774);
                        const double sign = s > 0.0 ? 1.0 : (s < 0.0 ? -1.0 : 0.0);
                        v[(size_t) (N / 4 + k)] = std::pow (sign * (1.0 - (e - 1.0) / 1000000.0) + 1.0, 3.0);
                    }
                    break;
                default: break;
            }
        w.assign (v.begin(), v.end()); // each value rounded to single precision
        if (type >= 206)
        {
            sizeA = 2048.0;
            sizeB = type == 206 ? 1024.0 : (type == 207 ? 512.0 : 2048.0);
        }
    }
    else
        return w;
    // Normalised to an rms of 1.
    double sum = 0.0;
    for (float x : w)
        sum += (double) x * x;
    const double rms = std::sqrt (sum / (double) w.size());
    if (rms > 0.0)
    {
        const float g = (float) (1.0 / rms);
        for (auto& x : w)
            x *= g;
    }
    return w;
}
} // namespace kelv::vozude
