#include "fx/classic4/RavizadEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::ravizad
{
namespace
{
constexpr double c2 = 65.40639132514967, fMax = 21096.16364242367, p0 = 0.10714285714285715, k1 = 0.17303067427581717,
                 k2 = 6.4728407531642596, k3 = 0.015336575137171527, k4 = 0.0031003926796253907;
constexpr double ln2 = 0.6931471805599453;
constexpr double flushLimit = 5.9604644775390625e-8; // 2^-24
constexpr double offsetLog = 6.932447891572509;      // ln 1025
constexpr int shapeSize = 16383;

float drGainOf (float x) noexcept
{
    if (x == 1.0f)
        return 1.0f;
    return (float) (0.1 * (std::exp ((double) (2.3978953f * x)) - 1.0));
}

/** 2^(k·v), exact by repeated squaring when k·v is an integer. */
double octPow (double v, double k) noexcept
{
    const double e = k * v;
    if (e == std::floor (e) && std::abs (e) < 1024.0)
        return std::ldexp (1.0, (int) e);
    return std::exp (e * ln2);
}

double flushed (double v) noexcept
{
    const float f = (float) v;
    return std::abs (f) < flushLimit ? 0.0 : (double) f;
}

/** Offsets of the unison voices in octaves per unit of the unison pitch (row U, voice k). */
constexpr double pitchOffsets[5][5] = { { 0, 0, 0, 0, 0 },
                                        { -1, 1, 0, 0, 0 },
                                        { -1, 0, 1, 0, 0 },
                                        { -1, 1.0 / 3.0, -1.0 / 3.0, 1, 0 },
                                        { -1, 0.5, 0, -0.5, 1 } };

void designPair (std::array<Biquad, 2>& pair, int& count, bool active, int value, double w0, bool highPass) noexcept
{
    count = 0;
    if (! active)
        return;
    const float f = 40.0f * (float) std::pow (375.0, (double) value / 65536.0);
    const double x = (double) f * w0, cs = std::cos (x);
    const double alphas[2] = { std::sin (x) * 0.356510361215121, std::sin (x) * 0.943792598854838 };
    for (int i = 0; i < 2; ++i)
    {
        auto& b = pair[(size_t) i];
        const double n = 1.0 + alphas[i];
        b.b0 = b.b2 = (highPass ? (1.0 + cs) : (1.0 - cs)) / 2.0 / n;
        b.b1 = highPass ? -(1.0 + cs) / n : (1.0 - cs) / n;
        b.a1 = -2.0 * cs / n;
        b.a2 = (1.0 - alphas[i]) / n;
        b.clear();
    }
    count = 2;
}

void runSmoother (std::array<SmootherStage, 8>& stages, int count, float* v, int frames) noexcept
{
    // Stage by stage within each frame, so the serial recursions of the stages overlap.
    double state[8], attack[8], release[8];
    for (int s = 0; s < count; ++s)
    {
        const auto& st = stages[(size_t) s];
        state[s] = st.state;
        attack[s] = st.attack;
        release[s] = st.symmetric ? st.attack : st.release;
    }
    for (int i = 0; i < frames; ++i)
    {
        double x = v[i];
        for (int s = 0; s < count; ++s)
        {
            const double y = state[s];
            const double k = y <= x ? attack[s] : release[s];
            x = x + k * (y - x);
            state[s] = x;
            x = (double) (float) x; // each stage hands a float to the next
        }
        v[i] = (float) x;
    }
    for (int s = 0; s < count; ++s)
        stages[(size_t) s].state = std::abs (state[s]) <= flushLimit ? 0.0 : state[s];
}

void filterPair (std::array<Biquad, 2>& pair, int count, float* data, int frames) noexcept
{
    for (int i = 0; i < count; ++i)
        pair[(size_t) i].process (data, data, frames);
}

/** Applies a gain ramp: dst = src·ramp, or dst += src·ramp when adding. */
void applyRamp (float* dst, const float* src, int frames, float start, float step, bool add) noexcept
{
    if (step == 0.0f && start == 0.0f)
    {
        if (! add)
            std::fill (dst, dst + 2 * frames, 0.0f);
        return;
    }
    for (int i = 0; i < frames; ++i)
    {
        const float g = step == 0.0f ? start : start + (float) i * step;
        for (int c = 0; c < 2; ++c)
            dst[2 * i + c] = add ? dst[2 * i + c] + src[2 * i + c] * g : src[2 * i + c] * g;
    }
}

using StereoPair = double __attribute__ ((vector_size (16))); // left and right side by side

/** N band-pass stages in cascade on interleaved stereo. All stages and both channels advance
    together frame by frame: each recursion is serial, so running 2·N of them side by side (with
    the states in registers) keeps the pipeline full. */
template <int N>
void cascadeStages (std::array<Stage, 4>& stages, const double* src, double* dst, int frames) noexcept
{
    StereoPair b0[N], b2[N], a1[N], a2[N], xa[N], xb[N], ya[N], yb[N];
    for (int l = 0; l < N; ++l)
    {
        const auto& st = stages[(size_t) l];
        b0[l] = StereoPair { st.b0, st.b0 }, b2[l] = StereoPair { st.b2, st.b2 };
        a1[l] = StereoPair { st.a1, st.a1 }, a2[l] = StereoPair { st.a2, st.a2 };
        xa[l] = StereoPair { st.x1[0], st.x1[1] }, xb[l] = StereoPair { st.x2[0], st.x2[1] };
        ya[l] = StereoPair { st.y1[0], st.y1[1] }, yb[l] = StereoPair { st.y2[0], st.y2[1] };
    }
    for (int i = 0; i < frames; ++i)
    {
        StereoPair x { src[2 * i], src[2 * i + 1] };
        for (int l = 0; l < N; ++l)
        {
            const StereoPair y = b0[l] * x + b2[l] * xb[l] - a1[l] * ya[l] - a2[l] * yb[l];
            xb[l] = xa[l];
            xa[l] = x;
            yb[l] = ya[l];
            ya[l] = y;
            x = y;
        }
        dst[2 * i] = x[0];
        dst[2 * i + 1] = x[1];
    }
    for (int l = 0; l < N; ++l)
    {
        auto& st = stages[(size_t) l];
        for (int c = 0; c < 2; ++c)
            st.x1[(size_t) c] = xa[l][c], st.x2[(size_t) c] = xb[l][c], st.y1[(size_t) c] = ya[l][c], st.y2[(size_t) c] = yb[l][c];
    }
}

std::uint32_t lcg (std::uint32_t x) noexcept { return 69069u * x + 1013904243u; }
} // namespace

float ravizadWetCurve (float x) noexcept
{
    if (x == 1.0f)
        return 1.0f;
    return (float) ((std::exp ((double) (1.9459101f * x)) - 1.0) * 0.16666667);
}

float ravizadCurveGain (float y) noexcept
{
    const float e = 2.0f * y;
    if (e == 1.0f)
        return 1.0f;
    return (float) ((std::exp ((double) (1.0986123f * e)) - 1.0) * 0.5);
}

double ravizadFreqOf (double o) noexcept
{
    if (o < p0)
        return o * c2 / p0;
    return c2 + (fMax - c2) * (std::exp ((o - p0) * k2) - 1.0) * k4;
}

double ravizadPosOf (double f) noexcept
{
    if (f < c2)
        return f * p0 / c2;
    return p0 + (1.0 - p0) * std::log (1.0 + (f - c2) * k3) * k1;
}

double evaluateCurve (const Curve& c, double x) noexcept
{
    const size_t n = std::min (c.x.size(), c.y.size());
    if (n == 0)
        return 0.0;
    // Curve values live on 0..1; a damaged point must not reach a gain or a time unbounded.
    const auto held = [&c] (size_t k) { return std::isfinite (c.y[k]) ? std::clamp (c.y[k], 0.0, 1.0) : 0.0; };
    if (n == 1 || x <= c.x[0])
        return held (0);
    for (size_t k = 1; k < n; ++k)
        if (x <= c.x[k])
        {
            const double dx = c.x[k] - c.x[k - 1];
            if (! (dx > 0.0))
                return held (k);
            return std::clamp (held (k - 1) + (held (k) - held (k - 1)) * (x - c.x[k - 1]) / dx, 0.0, 1.0);
        }
    return held (n - 1);
}

void Biquad::process (const float* in, float* out, int frames) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        double xa = x1[(size_t) c], xb = x2[(size_t) c], ya = y1[(size_t) c], yb = y2[(size_t) c];
        for (int i = 0; i < frames; ++i)
        {
            const double x = in[2 * i + c];
            const double y = b0 * x + b1 * xa + b2 * xb - a1 * ya - a2 * yb;
            xb = xa;
            xa = x;
            yb = ya;
            ya = y;
            out[2 * i + c] = (float) y;
        }
        x1[(size_t) c] = flushed (xa);
        x2[(size_t) c] = flushed (xb);
        y1[(size_t) c] = flushed (ya);
        y2[(size_t) c] = flushed (yb);
    }
}

void SlidingMax::setWindow (int length)
{
    window = std::max (1, length);
    if ((int) values.size() < window)
    {
        values.resize ((size_t) window);
        stamps.resize ((size_t) window);
    }
    clear();
}

void SlidingMax::clear() noexcept
{
    head = size = 0;
    time = 0;
}

void SlidingMax::process (float* v, int count) noexcept
{
    if (window < 2)
        return;
    const auto w = (std::uint32_t) window;
    float* vals = values.data();
    std::uint32_t* times = stamps.data();
    int h = head, n = size;
    std::uint32_t t = time;
    for (int i = 0; i < count; ++i)
    {
        ++t;
        const float x = v[i];
        if (n > 0 && t - times[h] >= w)
        {
            h = h + 1 == window ? 0 : h + 1;
            --n;
        }
        int tail = h + n - 1;
        tail -= tail >= window ? window : 0;
        while (n > 0 && vals[tail] <= x)
        {
            --n;
            tail = tail == 0 ? window - 1 : tail - 1;
        }
        int slot = h + n;
        slot -= slot >= window ? window : 0;
        vals[slot] = x;
        times[slot] = t;
        ++n;
        v[i] = vals[h];
    }
    head = h;
    size = n;
    time = t;
}

namespace
{
constexpr double branchA[3] = { 0.1473771136010466, 0.48246854276970014, 0.8830050257693731 };
constexpr double branchB[3] = { 0.039151597734460045, 0.3026468483284934, 0.6746159185469639 };

double allpassChain (const double (&coef)[3], std::array<double, 3>& xs, std::array<double, 3>& ys, double x) noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        const double y = coef[k] * (x - ys[(size_t) k]) + xs[(size_t) k];
        xs[(size_t) k] = x;
        ys[(size_t) k] = y;
        x = y;
    }
    return x;
}

void flushHalfband (Halfband& h) noexcept
{
    for (auto* arr : { &h.aX, &h.aY, &h.bX, &h.bY })
        for (auto& ch : *arr)
            for (auto& v : ch)
                v = flushed (v);
}
} // namespace

void Halfband::upsample (const double* in, double* out, int frames) noexcept
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double x = in[2 * i + c];
            out[4 * i + c] = allpassChain (branchB, bX[(size_t) c], bY[(size_t) c], x);
            out[4 * i + 2 + c] = allpassChain (branchA, aX[(size_t) c], aY[(size_t) c], x);
        }
    flushHalfband (*this);
}

void Halfband::decimate (const double* in, double* out, int frames) noexcept
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double a = allpassChain (branchA, aX[(size_t) c], aY[(size_t) c], in[4 * i + c]);
            const double b = allpassChain (branchB, bX[(size_t) c], bY[(size_t) c], in[4 * i + 2 + c]);
            out[2 * i + c] = (a + b) * 0.5;
        }
    flushHalfband (*this);
}

int designSmoother (std::array<SmootherStage, 8>& stages, double a, double ca, double r, double cr) noexcept
{
    ca = std::max (1.0, ca);
    cr = std::max (1.0, cr);
    const int nA = (int) std::nearbyint (ca + 0.5), nR = (int) std::nearbyint (cr + 0.5);
    const int count = std::min (std::max (nA, nR), 8);
    const double tA = a / std::sqrt (ca), tR = r / std::sqrt (cr);
    const auto coefficient = [] (double t) { return t > 0.0 ? std::exp (-4.605170185988092 / std::max (1.0, t)) : 0.0; };
    for (int i = 0; i < count; ++i)
    {
        const double ta = i < nA - 1 ? tA : i == nA - 1 ? tA * (ca - nA + 1) : 0.0;
        const double tr = i < nR - 1 ? tR : i == nR - 1 ? tR * (cr - nR + 1) : 0.0;
        auto& s = stages[(size_t) i];
        s.attack = coefficient (ta);
        s.release = coefficient (tr);
        s.state = 0.0;
        s.symmetric = s.attack == s.release;
    }
    return count;
}

Engine::Engine()
{
    state.version = 8;
}

std::unique_ptr<Engine> createEngine()
{
    return std::make_unique<Engine>();
}

namespace
{
/** The stored settings held to their knob ranges: a damaged state must not ask for unbounded
    envelope windows or gains. */
void clampToKnobs (RavizadState& s) noexcept
{
    struct Range
    {
        std::int32_t* value;
        std::int32_t lo, hi;
    };
    const Range ranges[] = { { &s.wet, 0, 2000 },          { &s.vdz, 0, 1000 },          { &s.modLevel, 0, 16000 },
                             { &s.modHp, 0, 65536 },       { &s.carLevel, 0, 16000 },    { &s.carLp, 0, 65536 },
                             { &s.noise, 0, 12800 },       { &s.noiseHp, 0, 65536 },     { &s.hold, 0, 10000 },
                             { &s.attack, 0, 10000 },      { &s.attackCurve, 0, 2000 },  { &s.release, 0, 10000 },
                             { &s.releaseCurve, 0, 2000 }, { &s.freeze, 0, 1 },          { &s.bandWidth, 5, 1000 },
                             { &s.flatness, 0, 100 },      { &s.modBandWidth, 0, 4000 }, { &s.modPitch, -1200, 1200 },
                             { &s.unisonPitch, 0, 1000 },  { &s.unisonPan, 0, 256 } };
    for (const auto& r : ranges)
        *r.value = std::clamp (*r.value, r.lo, r.hi);
}
} // namespace

void Engine::prepare (const RavizadState& st, double rate, int block, bool draftMode)
{
    state = st;
    clampToKnobs (state);
    sampleRate = rate > 0.0 ? rate : 44100.0;
    maxBlock = std::max (16, block);
    w0 = 2.0 * juce::MathConstants<double>::pi / sampleRate;
    maxStep = (float) (44.1 / sampleRate);
    draft = draftMode;
    levelCount = draft ? 5 : 1;
    unison = std::clamp (state.unison, 0, 4);

    wetGain = ravizadWetCurve ((float) state.wet / 1000.0f);
    carGain = drGainOf ((float) state.carLevel / 12800.0f);
    modGain = drGainOf ((float) state.modLevel / 12800.0f);
    const bool freeze = state.freeze != 0;
    if (state.toMod && state.fromCar)
        modGain = freeze ? 0.0f : 4.0f * modGain;
    noiseGain = ravizadWetCurve ((float) state.noise / 12800.0f) * 0.5f;
    if (state.toNoise && state.fromCar)
        noiseGain *= 4.0f;
    unvoicedEnabled = (state.toMod || state.toNoise) && (state.fromCar || state.fromConsonants);

    designBands();
    designInputFilters();
    buildShapeTable();

    if (unvoicedEnabled)
    {
        unvoicedMax.setWindow (std::max (1, (int) std::nearbyint (0.012 * sampleRate)));
        unvoicedStages = designSmoother (unvoicedSmoother, 0.016 * sampleRate, 3.0, 0.044 * sampleRate, 3.0);
        const double x = 90.0 * w0, alpha = std::sin (x), cs = std::cos (x);
        unvoicedHp.b0 = unvoicedHp.b2 = (1.0 + cs) / 2.0 / (1.0 + alpha);
        unvoicedHp.b1 = -(1.0 + cs) / (1.0 + alpha);
        unvoicedHp.a1 = -2.0 * cs / (1.0 + alpha);
        unvoicedHp.a2 = (1.0 - alpha) / (1.0 + alpha);
        zcLength = std::max (1, (int) std::nearbyint (0.008 * sampleRate));
        zcRing.assign ((size_t) zcLength, 0);
    }

    const auto big = (size_t) (4 * maxBlock + 256), small = (size_t) (2 * maxBlock + 128);
    for (auto* group : { &carLevels, &modLevels, &outLevels })
        for (auto& v : *group)
            v.assign (big, 0.0);
    levelSum.assign (big, 0.0);
    levelUp.assign (big, 0.0);
    stageOut.assign (big, 0.0);
    for (auto* v : { &workCar, &workMod, &unvoiced, &noiseBuf, &scratch, &acc })
        v->assign (small, 0.0f);
    for (auto* v : { &envLeft, &envRight, &env })
        v->assign (small, 0.0f);

    silenceHold = (state.noise != 0 || (state.carInput < 0 && ! state.lrEncoding))
                      ? never
                      : (std::int32_t) std::min (1.0e9, std::nearbyint ((double) longestEnvelope + 0.5 * sampleRate + 16.0));

    reset();
    jump = false;
    wetNow = carNow = modNow = 0.0f;
}

void Engine::designBands()
{
    const int B = std::clamp (state.bands, 5, 100), U = unison, N = std::clamp (state.order, 1, 4);
    bands.resize ((size_t) B);
    for (auto& b : bands)
        b = Band {};

    const float bwFactorAll = (float) ((std::exp ((double) state.bandWidth * 0.001 * std::log (5.0)) - 1.0) * 0.5);
    const float flat = (float) state.flatness * 0.01f;
    const double attackCurve = octPow (state.attackCurve * 0.001, 1.0), releaseCurve = octPow (state.releaseCurve * 0.001, 1.0);
    const auto sel = [this] (int n) { return state.curveAxis[(size_t) n] != 0 ? 1 : 0; };
    const auto curve = [this] (int n, double x) { return evaluateCurve (state.curves[(size_t) n], x); };

    std::vector<double> octaves ((size_t) B); // design-time only
    std::vector<float> factors ((size_t) B), thresholds ((size_t) B);
    for (int s = -U; s <= 1; ++s)
    {
        double base = state.holdRms ? 1.5 : 1.0;
        if (N > 1)
            base /= (N - (N - 1) * (double) flat);
        const double gainNorm = base * std::ldexp (1.0, N - 1) * std::sqrt (4.0 / std::sqrt ((double) B)) * 3.0;
        const int k = -s;
        for (int j = 0; j < B; ++j)
        {
            auto& band = bands[(size_t) j];
            auto& set = band.sets[(size_t) (s + 4)];
            const double O = curve (8, (double) j / (double) (B - 1));
            const double f = std::max (20.0, ravizadFreqOf (O));
            double X = ravizadPosOf (f);
            double t = 1.0;
            if (s == 1)
            {
                set.gain = (float) gainNorm;
                set.ratio = 1.0;
            }
            else
            {
                double a2 = (curve (10, X) - 0.5) * -2.0;
                if (U > 0)
                    a2 += state.unisonPitch * pitchOffsets[U][k] * 0.001;
                set.ratio = std::exp ((a2 - state.modPitch / 1200.0) * ln2);
                const double Y = ravizadPosOf (f * set.ratio);
                const double pos[2] = { X, Y };
                set.level = ravizadCurveGain ((float) curve (0, pos[sel (0)]));
                set.pan = (float) ((curve (1, pos[sel (1)]) - 0.5) * 2.0);
                const double v = (curve (2, pos[sel (2)]) - 0.5) * 2.0;
                band.offset = v == 0.0 ? 0.0f : (float) ((v > 0 ? 1.0 : -1.0) * (std::exp (std::abs (v) * offsetLog) - 1.0) / 1024.0);
                const double J = curve (11, pos[sel (11)]);
                band.shaping = J != 0.0;
                band.shapingAmount = (float) J;
                band.holdMult = (float) (octPow (curve (5, pos[sel (5)]), 6.0) * 0.125);
                band.attackMult = (float) (octPow (curve (6, pos[sel (6)]), 6.0) * 0.125);
                band.releaseMult = (float) (octPow (curve (7, pos[sel (7)]), 6.0) * 0.125);
                band.modMix = ravizadCurveGain ((float) curve (4, pos[sel (4)])) * 0.5f;
                thresholds[(size_t) j] = (float) ((std::exp (curve (3, Y) * offsetLog) - 1.0) / 1024.0);
                t = octPow (state.modBandWidth * 0.001, 1.0) * 0.25;
                set.gain = (float) (set.level * gainNorm);
                if (sel (9) != 0)
                    X = Y;
            }
            set.bwFactor = (float) (octPow (curve (9, X), 4.0) * bwFactorAll * t * 0.25);
            set.freq = f;
            octaves[(size_t) j] = std::log (f / c2) * 1.4426950408889634;
            set.octave = octaves[(size_t) j];
        }
        for (int j = 0; j < B; ++j)
        {
            auto& band = bands[(size_t) j];
            auto& set = band.sets[(size_t) (s + 4)];
            double spacing = 0.0;
            const bool below = j > 0, above = j + 1 < B;
            const double dLow = below ? std::abs (octaves[(size_t) j - 1] - octaves[(size_t) j]) : 0.0;
            const double dHigh = above ? std::abs (octaves[(size_t) j + 1] - octaves[(size_t) j]) : 0.0;
            spacing = below && above ? (dLow + dHigh) * 0.5 : below ? dLow : dHigh;
            const double bwOct = std::clamp (spacing * set.bwFactor, 1.0 / 60.0, 8.0);
            set.bandWidth = (float) bwOct;
            const double r = std::sqrt (1.0 / bwOct);
            set.gain = (float) (set.gain * r);
            set.inverseGain = 1.0f / std::max (1.0f / 65536.0f, set.gain);
            if (s <= 0)
            {
                set.threshold = thresholds[(size_t) j] * set.inverseGain * (state.subtractiveGate ? -1.0f : 1.0f);
                band.modMix = (float) (r * (band.modMix * gainNorm) * 0.25);
            }
            set.stageCount = N;
            for (int l = 0; l < N; ++l)
            {
                double sb = std::min (N * bwOct, 2.0), stagger = 0.0, width = sb;
                if (N >= 2)
                {
                    sb = sb / (flat * 0.5 + 1.0);
                    stagger = ((double) (l % N) / (N - 1) - 0.5) * flat * sb;
                    width = sb;
                    if (N == 4 && (l == 0 || l == 3))
                        width = sb * 0.36363636363636365;
                    if (N == 3 && (l == 0 || l == 2))
                        width = sb * 0.5;
                }
                auto& stage = set.stages[(size_t) l];
                stage = Stage {};
                stage.bandWidth = (float) width;
                stage.freq = (float) (std::exp ((stagger + set.octave) * ln2) * (set.ratio * c2));
            }
        }
    }

    const double holdBase = (std::exp (state.hold * 1e-4 * 6.2166061010848646) - 1.0) * 0.0005 * sampleRate;
    const double attackSec = (std::exp (state.attack * 1e-4 * 6.2166061010848646) - 1.0) * 0.002;
    const double releaseBase = (std::exp (state.release * 1e-4 * 6.2166061010848646) - 1.0) * 0.004 * sampleRate;
    longestEnvelope = 0.0f;

    for (int b = 0; b < B; ++b)
    {
        auto& band = bands[(size_t) b];
        auto& carrierSet = band.sets[5];
        const float gc = carrierSet.gain;
        band.carrierGain = gc;
        band.offset = gc * band.offset;

        double v = 0.0;
        for (int s = -U; s <= 1; ++s)
        {
            auto& set = band.sets[(size_t) (s + 4)];
            double vs = 0.0;
            for (int l = 0; l < set.stageCount; ++l)
                vs = std::max (vs, (double) set.stages[(size_t) l].freq * std::exp (2.0 * set.stages[(size_t) l].bandWidth * ln2));
            set.oversampling = vs > 11050.0 ? 2 : 1;
            v = std::max (v, vs);
        }
        v = std::min (11050.0, v);
        band.shift = 0;
        if (draft)
            for (int sh = 4; sh >= 1; --sh)
                if (std::ldexp (v, sh) < 11050.0)
                {
                    band.shift = sh;
                    break;
                }
        const double shiftScale = std::ldexp (1.0, -band.shift);

        const auto& cs0 = carrierSet.stages[0];
        const double minRel = state.minTimes ? sampleRate / std::clamp (cs0.freq * std::exp (-cs0.bandWidth * ln2), 40.0, 800.0) : 0.0;
        for (int s = -U; s <= 0; ++s)
        {
            const int k = -s;
            auto& set = band.sets[(size_t) (s + 4)];
            if (U >= 1)
                set.pan += (float) (state.unisonPan * ((double) ((k + b) % (U + 1)) / U - 0.5) / 128.0);
            const float a = (band.shaping ? 1.0f : set.gain) * gc / (float) (U + 1);
            set.pan = std::clamp (set.pan, -1.0f, 1.0f);
            set.leftGain = set.pan >= 0.0f ? (1.0f - set.pan) * a : a;
            set.rightGain = set.pan >= 0.0f ? a : (1.0f + set.pan) * a;

            const auto& st0 = set.stages[0];
            double minHold = state.minTimes ? sampleRate / std::clamp (st0.freq * std::exp ((-3.0 - st0.bandWidth) * ln2), 40.0, 16000.0) : 0.0;
            if (state.holdRms)
                minHold *= 2.0;
            const double hold = std::max (minHold, band.holdMult * holdBase) * shiftScale;
            const int window = std::max (1, (int) std::min (1.0e8, std::nearbyint (hold)));
            if (state.holdRms)
            {
                if ((int) set.rmsRing.size() < window)
                    set.rmsRing.resize ((size_t) window);
                set.rmsLength = window;
                set.rmsScale = 1.0 / (2.0 * window);
            }
            else
                set.peak.setWindow (window);

            const double attackSamples = std::max (minRel, sampleRate * attackSec * band.attackMult) * shiftScale;
            const double releaseSamples = std::max (minRel, band.releaseMult * releaseBase) * shiftScale;
            set.smootherCount = designSmoother (set.smoother, attackSamples, attackCurve, releaseSamples, releaseCurve);
            set.lastEnvelope = 0.0f;
            longestEnvelope = std::max (longestEnvelope, (float) (hold + releaseSamples));
        }

        for (int s = -U; s <= 1; ++s)
        {
            auto& set = band.sets[(size_t) (s + 4)];
            for (int l = 0; l < set.stageCount; ++l)
            {
                auto& stage = set.stages[(size_t) l];
                const double fe = std::min (std::ldexp ((double) stage.freq, band.shift) / set.oversampling, 0.4 * sampleRate);
                stage.freq = (float) fe;
                const double x = fe * w0, sx = std::sin (x);
                const double alpha = sx * std::sinh (0.34657359027997264 * stage.bandWidth * x / sx);
                stage.b0 = alpha / (1.0 + alpha);
                stage.b2 = -stage.b0;
                stage.a1 = -2.0 * std::cos (x) / (1.0 + alpha);
                stage.a2 = (1.0 - alpha) / (1.0 + alpha);
            }
        }
    }
}

void Engine::designInputFilters()
{
    designPair (modHp, modHpCount, state.modHp != 0, state.modHp, w0, true);
    designPair (carLp, carLpCount, state.carLp != 65536, state.carLp, w0, false);
    designPair (noiseHp, noiseHpCount, state.noiseHp != 0, state.noiseHp, w0, true);
}

void Engine::buildShapeTable()
{
    const auto& c = state.curves[12];
    for (int i = 0; i <= shapeSize; ++i)
    {
        const double p = i == 0 ? 0.0 : std::log (1.0 + 2.0 * (4.0 * i / shapeSize)) * 0.9102392196655273 * 0.5;
        const double v = std::nearbyint ((double) ravizadCurveGain ((float) evaluateCurve (c, p)) * 8191.75);
        shapeTable[(size_t) i + 1] = (std::int16_t) std::clamp (v, -32768.0, 32767.0);
    }
    shapeTable[0] = shapeTable[1];
    shapeTable[shapeSize + 2] = shapeTable[shapeSize + 1];
}

float Engine::shapeLookup (float x) const noexcept
{
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    const float q = std::min (std::abs (x) * 0.25f * (float) shapeSize, (float) shapeSize + 0.5f);
    const float k = (q + 8388608.0f) - 8388608.0f; // nearest, ties to even (0 <= q < 2^23)
    const float f = q - k;
    const int kk = std::min ((int) k, shapeSize);
    const float a = shapeTable[(size_t) kk + 1], b = shapeTable[(size_t) kk + 2];
    return sign * (a + f * (b - a));
}

void Engine::reset() noexcept
{
    for (auto& band : bands)
        for (auto& set : band.sets)
        {
            for (auto& st : set.stages)
                st.x1 = st.x2 = st.y1 = st.y2 = {};
            std::fill (set.rmsRing.begin(), set.rmsRing.end(), 0.0f);
            set.rmsIndex = 0;
            set.rmsSum = 0.0;
            set.peak.clear();
            for (auto& sm : set.smoother)
                sm.state = 0.0;
            set.lastEnvelope = 0.0f;
        }
    for (auto* pair : { &modHp, &carLp, &noiseHp })
        for (auto& b : *pair)
            b.clear();
    unvoicedHp.clear();
    std::fill (zcRing.begin(), zcRing.end(), 0);
    zcIndex = zcCount = 0;
    zcPrevious = 0.0f;
    unvoicedMax.clear();
    for (auto& sm : unvoicedSmoother)
        sm.state = 0.0;
    for (auto* group : { &carFilters, &modFilters, &outFilters })
        for (auto& h : *group)
            h.clear();
    noiseSeed = 0;
    carFill = modFill = 0;
    outFifo.fill (0.0f);
    outFill = draftFrames;
    silenceCountdown = 0;
}

Engine::Ramp Engine::nextRamp (float target, float& current, int count) const noexcept
{
    if (jump)
        current = target;
    Ramp r { current, 0.0f };
    float step = (target - current) / (float) count;
    if (std::abs (step) > maxStep)
    {
        step = step > 0.0f ? maxStep : -maxStep;
        const float next = current + step * (float) count;
        current = std::abs (next) < 1e-30f ? 0.0f : next;
        r.step = step;
    }
    else
    {
        r.step = step;
        current = target;
    }
    return r;
}

void Engine::noise (float* dst, int count) noexcept
{
    std::uint32_t S = noiseSeed;
    std::uint32_t A = lcg (S), B = lcg (lcg (S)), Y = S, borrow = 0xffffffffu, W = 1131199209u;
    const float scale = 2.0f * noiseGain * 2.3283064365386963e-10f;
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t t = A - B + borrow;
        const bool tNeg = (std::int32_t) t < 0;
        const std::uint32_t s1 = tNeg ? 0xffffffffu : 0u;
        const std::uint32_t T1 = tNeg ? t - 18u : t;
        const std::uint32_t v = s1 + (Y - A);
        const bool vNeg = (std::int32_t) v < 0;
        const std::uint32_t s2 = vNeg ? 0xffffffffu : 0u;
        const std::uint32_t T2 = vNeg ? v - 18u : v;
        const std::uint32_t left = lcg (W) + T1, right = lcg (lcg (W)) + T2;
        W = lcg (lcg (W));
        B = Y;
        Y = T2;
        A = T1;
        borrow = s2;
        dst[2 * i] = (float) (std::int32_t) left * scale;
        dst[2 * i + 1] = (float) (std::int32_t) right * scale;
    }
    noiseSeed = Y;
}

void Engine::unvoicedEnvelope (const float* modulator, const float* carrier, int count) noexcept
{
    float* u = unvoiced.data();
    float* e = env.data();
    if (state.fromConsonants)
    {
        if (state.freeze != 0)
            std::fill (u, u + 2 * count, 0.0f);
        else
        {
            float* x = scratch.data();
            for (int i = 0; i < count; ++i)
                x[2 * i] = x[2 * i + 1] = modulator[2 * i] + modulator[2 * i + 1];
            unvoicedHp.process (x, x, count);
            for (int i = 0; i < count; ++i)
            {
                const float xv = x[2 * i] + 0.0079432819f;
                const int crossing = xv * zcPrevious < 0.0f ? 1 : 0;
                zcPrevious = xv;
                zcIndex = zcIndex + 1 >= zcLength ? 0 : zcIndex + 1;
                zcCount += crossing - zcRing[(size_t) zcIndex];
                zcRing[(size_t) zcIndex] = crossing;
                const float r = (float) zcCount * 0.00625f;
                u[2 * i] = u[2 * i + 1] = std::min (1.0f, r * r);
            }
        }
        if (state.fromCar)
            for (int i = 0; i < 2 * count; ++i)
                u[i] *= carrier[i];
    }
    else
        std::copy (carrier, carrier + 2 * count, u);

    for (int i = 0; i < count; ++i)
        e[i] = std::max (std::abs (u[2 * i]), std::abs (u[2 * i + 1]));
    unvoicedMax.process (e, count);
    runSmoother (unvoicedSmoother, unvoicedStages, e, count);
    for (int i = 0; i < count; ++i)
        u[2 * i] = u[2 * i + 1] = e[i];
}

void Engine::buildLevels (const float* src, std::array<std::vector<double>, 6>& levels, std::array<Halfband, 6>& filters, int count) noexcept
{
    double* l1 = levels[1].data();
    for (int i = 0; i < 2 * count; ++i)
        l1[i] = src[i];
    filters[0].upsample (l1, levels[0].data(), count);
    for (int L = 2; L <= levelCount; ++L)
        filters[(size_t) L].decimate (levels[(size_t) L - 1].data(), levels[(size_t) L].data(), count >> (L - 1));
}

void Engine::runStages (FilterSet& set, const std::vector<double>& level, const std::vector<double>& oversampled, int frames) noexcept
{
    const bool twice = set.oversampling == 2;
    const int n = twice ? 2 * frames : frames;
    const double* src = twice ? oversampled.data() : level.data();
    double* buf = stageOut.data();
    switch (set.stageCount)
    {
        case 1: cascadeStages<1> (set.stages, src, buf, n); break;
        case 2: cascadeStages<2> (set.stages, src, buf, n); break;
        case 3: cascadeStages<3> (set.stages, src, buf, n); break;
        default: cascadeStages<4> (set.stages, src, buf, n); break;
    }
    if (twice)
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                buf[2 * i + c] = (buf[4 * i + c] + buf[4 * i + 2 + c]) * 0.5;
}

void Engine::envelope (Band& band, FilterSet& set, int m) noexcept
{
    const double* y = stageOut.data();
    float* e = env.data();
    if (state.holdRms)
    {
        for (int i = 0; i < m; ++i)
        {
            const float v = (float) (y[2 * i] * y[2 * i] + y[2 * i + 1] * y[2 * i + 1]);
            set.rmsIndex = set.rmsIndex + 1 >= set.rmsLength ? 0 : set.rmsIndex + 1;
            auto& slot = set.rmsRing[(size_t) set.rmsIndex];
            set.rmsSum += (double) v - (double) slot;
            slot = v;
            e[i] = (float) std::sqrt (std::max (0.0, set.rmsSum * set.rmsScale));
        }
    }
    else
    {
        for (int i = 0; i < m; ++i)
            e[i] = (float) std::max (std::abs (y[2 * i]), std::abs (y[2 * i + 1]));
        set.peak.process (e, m);
    }

    const float thr = set.threshold;
    if (thr != 0.0f)
    {
        if (state.subtractiveGate)
            for (int i = 0; i < m; ++i)
                e[i] = std::max (0.0f, e[i] + thr);
        else
            for (int i = 0; i < m; ++i)
                if (e[i] < thr)
                    e[i] = 0.0f;
    }

    if (state.freeze == 0)
    {
        if (band.shaping)
        {
            const float J = band.shapingAmount, g = set.gain;
            for (int i = 0; i < m; ++i)
                e[i] = e[i] * (1.0f - J) * g + J * (4.0f / 32768.0f) * shapeLookup (e[i] * g);
        }
        runSmoother (set.smoother, set.smootherCount, e, m);
        if (m > 0)
            set.lastEnvelope = e[m - 1];
    }
    else
        std::fill (e, e + m, set.lastEnvelope);
}

int Engine::draftGather (const float* src, std::array<float, 2 * draftFrames>& fifo, int& fill, float* work, int n) noexcept
{
    const int j = std::min (draftFrames - fill, n);
    std::copy (src, src + 2 * j, fifo.data() + 2 * fill);
    fill += j;
    if (fill < draftFrames)
        return 0;
    const int whole = (n - j) / draftFrames * draftFrames;
    std::copy (fifo.begin(), fifo.end(), work);
    std::copy (src + 2 * j, src + 2 * (j + whole), work + 2 * draftFrames);
    const int rest = n - j - whole;
    std::copy (src + 2 * (j + whole), src + 2 * n, fifo.data());
    fill = rest;
    return draftFrames + whole;
}

void Engine::process (const float* in, const float* mod, const float* car, float* out, int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    n = std::min (n, maxBlock);
    if (silenceHold != never)
    {
        bool silent = true;
        for (int i = 0; i < 2 * n && silent; ++i)
            silent = std::abs (car[i]) <= 1e-6f && std::abs (mod[i]) <= 1e-6f;
        if (n < 1 || silent)
            silenceCountdown -= n;
        else
            silenceCountdown = silenceHold;
        if (silenceCountdown <= -n)
        {
            silenceCountdown = std::max (silenceCountdown, -n); // no overflow over long silences
            if (out != in)
                std::copy (in, in + 2 * std::max (0, n), out);
            jump = true;
            return;
        }
    }
    if (n < 1)
        return;

    int count = n;
    const float* carrier = car;
    const float* modulator = mod;
    if (draft)
    {
        count = draftGather (car, carFifo, carFill, workCar.data(), n);
        draftGather (mod, modFifo, modFill, workMod.data(), n);
        carrier = workCar.data();
        modulator = workMod.data();
    }

    float* a = acc.data();
    if (count > 0)
    {
        const bool haveU = unvoicedEnabled;
        if (haveU)
            unvoicedEnvelope (modulator, carrier, count);
        const float* u = unvoiced.data();

        const float* s = carrier;
        if (noiseGain != 0.0f)
        {
            float* nz = noiseBuf.data();
            noise (nz, count);
            filterPair (noiseHp, noiseHpCount, nz, count);
            if (haveU && state.toNoise)
                for (int i = 0; i < 2 * count; ++i)
                    nz[i] *= u[i];
            for (int i = 0; i < 2 * count; ++i)
                nz[i] += carrier[i];
            s = nz;
        }
        buildLevels (s, carLevels, carFilters, count);
        buildLevels (modulator, modLevels, modFilters, count);

        outWritten.fill (false);
        const int U = unison;
        for (auto& band : bands)
        {
            const int sh = band.shift, L = sh + 1, m = count >> sh;
            float* eL = envLeft.data();
            float* eR = envRight.data();
            for (int s2 = -U; s2 <= 0; ++s2)
            {
                auto& set = band.sets[(size_t) (s2 + 4)];
                runStages (set, modLevels[(size_t) L], modLevels[0], m);
                if (band.modMix != 0.0f)
                {
                    double* o = outLevels[(size_t) L].data();
                    const double* y = stageOut.data();
                    const double mm = band.modMix;
                    if (outWritten[(size_t) L])
                        for (int i = 0; i < 2 * m; ++i)
                            o[i] += mm * y[i];
                    else
                        for (int i = 0; i < 2 * m; ++i)
                            o[i] = mm * y[i];
                    outWritten[(size_t) L] = true;
                }
                envelope (band, set, m);
                const float* e = env.data();
                if (s2 == -U)
                    for (int i = 0; i < m; ++i)
                    {
                        eL[i] = e[i] * set.leftGain;
                        eR[i] = e[i] * set.rightGain;
                    }
                else
                    for (int i = 0; i < m; ++i)
                    {
                        eL[i] += e[i] * set.leftGain;
                        eR[i] += e[i] * set.rightGain;
                    }
            }
            if (band.offset != 0.0f)
            {
                const float off = band.offset;
                for (int i = 0; i < m; ++i)
                {
                    eL[i] += off;
                    eR[i] += off;
                }
                if (off < 0.0f)
                    for (int i = 0; i < m; ++i)
                    {
                        eL[i] = std::max (0.0f, eL[i]);
                        eR[i] = std::max (0.0f, eR[i]);
                    }
            }
            runStages (band.sets[5], carLevels[(size_t) L], carLevels[0], m);
            const double* y = stageOut.data();
            double* o = outLevels[(size_t) L].data();
            if (outWritten[(size_t) L])
                for (int i = 0; i < m; ++i)
                {
                    o[2 * i] += eL[i] * y[2 * i];
                    o[2 * i + 1] += eR[i] * y[2 * i + 1];
                }
            else
                for (int i = 0; i < m; ++i)
                {
                    o[2 * i] = eL[i] * y[2 * i];
                    o[2 * i + 1] = eR[i] * y[2 * i + 1];
                }
            outWritten[(size_t) L] = true;
        }

        // Dry carrier.
        if (carGain != 0.0f || carNow != 0.0f)
        {
            float* d = scratch.data();
            std::copy (carrier, carrier + 2 * count, d);
            filterPair (carLp, carLpCount, d, count);
            const auto r = nextRamp (carGain, carNow, count);
            applyRamp (a, d, count, r.start, r.step, false);
        }
        else
            std::fill (a, a + 2 * count, 0.0f);

        // Dry modulator.
        if (modGain != 0.0f || modNow != 0.0f)
        {
            float* d = scratch.data();
            std::copy (modulator, modulator + 2 * count, d);
            filterPair (modHp, modHpCount, d, count);
            if (haveU && state.toMod)
                for (int i = 0; i < 2 * count; ++i)
                    d[i] *= u[i];
            const auto r = nextRamp (modGain, modNow, count);
            applyRamp (a, d, count, r.start, r.step, true);
        }

        // Vocoded sum of the rate levels, from the slowest up.
        double* S = levelSum.data();
        const int top = levelCount;
        const int topFrames = count >> (top - 1);
        if (outWritten[(size_t) top])
            std::copy (outLevels[(size_t) top].data(), outLevels[(size_t) top].data() + 2 * topFrames, S);
        else
            std::fill (S, S + 2 * topFrames, 0.0);
        for (int L = top; L >= 2; --L)
        {
            const int frames = count >> (L - 1);
            outFilters[(size_t) L].upsample (S, levelUp.data(), frames);
            const int upFrames = 2 * frames;
            std::copy (levelUp.data(), levelUp.data() + 2 * upFrames, S);
            if (outWritten[(size_t) L - 1])
            {
                const double* lower = outLevels[(size_t) L - 1].data();
                for (int i = 0; i < 2 * upFrames; ++i)
                    S[i] += lower[i];
            }
        }
        float* v = scratch.data();
        for (int i = 0; i < 2 * count; ++i)
            v[i] = (float) S[i];
        const auto r = nextRamp (wetGain, wetNow, count);
        applyRamp (a, v, count, r.start, r.step, true);

        jump = false;
    }

    if (! draft)
    {
        std::copy (a, a + 2 * n, out);
        return;
    }
    const int k = std::min (outFill, n);
    std::copy (outFifo.data(), outFifo.data() + 2 * k, out);
    std::copy (outFifo.data() + 2 * k, outFifo.data() + 2 * outFill, outFifo.data());
    outFill -= k;
    const int fromAcc = std::min (n - k, count);
    std::copy (a, a + 2 * fromAcc, out + 2 * k);
    const int restAcc = count - fromAcc;
    std::copy (a + 2 * fromAcc, a + 2 * count, outFifo.data() + 2 * outFill);
    outFill += restAcc;
}
} // namespace kelv::ravizad
