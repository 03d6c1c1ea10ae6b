#pragma once

namespace kelv::dw
{
/** A direct-form-I biquad section's coefficients, normalised by a0. */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    /** One sample through the section whose history is h (x1, x2, y1, y2). */
    float run (float x, float* h) const noexcept
    {
        const float y = b0 * x + b1 * h[0] + b2 * h[1] - a1 * h[2] - a2 * h[3];
        h[1] = h[0];
        h[0] = x;
        h[3] = h[2];
        h[2] = y;
        return y;
    }
};

/** The plate reverb's twelve line lengths in samples at 20 kHz and full size. */
inline constexpr int reverbLineBase[12] = { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };

/** Type 1 low-pass, 2 high-pass, 3 band-pass, 4 notch, 5 all-pass; any other type passes. */
Biquad biquadFor (int type, float hz, float quality, float sampleRate) noexcept;
} // namespace kelv::dw
