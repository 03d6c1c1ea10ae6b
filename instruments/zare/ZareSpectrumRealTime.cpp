// Audio thread: the voices' seeded spectra, their decay and release, and the inverse transform
// that turns a spectrum into the next wavetable.
#include "instruments/zare/ZareEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr float tiny24 = 5.9604644775390625e-08f;
constexpr double ln100 = 4.605170185988092;

float flushed (float v) noexcept { return std::abs (v) < tiny24 ? 0.0f : v; }

double pairwiseSquares (const float* v, int n) noexcept
{
    if (n <= 16)
    {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += (double) v[i] * v[i];
        return s;
    }
    const int half = n / 2;
    return pairwiseSquares (v, half) + pairwiseSquares (v + half, n - half);
}
} // namespace

namespace zare
{
void fftPassPlain (double* re, double* im, int n, int len, const double* twiddleCos, const double* twiddleSin, int tableSize) noexcept
{
    const int half = len / 2, stride = tableSize / len;
    for (int start = 0; start < n; start += len)
        for (int j = 0; j < half; ++j)
        {
            const double wr = twiddleCos[j * stride], wi = twiddleSin[j * stride];
            const int a = start + j, b = a + half;
            const double xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
            re[b] = re[a] - xr;
            im[b] = im[a] - xi;
            re[a] += xr;
            im[a] += xi;
        }
}
} // namespace zare

void ZareEngine::harmonicRandoms (ZareVoice& v, std::int64_t seed, float* out) noexcept
{
    const int N = p.harmonicCount;
    const auto s = (std::uint32_t) seed;
    std::uint32_t a = s, b = s * 69069u + 1013904243u, c = s * 475559465u + 924302730u, borrow = 0xFFFFFFFFu, L = 1131199209u;
    float* raw = scratchB.data(); // the unrotated pattern
    for (int i = 0; i < N; ++i)
    {
        std::uint32_t d = b - c + borrow;
        if ((std::int32_t) d < 0)
        {
            borrow = 0xFFFFFFFFu;
            d -= 18u;
        }
        else
            borrow = 0u;
        c = b;
        b = a;
        a = d;
        L = L * 69069u + 1013904243u;
        raw[i] = (float) (std::int32_t) (d + L) * 2.3283064e-10f + 0.5f;
    }
    const int r = v.harmonicRotation;
    for (int i = 0; i < N; ++i)
        out[i] = r > 0 ? raw[(N - r + i) % N] : raw[i];
    const double shape = v.fullnessShape;
    if (shape > 0.0)
    {
        const float lg = (float) std::log (1.0 + shape);
        for (int i = 0; i < N; ++i)
            out[i] = std::exp (out[i] * lg) - 1.0f;
    }
    else if (shape < 0.0)
    {
        const float base = (float) (1.0 - shape), lg = (float) std::log (1.0 - shape);
        for (int i = 0; i < N; ++i)
            out[i] = base - std::exp ((1.0f - out[i]) * lg);
    }
}

void ZareEngine::buildSpectrum (ZareVoice& v, bool release, double preDecay, double decaySamples) noexcept
{
    const int N = p.harmonicCount;
    const double U = p.tableUpdateSamples;
    const double base = p.internalRate * 0.025 / U;
    double D = decaySamples / U - base;
    v.staticSpectrum = decaySamples < 0.0 ? 1 : 0;
    if (decaySamples >= 0.0 && v.twoSpectra)
        v.sustainCoefficient = D > 0.0 ? 1.0 - std::exp (-ln100 / D) : 1.0;
    D = std::max (D, 0.0);
    float* random = v.randoms.data();
    const auto curveAt = [] (const std::vector<float>& t, int j) -> float {
        if (t.empty())
            return 0.0f;
        return t[(size_t) std::clamp (j, 0, (int) t.size() - 1)];
    };

    if (release)
    {
        for (int i = 0; i < N; ++i)
            v.decay[(size_t) i] = flushed (std::exp (-4.6051702f / (float) (curveAt (p.releaseCurve, i - v.harmonicShift) * random[i] * D + base)));
        if (v.twoSpectra)
        {
            v.twoSpectra = false;
            v.firstHarmonic = 0;
            v.lastHarmonic = v.bandLimit;
        }
        return;
    }

    const double n = v.fullnessShape != 0.0 ? (double) (float) (1.0 / std::abs (v.fullnessShape)) : 1.0;
    const double m = v.morph;
    float* second = scratchC.data();
    if (m != 0.0)
    {
        harmonicRandoms (v, v.seed2, second);
        const float k = (float) (n * m);
        for (int i = 0; i < N; ++i)
            random[i] = second[i] * k;
    }
    if (m < 1.0)
    {
        if (v.seed1 < 0)
        {
            const float add = (float) (1.0 - m);
            for (int i = 0; i < N; ++i)
                random[i] = m == 0.0 ? add : random[i] + add;
        }
        else
        {
            harmonicRandoms (v, v.seed1, second);
            const float k = (float) (n * (1.0 - m));
            for (int i = 0; i < N; ++i)
                random[i] = m == 0.0 ? second[i] * k : random[i] + second[i] * k;
        }
    }
    if (v.seed1 >= 0 || m != 0.0)
        for (int i = 0; i < N; ++i)
            random[i] = std::max (random[i], 0.0f);
    if (p.harmonicWeightsOn)
        for (int i = 0; i < N; ++i)
        {
            const float w = curveAt (p.harmonicWeights, i);
            random[i] = random[i] * w + 1.0f - w;
        }

    float* amp = scratchA.data();
    const double pd = std::max (0.001, preDecay);
    for (int i = 0; i < N; ++i)
        amp[i] = std::exp (-4.6051702f / (float) (random[i] * (1.0 / pd) + 0.001));

    for (int i = 0; i < N; ++i)
        v.decay[(size_t) i] = (! v.twoSpectra && v.staticSpectrum == 0)
                                  ? flushed (std::exp (-4.6051702f / (float) (curveAt (p.decayCurve, i - v.harmonicShift) * random[i] * D + base)))
                                  : 1.0f;

    const double rms = std::sqrt (pairwiseSquares (amp, N) / std::max (1, N));
    if (rms > 0.0)
    {
        const float k = (float) (p.spectrumLevel / rms);
        for (int i = 0; i < N; ++i)
            amp[i] *= k;
    }

    v.bandLimit = (int) std::clamp (std::floor (N * std::ldexp (1.0, p.zeroPadBits) * 0.907029478 / std::max (v.phaseIncrement, 1e-12)), 0.0, (double) N);
    int first, last;
    if (v.harmonicShift == 0)
    {
        first = std::clamp (p.firstHarmonic, 0, N);
        last = std::min (p.lastHarmonic, v.bandLimit);
    }
    else
    {
        first = 0;
        last = v.bandLimit;
    }
    if (v.twoSpectra)
    {
        first = 0;
        last = v.bandLimit;
    }
    std::fill (v.real.begin(), v.real.end(), 0.0f);
    std::fill (v.imag.begin(), v.imag.end(), 0.0f);
    const auto fill = [&] (const std::vector<float>& curve, std::vector<float>& re, std::vector<float>& im) {
        for (int h = first; h < last; ++h)
        {
            const int j = h - v.harmonicShift;
            const float a = j < 0 ? 0.0f : amp[h] * curveAt (curve, j);
            re[(size_t) h] = flushed (p.phaseCos[(size_t) h] * a);
            im[(size_t) h] = flushed (a * p.phaseSin[(size_t) h]);
        }
    };
    fill (p.amplitudeCurve, v.real, v.imag);
    if (v.twoSpectra)
    {
        std::fill (v.sustainReal.begin(), v.sustainReal.end(), 0.0f);
        std::fill (v.sustainImag.begin(), v.sustainImag.end(), 0.0f);
        fill (p.decayCurve, v.sustainReal, v.sustainImag);
    }
    v.firstHarmonic = first;
    v.lastHarmonic = std::max (first, last);
}

void ZareEngine::inverseTransform (float* table) noexcept
{
    // The half spectrum (harmonic h in bin h + 1) folded into fftSize complex values, one inverse
    // complex transform, and the real signal read out of its even and odd halves.
    const int N = p.fftSize;
    const int H = p.harmonicCount;
    double* re = fftWork.data();
    double* im = fftWork.data() + N;
    const auto binOf = [&] (int k, double& xr, double& xi) {
        const int h = k - 1;
        if (h < 0 || h >= H)
            xr = xi = 0.0;
        else
        {
            xr = scratchA[(size_t) h];
            xi = scratchB[(size_t) h];
        }
    };
    // Only bins near either end hold harmonics: the middle of the folded spectrum stays zero.
    std::fill (re, re + N, 0.0);
    std::fill (im, im + N, 0.0);
    const int lowEnd = std::min (N, H + 2), highStart = std::max (lowEnd, N - H - 1);
    for (int k = 0; k < N; k = (k + 1 == lowEnd ? highStart : k + 1))
    {
        double ar, ai, br, bi;
        binOf (k, ar, ai);
        binOf (N - k, br, bi);
        if (k == 0)
            binOf (N, br, bi);
        // Even part X[k] + conj X[N - k]; odd part (X[k] - conj X[N - k]) turned by e^(i 2 pi k / T).
        const double er = ar + br, ei = ai - bi;
        const double dr = ar - br, di = ai + bi;
        const double c = p.twiddleCos[(size_t) k], s = p.twiddleSin[(size_t) k];
        const double tr = dr * c - di * s, ti = dr * s + di * c;
        const int at = p.bitReverse[(size_t) k];
        re[at] = er - ti;
        im[at] = ei + tr;
    }
    if (wide)
        zare::fftPassesWide (re, im, N, p.wideTwiddleCos.data(), p.wideTwiddleSin.data(), p.twiddleCos.data(), p.twiddleSin.data(), p.tableSize);
    else
        for (int len = 2; len <= N; len *= 2)
            zare::fftPassPlain (re, im, N, len, p.twiddleCos.data(), p.twiddleSin.data(), p.tableSize);
    for (int k = 0; k < N; ++k)
    {
        table[2 * k] = (float) re[k];
        table[2 * k + 1] = (float) im[k];
    }
}

void ZareEngine::renderTable (ZareVoice& v) noexcept
{
    if (v.staticSpectrum == -1)
        return;
    std::swap (v.newest, v.previous);
    const int H = p.harmonicCount;
    std::copy (v.real.begin(), v.real.begin() + H, scratchA.begin());
    std::copy (v.imag.begin(), v.imag.begin() + H, scratchB.begin());
    inverseTransform (v.newest);
    std::copy (v.newest, v.newest + 64, v.newest + p.tableSize);
    if (v.staticSpectrum != 0)
        return;
    if (v.twoSpectra)
    {
        const float c = (float) v.sustainCoefficient;
        for (int h = v.firstHarmonic; h < v.lastHarmonic; ++h)
        {
            v.real[(size_t) h] += (v.sustainReal[(size_t) h] - v.real[(size_t) h]) * c;
            v.imag[(size_t) h] += (v.sustainImag[(size_t) h] - v.imag[(size_t) h]) * c;
        }
    }
    else
        for (int h = v.firstHarmonic; h < v.lastHarmonic; ++h)
        {
            v.real[(size_t) h] = flushed (v.real[(size_t) h] * v.decay[(size_t) h]);
            v.imag[(size_t) h] = flushed (v.imag[(size_t) h] * v.decay[(size_t) h]);
        }
}

void ZareEngine::startVoice (ZareVoice& v) noexcept
{
    v.started = true;
    buildSpectrum (v, false, v.preDecay, v.decaySamples);
    renderTable (v);
    renderTable (v);
    int b = 0;
    if (p.tableSize >= 2)
    {
        float smallest = v.newest[0] * v.newest[0];
        for (int i = 1; i < p.tableSize; ++i)
            if (v.newest[i] * v.newest[i] < smallest)
            {
                smallest = v.newest[i] * v.newest[i];
                b = i;
            }
    }
    for (int i = 0; i < v.unisonCount; ++i)
        v.unison[i].phase = std::fmod (v.unison[i].startFraction * p.tableSize + b + p.tableSize, (double) p.tableSize);
    restartCrossfade (v);
    if (v.staticSpectrum == 1)
        v.staticSpectrum = -1;
}

void ZareEngine::startRelease (ZareVoice& v, double releaseVelocity) noexcept
{
    if (v.releaseDone)
        return;
    v.releaseDone = true;
    const auto& r = p.runtime[8];
    const bool bipolar = r.bipolar != 0;
    const double kv = r.keyCurve.valueAt (v.keyPosition / 120.0), vv = r.velocityCurve.valueAt (std::clamp (releaseVelocity, 0.0, 1.0));
    double h = (double) (float) (bipolar ? kv + vv : kv * vv);
    h = bipolar ? h + r.modXTable[(size_t) v.indexX] + r.modYTable[(size_t) v.indexY] : h * r.modXTable[(size_t) v.indexX] * r.modYTable[(size_t) v.indexY];
    const float L = (float) ((double) (float) ((double) (float) (std::pow (21.0, p.releaseTime) - 1.0) * 997.5 * h + 50.0) * 0.001 * p.internalRate);
    if (! v.started)
        startVoice (v);
    buildSpectrum (v, true, 0.0, L);
    v.staticSpectrum = 0;
    if (v.samplesRendered > 0)
    {
        const float t = (float) v.sinceUpdate / (float) p.tableUpdateSamples;
        for (int i = 0; i < p.tableSize; ++i)
            v.newest[i] = v.previous[i] * (1.0f - t) + v.newest[i] * t;
        std::copy (v.newest, v.newest + 64, v.newest + p.tableSize);
        renderTable (v);
        v.nextUpdate = v.samplesRendered + p.tableUpdateSamples;
        v.sinceUpdate = 0;
        restartCrossfade (v);
    }
}
} // namespace kelv
