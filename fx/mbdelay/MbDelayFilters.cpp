#include "fx/mbdelay/MbDelayFilters.h"

#include <algorithm>
#include <cmath>

namespace kelv::mbdelay
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int fftSize = 2048, block = 1024;
constexpr double steepQ[] = { 0.5411959886550903, 1.3065630197525024, 0.5411959886550903, 1.3065630197525024 };
} // namespace

const std::array<std::int32_t, 17> kBandEdges { 0, 31, 47, 71, 112, 172, 264, 413, 624, 958, 1502, 2267, 3611, 5458, 8391, 12663, 18994 };

void Biquad4::process (float* v) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        const float x = v[i];
        const float y = b0[i] * x + b1[i] * x1[i] + b2[i] * x2[i] + a1[i] * y1[i] + a2[i] * y2[i];
        x2[i] = x1[i];
        x1[i] = x;
        y2[i] = y1[i];
        y1[i] = y;
        v[i] = y;
    }
}

void designStage (Biquad4& s, int lanePair, int type, double f, double q, float gain) noexcept
{
    const double w = 2.0 * pi * f / s.sampleRate, sn = std::sin (w), cs = std::cos (w), alpha = sn / (2.0 * q);
    const double K = (float) std::tan (pi * f / s.sampleRate);
    double b[3] = { 1, 0, 0 }, a[3] = { 1, 0, 0 };
    switch (type)
    {
        case lowPass: b[0] = (1 - cs) / 2, b[1] = 1 - cs, b[2] = (1 - cs) / 2, a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha; break;
        case highPass:
            b[0] = (1 + cs) / 2, b[1] = -(1 + cs), b[2] = (1 + cs) / 2, a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha;
            break;
        case bandPass: b[0] = sn / 2, b[1] = 0, b[2] = -sn / 2, a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha; break;
        case allPass: b[0] = 1 - alpha, b[1] = -2 * cs, b[2] = 1 + alpha, a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha; break;
        case firstOrderLowPass: b[0] = K, b[1] = K, b[2] = 0, a[0] = K + 1, a[1] = K - 1, a[2] = 0; break;
        case firstOrderHighPass: b[0] = 1, b[1] = -1, b[2] = 0, a[0] = K + 1, a[1] = K - 1, a[2] = 0; break;
        default: break;
    }
    for (int lane = 2 * lanePair; lane < 2 * lanePair + 2; ++lane)
    {
        s.b0[lane] = (float) (b[0] / a[0] * gain);
        s.b1[lane] = (float) (b[1] / a[0] * gain);
        s.b2[lane] = (float) (b[2] / a[0] * gain);
        s.a1[lane] = (float) (-a[1] / a[0]);
        s.a2[lane] = (float) (-a[2] / a[0]);
    }
}

BlockConvolver::BlockConvolver()
    : tables (peqdr::twiddlesFor (fftSize)), response (fftSize), work (fftSize), inputL (block), inputR (block), outputL (fftSize),
      outputR (fftSize)
{
}

void BlockConvolver::design (int band, double fs) noexcept
{
    // Ideal band mask over the bins, shifted by N/2, back to time, windowed to 1024 taps.
    const int lo = band == 0 ? 0 : (int) (kBandEdges[(size_t) band] * (double) fftSize / fs);
    const int hi =
        std::min (1025, band < 15 ? (int) (kBandEdges[(size_t) band + 1] * (double) fftSize / fs) : (int) (fs / 2.0 * fftSize / fs));
    std::vector<std::complex<double>>& p = work;
    std::fill (p.begin(), p.end(), std::complex<double> {});
    auto mask = [&] (int j) { return (j >= lo && j < hi) || (band == 15 && j == 1024) ? 1.0 : 0.0; };
    for (int j = 0; j < fftSize; ++j)
        p[(size_t) j] = (j <= 1024 ? mask (j) : mask (fftSize - j)) * ((j & 1) != 0 ? -1.0 : 1.0);
    peqdr::transform (*tables, p.data(), true);
    for (int n = 0; n < fftSize; ++n)
        response[(size_t) n] =
            n < block ? (double) ((float) std::sin (pi * n / 1023.0) * (float) (p[(size_t) (512 + n)].real() / 2048.0)) : 0.0;
    peqdr::transform (*tables, response.data(), false);
    clear();
}

void BlockConvolver::clear() noexcept
{
    pos = 0;
    std::fill (inputL.begin(), inputL.end(), 0.0f);
    std::fill (inputR.begin(), inputR.end(), 0.0f);
    std::fill (outputL.begin(), outputL.end(), 0.0f);
    std::fill (outputR.begin(), outputR.end(), 0.0f);
}

void BlockConvolver::processSample (float& left, float& right) noexcept
{
    inputL[(size_t) pos] = left;
    inputR[(size_t) pos] = right;
    left = outputL[(size_t) pos];
    right = outputR[(size_t) pos];
    if (++pos < block)
        return;
    pos = 0;
    // The taps are real, so the right channel rides in the imaginary part exactly.
    for (int n = 0; n < fftSize; ++n)
        work[(size_t) n] = n < block ? std::complex<double> (inputL[(size_t) n], inputR[(size_t) n]) : std::complex<double> {};
    peqdr::transform (*tables, work.data(), false);
    for (int k = 0; k < fftSize; ++k)
        work[(size_t) k] *= response[(size_t) k];
    peqdr::transform (*tables, work.data(), true);
    std::copy (outputL.begin() + block, outputL.end(), outputL.begin());
    std::copy (outputR.begin() + block, outputR.end(), outputR.begin());
    std::fill (outputL.begin() + block, outputL.end(), 0.0f);
    std::fill (outputR.begin() + block, outputR.end(), 0.0f);
    for (int n = 0; n < fftSize; ++n)
    {
        outputL[(size_t) n] += (float) (work[(size_t) n].real() / 2048.0);
        outputR[(size_t) n] += (float) (work[(size_t) n].imag() / 2048.0);
    }
}

void BandPair::design (int pair, double fs) noexcept
{
    for (auto& s : stages)
    {
        s.sampleRate = fs;
        for (int lp = 0; lp < 2; ++lp)
            designStage (s, lp, identity, 1000.0, 1.0, 1.0f);
    }
    secondGentleStage = pair == 7;
    for (int lp = 0; lp < 2; ++lp)
    {
        const int k = 2 * pair + lp;
        const double lower = kBandEdges[(size_t) k], upper = kBandEdges[(size_t) k + 1];
        if (k == 0)
            for (int i = 0; i < 4; ++i)
                designStage (stages[(size_t) i], lp, lowPass, upper, steepQ[i], i == 0 ? 1.4142f : 1.0f);
        else
            for (int i = 0; i < 4; ++i)
            {
                designStage (stages[(size_t) i], lp, highPass, lower, steepQ[i], i == 0 ? 1.4142f : 1.0f);
                designStage (stages[(size_t) i + 4], lp, k == 15 ? allPass : lowPass, upper, steepQ[i], 1.0f);
            }
        if (k == 0)
            designStage (stages[8], lp, firstOrderLowPass, upper, 1.0, 1.0f);
        else if (k < 15)
            designStage (stages[8], lp, bandPass, upper, 0.5, 0.5f);
        else
        {
            designStage (stages[8], lp, firstOrderHighPass, upper, 1.0, 0.5f);
            // An all-pass with alpha = sin w and doubled b coefficients.
            designStage (stages[9], lp, allPass, upper, 0.5, 2.0f);
        }
        convolvers[(size_t) lp].design (k, fs);
    }
}

void BandPair::process (float* lanes, int mode) noexcept
{
    if (mode == 1)
    {
        convolvers[0].processSample (lanes[0], lanes[1]);
        convolvers[1].processSample (lanes[2], lanes[3]);
    }
    else if (mode == 0)
        for (int i = 0; i < 8; ++i)
            stages[(size_t) i].process (lanes);
    else
    {
        stages[8].process (lanes);
        if (secondGentleStage)
            stages[9].process (lanes);
    }
}
} // namespace kelv::mbdelay
