#include "model/edit/TransientDetector.h"

#include "instruments/SampleInterpolator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace kelv
{
namespace
{
    constexpr int frameLength = 128;
    constexpr int hop = 16;
    constexpr double analysisRate = 44100.0;
    constexpr double twoPi = 6.283185307179586;

    struct WindowTable
    {
        std::array<float, frameLength> w {};
        float scale = 0.0f;
    };

    const WindowTable& windowTable()
    {
        static const WindowTable table = [] {
            WindowTable t;
            float sum = 0.0f;
            for (int i = 0; i < frameLength; ++i)
            {
                t.w[(size_t) i] = (float) (0.53836 - 0.46164 * std::cos (twoPi * i / 127.0));
                sum += t.w[(size_t) i];
            }
            t.scale = 1.0f / sum;
            return t;
        }();
        return table;
    }

    const std::array<std::complex<double>, frameLength / 2>& twiddles()
    {
        static const auto table = [] {
            std::array<std::complex<double>, frameLength / 2> t {};
            for (int k = 0; k < frameLength / 2; ++k)
                t[(size_t) k] = { std::cos (-twoPi * k / frameLength), std::sin (-twoPi * k / frameLength) };
            return t;
        }();
        return table;
    }

    const std::array<std::uint8_t, frameLength>& bitReversed()
    {
        static const auto table = [] {
            std::array<std::uint8_t, frameLength> t {};
            for (int i = 0; i < frameLength; ++i)
            {
                int r = 0;
                for (int b = 0; b < 7; ++b)
                    if (i & (1 << b))
                        r |= 1 << (6 - b);
                t[(size_t) i] = (std::uint8_t) r;
            }
            return t;
        }();
        return table;
    }

    void fft128 (std::array<std::complex<double>, frameLength>& x)
    {
        const auto& w = twiddles();
        for (int span = 2; span <= frameLength; span *= 2)
        {
            const int half = span / 2;
            for (int group = 0; group < frameLength; group += span)
            {
                for (int k = 0; k < half; ++k)
                {
                    // written out: std::complex multiplication checks for infinities on every call
                    const auto& wk = w[(size_t) (k * frameLength / span)];
                    const auto& v = x[(size_t) (group + k + half)];
                    const std::complex<double> t { wk.real() * v.real() - wk.imag() * v.imag(),
                                                   wk.real() * v.imag() + wk.imag() * v.real() };
                    const auto u = x[(size_t) (group + k)];
                    x[(size_t) (group + k)] = u + t;
                    x[(size_t) (group + k + half)] = u - t;
                }
            }
        }
    }

    int signOf (float v)
    {
        if (std::abs (v) < 6.1035156e-05f)
            return 0;
        return v < 0.0f ? -1 : 1;
    }
} // namespace

std::vector<float> transientStrength (const std::vector<float>& env, float scale, float release, float gain, int hold)
{
    const auto n = env.size();
    std::vector<float> out (n, 0.0f);

    float e = 0.0f;
    const float floorValue = 1.0000006e-10f / scale;
    float prev = floorValue;

    for (size_t j = 0; j < n; ++j)
    {
        float h = env[j];
        const auto from = j >= (size_t) std::max (hold, 0) ? j - (size_t) std::max (hold, 0) : 0;
        for (size_t k = from; k < j; ++k)
            h = std::max (h, env[k]);

        e = h > e ? h : (1.0f - release) * h + release * e;

        out[j] = e < prev ? 0.0f : (e / prev - 1.0f) * gain * 5.0f;
        prev = std::max (floorValue, e);
    }

    return out;
}

std::vector<std::int64_t> detectTransients (const float* left, const float* right, std::int64_t n, double sampleRate)
{
    std::vector<std::int64_t> result;
    if (n < 1 || left == nullptr || ! (sampleRate > 0.0))
        return result;

    const bool stereo = right != nullptr && right != left;

    // peak
    float lo = left[0], hi = left[0];
    for (std::int64_t i = 0; i < n; ++i)
    {
        lo = std::min (lo, left[i]);
        hi = std::max (hi, left[i]);
        if (stereo)
        {
            lo = std::min (lo, right[i]);
            hi = std::max (hi, right[i]);
        }
    }
    const float pk = std::max (std::abs (lo), std::abs (hi));

    // mono, peak-normalised copy
    const float g = pk > 0.0f ? 1.0f / pk : 1.0f;
    std::vector<float> x ((size_t) n);
    for (std::int64_t i = 0; i < n; ++i)
        x[(size_t) i] = stereo ? (left[i] * g + right[i] * g) * 0.5f : left[i] * g;

    // resampling to the analysis rate
    std::vector<float> y;
    if (sampleRate != analysisRate)
    {
        const auto m = (std::int64_t) std::nearbyint ((double) n * analysisRate / sampleRate);
        y.assign ((size_t) std::max<std::int64_t> (m, 0), 0.0f);

        SampleInterpolator interpolator;
        interpolator.setQuality (2);

        for (std::int64_t k = 0; k < m; ++k)
        {
            const double t = (double) k * sampleRate / analysisRate;
            const auto base = (std::int64_t) std::floor (t);
            if (base >= n)
                continue;

            float taps[6];
            for (int j = 0; j < 6; ++j)
                taps[j] = x[(size_t) std::clamp<std::int64_t> (base - 2 + j, 0, n - 1)];

            float outLeft = 0.0f, outRight = 0.0f;
            interpolator.interpolate (taps, taps, t - (double) base, outLeft, outRight);
            y[(size_t) k] = outLeft;
        }
    }
    else
    {
        y = x;
    }

    const auto m = (std::int64_t) y.size();

    // high-pass, four passes
    for (int pass = 0; pass < 4; ++pass)
    {
        float s = 0.0f, v = 0.0f;
        for (auto& sample : y)
        {
            v = v + (sample - s) * 9.134e-05f;
            s = s + v;
            v = v * 0.96f;
            sample = sample - s;
        }
    }

    const auto frameCount = (m + 143) / hop;
    if (frameCount <= 0)
        return result;

    y.resize ((size_t) std::max<std::int64_t> (m, (m + 127) / hop * hop + frameLength), 0.0f);

    const auto& table = windowTable();
    const auto& reversed = bitReversed();
    const double scaleSquared = (double) table.scale * (double) table.scale;
    std::vector<float> low ((size_t) frameCount), high ((size_t) frameCount);
    std::array<std::complex<double>, frameLength> frame {};

    for (std::int64_t f = 0; f < frameCount; ++f)
    {
        const auto* src = y.data() + f * hop;
        for (int i = 0; i < frameLength; ++i)
            frame[reversed[(size_t) i]] = { (double) (src[i] * table.w[(size_t) i]), 0.0 };

        fft128 (frame);

        double lowSum = 0.0, highSum = 0.0;
        for (int b = 1; b < 64; ++b)
        {
            // (|X| s)^2 without the square root of hypot
            const double re = frame[(size_t) b].real(), im = frame[(size_t) b].imag();
            const double power = (re * re + im * im) * scaleSquared;
            if (b <= 5)
                lowSum += power;
            else
                highSum += power;
        }

        low[(size_t) f] = (float) std::sqrt (lowSum / 5.0);
        high[(size_t) f] = (float) std::sqrt (highSum / 58.0);
    }

    const auto dLow = transientStrength (low, 1.8f, 0.9761027f, 1.8f, 55);
    const auto dHigh = transientStrength (high, 20.344828f, 0.9643691f, 2.0f, 41);
    std::vector<float> d ((size_t) frameCount);
    for (size_t f = 0; f < d.size(); ++f)
        d[f] = std::max (dLow[f], dHigh[f]);

    const auto gap = (std::int64_t) std::nearbyint (sampleRate * 60.0 * 0.001);
    const auto zwin = (std::int64_t) std::nearbyint (sampleRate * 20.0 * 0.001);
    const float thr = pk * 0.05f;
    const float ratio = (float) (sampleRate / analysisRate);

    auto level = [&] (std::int64_t i) {
        return stereo ? std::sqrt ((left[i] * left[i] + right[i] * right[i]) * 0.5f) : std::abs (left[i]);
    };

    auto zeroCrossing = [&] (std::int64_t p) {
        const auto walk = std::min (p, zwin);
        std::int64_t smallest = p;
        float smallestLevel = level (p);
        std::int64_t oneChannel = -1;

        for (std::int64_t j = 1; j <= walk; ++j)
        {
            const auto at = p - j + 1;
            const auto before = p - j;

            const bool leftCrosses = signOf (left[at]) == 0 || signOf (left[before]) == -signOf (left[at]);
            if (! stereo)
            {
                if (leftCrosses)
                    return at;
            }
            else
            {
                const bool rightCrosses = signOf (right[at]) == 0 || signOf (right[before]) == -signOf (right[at]);
                if (leftCrosses && rightCrosses)
                    return at;
                if ((leftCrosses || rightCrosses) && oneChannel < 0)
                    oneChannel = at;
            }

            if (level (before) < smallestLevel)
            {
                smallestLevel = level (before);
                smallest = before;
            }
        }

        return stereo && oneChannel >= 0 ? oneChannel : smallest;
    };

    for (std::int64_t f = 0; f < frameCount;)
    {
        if (d[(size_t) f] < 1.0f)
        {
            ++f;
            continue;
        }

        auto f0 = f;
        for (auto i = std::max<std::int64_t> (0, f - 28); i <= f; ++i)
        {
            if (d[(size_t) i] > 0.75f)
            {
                f0 = i;
                break;
            }
        }

        auto p = (std::int64_t) std::nearbyintf ((float) (f0 * hop) * ratio);
        p = std::min (p, n - 1);

        std::int64_t q = 0;
        if (p >= 1 && n >= 2)
        {
            while (p < n - 1 && level (p) <= thr)
                ++p;
            q = zeroCrossing (p);
        }

        if (q <= n - gap)
            result.push_back (q);

        const auto resume = (std::int64_t) std::nearbyint (((double) std::nearbyintf ((float) (q + gap) / ratio) + 64.0) * 0.0625);
        f = std::max (f + 1, resume);
    }

    return result;
}
} // namespace kelv
