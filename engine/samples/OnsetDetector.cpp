#include "engine/samples/OnsetDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelv
{
std::vector<int> detectOnsets (const float* x, int n, double sampleRate, double thresholdDb)
{
    std::vector<int> result;
    if (x == nullptr || n <= 255)
        return result;

    std::vector<float> d ((size_t) n);
    d[0] = x[0];
    for (int i = 1; i < n; ++i)
        d[(size_t) i] = x[i] - x[i - 1];

    const int envLength = n / 16 + 1;
    std::vector<float> env ((size_t) envLength);
    float peak = 0.0f;
    for (int k = 0; k < envLength; ++k)
    {
        float sum = 0.0f;
        for (int j = std::max (0, 16 * k - 32); j < std::min (16 * k + 32, n); ++j)
            sum += d[(size_t) j] * d[(size_t) j];
        env[(size_t) k] = std::sqrt (sum / 64.0f);
        peak = std::max (peak, env[(size_t) k]);
    }
    if (! (peak > 0.0f))
        return result;

    const auto ratio = (float) std::pow (10.0, thresholdDb / 20.0);
    const int back = std::max (1, (int) (0.01 * sampleRate) / 16);
    const int ahead = std::max (1, (int) (0.003 * sampleRate) / 16);
    struct Candidate
    {
        int frame;
        float strength;
    };
    std::vector<Candidate> candidates;
    for (int k = 0; k + back + ahead < envLength; ++k)
    {
        const float v = env[(size_t) (k + back + ahead)];
        if (v < 0.02f * peak)
            continue;
        float before = 0.0f;
        for (int j = k; j < k + back; ++j)
            before = std::max (before, env[(size_t) j]);
        const float q = v / std::max (peak * 1e-4f, before);
        if (q >= ratio)
            candidates.push_back ({ 16 * (k + back), q });
    }
    std::stable_sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b) { return a.strength > b.strength; });

    const int spacing = (int) (0.05 * sampleRate);
    for (auto& c : candidates)
    {
        bool close = false;
        for (int taken : result)
            if (std::abs (taken - c.frame) < spacing)
            {
                close = true;
                break;
            }
        if (! close)
            result.push_back (c.frame);
    }
    std::sort (result.begin(), result.end());

    for (auto& w : result)
    {
        const int lo = std::max (0, w - (int) (0.002 * sampleRate));
        const int hi = std::min (w + (int) (0.012 * sampleRate), n - 8);
        float largest = 0.0f;
        for (int g = lo; g < hi; g += 8)
            for (int i = g; i < g + 8 && i < n; ++i)
                largest = std::max (largest, std::abs (x[i]));
        for (int g = lo; g < hi; g += 8)
        {
            float groupMax = 0.0f;
            int at = g;
            for (int i = g; i < g + 8 && i < n; ++i)
                if (std::abs (x[i]) > groupMax)
                {
                    groupMax = std::abs (x[i]);
                    at = i;
                }
            if (groupMax >= 0.5f * largest && largest > 0.0f)
            {
                w = at;
                break;
            }
        }
    }
    return result;
}
} // namespace kelv
