// The VivuRirer effect chain over one control block, in place: distortion with its sample-and-hold
// decimator, the tempo-synced delay, the six-stage stereo phaser and the short chorus.
#include "instruments/drgen/vivurirer/VivuRirerEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelv
{
void VivuRirerEngine::runEffects (float* left, float* right, int frames, double blockPosition) noexcept
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    if (params[25] != 0.0f)
    {
        const float drive = 20.0f * params[26] * params[26];
        const float makeup = std::pow (1.0f - drive / 16.0f, 8.0f) * 0.7f + 0.3f;
        const auto hold = (std::int32_t) (std::min (params[27] * params[27], 1.0f) * 64.0f);
        auto shape = [drive, makeup] (float x) {
            const float y = x >= 0.0f ? 1.0f - (1.0f - x) * std::pow (10.0f, -drive * x) : (x + 1.0f) * std::pow (10.0f, drive * x) - 1.0f;
            return y * makeup;
        };
        for (int i = 0; i < frames; ++i)
        {
            left[i] = shape (left[i]);
            right[i] = shape (right[i]);
            if (hold != 0)
            {
                if (holdCounter < 1)
                {
                    heldL = left[i];
                    heldR = right[i];
                    holdCounter += hold;
                }
                else
                {
                    left[i] = heldL;
                    right[i] = heldR;
                }
                holdCounter = holdCounter - 1;
            }
        }
    }

    if (delayOn && ! delayBuffer.empty())
    {
        if (delayRestart)
        {
            std::fill (delayBuffer.begin(), delayBuffer.end(), 0.0f);
            delayPos = 0;
            delayFilterState = 0.0f;
            delayRestart = false;
        }
        const float feedback = params[30];
        const float coefficient = std::clamp (params[31], 0.0f, 1.0f) * 0.99f + 0.01f;
        const float wet = params[32] * params[32];
        double d = delayBeats * 40.0 / tempo;
        while (d > 1.0)
            d *= 0.5;
        const int length = std::clamp ((int) ((delaySize - 1) * d), 1, delaySize);
        for (int i = 0; i < frames; ++i)
        {
            const int at = delayPos >= length ? 0 : delayPos;
            delayFilterState += ((delayBuffer[(size_t) at] * feedback + 1.0e-30f) - delayFilterState) * coefficient;
            delayBuffer[(size_t) at] = left[i] + right[i] + delayFilterState;
            const float w = delayFilterState * wet;
            if (std::abs (w) > 0.00001f)
                tailCounter = 0;
            left[i] += w;
            right[i] += w;
            delayPos = at + 1;
        }
    }

    if (phaserOn)
    {
        if (phaserRestart)
        {
            allpassL.fill (0.0f);
            allpassR.fill (0.0f);
            lastOutL = lastOutR = 0.0f;
            smoothedFreq = -1.0f;
            phaserRestart = false;
        }
        const double low = 100.0 * 0.5 / sampleRate;
        const double range = 40000.0 * 0.5 / sampleRate - low;
        const float width = params[39] * params[39] * params[39];
        const float feedback = std::cbrt (params[40]) * 0.98f;
        const float target = std::max (params[42] * params[42], 0.00001f);
        if (smoothedFreq < 0.0f)
            smoothedFreq = target;
        const float mix = std::max (params[41], 0.00001f);
        if (lfoSynced)
            phaserPhase = (float) (blockPosition / phaserPeriodBeats);
        else
            phaserPhase += (float) (frames * tempo / (phaserPeriodBeats * 60.0 * sampleRate));
        phaserPhase -= std::floor (phaserPhase);
        const auto k = (float) std::cos (twoPi * phaserPhase);
        auto stage = [] (std::array<float, 6>& states, float& lastOut, float input, float a, float fb) {
            float v = input + lastOut * fb + 1.0e-30f;
            float y = 0.0f;
            for (auto& s : states)
            {
                y = s - a * v;
                s = v + a * y;
                v = y;
            }
            lastOut = y;
            return y;
        };
        for (int i = 0; i < frames; ++i)
        {
            auto coefficient = [] (double x) {
                x = std::min (x, 0.499);
                if (x < 0.00001)
                    x = 0.00001;
                return (float) ((1.0 - x) / (1.0 + x));
            };
            const float aL = coefficient ((smoothedFreq + 0.5 * width * (1.0 + k)) * range + low);
            const float aR = coefficient ((smoothedFreq + 0.5 * width * (1.0 - k)) * range + low);
            smoothedFreq += (target - smoothedFreq) * 0.001f;
            left[i] += stage (allpassL, lastOutL, left[i], aL, feedback) * mix;
            right[i] += stage (allpassR, lastOutR, right[i], aR, feedback) * mix;
        }
    }

    if (chorusOn && ! chorusBuffer.empty())
    {
        if (chorusRestart)
        {
            std::fill (chorusBuffer.begin(), chorusBuffer.end(), 0.0f);
            chorusPos = 0;
            chorusPhaseL = 0.62f;
            chorusPhaseR = 0.1f;
            chorusRestart = false;
        }
        const float depth = params[35] * 0.9f * 0.4f + 0.04f;
        const float rate = params[34] * params[34] * 4.0f + 0.2f;
        const float wet = params[36] * params[36];
        const auto size = chorusSize;
        auto tap = [this, size] (double delay) {
            const auto whole = (int) delay;
            int a = chorusPos + whole;
            if (a >= size)
                a -= size;
            a = std::clamp (a, 0, size - 1);
            const int b = a + 1 >= size ? 0 : a + 1;
            const auto frac = (float) (delay - whole);
            return chorusBuffer[(size_t) a] + (chorusBuffer[(size_t) b] - chorusBuffer[(size_t) a]) * frac;
        };
        for (int i = 0; i < frames; ++i)
        {
            if (chorusPos >= size)
                chorusPos = 0;
            chorusBuffer[(size_t) chorusPos] = left[i] + right[i];
            const double tL = std::sin (twoPi * chorusPhaseL) * depth + 0.5;
            const double dL = tL * tL * size * depth;
            const double dR = std::sin (twoPi * chorusPhaseR) * depth + 0.5;
            left[i] += tap (dL) * wet;
            right[i] += tap (dR) * wet;
            chorusPhaseL += rate / (float) sampleRate;
            chorusPhaseR += (rate + 0.05f) / (float) sampleRate;
            chorusPhaseL -= std::floor (chorusPhaseL);
            chorusPhaseR -= std::floor (chorusPhaseR);
            ++chorusPos;
        }
    }
}
} // namespace kelv
