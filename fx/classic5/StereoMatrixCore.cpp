#include "fx/classic5/StereoMatrixCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::stereofx
{
namespace
{
constexpr int chunkFrames = 512;
constexpr double pi = 3.141592653589793;

/** The per-frame step that takes the gain to its target within the chunk, at most maxStep. */
float glide (StereoMatrixCore::Gain& g, int m, float maxStep) noexcept
{
    const float current = g.current;
    if (current == g.target)
        return 0.0f;
    float step = (g.target - current) / (float) m;
    g.current = g.target;
    if (std::abs (step) > maxStep)
    {
        step = std::copysign (maxStep, g.target - current);
        g.current = current + step * (float) m;
        if (std::abs (g.current) < 0x1p-24f)
        {
            g.current = 0.0f;
            step = -current / (float) m;
        }
    }
    return step;
}

double flushed (double v) noexcept { return std::abs (v) < 0x1p-24 ? 0.0 : v; }
} // namespace

void StereoMatrixCore::prepare (double rate)
{
    const double r = rate > 0.0 ? std::round (rate) : 44100.0;
    sampleRate = r;
    maxStep = (float) (44100.0 / r * 0.001);
    phaseFreqLimit = (float) (r * 0.4999);
    samplesPer10us = (float) (r / 100000.0);
    delayLine.reserve ((size_t) std::nearbyint (samplesPer10us * 50000.0f) + 2);
    x1 = x2 = y1 = y2 = 0.0;
    for (auto* g : { &leftToLeft, &rightToRight, &rightToLeft, &leftToRight })
        g->current = 0.0f;
}

void StereoMatrixCore::reset() noexcept
{
    x1 = x2 = y1 = y2 = 0.0;
    for (auto* g : { &leftToLeft, &rightToRight, &rightToLeft, &leftToRight })
        g->current = g->target;
}

void StereoMatrixCore::setDelay (int samples, bool right) noexcept
{
    delayLine.assign ((size_t) std::max (0, samples), 0.0f);
    delayIndex = 0;
    delayedChannel = right ? 1 : 0;
}

void StereoMatrixCore::setPhase (int mode, double frequencyHz) noexcept
{
    phaseMode = mode;
    if (mode == 0)
    {
        x1 = x2 = y1 = y2 = 0.0;
        return;
    }
    const double f = std::min (frequencyHz, (double) phaseFreqLimit);
    const double w = 2.0 * pi * f / sampleRate;
    const double alpha = std::sin (w);
    b0 = a2 = (1.0 - alpha) / (1.0 + alpha);
    b1 = a1 = -2.0 * std::cos (w) / (1.0 + alpha);
    b2 = 1.0;
}

void StereoMatrixCore::runDelayAndPhase (float* frames, int count) noexcept
{
    if (! delayLine.empty())
    {
        const auto length = (int) delayLine.size();
        for (int i = 0; i < count; ++i)
        {
            std::swap (frames[2 * i + delayedChannel], delayLine[(size_t) delayIndex]);
            if (++delayIndex == length)
                delayIndex = 0;
        }
    }
    if (phaseMode != 0)
    {
        const int channel = phaseMode < 0 ? 0 : 1;
        for (int i = 0; i < count; ++i)
        {
            const double x = frames[2 * i + channel];
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            frames[2 * i + channel] = (float) y;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        x1 = flushed (x1);
        x2 = flushed (x2);
        y1 = flushed (y1);
        y2 = flushed (y2);
    }
}

void StereoMatrixCore::process (float* left, float* right, int numSamples, bool difference) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    float work[2 * chunkFrames];
    float dry[2 * chunkFrames];
    for (int done = 0; done < numSamples;)
    {
        const int m = std::min (chunkFrames, numSamples - done);
        for (int i = 0; i < m; ++i)
        {
            work[2 * i] = left[done + i];
            work[2 * i + 1] = right[done + i];
        }
        if (difference)
            std::copy (work, work + 2 * m, dry);
        if (post == 0)
            runDelayAndPhase (work, m);

        const float ll = leftToLeft.current, rr = rightToRight.current, rl = rightToLeft.current, lr = leftToRight.current;
        const float sLL = glide (leftToLeft, m, maxStep), sRR = glide (rightToRight, m, maxStep);
        const float sRL = glide (rightToLeft, m, maxStep), sLR = glide (leftToRight, m, maxStep);
        if (sLL != 0.0f || sRR != 0.0f || sRL != 0.0f || sLR != 0.0f || rl != 0.0f || lr != 0.0f)
            for (int k = 0; k < m; ++k)
            {
                const float l = work[2 * k], r = work[2 * k + 1];
                work[2 * k] = l * (ll + (float) k * sLL) + r * (rl + (float) k * sRL);
                work[2 * k + 1] = r * (rr + (float) k * sRR) + l * (lr + (float) k * sLR);
            }
        else
            for (int k = 0; k < m; ++k)
            {
                work[2 * k] *= ll;
                work[2 * k + 1] *= rr;
            }

        if (post != 0)
            runDelayAndPhase (work, m);
        for (int i = 0; i < m; ++i)
        {
            left[done + i] = difference ? dry[2 * i] - work[2 * i] : work[2 * i];
            right[done + i] = difference ? dry[2 * i + 1] - work[2 * i + 1] : work[2 * i + 1];
        }
        done += m;
    }
}
} // namespace kelv::stereofx
