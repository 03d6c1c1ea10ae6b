#include "fx/extra/TunerDetector.h"

#include <algorithm>
#include <cmath>

namespace kelv::drextra::tuner
{
TunerDetector::TunerDetector() : ring (ringSize, 0.0f) {}

void TunerDetector::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    std::fill (ring.begin(), ring.end(), 0.0f);
    written = sinceAnalysis = 0;
    smoothedNote = -1.0;
    historyCount = 0;
    current = {};
}

void TunerDetector::configure (double reference, float newReactivity, bool newBass) noexcept
{
    referenceHz = reference;
    reactivity = std::clamp (newReactivity, 0.0f, 1.0f);
    bass = newBass;
}

int TunerDetector::hop() const noexcept
{
    const double seconds = bass ? 0.1 : 0.0213 + 0.02 * (1.0 - (double) reactivity);
    return (int) std::max (256.0, seconds * sampleRate);
}

int TunerDetector::maxLag() const noexcept
{
    const double lowest = bass ? 21.83 : 43.65;
    return std::min ((int) ringSize / 2 - 4, (int) std::ceil (sampleRate / lowest) + 2);
}

int TunerDetector::minLag() const noexcept
{
    const double highest = 2637.0 * std::pow (3.174819871065605, (double) reactivity);
    const int t = (int) std::floor (sampleRate / highest);
    return t >= 3 ? t : 2;
}

int TunerDetector::window() const noexcept
{
    const int w = std::min (maxLag(), 1536);
    return w < 257 ? 256 : w;
}

void TunerDetector::analyse (const float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        ring[(std::size_t) ((written + (std::uint64_t) i) % ringSize)] = samples[i];
    const auto fed = (std::uint64_t) std::max (count, 0);
    written += fed;
    sinceAnalysis += fed;
    if (sinceAnalysis < (std::uint64_t) hop())
        return;
    sinceAnalysis = 0;
    runAnalysis();
}

void TunerDetector::miss (float level)
{
    ++misses;
    if ((double) misses * hop() / sampleRate > 0.35)
    {
        current.detected = false;
        smoothedNote = -1.0;
        historyCount = 0;
    }
    current.level = level;
}

void TunerDetector::runAnalysis()
{
    const int lagMax = maxLag(), lagMin = minLag(), w = window();
    const int total = lagMax + w + 2;
    if (written < (std::uint64_t) total)
        return;

    frame.resize ((std::size_t) total);
    const auto first = written - (std::uint64_t) total;
    for (int j = 0; j < total; ++j)
        frame[(std::size_t) j] = ring[(std::size_t) ((first + (std::uint64_t) j) % ringSize)];

    double energy = 0.0;
    for (int j = 0; j < w; ++j)
        energy += (double) frame[(std::size_t) j] * frame[(std::size_t) j];
    const auto level = (float) std::sqrt (energy / w);

    cmnd.assign ((std::size_t) lagMax + 2, 1.0f);
    double runningSum = 0.0;
    for (int tau = 1; tau <= lagMax + 1; ++tau)
    {
        double d = 0.0;
        for (int j = 0; j < w; ++j)
        {
            const double diff = (double) frame[(std::size_t) j] - frame[(std::size_t) (j + tau)];
            d += diff * diff;
        }
        runningSum += d;
        cmnd[(std::size_t) tau] = runningSum > 0.0 ? (float) (d * tau / runningSum) : 1.0f;
    }

    int candidate = 0;
    if (lagMin <= lagMax)
    {
        for (int tau = lagMin; tau <= lagMax; ++tau)
            if (cmnd[(std::size_t) tau] < 0.15f)
            {
                while (tau < lagMax && cmnd[(std::size_t) tau] > cmnd[(std::size_t) tau + 1])
                    ++tau;
                candidate = tau;
                break;
            }
        if (candidate == 0)
        {
            float smallest = 1.0f;
            for (int tau = lagMin; tau <= lagMax; ++tau)
                if (cmnd[(std::size_t) tau] < smallest)
                {
                    smallest = cmnd[(std::size_t) tau];
                    candidate = tau;
                }
        }
    }
    // A dip still falling at the longest lag lies below the lowest note: the tone is out of range,
    // not a note at the edge of it.
    const bool beyondRange = candidate == lagMax && cmnd[(std::size_t) lagMax + 1] < cmnd[(std::size_t) lagMax];
    if (candidate <= 0 || beyondRange || ! (cmnd[(std::size_t) candidate] < 0.3f) || ! (level > 0.0005f))
    {
        miss (level);
        return;
    }

    misses = 0;
    const auto parabolic = [this] (int at) {
        const double a = cmnd[(std::size_t) at - 1], b = cmnd[(std::size_t) at], c = cmnd[(std::size_t) at + 1];
        const double den = a + c - 2.0 * b;
        return std::abs (den) > 1e-12 ? (double) at + std::clamp ((a - c) * 0.5 / den, -1.0, 1.0) : (double) at;
    };
    double period = candidate;
    if (candidate >= 2 && candidate < lagMax)
        period = parabolic (candidate);

    // Short periods: measure over several periods for a finer lag.
    if (period < 64.0)
    {
        const int groups = std::min ((int) (128.0 / period), (int) ((lagMax - 2) / period));
        if (groups >= 2)
        {
            const int m = (int) std::lround (period * groups);
            int best = m;
            for (int l = m - 2; l <= best + 2; ++l)
                if (l > 1 && l < lagMax && cmnd[(std::size_t) best] > cmnd[(std::size_t) l])
                    best = l;
            if (cmnd[(std::size_t) best] < 0.3f && best >= 1 && best < lagMax)
            {
                const double a = cmnd[(std::size_t) best - 1], b = cmnd[(std::size_t) best], c = cmnd[(std::size_t) best + 1];
                const double den = a + c - 2.0 * b;
                if (std::abs (den) > 1e-12)
                    period = ((double) best + std::clamp ((a - c) * 0.5 / den, -1.0, 1.0)) / groups;
            }
        }
    }

    double note = 69.0 + 12.0 * std::log2 (sampleRate / period / referenceHz);

    const int k = historyCount;
    history[k % 5] = note;
    historyCount = k + 1;
    if (k >= 2 && reactivity < 0.5f)
    {
        const int n = std::min (k + 1, 5);
        double sorted[5];
        std::copy (history, history + n, sorted);
        std::sort (sorted, sorted + n);
        note = sorted[n / 2];
    }

    const double g = std::exp (-(double) hop() / ((0.03 + 0.27 * (1.0 - (double) reactivity)) * sampleRate));
    if (smoothedNote >= 0.0 && std::abs (note - smoothedNote) <= 0.75)
        note = smoothedNote + (1.0 - g) * (note - smoothedNote);
    smoothedNote = note;
    current.detected = true;
    current.note = (int) std::lround (smoothedNote);
    current.cents = std::clamp ((smoothedNote - current.note) * 100.0, -50.0, 50.0);
    current.frequency = referenceHz * std::pow (2.0, (smoothedNote - 69.0) / 12.0);
    current.level = level;
}
} // namespace kelv::drextra::tuner
