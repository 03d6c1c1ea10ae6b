#include "model/SampleSlicing.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
std::vector<float> detectSlices (const float* left, const float* right, std::int64_t frames, double sampleRate,
                                 float sensitivity, int maxSlices)
{
    std::vector<float> result { 0.0f };
    if (frames < 2048 || left == nullptr)
        return result;
    if (right == nullptr)
        right = left;

    const std::int64_t w = std::max<std::int64_t> (64, (std::int64_t) (sampleRate * 0.005));
    const std::int64_t windows = frames / w;
    std::vector<float> envelope ((size_t) windows);
    float peak = 0.0f;
    for (std::int64_t k = 0; k < windows; ++k)
    {
        double sum = 0.0;
        for (std::int64_t i = k * w; i < k * w + w; ++i)
        {
            const float mono = (left[i] + right[i]) * 0.5f;
            sum += (double) mono * (double) mono;
        }
        envelope[(size_t) k] = (float) std::sqrt (sum / (double) w);
        peak = std::max (peak, envelope[(size_t) k]);
    }
    if (peak <= 1e-6f || windows < 5)
        return result;

    const float s = sensitivity;
    const float floorLevel = ((1.0f - s) * 0.1f + 0.04f) * peak;
    const float ratio = s >= 0.0f ? 1.6f + 3.0f * (1.0f - std::min (s, 1.0f)) : 4.6f;
    const auto minGap = (std::int64_t) std::ceil (sampleRate * 0.06 / (double) w);

    std::int64_t last = 0;
    for (std::int64_t j = 4; j < windows && (int) result.size() < maxSlices; ++j)
    {
        const float v = envelope[(size_t) j];
        const float before = envelope[(size_t) j - 4] + envelope[(size_t) j - 3] + envelope[(size_t) j - 2] + envelope[(size_t) j - 1];
        if (! (v > floorLevel && v > before * 0.25f * ratio) || j - last < minGap)
            continue;
        result.push_back ((float) ((double) (j * w) / (double) frames));
        last = j;
    }
    return result;
}
} // namespace kelv
