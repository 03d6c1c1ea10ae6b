// Auto-pan: moves a stereo signal between the speakers and publishes the movement as readouts.
// Render-thread class.

#include "fx/blocks/RhythmPanEngine.h"
#include "fx/core/Biquad.h"
#include "fx/core/CoreEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
long nearest (double x) { return std::lround (x); }

class AutoPan : public Effect
{
public:
    AutoPan()
    {
        engine.prepare (48000.0);
        lastSettings = RhythmPanSettings {};
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = rate;
        engine.prepare (rate);
        dcCoefficient = (float) std::exp (-16.0 * dsp::pi / rate);
    }

    void reset() noexcept override
    {
        engine.reset();
        phase = 0.0;
        lastValue = 0.0;
        for (auto& v : dcState)
            v = 0.0f;
    }

    void setPosition (double ticks) noexcept override { beatPosition = ticks / 960.0; }

    float readout (int index) const noexcept override
    {
        switch (index)
        {
            case 1: return positionReadout;
            case 2: return inputPeak;
            case 3: return outputPeak;
            default: return lfoReadout;
        }
    }

    void process (float* left, float* right, int n, const float* p, double tempo) noexcept override
    {
        tempo = std::max (1.0, tempo);
        if (p[16] > 0.5f)
            return processRhythm (left, right, n, p, tempo);
        const int source = (int) std::clamp (nearest (2.0 * dsp::clamp01 (p[7])), 0L, 2L);
        if (source == 0)
            processDrLfo (left, right, n, p, tempo);
        else
            processClassic (left, right, n, p, tempo, source);
    }

private:
    double sampleRate = 44100.0;
    double beatPosition = 0.0;
    double phase = 0.0;
    double lastValue = 0.0;
    double lastSyncPosition = -1.0;
    float lfoReadout = 0.5f;
    float dcCoefficient = 0.999f;
    float dcState[4] {};
    float positionReadout = 0.5f;
    float inputPeak = 0.0f, outputPeak = 0.0f;
    RhythmPanEngine engine;
    RhythmPanSettings lastSettings;

    static RhythmPanSettings settingsFrom (const float* p) noexcept
    {
        auto c = [p] (int i) { return dsp::clamp01 (p[i]); };
        RhythmPanSettings s;
        s.sync = p[18] > 0.5f;
        s.rateHz = 0.01 * std::pow (1000.0, c (17));
        s.beats = std::pow (2.0, 10.0 * c (19) - 4.0);
        s.widthDegrees = 210.0 * c (20);
        s.offsetDegrees = 210.0 * c (21) - 105.0;
        s.smoothing = c (22);
        s.pattern = p[23] > 0.5f ? 1 : 0;
        s.amount = c (24);
        s.startPhase = c (25);
        s.analog = p[26] < 0.25f ? 0 : (p[26] < 0.75f ? 1 : 2);
        s.outputDb = 48.0 * c (27) - 24.0;
        s.rateModOctaves = 6.0 * c (28) - 3.0;
        s.offsetModDegrees = 360.0 * c (29) - 180.0;
        s.widthModDegrees = 360.0 * c (30) - 180.0;
        s.envThresholdDb = 60.0 * c (31) - 60.0;
        s.envRangeDb = 39.0 * c (32) + 1.0;
        s.feel = 0.5 * c (33) - 0.25;
        s.groove = 0.5 * c (34) - 0.25;
        s.foldBeyondSpeakers = p[35] >= 0.5f;
        s.trigger = p[36] < 0.25f ? 0 : (p[36] < 0.75f ? 1 : 2);
        s.triggerThresholdDb = 60.0 * c (37) - 60.0;
        s.triggerEnabled = p[37] < 0.999f;
        s.divider = (int) nearest (11.0 * c (38)) + 1;
        s.triggerFilter = p[39] < 0.25f ? 0 : (p[39] < 0.75f ? 1 : 2);
        s.triggerFreqHz = 20.0 * std::pow (1000.0, c (40));
        s.manualTrigger = p[41];
        s.randomSteps = p[42] >= 0.5f;
        return s;
    }

    void processRhythm (float* left, float* right, int n, const float* p, double tempo) noexcept
    {
        const auto s = settingsFrom (p);
        if (! (s == lastSettings))
        {
            engine.configure (s);
            lastSettings = s;
        }
        engine.process (left, right, n, beatPosition, tempo);
        lfoReadout = positionReadout = engine.position;
        if (n > 0)
            beatPosition += n * tempo / 60.0 / sampleRate;
    }

    static double triangle (double phi) noexcept
    {
        const double f = phi - std::floor (phi);
        return f < 0.5 ? 1.0 - 4.0 * f : 4.0 * f - 3.0;
    }

    void processDrLfo (float* left, float* right, int n, const float* p, double tempo) noexcept
    {
        const double P = std::max (64.0 * p[0], 0.001);
        const double d = 2.0 * p[1] - 1.0;
        const double h = 2.0 * p[3] - 1.0;
        const double t = 256.0 * (p[6] - 0.5);
        const double r = tempo / 60.0 / sampleRate / P;
        const double phi0 = beatPosition / P + p[2] + 0.75;

        const double ahead = triangle (phi0 + std::max (0, n) * r);
        lfoReadout = (float) ((ahead + 1.0) / 2.0);
        positionReadout = (float) ((std::clamp ((2.0 * lfoReadout - 1.0) * d + h, -1.0, 1.0) + 1.0) / 2.0);
        if (p[4] > 0.5f || n <= 0)
            return;

        double k = 0.0;
        if (t != 0.0)
            k = (t > 0 ? 1.0 : -1.0) * (std::pow (10.0, 0.9 * (std::pow (21.0, std::abs (t) / 128.0) - 1.0)) - 1.0);
        const bool drLaw = p[5] > 0.5f;
        for (int i = 0; i < n; ++i)
        {
            double x = triangle (phi0 + i * r);
            if (k != 0.0)
            {
                const double ax = std::abs (x);
                const double y = k > 0 ? 1.0 - (std::pow (1.0 + k, 1.0 - ax) - 1.0) / k : (std::pow (1.0 - k, ax) - 1.0) / (-k);
                x = x < 0 ? -y : y;
            }
            const double pos = x * d + h;
            const float inL = left[i], inR = right[i];
            if (! drLaw)
            {
                const double lim = std::clamp (pos, -1.0, 1.0);
                left[i] = inL * (float) (lim > 0 ? 1.0 - lim : 1.0);
                right[i] = inR * (float) (lim < 0 ? 1.0 + lim : 1.0);
            }
            else
            {
                const double theta = (pos + 1.0) * dsp::pi / 4.0;
                const float gL = (float) (std::sqrt (2.0) * std::cos (theta)), gR = (float) (std::sqrt (2.0) * std::sin (theta));
                if (pos < 0)
                {
                    const float e = 1.0f - gR;
                    left[i] = (1.0f - e / 2.0f) * gL * inL + (e / 2.0f) * gL * inR;
                    right[i] = gR * inR;
                }
                else if (pos > 0)
                {
                    const float e = 1.0f - gL;
                    right[i] = (1.0f - e / 2.0f) * gR * inR + (e / 2.0f) * gR * inL;
                    left[i] = gL * inL;
                }
                else
                {
                    left[i] = gL * inL;
                    right[i] = gR * inR;
                }
            }
        }
    }

    float analogStage (float x, int channel) noexcept
    {
        x = std::clamp (x, -1.2f, 1.2f);
        const float y = x + 0.25f * x * x - 0.45f * x * x * x;
        const float out = y - dcState[channel] + dcCoefficient * dcState[2 + channel];
        dcState[channel] = y;
        dcState[2 + channel] = out;
        return out;
    }

    void processClassic (float* left, float* right, int n, const float* p, double tempo, int source) noexcept
    {
        auto c = [p] (int i) { return dsp::clamp01 (p[i]); };
        const double d = 2.0 * p[1] - 1.0, h = 2.0 * p[3] - 1.0;
        const int direction = (int) std::clamp (nearest (2.0 * c (9)), 0L, 2L);
        const double s = c (10);
        const int N = (int) nearest (6.0 * c (11)) + 2;
        const int q = (int) std::clamp (nearest (5.0 * c (12)), 0L, 5L);
        const float gIn = (float) std::pow (10.0, (48.0 * c (13) - 24.0) / 20.0);
        const float gOut = (float) std::pow (10.0, (48.0 * c (14) - 24.0) / 20.0);
        const bool analog = p[15] >= 0.5f;
        const double T = 4.0 / std::pow (2.0, q);
        const int E = direction == 0 ? 2 * N - 2 : N;

        double increment;
        if (source == 1)
            increment = 0.01 * std::pow (1000.0, c (8)) / sampleRate;
        else
        {
            increment = tempo / 60.0 / sampleRate / (T * E);
            if (beatPosition != lastSyncPosition)
            {
                phase = beatPosition / (E * T);
                lastSyncPosition = beatPosition;
            }
        }
        const double tau = s * 0.35 * (T * 60.0 / tempo) + 0.0005;
        const double a = std::exp (-1.0 / (tau * sampleRate));
        const double D = 12.0 * (1.0 - s) * (1.0 - s) + 0.05;
        const double tanhD = std::tanh (D);

        if (n <= 0)
        {
            phase -= std::floor (phase);
            positionReadout = 0.5f;
            inputPeak = outputPeak = 0.0f;
            lfoReadout = (float) ((lastValue + 1.0) / 2.0);
            return;
        }

        float inPeak = 0.0f, outPk = 0.0f;
        double pos = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double f = phase - std::floor (phase);
            double v;
            if (source == 1)
            {
                if (direction == 0)
                    v = std::tanh (D * std::sin (2.0 * dsp::pi * f)) / tanhD;
                else if (direction == 1)
                    v = 2.0 * f - 1.0;
                else
                    v = 1.0 - 2.0 * f;
            }
            else
            {
                int k;
                if (direction == 0)
                {
                    const int j = (int) std::floor (f * (2 * N - 2));
                    k = j < N ? j : 2 * N - 2 - j;
                }
                else
                {
                    const int j = std::min ((int) std::floor (f * N), N - 1);
                    k = direction == 2 ? N - 1 - j : j;
                }
                const double target = 2.0 * k / (N - 1) - 1.0;
                v = lastValue + (target - lastValue) * (1.0 - a);
            }
            lastValue = v;
            pos = std::clamp (v * d + h, -1.0, 1.0);
            const double theta = (pos + 1.0) * dsp::pi / 4.0;

            inPeak = std::max (inPeak, std::max (std::abs (left[i]), std::abs (right[i])));
            float l = left[i] * gIn, r = right[i] * gIn;
            if (analog)
            {
                l = analogStage (l, 0);
                r = analogStage (r, 1);
            }
            left[i] = (float) std::cos (theta) * l * gOut;
            right[i] = (float) std::sin (theta) * r * gOut;
            outPk = std::max (outPk, std::max (std::abs (left[i]), std::abs (right[i])));
            phase += increment;
        }
        phase -= std::floor (phase);
        lfoReadout = (float) ((lastValue + 1.0) / 2.0);
        positionReadout = (float) ((pos + 1.0) / 2.0);
        inputPeak = inPeak;
        outputPeak = outPk;
    }
};
} // namespace

std::unique_ptr<Effect> createAutoPan() { return std::make_unique<AutoPan>(); }
} // namespace kelv
