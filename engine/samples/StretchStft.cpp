#include "engine/samples/StretchStft.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
StretchStft::StretchStft()
{
    transform.resize (0);
}

int StretchStft::fftSizeFor (int b)
{
    // Stretching spreads a frame's content in time by the local stretch; what reaches past
    // the transform length wraps round into the kept part as an echo one transform away.
    // At least an eighth of the block as padding holds that echo down at every rate; blocks
    // at 44.1 kHz and its multiples already had that much and keep their size.
    b += b / 8;
    const int q = (((b + 1) / 2) + 1) / 2;
    int f = 1;
    while (f < std::min (q, 16))
        f *= 2;
    while (8 * f < q)
        f *= 2;
    int g = (q + f - 1) / f;
    if (g == 7)
        g = 8;
    g = std::max (g, 1);
    return 4 * f * g;
}

void StretchStft::configure (int inCh, int outCh, int block, int history)
{
    inChannels = inCh;
    outChannels = outCh;
    blockSamples = block;
    fftSize = fftSizeFor (block);
    bands = fftSize / 2;
    inputRingLength = block + history;
    inputRing.resize ((size_t) (inCh * inputRingLength));
    outputRing.resize ((size_t) (outCh * block));
    windowSum.resize ((size_t) block);
    spectra.resize ((size_t) (std::max (inCh, outCh) * bands));
    timeBlock.resize ((size_t) std::max (block, fftSize));
    analysisWindow.resize ((size_t) block);
    synthesisWindow.resize ((size_t) block);
    analysisOffset = synthesisOffset = block / 2;
    transform.resize (fftSize);
}

void StretchStft::applyInterval (int h)
{
    interval = h;
    const int b = blockSamples;
    if (b <= 0 || h <= 0)
        return;
    const double rho = (double) b / h;
    double width = rho + 8.0 / ((rho + 3.0) * (rho + 3.0)) + 0.25 * std::max (0.0, 3.0 - rho);
    width = std::max (2.0, width);
    const double beta = M_PI * std::sqrt (width * width / 4.0 - 1.0);
    auto bessel0 = [] (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int m = 1; m < 1000; ++m)
        {
            const double next = term * x * x / (4.0 * m * m);
            if (! (next > 1e-4))
                break;
            term = next;
            sum += term;
        }
        return sum;
    };
    const double norm = bessel0 (beta);
    for (int i = 0; i < b; ++i)
    {
        const double r = (double) (2 * i + (b % 2)) / b - 1.0;
        synthesisWindow[(size_t) i] = (float) (bessel0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm);
    }
    for (int i = 0; i < h && i < b; ++i)
    {
        double s = 0.0;
        for (int k = i; k < b; k += h)
        {
            const float w = synthesisWindow[(size_t) k];
            s += (double) (w * w);
        }
        if (s > 0.0)
        {
            const double scale = 1.0 / std::sqrt (s);
            for (int k = i; k < b; k += h)
                synthesisWindow[(size_t) k] = (float) (synthesisWindow[(size_t) k] * scale);
        }
    }
    analysisWindow = synthesisWindow;
    int peak = b / 2;
    for (int i = 0; i < b; ++i)
        if (synthesisWindow[(size_t) i] > synthesisWindow[(size_t) peak])
            peak = i;
    analysisOffset = synthesisOffset = peak;
}

void StretchStft::reset (float factor)
{
    const int b = blockSamples;
    inputWritePos = b;
    if (inputRingLength > 0)
        inputWritePos %= inputRingLength;
    outputPos = 0;
    std::fill (inputRing.begin(), inputRing.end(), 0.0f);
    std::fill (outputRing.begin(), outputRing.end(), 0.0f);
    std::fill (spectra.begin(), spectra.end(), std::complex<float>());
    std::fill (windowSum.begin(), windowSum.end(), 0.0f);
    if (b <= 0)
        return;
    addWindowSum();
    for (int i = b - interval - 1; i >= 0; --i)
        windowSum[(size_t) i] += windowSum[(size_t) (i + interval)];
    for (auto& w : windowSum)
        w = w * factor + 1e-30f;
    advanceOutput (interval);
}

void StretchStft::advanceOutput (int count) noexcept
{
    const int b = blockSamples;
    for (int k = 0; k < count; ++k)
    {
        const int p = (outputPos + k) % b;
        for (int ch = 0; ch < outChannels; ++ch)
            outputRing[(size_t) (ch * b + p)] = 0.0f;
        windowSum[(size_t) p] = 1e-30f;
    }
    outputPos = (outputPos + count) % b;
}

void StretchStft::addWindowSum() noexcept
{
    const int b = blockSamples;
    const int shift = synthesisOffset - analysisOffset;
    const auto n = (float) fftSize;
    for (int j = std::max (shift, 0); j < std::min (b, b + shift); ++j)
        windowSum[(size_t) ((outputPos + j) % b)] += analysisWindow[(size_t) (j - shift)] * synthesisWindow[(size_t) j] * n;
}

void StretchStft::analyse (int channel, int offset) noexcept
{
    const int b = blockSamples, n = fftSize, r = inputRingLength, a = analysisOffset;
    samplesSinceAnalysis = (uint64_t) offset;
    const int start = ((inputWritePos + 2 * r - offset - b) % r + r) % r;
    const float* ring = inputRing.data() + (size_t) channel * (size_t) r;
    float* t = timeBlock.data();
    for (int j = 0; j < b; ++j)
    {
        int idx = start + j;
        if (idx >= r)
            idx -= r;
        const float v = analysisWindow[(size_t) j] * ring[idx];
        if (j < a)
            t[n - a + j] = -v;
        else
            t[j - a] = v;
    }
    for (int j = b - a; j < n - a; ++j)
        t[j] = 0.0f;
    transform.forward (t, spectra.data() + (size_t) channel * (size_t) bands);
}

void StretchStft::synthesise (int channel) noexcept
{
    const int b = blockSamples, n = fftSize, d = synthesisOffset;
    if (channel == 0)
        addWindowSum();
    float* t = timeBlock.data();
    transform.inverse (spectra.data() + (size_t) channel * (size_t) bands, t);
    float* ring = outputRing.data() + (size_t) channel * (size_t) b;
    for (int j = 0; j < b; ++j)
    {
        const float v = j >= d ? t[j - d] : -t[n - d + j];
        int idx = outputPos + j;
        if (idx >= b)
            idx -= b;
        ring[idx] += v * synthesisWindow[(size_t) j];
    }
}
} // namespace kelv
