#include "model/edit/TempoDetector.h"

#include "engine/samples/SampleData.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    /** Correlation of the envelope with itself shifted by a fractional lag, per overlapping frame. */
    double shiftedCorrelation (const std::vector<float>& env, double lag)
    {
        const auto n = (std::int64_t) env.size();
        const auto whole = (std::int64_t) std::floor (lag);
        const double frac = lag - (double) whole;
        const auto overlap = n - whole - (frac > 0.0 ? 1 : 0);

        if (whole < 0 || overlap <= 0)
            return 0.0;

        double sum = 0.0;
        for (std::int64_t i = 0; i < overlap; ++i)
        {
            const double a = env[(size_t) (i + whole)];
            const double b = frac > 0.0 ? (double) env[(size_t) (i + whole + 1)] : a;
            sum += env[(size_t) i] * (a + (b - a) * frac);
        }

        return sum / (double) overlap;
    }
} // namespace

std::vector<float> onsetEnvelope (const float* left, const float* right, std::size_t n, double rate, double hop)
{
    if (left == nullptr || n == 0 || ! (rate > 0.0))
        return {};

    const auto frameSize = (std::size_t) std::max<long long> (std::llround (rate * hop), 16);
    const auto frames = n / frameSize;
    if (frames < 2)
        return {};

    const double a = std::exp (-twoPi * 150.0 / rate);
    const double b = std::exp (-twoPi * 2000.0 / rate);
    double lowState = 0.0, midState = 0.0;

    std::vector<float> flux (frames, 0.0f);
    double previous[3] = { 0.0, 0.0, 0.0 };

    for (std::size_t f = 0; f < frames; ++f)
    {
        double energy[3] = { 0.0, 0.0, 0.0 };
        for (std::size_t i = f * frameSize; i < (f + 1) * frameSize; ++i)
        {
            const double x = right != nullptr ? ((double) left[i] + (double) right[i]) * 0.5 : (double) left[i];
            lowState += (x - lowState) * (1.0 - a);
            midState += (x - midState) * (1.0 - b);
            const double bands[3] = { lowState, midState - lowState, x - midState };
            for (int k = 0; k < 3; ++k)
                energy[k] += bands[k] * bands[k];
        }

        double value = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            const double e = std::log (energy[k] / (double) frameSize + 1e-10);
            if (f > 0 && e > previous[k])
                value += e - previous[k];
            previous[k] = e;
        }

        flux[f] = (float) value;
    }

    const auto w = (std::int64_t) std::max<long long> (std::llround (0.2 / hop), 1);
    std::vector<double> prefix (frames + 1, 0.0);
    for (std::size_t f = 0; f < frames; ++f)
        prefix[f + 1] = prefix[f] + flux[f];

    std::vector<float> centred (frames);
    for (std::int64_t j = 0; j < (std::int64_t) frames; ++j)
    {
        const auto from = std::max<std::int64_t> (j - w, 0);
        const auto to = std::min<std::int64_t> (j + w, (std::int64_t) frames - 1);
        const double mean = (prefix[(size_t) to + 1] - prefix[(size_t) from]) / (double) (to - from + 1);
        centred[(size_t) j] = (float) std::max (0.0, (double) flux[(size_t) j] - mean);
    }

    const auto t = (std::int64_t) std::max<long long> (std::llround (0.015 / hop), 1);
    std::vector<float> smoothed (frames);
    for (std::int64_t j = 0; j < (std::int64_t) frames; ++j)
    {
        double sum = 0.0, weights = 0.0;
        for (auto o = -t; o <= t; ++o)
        {
            const auto k = j + o;
            if (k < 0 || k >= (std::int64_t) frames)
                continue;
            const double weight = (double) (t + 1 - std::abs (o));
            sum += weight * centred[(size_t) k];
            weights += weight;
        }
        smoothed[(size_t) j] = (float) (sum / weights);
    }

    return smoothed;
}

TempoEstimate detectTempo (const float* left, const float* right, std::size_t n, double rate, const TempoOptions& options)
{
    TempoEstimate result;
    if (! (rate > 0.0) || left == nullptr || (double) n < 2.0 * rate)
        return result;

    const double hop = (double) std::max<long long> (std::llround (0.005 * rate), 16) / rate;
    const auto analysed = std::min<std::size_t> (n, (std::size_t) (120.0 * rate));
    const auto env = onsetEnvelope (left, right, analysed, rate, hop);

    const double lo = std::clamp (options.minBpm, 20.0, 400.0);
    const auto p = (std::int64_t) std::ceil (240.0 / (hop * lo));
    const auto frames = (std::int64_t) env.size();

    double energy = 0.0;
    for (const auto v : env)
        energy += (double) v * v;

    if (frames < p + 10 || energy <= 1e-9)
        return result;

    std::vector<double> ac ((size_t) p + 3, 0.0);
    for (std::int64_t k = 1; k <= p + 2; ++k)
    {
        double sum = 0.0;
        for (std::int64_t i = 0; i + k < frames; ++i)
            sum += (double) env[(size_t) i] * env[(size_t) (i + k)];
        ac[(size_t) k] = sum / (double) (frames - k);
    }

    auto acAt = [&] (double lag) {
        const auto k = (std::int64_t) std::floor (lag);
        if (k < 0 || k + 1 >= (std::int64_t) ac.size())
            return k >= 0 && k < (std::int64_t) ac.size() && lag == (double) k ? ac[(size_t) k] : 0.0;
        const double f = lag - (double) k;
        return ac[(size_t) k] + (ac[(size_t) k + 1] - ac[(size_t) k]) * f;
    };

    const double hi = std::clamp (options.maxBpm, lo + 1.0, 800.0);
    const double q = std::sqrt (lo * hi);

    double bestScore = -1.0, bestTempo = lo, scoreSum = 0.0;
    long long tried = 0;

    for (long long step = 0;; ++step)
    {
        const double tempo = lo + (double) step * 0.05;
        if (tempo > hi + 1e-9)
            break;

        const double lag = 60.0 / (hop * tempo);
        const double octaves = std::log2 (tempo / q);
        const double prior = std::exp (-0.5 * octaves * octaves / 1.44);
        const double score = prior * (acAt (lag) + acAt (2.0 * lag) / 2.0 + acAt (3.0 * lag) / 3.0 + acAt (4.0 * lag) / 4.0);

        if (score > bestScore)
        {
            bestScore = score;
            bestTempo = tempo;
        }

        scoreSum += score;
        ++tried;
    }

    const double meanScore = tried > 0 ? scoreSum / (double) tried : 0.0;

    const double bestLag = 60.0 / (hop * bestTempo);
    const auto combCount = std::min<std::int64_t> (16, std::max<std::int64_t> (1, (std::int64_t) std::floor ((double) frames * 0.5 / bestLag)));

    auto combScore = [&] (double tempo) {
        const double lag = 60.0 / (hop * tempo);
        double sum = 0.0;
        for (std::int64_t k = 1; k <= combCount; ++k)
            sum += shiftedCorrelation (env, (double) k * lag);
        return sum;
    };

    double refined = bestTempo;
    double refinedScore = combScore (bestTempo);
    for (int m = -40; m <= 40; ++m)
    {
        const double tempo = bestTempo * (1.0 + m * 0.0002);
        const double score = combScore (tempo);
        if (score > refinedScore)
        {
            refinedScore = score;
            refined = tempo;
        }
    }

    if (! (bestScore > 0.0))
        return result;

    result.confidence = std::clamp ((bestScore - meanScore) / bestScore, 0.0, 1.0);
    result.bpm = refined;

    const double duration = (double) n / rate;

    if (options.wholeBeats)
    {
        const double beats = std::round (duration * result.bpm / 60.0);
        if (beats >= 4.0)
        {
            const double whole = beats * 60.0 / duration;
            if (std::abs (whole - result.bpm) < result.bpm * 0.002 && whole >= lo - 0.5 && whole <= hi + 0.5)
                result.bpm = whole;
        }
    }

    if (options.roundBpm)
        result.bpm = std::round (result.bpm);

    result.beats = duration * result.bpm / 60.0;
    return result;
}

float sampleBeats (const SampleData* sample, double songBpm)
{
    if (sample == nullptr || sample->frames() <= 0 || ! (sample->sampleRate > 0.0))
        return 0.0f;

    if (sample->beats > 0.0f)
        return sample->beats;

    const double duration = (double) sample->frames() / sample->sampleRate;
    const double s = std::max (songBpm, 1.0);

    TempoEstimate estimate;
    if (duration <= 120.0)
    {
        const auto* right = sample->isStereo() ? sample->channelData (1) : nullptr;
        estimate = detectTempo (sample->channelData (0), right, (std::size_t) sample->frames(), sample->sampleRate,
                                TempoOptions { 75.0, 150.0, false, true });
    }

    if (estimate.bpm > 0.0)
    {
        double r = estimate.bpm;
        while (s / std::sqrt (2.0) > r)
            r *= 2.0;
        while (s * std::sqrt (2.0) <= r)
            r /= 2.0;

        return (float) std::clamp (duration * r / 60.0, 0.01, 1024.0);
    }

    const double beatsAtSong = s * duration / 60.0;
    const double power = std::clamp (std::round (std::log2 (std::max (beatsAtSong, 1e-12))), 0.0, 8.0);
    return (float) std::pow (2.0, power);
}
} // namespace kelv
