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

ShapeTable equaliserTable (const VozudeCurve& curve)
{
    ShapeTable t;
    t.table = sampleCurve (curve, 2161, curve.total / 2160.0);
    t.table.resize (2160, 0.0f);
    for (auto& v : t.table)
        v *= v;
    t.indexBase = -1206.467529296875;
    t.rightExtent = t.leftExtent = 1.0;
    t.width = 240.0;
    t.span = 2160.0;
    t.active = true;
    trimShapeTable (t, 400);
    return t;
}
} // namespace kelv::vozude
