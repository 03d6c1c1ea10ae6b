#pragma once

#include <array>

// Polyphase IIR half-band cascades that take the Emphasis peak stage to 2..16 times the rate and
// back. Allocation-free; the caller provides the scratch buffers.
namespace kelv::emphasis
{
class HalfBandStage
{
public:
    /** size 12, 6 or 4: 6, 3 or 2 sections per branch. */
    void init (int size) noexcept;
    void clear() noexcept;
    /** n samples in, 2n out. */
    void upsample (const float* in, float* out, int n) noexcept;
    /** 2n samples in, n out. */
    void downsample (const float* in, float* out, int n) noexcept;

private:
    struct Branch
    {
        std::array<float, 6> coefficient {}, x1 {}, y1 {};
        float run (float x, int sections) noexcept;
    };
    int sections = 0;
    Branch a, b;
    float previousB = 0.0f;
};

class HalfBandCascade
{
public:
    HalfBandCascade() { init(); }
    void init() noexcept;
    void clear() noexcept;
    /** n samples to n·factor; scratch holds 16·n floats. factor 1 copies. */
    void upsample (const float* in, float* out, int n, int factor, float* scratch) noexcept;
    /** n·factor samples to n. */
    void downsample (const float* in, float* out, int n, int factor, float* scratch) noexcept;

private:
    std::array<HalfBandStage, 10> stages;
};
} // namespace kelv::emphasis
