#pragma once

#include <algorithm>
#include <iterator>

namespace kelv::dyn
{
/** A stereo delay of up to 8191 samples: two rings with one write position. A change of length
    clears it. Audio thread only. */
struct StereoDelayLine
{
    static constexpr int capacity = 8192;
    float rings[2][capacity] {};
    int write = 0, length = 0;

    void clear() noexcept
    {
        for (auto& r : rings)
            std::fill (std::begin (r), std::end (r), 0.0f);
        write = 0;
    }
    void setLength (int newLength) noexcept
    {
        newLength = std::clamp (newLength, 0, capacity - 1);
        if (newLength != length)
        {
            length = newLength;
            clear();
        }
    }
    void process (float& a, float& b) noexcept
    {
        if (length == 0)
            return;
        rings[0][write] = a;
        rings[1][write] = b;
        const int read = (write - length + capacity) % capacity;
        a = rings[0][read];
        b = rings[1][read];
        write = (write + 1) % capacity;
    }
};

/** A mono ring of up to 8191 samples whose length may change without clearing it. */
struct DelayRing
{
    static constexpr int capacity = 8192;
    float ring[capacity] {};
    int write = 0, length = 0;

    void clear() noexcept
    {
        std::fill (std::begin (ring), std::end (ring), 0.0f);
        write = 0;
    }
    float process (float x) noexcept
    {
        if (length == 0)
            return x;
        ring[write] = x;
        const float y = ring[(write - length + capacity) % capacity];
        write = (write + 1) % capacity;
        return y;
    }
};
} // namespace kelv::dyn
