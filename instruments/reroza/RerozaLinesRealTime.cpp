// Audio thread: the stamped lines of the resonators, chorus and delay.
#include "instruments/reroza/RerozaLines.h"

#include <algorithm>
#include <cmath>

namespace kelv::reroza
{
namespace
{
float flushTiny (float y) noexcept { return std::abs (y) < 1.0e-9f ? 0.0f : y; }
} // namespace

void StampedStorage::clear() noexcept
{
    for (auto& h : halves)
    {
        std::fill (h.values.begin(), h.values.end(), 0.0f);
        std::fill (h.stamps.begin(), h.stamps.end(), 0.0);
        h.count = 0;
        h.cursor = 0;
    }
    writeHalf = 0;
    writeTime = 0.0;
}

float StampedStorage::read (double time) noexcept
{
    auto& h = halves[1 - writeHalf];
    if (h.count <= 0)
        return 0.0f;
    for (int e = h.cursor; e <= h.count; ++e)
    {
        const int slot = carried + e;
        if (h.stamps[(size_t) slot] >= time)
        {
            h.cursor = e;
            const float ta = (float) h.stamps[(size_t) slot - 1];
            const float tb = (float) h.stamps[(size_t) slot];
            const float va = h.values[(size_t) slot - 1];
            if (tb <= ta)
                return flushTiny (va);
            const float dv = h.values[(size_t) slot] - va;
            return flushTiny ((float) (va + dv * ((float) time - ta) / (tb - ta)));
        }
    }
    h.cursor = h.count + 1;
    return 0.0f;
}

void StampedStorage::write (float value, double time) noexcept
{
    auto& w = halves[writeHalf];
    const int capacity = (int) w.values.size();
    if (time < 1.0)
    {
        const int slot = carried + w.count;
        if (slot < capacity - 1) // never reached while every rate is at least 1 / length
        {
            w.values[(size_t) slot] = value;
            w.stamps[(size_t) slot] = time;
            ++w.count;
        }
        writeTime = time;
        return;
    }
    auto& r = halves[1 - writeHalf];
    for (int i = 0; i < carried; ++i)
    {
        w.values[(size_t) i] = r.values[(size_t) (r.count + i)];
        w.stamps[(size_t) i] = r.stamps[(size_t) (r.count + i)] - 1.0;
    }
    const int beyond = std::min (carried + w.count, capacity - 1);
    w.values[(size_t) beyond] = value;
    w.stamps[(size_t) beyond] = time;
    w.cursor = 0;
    writeHalf = 1 - writeHalf;
    r.count = 1;
    r.cursor = 0;
    r.values[carried] = value;
    r.stamps[carried] = time - 1.0;
    writeTime = time - 1.0;
}

void ResonatorLine::reset() noexcept
{
    rate = std::max (minRate, std::min (0.2, 2.0 / (length + 2)));
    smoothed = 0.0;
    storage.clear();
}

float ResonatorLine::process (float x) noexcept
{
    const double t = storage.writeTime;
    const float y = storage.read (t);
    smoothed = (float) (smoothed + (y - smoothed) * 0.5);
    const float input = std::abs (x) < 1.0e-9f ? 0.0f : x;
    storage.write (input + (float) (smoothed * feedback), t + rate);
    return y;
}

void ModulatedLine::reset() noexcept
{
    targetRate = smoothedRate = 2.0 / (length + 2);
    targetWet = 1.0;
    feedback = lfoStep = depth = smoothedWet = lfoPhase = 0.0;
    storage.clear();
    storage.writeTime = startPhase;
}

float ModulatedLine::process (float x) noexcept
{
    const double tri = lfoPhase < 0.5 ? 2.0 * lfoPhase : 2.0 - 2.0 * lfoPhase;
    lfoPhase += lfoStep;
    if (lfoPhase >= 1.0)
        lfoPhase -= std::floor (lfoPhase);
    const double t = storage.writeTime;
    const float y = storage.read (t);
    const double sweep = std::max (1.0, 1.0 + depth * tri * tri * (3.0 - 2.0 * tri));
    const double step = std::max (minRate, std::min (0.2, smoothedRate * sweep));
    const float input = std::abs (x) < 1.0e-9f ? 0.0f : x;
    storage.write (input + (float) (feedback * y), t + step);
    const float z = (float) (y * smoothedWet);
    smoothedWet = (float) (smoothedWet + (float) (targetWet - smoothedWet) * 0.01);
    if (std::abs (smoothedWet) < 1.0e-9)
        smoothedWet = 0.0;
    smoothedRate += (targetRate - smoothedRate) * 0.005;
    return z;
}
} // namespace kelv::reroza
