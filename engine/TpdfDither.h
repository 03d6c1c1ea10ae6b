#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelv
{
/** Triangular dither with optional noise shaping, for one output file. Each sample stays half a
    step above its quantised level, so a writer that converts floats to integers lands on that
    level. The random state is shared by both channels, the error history is not; both carry
    across blocks. Allocates nothing. */
class TpdfDither
{
public:
    enum Channel
    {
        left = 0,
        right = 1
    };

    void process (float* samples, int count, int channel, int bits, bool noiseShaping) noexcept
    {
        const float w = std::ldexp (1.0f, bits - 1);
        const float half = 0.5f / w;
        auto& e1 = error1[channel & 1];
        auto& e2 = error2[channel & 1];
        for (int i = 0; i < count; ++i)
        {
            const float x = noiseShaping ? samples[i] - (2.0f * e1 - e2) : samples[i];
            const std::uint32_t r1 = next (state);
            const std::uint32_t r2 = next (r1);
            state = r2;
            const float noise = (float) ((std::int32_t) (r1 >> 8) - (std::int32_t) (r2 >> 8)) * (1.0f / 16777216.0f);
            float y = std::round (x * w + noise) / w;
            y = std::clamp (y, -1.0f, 1.0f - 1.0f / w);
            samples[i] = y + half;
            e2 = e1;
            e1 = y - x;
        }
    }

private:
    static std::uint32_t next (std::uint32_t s) noexcept
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }

    std::uint32_t state = 2654435769u;
    float error1[2] {}, error2[2] {};
};
} // namespace kelv
