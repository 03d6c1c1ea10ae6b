#include "fx/roderizizo/AmpCabUnit.h"

#include <algorithm>
#include <cmath>

namespace kelv::roderizizo
{
namespace
{
constexpr double pi = 3.141592653589793;

struct Band
{
    int size, start, end;
};
constexpr Band bands[4] = { { 128, 128, 1024 }, { 1024, 1024, 8192 }, { 8192, 8192, 65536 }, { 16384, 65536, 1073741824 } };

/** The two-channel width matrix {LL, RR, RL, LR} of a width word, scaled by g0. */
std::array<float, 4> widthMatrix (std::int32_t word, float unity) noexcept
{
    float w = (float) word * 0.001f;
    if (w == 0.0f)
        return { unity, unity, 0.0f, 0.0f };
    const long double root2 = 1.4142135L;
    const long double g = unity * root2 * std::cos (pi / 4.0L), gs = unity * root2 * std::sin (pi / 4.0L);
    if (w > 0.0f)
        w = (float) ((std::exp (w * 1.6094379124341003) - 1.0) * 0.25);
    const float d = std::min (1.0f, w);
    return { (float) (g * (1.0f - d / 2.0f)), (float) (gs * (1.0f - d / 2.0f)), (float) (g * d / 2.0f), (float) (gs * d / 2.0f) };
}
} // namespace

Fft::Fft (int size) : n (size), twiddles ((size_t) size / 2), reversed ((size_t) size)
{
    for (int k = 0; k < n / 2; ++k)
        twiddles[(size_t) k] = { std::cos (-2.0 * pi * k / n), std::sin (-2.0 * pi * k / n) };
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    for (int k = 0; k < n; ++k)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if ((k >> b) & 1)
                r |= 1 << (bits - 1 - b);
        reversed[(size_t) k] = r;
    }
}

void Fft::transform (std::complex<double>* data, bool inverse) const noexcept
{
    for (int i = 0; i < n; ++i)
        if (i < reversed[(size_t) i])
            std::swap (data[i], data[reversed[(size_t) i]]);
    for (int c = 2; c <= n; c <<= 1)
    {
        const int h = c / 2, stride = n / c;
        for (int s = 0; s < n; s += c)
            for (int j = 0; j < h; ++j)
            {
                auto w = twiddles[(size_t) (j * stride)];
                if (inverse)
                    w = std::conj (w);
                const auto t = w * data[s + h + j];
                data[s + h + j] = data[s + j] - t;
                data[s + j] = data[s + j] + t;
            }
    }
}

void AmpCabUnit::clear() noexcept
{
    loaded = false;
    holdLength = silenceCounter = 0;
    for (auto& v : head)
        v.clear();
    for (auto& v : history)
        v.clear();
    segments.clear();
    cabinetGain = 0.1f;
    historyLength = 256;
    counter = 0;
    preMatrix = postMatrix = preCurrent = postCurrent = {};
}

void AmpCabUnit::clearMemory() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
    for (auto& s : segments)
    {
        std::fill (s.inputRingL.begin(), s.inputRingL.end(), std::complex<float>());
        std::fill (s.inputRingR.begin(), s.inputRingR.end(), std::complex<float>());
        std::fill (s.output.begin(), s.output.end(), 0.0f);
        s.ringIndex = 0;
    }
    counter = 0;
    silenceCounter = holdLength;
    preCurrent = postCurrent = {};
}

void AmpCabUnit::setMatrices (std::int32_t preWord, std::int32_t postWord, double sampleRate) noexcept
{
    preMatrix = widthMatrix (preWord, 1.0f);
    postMatrix = widthMatrix (postWord, (float) (44100.0 / sampleRate));
}

void AmpCabUnit::load (const std::vector<float>& left, const std::vector<float>& rightIn, float gain, double processingRate)
{
    rate = processingRate;
    const auto& right = rightIn.empty() ? left : rightIn;
    cabinetGain = gain > 0.0f ? gain : 0.1f;
    const int L = (int) std::max (left.size(), right.size());
    holdLength = silenceCounter = L;
    auto at = [&] (const std::vector<float>& ch, long long i) { return i >= 0 && i < (long long) ch.size() && i < L ? ch[(size_t) i] : 0.0f; };
    for (int c = 0; c < 2; ++c)
    {
        head[(size_t) c].assign (128, 0.0f);
        for (int k = 0; k < 128; ++k)
            head[(size_t) c][(size_t) k] = at (c == 0 ? left : right, k);
    }
    segments.clear();
    std::shared_ptr<const Fft> transforms[4];
    int largest = 128;
    for (int b = 0; b < 4 && bands[b].start < L; ++b)
    {
        ConvolutionSegment s;
        const int S = bands[b].size;
        s.size = S;
        s.delayBlocks = bands[b].start / S;
        s.count = (std::min (L, bands[b].end) - bands[b].start + S - 1) / S;
        s.ringLength = s.count + s.delayBlocks - 1;
        s.fft = std::make_shared<Fft> (2 * S);
        s.irSpectrumL.resize ((size_t) s.count * (size_t) (S + 1));
        s.irSpectrumR.resize (s.irSpectrumL.size());
        std::vector<std::complex<double>> z ((size_t) (2 * S));
        for (int p = 0; p < s.count; ++p)
        {
            std::fill (z.begin(), z.end(), std::complex<double>());
            for (int m = 0; m < S; ++m)
            {
                const long long i = (long long) bands[b].start + (long long) p * S + m;
                z[(size_t) m] = { at (left, i), at (right, i) };
            }
            s.fft->transform (z.data(), false);
            for (int k = 0; k <= S; ++k)
            {
                const auto zk = z[(size_t) k], zc = std::conj (z[(size_t) ((2 * S - k) % (2 * S))]);
                s.irSpectrumL[(size_t) p * (size_t) (S + 1) + (size_t) k] = std::complex<float> ((zk + zc) / 2.0);
                s.irSpectrumR[(size_t) p * (size_t) (S + 1) + (size_t) k] = std::complex<float> ((zk - zc) / std::complex<double> (0.0, 2.0));
            }
        }
        s.inputRingL.assign ((size_t) std::max (1, s.ringLength) * (size_t) (S + 1), {});
        s.inputRingR.assign (s.inputRingL.size(), {});
        s.work.assign ((size_t) (2 * S), {});
        s.accL.assign ((size_t) (S + 1), {});
        s.accR.assign ((size_t) (S + 1), {});
        s.output.assign ((size_t) (2 * S), 0.0f);
        s.ringIndex = 0;
        largest = std::max (largest, S);
        segments.push_back (std::move (s));
    }
    historyLength = 1;
    while (historyLength < 2 * largest + 128)
        historyLength <<= 1;
    for (auto& h : history)
        h.assign ((size_t) historyLength, 0.0f);
    counter = 0;
    loaded = L > 0;
}

void AmpCabUnit::reserve (int frames)
{
    matrixed.resize ((size_t) (2 * frames));
    result.resize ((size_t) (2 * frames));
    planarL.resize ((size_t) frames);
    planarR.resize ((size_t) frames);
}

void AmpCabUnit::applyMatrix (const float* in, float* out, int n, std::array<float, 4>& current, const std::array<float, 4>& target,
                              bool accumulate) noexcept
{
    // Each entry moves toward its target by at most maxStep a sample, counted per sample rather
    // than per block, so that the host's block split never changes the ramp.
    const float maxStep = (float) (0.001 * 44100.0 / rate);
    for (int i = 0; i < n; ++i)
    {
        const float l = in[2 * i], r = in[2 * i + 1];
        const float outL = current[0] * l + current[2] * r, outR = current[3] * l + current[1] * r;
        out[2 * i] = accumulate ? out[2 * i] + outL : outL;
        out[2 * i + 1] = accumulate ? out[2 * i + 1] + outR : outR;
        for (int k = 0; k < 4; ++k)
        {
            float& c = current[(size_t) k];
            c += std::clamp (target[(size_t) k] - c, -maxStep, maxStep);
            if (std::abs (c) < 0x1p-24f)
                c = 0.0f;
        }
    }
}

void AmpCabUnit::runSegment (ConvolutionSegment& s, std::uint64_t t) noexcept
{
    const int S = s.size, N2 = 2 * S;
    const int mask = historyLength - 1;
    auto* work = s.work.data();
    for (int k = 0; k < N2; ++k)
    {
        const auto index = (size_t) ((t - (std::uint64_t) N2 + (std::uint64_t) k) & (std::uint64_t) mask);
        work[k] = { history[0][index], history[1][index] };
    }
    s.fft->transform (work, false);
    s.ringIndex = (s.ringIndex + s.ringLength - 1) % std::max (1, s.ringLength);
    const size_t bins = (size_t) (S + 1);
    auto* ringL = s.inputRingL.data() + (size_t) s.ringIndex * bins;
    auto* ringR = s.inputRingR.data() + (size_t) s.ringIndex * bins;
    for (int k = 0; k <= S; ++k)
    {
        const auto a = work[k], b = work[(N2 - k) % N2];
        ringL[k] = { (float) ((a.real() + b.real()) / 2.0), (float) ((a.imag() - b.imag()) / 2.0) };
        ringR[k] = { (float) ((a.imag() + b.imag()) / 2.0), (float) (-(a.real() - b.real()) / 2.0) };
    }
    std::fill (s.accL.begin(), s.accL.end(), std::complex<double>());
    std::fill (s.accR.begin(), s.accR.end(), std::complex<double>());
    for (int j = 0; j < s.count; ++j)
    {
        const int slot = (s.ringIndex + s.delayBlocks + j - 1) % std::max (1, s.ringLength);
        const auto* inL = s.inputRingL.data() + (size_t) slot * bins;
        const auto* inR = s.inputRingR.data() + (size_t) slot * bins;
        const auto* irL = s.irSpectrumL.data() + (size_t) j * bins;
        const auto* irR = s.irSpectrumR.data() + (size_t) j * bins;
        for (size_t k = 0; k < bins; ++k)
        {
            s.accL[k] += std::complex<double> (inL[k]) * std::complex<double> (irL[k]);
            s.accR[k] += std::complex<double> (inR[k]) * std::complex<double> (irR[k]);
        }
    }
    const std::complex<double> i1 (0.0, 1.0);
    for (int k = 0; k <= S; ++k)
        work[k] = s.accL[(size_t) k] + i1 * s.accR[(size_t) k];
    for (int k = S + 1; k < N2; ++k)
        work[k] = std::conj (s.accL[(size_t) (N2 - k)]) + i1 * std::conj (s.accR[(size_t) (N2 - k)]);
    s.fft->transform (work, true);
    for (int m = 0; m < S; ++m)
    {
        s.output[(size_t) m] = (float) (work[S + m].real() / N2);
        s.output[(size_t) (S + m)] = (float) (work[S + m].imag() / N2);
    }
}

void AmpCabUnit::process (const float* input, float* work, int n) noexcept
{
    if (! loaded)
    {
        std::copy (input, input + 2 * n, work);
        return;
    }
    bool loud = false;
    for (int i = 0; i < 2 * n && ! loud; ++i)
        loud = std::abs (input[i]) > 1e-6f;
    if (loud)
        silenceCounter = holdLength;
    else
        silenceCounter -= n;
    if (silenceCounter <= -n)
    {
        silenceCounter = 0;
        std::copy (input, input + 2 * n, work);
        preCurrent = preMatrix;
        postCurrent = postMatrix;
        return;
    }
    if ((int) planarL.size() < n)
        reserve (n);

    applyMatrix (input, matrixed.data(), n, preCurrent, preMatrix, false);
    const int mask = historyLength - 1;
    for (int i = 0; i < n; ++i)
    {
        const std::uint64_t t = counter;
        if ((t & 127u) == 0)
            for (auto& s : segments)
                if (t % (std::uint64_t) s.size == 0)
                    runSegment (s, t);
        history[0][(size_t) (t & (std::uint64_t) mask)] = matrixed[(size_t) (2 * i)];
        history[1][(size_t) (t & (std::uint64_t) mask)] = matrixed[(size_t) (2 * i + 1)];
        double yl = 0.0, yr = 0.0;
        for (int j = 0; j < 128; ++j)
        {
            const auto index = (size_t) ((t - (std::uint64_t) j) & (std::uint64_t) mask);
            yl += history[0][index] * head[0][(size_t) j];
            yr += history[1][index] * head[1][(size_t) j];
        }
        for (const auto& s : segments)
        {
            const auto m = (size_t) (t % (std::uint64_t) s.size);
            yl += s.output[m];
            yr += s.output[(size_t) s.size + m];
        }
        result[(size_t) (2 * i)] = (float) yl;
        result[(size_t) (2 * i + 1)] = (float) yr;
        counter = t + 1;
    }
    std::fill (work, work + 2 * n, 0.0f);
    applyMatrix (result.data(), work, n, postCurrent, postMatrix, true);
    for (int i = 0; i < 2 * n; ++i)
        work[i] *= cabinetGain;
}
} // namespace kelv::roderizizo
