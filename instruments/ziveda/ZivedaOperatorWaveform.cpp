#include "instruments/ziveda/ZivedaOperatorWaveform.h"

#include "instruments/ziveda/ZivedaFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelv::ziveda
{
namespace
{
constexpr double ln21 = 3.044522437723423;
constexpr double tinyMagnitude = 5.9604645e-08; // 2^-24
constexpr int tableSize = Patch::tableSize;
constexpr int halfBins = tableSize / 2;

struct ShapeMorph
{
    double e = 0.0, g = 1.0, q = 0.0, p = 0.0;
};

ShapeMorph morphFor (int32_t shape) noexcept
{
    const double u = shape / 128.0;
    if (u <= 1.0)
        return { u, 1.0, 0.0, 0.0 };
    if (u <= 2.0)
        return { 1.0, 2.0 - u, 0.0, 0.0 };
    if (u <= 3.0)
        return { 1.0, 0.0, u - 2.0, 0.0 };
    return { 1.0, 0.0, 1.0, u - 3.0 };
}

/** Sums every audible harmonic's shaped cycle into the table. */
void sumHarmonics (const OperatorShape& shape, std::vector<float>& samples)
{
    const auto morph = morphFor (shape.shape());
    const double tau = 1.0 - 0.75 * morph.p;
    const int32_t bend = shape.bend();
    double bendW = 0.0, bendL = 0.0;
    if (bend > 0)
    {
        bendW = std::exp ((std::exp (bend / 128.0 * ln21) - 1.0) * 20.72326583694641 * 0.05) - 1.0;
        bendL = std::log (bendW + 1.0);
    }
    const int32_t fold = shape.fold();
    const double span = shape.halfCycle() ? 1.0 : 2.0;
    const double period = shape.gapCycle() ? 2.0 * span : span;

    for (int i = 0; i < OperatorShape::harmonics; ++i)
    {
        const float level = shape.level (i);
        if (level == 0.0f)
            continue;
        double step = (2.0 * i + 2.0) / tableSize;
        if (shape.halfCycle())
            step *= 0.5;
        if (shape.gapCycle())
            step *= 2.0;
        double w = (double) (2.0f * shape.phase (i));
        if (! std::isfinite (w))
            w = 0.0;
        for (int n = 0; n < tableSize; ++n)
        {
            if (w > period)
            {
                w = std::fmod (w, period); // one subtraction per step, whatever phase the state held
                if (w == 0.0)
                    w = period;
            }
            double a = w;
            if (bend > 0 && bendW != 0.0)
            {
                const double d = std::abs (w - 1.0);
                const double dd = 1.0 - (std::exp ((1.0 - d) * bendL) - 1.0) / bendW;
                a = w <= 1.0 ? 1.0 - dd : 1.0 + dd;
            }
            double v = 0.0;
            if (w <= span)
            {
                if (morph.p > 0.0)
                {
                    v = a < tau ? 1.0 : -1.0;
                }
                else
                {
                    v = morph.e < 1.0 ? std::sin (a * std::numbers::pi) : 0.0;
                    if (morph.e > 0.0)
                    {
                        const double g = morph.g;
                        double f = a + g / 2.0;
                        if (f > 2.0)
                            f -= 2.0;
                        double gg = g < 2.0 ? 1.0 - (f - g) * 2.0 / (2.0 - g) : 0.0;
                        if (morph.q != 0.0)
                            gg = f < 1.0 ? gg * (1.0 - morph.q) + morph.q : gg * (1.0 - morph.q) - morph.q;
                        const double ramp = f >= g ? gg : (g > 0.0 ? 2.0 * f / g - 1.0 : 0.0);
                        v = v * (1.0 - morph.e) + ramp * morph.e;
                    }
                }
                if (fold > 0)
                    v = std::sin (v * fold * 0.03681553890925539);
            }
            samples[(size_t) n] = (float) (samples[(size_t) n] + v * level);
            w += step;
        }
    }
}

void applyAmplitudeCurve (int32_t amount, std::vector<double>& samples)
{
    const double w = std::abs (std::exp ((std::exp (std::abs (amount) / 128.0 * ln21) - 1.0) * 0.05 * 41.446531658199575) - 1.0);
    if (w == 0.0)
        return;
    const double l = std::log (w + 1.0);
    for (auto& x : samples)
    {
        const double d = std::abs (x);
        const double shaped = amount > 0 ? 1.0 - (std::exp ((1.0 - d) * l) - 1.0) / w : (std::exp (d * l) - 1.0) / w;
        x = std::copysign (shaped, x);
    }
}

void applyBandLimit (int64_t k, bool smooth, std::vector<double>& samples)
{
    std::vector<std::complex<double>> bins (samples.begin(), samples.end());
    fft (bins, false);
    bins.resize ((size_t) halfBins + 1);
    for (int64_t i = std::max<int64_t> (k, 0); i <= halfBins; ++i)
        bins[(size_t) i] = 0.0;
    if (k > 1 && smooth)
        for (int64_t i = 1; i < k; ++i)
        {
            const double x = (double) i * std::numbers::pi / (double) (k - 1);
            bins[(size_t) i] *= std::sin (x) / x;
        }
    samples = inverseRealFft (bins, tableSize);
}
} // namespace

void buildOperatorWaveform (Patch& patch, int j)
{
    if (j < 0 || j >= Patch::operatorCount)
        return;
    const OperatorShape shape (patch.state.sections[(size_t) j].shapeBlock);

    std::vector<float> summed ((size_t) tableSize, 0.0f);
    sumHarmonics (shape, summed);

    float peak = 0.0f;
    for (float s : summed)
        peak = std::max (peak, std::abs (s));
    if (peak > (float) tinyMagnitude)
    {
        const float scale = 1.0f / peak;
        for (auto& s : summed)
            s *= scale;
    }
    std::vector<double> samples (summed.begin(), summed.end());

    if (shape.amplitudeCurve() != 0)
        applyAmplitudeCurve (shape.amplitudeCurve(), samples);
    if (shape.rectify())
        for (auto& s : samples)
            s = std::abs (s);

    const double limit = std::nearbyint ((std::exp ((shape.bandLimit() * 0.35 / 128.0 + 0.65) * 23.025850929940457) - 1.0)
                                         * 1.6384e-6);
    if (limit <= halfBins)
        applyBandLimit ((int64_t) std::max (limit, -1.0), patch.smoothBandLimitOn, samples);

    auto& table = patch.opWaveforms[(size_t) j];
    table.assign ((size_t) tableSize + 1, 0.0f);
    for (int n = 0; n < tableSize; ++n)
    {
        const auto v = (float) samples[(size_t) n];
        // a garbled block (a NaN or infinite level, bend or curve) must not put NaN into a voice
        table[(size_t) n] = ! std::isfinite (v) || std::abs (v) < (float) tinyMagnitude ? 0.0f : v;
    }
    table[(size_t) tableSize] = table[0];

    auto& spectrum = patch.opSpectra[(size_t) j];
    spectrum.clear();
    if (shape.wantsSpectrum())
    {
        std::vector<std::complex<double>> bins (table.begin(), table.begin() + tableSize);
        fft (bins, false);
        spectrum.reserve ((size_t) tableSize);
        spectrum.assign (bins.begin(), bins.begin() + halfBins + 1);
    }
}
} // namespace kelv::ziveda
