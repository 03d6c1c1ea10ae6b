#include "io/export/RenderPostProcessing.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void applyTail (std::vector<float>& left, std::vector<float>& right, std::int64_t endSample, int tailMode)
{
    if (tailMode == 1 || endSample < 1)
        return;
    const auto n = (std::int64_t) left.size();
    const auto end = (size_t) endSample;
    if (n > endSample && tailMode == 2)
        for (std::int64_t i = endSample; i < n; ++i)
        {
            const auto target = (size_t) (i % endSample);
            left[target] += left[(size_t) i];
            if ((size_t) i < right.size())
                right[target] += right[(size_t) i];
        }
    left.resize (end, 0.0f);
    right.resize (end, 0.0f);
}

float normalizeGain (float peak) noexcept
{
    return peak > 1e-9f ? 1.0f / peak : 1.0f;
}

void applyChannelMode (std::vector<float>& left, const std::vector<float>& right, std::int64_t frames, int channels)
{
    const auto n = (size_t) std::clamp<std::int64_t> (frames, 0, (std::int64_t) std::min (left.size(), right.size()));
    if (channels == 1)
        for (size_t i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
    else if (channels == 3)
        std::copy (right.begin(), right.begin() + (std::ptrdiff_t) n, left.begin());
}

float peakOf (const std::vector<float>& left, const std::vector<float>& right, std::int64_t frames) noexcept
{
    float peak = 0.0f;
    const auto n = (size_t) std::max<std::int64_t> (frames, 0);
    for (size_t i = 0; i < n && i < left.size(); ++i)
        peak = std::max (peak, std::abs (left[i]));
    for (size_t i = 0; i < n && i < right.size(); ++i)
        peak = std::max (peak, std::abs (right[i]));
    return peak;
}

void ditherForExport (std::vector<float>& left, std::vector<float>* right, int bits, bool noiseShaping)
{
    TpdfDither dither;
    const auto n = left.size();
    for (size_t start = 0; start < n; start += 512)
    {
        const int count = (int) std::min<size_t> (512, n - start);
        dither.process (left.data() + start, count, TpdfDither::left, bits, noiseShaping);
        if (right != nullptr && start < right->size())
            dither.process (right->data() + start, (int) std::min<size_t> ((size_t) count, right->size() - start),
                            TpdfDither::right, bits, noiseShaping);
    }
}
} // namespace kelv
