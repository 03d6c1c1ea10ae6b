// Squeeze: lo-fi processor with a state-variable filter, amplitude steps and a rhythmic gate.
// Render-thread class.

#include "fx/core/Biquad.h"
#include "fx/core/CoreEffects.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kelv
{
namespace
{
class Squeeze : public Effect
{
public:
    void prepare (double sampleRate) noexcept override
    {
        rateRatio = (float) (sampleRate / 44100.0);
        reset();
    }

    void reset() noexcept override
    {
        lowL = bandL = lowR = bandR = 0.0f;
        preserveCounter = impactCounter = 0.0f;
        inImpact = false;
        for (auto& c : cache)
            c = -1.0f;
    }

    void process (float* left, float* right, int n, const float* p, double) noexcept override
    {
        if (n <= 0)
            return;
        bool changed = false;
        for (int i = 0; i < 12; ++i)
            changed = changed || dsp::differs (p[i], cache[i]);
        if (changed)
        {
            std::copy (p, p + 12, cache);
            derive (p);
        }

        bool loud = false;
        for (int i = 0; i < n && ! loud; ++i)
            loud = std::abs (left[i]) > 0.000001f || std::abs (right[i]) > 0.000001f;
        if (! loud)
            return;

        const float amountGain = (float) amount / 65536.0f;
        for (int i = 0; i < n; ++i)
        {
            const float inL = left[i], inR = right[i];
            float sL = inL, sR = inR;
            if (filterOn && ! filterPost)
            {
                sL = filterStep (sL, lowL, bandL);
                sR = filterStep (sR, lowR, bandR);
            }
            if (quantLevels < 32768.0f)
            {
                sL = std::nearbyint (sL * quantLevels) / quantLevels;
                sR = std::nearbyint (sR * quantLevels) / quantLevels;
            }
            if (impactLength > 0.0f)
            {
                float gain;
                if (! inImpact)
                {
                    if (preserveLength >= preserveCounter)
                    {
                        gain = 1.0f;
                        preserveCounter += 1.0f;
                    }
                    else
                    {
                        const float f = preserveCounter - preserveLength;
                        gain = (1.0f - f) + f * amountGain;
                        inImpact = true;
                        impactCounter = f;
                        preserveCounter = 0.0f;
                    }
                }
                else
                {
                    if (impactLength >= impactCounter)
                    {
                        gain = amountGain;
                        impactCounter += 1.0f;
                    }
                    else
                    {
                        const float f = impactCounter - impactLength;
                        gain = f + (1.0f - f) * amountGain;
                        inImpact = false;
                        preserveCounter = f;
                        impactCounter = 0.0f;
                    }
                }
                sL *= gain;
                sR *= gain;
            }
            if (filterOn && filterPost)
            {
                sL = filterStep (sL, lowL, bandL);
                sR = filterStep (sR, lowR, bandR);
            }
            left[i] = (inL * dryGain + sL * wetGain) * volumeGain;
            right[i] = (inR * dryGain + sR * wetGain) * volumeGain;
        }
    }

private:
    float rateRatio = 1.0f;
    float volumeGain = 1.0f, dryGain = 0.5f, wetGain = 0.5f;
    float quantLevels = 32768.0f;
    float impactLength = 0.0f, preserveLength = 0.0f;
    float svfF = 0.5f, svfQ = 1.0f;
    float preserveCounter = 0.0f, impactCounter = 0.0f;
    int filterType = 0, amount = 0;
    bool filterOn = false, filterPost = false, inImpact = false;
    float lowL = 0, bandL = 0, lowR = 0, bandR = 0;
    float cache[12] {};

    static int steps (float v, int range) noexcept { return (int) std::lround (dsp::clamp01 (v) * range); }

    void derive (const float* p) noexcept
    {
        volumeGain = steps (p[0], 160) / 127.0f;
        const int mixN = steps (p[1], 128);
        wetGain = mixN / 128.0f;
        dryGain = (128 - mixN) / 128.0f;
        quantLevels = (float) std::pow (2.0, 15.0 * (1.0 - steps (p[2], 32768) / 32768.0));
        filterOn = steps (p[3], 1) != 0;
        filterType = steps (p[4], 4);
        filterPost = steps (p[7], 1) == 1;
        amount = steps (p[11], 65536);

        const int pres = steps (p[10], 44100);
        int imp = steps (p[9], 44100);
        switch (steps (p[8], 3))
        {
            case 1: imp = pres; break;
            case 2: imp = 2 * pres; break;
            case 3: imp = pres / 2; break;
            default: break;
        }
        impactLength = (float) ((std::pow (44101.0, imp / 44100.0) - 1.0) * rateRatio);
        preserveLength = (float) ((std::pow (44101.0, pres / 44100.0) - 1.0) * rateRatio);

        const double fc = std::exp (3.912023 + (steps (p[6], 65536) / 65536.0) * 6.49451);
        const double r = fc < 50.0 ? 50.0 / 88200.0 : std::min (fc, 33075.0) / 88200.0;
        svfF = (float) (2.0 * std::sin (dsp::pi * std::min (r, 0.25)));
        const double reso = steps (p[5], 65536) / 65536.0;
        svfQ = (float) std::min ({ (1.0 - std::pow (reso, 0.25)) * 2.0, 2.0, 2.0 / svfF - 0.5 * svfF });
    }

    static float flush (float x) noexcept { return std::abs (x) < FLT_MIN ? 0.0f : x; }

    float filterStep (float x, float& low, float& band) const noexcept
    {
        x = flush (x);
        float sum = 0.0f;
        for (int k = 0; k < 2; ++k)
        {
            const float h0 = flush (x - svfQ * band);
            low = low + svfF * band;
            const float high = h0 - low;
            band = band + svfF * high;
            switch (filterType)
            {
                case 0: sum += low; break;
                case 1: sum += high; break;
                case 2: sum += band; break;
                case 3: sum += h0; break;
                default: sum += low - high; break;
            }
        }
        return sum * 0.5f;
    }
};
} // namespace

std::unique_ptr<Effect> createSqueeze() { return std::make_unique<Squeeze>(); }
} // namespace kelv
