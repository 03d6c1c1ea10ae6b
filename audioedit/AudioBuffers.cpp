#include "audioedit/AudioBuffers.h"

#include <algorithm>
#include <cmath>

namespace kelv::audioedit
{
Range clampToAudio (const Audio& audio, Range& r)
{
    const auto length = audio.length();
    r.start = std::clamp<std::int64_t> (r.start, 0, length);
    r.end = std::clamp<std::int64_t> (r.end, 0, length);
    if (r.end < r.start)
        std::swap (r.start, r.end);
    return r;
}

Range clampedRange (const Audio& audio, Range& r)
{
    clampToAudio (audio, r);
    return r.end > r.start ? r : Range { 0, audio.length() };
}

Audio silentAudio (int channels, double sampleRate, std::int64_t frames)
{
    Audio a;
    a.sampleRate = sampleRate;
    a.channels.assign ((size_t) std::max (1, channels), std::vector<float> ((size_t) std::max<std::int64_t> (frames, 0), 0.0f));
    return a;
}

Audio convertChannels (const Audio& source, int channels, double sampleRate)
{
    const int n = std::max (1, channels);
    Audio result;
    result.sampleRate = sampleRate;
    const int m = (int) source.channels.size();
    if (m == 0)
    {
        result.channels.resize ((size_t) n);
        return result;
    }
    if (n == 1 && m > 1)
    {
        std::vector<float> mono (source.channels[0].size(), 0.0f);
        for (size_t i = 0; i < mono.size(); ++i)
        {
            float sum = 0.0f;
            for (const auto& c : source.channels)
                sum += i < c.size() ? c[i] : 0.0f;
            mono[i] = sum / (float) m;
        }
        result.channels.push_back (std::move (mono));
    }
    else
    {
        for (int i = 0; i < n; ++i)
            result.channels.push_back (source.channels[(size_t) std::min (i, m - 1)]);
    }
    if (sampleRate > 0.0 && source.sampleRate > 0.0 && std::abs (sampleRate - source.sampleRate) > 1e-6)
    {
        const auto newLength = std::llround ((double) source.length() * sampleRate / source.sampleRate);
        for (auto& c : result.channels)
            c = resampleSamples (c, newLength);
    }
    return result;
}

Audio copyRange (const Audio& source, Range& r)
{
    const auto length = source.length();
    r.start = std::clamp<std::int64_t> (r.start, 0, length);
    r.end = std::clamp<std::int64_t> (r.end, 0, length);
    Audio out;
    out.sampleRate = source.sampleRate;
    for (const auto& c : source.channels)
    {
        const auto end = std::min<std::int64_t> (r.end, (std::int64_t) c.size());
        out.channels.emplace_back (r.end > r.start && end > r.start ? std::vector<float> (c.begin() + r.start, c.begin() + end) : std::vector<float>());
    }
    return out;
}

std::vector<float> resampleSamples (const std::vector<float>& in, std::int64_t newLength, const std::function<bool()>& shouldCancel)
{
    if (newLength < 1)
        return {};
    const auto inLength = (std::int64_t) in.size();
    if (inLength == 0)
        return std::vector<float> ((size_t) newLength, 0.0f);
    if (newLength == inLength)
        return in;
    const double step = (double) inLength / (double) newLength;
    const double k = std::min (1.0, 1.0 / step);
    const double w = 16.0 / k;
    constexpr double pi = 3.14159265358979323846;
    std::vector<float> out ((size_t) newLength);
    for (std::int64_t i = 0; i < newLength; ++i)
    {
        if (i % 65536 == 0 && shouldCancel && shouldCancel())
            return {};
        const double p = ((double) i + 0.5) * step - 0.5;
        double sum = 0.0, weights = 0.0;
        for (auto j = (std::int64_t) std::ceil (p - w); j <= (std::int64_t) std::floor (p + w); ++j)
        {
            const double g = p - (double) j;
            const double sinc = std::abs (k * g) < 1e-9 ? 1.0 : std::sin (pi * k * g) / (pi * k * g);
            double window = 0.0;
            if (std::abs (g / w) < 1.0)
            {
                const double u = (g / w + 1.0) / 2.0;
                window = 0.42 - 0.5 * std::cos (2.0 * pi * u) + 0.08 * std::cos (4.0 * pi * u);
            }
            const double weight = sinc * k * window;
            sum += weight * in[(size_t) std::clamp<std::int64_t> (j, 0, inLength - 1)];
            weights += weight;
        }
        out[(size_t) i] = weights == 0.0 ? 0.0f : (float) (sum / weights);
    }
    return out;
}
} // namespace kelv::audioedit
