#include "fx/convolver/ConvolverEngine.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kelv::convolver
{
namespace
{
using Complex = std::complex<double>;

struct StageRow
{
    int block, firstTap, endTap, delayBlocks;
};
constexpr StageRow stageTable[4] = { { 128, 128, 2048, 1 }, { 1024, 2048, 16384, 2 }, { 8192, 16384, 65536, 2 }, { 16384, 65536, 1 << 30, 4 } };

int log2Of (int n) noexcept
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

/** Splits Z = FFT(xL + i xR) of size 2b into the half spectra of xL and xR (b + 1 bins each). */
void split (const Complex* z, int b, std::complex<float>* outL, std::complex<float>* outR) noexcept
{
    const int n = 2 * b;
    for (int k = 0; k <= b; ++k)
    {
        const Complex a = z[k] + z[(n - k) % n], c = z[k] - z[(n - k) % n];
        outL[k] = std::complex<float> ((float) (a.real() / 2.0), (float) (c.imag() / 2.0));
        outR[k] = std::complex<float> ((float) (a.imag() / 2.0), (float) (-c.real() / 2.0));
    }
}

/** A gain that glides to its target within one block by at most 0.001 a frame. */
struct Glide
{
    float start = 0.0f, step = 0.0f;

    static Glide towards (float& current, float target, int n) noexcept
    {
        Glide g { current, 0.0f };
        if (target == current)
            return g;
        const float wanted = (target - current) / (float) n;
        g.step = std::clamp (wanted, -0.001f, 0.001f);
        current = g.step == wanted ? target : current + g.step * (float) n;
        return g;
    }
    bool moving() const noexcept { return step != 0.0f; }
    float at (int frame) const noexcept { return start + step * (float) frame; }
};

/** Applies a matrix with its glide to n frames: writes into (outL, outR), or adds when adding. */
void applyMatrix (StereoMatrix& current, const StereoMatrix& target, const float* inL, const float* inR, float* outL, float* outR, int n,
                  bool adding) noexcept
{
    const Glide lg = Glide::towards (current.lGain, target.lGain, n), rg = Glide::towards (current.rGain, target.rGain, n),
                lr = Glide::towards (current.lFromR, target.lFromR, n), rl = Glide::towards (current.rFromL, target.rFromL, n);
    if (lg.moving() || rg.moving() || lr.moving() || rl.moving())
    {
        for (int j = 0; j < n; ++j)
        {
            const float l = lg.at (j) * inL[j] + lr.at (j) * inR[j], r = rg.at (j) * inR[j] + rl.at (j) * inL[j];
            outL[j] = adding ? outL[j] + l : l;
            outR[j] = adding ? outR[j] + r : r;
        }
        return;
    }
    const auto& m = current;
    if (m.lGain == 0.0f && m.rGain == 0.0f && m.lFromR == 0.0f && m.rFromL == 0.0f)
    {
        if (! adding)
        {
            std::fill (outL, outL + n, 0.0f);
            std::fill (outR, outR + n, 0.0f);
        }
        return;
    }
    for (int j = 0; j < n; ++j)
    {
        const float l = m.lFromR == 0.0f && m.rFromL == 0.0f ? m.lGain * inL[j] : m.lGain * inL[j] + m.lFromR * inR[j];
        const float r = m.lFromR == 0.0f && m.rFromL == 0.0f ? m.rGain * inR[j] : m.rGain * inR[j] + m.rFromL * inL[j];
        outL[j] = adding ? outL[j] + l : l;
        outR[j] = adding ? outR[j] + r : r;
    }
}

/** (5^s - 1) / 4 for a positive separation, the value itself for a negative one, at most 1. */
float separationLaw (float s) noexcept
{
    const float l = s < 0.0f ? s : (float) (std::exp ((double) s * 1.6094379124341003) - 1.0) * 0.25f;
    return std::min (l, 1.0f);
}
} // namespace

//==============================================================================
Fft::Fft (int n) : size (std::max (2, n)), log2Size (log2Of (std::max (2, n)))
{
    twiddles.resize ((size_t) size / 2);
    for (int k = 0; k < size / 2; ++k)
    {
        const double angle = -2.0 * 3.14159265358979323846 * k / size;
        twiddles[(size_t) k] = Complex (std::cos (angle), std::sin (angle));
    }
    bitReverse.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int bit = 0; bit < log2Size; ++bit)
            r |= ((i >> bit) & 1) << (log2Size - 1 - bit);
        bitReverse[(size_t) i] = r;
    }
}

void Fft::permute (Complex* data) const noexcept
{
    for (int i = 0; i < size; ++i)
        if (i < bitReverse[(size_t) i])
            std::swap (data[i], data[bitReverse[(size_t) i]]);
}

void Fft::pass (Complex* data, int span, bool inverse) const noexcept
{
    const int half = span / 2, stride = size / span;
    for (int g = 0; g < size; g += span)
        for (int i = 0; i < half; ++i)
        {
            Complex w = twiddles[(size_t) (stride * i)];
            if (inverse)
                w = std::conj (w);
            const Complex t = w * data[g + half + i];
            data[g + half + i] = data[g + i] - t;
            data[g + i] += t;
        }
}

void Fft::transform (Complex* data, bool inverse) const noexcept
{
    permute (data);
    for (int span = 2; span <= size; span *= 2)
        pass (data, span, inverse);
}

//==============================================================================
Engine::Engine()
    : headL ((size_t) headSize, 0.0f), headR ((size_t) headSize, 0.0f), ringL (256, 0.0f), ringR (256, 0.0f),
      dryL ((size_t) maxChunk, 0.0f), dryR ((size_t) maxChunk, 0.0f), planarL ((size_t) maxChunk, 0.0f), planarR ((size_t) maxChunk, 0.0f)
{
}

void Engine::setSampleRate (int rate) noexcept { rateFactor = 44100.0 / (rate > 0 ? rate : 44100); }

void Engine::load (const PreparedImpulse& impulse)
{
    const auto& left = impulse.left;
    const auto& right = impulse.right;
    const auto tap = [] (const std::vector<float>& channel, std::int64_t t) { return t < (std::int64_t) channel.size() ? channel[(size_t) t] : 0.0f; };
    for (int t = 0; t < headSize; ++t)
    {
        headL[(size_t) t] = tap (left, t);
        headR[(size_t) t] = tap (right, t);
    }
    stages.clear();
    const std::int64_t len = (std::int64_t) std::max (left.size(), right.size());
    for (const auto& row : stageTable)
    {
        if (row.firstTap >= len)
            break;
        Stage s;
        const int b = row.block;
        s.blockSize = b;
        s.delayBlocks = row.delayBlocks;
        s.partitions = (int) ((std::min<std::int64_t> (len, row.endTap) - row.firstTap + b - 1) / b);
        s.fft = std::make_shared<Fft> (2 * b);
        s.spectraL.assign ((size_t) s.partitions * (size_t) (b + 1), {});
        s.spectraR.assign ((size_t) s.partitions * (size_t) (b + 1), {});
        std::vector<Complex> buffer ((size_t) (2 * b));
        for (int j = 0; j < s.partitions; ++j)
        {
            std::fill (buffer.begin(), buffer.end(), Complex {});
            for (int i = 0; i < b; ++i)
            {
                const std::int64_t t = row.firstTap + (std::int64_t) j * b + i;
                if (t < len)
                    buffer[(size_t) i] = Complex (tap (left, t), tap (right, t));
            }
            s.fft->transform (buffer.data(), false);
            split (buffer.data(), b, s.spectraL.data() + (size_t) j * (size_t) (b + 1), s.spectraR.data() + (size_t) j * (size_t) (b + 1));
        }
        s.fdlLength = s.partitions + s.delayBlocks - 1;
        s.fdlL.assign ((size_t) s.fdlLength * (size_t) (b + 1), {});
        s.fdlR.assign ((size_t) s.fdlLength * (size_t) (b + 1), {});
        s.fftBuffer.assign ((size_t) (2 * b), {});
        s.accL.assign ((size_t) (b + 1), {});
        s.accR.assign ((size_t) (b + 1), {});
        s.outCurrent.assign ((size_t) (2 * b), 0.0f);
        s.outNext.assign ((size_t) (2 * b), 0.0f);
        s.spread = s.delayBlocks > 1;
        s.totalSteps = s.partitions + 2 * s.fft->log2Size + 5;
        stages.push_back (std::move (s));
    }
    int largest = headSize;
    for (const auto& s : stages)
        largest = std::max (largest, s.blockSize);
    ringSize = 1;
    while (ringSize < 2 * largest + 128)
        ringSize *= 2;
    ringL.assign ((size_t) ringSize, 0.0f);
    ringR.assign ((size_t) ringSize, 0.0f);

    const auto targets = std::tuple { dryCurrent, inputCurrent, wetCurrent };
    reset();
    std::tie (dryCurrent, inputCurrent, wetCurrent) = targets; // load leaves the glides where they were
    active = true;
    tailLength = impulse.tailLength;
    countdown = 0;
}

void Engine::setParams (const ConvolverParams& p) noexcept
{
    const float x = (float) p.dry * 0.001f;
    dryTarget = x == 1.0f ? 1.0f : (float) ((std::exp ((double) (x * 2.3978953f)) - 1.0) * 0.10000000149011612);

    const float s = (float) p.inputSeparation * 0.001f;
    if (s == 0.0f)
        inputTarget = {};
    else
    {
        const float l = separationLaw (s);
        inputTarget = { 1.0f - l / 2.0f, 1.0f - l / 2.0f, l / 2.0f, l / 2.0f };
    }

    const float w = (float) p.wet * 0.001f;
    float g = (float) (std::exp ((double) w * 6.90875477931522) - 1.0) * 0.001f;
    g = (float) ((double) g * rateFactor);

    const float f = (float) p.wetSeparation * 0.001f;
    if (f == 0.0f)
        wetTarget = { g, g, 0.0f, 0.0f };
    else if (g == 0.0f)
        wetTarget = { 0.0f, 0.0f, 0.0f, 0.0f };
    else
    {
        const float o = (float) (std::cos (3.14159265358979323846L / 4) * (long double) (g * 1.4142135f));
        const float t = (float) (std::sin (3.14159265358979323846L / 4) * (long double) (g * 1.4142135f));
        const float u = separationLaw (f);
        wetTarget = { (1.0f - u / 2.0f) * o, (1.0f - u / 2.0f) * t, o * u / 2.0f, t * u / 2.0f };
    }
}

void Engine::reset() noexcept
{
    std::fill (ringL.begin(), ringL.end(), 0.0f);
    std::fill (ringR.begin(), ringR.end(), 0.0f);
    for (auto& s : stages)
    {
        std::fill (s.fdlL.begin(), s.fdlL.end(), std::complex<float> {});
        std::fill (s.fdlR.begin(), s.fdlR.end(), std::complex<float> {});
        std::fill (s.outCurrent.begin(), s.outCurrent.end(), 0.0f);
        std::fill (s.outNext.begin(), s.outNext.end(), 0.0f);
        s.fdlPosition = 0;
        s.stepsDone = s.totalSteps;
    }
    position = 0;
    countdown = 0;
    dryCurrent = dryTarget;
    inputCurrent = inputTarget;
    wetCurrent = wetTarget;
}

void Engine::process (float* left, float* right, int numFrames) noexcept
{
    for (int start = 0; start < numFrames; start += maxChunk)
        processChunk (left + start, right + start, std::min (maxChunk, numFrames - start));
}

void Engine::processChunk (float* left, float* right, int n) noexcept
{
    bool loud = false;
    for (int j = 0; j < n && ! loud; ++j)
        loud = std::abs (left[j]) > 1e-6f || std::abs (right[j]) > 1e-6f;
    countdown = loud ? tailLength : countdown - n;
    if (! active || countdown <= -n)
    {
        if (active)
            countdown = 0;
        dryCurrent = dryTarget;
        inputCurrent = inputTarget;
        wetCurrent = wetTarget;
        return;
    }

    std::copy (left, left + n, dryL.begin());
    std::copy (right, right + n, dryR.begin());
    applyMatrix (inputCurrent, inputTarget, dryL.data(), dryR.data(), planarL.data(), planarR.data(), n, false);

    const std::int64_t mask = ringSize - 1;
    for (int j = 0; j < n; ++j)
    {
        const std::int64_t v = position;
        if ((v & 127) == 0)
            for (auto& s : stages)
                updateStage (s, v);
        ringL[(size_t) (v & mask)] = planarL[(size_t) j];
        ringR[(size_t) (v & mask)] = planarR[(size_t) j];
        double yL = 0.0, yR = 0.0;
        for (int k = 0; k < headSize; ++k)
        {
            const auto at = (size_t) ((v - k) & mask);
            yL += (double) headL[(size_t) k] * ringL[at];
            yR += (double) headR[(size_t) k] * ringR[at];
        }
        for (const auto& s : stages)
        {
            const auto d = (size_t) (v % s.blockSize);
            yL += s.outCurrent[d];
            yR += s.outCurrent[(size_t) s.blockSize + d];
        }
        planarL[(size_t) j] = (float) yL;
        planarR[(size_t) j] = (float) yR;
        ++position;
    }

    if (! loud)
    {
        std::copy (dryL.begin(), dryL.begin() + n, left);
        std::copy (dryR.begin(), dryR.begin() + n, right);
        dryCurrent = dryTarget;
    }
    else
    {
        const Glide g = Glide::towards (dryCurrent, dryTarget, n);
        if (g.moving())
            for (int j = 0; j < n; ++j)
            {
                left[j] = dryL[(size_t) j] * g.at (j);
                right[j] = dryR[(size_t) j] * g.at (j);
            }
        else if (dryCurrent != 1.0f)
            for (int j = 0; j < n; ++j)
            {
                left[j] = dryL[(size_t) j] * dryCurrent;
                right[j] = dryR[(size_t) j] * dryCurrent;
            }
    }
    applyMatrix (wetCurrent, wetTarget, planarL.data(), planarR.data(), left, right, n, true);
}

void Engine::gather (Stage& s, std::int64_t v) noexcept
{
    const std::int64_t mask = ringSize - 1, n = 2 * s.blockSize;
    for (std::int64_t i = 0; i < n; ++i)
    {
        const auto at = (size_t) ((v - n + i) & mask);
        s.fftBuffer[(size_t) i] = Complex (ringL[at], ringR[at]);
    }
}

void Engine::accumulate (Stage& s, int k, int slot) noexcept
{
    const size_t width = (size_t) s.blockSize + 1;
    const auto* fl = s.fdlL.data() + (size_t) slot * width;
    const auto* fr = s.fdlR.data() + (size_t) slot * width;
    const auto* hl = s.spectraL.data() + (size_t) k * width;
    const auto* hr = s.spectraR.data() + (size_t) k * width;
    for (size_t m = 0; m < width; ++m)
    {
        s.accL[m] += Complex (fl[m]) * Complex (hl[m]);
        s.accR[m] += Complex (fr[m]) * Complex (hr[m]);
    }
}

/** Packs both channels' spectra into one complex spectrum for the inverse transform. */
static void combine (Stage& s) noexcept
{
    const int b = s.blockSize;
    for (int m = 0; m <= b; ++m)
        s.fftBuffer[(size_t) m] = s.accL[(size_t) m] + Complex (0.0, 1.0) * s.accR[(size_t) m];
    for (int m = b + 1; m < 2 * b; ++m)
        s.fftBuffer[(size_t) m] = std::conj (s.accL[(size_t) (2 * b - m)]) + Complex (0.0, 1.0) * std::conj (s.accR[(size_t) (2 * b - m)]);
}

static void takeOutput (Stage& s, std::vector<float>& out) noexcept
{
    const int b = s.blockSize;
    const double scale = 1.0 / (2.0 * b);
    for (int l = 0; l < b; ++l)
    {
        out[(size_t) l] = (float) (s.fftBuffer[(size_t) (b + l)].real() * scale);
        out[(size_t) (b + l)] = (float) (s.fftBuffer[(size_t) (b + l)].imag() * scale);
    }
}

void Engine::combineAndTransformBack (Stage& s) noexcept
{
    combine (s);
    s.fft->transform (s.fftBuffer.data(), true);
    takeOutput (s, s.outCurrent);
}

void Engine::updateStage (Stage& s, std::int64_t v) noexcept
{
    const int b = s.blockSize;
    const int D = (int) (v % b);
    const size_t width = (size_t) b + 1;
    if (! s.spread)
    {
        if (D != 0)
            return;
        gather (s, v);
        s.fft->transform (s.fftBuffer.data(), false);
        s.fdlPosition = (s.fdlPosition + s.fdlLength - 1) % s.fdlLength;
        split (s.fftBuffer.data(), b, s.fdlL.data() + (size_t) s.fdlPosition * width, s.fdlR.data() + (size_t) s.fdlPosition * width);
        std::fill (s.accL.begin(), s.accL.end(), Complex {});
        std::fill (s.accR.begin(), s.accR.end(), Complex {});
        for (int k = 0; k < s.partitions; ++k)
            accumulate (s, k, (s.fdlPosition + s.delayBlocks + k - 1) % s.fdlLength);
        combineAndTransformBack (s);
        return;
    }

    const auto advanceTo = [&] (int target)
    {
        for (const int end = std::min (target, s.totalSteps); s.stepsDone < end; ++s.stepsDone)
            stageStep (s, s.stepsDone);
    };
    if (D == 0)
    {
        advanceTo (s.totalSteps);
        std::swap (s.outCurrent, s.outNext);
        gather (s, v);
        s.fdlPosition = (s.fdlPosition + s.fdlLength - 1) % s.fdlLength;
        s.stepsDone = 0;
    }
    advanceTo ((int) (((std::int64_t) s.totalSteps * (D + 128) + b - 1) / b));
}

void Engine::stageStep (Stage& s, int step) noexcept
{
    const int L = s.fft->log2Size, P = s.partitions;
    auto* data = s.fftBuffer.data();
    const size_t width = (size_t) s.blockSize + 1;
    if (step == 0 || step == L + 3 + P)
        s.fft->permute (data);
    else if (step <= L)
        s.fft->pass (data, 1 << step, false);
    else if (step == L + 1)
    {
        split (data, s.blockSize, s.fdlL.data() + (size_t) s.fdlPosition * width, s.fdlR.data() + (size_t) s.fdlPosition * width);
        std::fill (s.accL.begin(), s.accL.end(), Complex {});
        std::fill (s.accR.begin(), s.accR.end(), Complex {});
    }
    else if (step < L + 2 + P)
    {
        const int k = step - (L + 2);
        accumulate (s, k, (s.fdlPosition + s.delayBlocks + k - 2) % s.fdlLength);
    }
    else if (step == L + 2 + P)
        combine (s);
    else if (step < 2 * L + 4 + P)
        s.fft->pass (data, 1 << (step - (L + 3 + P)), true);
    else
        takeOutput (s, s.outNext);
}
} // namespace kelv::convolver
