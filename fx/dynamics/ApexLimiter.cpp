#include "fx/dynamics/ApexLimiter.h"

#include "fx/dynamics/DynScales.h"
#include "fx/dynamics/DynamicsTrio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::apex
{
namespace
{
    /** The down half of an oversampler: consumes 2^stages top-rate samples for one host-rate one. */
    float downWalk (dyn::DynOversampler& os, int level, dyn::TopRateBuffer& source) noexcept
    {
        if (level > os.stageCount())
            return source.next();
        const float a = downWalk (os, level + 1, source);
        const float b = downWalk (os, level + 1, source);
        return os.stage (level).downsample (a, b);
    }

    std::string print (const char* format, double v)
    {
        char text[40];
        std::snprintf (text, sizeof (text), format, v);
        return text;
    }
} // namespace

ApexLimiterEffect::ApexLimiterEffect (const float* params)
{
    for (auto* os : { &outLeft, &outRight, &inLeft, &inRight, &sideInLeft, &sideInRight })
        os->init();
    if (params != nullptr)
    {
        factor = oversamplingFactor (params[15]);
        latency = apex::latencySamples (48000.0, factor);
    }
}

void ApexLimiterEffect::prepareCores() noexcept
{
    cores[0].prepare (rate, 0);
    const int base = (int) std::ceil (0.005 * rate);
    for (int i = 1; i <= 3; ++i)
    {
        const int f = 1 << i;
        cores[i].prepare (rate * f, (base + 4) * f - (int) std::ceil (0.005 * rate * f) - 4);
    }
}

void ApexLimiterEffect::prepare (double newRate) noexcept
{
    rate = newRate > 0.0 ? newRate : 48000.0;
    prepareCores();
    meter.prepare (rate);
    latency = apex::latencySamples (rate, factor);
    reset();
}

void ApexLimiterEffect::reset() noexcept
{
    for (auto& core : cores)
        core.reset();
    for (auto* os : { &outLeft, &outRight, &inLeft, &inRight, &sideInLeft, &sideInRight })
        os->reset();
    meter.clearMeasurement();
}

double ApexLimiterEffect::processOversampled (float* left, float* right, int n, const float* params, bool side) noexcept
{
    double smallest = 1.0;
    auto& core = cores[factor == 2 ? 1 : (factor == 4 ? 2 : 3)];
    for (int start = 0; start < n; start += chunkLength)
    {
        const int count = std::min (chunkLength, n - start);
        const int top = count * factor;
        struct Lane
        {
            float* io;
            const float* side;
            dyn::DynOversampler &up, &sideUp, &down;
            float *buffer, *sideBuffer;
        };
        Lane lanes[2] { { left + start, side ? sideLeft + start : nullptr, inLeft, sideInLeft, outLeft, topLeft.data(), topSideLeft.data() },
                        { right + start, side ? sideRight + start : nullptr, inRight, sideInRight, outRight, topRight.data(),
                          topSideRight.data() } };
        for (auto& lane : lanes)
        {
            dyn::TopRateBuffer collected { lane.buffer, top, 0 };
            for (int i = 0; i < count; ++i)
                dyn::collectOversampled (lane.up, lane.io[i], collected);
            if (side)
            {
                dyn::TopRateBuffer sideCollected { lane.sideBuffer, top, 0 };
                for (int i = 0; i < count; ++i)
                    dyn::collectOversampled (lane.sideUp, lane.side[i], sideCollected);
            }
        }
        const double g = core.process (topLeft.data(), topRight.data(), top, params, side ? topSideLeft.data() : nullptr,
                                       side ? topSideRight.data() : nullptr, false);
        for (auto& lane : lanes)
        {
            dyn::TopRateBuffer processed { lane.buffer, top, 0 };
            for (int i = 0; i < count; ++i)
                lane.io[i] = lane.down.delayOut (downWalk (lane.down, 1, processed));
        }
        smallest = std::min (smallest, g);
    }

    // The host-rate output stage: ceiling and dither after the way down.
    const double ceiling = std::pow (10.0, ceilingDb (params[1]) / 20.0);
    const bool clip = ! (params[12] >= 0.5f || params[11] >= 0.5f);
    const int bits = ditherBits (params[9]);
    const int shaping = noiseShapingIndex (params[10]);
    for (int i = 0; i < n; ++i)
    {
        float* io[2] { left, right };
        for (int c = 0; c < 2; ++c)
        {
            double v = io[c][i];
            if (clip)
                v = std::clamp (v, -ceiling, ceiling);
            if (bits > 0)
                v = cores[0].dither (c, v, bits, shaping);
            io[c][i] = (float) v;
        }
    }
    return smallest;
}

void ApexLimiterEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    if (! cores[0].isPrepared())
        prepare (rate);
    const int wanted = oversamplingFactor (params[15]);
    if (wanted != appliedFactor)
    {
        appliedFactor = wanted;
        for (int i = 1; i <= 3; ++i)
            cores[i].reset();
        for (auto* os : { &outLeft, &outRight, &inLeft, &inRight, &sideInLeft, &sideInRight })
        {
            os->setFactor (std::max (wanted, 2));
            os->reset();
        }
    }
    factor = wanted;
    latency = apex::latencySamples (rate, factor);

    const float resetValue = params[18];
    if (! (resetValue == lastLoudnessReset))
    {
        lastLoudnessReset = resetValue;
        meter.clearMeasurement();
    }
    const bool side = params[19] >= 0.5f && sideLeft != nullptr && sideRight != nullptr;

    float inPeak = 0.0f;
    for (int i = 0; i < n; ++i)
        inPeak = std::max ({ inPeak, std::abs (left[i]), std::abs (right[i]) });

    double smallest = 1.0;
    if (n > 0)
    {
        if (factor == 1)
            smallest = cores[0].process (left, right, n, params, side ? sideLeft : nullptr, side ? sideRight : nullptr, true);
        else
            smallest = processOversampled (left, right, n, params, side);
        meter.process (left, right, n);
    }

    const bool truePeak = params[16] >= 0.5f;
    readouts[0] = (float) std::clamp (-20.0 * std::log10 (std::max (smallest, 1e-9)) / 30.0, 0.0, 1.0);
    readouts[1] = (float) meter.momentaryLufs;
    readouts[2] = std::min (inPeak, 1.0f);
    readouts[3] = (float) std::min (truePeak ? meter.blockTruePeak : meter.blockSamplePeak, 2.0);
    meter.blockTruePeak = meter.blockSamplePeak = 0.0;
    readouts[4] = (float) meter.shortTermLufs;
    readouts[5] = (float) meter.integratedLufs();
    readouts[6] = (float) meter.loudnessRange();
    const double maximum = truePeak ? meter.maxTruePeak : meter.maxSamplePeak;
    readouts[7] = (float) (maximum > 1e-6 ? 20.0 * std::log10 (maximum) : -120.0);
    sideLeft = sideRight = nullptr;
}

const EffectDescriptor& descriptor() noexcept { return describeNativeEffect (EffectKind::apexLimiter); }

std::unique_ptr<Effect> createApexLimiterEffect (const float* params) { return std::make_unique<ApexLimiterEffect> (params); }

std::string formatParam (int index, float x)
{
    const auto onOff = [x] { return std::string (x >= 0.5f ? "On" : "Off"); };
    switch (index)
    {
        case 0: return print ("+%.1f dB", gainDb (x));
        case 1: return print ("%.1f dB", ceilingDb (x));
        case 2: return print ("%.2f ms", lookaheadMs (x));
        case 3:
        {
            const double ms = releaseMs (x);
            return print (ms < 100.0 ? "%.1f ms" : "%.0f ms", ms);
        }
        case 4: return styleName (styleIndex (x));
        case 6:
        case 8: return print ("%.0f%%", 100.0 * (double) x);
        case 7:
        {
            const double ms = attackMs (x);
            if (ms < 0.05)
                return "0 ms";
            if (ms < 10.0)
                return print ("%.2f ms", ms);
            if (ms < 1000.0)
                return print ("%.0f ms", ms);
            return print ("%.2f s", ms / 1000.0);
        }
        case 9:
        {
            const int bits = ditherBits (x);
            return bits == 0 ? std::string ("Off") : std::to_string (bits) + " bits";
        }
        case 10:
        {
            static constexpr const char* names[] { "None", "Basic", "Optimized", "Weighted" };
            return names[noiseShapingIndex (x)];
        }
        case 14:
        {
            static constexpr const char* names[] { "-16 dB", "-32 dB", "-48 dB", "K-12", "K-14", "K-20" };
            return names[meterScaleIndex (x)];
        }
        case 15:
        {
            const int f = oversamplingFactor (x);
            return f == 1 ? std::string ("Off") : std::to_string (f) + "x";
        }
        case 16: return x >= 0.5f ? "True peak" : "Sample peak";
        case 17:
        {
            static constexpr const char* names[] { "Fast", "Slow", "Slow down", "Infinite", "Off" };
            return names[displayIndex (x)];
        }
        case 18: return "Reset";
        case 21: return print ("%.0f LUFS", loudnessTargetLufs (x));
        case 5:
        case 11:
        case 12:
        case 13:
        case 19:
        case 20: return onOff();
        default: return print ("%.0f%%", 100.0 * (double) x);
    }
}
} // namespace kelv::apex
