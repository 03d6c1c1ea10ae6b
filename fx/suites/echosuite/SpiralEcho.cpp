#include "fx/suites/echosuite/SpiralEcho.h"

#include "fx/suites/echosuite/EchoDsp.h"
#include "fx/suites/echosuite/EchoSuite.h"

#include <algorithm>
#include <cmath>

namespace kelv::echosuite::spiral
{
namespace
{
constexpr double twoPi = 6.283185307179586;

struct SpiralChannel
{
    EchoLine line;
    HilbertShifter shifter;
    float lowCutCoef = 1.0f, lowCutState = 0.0f;
    float highCutCoef = 1.0f, highCutState = 0.0f;
};

class SpiralEcho final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        for (auto& ch : channel)
            ch.line.size ((int) (12.0 * sampleRate) + 8);
        reset();
    }

    void reset() noexcept override
    {
        for (auto& ch : channel)
        {
            ch.line.clear();
            ch.shifter.clear();
            ch.lowCutState = ch.highCutState = 0.0f;
        }
        smoothedDelay = -1.0;
    }

    void process (float* left, float* right, int numSamples, const float* params, double tempoBpm) noexcept override
    {
        if (channel[0].line.empty())
            prepare (sampleRate); // a lost prepare: the only allocation on this path

        const int sync = spiralSyncIndex (params[3]);
        const double ms = sync >= 1 ? spiralSyncBeats (sync) * 60000.0 / (tempoBpm > 1.0 ? tempoBpm : 120.0) : spiralDelayMs (params[2]);
        const double shiftHz = spiralShiftHz (params[1]);
        const auto coefficient = [this] (double f) {
            if (f < 1.0)
                return (float) (1.0 - std::exp (-twoPi / sampleRate));
            return (float) (1.0 - std::exp (-twoPi * std::min (f, 0.49 * sampleRate) / sampleRate));
        };
        const float lowCut = coefficient (spiralLowCutHz (params[5]));
        const float highCut = coefficient (spiralHighCutHz (params[6]));
        const int lineLength = channel[0].line.length();
        double target = ms * 0.001 * sampleRate;
        target = target < 2.0 ? 2.0 : std::min (target, (double) (lineLength - 1) - 8.0);
        const auto feedback = (float) spiralFeedbackGain (params[4]);
        const auto mix = (float) readParam (params[0]);
        const bool stereo = switchOn (params[7]);
        const double glide = 1.0 - std::exp (-1.0 / std::max (0.05 * sampleRate, 1.0));

        for (auto& ch : channel)
        {
            ch.lowCutCoef = lowCut;
            ch.highCutCoef = highCut;
        }
        float* io[2] = { left, right };
        for (int i = 0; i < numSamples; ++i)
        {
            if (smoothedDelay < 0.0)
                smoothedDelay = target;
            smoothedDelay += (target - smoothedDelay) * glide;
            const double delay = std::clamp (smoothedDelay, 2.0, (double) lineLength - 5.0);
            for (int c = 0; c < 2; ++c)
            {
                auto& ch = channel[c];
                const float x = io[c][i];
                const float echo = ch.line.read (delay, ch.line.writeIndex);
                ch.lowCutState += (echo - ch.lowCutState) * ch.lowCutCoef;
                ch.highCutState += ((echo - ch.lowCutState) - ch.highCutState) * ch.highCutCoef;
                float upper, lower;
                hilbertShiftStep (ch.shifter, ch.highCutState, shiftHz, sampleRate, &upper, &lower);
                ch.line.write (std::tanh (upper) * feedback + x);
                const float wet = (c == 1 && stereo) ? lower : upper;
                io[c][i] = x * (1.0f - mix) + wet * mix;
            }
        }
    }

private:
    double sampleRate = 48000.0;
    SpiralChannel channel[2];
    double smoothedDelay = -1.0;
};
} // namespace

std::unique_ptr<Effect> createSpiralEcho()
{
    return std::make_unique<SpiralEcho>();
}
} // namespace kelv::echosuite::spiral
