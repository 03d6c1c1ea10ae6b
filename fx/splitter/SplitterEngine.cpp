#include "fx/splitter/SplitterEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::fsplit
{
namespace
{
constexpr int dryLength = 65536;
constexpr int largestQuality = 5;
} // namespace

float bandGain (float p) noexcept { return p < 0.5f ? 2.0f * p : (p - 0.5f) * 13.886564f + 1.0f; }

int truncated (float p, float scale) noexcept
{
    const float v = p * scale;
    return v >= -1.0e6f ? (v <= 1.0e6f ? (int) v : 1000000) : 0; // NaN gives 0
}

int slopeOf (float p) noexcept
{
    static constexpr int slopes[] = { 6, 12, 18, 24, 36, 48, 72 };
    for (int i = 0; i < 7; ++i)
        if (p < 0.125f * (float) (i + 1))
            return slopes[i];
    return 96;
}

float frequencyOf (float p) noexcept { return (float) (30.0 * std::exp2 (9.058894 * (double) p)); }

int fftSizeFor (int quality, double sampleRate) noexcept
{
    int n = quality < 0 ? 512 : 512 << std::min (quality, 7);
    if (sampleRate < 44100.0)
        return n / 2;
    const int s = std::clamp ((int) (std::log2 (sampleRate / 44100.0) + 0.5), 0, 7);
    return std::min (65536, n << s);
}

Engine::Engine()
{
    dryLineL.assign (dryLength, 0.0f);
    dryLineR.assign (dryLength, 0.0f);
}

void Engine::setSampleRate (double rate)
{
    sampleRate = (float) rate;
    gainCoef = 1.0f - std::pow (0.1f, 200.0f / (float) rate);
    dirty = true;
    size = 0;
    // Every size the qualities can ask for at this rate, so that a quality change in process neither allocates
    // nor locks.
    tables.clear();
    const int largest = fftSizeFor (largestQuality, rate);
    for (int n = fftSizeFor (0, rate); n <= largest; n *= 2)
        tables.push_back (peqdr::twiddlesFor (n));
    for (auto& f : filters)
        f.reserve (largest);
    historyL.reserve ((size_t) largest);
    historyR.reserve ((size_t) largest);
    curve.reserve ((size_t) largest / 2 + 1);
}

void Engine::setParameter (int i, float p) noexcept
{
    if (i < 0 || i > 25)
        return;
    params[(size_t) i] = p;
    auto change = [this] (auto& field, auto value)
    {
        if (field != value)
        {
            field = value;
            dirty = true;
        }
    };
    if (i <= 1)
        change (freq[(size_t) i], frequencyOf (p));
    else if (i <= 3)
        change (slope[(size_t) i - 2], slopeOf (p));
    else if (i == 4)
        change (fftMode, truncated (p, 1.998f));
    else if (i == 5)
        change (twoBands, p < 0.5f);
    else if (i == 6)
        change (quality, truncated (p, 5.994f));
    else if (i == 7)
        fadeSeconds = std::pow (10.0f, 2.0f * p) * 0.002f;
    else if (i <= 13)
        gainTarget[(size_t) i - 8] = bandGain (p) * enables[(size_t) i - 8];
    else
    {
        switches[(size_t) i - 14] = p >= 0.5f;
        updateEnables ((i >= 14 && i <= 16) || (i >= 20 && i <= 22) ? 0 : 1);
    }
}

void Engine::updateEnables (int group) noexcept
{
    // Group 0 is the sends (mutes at switches 0..2, solos at 6..8), group 1 the levels.
    const int mute = group * 3, solo = 6 + group * 3;
    const bool anySolo = switches[(size_t) solo] || switches[(size_t) solo + 1] || switches[(size_t) solo + 2];
    for (int b = 0; b < 3; ++b)
    {
        const auto e = (size_t) (group * 3 + b);
        enables[e] = anySolo ? (switches[(size_t) (solo + b)] ? 1.0f : 0.0f) : (switches[(size_t) (mute + b)] ? 0.0f : 1.0f);
        gainTarget[e] = bandGain (params[8 + e]) * enables[e];
    }
}

float Engine::getParameter (int index) const noexcept { return index >= 0 && index <= 25 ? params[(size_t) index] : 0.0f; }

void Engine::designCrossovers() noexcept
{
    crossovers[0].design (slope[0], freq[0], sampleRate);
    if (!twoBands)
    {
        crossovers[1].design (slope[1], freq[1], sampleRate);
        crossovers[2].design (slope[1], freq[1], sampleRate);
    }
    dirty = false;
}

void Engine::reset (bool) noexcept
{
    for (auto& c : crossovers)
        c.clear();
    std::fill (dryLineL.begin(), dryLineL.end(), 0.0f);
    std::fill (dryLineR.begin(), dryLineR.end(), 0.0f);
    dryPos = 0;
    size = 0;
    activeSet = 0;
    dirty = true;
    gainNow = gainTarget;
    fadeCount = fadeLength = 4096;
    if (fftMode == 1)
    {
        fftRebuild();
        fadeCount = fadeLength;
    }
    else
        designCrossovers();
}

void Engine::fftRebuild() noexcept
{
    const int n = fftSizeFor (quality, sampleRate);
    if (n != size)
    {
        size = n;
        activeSet = 0;
        historyPos = 0;
        historyL.assign ((size_t) n, 0.0f);
        historyR.assign ((size_t) n, 0.0f);
        std::shared_ptr<const peqdr::Twiddles> table;
        for (const auto& t : tables)
            if (t->n == n)
                table = t;
        curve.assign ((size_t) n / 2 + 1, 0.0f);
        for (auto& f : filters)
        {
            if (table != nullptr)
                f.prepare (n, table);
            else
                f.prepare (n); // a rate the tables were not made for: not reached after
                               // setSampleRate
            f.setResponse (curve.data());
        }
    }
    const int d = activeSet;
    fftMagnitudeCurve (n, sampleRate, freq[0], slope[0], false, curve);
    filters[(size_t) (2 * d)].setResponse (curve.data());
    if (!twoBands)
    {
        fftMagnitudeCurve (n, sampleRate, freq[1], slope[1], true, curve);
        filters[(size_t) (2 * d + 1)].setResponse (curve.data());
    }
    dirty = false;
    fadeCount = 0;
    fadeLength = (int) (fadeSeconds * sampleRate);
    auto& low = filters[(size_t) (2 * d)];
    auto& high = filters[(size_t) (2 * d + 1)];
    low.reset();
    high.reset();
    for (int i = 0; i < n; ++i)
    {
        const auto k = (size_t) ((historyPos + i) % n);
        float l = historyL[k], r = historyR[k];
        low.processSample (l, r);
        l = historyL[k];
        r = historyR[k];
        high.processSample (l, r);
    }
    activeSet = 1 - d;
}

std::array<float, 6> Engine::bandsOfSet (int set, float left, float right, float dryL, float dryR) noexcept
{
    float lowL = left, lowR = right;
    filters[(size_t) (2 * set)].processSample (lowL, lowR);
    if (twoBands)
        return { lowL, lowR, 0.0f, 0.0f, dryL - lowL, dryR - lowR };
    float highL = left, highR = right;
    filters[(size_t) (2 * set + 1)].processSample (highL, highR);
    return { lowL, lowR, dryL - lowL - highL, dryR - lowR - highR, highL, highR };
}

void Engine::process (const float* left, const float* right, float* const* outputs, int numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const bool fft = fftMode == 1;
    if (!fft && dirty)
        designCrossovers();
    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t g = 0; g < 6; ++g)
            gainNow[g] += (gainTarget[g] - gainNow[g]) * gainCoef;
        const float l = left[i], r = right[i];
        std::array<float, 6> bands; // low, mid, high (left, right each)
        if (fft)
        {
            if (size == 0 || (dirty && fadeCount >= fadeLength))
                fftRebuild();
            historyL[(size_t) historyPos] = l;
            historyR[(size_t) historyPos] = r;
            historyPos = (historyPos + 1) % size;
            dryLineL[dryPos] = l;
            dryLineR[dryPos] = r;
            const auto aligned = (std::uint16_t) (dryPos - (3 * size) / 4);
            const float dryL = dryLineL[aligned], dryR = dryLineR[aligned];
            ++dryPos;
            if (fadeCount >= fadeLength)
                bands = bandsOfSet (1 - activeSet, l, r, dryL, dryR);
            else
            {
                const auto a = bandsOfSet (0, l, r, dryL, dryR), b = bandsOfSet (1, l, r, dryL, dryR);
                const float w = (float) fadeCount / (float) fadeLength;
                const float w0 = activeSet == 1 ? w : 1.0f - w;
                for (size_t k = 0; k < 6; ++k)
                    bands[k] = a[k] * w0 + b[k] * (1.0f - w0);
            }
        }
        else
        {
            const auto c0 = crossovers[0].process (l, r);
            if (twoBands)
                bands = { c0[0], c0[1], 0.0f, 0.0f, c0[2], c0[3] };
            else
            {
                const auto c1 = crossovers[1].process (c0[2], c0[3]);
                const auto c2 = crossovers[2].process (c0[0], c0[1]);
                bands = { c2[0] + c2[2], c2[1] + c2[3], c1[0], c1[1], c1[2], c1[3] };
            }
        }
        for (int b = 0; b < 3; ++b)
        {
            if (outputs[2 * b] != nullptr)
                outputs[2 * b][i] = bands[(size_t) (2 * b)] * gainNow[(size_t) b];
            if (outputs[2 * b + 1] != nullptr)
                outputs[2 * b + 1][i] = bands[(size_t) (2 * b + 1)] * gainNow[(size_t) b];
        }
        if (outputs[6] != nullptr)
            outputs[6][i] = bands[0] * gainNow[3] + bands[2] * gainNow[4] + bands[4] * gainNow[5];
        if (outputs[7] != nullptr)
            outputs[7][i] = bands[1] * gainNow[3] + bands[3] * gainNow[4] + bands[5] * gainNow[5];
        if (fft && fadeCount < fadeLength)
            ++fadeCount;
    }
}

int Engine::latencySamples() const noexcept { return fftMode == 1 ? 3 * fftSizeFor (quality, sampleRate) / 4 : 0; }
} // namespace kelv::fsplit
