#include "fx/suites/echosuite/EchoDrum.h"

#include "fx/core/Biquad.h"
#include "fx/suites/echosuite/EchoDrumEngine.h"
#include "fx/suites/echosuite/EchoDsp.h"
#include "fx/suites/echosuite/EchoSuite.h"

#include <algorithm>
#include <cmath>

namespace kelv::echosuite::echoform
{
namespace
{
constexpr double pi = 3.14159265358979323846;

float blockPeak (const float* l, const float* r, int n) noexcept
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max ({ p, std::abs (l[i]), std::abs (r[i]) });
    return p;
}

/** "Echo Drum" with its engine choice: the main engine, and the plain "clean" and "analog" echoes.
    The tape voicings are not part of this build: while one of them is chosen the signal passes
    unchanged. */
class Vadovavo final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        // Sized here rather than on the plain engines' first block, so that no block allocates.
        for (auto& line : plainLines)
            line.size ((int) (3.6 * sampleRate) + 8 + 8);
        main.prepare (sampleRate);
        reset();
    }

    void reset() noexcept override
    {
        main.reset();
        hybridNeedsClear = true;
    }

    float readout (int index) const noexcept override { return index == 2 ? inputPeak : (index == 3 ? outputPeak : 0.0f); }

    void process (float* left, float* right, int n, const float* params, double tempoBpm) noexcept override
    {
        if (plainLines[0].empty())
            prepare (sampleRate); // a lost prepare
        inputPeak = blockPeak (left, right, n);
        const int tape = (int) std::lround (3.0 * readParam (params[74]));
        const float hybrid = params[33]; // "Hybrid", read raw
        if (tape < 1 && ! (hybrid < 0.25f))
            processPlain (left, right, n, params, tempoBpm, hybrid >= 0.75f);
        else
        {
            hybridNeedsClear = true;
            if (tape < 1)
                main.process (left, right, n, params, tempoBpm);
        }
        outputPeak = blockPeak (left, right, n);
    }

private:
    void processPlain (float* left, float* right, int n, const float* p, double tempoBpm, bool analog) noexcept
    {
        auto& lineL = plainLines[0];
        auto& lineR = plainLines[1];
        if (hybridNeedsClear)
        {
            lineL.clear();
            lineR.clear();
            limiterGain = 1.0;
            heldL = heldR = 0.0;
            shelf.clear();
            hybridNeedsClear = false;
        }
        const int style = (int) std::floor (5.0 * readParam (p[1]));
        const bool pingPong = style >= 4;
        const bool startRight = p[36] >= 0.5f;
        const int mask = lineL.mask;
        const int delay = std::clamp ((int) std::lround (sideDelayMs (p, 0, tempoBpm) * sampleRate / 1000.0), 1, mask - 4);
        const double feedback = 2.0 * readParam (p[11]);
        const double inGain = analog ? 0.8866 : 1.0;
        const auto tapGain = (float) (analog ? 0.9776 : 1.0);
        const double outGain = std::pow (10.0, (36.0 * readParam (p[29]) - 18.0) / 20.0);
        const double theta = readParam (p[0]) * pi / 2.0;
        const auto wet = (float) (p[0] <= 0.0f ? 0.0 : std::sin (theta) * outGain);
        const auto dry = (float) (p[0] >= 1.0f ? 0.0 : std::cos (theta) * outGain * (analog ? 0.928 : 1.0));
        const double release = std::exp (-1.0 / (0.01 * sampleRate));
        if (analog)
        {
            // Low shelf at 942 Hz, +0.63 dB, slope 0.5.
            const double w = 2.0 * pi * 942.0 / sampleRate, a = 1.0369313383212633;
            const double alpha = std::sin (w) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / 0.5 - 1.0) + 2.0);
            shelf.c = dsp::lowShelfAlpha (a, std::cos (w), alpha);
        }
        const bool invertL = p[31] >= 0.5f, invertR = p[32] >= 0.5f;

        for (int i = 0; i < n; ++i)
        {
            const double l = left[i], r = right[i];
            double vL, vR;
            if (pingPong)
            {
                vL = (l + r) * inGain * 0.7071067811865476 + heldR * feedback * feedback;
                vR = heldL;
            }
            else
            {
                vL = l * inGain + heldL * feedback;
                vR = r * inGain + heldR * feedback;
            }
            const double tL = lineL.buffer[(std::size_t) ((lineL.writeIndex - delay) & mask)];
            const double tR = lineR.buffer[(std::size_t) ((lineR.writeIndex - delay) & mask)];
            limiterGain = std::min (1.0 - (1.0 - limiterGain) * release, 1.0 / (std::max (std::abs (vL), std::abs (vR)) + 1.0));
            lineL.write ((float) (vL * limiterGain));
            lineR.write ((float) (vR * limiterGain));
            heldL = tL;
            heldR = tR;
            float oL = tapGain * (float) tL, oR = tapGain * (float) tR;
            if (pingPong && startRight)
                std::swap (oL, oR);
            if (analog)
            {
                oL = (float) dsp::StereoBiquad::run (shelf.c, oL, shelf.s1L, shelf.s2L);
                oR = (float) dsp::StereoBiquad::run (shelf.c, oR, shelf.s1R, shelf.s2R);
            }
            const float wetL = wet * oL, wetR = wet * oR;
            left[i] = (float) l * dry + (invertL ? -wetL : wetL);
            right[i] = (float) r * dry + (invertR ? -wetR : wetR);
        }
    }

    float inputPeak = 0.0f, outputPeak = 0.0f;
    double sampleRate = 48000.0;
    EchoLine plainLines[2];
    double limiterGain = 1.0, heldL = 0.0, heldR = 0.0;
    dsp::StereoBiquad shelf;
    bool hybridNeedsClear = true;
    MainEngine main;
};
} // namespace

std::unique_ptr<Effect> createEchoDrum()
{
    return std::make_unique<Vadovavo>();
}
} // namespace kelv::echosuite::echoform
