#include "fx/core/ParametricEq.h"

#include <cmath>

namespace kelv::peqdr
{
static inline double runSection (natives::PeqSection& s, double x, int side) noexcept
{
    double& s1 = s.state[side * 2];
    double& s2 = s.state[side * 2 + 1];
    const double y = s.b0 * x + s1;
    s1 = s.b1 * x - s.a1 * y + s2;
    s2 = s.b2 * x - s.a2 * y;
    return y;
}
} // namespace kelv::peqdr

namespace kelv
{
ParametricEq::ParametricEq()
{
    for (auto& c : copy)
        c.store (0.0f, std::memory_order_relaxed);
}

ParametricEq::ParametricEq (const float* drParams)
{
    takeCopy (drParams);
    engine.configure (peqdr::EqState::fromParams (drParams));
    drConfigured.store (true, std::memory_order_release);
}

bool ParametricEq::copyDiffers (const float* p) const noexcept
{
    for (int i = 0; i < 192; ++i)
        if (dsp::differs (p[i], copy[(size_t) i].load (std::memory_order_relaxed)))
            return true;
    return false;
}

void ParametricEq::takeCopy (const float* p) noexcept
{
    for (int i = 0; i < 192; ++i)
        copy[(size_t) i].store (p[i], std::memory_order_relaxed);
}

void ParametricEq::prepare (double rate) noexcept
{
    sampleRate = rate;
    if (! drConfigured.load (std::memory_order_acquire))
        for (auto& c : copy)
            c.store (-1.0f, std::memory_order_relaxed);
    engine.prepare (rate);
    for (auto& band : bands)
        for (auto& s : band)
            s.state[0] = s.state[1] = s.state[2] = s.state[3] = 0.0;
    engine.reset();
}

void ParametricEq::reset() noexcept
{
    for (auto& band : bands)
        for (auto& s : band)
            s.state[0] = s.state[1] = s.state[2] = s.state[3] = 0.0;
    engine.reset();
}

int ParametricEq::latencySamples() const noexcept
{
    return drConfigured.load (std::memory_order_acquire) ? engine.latencySamples() : 0;
}

void ParametricEq::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;

    if (peqdr::modeOf (p) != 0)
    {
        if (copyDiffers (p) || ! drConfigured.load (std::memory_order_acquire))
        {
            takeCopy (p);
            engine.configure (peqdr::EqState::fromParams (p));
            drConfigured.store (true, std::memory_order_release);
        }
        engine.process (left, right, n);
        return;
    }

    drConfigured.store (false, std::memory_order_release);
    if (copyDiffers (p))
    {
        takeCopy (p);
        activeCount = 0;
        natives::PeqSection designed[4];
        for (int b = 0; b < 7; ++b)
        {
            const int count = natives::peqBandDesign (p, b, sampleRate, designed);
            for (int k = 0; k < 4; ++k)
            {
                auto& s = bands[b][k];
                if (k < count)
                {
                    s.b0 = designed[k].b0;
                    s.b1 = designed[k].b1;
                    s.b2 = designed[k].b2;
                    s.a1 = designed[k].a1;
                    s.a2 = designed[k].a2;
                    active[activeCount++] = &s;
                }
                else
                {
                    s.state[0] = s.state[1] = s.state[2] = s.state[3] = 0.0;
                }
            }
        }
        outputGain = p[28] < 0.0f ? (float) std::pow (10.0, -0.9)
                                  : (float) std::pow (10.0, (dsp::clamp01 (p[28]) - 0.5) * 36.0 / 20.0);
    }

    for (int k = 0; k < activeCount; ++k)
    {
        auto& s = *active[k];
        for (int i = 0; i < n; ++i)
        {
            left[i] = (float) peqdr::runSection (s, left[i], 0);
            right[i] = (float) peqdr::runSection (s, right[i], 1);
        }
    }
    if (outputGain != 1.0f)
        for (int i = 0; i < n; ++i)
        {
            left[i] *= outputGain;
            right[i] *= outputGain;
        }
}
} // namespace kelv
