#include "fx/core/PeqDrEngine.h"

#include "fx/dsp/BiquadDf1.h"
#include "fx/dsp/DrGain.h"
#include "fx/dsp/HalfbandStage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelv::peqdr
{
namespace
{
constexpr int asleep = -1073741823;

/** The 176-tap half-band decimator: a windowed sinc at half the oversampled band. */
const std::array<float, 176>& halfbandTaps()
{
    static const std::array<float, 176> taps = [] {
        std::array<float, 176> t {};
        constexpr double pi = 3.141592653589793;
        for (int k = 0; k < 176; ++k)
        {
            const int a = k - 89;
            const double sinc = a == 0 ? 1.0 : std::sin (a * pi / 2.0) / (a * pi / 2.0);
            t[(size_t) k] = (float) (0.5 * sinc * std::sin (k * pi / 176.0));
        }
        return t;
    }();
    return taps;
}

void scale (float* frames, int n, float gain) noexcept
{
    if (gain == 1.0f)
        return;
    for (int i = 0; i < 2 * n; ++i)
        frames[i] = gain == 0.0f ? 0.0f : frames[i] * gain;
}
} // namespace

void applyGainRamp (float* frames, int n, float target, float& current, float limit, bool restart) noexcept
{
    if (n <= 0)
        return;
    if (restart)
        current = target;
    if (target == current)
    {
        scale (frames, n, current);
        return;
    }
    const auto ramp = dsp::drRampStep (current, target, n, limit);
    for (int k = 0; k < n; ++k)
    {
        const float g = ramp.start + (float) k * ramp.inc;
        frames[2 * k] *= g;
        frames[2 * k + 1] *= g;
    }
}

// ---------------------------------------------------------------------------------------------

int LinearPhaseStage::fftSizeFor (int sizeIndex, int rate) noexcept
{
    int n = 512 << std::clamp (sizeIndex, 0, 7);
    if (rate > 44099)
    {
        const int shift = std::max (0, (int) std::lround (std::log2 (rate / 44100.0)));
        n = (int) std::min<long long> ((long long) n << shift, 1 << 20);
        if (n >= 65025)
            n = 65536;
    }
    else
        n /= 2;
    return n;
}

void LinearPhaseStage::setSizes (int sizeIdx, int crossfadeIdx) noexcept
{
    sizeIndex = std::clamp (sizeIdx, 0, 7);
    crossfadeIndex = std::clamp (crossfadeIdx, 0, 3);
}

void LinearPhaseStage::prepare (int rate)
{
    sampleRate = rate > 0 ? rate : 44100;
    size = fftSizeFor (sizeIndex, sampleRate);
    for (auto& f : filters)
        f.prepare (size);
    historyLeft.assign ((size_t) size, 0.0f);
    historyRight.assign ((size_t) size, 0.0f);
    response.assign ((size_t) size / 2 + 1, 0.0f);
    silence.assign ((size_t) size / 2 + 1, 0.0f);
    reset();
}

void LinearPhaseStage::configure (const Engine& engine)
{
    state = engine.currentState();
    gainTarget = mainGainStyle1 (state.main);
    const double designRate = designRateOf (state, (double) sampleRate);
    rampLimit = (float) (0.001 * 44100.0 / designRate);
    if (size != fftSizeFor (sizeIndex, sampleRate) || filters[0].size() != size)
        prepare (sampleRate);
    Engine::linearResponse (state, (double) sampleRate, size, response.data());
    pending = true;
    valid = true;
}

void LinearPhaseStage::reset() noexcept
{
    for (auto& f : filters)
        f.reset();
    std::fill (historyLeft.begin(), historyLeft.end(), 0.0f);
    std::fill (historyRight.begin(), historyRight.end(), 0.0f);
    historyPos = 0;
    crossfadeCounter = crossfadeLength = active = 0;
    firstRamp = true;
    if (valid)
    {
        // Both filters fall silent so that the output fades in from nothing.
        for (auto& f : filters)
            f.setResponse (silence);
        pending = true;
    }
}

void LinearPhaseStage::startCrossfade() noexcept
{
    static constexpr double seconds[4] = { 0.1, 0.25, 0.01, 0.02 };
    pending = false;
    crossfadeCounter = 0;
    crossfadeLength = (int) (sampleRate * seconds[crossfadeIndex]);
    auto& f = filters[active];
    f.reset();
    f.setResponse (response);
    // Prime with the history, oldest first, so the new filter is valid from its first frame.
    for (int i = 0; i < size; ++i)
    {
        const int at = (historyPos + i) % size;
        float l = historyLeft[(size_t) at], r = historyRight[(size_t) at];
        f.processSample (l, r);
    }
    active = 1 - active;
}

void LinearPhaseStage::process (float* frames, int n) noexcept
{
    if (! valid || size == 0)
        return;
    applyGainRamp (frames, n, gainTarget, gainCurrent, rampLimit, firstRamp);
    firstRamp = false;
    for (int k = 0; k < n; ++k)
    {
        if (crossfadeCounter >= crossfadeLength && pending)
            startCrossfade();
        float& l = frames[2 * k];
        float& r = frames[2 * k + 1];
        historyLeft[(size_t) historyPos] = l;
        historyRight[(size_t) historyPos] = r;
        historyPos = (historyPos + 1) % size;
        if (crossfadeCounter >= crossfadeLength)
        {
            filters[1 - active].processSample (l, r);
            continue;
        }
        float la = l, ra = r, lb = l, rb = r;
        filters[0].processSample (la, ra);
        filters[1].processSample (lb, rb);
        const float fr = (float) crossfadeCounter / (float) crossfadeLength;
        const float m = active == 1 ? fr : 1.0f - fr;
        l = m * la + (1.0f - m) * lb;
        r = m * ra + (1.0f - m) * rb;
        ++crossfadeCounter;
    }
}

// ---------------------------------------------------------------------------------------------

Engine::Engine() = default;
Engine::~Engine() = default;

void Engine::clearHistories() noexcept
{
    for (auto& band : bands)
        for (auto& s : band.sections)
            s.clearHistory();
}

void Engine::clearOversamplers() noexcept
{
    upsampler = dsp::HalfbandStage {};
    downsampler = dsp::HalfbandStage {};
    for (auto& ring : firRing)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    firPos[0] = firPos[1] = 0;
}

void Engine::redesignAll() noexcept
{
    const double rate = designRateOf (state, sampleRate);
    for (int b = 0; b < 7; ++b)
        designBand (b, rate, bands[b]);
}

void Engine::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    tailLength = (int) sampleRate / 5;
    work.assign (1024, 0.0f);
    oversampled.assign (2048, 0.0f);
    halfbandTaps();
    if (configured)
        redesignAll();
    if (stage != nullptr)
    {
        stage->prepare ((int) sampleRate);
        stage->configure (*this);
    }
    reset();
}

void Engine::reset() noexcept
{
    clearHistories();
    clearOversamplers();
    tailCounter = 0;
    restartRamp = true;
    if (stage != nullptr)
        stage->reset();
    if (configured)
        redesignAll();
}

void Engine::configure (const EqState& next)
{
    const bool wasOversampling = oversampling();
    const EqState previous = state;
    const bool wasConfigured = configured;
    state = next;
    const bool rebuildAll = ! wasConfigured || wasOversampling != oversampling();
    gainTarget = state.style == 2 ? mainGainStyle2 (state.main) : (float) std::exp ((double) state.main * 0.01 * 0.115129255);

    const double rate = designRateOf (state, sampleRate);
    for (int b = 0; b < 7; ++b)
    {
        const bool sameShape = previous.type[b] == next.type[b] && previous.order[b] == next.order[b];
        const bool sameValues = previous.gain[b] == next.gain[b] && previous.freq[b] == next.freq[b] && previous.width[b] == next.width[b];
        const bool sameStyle = previous.style == next.style;
        if (wasConfigured && sameStyle && sameShape && sameValues && ! rebuildAll)
            continue;
        if (! (wasConfigured && sameStyle && sameShape))
            for (auto& s : bands[b].sections)
                s.clearHistory();
        designBand (b, rate, bands[b]);
    }
    if (rebuildAll)
        clearOversamplers();

    if (state.style == 1 && state.linear)
    {
        if (stage == nullptr)
        {
            stage = std::make_unique<LinearPhaseStage>();
            stage->setSizes (state.lpSize, state.lpCrossfade);
            stage->prepare ((int) sampleRate);
        }
        else
            stage->setSizes (state.lpSize, state.lpCrossfade);
        stage->configure (*this);
    }
    else
        stage.reset();
    configured = true;
}

int Engine::latencySamples() const noexcept
{
    if (! configured || state.style != 1)
        return 0;
    if (stage != nullptr && state.linear)
        return (3 * stage->fftSize()) / 4;
    return state.quality == 2 ? 44 : 0;
}

void Engine::process (float* left, float* right, int n) noexcept
{
    if (n < 1 || ! configured || work.size() < 1024)
        return;
    for (int start = 0; start < n; start += 512)
    {
        const int m = std::min (512, n - start);
        for (int k = 0; k < m; ++k)
        {
            work[(size_t) (2 * k)] = left[start + k];
            work[(size_t) (2 * k + 1)] = right[start + k];
        }
        processInterleaved (work.data(), m);
        for (int k = 0; k < m; ++k)
        {
            left[start + k] = work[(size_t) (2 * k)];
            right[start + k] = work[(size_t) (2 * k + 1)];
        }
    }
}

void Engine::processInterleaved (float* frames, int n) noexcept
{
    if (state.style == 1)
    {
        bool loud = false;
        for (int i = 0; i < 2 * n && ! loud; ++i)
            loud = std::abs (frames[i]) > 1e-6f;
        if (loud || state.linear)
            tailCounter = tailLength;
        else
            tailCounter -= n;
        if (tailCounter <= -n)
        {
            if (tailCounter >= -1073741822)
            {
                clearHistories();
                upsampler = dsp::HalfbandStage {};
                downsampler = dsp::HalfbandStage {};
                restartRamp = true;
            }
            tailCounter = asleep;
            return;
        }
        if (stage != nullptr && state.linear)
        {
            stage->process (frames, n);
            return;
        }
        const double designRate = designRateOf (state, sampleRate);
        applyGainRamp (frames, n, gainTarget, gainCurrent, (float) (0.001 * 44100.0 / designRate), restartRamp);
        restartRamp = false;
    }
    else
        scale (frames, n, gainTarget);

    // Up to twice the rate.
    const bool up = state.style == 1 && (state.quality == 1 || state.quality == 2);
    float* data = frames;
    int frameCount = n;
    if (up)
    {
        data = oversampled.data();
        frameCount = 2 * n;
        if (state.quality == 1)
            upsampler.upsample (frames, data, n);
        else
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 2; ++c)
                {
                    data[4 * k + c] = 2.0f * frames[2 * k + c];
                    data[4 * k + 2 + c] = 0.0f;
                }
    }

    for (int b = 0; b < 7; ++b)
    {
        auto& band = bands[b];
        if (band.active == 0 || (state.style == 1 && ((state.mask >> b) & 1) == 0))
            continue;
        for (int i = 0; i < band.count; ++i)
            dsp::runBiquadDf1 (band.sections[i], data, frameCount);
        if (band.active > 0)
        {
            band.active = std::max (0, band.active - frameCount);
            if (band.active == 0)
                for (auto& s : band.sections)
                    s.clearHistory();
        }
    }

    if (! up)
        return;
    if (state.quality == 1)
    {
        downsampler.downsample (data, frames, n);
        upsampler.flush (false);
        downsampler.flush (false);
        return;
    }
    // The ring is kept twice over, so that the 176 taps always read one contiguous run.
    const float* taps = halfbandTaps().data();
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 2; ++c)
        {
            float* ring = firRing[c];
            int& p = firPos[c];
            const int second = (p + 255) & 255;
            ring[p] = ring[p + 256] = data[4 * k + c];
            ring[second] = ring[second + 256] = data[4 * k + 2 + c];
            const float* run = ring + second;
            float sums[4] {};
            for (int t = 0; t < 176; t += 4)
                for (int j = 0; j < 4; ++j)
                    sums[j] += run[t + j] * taps[t + j];
            frames[2 * k + c] = (sums[0] + sums[1]) + (sums[2] + sums[3]);
            p = (p + 254) & 255;
        }
}
} // namespace kelv::peqdr
