// DelayLine: process, delayInPlace and clear run on the audio thread.
#include "engine/rack/DelayLine.h"

#include <algorithm>
#include <utility>

namespace kelv
{
void DelayLine::resize (int count)
{
    length = std::max (count, 1);
    left.assign ((size_t) length, 0.0f);
    right.assign ((size_t) length, 0.0f);
    position = 0;
    silentSamples = length;
}

void DelayLine::process (const float* inLeft, const float* inRight, float gain, float* outLeft, float* outRight, int count) noexcept
{
    if (count <= 0)
        return;
    if (inLeft == nullptr)
    {
        if (silentSamples >= length)
            return;
        silentSamples = silentSamples > (1 << 30) - count ? (1 << 30) : silentSamples + count;
    }
    else
    {
        silentSamples = 0;
    }

    auto* l = left.data();
    auto* r = right.data();
    for (int k = 0; k < count; ++k)
    {
        outLeft[k] += l[position];
        outRight[k] += r[position];
        if (inLeft != nullptr)
        {
            l[position] = inLeft[k] * gain;
            r[position] = (inRight != nullptr ? inRight[k] : inLeft[k]) * gain;
        }
        else
        {
            l[position] = 0.0f;
            r[position] = 0.0f;
        }
        if (++position == length)
            position = 0;
    }
}

void DelayLine::delayInPlace (float* l, float* r, int count) noexcept
{
    if (count <= 0)
        return;
    for (int k = 0; k < count; ++k)
    {
        std::swap (l[k], left[(size_t) position]);
        std::swap (r[k], right[(size_t) position]);
        if (++position == length)
            position = 0;
    }
    silentSamples = 0;
}

void DelayLine::clear() noexcept
{
    if (silentSamples < length)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        silentSamples = length;
    }
}
} // namespace kelv
