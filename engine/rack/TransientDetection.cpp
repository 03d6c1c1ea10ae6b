#include "engine/rack/TransientDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelv
{
std::array<double, 4> stretchSettings (int type)
{
    if (type == 1)
        return { 0.06, 0.01, 6.0, 0.03 };
    if (type == 2)
        return { 0.06, 0.01, 9.0, 0.02 };
    return { 0.12, 0.02, 9.0, 0.02 };
}

std::vector<int> detectTransients (const float* x, int count, double sampleRate, double thresholdDb)
{
    std::vector<int> result;
    if (x == nullptr || count < 256)
        return result;

    std::vector<float> d ((size_t) count);
    d[0] = x[0];
    for (int i = 1; i < count; ++i)
        d[(size_t) i] = x[i] - x[i - 1];

    const int steps = count / 16 + 1;
    std::vector<float> env ((size_t) steps);
    float peak = 0.0f;
    for (int k = 0; k < steps; ++k)
    {
        const int from = std::max (16 * k - 32, 0);
        const int to = std::min (16 * k + 32, count);
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) d[(size_t) i] * d[(size_t) i];
        env[(size_t) k] = (float) std::sqrt (sum / 64.0);
        peak = std::max (peak, env[(size_t) k]);
    }
    if (! (peak > 0.0f))
        return result;

    const double ratio = std::pow (10.0, thresholdDb / 20.0);
    const int before = std::max (1, (int) (sampleRate * 0.01) / 16);
    const int gap = std::max (1, (int) (sampleRate * 0.003) / 16);

    struct Candidate
    {
        int position;
        float strength;
    };
    std::vector<Candidate> candidates;
    for (int j = 0; j + before + gap < steps; ++j)
    {
        float u = 0.0f;
        for (int i = j; i < j + before; ++i)
            u = std::max (u, env[(size_t) i]);
        const float v = env[(size_t) (j + before + gap)];
        if (v < 0.02f * peak)
            continue;
        const float strength = v / std::max (u, peak * 1e-4f);
        if (strength >= ratio)
            candidates.push_back ({ (j + before) * 16, strength });
    }
    std::stable_sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b) { return a.strength > b.strength; });

    const int minGap = (int) (0.05 * sampleRate);
    for (const auto& c : candidates)
        if (std::all_of (result.begin(), result.end(), [&] (int p) { return std::abs (p - c.position) >= minGap; }))
            result.push_back (c.position);
    std::sort (result.begin(), result.end());

    for (auto& p : result)
    {
        int start = std::max (p - (int) (0.002 * sampleRate), 0);
        const int end = std::min (p + (int) (0.012 * sampleRate), count - 8);
        float big = 0.0f;
        for (int i = start; i < end; ++i)
            big = std::max (big, std::abs (x[i]));
        for (int b = start; b < end; b += 8)
        {
            const int stop = std::min (b + 8, end);
            int at = b;
            float m = 0.0f;
            for (int i = b; i < stop; ++i)
                if (std::abs (x[i]) > m)
                {
                    m = std::abs (x[i]);
                    at = i;
                }
            if (m >= big / 2.0f && big > 0.0f)
            {
                p = at;
                break;
            }
        }
    }
    return result;
}
} // namespace kelv
