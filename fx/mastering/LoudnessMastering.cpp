#include "fx/mastering/LoudnessMastering.h"

#include "fx/EffectDescriptors.h"
#include "fx/dynamics/ApexLimiter.h"
#include "fx/dynamics/LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace kelv::apex
{
const std::vector<double>& masteringTargets()
{
    static const std::vector<double> targets { -9.0, -11.0, -14.0, -16.0, -23.0 };
    return targets;
}

void measureLoudness (const std::vector<float>& left, const std::vector<float>& right, double rate, MasteringResult& result,
                      double& truePeakDb)
{
    auto meter = std::make_unique<LoudnessMeter>();
    meter->prepare (rate);
    const size_t n = std::min (left.size(), right.size());
    for (size_t start = 0; start < n; start += 4096)
        meter->process (left.data() + start, right.data() + start, (int) std::min<size_t> (4096, n - start));
    result.inputLufs = meter->integratedLufs();
    truePeakDb = meter->maxTruePeak > 1e-6 ? 20.0 * std::log10 (meter->maxTruePeak) : -120.0;
}

MasteringResult masterToLoudness (std::vector<float>& left, std::vector<float>& right, double rate, const MasteringSettings& settings)
{
    MasteringResult result;
    double inputPeak = -120.0;
    measureLoudness (left, right, rate, result, inputPeak);
    const double input = result.inputLufs;
    if (input <= -119.0 || left.empty())
    {
        result.outputLufs = input;
        result.truePeakDb = inputPeak;
        return result;
    }

    const size_t n = std::min (left.size(), right.size());
    std::vector<float> outLeft, outRight;
    // The limiter's input gain ends at 30 dB, so the first request is held there like every later one.
    double gain = std::min (settings.targetLufs - input, 30.0), previousLufs = input, previousGain = 0.0;
    for (int pass = 0;; ++pass)
    {
        auto limiter = createApexLimiterEffect();
        limiter->prepare (rate);
        std::array<float, 192> params {};
        const auto& d = descriptor();
        for (size_t i = 0; i < d.params.size() && i < params.size(); ++i)
            params[i] = d.params[i].defaultValue;
        params[0] = gain <= 0.0 ? 0.0f : (float) (std::min (gain, 30.0) / 30.0);
        params[1] = (float) std::clamp (settings.ceilingDb / 30.0 + 1.0, 0.0, 1.0);
        params[4] = 0.0f;
        params[5] = 1.0f;
        params[9] = 0.0f;
        const float pre = (float) std::pow (10.0, std::min (gain, 0.0) / 20.0);

        const size_t latency = (size_t) limiter->latencySamples();
        outLeft.assign (n, 0.0f);
        outRight.assign (n, 0.0f);
        float blockLeft[512], blockRight[512];
        for (size_t start = 0; start < n + latency; start += 512)
        {
            const int count = (int) std::min<size_t> (512, n + latency - start);
            for (int i = 0; i < count; ++i)
            {
                const size_t t = start + (size_t) i;
                blockLeft[i] = t < n ? pre * left[t] : 0.0f;
                blockRight[i] = t < n ? pre * right[t] : 0.0f;
            }
            limiter->process (blockLeft, blockRight, count, params.data(), 120.0);
            for (int i = 0; i < count; ++i)
            {
                const size_t t = start + (size_t) i;
                if (t >= latency && t - latency < n)
                {
                    outLeft[t - latency] = blockLeft[i];
                    outRight[t - latency] = blockRight[i];
                }
            }
        }
        limiter.reset();

        MasteringResult measured;
        double peak = -120.0;
        measureLoudness (outLeft, outRight, rate, measured, peak);
        const double output = measured.inputLufs;
        result.outputLufs = output;
        result.truePeakDb = peak;
        result.gainDb = gain;
        if (std::abs (settings.targetLufs - output) < 0.1 || gain >= 30.0)
            break;
        double slope = (output - previousLufs) / (gain - previousGain);
        if (! std::isfinite (slope))
            slope = 1.0;
        if (pass == 7)
            break;
        const double next = gain + std::clamp ((settings.targetLufs - output) / std::clamp (slope, 0.1, 1.0), -12.0, 12.0);
        previousLufs = output;
        previousGain = gain;
        gain = std::min (next, 30.0);
    }
    std::copy (outLeft.begin(), outLeft.end(), left.begin());
    std::copy (outRight.begin(), outRight.end(), right.begin());
    return result;
}
} // namespace kelv::apex

namespace kelv
{
double integratedLoudness (const std::vector<float>& left, const std::vector<float>& right, double sampleRate)
{
    apex::MasteringResult result;
    double peak = -120.0;
    apex::measureLoudness (left, right, sampleRate, result, peak);
    return result.inputLufs;
}

} // namespace kelv
