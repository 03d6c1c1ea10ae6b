#include "engine/samples/AttackRestore.h"

#include "engine/samples/OnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
std::vector<float> monoMix (const std::vector<std::vector<float>>& channels)
{
    if (channels.empty())
        return {};
    if (channels.size() < 2)
        return channels[0];
    std::vector<float> mix (channels[0].size());
    const size_t n = std::min (channels[0].size(), channels[1].size());
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = i < n ? (channels[0][i] + channels[1][i]) * 0.5f : channels[0][i] * 0.5f;
    return mix;
}

void restoreTransients (std::vector<std::vector<float>>& stretched, const std::vector<std::vector<float>>& source,
                        double ratio, double sampleRate, double thresholdDb, double longestPasteSeconds)
{
    if (stretched.empty() || source.empty() || stretched.size() != source.size())
        return;
    const auto x = monoMix (source);
    const auto nIn = (int64_t) source[0].size();
    const auto onsets = detectOnsets (x.data(), (int) nIn, sampleRate, thresholdDb);
    if (onsets.empty())
        return;
    const auto y = monoMix (stretched);
    const auto nOut = (int64_t) stretched[0].size();

    const auto sr = sampleRate;
    const int64_t fadeIn = std::max (16, (int) (0.002 * sr));
    const int64_t fadeOut = std::max (32, (int) (0.008 * sr));
    const int64_t lead = (int) (0.004 * sr) + fadeIn;
    const int64_t longestLead = (int) (0.015 * sr) + fadeIn;
    const int64_t searchSpan = (int) (0.006 * sr);
    const int64_t longestPaste = (int) (sr * longestPasteSeconds);
    int64_t pasteEnd = 0;

    for (size_t o = 0; o < onsets.size(); ++o)
    {
        const int64_t a = onsets[o];
        const int64_t u = std::llround ((double) a * ratio);
        const int64_t next = o + 1 < onsets.size() ? std::llround ((double) onsets[o + 1] * ratio) : nOut;
        const int64_t room = next - (u + lead + fadeOut);
        if (room < fadeOut)
            continue;
        const int64_t reach = std::min (longestPaste, room);
        const int64_t first = std::max (fadeOut, reach - searchSpan);
        int64_t splice = u + reach;
        const int64_t shift = u - a;

        if (reach >= first)
        {
            double best = -2.0;
            for (int64_t d = u + first; d <= u + reach; d += 8)
            {
                if (d > nOut - fadeOut || d - shift < 0 || d - shift + fadeOut > nIn)
                    break;
                double sxy = 0.0, sxx = 0.0, syy = 0.0;
                for (int64_t k = 0; k < fadeOut; ++k)
                {
                    const double yv = y[(size_t) (d + k)], xv = x[(size_t) (d - shift + k)];
                    sxy += yv * xv;
                    sxx += xv * xv;
                    syy += yv * yv;
                }
                const double c = (sxx > 0.0 && syy > 0.0) ? sxy / std::sqrt (sxx * syy) : 0.0;
                if (c > best)
                {
                    best = c;
                    splice = d;
                }
            }
        }

        int64_t start = std::max (std::min (pasteEnd, u - lead), u - longestLead);
        start = std::max ({ start, shift, (int64_t) 0 });
        if (u - lead < start)
            continue;
        const int64_t end = std::min ({ nOut, nIn + shift, splice + fadeOut });
        pasteEnd = end;

        for (size_t ch = 0; ch < stretched.size(); ++ch)
        {
            auto& out = stretched[ch];
            const auto& src = source[ch];
            for (int64_t k = start; k < end; ++k)
            {
                double w;
                if (k < start + fadeIn)
                    w = 0.5 - 0.5 * std::cos (M_PI * (double) (k - start) / (double) fadeIn);
                else if (k >= splice)
                    w = 0.5 + 0.5 * std::cos (M_PI * (double) (k - splice) / (double) fadeOut);
                else
                    w = 1.0;
                const auto s = (size_t) (k - shift);
                if (s >= src.size() || (size_t) k >= out.size())
                    continue;
                out[(size_t) k] = (float) (src[s] * w + out[(size_t) k] * (1.0 - w));
            }
        }
    }
}
} // namespace kelv
