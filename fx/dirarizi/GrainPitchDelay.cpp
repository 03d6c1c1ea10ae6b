#include "fx/dirarizi/GrainPitchDelay.h"

#include "fx/dsp/ClassicMath.h"

#include <algorithm>
#include <cmath>

namespace kelv::dirarizi
{
namespace
{
int nextRandom (std::uint32_t& state) noexcept
{
    state = state * 214013u + 2531011u;
    return (int) ((state >> 16) & 0x7FFFu);
}

/** Third-order interpolation through four neighbours; shared with the pre-delay read. */
inline float cubicThrough (float a, float b, float c, float dRaw, float f) noexcept
{
    const float d = dRaw * 0.166667f;
    return ((b + c) * 0.5f - a) * f * f + (((a - b) * 0.5f + (d - c * 0.166667f)) * f * f + (b - (a * 0.5f + c * 0.333333f) - d)) * f + a;
}
} // namespace

void GrainPitchDelay::prepare (float rate)
{
    sampleRate = rate;
    ringLength = std::max (1, (int) (rate * 0.8f));
    for (auto& r : ring)
        r.assign ((size_t) ringLength + 4, 0.0f);
    ringWrite = 0;
    window.assign (1028, 0.0f);
    for (int i = 0; i < 1024; ++i)
    {
        const double s = std::sin (3.141592653589793 * i / 1023.0);
        window[(size_t) i] = (float) (s * s);
    }
    delaySize = std::max (2, (int) (rate * 4.01f));
    for (auto& r : delayRing)
        r.assign ((size_t) delaySize + 4, 0.0f);
    delayWrite = 0;
    maxDelay = (float) (delaySize - 1);
    minDelay = rate * 0.001f;
    delayGlide = 4.41f / rate;
    delayCurrent = delayTargetSamples = rate * 0.1f;
    jitterRange = rate * 0.04535147f;
    overlap = 2.5f;
    intervalJitter = positionJitter = 0.0f;
    mix = 0.5f;
    pitch = 0.0f;
    ratio = 1.0f;
    grainLength = std::max (1, (int) (rate * 0.15f));
    tempo = 120.0f;
    setClip (1.0f, true);
    active.fill (0);
    previous[0] = previous[1] = 0.0f;
    countdown = 0; // the first grain starts on the first sample
}

void GrainPitchDelay::setPitch (float semitones) noexcept
{
    pitch = semitones;
    ratio = dsp::powf (2.0f, semitones * 0.083333336f);
}

void GrainPitchDelay::setPitchWithGrains (float semitones) noexcept
{
    setPitch (semitones);
    overlap = 2.25f;
    intervalJitter = 0.0f;
    const float base = (float) (int) (sampleRate * 0.15f);
    positionJitter = semitones == 0.0f ? 0.0f : 0.3f;
    if (semitones > 12.0f)
        grainLength = (int) (base - (semitones - 12.0f) * 6.25f);
    else if (semitones < -12.0f)
        grainLength = (int) (base - (semitones * 6.25f + 75.0f));
    else
        grainLength = (int) base;
    grainLength = std::max (1, grainLength);
}

void GrainPitchDelay::setDelayMs (float ms) noexcept
{
    const float t = ms * sampleRate * 0.001f;
    delayTargetSamples = t > maxDelay ? maxDelay : (t >= minDelay ? t : minDelay); // NaN gives the minimum
}

void GrainPitchDelay::setDelaySync (float sixteenths) noexcept
{
    delayTargetSamples = std::min (sixteenths * sampleRate * 15.0f / tempo + 1.0f, maxDelay);
    if (! (delayTargetSamples >= 0.0f))
        delayTargetSamples = minDelay;
}

float GrainPitchDelay::readRing (const std::vector<float>& r, float pos) const noexcept
{
    const int p = (int) pos;
    const float f = pos - (float) p;
    auto at = [&] (int k) {
        k %= ringLength;
        return r[(size_t) (k < 0 ? k + ringLength : k)];
    };
    return cubicThrough (at (p), at (p + 1), at (p - 1), at (p + 2), f);
}

void GrainPitchDelay::startGrain (std::uint32_t& randomState) noexcept
{
    const int r1 = nextRandom (randomState);
    countdown = (int) ((float) grainLength / overlap + 0.5f) - (int) (intervalJitter * jitterRange * (float) r1 * -3.051851e-05f);
    int slot = 0;
    while (slot < grainSlots && active[(size_t) slot] != 0)
        ++slot;
    if (slot == grainSlots)
        return;
    const int offset = ratio > 1.0f ? (int) ((float) grainLength * (ratio - 1.0f)) : 0;
    const int r2 = nextRandom (randomState);
    float start = (float) (ringWrite - offset - 5) - jitterRange * positionJitter * (float) r2 * 3.051851e-05f;
    while (start < 0.0f)
        start += (float) ringLength;
    while (start >= (float) ringLength)
        start -= (float) ringLength;
    active[(size_t) slot] = 1;
    position[(size_t) slot] = start;
    rate[(size_t) slot] = ratio;
    length[(size_t) slot] = remaining[(size_t) slot] = std::max (1, grainLength);
}

void GrainPitchDelay::process (int channels, const float* in, float* out, std::uint32_t& randomState) noexcept
{
    // Delay read, then the ring write through the one-zero smoother.
    delayCurrent += (delayTargetSamples - delayCurrent) * delayGlide;
    const int n = (int) delayCurrent;
    const float f = delayCurrent - (float) n;
    int k = delayWrite - n;
    while (k < 0)
        k += delaySize;
    k %= delaySize;
    const int k1 = k == 0 ? delaySize - 1 : k - 1;
    const float smooth = std::min (2.0f - ratio, 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        const float d = c < channels ? delayRing[c][(size_t) k1] * f + delayRing[c][(size_t) k] * (1.0f - f) : 0.0f;
        ring[c][(size_t) ringWrite] = ((1.0f - smooth) * previous[c] + (1.0f + smooth) * d) * 0.5f;
        previous[c] = d;
    }
    if (++ringWrite >= ringLength)
        ringWrite = 0;

    if (countdown-- < 2)
        startGrain (randomState);

    float grains[2] {};
    for (int s = 0; s < grainSlots; ++s)
    {
        if (active[(size_t) s] == 0)
            continue;
        const float u = (1.0f - (float) remaining[(size_t) s] / (float) length[(size_t) s]) * 1023.0f;
        const int w0 = std::clamp ((int) u, 0, 1023);
        const float wf = u - (float) w0;
        float w = window[(size_t) w0] * (1.0f - wf);
        if (w0 != 1023)
            w += window[(size_t) w0 + 1] * wf;
        for (int c = 0; c < channels; ++c)
            grains[c] += readRing (ring[c], position[(size_t) s]) * w;
        position[(size_t) s] += rate[(size_t) s];
        if (position[(size_t) s] >= (float) ringLength)
            position[(size_t) s] -= (float) ringLength;
        if (remaining[(size_t) s]-- < 2)
            active[(size_t) s] = 0;
    }

    for (int c = 0; c < channels; ++c)
    {
        if (clipGrains)
        {
            const float y = grains[c] * drive;
            const float shaped = y > 2.0f ? 1.0f : (y < -2.0f ? -1.0f : (2.0f - std::abs (y * 0.5f)) * y * 0.5f);
            grains[c] = clipLevel * shaped;
        }
        delayRing[c][(size_t) delayWrite] = in[c];
        out[c] = (1.0f - mix) * in[c] + mix * grains[c];
    }
    if (++delayWrite >= delaySize)
        delayWrite = 0;
}

void GrainPitchDelay::clear() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (ring[c].begin(), ring[c].end(), 0.0f);
        std::fill (delayRing[c].begin(), delayRing[c].end(), 0.0f);
        previous[c] = 0.0f;
    }
}
} // namespace kelv::dirarizi
