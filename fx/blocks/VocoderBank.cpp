#include "fx/blocks/VocoderBank.h"

#include "fx/dsp/ClassicMath.h"
#include "fx/dsp/DrGain.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::ravizad
{
namespace
{
constexpr std::int32_t mins[12] = { 0, 0, 0, 0, -1200, 5, 10, 10, 0, 0, 0, 0 };
constexpr std::int32_t maxs[12] = { 65536, 65536, 128, 1, 1200, 200, 1000, 1000, 1, 160, 160, 160 };
constexpr std::int32_t defaults[12] = { 0, 65536, 64, 0, 0, 50, 20, 100, 0, 0, 0, 128 };

void put32 (std::vector<std::uint8_t>& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (std::uint8_t) ((v >> (8 * i)) & 0xFF);
}
} // namespace

std::int32_t paramMin (int i) noexcept { return i >= 0 && i < 12 ? mins[i] : 0; }
std::int32_t paramMax (int i) noexcept { return i >= 0 && i < 12 ? maxs[i] : 0; }
std::int32_t paramDefault (int i) noexcept { return i >= 0 && i < 12 ? defaults[i] : 0; }

std::int32_t paramValue (float x, int i, std::int32_t current) noexcept
{
    const std::int32_t lo = paramMin (i), hi = paramMax (i);
    const float c = x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;
    const auto n = (std::int32_t) (lo + std::lround ((double) (hi - lo) * c));
    return n == std::clamp (current, lo, hi) ? current : n;
}

bool isValidBandCount (std::uint32_t n) noexcept { return n == 4 || n == 8 || n == 16 || n == 32 || n == 64 || n == 128; }

std::optional<VocoderBandState> parseBandState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 17 || drbytes::i32 (st, 0) <= 1)
        return std::nullopt;
    VocoderBandState s;
    s.bands = drbytes::u32 (st, 4);
    if (! isValidBandCount (s.bands) || st.size() < 4 * (size_t) s.bands + 65)
        return std::nullopt;
    s.order = std::clamp (drbytes::i32 (st, 8), 1, 3);
    s.listen = std::clamp (drbytes::i32 (st, 12), 0, 2);
    s.swap = drbytes::u8 (st, 16) != 0;
    for (size_t i = 0; i < s.bands; ++i)
    {
        const float v = drbytes::f32 (st, 17 + 4 * i);
        s.levels[i] = std::isfinite (v) ? v : 1.0f;
    }
    for (size_t i = 0; i < 12; ++i)
        s.params[i] = drbytes::i32 (st, 17 + 4 * (size_t) s.bands + 4 * i);
    return s;
}

std::vector<std::uint8_t> writeBandState (const VocoderBandState& s)
{
    const std::uint32_t bands = isValidBandCount (s.bands) ? s.bands : 16;
    std::vector<std::uint8_t> b (17 + 4 * (size_t) bands + 48, 0);
    put32 (b, 0, 2);
    put32 (b, 4, bands);
    put32 (b, 8, (std::uint32_t) s.order);
    put32 (b, 12, (std::uint32_t) s.listen);
    b[16] = s.swap ? 1 : 0;
    for (size_t i = 0; i < bands; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &s.levels[i], 4);
        put32 (b, 17 + 4 * i, bits);
    }
    for (size_t i = 0; i < 12; ++i)
        put32 (b, 17 + 4 * (size_t) bands + 4 * i, (std::uint32_t) s.params[i]);
    return b;
}

VocoderBandState withParams (const VocoderBandState& stored, const float* p) noexcept
{
    VocoderBandState c;
    const long k = std::lround (5.0 * p[0]);
    c.bands = k < 0 ? 4u : 4u << std::min ((int) k, 5);
    c.order = std::clamp ((int) std::lround (2.0 * p[1]) + 1, 1, 3);
    c.listen = std::clamp ((int) std::lround (2.0 * p[2]), 0, 2);
    c.swap = p[3] > 0.5f;
    for (int i = 0; i < 12; ++i)
        c.params[(size_t) i] = paramValue (p[4 + i], i, stored.params[(size_t) i]);
    if (stored.bands == c.bands)
        c.levels = stored.levels;
    return c;
}

float frequencyFromParam (std::int32_t v) noexcept
{
    return (float) (10.0 + 159.9 * (dsp::exp (dsp::log (101.0) * v / 65536.0) - 1.0));
}

float levelFromParam (std::int32_t v) noexcept { return dsp::drGain ((float) v / 128.0f); }
} // namespace kelv::ravizad

namespace kelv
{
namespace
{
constexpr std::int64_t wideMin[12] = { 0, 0, 0, INT32_MIN, -120000, 1, 1, 1, INT32_MIN, -1280, -1280, -1280 };
constexpr std::int64_t wideMax[12] = { 262144, 262144, 512, INT32_MAX, 120000, 2000, 1000000, 1000000, INT32_MAX, 1280, 1280, 1280 };

void clearStages (VocoderBank::Record& r) noexcept
{
    for (int k = 0; k < VocoderBank::maxOrder; ++k)
        r.x1[k] = r.x2[k] = r.y1[k] = r.y2[k] = 0.0;
}
} // namespace

void VocoderBank::prepare (double sampleRate) noexcept
{
    rate = std::max (1, (int) std::lround (sampleRate));
    w0 = 6.283185307179586 / rate;
    update();
}

void VocoderBank::apply (const VocoderBandState& next) noexcept
{
    const auto previousBands = applied.bands;
    const auto previousOrder = applied.order;
    applied = next;
    if (! ravizad::isValidBandCount (applied.bands))
        applied.bands = 16;
    applied.order = std::clamp (applied.order, 1, maxOrder);
    applied.listen = std::clamp (applied.listen, 0, 2);
    for (int i = 0; i < 12; ++i)
        applied.params[(size_t) i] = (std::int32_t) std::clamp ((std::int64_t) applied.params[(size_t) i], wideMin[i], wideMax[i]);
    if (applied.bands != previousBands || applied.order != previousOrder)
        reset();
    update();
}

void VocoderBank::reset() noexcept
{
    for (int i = 0; i < maxBands; ++i)
    {
        clearStages (analysis[i]);
        clearStages (synthesis[i]);
        analysis[i].envelope = synthesis[i].envelope = 0.0f;
    }
}

void VocoderBank::designBandpass (Record& r, float frequency, float widthOctaves) noexcept
{
    r.centre = frequency;
    r.width = widthOctaves;
    double sn = 0.0, cs = 0.0;
    const double x = frequency * w0;
    dsp::sincos (x, &sn, &cs);
    const double alpha = sn * dsp::sinh (0.34657359027997264 * widthOctaves * x / sn);
    r.b0 = alpha / (1.0 + alpha);
    r.b1 = 0.0;
    r.b2 = -alpha / (1.0 + alpha);
    r.a1 = -2.0 * cs / (1.0 + alpha);
    r.a2 = (1.0 - alpha) / (1.0 + alpha);
}

void VocoderBank::designBands (bool synthesisBank) noexcept
{
    const int N = (int) applied.bands;
    const auto& p = applied.params;
    float cents[maxBands + 1];
    for (int e = 0; e <= N; ++e)
    {
        const float f = fMin + (fMax - fMin) * (float) ((dsp::pow (scale + 1.0, (double) e / N) - 1.0) / scale);
        cents[e] = (float) (1200.0 * dsp::log (f / 440.0) / dsp::log (2.0) + 5700.0 + (synthesisBank ? p[4] : 0));
    }
    for (int j = 0; j < N; ++j)
    {
        const int index = synthesisBank && p[3] > 0 ? N - 1 - j : j;
        auto& r = synthesisBank ? synthesis[index] : analysis[index];
        const float u = (float) (440.0 * dsp::pow (2.0, ((cents[j] + cents[j + 1]) / 2.0 - 5700.0) / 1200.0));
        r.active = u >= 10.0f && u < upperLimit && (synthesisBank || synthesis[index].active);
        if (! r.active)
        {
            r.off = true;
            r.envelope = r.gain = 0.0f;
            clearStages (analysis[index]);
            clearStages (synthesis[index]);
            continue;
        }
        designBandpass (r, u, (cents[j + 1] - cents[j]) * widthFactor);
        r.gain = bandGain * (synthesisBank ? 1.0f : applied.levels[(size_t) index]);
    }
}

void VocoderBank::update() noexcept
{
    const auto& p = applied.params;
    if (applied.listen == 0)
    {
        modLevel = 1.0f;
        carLevel = wet = 0.0f;
    }
    else if (applied.listen == 1)
    {
        carLevel = 1.0f;
        modLevel = wet = 0.0f;
    }
    else
    {
        modLevel = ravizad::levelFromParam (p[9]);
        carLevel = ravizad::levelFromParam (p[10]);
        wet = ravizad::levelFromParam (p[11]);
    }
    fMin = ravizad::frequencyFromParam (p[0]);
    fMax = ravizad::frequencyFromParam (p[1]);
    if (fMax < fMin)
        fMin = fMax - 1.0f;
    scale = (float) (std::llrint (dsp::pow (10000.0, p[2] / 128.0) - 1.0) + 1);
    upperLimit = (float) (rate * 20000.0 / 44100.0);
    widthFactor = (float) (applied.order * (double) p[5] / 120000.0);
    bandGain = (float) (1500.0 * wet / p[5]);
    designBands (true);
    designBands (false);
    attack = (float) dsp::exp (dsp::log (0.01) / ((double) p[6] * rate * 0.001));
    release = (float) dsp::exp (dsp::log (0.01) / ((double) p[7] * rate * 0.001));
}

void VocoderBank::runStages (Record& r, const float* in, float* out, int n) noexcept
{
    for (int k = 0; k < applied.order; ++k)
    {
        const float* source = k == 0 ? in : out;
        double x1 = r.x1[k], x2 = r.x2[k], y1 = r.y1[k], y2 = r.y2[k];
        for (int i = 0; i < n; ++i)
        {
            const double x = source[i];
            const double y = r.b0 * x + r.b1 * x1 + r.b2 * x2 - r.a1 * y1 - r.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[i] = (float) y;
        }
        for (double* v : { &x1, &x2, &y1, &y2 })
            if (std::abs (*v) < 0x1p-24)
                *v = 0.0;
        r.x1[k] = x1;
        r.x2[k] = x2;
        r.y1[k] = y1;
        r.y2[k] = y2;
    }
}

void VocoderBank::processBlock (const float* mod, const float* car, float* out, int n) noexcept
{
    n = std::min (n, pieceSize);
    std::fill (accumulator, accumulator + n, 0.0f);
    const bool hold = applied.params[8] != 0;
    for (int k = 0; k < (int) applied.bands; ++k)
    {
        auto& a = analysis[k];
        auto& s = synthesis[k];
        if (a.off && ! (a.gain > 0.0f))
            continue;
        if (hold)
        {
            if (a.off)
                continue;
            runStages (s, car, carrierOut, n);
            for (int i = 0; i < n; ++i)
                accumulator[i] += carrierOut[i] * a.envelope;
            continue;
        }
        runStages (a, mod, bandOut, n);
        bandOut[n] = 0.0f;
        long double t = a.envelope;
        const long double g = a.gain, up = attack, down = release;
        bool allSilent = true;
        for (int i = 0; i < n; ++i)
        {
            const long double v = g * std::abs ((long double) bandOut[i]);
            t = v + (t - v) * (t < v ? up : down);
            bandOut[i] = (float) t;
            if (bandOut[i + 1] == 0.0f && ! std::signbit (bandOut[i + 1]) && (float) t < 0x1p-24f)
            {
                bandOut[i] = bandOut[i + 1] = 0.0f;
                t = 0.0L;
            }
            else
                allSilent = false;
        }
        a.envelope = (float) t;
        a.off = allSilent;
        if (allSilent)
            continue;
        runStages (s, car, carrierOut, n);
        for (int i = 0; i < n; ++i)
            accumulator[i] += carrierOut[i] * bandOut[i];
    }
    for (int i = 0; i < n; ++i)
        out[i] = accumulator[i] + mod[i] * modLevel + car[i] * carLevel;
}

void VocoderBank::processMono (const float* mod, const float* car, float* out, int frames) noexcept
{
    for (int start = 0; start < frames; start += pieceSize)
        processBlock (mod + start, car + start, out + start, std::min (pieceSize, frames - start));
}

void VocoderBank::processLeftRight (float* left, float* right, int frames) noexcept
{
    for (int start = 0; start < frames; start += pieceSize)
    {
        const int m = std::min (pieceSize, frames - start);
        std::copy (left + start, left + start + m, inputA);
        std::copy (right + start, right + start + m, inputB);
        const float* mod = applied.swap ? inputB : inputA;
        const float* car = applied.swap ? inputA : inputB;
        processBlock (mod, car, left + start, m);
        std::copy (left + start, left + start + m, right + start);
    }
}
} // namespace kelv
