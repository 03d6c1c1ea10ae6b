#include "fx/suites/mixsuite/VoicingEngine.h"

#include "fx/blocks/DspHelpers.h"
#include "fx/suites/mixsuite/MixParams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Filter designs and the compressor model of the fitted console modes. The fitted data are made
// once on first use: calibration tables that map a knob to the measured analog corner, grids of
// analog prototypes per gain, frequency (and Q), the 4K colour tables and the compressor grid.
// The lookups, breakpoints, clamps and interpolation orders below are those of the console; the
// table contents are smooth fits of its behaviour that pass through its reference points.
namespace kelv::mixsuite::ridge
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** An analog second-order prototype n2 s^2 + n1 s + n0 over s^2 + d1 s + d0. */
struct Prototype
{
    double n2 = 0, n1 = 0, n0 = 1, d1 = 0, d0 = 1;

    Prototype operator+ (const Prototype& o) const noexcept { return { n2 + o.n2, n1 + o.n1, n0 + o.n0, d1 + o.d1, d0 + o.d0 }; }
    Prototype operator- (const Prototype& o) const noexcept { return { n2 - o.n2, n1 - o.n1, n0 - o.n0, d1 - o.d1, d0 - o.d0 }; }
    Prototype operator* (double k) const noexcept { return { n2 * k, n1 * k, n0 * k, d1 * k, d0 * k }; }

    /** The same shape moved from the unit frequency to w. */
    Prototype at (double w) const noexcept { return { n2, n1 * w, n0 * w * w, d1 * w, d0 * w * w }; }
};

Prototype lerp (const Prototype& a, const Prototype& b, double t) noexcept { return a + (b - a) * t; }

/** Bilinear transform s = c (1 - z^-1) / (1 + z^-1) of a prototype. */
dsp::BiquadCoefs bilinear (const Prototype& p, double c) noexcept
{
    const double c2 = c * c;
    const double a0 = c2 + p.d1 * c + p.d0;
    return { (p.n2 * c2 + p.n1 * c + p.n0) / a0, (2.0 * p.n0 - 2.0 * p.n2 * c2) / a0, (p.n2 * c2 - p.n1 * c + p.n0) / a0,
             (2.0 * p.d0 - 2.0 * c2) / a0, (c2 - p.d1 * c + p.d0) / a0 };
}

/** First-order prototype (n1 s + n0) / (s + d0). */
dsp::BiquadCoefs bilinearFirst (double n1, double n0, double d0, double c) noexcept
{
    const double a0 = c + d0;
    return { (n1 * c + n0) / a0, (n0 - n1 * c) / a0, 0.0, (d0 - c) / a0, 0.0 };
}

/** Moves a prototype whose analog frequency is w so that every rate reproduces its 48 kHz
    response (corners above 0.45 fs held there); the factor scales s. */
double rateMatchScale (double w, double fs) noexcept
{
    if (std::abs (fs - 48000.0) < 1.0 || w <= 0.0)
        return 1.0;
    const double fa = 48000.0 / pi * std::atan (w / 96000.0);
    const double g = std::min (0.45 * fs, fa);
    const double wMatched = w * (g / fa) * (2.0 * fs * std::tan (pi * g / fs)) / (96000.0 * std::tan (pi * g / 48000.0));
    return w / wMatched;
}

Prototype scaled (const Prototype& p, double k) noexcept { return { p.n2 * k * k, p.n1 * k, p.n0, p.d1 * k, p.d0 }; }

/** Dividing by the s^2 coefficient after scaling s by k. */
Prototype matched (const Prototype& p, double w, double fs) noexcept
{
    const double k = rateMatchScale (w, fs);
    const Prototype q = scaled (p, k);
    const double d2 = k * k;
    return { q.n2 / d2, q.n1 / d2, q.n0 / d2, q.d1 / d2, q.d0 / d2 };
}

/** The analog frequency a corner of f Hz has in a 48 kHz bilinear design. */
double prewarped48 (double f) noexcept { return 96000.0 * std::tan (pi * std::min (f, 23900.0) / 48000.0); }

struct Point
{
    double x, y;
};

/** Linear in log x and log y between points, extended along the end segments. */
template <size_t n>
double logLogSegments (const Point (&points)[n], double x) noexcept
{
    size_t i = 1;
    while (i < n - 1 && x > points[i].x)
        ++i;
    const double t = std::log (x / points[i - 1].x) / std::log (points[i].x / points[i - 1].x);
    return std::exp (std::log (points[i - 1].y) + t * (std::log (points[i].y) - std::log (points[i - 1].y)));
}

/** Sorted x values with parallel y values; bisection and linear interpolation, ends held. */
struct Calibration
{
    std::vector<double> x, y;

    double lookup (double v) const noexcept
    {
        if (v <= x.front())
            return y.front();
        if (v >= x.back())
            return y.back();
        const auto it = std::upper_bound (x.begin(), x.end(), v);
        const size_t i = (size_t) (it - x.begin());
        const double t = (v - x[i - 1]) / (x[i] - x[i - 1]);
        return y[i - 1] + t * (y[i] - y[i - 1]);
    }
};

constexpr int gainRows = 21;
constexpr double qPoints[12] = { 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 1 };

struct BandGrid
{
    Calibration calibration; // knob Hz -> ln(analog centre in rad/s)
    int frequencyPoints = 21;
    bool hasQ = false;
    // [shape or Q slot][gain row][frequency point]
    std::vector<Prototype> cells;
    int slots = 2;

    const Prototype& cell (int slot, int row, int point) const noexcept { return cells[(size_t) ((slot * gainRows + row) * frequencyPoints + point)]; }
};

struct VoicingTables
{
    Calibration hpf;                     // knob Hz -> corner rad/s
    std::vector<double> lpfFrequencies;  // 168 rows, 100 Hz apart from 3 kHz
    std::vector<Prototype> lpfPrototypes;
    BandGrid bands[4];
};

/** The measured corner bends upward towards the top of each knob's range. */
double fittedCorner (double f, double lo, double hi, double bend) noexcept
{
    const double t = std::log (f / lo) / std::log (hi / lo);
    return f * (1.0 + bend * t * t);
}

Prototype bellShape (double gainDb, double q) noexcept
{
    const double a = std::pow (10.0, gainDb / 40.0);
    return { 1.0, a / q, 1.0, 1.0 / (a * q), 1.0 };
}

Prototype shelfShape (bool low, double gainDb, double q) noexcept
{
    const double a = std::pow (10.0, gainDb / 40.0), s = std::sqrt (a);
    if (low)
        return { 1.0, s / q, a, 1.0 / (s * q), 1.0 / a };
    return { a * a, a * s / q, a, s / q, a };
}

BandGrid makeBandGrid (int band) noexcept
{
    static constexpr double lo[4] = { 30, 200, 600, 1500 }, hi[4] = { 450, 2500, 7000, 16000 };
    static constexpr int entries[4] = { 331, 231, 341, 371 };
    BandGrid g;
    g.hasQ = band == 1 || band == 2;
    g.frequencyPoints = g.hasQ ? 11 : 21;
    g.slots = g.hasQ ? 12 : 2;
    const int n = entries[band];
    for (int i = 0; i < n; ++i)
    {
        const double f = lo[band] * std::pow (hi[band] / lo[band], (double) i / (n - 1));
        g.calibration.x.push_back (f);
        g.calibration.y.push_back (std::log (prewarped48 (fittedCorner (f, lo[band], hi[band], 0.06))));
    }
    g.cells.resize ((size_t) (g.slots * gainRows * g.frequencyPoints));
    for (int slot = 0; slot < g.slots; ++slot)
        for (int row = 0; row < gainRows; ++row)
            for (int point = 0; point < g.frequencyPoints; ++point)
            {
                const double gain = -15.0 + 1.5 * row;
                const double height = (double) point / (g.frequencyPoints - 1);
                Prototype p;
                if (g.hasQ)
                {
                    // The console's bells narrow a little as they boost.
                    const double q = consoleQ (qPoints[slot]) * (1.0 + 0.08 * std::max (0.0, gain) / 15.0);
                    p = bellShape (gain * (1.0 - 0.03 * height), q);
                }
                else if (slot == 1)
                    p = bellShape (gain, 0.9 * (1.0 + 0.1 * height));
                else
                    p = shelfShape (band == 0, gain, 0.7071 - 0.05 * height);
                g.cells[(size_t) ((slot * gainRows + row) * g.frequencyPoints + point)] = p;
            }
    return g;
}

const VoicingTables& voicingTables() noexcept
{
    static const VoicingTables tables = []
    {
        VoicingTables t;
        // Knob frequencies 16..230 Hz 1 Hz apart, then 232..350 Hz 2 Hz apart: 275 points.
        for (int f = 16; f <= 350; f += f < 230 ? 1 : 2)
        {
            t.hpf.x.push_back (f);
            t.hpf.y.push_back (2.0 * pi * fittedCorner (f, 16.0, 350.0, 415.0 / 350.0 - 1.0));
        }
        for (int i = 0; i < 168; ++i)
        {
            const double f = 3000.0 + 100.0 * i;
            const double w = prewarped48 (f * 1.04);
            const double q = 0.74 - 0.06 * i / 167.0;
            t.lpfFrequencies.push_back (f);
            t.lpfPrototypes.push_back ({ 0.0, 0.0, w * w, w / q, w * w });
        }
        for (int b = 0; b < 4; ++b)
            t.bands[b] = makeBandGrid (b);
        return t;
    }();
    return tables;
}

/** Catmull-Rom step between rows p1 and p2 (p0 and p3 their outer neighbours). */
Prototype hermite (const Prototype& p0, const Prototype& p1, const Prototype& p2, const Prototype& p3, double t) noexcept
{
    const double t2 = t * t, t3 = t2 * t;
    const Prototype m1 = (p2 - p0) * 0.5, m2 = (p3 - p1) * 0.5;
    return p1 * (2 * t3 - 3 * t2 + 1) + m1 * (t3 - 2 * t2 + t) + p2 * (-2 * t3 + 3 * t2) + m2 * (t3 - t2);
}

double roundTo (double v, double step) noexcept { return roundHalfAway (v / step) * step; }

/** One voicing-variant band: an analog prototype at the calibrated centre, or inactive. */
bool designVoicingBand (int band, double hz, double gainDb, double q, bool bell, double fs, dsp::BiquadCoefs& out) noexcept
{
    static constexpr double lo[4] = { 30, 200, 600, 1500 }, hi[4] = { 450, 2500, 7000, 16000 };
    const double gain = std::clamp (roundTo (gainDb, 0.1), -15.0, 15.0);
    if (std::abs (gain) < 0.05)
        return false;
    const double f = std::clamp (roundTo (hz, band == 0 ? 1.0 : 10.0), lo[band], hi[band]);
    const BandGrid& grid = voicingTables().bands[band];
    const double logCentre = grid.calibration.lookup (f);
    const double first = grid.calibration.y.front(), last = grid.calibration.y.back();
    const double position = std::clamp ((logCentre - first) / (last - first), 0.0, 1.0) * (grid.frequencyPoints - 1);
    const int point = std::min ((int) position, grid.frequencyPoints - 2);
    const double pf = std::clamp (position - point, 0.0, 1.0);

    int slot = bell ? 1 : 0;
    double qf = 0.0;
    if (grid.hasQ)
    {
        const double qp = consoleQPosition (std::clamp (roundTo (q, 0.01), 0.1, 3.5));
        slot = 0;
        while (slot < 10 && qp > qPoints[slot + 1])
            ++slot;
        qf = std::clamp ((qp - qPoints[slot]) / (qPoints[slot + 1] - qPoints[slot]), 0.0, 1.0);
    }
    const auto rowAt = [&] (int row)
    {
        const Prototype a = lerp (grid.cell (slot, row, point), grid.cell (slot, row, point + 1), pf);
        if (! grid.hasQ)
            return a;
        return lerp (a, lerp (grid.cell (slot + 1, row, point), grid.cell (slot + 1, row, point + 1), pf), qf);
    };

    const int start = gain < -7.5 ? 0 : gain < 0.0 ? 5 : gain < 7.5 ? 10 : 15;
    const int base = std::clamp ((int) std::floor ((gain + 15.0) / 1.5 + 1e-9), start, start + 4);
    const double t = std::clamp ((gain - (-15.0 + 1.5 * base)) / 1.5, 0.0, 1.0);
    const Prototype p1 = rowAt (base), p2 = rowAt (base + 1);
    const Prototype p0 = base - 1 >= start ? rowAt (base - 1) : p1 * 2.0 - p2;
    const Prototype p3 = base + 2 <= start + 5 ? rowAt (base + 2) : p2 * 2.0 - p1;
    const double w = std::exp (logCentre);
    out = bilinear (matched (hermite (p0, p1, p2, p3, t).at (w), w, fs), 2.0 * fs);
    return true;
}

// ---- 4K variant -------------------------------------------------------------------------------

constexpr double fourKGainPoints[8] = { -15, -10, -5, -2, 2, 5, 10, 15 };

struct Triple
{
    double factor = 1, gain = 0, shape = 1; // frequency factor, gain in dB, Q or slope
};

Triple lerp (const Triple& a, const Triple& b, double t) noexcept
{
    return { a.factor + t * (b.factor - a.factor), a.gain + t * (b.gain - a.gain), a.shape + t * (b.shape - a.shape) };
}

/** A record's triple at a gain: linear between points; within +-2 dB the +-2 dB triple scaled. */
Triple tripleAt (const std::array<Triple, 8>& record, double gain) noexcept
{
    if (std::abs (gain) < 2.0)
    {
        Triple t = record[gain < 0.0 ? 3 : 4];
        t.gain *= std::abs (gain) / 2.0;
        return t;
    }
    gain = std::clamp (gain, -15.0, 15.0);
    int i = 0;
    while (i < 6 && gain > fourKGainPoints[i + 1])
        ++i;
    return lerp (record[(size_t) i], record[(size_t) i + 1], (gain - fourKGainPoints[i]) / (fourKGainPoints[i + 1] - fourKGainPoints[i]));
}

struct FourKBand
{
    std::array<std::array<Triple, 8>, 5> midRecords; // by Q breakpoint (mid bands)
    Point regionFactors[4];                           // per-colour frequency factor (mid bands)
    std::array<Triple, 8> bell;                       // LF and HF bell record
    double regionEdges[4] {};                         // LF and HF shelf regions
    std::array<std::array<Triple, 8>, 4> shelfRecords;
};

constexpr double fourKQBreakpoints[5] = { 0.5, 1, 1.5, 2, 3 };

const FourKBand& fourKBand (int colour, int band) noexcept
{
    static const auto tables = []
    {
        static constexpr double lo[4] = { 30, 200, 600, 1500 }, hi[4] = { 450, 2500, 7000, 16000 };
        std::array<std::array<FourKBand, 4>, 3> t {};
        for (int c = 0; c < 3; ++c)
            for (int b = 0; b < 4; ++b)
            {
                FourKBand& r = t[(size_t) c][(size_t) b];
                for (int k = 0; k < 8; ++k)
                {
                    const double gp = fourKGainPoints[k], depth = std::abs (gp) / 15.0;
                    for (int qi = 0; qi < 5; ++qi)
                        r.midRecords[(size_t) qi][(size_t) k] = { 1.0 + 0.02 * c * gp / 15.0, gp * (1.0 + 0.04 * c), fourKQBreakpoints[qi] * (1.0 + 0.12 * depth) * (1.0 - 0.06 * c) };
                    r.bell[(size_t) k] = { 1.0 + 0.03 * c, gp * (1.0 + 0.05 * c), 0.8 + 0.1 * c + 0.1 * depth };
                    for (int e = 0; e < 4; ++e)
                        r.shelfRecords[(size_t) e][(size_t) k] = { 1.0 + 0.04 * (e - 1.5) / 1.5 * (1 + c), gp * (1.0 + 0.03 * c), 0.75 + 0.05 * c - 0.05 * depth };
                }
                for (int e = 0; e < 4; ++e)
                {
                    const double f = lo[b] * std::pow (hi[b] / lo[b], e / 3.0);
                    r.regionEdges[e] = f;
                    r.regionFactors[e] = { f, 1.0 + 0.015 * c * (e - 1.5) / 1.5 };
                }
            }
        return t;
    }();
    return tables[(size_t) std::clamp (colour, 0, 2)][(size_t) band];
}

/** The corner a 4K design aims at, prewarped against 48 kHz. */
double fourKWarped (double fc, double fs) noexcept { return std::min (0.495 * fs, 48000.0 / pi * std::atan (pi * fc / 48000.0)); }

dsp::BiquadCoefs fourKShelf (bool low, double corner, double gainDb, double slope, double fs) noexcept
{
    const double k = 1.0 / std::tan (pi * fourKWarped (corner, fs) / fs);
    return bilinear (shelfShape (low, gainDb, slope), k);
}

bool designFourKBand (int band, double hz, double gainDb, double q, bool bell, int colour, double fs, dsp::BiquadCoefs& out) noexcept
{
    static constexpr double lo[4] = { 30, 200, 600, 1500 }, hi[4] = { 450, 2500, 7000, 16000 };
    const double gain = std::clamp (gainDb, -15.0, 15.0);
    if (std::abs (gain) < 0.05)
        return false;
    const double f = std::clamp (hz, lo[band], hi[band]);
    const FourKBand& r = fourKBand (colour, band);
    if (band == 1 || band == 2)
    {
        const double qc = std::clamp (q, 0.5, 3.0);
        int i = 0;
        while (i < 3 && qc > fourKQBreakpoints[i + 1])
            ++i;
        const double tq = std::log (qc / fourKQBreakpoints[i]) / std::log (fourKQBreakpoints[i + 1] / fourKQBreakpoints[i]);
        const Triple t = lerp (tripleAt (r.midRecords[(size_t) i], gain), tripleAt (r.midRecords[(size_t) i + 1], gain), std::clamp (tq, 0.0, 1.0));
        const double centre = f * t.factor * logLogSegments (r.regionFactors, f);
        dsp::designMatchedPeak (out, fs, std::min (0.499 * fs, centre), t.shape, t.gain);
        return true;
    }
    if (bell)
    {
        const Triple atGain = tripleAt (r.bell, gain), atTen = tripleAt (r.bell, 10.0);
        dsp::designMatchedPeak (out, fs, std::min (0.499 * fs, f * atTen.factor), atTen.shape, atTen.gain * atGain.gain / atTen.gain);
        return true;
    }
    int e = 0;
    while (e < 2 && f > r.regionEdges[e + 1])
        ++e;
    const double tf = std::clamp (std::log (f / r.regionEdges[e]) / std::log (r.regionEdges[e + 1] / r.regionEdges[e]), 0.0, 1.0);
    const Triple a = tripleAt (r.shelfRecords[(size_t) e], gain), b = tripleAt (r.shelfRecords[(size_t) e + 1], gain);
    const double factor = std::exp (std::log (a.factor) + tf * (std::log (b.factor) - std::log (a.factor)));
    out = fourKShelf (band == 0, f * factor, a.gain + tf * (b.gain - a.gain), a.shape + tf * (b.shape - a.shape), fs);
    return true;
}

// ---- compressor model -------------------------------------------------------------------------

constexpr double voicingThresholds[8] = { 10, 5, 0, -1.3, -5, -10, -15, -20 };
constexpr double voicingRatioAxis[8] = { 0.166667, 0.333333, 0.444444, 0.5, 0.666667, 0.75, 0.875, 1 };

struct VoicingCell
{
    double kneeOffset, kneeWidth, slope, fastAttack, releaseScale, makeup;
};

/** The voicing grid: a smooth fit through the console's reference cells at (10 dB, 1.2:1) and
    (-10 dB, 4:1). */
const std::array<std::array<VoicingCell, 8>, 8>& voicingGrid() noexcept
{
    static const auto grid = []
    {
        std::array<std::array<VoicingCell, 8>, 8> g {};
        for (int ti = 0; ti < 8; ++ti)
            for (int ri = 0; ri < 8; ++ri)
            {
                const double t = voicingThresholds[ti], v = voicingRatioAxis[ri];
                const double along = 0.5 * (10.0 - t) / 20.0 + 0.5 * (v - 0.166667) / (0.75 - 0.166667);
                const double base = v >= 1.0 ? 40.0 : std::min (40.0, v / (1.0 - v));
                const double h = 0.71094 + (0.1110985 - 0.71094) * (t + 10.0) / 20.0;
                g[(size_t) ti][(size_t) ri] = { -16.4329 + (-19.449 + 16.4329) * along, 2.24688 + (2.17065 - 2.24688) * along, base * h,
                                                 1.35149 + (3.81773 - 1.35149) * along, 0.149149 + (0.126214 - 0.149149) * along,
                                                 0.212864 * (10.0 - t) * (v - 0.166667) / (1.0 - 0.166667) };
            }
        g[0][0] = { -16.4329, 2.24688, 0.0222197, 1.35149, 0.149149, 0 };
        g[5][5] = { -19.449, 2.17065, 2.13281, 3.81773, 0.126214, 2.9801 };
        return g;
    }();
    return grid;
}

/** Position on a falling (thresholds) or rising (ratios) axis: interval and clamped fraction. */
template <size_t n>
std::pair<int, double> axisPosition (const double (&axis)[n], double x) noexcept
{
    const bool falling = axis[0] > axis[n - 1];
    for (int i = 0; i < (int) n - 1; ++i)
    {
        const double a = axis[i], b = axis[i + 1];
        const bool inside = falling ? x >= b : x <= b;
        if (inside || i == (int) n - 2)
            return { i, std::clamp ((x - a) / (b - a), 0.0, 1.0) };
    }
    return { 0, 0.0 };
}

double interpolateRow (const double* xs, const double* ys, int n, double x) noexcept
{
    if (x <= xs[0])
        return ys[0];
    for (int i = 1; i < n; ++i)
        if (x <= xs[i])
            return ys[i - 1] + (x - xs[i - 1]) / (xs[i] - xs[i - 1]) * (ys[i] - ys[i - 1]);
    return ys[n - 1];
}

constexpr double voicingReleaseAxis[7] = { 0.1, 0.2, 0.35, 0.6, 1.2, 2, 4 };
constexpr double releaseAFast[7] = { 21.7157, 130.549, 345.537, 554.889, 895.607, 1205.7, 1572.54 };
constexpr double releaseANormal[7] = { 236.966, 198.175, 223.307, 383.07, 803.984, 1255.01, 2129.01 };
constexpr double releaseBFast[7] = { 117.207, 28.8146, 35.3817, 38.955, 39.807, 39.3687, 35.8225 };
constexpr double releaseBNormal[7] = { 43.2801, 57.754, 66.5323, 73.0382, 72.5349, 61.1902, 46.9343 };
constexpr double weightBFast[7] = { 0, 0.914342, 0.896424, 0.808953, 0.66682, 0.560619, 0.418667 };
constexpr double weightBNormal[7] = { 0.806063, 0.829173, 0.757915, 0.710803, 0.627265, 0.551749, 0.492526 };
constexpr double attackFactor[7] = { 149.238, 132.59, 128.615, 127.158, 131.235, 141.618, 170.628 };

constexpr double fourKThresholds[7] = { 10, 5, 0, -5, -10, -15, -20 };
constexpr double fourKRatioAxis[5] = { 0.44444, 0.65517, 0.8, 0.89247, 1 };
constexpr double fourKKnee[7][5][3] = {
    { { -18.57, 1.6234, 0.18752 }, { -20.58, 1.7988, 0.65216 }, { -19.664, 2.1199, 1.6536 }, { -18.63, 2.2055, 3.799 }, { -16.898, 1.8983, 32.971 } },
    { { -17.336, 1.8606, 0.21309 }, { -17.075, 2.5963, 1.1195 }, { -16.327, 2.5975, 3.0767 }, { -15.709, 2.4662, 7.3131 }, { -13.436, 1.8926, 151.64 } },
    { { -15.574, 2.3538, 0.25111 }, { -14.636, 2.9635, 1.5319 }, { -14.619, 2.7479, 3.942 }, { -13.959, 2.5807, 9.9497 }, { -10.809, 1.83, 522.4 } },
    { { -13.149, 2.9896, 0.31112 }, { -13.329, 3.0949, 1.7409 }, { -13.75, 2.78, 4.2757 }, { -13.005, 2.6121, 11.147 }, { -9.2536, 1.7428, 1159.7 } },
    { { -10.239, 3.782, 0.39506 }, { -12.615, 3.1168, 1.8156 }, { -13.301, 2.7474, 4.3161 }, { -12.43, 2.6016, 11.511 }, { -8.3428, 1.6537, 1881.7 } },
    { { -7.9531, 4.3132, 0.46505 }, { -12.28, 3.0547, 1.8097 }, { -12.907, 2.7096, 4.3352 }, { -11.822, 2.6008, 11.993 }, { -16.717, 0.2, 40.125 } },
    { { -6.5137, 4.5913, 0.51319 }, { -12.208, 2.9674, 1.7838 }, { -12.873, 2.6288, 4.2323 }, { -11.323, 2.6044, 12.641 }, { -15.348, 0.2, 72.922 } },
};
constexpr double fourKMakeup[7][5] = {
    { 1.153e-07, 1.153e-07, 1.153e-07, 1.153e-07, 1.153e-07 }, { 0.42246, 0.76426, 0.95495, 1.0965, 1.3805 },
    { 0.70852, 1.3332, 1.7009, 1.9787, 2.5128 }, { 1.0072, 1.9159, 2.4592, 2.8719, 3.6565 },
    { 1.4046, 2.6428, 3.372, 3.9227, 4.9814 }, { 2.0553, 3.7182, 4.6459, 5.3345, 6.7161 },
    { 3.538, 5.7557, 6.8365, 7.6181, 9.41 },
};
constexpr double fourKFastAxis[8] = { 0.1, 0.14, 0.19, 0.4, 0.6, 1.11, 2.33, 4 };
constexpr double fourKFastWeight[8] = { 1, 1, 0.038808, 0.91095, 0.88965, 0.81784, 0.60011, 0.48702 };
constexpr double fourKFastB[8] = { 15.328, 24.234, 345.24, 40.097, 49.563, 61.718, 79.204, 85.946 };
constexpr double fourKFastA[8] = { 15.328, 24.234, 30.135, 452.55, 695.1, 1032.4, 1890.4, 2934.2 };
constexpr double fourKNormalAxis[4] = { 0.1, 0.4, 1.11, 4 };
constexpr double fourKNormalWeight[4] = { 0.59755, 1, 0.84979, 0.73868 };
constexpr double fourKNormalB[4] = { 45.116, 68.022, 56.306, 89.067 };
constexpr double fourKNormalA[4] = { 19.122, 68.022, 681.94, 4209.4 };

double bilinearCell (double v00, double v01, double v10, double v11, double ft, double fr) noexcept
{
    return (v00 * (1 - fr) + v01 * fr) * (1 - ft) + (v10 * (1 - fr) + v11 * fr) * ft;
}

double ratioFraction (double ratio) noexcept
{
    const double r = std::max (1.0, ratio);
    return r > 1e6 ? 1.0 : 1.0 - 1.0 / r;
}

VoicingCompModel voicingModel (double thresholdDb, double ratio, double releaseS, bool fastAttack) noexcept
{
    const double t = std::clamp (roundTo (thresholdDb, 0.1), -20.0, 10.0);
    const double u = ratioFraction (ratio);
    const auto [ti, ft] = axisPosition (voicingThresholds, t);
    const auto [ri, fr] = axisPosition (voicingRatioAxis, std::max (0.166667, u));
    const auto& g = voicingGrid();
    const VoicingCell &c00 = g[(size_t) ti][(size_t) ri], &c01 = g[(size_t) ti][(size_t) ri + 1];
    const VoicingCell &c10 = g[(size_t) ti + 1][(size_t) ri], &c11 = g[(size_t) ti + 1][(size_t) ri + 1];
    const auto at = [&] (double VoicingCell::*field) { return bilinearCell (c00.*field, c01.*field, c10.*field, c11.*field, ft, fr); };
    const double sc = u < 0.166667 ? u / 0.166667 : 1.0;
    VoicingCompModel m;
    m.kneeOffsetDb = at (&VoicingCell::kneeOffset);
    m.kneeWidthDb = std::max (0.2, at (&VoicingCell::kneeWidth));
    m.slope = at (&VoicingCell::slope) * sc;
    m.makeupDb = at (&VoicingCell::makeup) * sc;
    m.fastAttackMs = at (&VoicingCell::fastAttack);
    const double d = at (&VoicingCell::releaseScale) / 0.126214;
    const double rel = std::clamp (releaseS, 0.1, 4.0);
    m.releaseAMs = interpolateRow (voicingReleaseAxis, fastAttack ? releaseAFast : releaseANormal, 7, rel) * d;
    m.releaseBMs = interpolateRow (voicingReleaseAxis, fastAttack ? releaseBFast : releaseBNormal, 7, rel) * d;
    m.weightB = interpolateRow (voicingReleaseAxis, fastAttack ? weightBFast : weightBNormal, 7, rel);
    m.attackMs = m.fastAttackMs * interpolateRow (voicingReleaseAxis, attackFactor, 7, rel) / 3.81773;
    m.detectorAttackMs = 0.021;
    m.detectorReleaseMs = 0.064;
    return m;
}

VoicingCompModel fourKModel (const VoicingSettings& s) noexcept
{
    const double t = std::clamp (s.compThresholdDb, -20.0, 10.0);
    const double u = ratioFraction (s.ratio);
    const double aw = u < 0.44444 ? u / 0.44444 : 1.0;
    const auto [ti, ft] = axisPosition (fourKThresholds, t);
    const auto [ri, fr] = axisPosition (fourKRatioAxis, std::max (0.44444, u));
    const auto cell = [&] (int k)
    {
        return bilinearCell (fourKKnee[ti][ri][k], fourKKnee[ti][ri + 1][k], fourKKnee[ti + 1][ri][k], fourKKnee[ti + 1][ri + 1][k], ft, fr);
    };
    const auto logSlope = [&] (int a, int b) { return std::log (std::max (1e-6, fourKKnee[a][b][2])); };
    VoicingCompModel m;
    m.kneeOffsetDb = cell (0);
    m.kneeWidthDb = std::max (0.2, cell (1));
    m.slope = std::exp (bilinearCell (logSlope (ti, ri), logSlope (ti, ri + 1), logSlope (ti + 1, ri), logSlope (ti + 1, ri + 1), ft, fr)) * aw;
    const double base = bilinearCell (fourKMakeup[ti][ri], fourKMakeup[ti][ri + 1], fourKMakeup[ti + 1][ri], fourKMakeup[ti + 1][ri + 1], ft, fr);
    const double k = u <= 0.655 ? 0.192 * u / 0.655 : u <= 0.8 ? 0.192 + 0.036 * (u - 0.655) / 0.145 : 0.228 + 0.085 * (u - 0.8) / 0.2;
    m.makeupDb = s.autoMakeup ? std::max (0.0, k * std::clamp (s.makeupOffsetDb, -12.0, 12.0) + aw * base) : 0.0;
    m.fastAttackMs = 0.05;
    m.attackMs = std::exp (-0.056669 * t + 4.6208 * u + 1.6279);
    const double rel = std::clamp (s.compReleaseS, 0.1, 4.0);
    if (s.fastAttack)
    {
        m.weightB = interpolateRow (fourKFastAxis, fourKFastWeight, 8, rel);
        m.releaseBMs = interpolateRow (fourKFastAxis, fourKFastB, 8, rel);
        m.releaseAMs = interpolateRow (fourKFastAxis, fourKFastA, 8, rel);
    }
    else
    {
        m.weightB = interpolateRow (fourKNormalAxis, fourKNormalWeight, 4, rel);
        m.releaseBMs = interpolateRow (fourKNormalAxis, fourKNormalB, 4, rel);
        m.releaseAMs = interpolateRow (fourKNormalAxis, fourKNormalA, 4, rel);
    }
    m.detectorAttackMs = 0.021;
    m.detectorReleaseMs = 0.064;
    return m;
}
} // namespace

void prepareVoicingTables() noexcept { voicingTables(); }

VoicingCompModel voicingCompModel (const VoicingSettings& s) noexcept
{
    if (s.variant == 1)
        return fourKModel (s);
    return voicingModel (s.compThresholdDb, s.ratio, s.compReleaseS, s.fastAttack);
}

double voicingMakeupDb (double thresholdDb, double ratio) noexcept
{
    if (! (ratio > 1.0))
        return 0.0;
    VoicingSettings defaults;
    return voicingModel (thresholdDb, ratio, defaults.compReleaseS, defaults.fastAttack).makeupDb;
}

void designVoicingSections (const VoicingSettings& s, double fs, VoicingDesign& out) noexcept
{
    for (int i = 0; i < 7; ++i)
    {
        out.sections[i] = {};
        out.active[i] = false;
    }
    const bool fourK = s.variant == 1;
    if (s.hpfHz >= 16.5)
    {
        out.active[0] = out.active[1] = true;
        if (fourK)
        {
            static constexpr Point corners[] = { { 20, 23.7 }, { 50, 38.1 }, { 100, 70.2 }, { 200, 135.2 }, { 350, 320.6 } };
            const double f = std::clamp (s.hpfHz, 20.0, 350.0);
            const double k = 1.0 / std::tan (pi * fourKWarped (logLogSegments (corners, f), fs) / fs);
            const double q = 0.755 - 0.029 * (f - 20.0) / 330.0;
            const double k2 = k * k, m = k2 + k / q + 1.0;
            out.active[0] = false;
            out.sections[1] = { k2 / m, -2.0 * k2 / m, k2 / m, 2.0 * (1.0 - k2) / m, (k2 - k / q + 1.0) / m };
        }
        else
        {
            const double f = (double) roundHalfAway (std::clamp (s.hpfHz, 17.0, 350.0));
            const double w = voicingTables().hpf.lookup (f);
            const double wm = w / rateMatchScale (w, fs);
            out.sections[0] = bilinearFirst (1.0, 0.0, wm, 2.0 * fs);
            out.sections[1] = bilinear ({ 1.0, 0.0, 0.0, wm, wm * wm }, 2.0 * fs);
        }
    }
    if (fourK)
    {
        if (s.lpfKHz > 0.0 && s.lpfKHz < 15.9)
        {
            static constexpr Point corners[] = { { 3, 3336.1 }, { 5, 6830.5 }, { 8.44, 11877.1 }, { 12, 33358.3 }, { 15.95, 10000000 } };
            const double k = 1.0 / std::tan (pi * fourKWarped (logLogSegments (corners, std::clamp (s.lpfKHz, 3.0, 15.95)), fs) / fs);
            const double k2 = k * k, d = 1.3966480446927374, m = k2 + d * k + 1.0;
            out.sections[2] = { 1.0 / m, 2.0 / m, 1.0 / m, 2.0 * (1.0 - k2) / m, (k2 - d * k + 1.0) / m };
            out.active[2] = true;
        }
    }
    else if (s.lpfKHz > 0.0)
    {
        const auto& t = voicingTables();
        const double f = std::clamp (roundTo (s.lpfKHz * 1000.0, 100.0), 3000.0, 19500.0);
        const auto it = std::upper_bound (t.lpfFrequencies.begin(), t.lpfFrequencies.end(), f);
        const size_t i = (size_t) std::max<std::ptrdiff_t> (1, it - t.lpfFrequencies.begin()) - 1;
        const double frac = std::clamp ((f - t.lpfFrequencies[i]) / (t.lpfFrequencies[i + 1] - t.lpfFrequencies[i]), 0.0, 1.0);
        const Prototype p = lerp (t.lpfPrototypes[i], t.lpfPrototypes[i + 1], frac);
        out.sections[2] = bilinear (matched (p, std::sqrt (p.d0), fs), 2.0 * fs);
        out.active[2] = true;
    }
    const double hz[4] = { s.lfHz, s.lmfKHz * 1000.0, s.hmfKHz * 1000.0, s.hfKHz * 1000.0 };
    const double gains[4] = { s.lfGainDb, s.lmfGainDb, s.hmfGainDb, s.hfGainDb };
    const double qs[4] = { 1.0, s.lmfQ, s.hmfQ, 1.0 };
    const bool bells[4] = { s.lfBell, true, true, s.hfBell };
    for (int b = 0; b < 4; ++b)
        out.active[3 + b] = fourK ? designFourKBand (b, hz[b], gains[b], qs[b], bells[b], s.colour, fs, out.sections[3 + b])
                                  : designVoicingBand (b, hz[b], gains[b], qs[b], bells[b], fs, out.sections[3 + b]);
}
} // namespace kelv::mixsuite::ridge
