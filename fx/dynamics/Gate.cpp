// The gate and expander of the dynamics trio: one gain from a filtered, mixable detector, applied
// to both channels, with hysteresis, hold, look-ahead, ducking, a dry path and an oversampled gain
// stage. Audio thread only after construction.

#include "fx/dynamics/DynamicsTrio.h"

#include "fx/EffectDescriptors.h"
#include "fx/core/Biquad.h"
#include "fx/dynamics/DynOversampler.h"
#include "fx/dynamics/DynScales.h"

#include <array>
#include <cmath>
#include <cstring>

namespace kelv::dyn::sentry
{
namespace
{
    constexpr int pieceLength = 1024;
    constexpr int ringLength = 8192;
    constexpr double hysteresisDb[] { 6.9, 9.9, 6.7, 0.6, 0.0 };

    double dbToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

    class Gate final : public Effect
    {
    public:
        explicit Gate (const float* slotParams)
        {
            own = startingParams ((std::uint8_t) EffectKind::sentryGate, slotParams);
            for (auto* os : { &audioL, &audioR, &gainOs })
                os->init();
            if (slotParams != nullptr)
                update (own.data());
        }

        void prepare (double sampleRate) noexcept override
        {
            rate = sampleRate > 0.0 ? sampleRate : 48000.0;
            lookState = -1;
            factor = 0;
            update (own.data());
            reset();
        }

        void reset() noexcept override
        {
            std::fill (std::begin (ringL), std::end (ringL), 0.0f);
            std::fill (std::begin (ringR), std::end (ringR), 0.0f);
            std::fill (std::begin (gainRing), std::end (gainRing), 0.0f);
            audioWrite = gainWrite = 0;
            highPass.clear();
            lowPass.clear();
            for (auto* os : { &audioL, &audioR, &gainOs })
                os->reset();
            holdCounter = 0;
            follower = 0.0;
            smoothed = 0.0;
            hysteresisOpen = false;
        }

        void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
        {
            const float* sideL = sidechainL;
            const float* sideR = sidechainR;
            const bool haveSide = sideL != nullptr && sideR != nullptr;
            for (int start = 0; start < numSamples; start += pieceLength)
            {
                const int n = std::min (pieceLength, numSamples - start);
                processPiece (left + start, right + start, n, params, haveSide ? sideL + start : nullptr,
                              haveSide ? sideR + start : nullptr);
            }
            sidechainL = sidechainR = nullptr;
        }

        float readout (int index) const noexcept override { return index >= 0 && index < 8 ? readouts[(size_t) index] : 0.0f; }

        void setSidechain (const float* left, const float* right) noexcept override
        {
            sidechainL = left;
            sidechainR = right;
        }

        int latencySamples() const noexcept override { return latency; }

    private:
        std::array<float, 192> own {};
        double rate = 48000.0;
        int factor = 0, lookState = -1, look = 0, latency = 0;
        DynOversampler audioL, audioR, gainOs;
        float gainBuffer[pieceLength] {};
        float topGains[pieceLength * 8] {};
        float ringL[ringLength] {}, ringR[ringLength] {}, gainRing[ringLength] {};
        int audioWrite = 0, audioDelay = 0, gainWrite = 0;
        dsp::StereoBiquad highPass, lowPass;
        double follower = 0.0, smoothed = 0.0;
        bool hysteresisOpen = false;
        int holdCounter = 0;
        const float* sidechainL = nullptr;
        const float* sidechainR = nullptr;
        std::array<float, 8> readouts {};

        void update (const float* p) noexcept
        {
            const int newFactor = 1 << stepIndex (p[27], 3);
            const int lookOn = p[9] >= 0.5f ? 1 : 0;
            if (lookOn == lookState && newFactor == factor)
                return;
            if (newFactor != factor)
            {
                factor = newFactor;
                for (auto* os : { &audioL, &audioR, &gainOs })
                {
                    os->setFactor (std::max (factor, 2));
                    os->reset();
                }
            }
            lookState = lookOn;
            look = lookOn != 0 ? (int) std::lround (0.01 * rate) : 0;
            const int delay = std::clamp (look, 0, ringLength - 1);
            if (delay != audioDelay)
            {
                audioDelay = delay;
                std::fill (std::begin (ringL), std::end (ringL), 0.0f);
                std::fill (std::begin (ringR), std::end (ringR), 0.0f);
                audioWrite = 0;
            }
            latency = look + (factor >= 2 ? 55 : 0);
        }

        static float throughRing (float* ring, int& write, int length, float x) noexcept
        {
            ring[write] = x;
            const float y = ring[(write - length + ringLength) % ringLength];
            write = (write + 1) % ringLength;
            return y;
        }

        void processPiece (float* left, float* right, int n, const float* params, const float* sideL, const float* sideR) noexcept
        {
            std::copy (params, params + own.size(), own.begin());
            const float* p = own.data();
            update (p);

            float inPeak = 0.0f;
            for (int i = 0; i < n; ++i)
                inPeak = std::max ({ inPeak, std::abs (left[i]), std::abs (right[i]) });

            const int style = styleIndex (p[0]);
            const double fh = filterHz (p[10]), fl = filterHz (p[11]);
            const bool highOn = fh > 6.0, lowOn = std::min (0.45 * rate, 29000.0) > fl;
            const bool external = p[12] >= 0.5f && sideL != nullptr && sideR != nullptr;
            const bool listen = p[13] >= 0.5f;
            const double inGain = dbToGain (48.0 * limitUnit (p[26]) - 24.0);
            const double outGain = dbToGain (48.0 * limitUnit (p[17]) - 24.0);
            const double scGainL = dbToGain (scGainDb (p[19])), scGainR = dbToGain (scGainDb (p[21]));
            const double mixL = scMix (p[20]), mixR = scMix (p[22]);
            const bool midSide = p[18] >= 0.5f;
            const bool duck = p[25] >= 0.5f && style != 4;
            const double rangeGain = dbToGain (-rangeDb (p[3]));
            const double dry = limitUnit (p[16]);
            const auto wetPan = balance (pan (p[23])), dryPan = balance (pan (p[24]));
            const auto& row = styleTable[(size_t) style];

            if (highOn)
                highPass.c = dsp::highPass (std::min (0.45 * rate, fh), 0.7071067811865476, rate);
            if (lowOn)
                lowPass.c = dsp::lowPass (std::min (0.45 * rate, fl), 0.7071067811865476, rate);

            const double attack = std::max (1000.0 * std::pow (limitUnit (p[4]), 4.0) * 0.49, row[1]);
            const double a = attack > 0.0 ? std::exp (-1.0 / (attack * 0.001 * rate)) : 0.0;
            const double release = 5000.0 * std::pow (limitUnit (p[5]), 3.0) * row[4] + row[3];
            const double r = std::exp (-1.0 / (release * 0.001 * rate));
            const int hold = (style == 3 ? (int) (0.11 * rate) : 0) + (int) (rate * 250.0 * (double) p[6] * (double) p[6] * row[5] * 0.001);
            const double c5 = std::exp (-1.0 / (0.005 * rate));
            const double ratioValue = ratio (p[2]);
            const double h = (style == 4 || ratioValue <= 2.0) ? 0.0 : (1.0 - 1.0 / (ratioValue - 1.0)) * hysteresisDb[style];
            if (h <= 0.0)
                hysteresisOpen = false;
            const double lookMs = lookState != 0 ? lookaheadMs (p[8]) : 0.0;
            const int gainDelay = std::clamp (look - (int) std::lround (lookMs * 0.001 * rate), 0, ringLength - 1);

            if (inGain != 1.0)
                for (int i = 0; i < n; ++i)
                {
                    left[i] = (float) (left[i] * inGain);
                    right[i] = (float) (right[i] * inGain);
                }

            const bool mixLanes = midSide || scGainL != 1.0 || scGainR != 1.0 || mixL != 0.0 || mixR != 0.0;
            double largestReduction = 0.0;
            for (int k = 0; k < n; ++k)
            {
                double l = external ? sideL[k] : left[k];
                double rr = external ? sideR[k] : right[k];
                if (mixLanes)
                {
                    const double da = midSide ? (l + rr) / 2.0 : l;
                    const double db = midSide ? (l - rr) / 2.0 : rr;
                    l = (mixL < 0.0 ? da : da + mixL * (db - da)) * scGainL;
                    rr = (mixR >= 0.0 ? db : db + std::abs (mixR) * (da - db)) * scGainR;
                }
                if (highOn)
                {
                    l = highPass.left (l);
                    rr = highPass.right (rr);
                }
                if (lowOn)
                {
                    l = lowPass.left (l);
                    rr = lowPass.right (rr);
                }
                if (listen)
                {
                    left[k] = (float) l;
                    right[k] = (float) rr;
                    continue;
                }

                const double pk = std::max (std::abs (l), std::abs (rr));
                follower = pk > follower ? pk : c5 * follower + (1.0 - c5) * pk;
                const double level = 20.0 * std::log10 (std::max (follower, 1e-6));
                if (h > 0.0)
                {
                    if (curveGainDb (p, level, 0.0) >= -1.0)
                        hysteresisOpen = true;
                    else if (curveGainDb (p, level, h) < -1.0)
                        hysteresisOpen = false;
                }
                double g = dbToGain (curveGainDb (p, level, hysteresisOpen ? h : 0.0));
                if (duck)
                    g = rangeGain / std::max (g, 1e-9);
                if (g >= smoothed)
                {
                    smoothed = a * smoothed + (1.0 - a) * g;
                    holdCounter = hold;
                }
                else if (holdCounter > 0)
                    --holdCounter;
                else
                    smoothed = r * smoothed + (1.0 - r) * g;
                largestReduction = std::max (largestReduction, -20.0 * std::log10 (std::max (smoothed, 1e-6)));

                float gain = (float) smoothed;
                if (gainDelay != 0)
                    gain = throughRing (gainRing, gainWrite, gainDelay, gain);
                float xl = left[k], xr = right[k];
                if (audioDelay != 0)
                {
                    int w = audioWrite;
                    xl = throughRing (ringL, w, audioDelay, xl);
                    xr = throughRing (ringR, audioWrite, audioDelay, xr);
                }
                if (factor == 1)
                {
                    left[k] = (float) ((gain * xl * wetPan.left + dry * xl * dryPan.left) * outGain);
                    right[k] = (float) ((gain * xr * wetPan.right + dry * xr * dryPan.right) * outGain);
                }
                else
                {
                    gainBuffer[k] = gain;
                    left[k] = xl;
                    right[k] = xr;
                }
            }

            if (factor >= 2)
            {
                if (listen)
                {
                    auto same = [] (float v) noexcept { return v; };
                    for (int k = 0; k < n; ++k)
                    {
                        left[k] = processOversampled (audioL, left[k], same);
                        right[k] = processOversampled (audioR, right[k], same);
                    }
                }
                else
                {
                    TopRateBuffer gains { topGains, factor * n, 0 };
                    for (int k = 0; k < n; ++k)
                        collectOversampled (gainOs, gainBuffer[k], gains);
                    for (int c = 0; c < 2; ++c)
                    {
                        float* x = c == 0 ? left : right;
                        auto& os = c == 0 ? audioL : audioR;
                        const double wet = (c == 0 ? wetPan.left : wetPan.right) * outGain;
                        const double dryGain = (c == 0 ? dryPan.left : dryPan.right) * dry * outGain;
                        TopRateBuffer reader { topGains, factor * n, 0 };
                        auto apply = [&reader, wet, dryGain] (float y) noexcept
                        { return (float) (y * (reader.next() * wet) + y * dryGain); };
                        for (int k = 0; k < n; ++k)
                            x[k] = processOversampled (os, x[k], apply);
                    }
                }
            }

            float outPeak = 0.0f;
            for (int i = 0; i < n; ++i)
                outPeak = std::max ({ outPeak, std::abs (left[i]), std::abs (right[i]) });
            readouts = {};
            readouts[0] = (float) std::clamp (largestReduction / 30.0, 0.0, 1.0);
            readouts[2] = std::min (inPeak, 1.0f);
            readouts[3] = std::min (outPeak, 1.0f);
        }
    };
} // namespace

std::unique_ptr<Effect> createGate (const float* params) { return std::make_unique<Gate> (params); }
} // namespace kelv::dyn::sentry
