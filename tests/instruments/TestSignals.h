#pragma once

#include "instruments/Instrument.h"
#include "tests/support/ZeroCrossings.h"

#include <cmath>
#include <vector>

namespace kelv::test
{
/** A rendered stereo signal. */
struct Stereo
{
    std::vector<float> left, right;
};

/** Renders n samples in blocks of the given size. */
inline Stereo renderBlocks (Instrument& inst, int n, int blockSize = 256, float gain = 1.0f)
{
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int pos = 0; pos < n; pos += blockSize)
    {
        const int len = std::min (blockSize, n - pos);
        inst.render (s.left.data() + pos, s.right.data() + pos, len, gain, gain);
    }
    return s;
}

/** Renders n samples in blocks with separate left and right channel gains. */
inline Stereo renderWithGains (Instrument& inst, int n, float leftGain, float rightGain, int blockSize = 256)
{
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int pos = 0; pos < n; pos += blockSize)
    {
        const int len = std::min (blockSize, n - pos);
        inst.render (s.left.data() + pos, s.right.data() + pos, len, leftGain, rightGain);
    }
    return s;
}

inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline double peak (const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

/** Magnitude of one frequency (single-bin DFT) over [from, to), normalised to a sine's amplitude. */
inline double toneLevel (const std::vector<float>& x, double hz, double sampleRate, size_t from, size_t to)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double w = 2.0 * 3.141592653589793 * hz * (double) (i - from) / sampleRate;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) (to - from);
}

/** The first sample index from which the signal stays below the threshold. */
inline size_t silentFrom (const std::vector<float>& x, float threshold = 1.0e-4f)
{
    size_t last = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) >= threshold)
            last = i + 1;
    return last;
}
} // namespace kelv::test
