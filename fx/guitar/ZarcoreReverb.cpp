// The guitar multi-effect's reverb pedal: input filters, predelay, four input diffusers, early
// reflections and a figure-eight tank of two halves. Buffers are sized for the largest room in
// prepare; the room size scales their used lengths.

#include "fx/dsp/ClassicMath.h"
#include "fx/guitar/ZarcorePedals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelv::zarcore
{
namespace
{
    constexpr int delayBases[12] { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
    constexpr int tapBases[14] { 266, 2974, 1913, 2496, 1690, 187, 1566, 353, 3627, 1728, 3173, 1811, 335, 621 };
    constexpr float earlyLeft[8] { 0.03748299f, 0.098775506f, 0.12870747f, 0.16574828f, 0.19993196f, 0.2540816f, 0.30823126f, 0.315068f };
    constexpr float earlyRight[8] { 0.028469386f, 0.048401356f, 0.097448975f, 0.13394557f, 0.1795238f, 0.20333332f, 0.25619045f, 0.315068f };

    struct Line
    {
        std::vector<float> data;
        int length = 1, pos = 0;

        float at (int offset) const noexcept
        {
            int i = pos + offset;
            if (i >= length)
                i -= length;
            return data[(size_t) i];
        }
        void stepBack() noexcept
        {
            if (--pos < 0)
                pos = length - 1;
        }
    };

    float levelGain (int setting, bool muted) noexcept
    {
        return muted || setting < -360 ? 0.0f : (float) std::pow (10.0, setting * 0.005);
    }

    float onePole (int hundredsHz, float fs) noexcept
    {
        if (hundredsHz > 220)
            return 1.0f;
        const float c = dsp::cosf ((float) hundredsHz * 628.31854f / fs);
        return std::sqrt ((2.0f - c) * (2.0f - c) - 1.0f) - (2.0f - c) + 1.0f;
    }

    class ReverbPedal final : public PedalFx
    {
    public:
        void prepare (double sampleRate) override
        {
            fs = (float) sampleRate;
            const int whole = (int) sampleRate;
            for (int i = 0; i < 12; ++i)
            {
                const int size = std::max (1, (int) ((long long) whole * delayBases[i] / 20000));
                lines[i].data.assign ((size_t) size, 0.0f);
                lines[i].length = size;
                lines[i].pos = 0;
            }
            predelay.data.assign ((size_t) std::max (1, whole / 4), 0.0f);
            predelay.length = 1;
            predelay.pos = 0;
            const int reach = (int) (0.3163265306122449 * sampleRate);
            int bits = 0;
            while ((reach >> bits) > 0)
                ++bits;
            early.data.assign (reach == 0 ? 2u : (size_t) 1 << (bits + 1), 0.0f);
            early.length = (int) early.data.size();
            early.pos = 0;
            for (int i = 0; i < 14; ++i)
                taps[i] = (int) ((long long) whole * tapBases[i] / 20000);
            lastSize = -1;
            dirty = true;
            reset();
        }

        void reset() noexcept override
        {
            for (auto* line : { &lines[0], &lines[1], &lines[2], &lines[3], &lines[4], &lines[5], &lines[6], &lines[7], &lines[8], &lines[9],
                                &lines[10], &lines[11], &predelay, &early })
                std::fill (line->data.begin(), line->data.end(), 1e-30f);
            highCutState = lowCutIn = lowCutOut = 0.0f;
            for (auto& half : halves)
                half = {};
            lateStarts = true;
        }

        void setKnob (int index, float v) noexcept override
        {
            if (index == 0)
                settings[8] = (int) std::floor (199.0f * 0.6f * v * v * v + 1.5f);
            else if (index == 1)
                settings[9] = (int) std::floor (216.0f * std::abs (1.0f - v) + 5.5f);
            else if (index == 2)
                settings[12] = (int) std::floor (421.0f * (0.999f * v + 0.001f) - 360.5f);
            else
                return;
            dirty = true;
        }

        void process (float* left, float* right, int count) noexcept override
        {
            if (dirty)
                recompute();
            const float m = 1.0f - decay;
            for (int i = 0; i < count; ++i)
            {
                const float inL = left[i], inR = right[i];
                float x = (inL * inputGain + inR * inputGain) * 0.5f + 1e-30f;
                highCutState += (x - highCutState) * highCut;
                const float h = highCutState;
                if (lowCut != 0.0f)
                {
                    const float ap = lowCut * (h - lowCutOut) + lowCutIn;
                    lowCutIn = h;
                    lowCutOut = ap;
                    x = (h - ap) * 0.5f + 1e-30f;
                }
                else
                    x = h;

                float eL = 0.0f, eR = 0.0f;
                if (earlyGain != 0.0f)
                {
                    const int mask = early.length - 1;
                    auto tap = [this, mask] (int offset) { return early.data[(size_t) ((early.pos + offset) & mask)]; };
                    if (multiTap)
                    {
                        static constexpr float leftSigns[7] { 1, 1, -1, 1, 1, 1, 1 };
                        static constexpr float rightSigns[8] { 1, -1, 1, 1, -1, 1, 1, -1 };
                        for (int k = 0; k < 7; ++k)
                            eL += leftSigns[k] * tap (earlyTapsL[k]) * earlyGainsL[k];
                        for (int k = 0; k < 8; ++k)
                            eR += rightSigns[k] * tap (earlyTapsR[k]) * earlyGainsR[k];
                    }
                    else
                    {
                        eL = tap (earlyTapsL[0]) * earlyGainsL[0];
                        eR = tap (earlyTapsR[0]) * earlyGainsR[0];
                    }
                }

                x = diffuse (lines[0], x, diffusion[0], diffusion[0]);
                early.data[(size_t) early.pos] = x;
                x = diffuse (lines[1], x, diffusion[1], diffusion[0]);
                x = diffuse (lines[2], x, diffusion[0], diffusion[0]);
                x = diffuse (lines[3], x, diffusion[1], diffusion[0]);
                const float p = predelay.data[(size_t) predelay.pos] + 1e-20f;
                predelay.data[(size_t) predelay.pos] = x;

                const float fromRight = lines[11].data[(size_t) lines[11].pos] * decay;
                const float fromLeft = lines[7].data[(size_t) lines[7].pos] * decay;
                runHalf (halves[0], fromRight, p, lines[4], lines[5], lines[6], lines[7]);
                runHalf (halves[1], fromLeft, p, lines[8], lines[9], lines[10], lines[11]);

                const float outL = lines[9].at (taps[0]) - (0.25f * m + decay) * lines[9].at (taps[1]) - (0.7f * m + decay) * lines[10].at (taps[2])
                                   - (0.2f * m + decay) * lines[11].at (taps[3]) + (0.6f * m + decay) * lines[5].at (taps[4]) + lines[6].at (taps[5])
                                   + (0.5f * m + decay) * lines[7].at (taps[6]);
                const float outR = lines[5].at (taps[7]) + (0.25f * m + decay) * lines[5].at (taps[8]) - (0.7f * m + decay) * lines[6].at (taps[9])
                                   - (0.2f * m + decay) * lines[7].at (taps[10]) - (0.6f * m + decay) * lines[9].at (taps[11]) + lines[10].at (taps[12])
                                   + (0.5f * m + decay) * lines[11].at (taps[13]);
                if (lateStarts)
                {
                    late = lateGain;
                    lateStarts = false;
                }
                late += (lateGain - late) * 0.001f;
                const float wL = eL * earlyGain + outL * late, wR = eR * earlyGain + outR * late;
                const float sigma = (float) settings[13] * 0.01f * (wL - wR);
                left[i] = wL + wR + sigma + inL * inputGain * dryGain;
                right[i] = wL + wR - sigma + inR * inputGain * dryGain;

                for (auto& line : lines)
                    line.stepBack();
                predelay.stepBack();
                early.stepBack();
            }
        }

    private:
        struct Half
        {
            float shelfIn = 0, shelfOut = 0, damping = 0;
        };

        float fs = 44100.0f;
        int settings[18] { 0, 75, 40, 0, 50, 100, 10, 500, 15, 40, 0, -35, -120, 100, 0, 0, 0, 0 };
        Line lines[12], predelay, early;
        int taps[14] {};
        int earlyTapsL[8] {}, earlyTapsR[8] {};
        float earlyGainsL[8] {}, earlyGainsR[8] {};
        bool multiTap = false, dirty = true, lateStarts = true;
        int lastSize = -1;
        float inputGain = 1, dryGain = 1, earlyGain = 0, lateGain = 0, late = 0;
        float lowCut = 0, highCut = 1, damp = 1, diffusion[4] {}, decay = 0, bass = 0, crossover = 0;
        float highCutState = 0, lowCutIn = 0, lowCutOut = 0;
        Half halves[2];

        static float diffuse (Line& line, float x, float forward, float back) noexcept
        {
            const float o = line.data[(size_t) line.pos];
            const float y = o - forward * x;
            line.data[(size_t) line.pos] = x + back * y;
            return y;
        }

        void runHalf (Half& half, float k, float p, Line& allpass1, Line& delay1, Line& allpass2, Line& delay2) noexcept
        {
            const float ap = crossover * (k - half.shelfOut) + half.shelfIn;
            half.shelfIn = k;
            half.shelfOut = ap;
            const float s = k + bass * (k + ap) + p;
            half.damping += (s - half.damping) * damp;
            const float y1 = diffuse (allpass1, half.damping, diffusion[2], diffusion[2]);
            const float out1 = delay1.data[(size_t) delay1.pos] * decay;
            delay1.data[(size_t) delay1.pos] = y1;
            const float y2 = diffuse (allpass2, out1, diffusion[3], diffusion[3]);
            delay2.data[(size_t) delay2.pos] = y2;
        }

        void recompute() noexcept
        {
            dirty = false;
            const int whole = (int) fs;
            inputGain = levelGain (settings[0], settings[14] != 0);
            dryGain = levelGain (settings[10], settings[15] != 0);
            earlyGain = 0.5f * levelGain (settings[11], settings[16] != 0);
            lateGain = 0.3f * levelGain (settings[12], settings[17] != 0);
            if (settings[1] < 20)
                lowCut = 0.0f;
            else
            {
                const float t = std::tan (std::min ((float) settings[1], fs / 2.0f) * 3.14159265f / fs);
                lowCut = (t - 1.0f) / (t + 1.0f);
            }
            highCut = onePole (settings[2], fs);
            damp = onePole (settings[9], fs);

            predelay.length = std::clamp (whole * settings[3] / 1000, 1, (int) predelay.data.size());
            predelay.pos %= predelay.length;
            const int size = settings[4];
            const int room = (int) ((long long) whole * (size + 15) / 115);
            for (int i = 0; i < 12; ++i)
            {
                lines[i].length = std::clamp ((int) ((long long) room * delayBases[i] / 20000), 1, (int) lines[i].data.size());
                lines[i].pos %= lines[i].length;
            }
            for (int i = 0; i < 14; ++i)
                taps[i] = (int) ((long long) room * tapBases[i] / 20000);

            const float t = (float) (int) ((long long) whole * (size + 3) / 103);
            const int uL = std::max (1, (int) (0.03748299f * t)), uR = std::max (1, (int) (0.028469386f * t));
            const float w = (float) std::min (uL, uR), a = 0.5f * w;
            for (int k = 0; k < 8; ++k)
            {
                earlyTapsL[k] = multiTap ? std::max (1, (int) (earlyLeft[k] * t)) : uL;
                earlyTapsR[k] = multiTap ? std::max (1, (int) (earlyRight[k] * t)) : uR;
                earlyGainsL[k] = a / (float) earlyTapsL[k];
                earlyGainsR[k] = 0.36f * w / (float) earlyTapsR[k];
            }
            if (size != lastSize)
            {
                lastSize = size;
                for (auto& line : lines)
                    std::fill (line.data.begin(), line.data.end(), 1e-30f);
                std::fill (early.data.begin(), early.data.end(), 1e-30f);
            }

            const float d = (float) settings[5] * 0.01f;
            auto length = [this] (int i) { return (float) lines[i].length; };
            if (d == 0.0f)
                std::fill (std::begin (diffusion), std::end (diffusion), 0.0f);
            else
            {
                diffusion[0] = dsp::expf (-49.34111f / d * (length (1) + length (0)) / fs);
                diffusion[1] = dsp::expf (-31.398888f / d * (length (3) + length (2)) / fs);
                diffusion[2] = dsp::expf (-3.4538777f * 2.857143f / d * (length (8) + length (4)) / fs);
                diffusion[3] = dsp::expf (-3.4538777f * 1.9607843f / d * (length (10) + length (6)) / fs);
            }
            const float lambda = -6.9077554f * (length (7) + length (9) + length (5) + length (11)) / fs;
            const float seconds = (float) settings[8] * 0.1f;
            decay = std::pow (dsp::expf (lambda / seconds), 0.25f);
            const float bassDecay = std::pow (dsp::expf (lambda * 10.0f / (seconds * (float) settings[6])), 0.25f);
            float ratio = bassDecay / decay;
            bass = 0.5f * (ratio - 1.0f);
            ratio = std::min (ratio, 1.0f);
            const float tx = std::tan ((float) settings[7] * 3.14159265f / fs);
            crossover = (tx - ratio) / (tx + ratio);
        }
    };
} // namespace

std::unique_ptr<PedalFx> createReverbPedal() { return std::make_unique<ReverbPedal>(); }
} // namespace kelv::zarcore
