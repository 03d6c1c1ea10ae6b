#include "fx/mastering/LoudnessMastering.h"

#include "fx/core/Limiter.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    constexpr double silentLufs = -120.0;

    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;

        double process (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    /** The two filters of the loudness weighting (a high shelf, then a high pass), designed for the rate. */
    std::pair<Biquad, Biquad> weightingFilters (double rate)
    {
        Biquad shelf, highPass;
        {
            const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
            const double k = std::tan (M_PI * f0 / rate);
            const double vh = std::pow (10.0, gainDb / 20.0), vb = std::pow (vh, 0.4996667741545416);
            const double a0 = 1.0 + k / q + k * k;
            shelf.b0 = (vh + vb * k / q + k * k) / a0;
            shelf.b1 = 2.0 * (k * k - vh) / a0;
            shelf.b2 = (vh - vb * k / q + k * k) / a0;
            shelf.a1 = 2.0 * (k * k - 1.0) / a0;
            shelf.a2 = (1.0 - k / q + k * k) / a0;
        }
        {
            const double f0 = 38.13547087602444, q = 0.5003270373238773;
            const double k = std::tan (M_PI * f0 / rate);
            const double a0 = 1.0 + k / q + k * k;
            highPass.b0 = 1.0;
            highPass.b1 = -2.0;
            highPass.b2 = 1.0;
            highPass.a1 = 2.0 * (k * k - 1.0) / a0;
            highPass.a2 = (1.0 - k / q + k * k) / a0;
        }
        return { shelf, highPass };
    }

    double toLufs (double meanSquare) { return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10 (meanSquare) : silentLufs; }
} // namespace

const std::vector<double>& loudnessTargets()
{
    static const std::vector<double> targets { -9.0, -11.0, -14.0, -16.0, -23.0 };
    return targets;
}

double integratedLoudness (const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    const size_t n = std::min (left.size(), right.size());
    const auto step = (size_t) std::max (1.0, std::round (rate * 0.1)); // 100 ms: blocks of 400 ms overlap by 75 %
    if (n == 0 || rate <= 0.0)
        return silentLufs;

    // Mean square of the weighted signal per 100 ms step, summed over both channels.
    std::vector<double> steps;
    steps.reserve (n / step + 1);
    for (int c = 0; c < 2; ++c)
    {
        const auto& x = c == 0 ? left : right;
        auto [shelf, highPass] = weightingFilters (rate);
        double sum = 0.0;
        size_t index = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double y = highPass.process (shelf.process (x[i]));
            sum += y * y;
            if ((i + 1) % step == 0 || i + 1 == n)
            {
                if (c == 0)
                    steps.push_back (sum);
                else
                    steps[index] += sum;
                ++index;
                sum = 0.0;
            }
        }
    }

    std::vector<double> blocks;
    const double blockLength = (double) step * 4.0;
    if (steps.size() < 4)
    {
        double total = 0.0;
        for (const auto s : steps)
            total += s;
        blocks.push_back (total / (double) n);
    }
    else
        for (size_t i = 0; i + 4 <= steps.size(); ++i)
            blocks.push_back ((steps[i] + steps[i + 1] + steps[i + 2] + steps[i + 3]) / blockLength);

    auto gatedMean = [&blocks] (double threshold)
    {
        double total = 0.0;
        int count = 0;
        for (const auto b : blocks)
            if (toLufs (b) > threshold)
            {
                total += b;
                ++count;
            }
        return count > 0 ? total / count : 0.0;
    };
    const double absolute = gatedMean (-70.0);
    if (absolute <= 0.0)
        return silentLufs;
    const double relative = gatedMean (toLufs (absolute) - 10.0);
    return toLufs (relative > 0.0 ? relative : absolute);
}

double truePeakDb (const std::vector<float>& left, const std::vector<float>& right)
{
    // Four-times oversampling with a windowed sinc of 12 taps a phase.
    constexpr int taps = 12, factor = 4;
    static const auto kernel = []
    {
        std::vector<double> k ((size_t) (taps * factor));
        for (int p = 0; p < factor; ++p)
            for (int t = 0; t < taps; ++t)
            {
                const double x = (double) (t - taps / 2 + 1) - (double) p / factor;
                const double sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (M_PI * x) / (M_PI * x);
                const double window = 0.5 + 0.5 * std::cos (M_PI * x / (taps / 2.0));
                k[(size_t) (p * taps + t)] = sinc * window;
            }
        return k;
    }();

    double peak = 0.0;
    for (const auto* x : { &left, &right })
    {
        const auto n = (std::int64_t) x->size();
        for (std::int64_t i = 0; i < n; ++i)
        {
            peak = std::max (peak, (double) std::abs ((*x)[(size_t) i]));
            for (int p = 1; p < factor; ++p)
            {
                double y = 0.0;
                for (int t = 0; t < taps; ++t)
                {
                    const auto j = i + t - taps / 2 + 1;
                    if (j >= 0 && j < n)
                        y += (*x)[(size_t) j] * kernel[(size_t) (p * taps + t)];
                }
                peak = std::max (peak, std::abs (y));
            }
        }
    }
    return peak > 0.0 ? 20.0 * std::log10 (peak) : silentLufs;
}

MasteringResult masterToLoudness (std::vector<float>& left, std::vector<float>& right, double rate, const MasteringTarget& target)
{
    MasteringResult result;
    result.inputLufs = integratedLoudness (left, right, rate);
    result.outputLufs = result.inputLufs;
    result.truePeakDb = truePeakDb (left, right);
    const size_t n = std::min (left.size(), right.size());
    if (n == 0 || result.inputLufs <= -119.0)
        return result;

    std::vector<float> passLeft (n), passRight (n);
    double gain = std::min (target.lufs - result.inputLufs, 30.0);
    double lastGain = 0.0, lastLufs = result.inputLufs;
    for (int pass = 0; pass < 8; ++pass)
    {
        Limiter limiter;
        limiter.prepare (rate);
        limiter.reset();
        const int latency = limiter.latencySamples();
        const float params[3] { (float) std::clamp ((target.ceilingDb + 12.0) / 12.0, 0.0, 1.0), 0.0f, 0.5f };
        const float linear = (float) std::pow (10.0, gain / 20.0);

        // The limiter runs over the input and then its latency in silence; its output is read
        // from the latency on, so that it stays aligned with the input.
        std::vector<float> blockL (512), blockR (512);
        size_t written = 0;
        for (size_t start = 0; start < n + (size_t) latency; start += 512)
        {
            const int count = (int) std::min<size_t> (512, n + (size_t) latency - start);
            for (int i = 0; i < count; ++i)
            {
                const size_t k = start + (size_t) i;
                blockL[(size_t) i] = k < n ? left[k] * linear : 0.0f;
                blockR[(size_t) i] = k < n ? right[k] * linear : 0.0f;
            }
            limiter.process (blockL.data(), blockR.data(), count, params, 120.0);
            for (int i = 0; i < count; ++i)
            {
                const size_t k = start + (size_t) i;
                if (k >= (size_t) latency && written < n)
                {
                    passLeft[written] = blockL[(size_t) i];
                    passRight[written] = blockR[(size_t) i];
                    ++written;
                }
            }
        }

        const double lufs = integratedLoudness (passLeft, passRight, rate);
        result.outputLufs = lufs;
        result.gainDb = gain;
        if (std::abs (lufs - target.lufs) <= 0.1 || gain >= 30.0 || pass == 7)
            break;
        double slope = (lufs - lastLufs) / (gain - lastGain);
        if (! std::isfinite (slope))
            slope = 1.0;
        slope = std::clamp (slope, 0.1, 1.0);
        lastGain = gain;
        lastLufs = lufs;
        gain = std::min (gain + std::clamp ((target.lufs - lufs) / slope, -12.0, 12.0), 30.0);
    }

    std::copy (passLeft.begin(), passLeft.end(), left.begin());
    std::copy (passRight.begin(), passRight.end(), right.begin());
    result.truePeakDb = truePeakDb (left, right);
    return result;
}
} // namespace kelv
