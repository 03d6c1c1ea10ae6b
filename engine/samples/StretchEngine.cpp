#include "engine/samples/StretchEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
struct PointerInput
{
    const float* const* channels;
    int offset;
    float operator() (int ch, int i) const noexcept { return channels[ch][offset + i]; }
};

struct ZeroInput
{
    float operator() (int, int) const noexcept { return 0.0f; }
};

struct PointerOutput
{
    float* const* channels;
    int offset;
    float& operator() (int ch, int j) const noexcept { return channels[ch][offset + j]; }
};

struct FlatOutput
{
    float* data;
    int length;
    float& operator() (int ch, int j) const noexcept { return data[ch * length + j]; }
};

inline int roundHalfAway (float x) noexcept { return (int) std::round (x); }
} // namespace

void StretchEngine::setup (int numChannels, int blockLength, int hopLength)
{
    channels = std::max (1, numChannels);
    blockLength = std::max (1, blockLength);
    hopLength = std::clamp (hopLength, 1, blockLength);
    stft.configure (channels, channels, blockLength, hopLength + 1);
    stft.applyInterval (hopLength);
    stft.reset (0.1f);
    bands = stft.bands;
    bins.assign ((size_t) (channels * bands), StretchBin());
    predictions.assign ((size_t) (channels * bands), BinPrediction());
    clearBlockState();
    alignBuffer.assign ((size_t) (channels * std::max (1, outputDelay())), 0.0f);
}

void StretchEngine::clearBlockState() noexcept
{
    samplesSinceBlock = std::numeric_limits<uint64_t>::max();
    freshSpectrum = false;
    reanalysePrevious = false;
    localStretch = 0.0f;
}

void StretchEngine::reset() noexcept
{
    stft.reset (0.1f);
    lastInputOffset = -1;
    std::fill (bins.begin(), bins.end(), StretchBin());
    seekPending = false;
    clearBlockState();
    silentSamples = 0;
}

template <typename In>
void StretchEngine::stageInput (const In& in, int& staged, int toIndex) noexcept
{
    const int b = stft.blockSamples, h = stft.interval, r = stft.inputRingLength;
    const int n = std::min (toIndex - staged, b + h);
    if (n <= 0)
    {
        staged = std::max (staged, toIndex);
        return;
    }
    for (int ch = 0; ch < channels; ++ch)
    {
        float* ring = stft.inputRing.data() + (size_t) ch * (size_t) r;
        int pos = stft.inputWritePos;
        for (int i = toIndex - n; i < toIndex; ++i)
        {
            ring[pos] = in (ch, i);
            if (++pos == r)
                pos = 0;
        }
    }
    stft.inputWritePos = (stft.inputWritePos + n) % r;
    stft.samplesSinceAnalysis += (uint64_t) n;
    staged = toIndex;
}

template <typename In, typename Out>
void StretchEngine::process (const In& in, int inputCount, Out& out, int outputCount) noexcept
{
    const int b = stft.blockSamples, h = stft.interval;
    int staged = 0;
    inputCount = std::max (0, inputCount);
    outputCount = std::max (0, outputCount);

    float energy = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < inputCount; ++i)
        {
            const float v = in (ch, i);
            energy += v * v;
        }

    if (channels >= 1 && ! (energy < 1e-15f))
    {
        silentSamples = 0;
        silenceFresh = true;
    }
    else if (silentSamples < (uint64_t) (2 * b))
    {
        silentSamples += (uint64_t) inputCount;
    }
    else
    {
        if (silenceFresh)
        {
            silenceFresh = false;
            clearBlockState();
            std::fill (bins.begin(), bins.end(), StretchBin());
        }
        for (int ch = 0; ch < channels; ++ch)
            for (int j = 0; j < outputCount; ++j)
                out (ch, j) = inputCount >= 1 ? in (ch, j % inputCount) : 0.0f;
        stageInput (in, staged, inputCount);
        return;
    }

    for (int j = 0; j < outputCount; ++j)
    {
        if (samplesSinceBlock >= (uint64_t) h)
        {
            const int inputOffset = roundHalfAway ((float) j * (float) inputCount / (float) outputCount);
            samplesSinceBlock = 0;
            const int inputInterval = inputOffset - lastInputOffset;
            lastInputOffset = inputOffset;
            stageInput (in, staged, inputOffset);
            freshSpectrum = seekPending || inputInterval > 0;
            if (freshSpectrum)
                reanalysePrevious = seekPending || std::abs (inputInterval - h) > 1;
            localStretch = seekPending ? seekStretch : (float) h / (float) std::max (1, inputInterval);
            seekPending = false;
            runBlock();
        }
        ++samplesSinceBlock;

        const int p = stft.outputPos;
        const float weight = stft.windowSum[(size_t) p];
        for (int ch = 0; ch < channels; ++ch)
        {
            float& slot = stft.outputRing[(size_t) (ch * b + p)];
            out (ch, j) = slot / weight;
            slot = 0.0f;
        }
        stft.windowSum[(size_t) p] = 1e-30f;
        stft.outputPos = p + 1 == b ? 0 : p + 1;
    }

    stageInput (in, staged, inputCount);
    lastInputOffset -= inputCount;
}

void StretchEngine::runBlock() noexcept
{
    const int h = stft.interval;
    const size_t total = bins.size();
    if (freshSpectrum && reanalysePrevious)
    {
        for (int ch = 0; ch < channels; ++ch)
            stft.analyse (ch, h);
        for (size_t i = 0; i < total; ++i)
            bins[i].previous = stft.spectra[i];
    }
    if (freshSpectrum)
    {
        for (int ch = 0; ch < channels; ++ch)
            stft.analyse (ch, 0);
        for (size_t i = 0; i < total; ++i)
            bins[i].current = stft.spectra[i];
    }
    const auto steps = spectralStepCount();
    for (uint64_t k = 0; k < steps; ++k)
        spectralStep (k);
    for (size_t i = 0; i < total; ++i)
        stft.spectra[i] = bins[i].output;
    for (int ch = 0; ch < channels; ++ch)
        stft.synthesise (ch);
}

uint64_t StretchEngine::spectralStepCount() const noexcept
{
    const auto k = (uint64_t) channels;
    return (freshSpectrum ? k : 0) + 1 + k + 8 + (freshSpectrum ? 1 : 0);
}

float StretchEngine::jitter (float tf) noexcept
{
    // Minimal standard generator, Schrage's method.
    const uint32_t hi = jitterState / 44488u, lo = jitterState % 44488u;
    int64_t t = 48271 * (int64_t) lo - 3399 * (int64_t) hi;
    if (t <= 0)
        t += 2147483647;
    jitterState = (uint32_t) t;
    const float low = 4.0f - tf;
    return ((float) (jitterState - 1) * 4.656612873077393e-10f) * (tf - low) + low;
}

std::complex<float> StretchEngine::currentAt (int channel, float x) const noexcept
{
    const float fl = std::floor (x);
    const int i = (int) fl;
    const float f = x - fl;
    auto value = [&] (int index) -> std::complex<float>
    {
        if (index < 0 || index >= bands)
            return {};
        return bins[(size_t) (channel * bands + index)].current;
    };
    const auto a = value (i), b = value (i + 1);
    return { a.real() + (b.real() - a.real()) * f, a.imag() + (b.imag() - a.imag()) * f };
}

void StretchEngine::spectralStep (uint64_t step) noexcept
{
    const int k = channels, nb = bands;
    const int n = stft.fftSize, h = stft.interval;
    uint64_t idx = step;

    if (freshSpectrum)
    {
        if (idx < (uint64_t) k)
        {
            const float twoPi = 6.2831855f;
            const float a0 = twoPi * (0.5f / (float) n) * (float) h;
            const float as = twoPi * (1.5f / (float) n - 0.5f / (float) n) * (float) h;
            std::complex<float> r (std::cos (a0), std::sin (a0));
            const std::complex<float> stepRot (std::cos (as), std::sin (as));
            StretchBin* row = bins.data() + (size_t) idx * (size_t) nb;
            for (int b = 0; b < nb; ++b)
            {
                row[b].output *= r;
                row[b].previous *= r;
                r *= stepRot;
            }
            return;
        }
        idx -= (uint64_t) k;
    }

    if (idx == 0)
    {
        for (auto& bin : bins)
            bin.energy = std::norm (bin.current);
        return;
    }
    idx -= 1;

    if (idx < (uint64_t) k)
    {
        const size_t base = (size_t) idx * (size_t) nb;
        for (int b = 0; b < nb; ++b)
        {
            auto& bin = bins[base + (size_t) b];
            auto& pred = predictions[base + (size_t) b];
            const float e0 = pred.energy;
            pred.energy = bin.energy;
            pred.source = bin.current;
            const auto twist = bin.current * std::conj (bin.previous);
            bin.output = bin.output * twist / (std::max (e0, pred.energy) + 1e-15f);
        }
        return;
    }
    idx -= (uint64_t) k;

    if (idx < 8)
    {
        const int chunk = (int) idx;
        const int from = (chunk * nb) >> 3, to = ((chunk + 1) * nb) >> 3;
        const float tf = std::max (0.5f, localStretch);
        const int longStep = roundHalfAway ((float) n / (float) h);
        auto at = [&] (int ch, int b) -> StretchBin& { return bins[(size_t) (ch * nb + b)]; };
        auto pr = [&] (int ch, int b) -> BinPrediction& { return predictions[(size_t) (ch * nb + b)]; };
        auto finish = [&] (int ch, int b, std::complex<float> phase)
        {
            float norm = std::norm (phase);
            if (norm <= 1e-15f)
            {
                phase = pr (ch, b).source;
                norm = std::norm (phase) + 1e-15f;
            }
            at (ch, b).output = phase * std::sqrt (pr (ch, b).energy / norm);
        };

        for (int b = from; b < to; ++b)
        {
            int lead = 0;
            for (int ch = 1; ch < k; ++ch)
                if (pr (ch, b).energy > pr (lead, b).energy)
                    lead = ch;

            std::complex<float> phase;
            if (b >= 1)
            {
                const float d = tf > 2.0f ? jitter (tf) : tf;
                auto twist = pr (lead, b).source * std::conj (currentAt (lead, (float) b - d));
                phase += at (lead, b - 1).output * twist;
                if (b >= longStep)
                {
                    twist = pr (lead, b).source * std::conj (currentAt (lead, (float) b - (float) longStep * d));
                    phase += at (lead, b - longStep).output * twist;
                }
            }
            if (b < nb - 1)
            {
                const float d = tf > 2.0f ? jitter (tf) : tf;
                auto twist = pr (lead, b + 1).source * std::conj (currentAt (lead, (float) (b + 1) - d));
                phase += at (lead, b + 1).output * std::conj (twist);
                if (b < nb - longStep)
                {
                    twist = pr (lead, b + longStep).source * std::conj (currentAt (lead, (float) (b + longStep) - (float) longStep * d));
                    phase += at (lead, b + longStep).output * std::conj (twist);
                }
            }
            finish (lead, b, phase);

            for (int ch = 0; ch < k; ++ch)
            {
                if (ch == lead)
                    continue;
                const auto twist = pr (ch, b).source * std::conj (pr (lead, b).source);
                finish (ch, b, at (lead, b).output * twist);
            }
        }
        return;
    }
    idx -= 8;

    if (freshSpectrum && idx == 0)
        for (auto& bin : bins)
            bin.previous = bin.current;
}

void StretchEngine::processSamples (const float* const* inputs, int inputCount, float* const* outputs, int outputCount) noexcept
{
    processSamples (inputs, 0, inputCount, outputs, 0, outputCount);
}

void StretchEngine::processSamples (const float* const* inputs, int inputOffset, int inputCount,
                                    float* const* outputs, int outputOffset, int outputCount) noexcept
{
    PointerOutput out { outputs, outputOffset };
    if (inputs == nullptr)
        process (ZeroInput {}, inputCount, out, outputCount);
    else
        process (PointerInput { inputs, inputOffset }, inputCount, out, outputCount);
}

void StretchEngine::primeInput (const float* const* inputs, int count, double rate) noexcept
{
    const int b = stft.blockSamples, h = stft.interval, r = stft.inputRingLength;
    const int n = b + h;
    const int first = std::max (0, count - n);
    const int lead = n + first - count;
    float energy = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* ring = stft.inputRing.data() + (size_t) ch * (size_t) r;
        int pos = stft.inputWritePos;
        for (int k = 0; k < n; ++k)
        {
            float v = 0.0f;
            if (k >= lead && inputs != nullptr)
            {
                v = inputs[ch][first + k - lead];
                energy += v * v;
            }
            ring[pos] = v;
            if (++pos == r)
                pos = 0;
        }
    }
    stft.inputWritePos = (stft.inputWritePos + n) % r;
    stft.samplesSinceAnalysis += (uint64_t) n;
    if (energy >= 1e-15f)
    {
        silentSamples = 0;
        silenceFresh = true;
    }
    seekPending = true;
    seekStretch = (float) ((double) h * rate > 1.0 ? 1.0 / rate : (double) h);
}

int StretchEngine::alignLength (float rate) const noexcept
{
    return (int) ((float) outputDelay() * rate + (float) inputDelay());
}

void StretchEngine::alignOutput (const float* const* inputs, int count) noexcept
{
    reset();
    const int b = stft.blockSamples;
    const int outDelay = std::max (1, outputDelay());
    const int surplus = std::max (0, count - inputDelay());
    const int primeCount = count - surplus;
    primeInput (inputs, primeCount, (double) ((float) surplus / (float) outDelay));

    std::fill (alignBuffer.begin(), alignBuffer.end(), 0.0f);
    FlatOutput out { alignBuffer.data(), outDelay };
    if (inputs == nullptr)
        process (ZeroInput {}, surplus, out, outDelay);
    else
        process (PointerInput { inputs, primeCount }, surplus, out, outDelay);

    for (int ch = 0; ch < channels; ++ch)
    {
        float* pre = alignBuffer.data() + (size_t) (ch * outDelay);
        for (int i = 0; i < outDelay; ++i)
            pre[i] = -pre[i];
        std::reverse (pre, pre + outDelay);
        for (int k = 0; k < std::min (b, outDelay); ++k)
        {
            const int idx = (stft.outputPos + k) % b;
            stft.outputRing[(size_t) (ch * b + idx)] += pre[k] * stft.windowSum[(size_t) idx];
        }
    }
}

void StretchEngine::drainTail (float* const* outputs, int count, float rate) noexcept
{
    drainTailAt (outputs, 0, count, rate);
}

void StretchEngine::drainTailAt (float* const* outputs, int offset, int count, float rate) noexcept
{
    const int b = stft.blockSamples, h = stft.interval;
    const int extra = count - h;
    if (extra > 0)
    {
        PointerOutput out { outputs, offset };
        process (ZeroInput {}, (int) ((float) extra * rate), out, extra);
    }
    const int start = std::max (0, extra);
    const int tail = count - start;

    float running = 0.0f;
    for (int i = 0; i < b; ++i)
    {
        float& w = stft.windowSum[(size_t) ((stft.outputPos + i) % b)];
        running = std::max (running, w);
        w = running;
    }
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* ring = stft.outputRing.data() + (size_t) (ch * b);
        for (int i = 0; i < tail; ++i)
        {
            const int idx = (stft.outputPos + i) % b;
            outputs[ch][offset + start + i] = ring[idx] / stft.windowSum[(size_t) idx];
        }
        for (int i = 0; i < tail; ++i)
        {
            const int idx = (stft.outputPos + tail + i) % b;
            outputs[ch][offset + count - 1 - i] -= ring[idx] / stft.windowSum[(size_t) idx];
        }
    }
    stft.reset (0.1f);
    for (auto& bin : bins)
    {
        bin.previous = {};
        bin.output = {};
    }
}

bool StretchEngine::stretchAll (const float* const* inputs, int inputCount, float* const* outputs, int outputCount) noexcept
{
    if (outputCount <= 0)
        return false;
    const float rate = (float) inputCount / (float) outputCount;
    const int a = alignLength (rate);
    if (inputCount < a || inputCount <= 0)
    {
        for (int ch = 0; ch < channels; ++ch)
            std::fill (outputs[ch], outputs[ch] + outputCount, 0.0f);
        return false;
    }
    alignOutput (inputs, a);
    const int split = std::clamp ((int) ((float) outputCount - (float) a / rate), 0, outputCount);
    processSamples (inputs, a, inputCount - a, outputs, 0, split);
    drainTailAt (outputs, split, outputCount - split, rate);
    return true;
}

void makeRealtimeStretcher (StretchHolder& holder, double sampleRate, int method)
{
    holder = std::make_unique<StretchEngine>();
    holder->jitterState = 162;
    const double x = sampleRate * (method == 1 ? 0.08 : 0.1);
    holder->setup (2, (int) std::lround (x), (int) std::lround (x * 0.25));

    const int warm = std::max (1024, (int) ((float) holder->outputDelay() * 4.0f + (float) holder->inputDelay()) + 1);
    std::vector<float> zeros ((size_t) warm, 0.0f);
    std::vector<float> outL (128), outR (128);
    const float* in[2] = { zeros.data(), zeros.data() };
    float* out[2] = { outL.data(), outR.data() };
    holder->alignOutput (in, (int) ((float) holder->outputDelay() * 0.6666667f + (float) holder->inputDelay()) + 1);
    holder->processSamples (in, 85, out, 128);
}

int realtimeAlignLength (const StretchHolder& holder, double stretch)
{
    if (holder == nullptr)
        return 0;
    const float f = 1.0f / (float) std::clamp (stretch, 0.25, 4.0);
    return (int) ((float) holder->inputDelay() + (float) holder->outputDelay() * f) + 1;
}

void realtimeAlign (StretchHolder& holder, const float* left, const float* right, int count) noexcept
{
    if (holder == nullptr)
        return;
    const float* in[2] = { left, right != nullptr ? right : left };
    holder->alignOutput (in, count);
}

void realtimeProcess (StretchHolder& holder, const float* inLeft, const float* inRight, int inputCount,
                      float* outLeft, float* outRight, int outputCount) noexcept
{
    if (holder == nullptr)
        return;
    const float* in[2] = { inLeft, inRight != nullptr ? inRight : inLeft };
    float* out[2] = { outLeft, outRight != nullptr ? outRight : outLeft };
    holder->processSamples (in, inputCount, out, outputCount);
}

bool hasRealtimeStretcher (const StretchHolder& holder) noexcept
{
    return holder != nullptr;
}
} // namespace kelv
