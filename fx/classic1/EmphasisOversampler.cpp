#include "fx/classic1/EmphasisOversampler.h"

#include <algorithm>

namespace kelv::emphasis
{
namespace
{
constexpr float size12A[] = { 0.016774667f, 0.13902149f, 0.3325011f, 0.5376611f, 0.7214184f, 0.8821858f };
constexpr float size12B[] = { 0.06501319f, 0.2309413f, 0.43649423f, 0.632961f, 0.80378085f, 0.95996875f };
constexpr float size6A[] = { 0.060297392f, 0.4125907f, 0.7727156f };
constexpr float size6B[] = { 0.21597144f, 0.6043586f, 0.9238861f };
constexpr float size4A[] = { 0.079866424f, 0.54535365f };
constexpr float size4B[] = { 0.28382933f, 0.8344119f };
constexpr int stageSizes[10] = { 12, 12, 6, 12, 6, 4, 12, 6, 4, 4 };

/** First stage and stage count of a factor's group. */
struct Group
{
    int first, count;
};
Group groupOf (int factor) noexcept
{
    switch (factor)
    {
        case 2: return { 0, 1 };
        case 4: return { 1, 2 };
        case 8: return { 3, 3 };
        case 16: return { 6, 4 };
        default: return { 0, 0 };
    }
}
} // namespace

float HalfBandStage::Branch::run (float x, int count) noexcept
{
    for (size_t s = 0; s < (size_t) count; ++s)
    {
        const float y = coefficient[s] * (x - y1[s]) + x1[s];
        x1[s] = x;
        y1[s] = y;
        x = y;
    }
    return x;
}

void HalfBandStage::init (int size) noexcept
{
    const float* ca = size == 12 ? size12A : (size == 6 ? size6A : size4A);
    const float* cb = size == 12 ? size12B : (size == 6 ? size6B : size4B);
    sections = size / 2;
    for (int s = 0; s < sections; ++s)
    {
        a.coefficient[(size_t) s] = ca[s];
        b.coefficient[(size_t) s] = cb[s];
    }
    clear();
}

void HalfBandStage::clear() noexcept
{
    a.x1 = a.y1 = b.x1 = b.y1 = {};
    previousB = 0.0f;
}

void HalfBandStage::upsample (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float x = in[i];
        out[2 * i] = 0.5f * a.run (x, sections);
        out[2 * i + 1] = 0.5f * b.run (x, sections);
    }
}

void HalfBandStage::downsample (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float ya = a.run (in[2 * i], sections);
        out[i] = 0.5f * (ya + previousB);
        previousB = b.run (in[2 * i + 1], sections);
    }
}

void HalfBandCascade::init() noexcept
{
    for (size_t s = 0; s < stages.size(); ++s)
        stages[s].init (stageSizes[s]);
}

void HalfBandCascade::clear() noexcept
{
    for (auto& s : stages)
        s.clear();
}

void HalfBandCascade::upsample (const float* in, float* out, int n, int factor, float* scratch) noexcept
{
    const auto group = groupOf (factor);
    if (group.count == 0)
    {
        std::copy (in, in + n, out);
        return;
    }
    // The two halves of the scratch take turns; the last stage writes the output. Each stage
    // halves the level of its zero-stuffed input, so the input is scaled by the factor first.
    float* halves[2] = { scratch, scratch + 8 * n };
    for (int i = 0; i < n; ++i)
        halves[0][i] = in[i] * (float) factor;
    int current = 0, length = n;
    for (int s = 0; s < group.count; ++s)
    {
        float* dest = s == group.count - 1 ? out : halves[current ^ 1];
        stages[(size_t) (group.first + s)].upsample (halves[current], dest, length);
        current ^= 1;
        length *= 2;
    }
}

void HalfBandCascade::downsample (const float* in, float* out, int n, int factor, float* scratch) noexcept
{
    const auto group = groupOf (factor);
    if (group.count == 0)
    {
        std::copy (in, in + n, out);
        return;
    }
    float* halves[2] = { scratch, scratch + 8 * n };
    const float* source = in;
    int current = 0, length = n * factor / 2;
    for (int s = group.count - 1; s >= 0; --s)
    {
        float* dest = s == 0 ? out : halves[current];
        stages[(size_t) (group.first + s)].downsample (source, dest, length);
        source = dest;
        current ^= 1;
        length /= 2;
    }
}
} // namespace kelv::emphasis
