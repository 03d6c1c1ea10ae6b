#include "fx/pitch/PitchDetector.h"

#include <algorithm>
#include <cmath>

namespace kelv::pitch
{
namespace
{
double parabolicOffset (double l, double m, double r) noexcept
{
    const double den = l - 2.0 * m + r;
    return std::abs (den) > 1e-12 ? std::clamp ((l - r) * 0.5 / den, -0.5, 0.5) : 0.0;
}
} // namespace

PitchDetector::PitchDetector()
    : fullRing (fullSize, 0.0f), decimatedRing (decimatedSize, 0.0f), normalisedDifference (decimatedSize, 0.0f)
{
    frame.reserve (decimatedSize);
}

void PitchDetector::configure (double rate, double low, double high, int hop)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    minHz = std::clamp (low, 30.0, 1000.0);
    maxHz = high < 2.0 * minHz ? 2.0 * minHz : std::min (high, 2000.0);
    decimation = (int) std::lround (sampleRate / 11025.0);
    if (decimation < 2)
        decimation = 1;
    const double decimatedRate = sampleRate / decimation;
    maxLag = std::min ((int) std::ceil (decimatedRate / minHz), 2038) + 2;
    window = maxLag;
    minLag = std::max ((int) std::floor (decimatedRate / maxHz), 2);
    stepDecimated = std::max ((int) std::lround ((double) hop / decimation), 1);
    holdFrames = std::max ((int) std::lround (sampleRate * 0.06 / (stepDecimated * decimation)), 1);
    latency = ((maxLag + window) / 2) * decimation;

    const double fc = std::min (0.35 * decimatedRate, 2000.0);
    const double w = 2.0 * 3.141592653589793 * fc / sampleRate;
    const auto design = [w] (Section& s, double k) {
        const double alpha = std::sin (w) / k;
        const double a0 = 1.0 + alpha;
        s.b0 = s.b2 = (float) ((1.0 - std::cos (w)) / 2.0 / a0);
        s.b1 = (float) ((1.0 - std::cos (w)) / a0);
        s.a1 = (float) (-2.0 * std::cos (w) / a0);
        s.a2 = (float) ((1.0 - alpha) / a0);
    };
    design (lowPass1, 1.0823922);
    design (lowPass2, 2.61312592);
    reset();
}

void PitchDetector::reset() noexcept
{
    lowPass1.z1 = lowPass1.z2 = lowPass2.z1 = lowPass2.z2 = 0.0f;
    std::fill (fullRing.begin(), fullRing.end(), 0.0f);
    std::fill (decimatedRing.begin(), decimatedRing.end(), 0.0f);
    decimationPhase = stepPhase = 0;
    inputCount = decimatedCount = 0;
    lastPeriod = 0.0;
    framesSinceVoiced = 1048576;
    period = frequency = 0.0;
    confidence = rms = 0.0f;
    voiced = false;
}

bool PitchDetector::push (float sample) noexcept
{
    float y = lowPass2.tick (lowPass1.tick (sample));
    if (! std::isfinite (y))
    {
        reset();
        y = 0.0f;
    }
    fullRing[(std::size_t) (inputCount & (fullSize - 1))] = y;
    ++inputCount;
    if (++decimationPhase < decimation)
        return false;
    decimationPhase = 0;
    decimatedRing[(std::size_t) (decimatedCount & (decimatedSize - 1))] = y;
    ++decimatedCount;
    ++stepPhase;
    if (stepPhase >= stepDecimated && decimatedCount >= maxLag + window + 1)
    {
        stepPhase = 0;
        analyse();
        return true;
    }
    return false;
}

void PitchDetector::analyse() noexcept
{
    const std::int64_t s = decimatedCount - maxLag - window;
    const int n = maxLag + window;
    frame.resize ((std::size_t) n); // within the reserved capacity: no allocation
    for (int j = 0; j < n; ++j)
        frame[(std::size_t) j] = decimatedRing[(std::size_t) ((s + j) & (decimatedSize - 1))];

    double energy = 0.0;
    for (int j = 0; j < window; ++j)
        energy += (double) frame[(std::size_t) j] * frame[(std::size_t) j];
    rms = (float) std::sqrt (energy / window);

    auto& d = normalisedDifference;
    d[0] = 1.0f;
    double running = 0.0;
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int j = 0; j < window; ++j)
        {
            const double diff = (double) frame[(std::size_t) j] - frame[(std::size_t) (j + lag)];
            sum += diff * diff;
        }
        running += sum;
        d[(size_t) lag] = running > 0.0 ? (float) (sum * lag / running) : 1.0f;
    }

    int lag = -1;
    for (int l = minLag; l <= maxLag - 1; ++l)
        if (d[(size_t) l] < threshold)
        {
            lag = l;
            while (lag + 1 < maxLag && d[(size_t) lag + 1] < d[(size_t) lag])
                ++lag;
            break;
        }
    const bool dip = lag >= 0;
    if (! dip)
    {
        lag = minLag;
        for (int l = minLag; l <= maxLag - 1; ++l)
            if (d[(size_t) l] < d[(size_t) lag])
                lag = l;
    }

    if (dip && octaveCheck)
    {
        const double previous = framesSinceVoiced <= holdFrames ? lastPeriod : 0.0;
        const float u = d[(size_t) lag];
        float best = u;
        int chosen = lag;
        for (const double f : { 1.5, 2.0, 3.0, 4.0 })
        {
            const int b = (int) std::lround (f * lag);
            if (b + 3 >= maxLag)
                break;
            int candidate = b - 2;
            for (int c = b - 2; c <= b + 2; ++c)
                if (d[(size_t) c] < d[(size_t) candidate])
                    candidate = c;
            const float value = d[(size_t) candidate];
            const bool closer = previous > 0.0 && std::abs (candidate - previous) < 0.12 * previous
                                && std::abs (candidate - previous) < std::abs (lag - previous);
            if (value < 0.6f * u && u - value >= 0.03f && value < best && (closer || (previous <= 0.0 && f >= 2.0 && value < 0.35f * u)))
            {
                chosen = candidate;
                best = value;
            }
        }
        lag = chosen;
    }

    confidence = std::clamp (1.0f - d[(size_t) lag], 0.0f, 1.0f);
    if (dip && rms > minRms && lag > minLag && lag < maxLag - 1)
    {
        lastPeriod = lag;
        framesSinceVoiced = 0;
        double p = decimation * (lag + parabolicOffset (d[(size_t) lag - 1], d[(size_t) lag], d[(size_t) lag + 1]));
        if (decimation >= 2)
        {
            const int lo = std::max ((int) std::floor (p) - decimation - 1, 2);
            const int hi = (int) std::ceil (p) + decimation + 1;
            const int g = std::min (window * decimation, 2048);
            if (hi + g < 16380 && hi + g + latency + 1 < inputCount && hi >= lo)
            {
                const std::int64_t start = std::min (inputCount - 1 - (g + hi), inputCount - ((std::int64_t) p + g) / 2 - latency);
                const int last = std::min (hi - lo, 63);
                double errors[64];
                int best = 0;
                for (int k = 0; k <= last; ++k)
                {
                    double e = 0.0;
                    for (int j = 0; j < std::max (g, 1); ++j)
                    {
                        const double diff = (double) fullAt (start + j) - fullAt (start + j + lo + k);
                        e += diff * diff;
                    }
                    errors[k] = e;
                    if (e < errors[best])
                        best = k;
                }
                if (best > 0 && best < last)
                    p = lo + best + parabolicOffset (errors[best - 1], errors[best], errors[best + 1]);
            }
        }
        period = p;
        frequency = sampleRate / p;
        voiced = true;
        return;
    }
    voiced = false;
    if (framesSinceVoiced < 1048576)
        ++framesSinceVoiced;
}

double frequencyToNote (double frequency, double reference)
{
    return 12.0 * std::log2 (frequency / reference) + 69.0;
}

double noteToFrequency (double note, double reference)
{
    return reference * std::pow (2.0, (note - 69.0) / 12.0);
}

std::vector<PitchFrame> detectPitchTrack (const float* samples, int count, double sampleRate, int hop, double minHz, double maxHz,
                                          float threshold)
{
    hop = std::max (hop, 1);
    std::vector<PitchFrame> frames ((size_t) (std::max (count, 0) / hop + 1));
    if (samples == nullptr || count < 1)
        return frames;
    PitchDetector detector;
    detector.configure (sampleRate, minHz, maxHz, std::max (hop / 2, 1));
    detector.threshold = threshold;
    struct Record
    {
        std::int64_t position;
        PitchFrame frame;
    };
    std::vector<Record> records;
    const std::int64_t total = (std::int64_t) count + detector.latency;
    for (std::int64_t i = 0; i < total; ++i)
        if (detector.push (i < count ? samples[i] : 0.0f))
            records.push_back ({ i - detector.latency,
                                 { detector.voiced ? detector.frequency : 0.0, detector.confidence, detector.rms } });
    if (records.empty())
        return frames;
    std::size_t at = 0;
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        const auto time = (std::int64_t) k * hop;
        while (at + 1 < records.size() && std::llabs (records[at + 1].position - time) <= std::llabs (records[at].position - time))
            ++at;
        frames[k] = records[at].frame;
    }
    return frames;
}
} // namespace kelv::pitch
