// Turns a decoded impulse into the response the engine loads, applying the settings of its
// Rurodi Convolver state. Runs when the effect is prepared, never per block.

#include "fx/convolver/ConvolverState.h"

#include <algorithm>
#include <cmath>

namespace kelv::convolver
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float tiny = 0x1p-24f;

bool flat (const std::vector<EnvelopePoint>& e) noexcept
{
    return std::all_of (e.begin(), e.end(), [&] (const EnvelopePoint& p) { return p.value == e.front().value; });
}

bool flatAtHalf (const std::vector<EnvelopePoint>& e) noexcept { return e.empty() || (flat (e) && e.front().value == 0.5); }

double firstValueOf (const std::vector<EnvelopePoint>& e) noexcept { return e.empty() ? 0.5 : e.front().value; }

void scale (std::vector<float>& l, std::vector<float>& r, float g) noexcept
{
    for (auto& x : l)
        x *= g;
    for (auto& x : r)
        x *= g;
}

void normalise (std::vector<float>& l, std::vector<float>& r, double impulseRate)
{
    const long W = std::lround (impulseRate * 300.0 * 0.001);
    const size_t n = l.size();
    if (W <= 0 || n == 0)
        return;
    std::vector<double> sums (n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + (double) l[i] * l[i] + (double) r[i] * r[i];
    double E = 0.0;
    for (size_t i = 1; i <= n; ++i)
        E = std::max (E, sums[i] - sums[i >= (size_t) W ? i - (size_t) W : 0]);
    E /= 2.0 * (double) W;
    const float rms = (float) std::sqrt (E);
    const float g = rms > 0.0f ? (float) (0.05 / (double) rms) : 0.0f;
    if (g > 0.0f)
        scale (l, r, g);
}

void selfConvolve (std::vector<float>& l, std::vector<float>& r, float a)
{
    const size_t n = l.size();
    double sumL = 0.0, sumR = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        sumL += (double) l[i] * l[i];
        sumR += (double) r[i] * r[i];
    }
    const double most = std::max (sumL, sumR);
    const float u = most > 0.0 ? (float) (1.0 / std::sqrt (most)) : 1.0f;
    int N = 1;
    while ((size_t) N < 2 * n)
        N *= 2;
    Fft fft (N);
    std::vector<std::complex<double>> z ((size_t) fft.size), x ((size_t) fft.size);
    N = fft.size;
    for (size_t i = 0; i < n; ++i)
        z[i] = { l[i], r[i] };
    fft.transform (z.data(), false);
    for (int k = 0; k < N; ++k)
    {
        const auto zk = z[(size_t) k], zm = std::conj (z[(size_t) ((N - k) % N)]);
        const auto lk = (zk + zm) / 2.0, rk = (zk - zm) / std::complex<double> (0.0, 2.0);
        x[(size_t) k] = lk * lk + std::complex<double> (0.0, 1.0) * (rk * rk);
    }
    fft.transform (x.data(), true);
    for (size_t i = 0; i < n; ++i)
    {
        l[i] = l[i] * (1.0f - a / 2.0f) + (float) (x[i].real() / N) * (a / 2.0f * u);
        r[i] = r[i] * (1.0f - a / 2.0f) + (float) (x[i].imag() / N) * (a / 2.0f * u);
    }
}

void resample (std::vector<float>& l, std::vector<float>& r, double ratio)
{
    const long n = (long) l.size();
    const double step = 1.0 / ratio;
    const long length = std::lround ((double) n * ratio);
    if (length < 1)
    {
        l.clear();
        r.clear();
        return;
    }
    const double cut = step <= 1.0 ? pi : pi / step;
    std::vector<float> outL ((size_t) length), outR ((size_t) length);
    for (long j = 0; j < length; ++j)
    {
        const double p = (double) j * step;
        const long i0 = (long) std::floor (p);
        const double fr = p - (double) i0 + 1e-25;
        double sumL = 0.0, sumR = 0.0;
        for (long k = -255; k <= 256; ++k)
        {
            const long index = std::clamp (i0 + k, 0L, n - 1);
            const double x = fr - (double) k;
            const double K = std::cos (pi * x / 256.0);
            const double kernel = 0.5 * (0.64 * K * K + K + 0.36) * std::sin (cut * x) / (pi * x);
            sumL += kernel * l[(size_t) index];
            sumR += kernel * r[(size_t) index];
        }
        outL[(size_t) j] = (float) sumL;
        outR[(size_t) j] = (float) sumR;
    }
    l = std::move (outL);
    r = std::move (outR);
}
} // namespace

bool isPreparable (const DrConvolverState& s) noexcept
{
    return flatAtHalf (s.envelopes[0]) && flatAtHalf (s.envelopes[2]) && flat (s.envelopes[1]) && flat (s.envelopes[3])
           && (flat (s.envelopes[4]) || (float) s.eqAmount * 0.001f <= 0.0f);
}

std::optional<PreparedImpulse> prepareImpulse (const DrConvolverState& s, const Impulse& impulse, int sampleRate)
{
    if (! isPreparable (s) || ! (impulse.sampleRate > 0.0))
        return std::nullopt;
    auto l = impulse.left, r = impulse.right;
    r.resize (l.size(), 0.0f);

    if (s.flags[3] != 0)
        normalise (l, r, impulse.sampleRate);

    if (const double v = firstValueOf (s.envelopes[1]); v != 0.5)
        scale (l, r, 2.0f * (float) v);

    if (const float a = (float) s.selfConvolution * 0.001f; a != 0.0f && ! l.empty())
        selfConvolve (l, r, a);

    const float f = (float) std::exp ((double) ((float) s.stretch * 0.001f) * std::log (2.0));
    const double target = (double) ((float) sampleRate * f);
    if (target != impulse.sampleRate && ! l.empty())
        resample (l, r, target / impulse.sampleRate);

    if (flat (s.envelopes[4]))
    {
        const float t = 2.0f * (float) firstValueOf (s.envelopes[4]);
        if (t != 1.0f)
        {
            const float g = (float) ((std::exp ((double) (t * 1.0986123f)) - 1.0) * 0.5);
            if (g != 1.0f)
                scale (l, r, g);
        }
    }

    size_t count = l.size();
    while (count > 0 && std::abs (l[count - 1]) < tiny && std::abs (r[count - 1]) < tiny)
        --count;

    const float x = (float) s.predelay * 0.001f;
    const float sevenPower = (float) (std::exp ((double) x * 1.9459101490553132) - 1.0);
    const long pd = std::lround ((double) sampleRate * (double) sevenPower * 83.33333333333333 * 0.001);

    PreparedImpulse out;
    out.tailLength = (std::int32_t) ((long) count + pd);

    size_t a = 0;
    while (a < count && std::abs (l[a]) < tiny && std::abs (r[a]) < tiny)
        ++a;
    const long z = pd + (long) a;
    long P = 0, rem = z;
    if (z >= 512)
    {
        P = 512;
        while (P * 2 <= z)
            P *= 2;
        rem = z - P;
    }
    const long e = (long) a - rem;
    const long zeros = e >= 0 ? P : P + 1 + (rem - (long) a);
    const size_t from = e > 0 ? (size_t) e : 0;
    out.left.assign ((size_t) zeros, 0.0f);
    out.right.assign ((size_t) zeros, 0.0f);
    out.left.insert (out.left.end(), l.begin() + (std::ptrdiff_t) from, l.begin() + (std::ptrdiff_t) count);
    out.right.insert (out.right.end(), r.begin() + (std::ptrdiff_t) from, r.begin() + (std::ptrdiff_t) count);
    if (out.left.empty())
    {
        out.left.assign (1, 0.0f);
        out.right.assign (1, 0.0f);
    }
    return out;
}
} // namespace kelv::convolver
