#pragma once

#include "fx/Effect.h"
#include "fx/EffectFactory.h"

#include <cmath>
#include <vector>

// Test signals and measurements for effect tests.
namespace kelv::fxtest
{
constexpr double twoPi = 6.283185307179586;

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

inline Stereo sine (double hz, double rate, size_t n, float amplitude = 0.5f)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * (float) std::sin (twoPi * hz * (double) i / rate);
    return s;
}

inline Stereo noise (size_t n, unsigned seed = 1, float amplitude = 0.5f)
{
    Stereo s (n);
    unsigned x = seed * 2654435761u + 1u;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        s.left[i] = amplitude * ((float) (x >> 8) / 8388608.0f - 1.0f);
        x = x * 1664525u + 1013904223u;
        s.right[i] = amplitude * ((float) (x >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

/** Renders a whole signal through an effect in blocks. */
inline void render (Effect& fx, Stereo& s, const float* params, double tempo = 120.0, int block = 256)
{
    for (size_t start = 0; start < s.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, s.size() - start);
        fx.process (s.left.data() + start, s.right.data() + start, n, params, tempo);
    }
}

inline double rms (const std::vector<float>& v, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > v.size())
        to = v.size();
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline double peak (const std::vector<float>& v, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max (p, (double) std::abs (v[i]));
    return p;
}

/** The first sample from `from` on whose magnitude exceeds the threshold; the size when none does. */
inline size_t onset (const std::vector<float>& v, size_t from, float threshold)
{
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > threshold)
            return i;
    return v.size();
}

inline double db (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1e-12)); }

/** Gain in dB of an effect at a frequency, measured on a steady sine after it settled. */
inline double gainAt (Effect& fx, const float* params, double hz, double rate = 48000.0)
{
    auto s = sine (hz, rate, (size_t) (rate * 0.5));
    render (fx, s, params);
    const size_t from = s.size() / 2;
    return db (rms (s.left, from) / (0.5 / std::sqrt (2.0)));
}

/** Frequency of the strongest component by zero crossings of the interval. */
inline double zeroCrossingFrequency (const std::vector<float>& v, double rate, size_t from)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / (double) (last - first) : 0.0;
}

/** The slot's parameters with some values changed. */
inline EffectSlot slotWith (EffectKind kind, std::initializer_list<std::pair<int, float>> values)
{
    auto slot = initEffectSlot (kind);
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    return slot;
}

/** Magnitude of one frequency in a signal (single-bin DFT over the interval). */
inline double toneLevel (const std::vector<float>& v, double hz, double rate, size_t from, size_t to)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        re += v[i] * std::cos (twoPi * hz * (double) i / rate);
        im += v[i] * std::sin (twoPi * hz * (double) i / rate);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) (to - from);
}

/** Mean of toneLevel over short windows: the level of a tone whose phase may jump. */
inline double shortTimeLevel (const std::vector<float>& v, double hz, double rate, size_t from, size_t to, size_t window = 960)
{
    double sum = 0.0;
    int count = 0;
    for (size_t start = from; start + window <= to; start += window, ++count)
        sum += toneLevel (v, hz, rate, start, start + window);
    return count > 0 ? sum / count : 0.0;
}
} // namespace kelv::fxtest
