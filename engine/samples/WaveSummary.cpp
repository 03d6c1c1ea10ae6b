#include "engine/samples/WaveSummary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::wave
{
namespace
{
/** Second-order section (Audio EQ Cookbook, Q = 1/sqrt 2), transposed direct form II. */
struct Section
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    static Section make (double w, bool highPass)
    {
        const double c = std::cos (w), alpha = std::sin (w) / std::sqrt (2.0);
        const double a0 = 1.0 + alpha;
        Section s;
        if (highPass)
        {
            s.b0 = s.b2 = (1.0 + c) / 2.0 / a0;
            s.b1 = -(1.0 + c) / a0;
        }
        else
        {
            s.b0 = s.b2 = (1.0 - c) / 2.0 / a0;
            s.b1 = (1.0 - c) / a0;
        }
        s.a1 = -2.0 * c / a0;
        s.a2 = (1.0 - alpha) / a0;
        return s;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

int16_t quantisePeak (double v, double scale) { return (int16_t) std::lround (std::clamp (v / scale, -1.0, 1.0) * 32767.0); }
uint16_t quantiseLevel (double v, double scale) { return (uint16_t) std::lround (std::min (v / scale, 1.0) * 65535.0); }

uint16_t mergeLevel (const Bin* bins, int k, uint16_t Bin::*field)
{
    double s = 0.0;
    for (int i = 0; i < k; ++i)
        s += (double) (bins[i].*field) * (double) (bins[i].*field);
    return (uint16_t) std::lround (std::min (std::sqrt (s / k), 65535.0));
}

uint16_t mergeRms (const Bin* bins, int k, int ch)
{
    double s = 0.0;
    for (int i = 0; i < k; ++i)
        s += (double) bins[i].rms[ch] * (double) bins[i].rms[ch];
    return (uint16_t) std::lround (std::min (std::sqrt (s / k), 65535.0));
}

template <typename T>
void put (std::vector<uint8_t>& out, T v)
{
    uint8_t bytes[sizeof (T)];
    std::memcpy (bytes, &v, sizeof (T));
    out.insert (out.end(), bytes, bytes + sizeof (T));
}

template <typename T>
T get (const uint8_t* p)
{
    T v;
    std::memcpy (&v, p, sizeof (T));
    return v;
}
} // namespace

Summary summarise (const float* left, const float* right, uint64_t frames, double sampleRate, const std::atomic<bool>* cancel)
{
    Summary s;
    s.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    s.channels = (right != nullptr && right != left) ? 2 : 1;
    if (s.channels == 1)
        right = left;
    if (left == nullptr || frames == 0)
        return s;

    while (frames / s.blockSize > 262144)
        s.blockSize *= 2;
    float peak = 0.0f;
    for (uint64_t i = 0; i < frames; ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    s.peak = peak;
    s.scale = std::max (peak, 1.0f);
    const double scale = s.scale;

    const double rate = s.sampleRate;
    const double wLo = 2.0 * M_PI * std::min (250.0, 0.45 * rate) / rate;
    const double wHi = 2.0 * M_PI * std::min (4000.0, 0.45 * rate) / rate;
    Section low[2] = { Section::make (wLo, false), Section::make (wLo, false) };
    Section mid[4] = { Section::make (wLo, true), Section::make (wLo, true), Section::make (wHi, false), Section::make (wHi, false) };
    Section high[2] = { Section::make (wHi, true), Section::make (wHi, true) };

    const uint64_t binCount = (frames + s.blockSize - 1) / s.blockSize;
    std::vector<Bin> level0 ((size_t) binCount);
    for (uint64_t j = 0; j < binCount; ++j)
    {
        if (cancel != nullptr && j % 256 == 0 && cancel->load())
            return Summary();
        const uint64_t from = j * s.blockSize, to = std::min (from + s.blockSize, frames);
        float mn[2] = { left[from], right[from] }, mx[2] = { left[from], right[from] };
        double sum[5] = {};
        for (uint64_t i = from; i < to; ++i)
        {
            const float l = left[i], r = right[i];
            mn[0] = std::min (mn[0], l);
            mx[0] = std::max (mx[0], l);
            mn[1] = std::min (mn[1], r);
            mx[1] = std::max (mx[1], r);
            sum[0] += (double) l * l;
            sum[1] += (double) r * r;
            const double m = ((double) l + r) * 0.5;
            const double lo = low[1].process (low[0].process (m));
            const double md = mid[3].process (mid[2].process (mid[1].process (mid[0].process (m))));
            const double hi = high[1].process (high[0].process (m));
            sum[2] += lo * lo;
            sum[3] += md * md;
            sum[4] += hi * hi;
        }
        const double count = (double) (to - from);
        Bin& b = level0[(size_t) j];
        for (int ch = 0; ch < 2; ++ch)
        {
            b.min[ch] = quantisePeak (mn[ch], scale);
            b.max[ch] = quantisePeak (mx[ch], scale);
            b.rms[ch] = quantiseLevel (std::sqrt (sum[ch] / count), scale);
        }
        b.low = quantiseLevel (std::sqrt (sum[2] / count), scale);
        b.mid = quantiseLevel (std::sqrt (sum[3] / count), scale);
        b.high = quantiseLevel (std::sqrt (sum[4] / count), scale);
    }
    s.levels.push_back (std::move (level0));

    while (s.levels.back().size() >= 2)
    {
        const auto& prev = s.levels.back();
        const size_t n = prev.size();
        std::vector<Bin> next ((n + 3) / 4);
        for (size_t j = 0; j < next.size(); ++j)
        {
            const Bin* src = prev.data() + 4 * j;
            const int k = (int) std::min<size_t> (4, n - 4 * j);
            Bin b = src[0];
            for (int i = 1; i < k; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    b.min[ch] = std::min (b.min[ch], src[i].min[ch]);
                    b.max[ch] = std::max (b.max[ch], src[i].max[ch]);
                }
            b.rms[0] = mergeRms (src, k, 0);
            b.rms[1] = mergeRms (src, k, 1);
            b.low = mergeLevel (src, k, &Bin::low);
            b.mid = mergeLevel (src, k, &Bin::mid);
            b.high = mergeLevel (src, k, &Bin::high);
            next[j] = b;
        }
        s.levels.push_back (std::move (next));
    }
    s.length = frames;
    return s;
}

Column Summary::column (double start, double end, int channel) const noexcept
{
    Column c;
    if (levels.empty() || levels[0].empty() || end <= 0.0 || start >= (double) length)
        return c;
    const double s = std::max (start, 0.0);
    const double e = std::min (std::max (s, end), (double) length);
    const double width = e - s;
    const bool both = channel == -1;
    const int ch = (channel == 0 || channels < 2) ? 0 : 1;

    struct Values
    {
        double min, max, rms, low, mid, high;
    };
    auto valuesOf = [&] (const Bin& b) -> Values
    {
        if (both)
            return { (double) std::min (b.min[0], b.min[1]), (double) std::max (b.max[0], b.max[1]),
                     std::sqrt (((double) b.rms[0] * b.rms[0] + (double) b.rms[1] * b.rms[1]) / 2.0), (double) b.low, (double) b.mid,
                     (double) b.high };
        return { (double) b.min[ch], (double) b.max[ch], (double) b.rms[ch], (double) b.low, (double) b.mid, (double) b.high };
    };

    Values v {};
    if (width < (double) blockSize)
    {
        const auto& level = levels[0];
        const auto n = (int64_t) level.size();
        const double p = std::max ((s + e) / 2.0 / (double) blockSize - 0.5, 0.0);
        const int64_t first = std::min ((int64_t) std::floor (p), n - 1);
        const int64_t second = std::min (first + 1, n - 1);
        const double t = std::clamp (p - (double) first, 0.0, 1.0);
        const auto a = valuesOf (level[(size_t) first]), b = valuesOf (level[(size_t) second]);
        v = { a.min + (b.min - a.min) * t, a.max + (b.max - a.max) * t, a.rms + (b.rms - a.rms) * t,
              a.low + (b.low - a.low) * t, a.mid + (b.mid - a.mid) * t, a.high + (b.high - a.high) * t };
    }
    else
    {
        size_t k = 0;
        while (k + 1 < levels.size() && (double) (blockSize << (2 * (k + 1))) <= width)
            ++k;
        const double span = (double) (blockSize << (2 * k));
        const auto& level = levels[k];
        const auto n = (int64_t) level.size();
        const int64_t first = std::min ((int64_t) std::floor (s / span), n - 1);
        const int64_t last = std::clamp ((int64_t) std::ceil (e / span), first + 1, n);
        double sq[4] = {};
        v.min = 1e9;
        v.max = -1e9;
        for (int64_t j = first; j < last; ++j)
        {
            const auto b = valuesOf (level[(size_t) j]);
            v.min = std::min (v.min, b.min);
            v.max = std::max (v.max, b.max);
            sq[0] += b.rms * b.rms;
            sq[1] += b.low * b.low;
            sq[2] += b.mid * b.mid;
            sq[3] += b.high * b.high;
        }
        const double count = (double) (last - first);
        v.rms = std::sqrt (sq[0] / count);
        v.low = std::sqrt (sq[1] / count);
        v.mid = std::sqrt (sq[2] / count);
        v.high = std::sqrt (sq[3] / count);
    }
    c.min = (float) (v.min * scale / 32767.0);
    c.max = (float) (v.max * scale / 32767.0);
    c.rms = (float) (v.rms * scale / 65535.0);
    c.low = (float) (v.low * scale / 65535.0);
    c.mid = (float) (v.mid * scale / 65535.0);
    c.high = (float) (v.high * scale / 65535.0);
    c.valid = true;
    return c;
}

std::vector<uint8_t> serialise (const Summary& s)
{
    std::vector<uint8_t> out { 'K', 'E', 'W', 'V' };
    out.reserve (48 + 18 * (s.levels.empty() ? 0 : s.levels[0].size() * 2));
    put<uint32_t> (out, 1);
    put<uint64_t> (out, s.length);
    put<double> (out, s.sampleRate);
    put<int32_t> (out, s.channels);
    put<uint64_t> (out, s.blockSize);
    put<float> (out, s.scale);
    put<float> (out, s.peak);
    put<uint32_t> (out, (uint32_t) s.levels.size());
    for (auto& level : s.levels)
    {
        put<uint64_t> (out, level.size());
        for (auto& b : level)
        {
            put (out, b.min[0]);
            put (out, b.min[1]);
            put (out, b.max[0]);
            put (out, b.max[1]);
            put (out, b.rms[0]);
            put (out, b.rms[1]);
            put (out, b.low);
            put (out, b.mid);
            put (out, b.high);
        }
    }
    return out;
}

bool deserialise (const void* data, size_t size, Summary& out)
{
    auto* p = static_cast<const uint8_t*> (data);
    if (p == nullptr || size < 48 || std::memcmp (p, "KEWV", 4) != 0 || get<uint32_t> (p + 4) != 1)
        return false;
    Summary s;
    s.length = get<uint64_t> (p + 8);
    s.sampleRate = get<double> (p + 16);
    s.channels = get<int32_t> (p + 24);
    s.blockSize = get<uint64_t> (p + 28);
    s.scale = get<float> (p + 36);
    s.peak = get<float> (p + 40);
    const uint32_t levelCount = get<uint32_t> (p + 44);
    if (s.length == 0 || (s.channels != 1 && s.channels != 2) || s.blockSize < 64 || (s.blockSize & (s.blockSize - 1)) != 0
        || ! (s.sampleRate > 0.0 && s.sampleRate < 10000000.0) || ! (s.scale >= 1.0f) || ! std::isfinite (s.peak)
        || levelCount < 1 || levelCount > 64)
        return false;

    size_t pos = 48;
    uint64_t expected = (s.length + s.blockSize - 1) / s.blockSize;
    for (uint32_t k = 0; k < levelCount; ++k)
    {
        if (k > 0)
            expected = (expected + 3) / 4;
        if (size - pos < 8)
            return false;
        const uint64_t count = get<uint64_t> (p + pos);
        if (count != expected || (size - pos - 8) / 18 < count)
            return false;
        pos += 8;
        std::vector<Bin> level ((size_t) count);
        for (auto& b : level)
        {
            b.min[0] = get<int16_t> (p + pos);
            b.min[1] = get<int16_t> (p + pos + 2);
            b.max[0] = get<int16_t> (p + pos + 4);
            b.max[1] = get<int16_t> (p + pos + 6);
            b.rms[0] = get<uint16_t> (p + pos + 8);
            b.rms[1] = get<uint16_t> (p + pos + 10);
            b.low = get<uint16_t> (p + pos + 12);
            b.mid = get<uint16_t> (p + pos + 14);
            b.high = get<uint16_t> (p + pos + 16);
            pos += 18;
        }
        s.levels.push_back (std::move (level));
    }
    if (pos != size || s.levels.back().size() != 1)
        return false;
    out = std::move (s);
    return true;
}
} // namespace kelv::wave
