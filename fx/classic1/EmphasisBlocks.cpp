#include "fx/classic1/EmphasisBlocks.h"

#include "fx/dsp/ClassicMath.h"

#include <algorithm>
#include <cmath>

namespace kelv::emphasis
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
} // namespace

std::uint64_t wholeSamples (double seconds, double rate) noexcept
{
    const double v = seconds * rate;
    return v > 0.0 ? (std::uint64_t) (v + 1e-7) : 0;
}

void OnePole::setRate (float r) noexcept
{
    rate = r;
    update();
}

void OnePole::setCutoff (float hz) noexcept
{
    cutoff = hz;
    update();
}

void OnePole::update() noexcept { coefficient = dsp::expd (-twoPi * cutoff / rate); }

//==============================================================================
void FixedDelay::allocate()
{
    if (ring.empty())
        ring.assign ((size_t) 1 << ringBits, 0.0f);
}

void FixedDelay::setRate (float r) noexcept
{
    rate = r;
    delay = wholeSamples (time, rate);
}

void FixedDelay::process (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        ring[write] = in[i];
        out[i] = ring[(std::uint32_t) (write - delay) & ringMask];
        write = (write + 1) & ringMask;
    }
}

void FixedDelay::clear() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    write = 0;
}

//==============================================================================
void FractionalDelay::allocate()
{
    if (ring.empty())
        ring.assign ((size_t) 1 << ringBits, 0.0f);
}

void FractionalDelay::setRate (float r) noexcept
{
    rate = r;
    glide = dsp::expd (-10.0 * pi / rate);
    target = (float) wholeSamples (time, rate);
}

void FractionalDelay::setDelaySamples (double samples) noexcept
{
    target = (float) std::max (0.0, std::floor (samples));
    time = (float) (target / rate);
}

void FractionalDelay::process (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        ring[write] = in[i];
        current = (float) ((current - target) * glide + target);
        const float d = std::abs (current - target) < 0.001f * target ? std::round (target) : current;
        const auto whole = (std::uint32_t) d;
        const float f = d - (float) whole;
        const float a = ring[(write - whole) & ringMask], b = ring[(write - whole + 1) & ringMask];
        out[i] = a + (b - a) * f;
        write = (write + 1) & ringMask;
    }
}

void FractionalDelay::clear() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    write = 0;
}

//==============================================================================
void PeakHold8::setRate (float rate) noexcept { length = std::max (window, 0.0f) * 0.125f * rate; }

void PeakHold8::process (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float x = in[i];
        for (size_t s = 0; s < 8; ++s)
        {
            if (x >= held[s] || (float) counter[s] >= length)
            {
                counter[s] = 0;
                held[s] = x;
            }
            else
                ++counter[s];
            x = held[s];
        }
        out[i] = x;
    }
}

//==============================================================================
void Smoother8::setRate (float rate) noexcept
{
    const float omega = (float) (20.88512243870902 / rate);
    attack = dsp::expf (-omega / attackTime);
    release = dsp::expf (-omega / releaseTime);
}

void Smoother8::process (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float u = in[i];
        for (auto& s : state)
        {
            s = (s - u) * (s < u ? attack : release) + u;
            u = s;
        }
        out[i] = u;
    }
}

void AttackReleaseFilter::setRate (float rate) noexcept
{
    attack = dsp::expd (-twoPi / (rate * (double) attackTime));
    release = dsp::expd (-twoPi / (rate * (double) releaseTime));
}

//==============================================================================
void StageLimiter::setTimes (float attack, float holdSeconds, float release) noexcept
{
    attackTime = attack;
    holdTime = holdSeconds;
    releaseTime = release;
}

void StageLimiter::setRate (float r) noexcept
{
    stageRate = r;
    overHoldLength = 0.025f * r;
    hold.setWindow (std::max (holdTime, 0.0f));
    hold.setRate (r);
    smoother.setTimes (attackTime, releaseTime);
    smoother.setRate (r);
    onePole.setTimes (attackTime, releaseTime);
    onePole.setRate (r);
}

void StageLimiter::process (const float* levels, float* gains, int n) noexcept
{
    if (n < 1)
        return;
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        if (levels[i] >= overHeld || (float) overCounter >= overHoldLength)
        {
            overHeld = levels[i];
            overCounter = 0;
        }
        else
            ++overCounter;
        if (overHeld >= 1.0018674f)
            ++count;
    }
    over = (float) count / (float) n;

    hold.process (levels, gains, n);
    for (int i = 0; i < n; ++i)
        gains[i] = std::max (gains[i], 1.0f);
    if (singlePole)
        for (int i = 0; i < n; ++i)
            gains[i] = onePole.process (gains[i]);
    else
        smoother.process (gains, gains, n);
    for (int i = 0; i < n; ++i)
        gains[i] = std::min (1.0f / gains[i], 1.0f);
}

//==============================================================================
void TruePeakDetector::buildKernel()
{
    for (size_t k = 0; k < kernel.size(); ++k)
    {
        const auto x = (double) (float) ((double) k / 4.0 - 48.0);
        const double sinc = std::abs (x) < 1e-6 ? 1.0 : std::sin (pi * x) / (pi * x);
        kernel[k] = (float) (std::sin (pi * (double) k / 384.0) * sinc);
    }
    ring.fill (0.0f);
    position = 0;
}

void TruePeakDetector::process (const float* in, float* levels, float* scratch, int n) noexcept
{
    constexpr int size = 392;
    for (int i = 0; i < n; ++i)
    {
        const float x = in[i];
        const int first = std::min (385, size - position);
        for (int j = 0; j < first; ++j)
            ring[(size_t) (position + j)] += kernel[(size_t) j] * x;
        for (int j = first; j < 385; ++j)
            ring[(size_t) (j - first)] += kernel[(size_t) j] * x;
        float level = 0.0f;
        for (int m = 0; m < 4; ++m)
        {
            const float v = ring[(size_t) (position + m)];
            scratch[4 * i + m] = v;
            level = std::max (level, std::abs (v));
        }
        for (int m = 0; m < 4; ++m)
            ring[(size_t) ((position - 7 + m + size) % size)] = 0.0f;
        position = position >= 388 ? position - 388 : position + 4;
        levels[i] = level;
    }
}

//==============================================================================
void LevellingStage::setRate (float r) noexcept
{
    rate = r;
    invRate = 1.0f / r;
    hold.setWindow (0.05f);
    hold.setRate (r);
    const float k = 1.0f / std::sqrt (dsp::powf (2.0f, 1.0f / (float) envelopeOrder) - 1.0f);
    omega = (float) (twoPi * k / r);
    cascadeAttack = dsp::expf (-omega / attackTime);
    firstAttack = dsp::expd (-twoPi / (r * (double) attackTime));
    levelCoefficient = dsp::expd (-40.0 * pi / r);
    releaseRise = 0.15f * recoveryScale;
    releaseFall = 0.6f * recoveryScale * recoveryScale;
}

void LevellingStage::setOrder (int n) noexcept
{
    envelopeOrder = std::clamp (n, 1, 8);
    const float k = 1.0f / std::sqrt (dsp::powf (2.0f, 1.0f / (float) envelopeOrder) - 1.0f);
    omega = invRate * (float) twoPi * k;
    cascadeAttack = dsp::expf (-omega / attackTime);
    std::fill (stages.begin() + 1, stages.end(), stages[0]);
}

void LevellingStage::setAttackTime (float seconds) noexcept
{
    attackTime = seconds;
    cascadeAttack = dsp::expf (-omega / attackTime);
    firstAttack = dsp::expd (-twoPi / (rate * (double) attackTime));
}

void LevellingStage::setRecoveryScale (float scale) noexcept
{
    recoveryScale = scale;
    releaseRise = 0.15f * scale;
    releaseFall = 0.6f * scale * scale;
}

void LevellingStage::process (float* levels, int n) noexcept
{
    hold.process (levels, levels, n);
    for (int i = 0; i < n; ++i)
    {
        const float x = levels[i];
        float f;
        if (instant)
            f = 0.005f;
        else
        {
            const float scaled = levelScale * x;
            levelState = (float) ((levelState - scaled) * levelCoefficient + scaled);
            const float b = std::isnan (levelState) ? gainFloor : std::max (levelState, gainFloor);
            const float gf = std::max (lastGain, gainFloor);
            const float a = 8.685889f * dsp::logf (std::max (b / gf, gainFloor));
            const float gainDb = 8.685889f * dsp::logf (gf);
            f = (-0.33f * inputDb > gainDb || a < -0.5f * inputDb) ? 1.0f + recovery * std::sqrt (std::abs (gainDb + 0.33f * inputDb)) : 1.0f;
            f *= (a > 6.0f - inputDb && t1 > t2) ? releaseRise : releaseFall;
        }
        const float w = std::max (x, 1.0f);
        if (envelopeOrder == 1)
        {
            const double releaseCoefficient = dsp::expd (-twoPi * invRate / f);
            firstState = (float) ((firstState - w) * (w > firstState ? firstAttack : releaseCoefficient) + w);
            lastGain = std::min (1.0f / std::max (firstState, gainFloor), 1.0f);
            t2 = t1;
            t1 = lastGain;
        }
        else
        {
            const float releaseCoefficient = dsp::expf (-omega / f);
            stages[0] = (stages[0] - w) * (w > stages[0] ? cascadeAttack : releaseCoefficient) + w;
            for (int j = 1; j < envelopeOrder; ++j)
            {
                const float in = stages[(size_t) j - 1];
                auto& s = stages[(size_t) j];
                s = (s - in) * (in > s ? cascadeAttack : releaseCoefficient) + in;
            }
            lastGain = std::min (1.0f / std::max (stages[(size_t) envelopeOrder - 1], gainFloor), 1.0f);
            t2 = t1;
            t1 = std::min (1.0f / std::max (stages[0], gainFloor), 1.0f);
        }
        levels[i] = lastGain;
    }
}
} // namespace kelv::emphasis
