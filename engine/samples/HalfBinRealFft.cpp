#include "engine/samples/HalfBinRealFft.h"

#include <cmath>

namespace kelv
{
namespace
{
std::complex<float> unit (double angle)
{
    const auto a = (float) angle;
    return { std::cos (a), std::sin (a) };
}
} // namespace

void Pow2Fft::resize (int points)
{
    size = points;
    twiddles.resize ((size_t) std::max (1, 3 * points / 4));
    for (size_t t = 0; t < twiddles.size(); ++t)
        twiddles[t] = unit ((-2.0 * M_PI * (double) t) / points);
    scratchRe.assign ((size_t) points, 0.0f);
    scratchIm.assign ((size_t) points, 0.0f);
}

template <bool Inverse>
void Pow2Fft::radix4 (int a, int s, const float* srcRe, const float* srcIm, float* dstRe, float* dstIm) const noexcept
{
    const int q = a / 4;
    const int d = size / a;
    for (int k = 0; k < q; ++k)
    {
        auto w1 = twiddles[(size_t) (k * d)], w2 = twiddles[(size_t) (2 * k * d)], w3 = twiddles[(size_t) (3 * k * d)];
        if constexpr (Inverse)
        {
            w1 = std::conj (w1);
            w2 = std::conj (w2);
            w3 = std::conj (w3);
        }
        const int b0 = 4 * k * s, b1 = (4 * k + 1) * s, b2 = (4 * k + 2) * s, b3 = (4 * k + 3) * s;
        for (int i = 0; i < s; ++i)
        {
            const float y0r = srcRe[b0 + i], y0i = srcIm[b0 + i];
            const float x1r = srcRe[b1 + i], x1i = srcIm[b1 + i];
            const float x2r = srcRe[b2 + i], x2i = srcIm[b2 + i];
            const float x3r = srcRe[b3 + i], x3i = srcIm[b3 + i];
            const float y1r = w1.real() * x1r - w1.imag() * x1i, y1i = w1.real() * x1i + w1.imag() * x1r;
            const float y2r = w2.real() * x2r - w2.imag() * x2i, y2i = w2.real() * x2i + w2.imag() * x2r;
            const float y3r = w3.real() * x3r - w3.imag() * x3i, y3i = w3.real() * x3i + w3.imag() * x3r;
            const float s02r = y0r + y2r, s02i = y0i + y2i, d02r = y0r - y2r, d02i = y0i - y2i;
            const float s13r = y1r + y3r, s13i = y1i + y3i, d13r = y1r - y3r, d13i = y1i - y3i;
            dstRe[k * s + i] = s02r + s13r;
            dstIm[k * s + i] = s02i + s13i;
            dstRe[(k + 2 * q) * s + i] = s02r - s13r;
            dstIm[(k + 2 * q) * s + i] = s02i - s13i;
            // -j (d13) = (d13i, -d13r); +j (d13) = (-d13i, d13r)
            if constexpr (! Inverse)
            {
                dstRe[(k + q) * s + i] = d02r + d13i;
                dstIm[(k + q) * s + i] = d02i - d13r;
                dstRe[(k + 3 * q) * s + i] = d02r - d13i;
                dstIm[(k + 3 * q) * s + i] = d02i + d13r;
            }
            else
            {
                dstRe[(k + q) * s + i] = d02r - d13i;
                dstIm[(k + q) * s + i] = d02i + d13r;
                dstRe[(k + 3 * q) * s + i] = d02r + d13i;
                dstIm[(k + 3 * q) * s + i] = d02i - d13r;
            }
        }
    }
}

template <bool Inverse>
void Pow2Fft::run (int a, int s, const float* inRe, const float* inIm, float* outRe, float* outIm, float* tmpRe, float* tmpIm) const noexcept
{
    if (a >= 8)
    {
        run<Inverse> (a / 4, 4 * s, inRe, inIm, tmpRe, tmpIm, outRe, outIm);
        radix4<Inverse> (a, s, tmpRe, tmpIm, outRe, outIm);
    }
    else if (a == 4)
    {
        radix4<Inverse> (a, s, inRe, inIm, outRe, outIm);
    }
    else if (a == 2)
    {
        for (int i = 0; i < s; ++i)
        {
            const float ar = inRe[i], ai = inIm[i], br = inRe[i + s], bi = inIm[i + s];
            outRe[i] = ar + br;
            outIm[i] = ai + bi;
            outRe[i + s] = ar - br;
            outIm[i + s] = ai - bi;
        }
    }
    else
    {
        for (int i = 0; i < s * a; ++i)
        {
            outRe[i] = inRe[i];
            outIm[i] = inIm[i];
        }
    }
}

void Pow2Fft::forward (int a, int s, const float* inRe, const float* inIm, float* outRe, float* outIm, float* tmpRe, float* tmpIm) const noexcept
{
    run<false> (a, s, inRe, inIm, outRe, outIm, tmpRe, tmpIm);
}

void Pow2Fft::inverse (int a, int s, const float* inRe, const float* inIm, float* outRe, float* outIm, float* tmpRe, float* tmpIm) const noexcept
{
    run<true> (a, s, inRe, inIm, outRe, outIm, tmpRe, tmpIm);
}

void SplitFft::resize (int m)
{
    points = m;
    steps.clear();
    rowTwiddlesRe.clear();
    rowTwiddlesIm.clear();
    if (m <= 0)
    {
        powerPart = 0;
        oddPart = 1;
        return;
    }
    int p = 1, q = m;
    while (q % 2 == 0)
    {
        p *= 2;
        q /= 2;
    }
    powerPart = p;
    oddPart = q;
    pow2.resize (p);
    rowsRe.assign ((size_t) m, 0.0f);
    rowsIm.assign ((size_t) m, 0.0f);
    for (int r = 1; r < q; ++r)
        for (int i = 0; i < p; ++i)
        {
            const auto w = unit (((-2.0 * M_PI * i) / p) * r / q);
            rowTwiddlesRe.push_back (w.real());
            rowTwiddlesIm.push_back (w.imag());
        }
    if (q == 1)
        steps.push_back ({ StepKind::whole, 0 });
    else
    {
        steps.push_back ({ q == 3 ? StepKind::split3 : StepKind::split5, 0 });
        steps.push_back ({ StepKind::firstRow, 0 });
        for (int r = 1; r < q; ++r)
            steps.push_back ({ StepKind::row, (uint64_t) (r * p) });
        steps.push_back ({ StepKind::twiddle, 0 });
        steps.push_back ({ q == 3 ? StepKind::combine3 : StepKind::combine5, 0 });
    }
}

template <bool Inverse>
void SplitFft::step (const Step& st, const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept
{
    const int p = powerPart;
    auto transform = [&] (const float* re, const float* im, float* oRe, float* oIm)
    {
        if constexpr (Inverse)
            pow2.inverse (p, 1, re, im, oRe, oIm, pow2.scratchRe.data(), pow2.scratchIm.data());
        else
            pow2.forward (p, 1, re, im, oRe, oIm, pow2.scratchRe.data(), pow2.scratchIm.data());
    };
    switch (st.kind)
    {
        case StepKind::whole:
            transform (inRe, inIm, outRe, outIm);
            break;
        case StepKind::split3:
        case StepKind::split5:
        {
            const int l = st.kind == StepKind::split3 ? 3 : 5;
            for (int r = 0; r < l; ++r)
                for (int w = 0; w < p; ++w)
                {
                    rowsRe[(size_t) (r * p + w)] = inRe[l * w + r];
                    rowsIm[(size_t) (r * p + w)] = inIm[l * w + r];
                }
            break;
        }
        case StepKind::firstRow:
            transform (rowsRe.data(), rowsIm.data(), outRe, outIm);
            break;
        case StepKind::row:
        {
            const auto v = (size_t) st.value;
            transform (rowsRe.data() + v, rowsIm.data() + v, outRe + v, outIm + v);
            break;
        }
        case StepKind::twiddle:
        {
            const size_t count = rowTwiddlesRe.size();
            for (size_t t = 0; t < count; ++t)
            {
                const float wr = rowTwiddlesRe[t];
                const float wi = Inverse ? -rowTwiddlesIm[t] : rowTwiddlesIm[t];
                const float xr = outRe[(size_t) p + t], xi = outIm[(size_t) p + t];
                outRe[(size_t) p + t] = xr * wr - xi * wi;
                outIm[(size_t) p + t] = xr * wi + xi * wr;
            }
            break;
        }
        case StepKind::combine3:
        {
            const float sj = Inverse ? -0.8660254f : 0.8660254f;
            for (int w = 0; w < p; ++w)
            {
                const float y0r = outRe[w], y0i = outIm[w];
                const float y1r = outRe[w + p], y1i = outIm[w + p];
                const float y2r = outRe[w + 2 * p], y2i = outIm[w + 2 * p];
                const float mr = y0r - 0.5f * (y1r + y2r), mi = y0i - 0.5f * (y1i + y2i);
                const float dr = y1r - y2r, di = y1i - y2i;
                outRe[w] = y0r + y1r + y2r;
                outIm[w] = y0i + y1i + y2i;
                // X1 = m - j sj d, X2 = m + j sj d; -j d = (di, -dr)
                outRe[w + p] = mr + sj * di;
                outIm[w + p] = mi - sj * dr;
                outRe[w + 2 * p] = mr - sj * di;
                outIm[w + 2 * p] = mi + sj * dr;
            }
            break;
        }
        case StepKind::combine5:
        {
            const float c1 = 0.309017f, c2 = -0.809017f;
            const float s1 = Inverse ? -0.95105654f : 0.95105654f;
            const float s2 = Inverse ? -0.58778524f : 0.58778524f;
            for (int w = 0; w < p; ++w)
            {
                const float y0r = outRe[w], y0i = outIm[w];
                const float y1r = outRe[w + p], y1i = outIm[w + p];
                const float y2r = outRe[w + 2 * p], y2i = outIm[w + 2 * p];
                const float y3r = outRe[w + 3 * p], y3i = outIm[w + 3 * p];
                const float y4r = outRe[w + 4 * p], y4i = outIm[w + 4 * p];
                const float a1r = y1r + y4r, a1i = y1i + y4i, b1r = y1r - y4r, b1i = y1i - y4i;
                const float a2r = y2r + y3r, a2i = y2i + y3i, b2r = y2r - y3r, b2i = y2i - y3i;
                const float m1r = y0r + c1 * a1r + c2 * a2r, m1i = y0i + c1 * a1i + c2 * a2i;
                const float m2r = y0r + c2 * a1r + c1 * a2r, m2i = y0i + c2 * a1i + c1 * a2i;
                const float t1r = s1 * b1r + s2 * b2r, t1i = s1 * b1i + s2 * b2i;
                const float t2r = s2 * b1r - s1 * b2r, t2i = s2 * b1i - s1 * b2i;
                outRe[w] = y0r + a1r + a2r;
                outIm[w] = y0i + a1i + a2i;
                // X1 = m1 - j t1, X4 = m1 + j t1, X2 = m2 - j t2, X3 = m2 + j t2
                outRe[w + p] = m1r + t1i;
                outIm[w + p] = m1i - t1r;
                outRe[w + 4 * p] = m1r - t1i;
                outIm[w + 4 * p] = m1i + t1r;
                outRe[w + 2 * p] = m2r + t2i;
                outIm[w + 2 * p] = m2i - t2r;
                outRe[w + 3 * p] = m2r - t2i;
                outIm[w + 3 * p] = m2i + t2r;
            }
            break;
        }
    }
}

void SplitFft::forwardStep (const Step& st, const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept
{
    step<false> (st, inRe, inIm, outRe, outIm);
}

void SplitFft::inverseStep (const Step& st, const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept
{
    step<true> (st, inRe, inIm, outRe, outIm);
}

void HalfBinRealFft::resize (int size)
{
    n = size;
    const int m = size / 2;
    complexFft.resize (m);
    packedRe.assign ((size_t) m, 0.0f);
    packedIm.assign ((size_t) m, 0.0f);
    unpackedRe.assign ((size_t) m, 0.0f);
    unpackedIm.assign ((size_t) m, 0.0f);
    preTwiddles.resize ((size_t) m);
    for (int i = 0; i < m; ++i)
        preTwiddles[(size_t) i] = unit ((-2.0 * M_PI * i) / size);
    postTwiddles.resize ((size_t) (size / 4 + 1));
    for (int i = 0; i <= size / 4; ++i)
        postTwiddles[(size_t) i] = unit ((-2.0 * M_PI / size) * (i + 0.5) - M_PI / 2.0);
}

void HalfBinRealFft::forwardStep (int step, const float* time, std::complex<float>* spectrum) noexcept
{
    const int m = n / 2;
    const int s = (int) complexFft.steps.size();
    if (step == 0)
    {
        for (int i = 0; i < m; ++i)
        {
            const std::complex<float> z = std::complex<float> (time[2 * i], time[2 * i + 1]) * preTwiddles[(size_t) i];
            packedRe[(size_t) i] = z.real();
            packedIm[(size_t) i] = z.imag();
        }
    }
    else if (step <= s)
    {
        complexFft.forwardStep (complexFft.steps[(size_t) (step - 1)], packedRe.data(), packedIm.data(), unpackedRe.data(), unpackedIm.data());
    }
    else if (step == s + 1)
    {
        for (int i = 0; i <= m / 2; ++i)
        {
            const int j = m - 1 - i;
            if (j < 0)
                break;
            const std::complex<float> zi (unpackedRe[(size_t) i], unpackedIm[(size_t) i]);
            const std::complex<float> zj (unpackedRe[(size_t) j], unpackedIm[(size_t) j]);
            const auto u = (zi + std::conj (zj)) * 0.5f;
            const auto v = (zi - std::conj (zj)) * 0.5f;
            const auto w = postTwiddles[(size_t) i] * v;
            spectrum[i] = u + w;
            spectrum[j] = std::conj (u - w);
        }
    }
}

void HalfBinRealFft::inverseStep (int step, const std::complex<float>* spectrum, float* time) noexcept
{
    const int m = n / 2;
    const int s = (int) complexFft.steps.size();
    if (step == 0)
    {
        for (int i = 0; i <= m / 2; ++i)
        {
            const int j = m - 1 - i;
            if (j < 0)
                break;
            const auto a = spectrum[i];
            const auto bc = std::conj (spectrum[j]);
            const auto e = a + bc;
            const auto f = std::conj (postTwiddles[(size_t) i]) * (a - bc);
            const auto zi = e + f;
            const auto zj = std::conj (e - f);
            unpackedRe[(size_t) i] = zi.real();
            unpackedIm[(size_t) i] = zi.imag();
            unpackedRe[(size_t) j] = zj.real();
            unpackedIm[(size_t) j] = zj.imag();
        }
    }
    else if (step <= s)
    {
        complexFft.inverseStep (complexFft.steps[(size_t) (step - 1)], unpackedRe.data(), unpackedIm.data(), packedRe.data(), packedIm.data());
    }
    else if (step == s + 1)
    {
        for (int i = 0; i < m; ++i)
        {
            const auto y = std::complex<float> (packedRe[(size_t) i], packedIm[(size_t) i]) * std::conj (preTwiddles[(size_t) i]);
            time[2 * i] = y.real();
            time[2 * i + 1] = y.imag();
        }
    }
}

void HalfBinRealFft::forward (const float* time, std::complex<float>* spectrum) noexcept
{
    for (int s = 0; s < stepCount(); ++s)
        forwardStep (s, time, spectrum);
}

void HalfBinRealFft::inverse (const std::complex<float>* spectrum, float* time) noexcept
{
    for (int s = 0; s < stepCount(); ++s)
        inverseStep (s, spectrum, time);
}
} // namespace kelv
