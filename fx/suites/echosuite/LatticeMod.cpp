#include "fx/suites/echosuite/EchoDsp.h"
#include "fx/suites/echosuite/EchoSuite.h"
#include "fx/suites/echosuite/EchoVariants.h"

#include <algorithm>
#include <cmath>

namespace kelv::echosuite
{
namespace lattice
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double diffuserShares[4] = { 0.131, 0.217, 0.293, 0.359 };

double frac (double u) noexcept { return u - std::floor (u); }

std::uint32_t xorshiftStep (std::uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

void seed (SmoothRandom& r, std::uint32_t x) noexcept
{
    if (x == 0)
        x = 0xFFFFFFFFu;
    x = xorshiftStep (x);
    r.current = (float) (x * (1.0 / 2147483648.0) - 1.0);
    x = xorshiftStep (x);
    r.state = x;
    r.next = (float) (x * (1.0 / 2147483648.0) - 1.0);
    r.phase = 0.0;
}

/** One-pole coefficient for a corner; below 1 Hz the 1 Hz coefficient. */
float onePole (double f, double sr) noexcept
{
    if (f < 1.0)
        return (float) (1.0 - std::exp (-2.0 * pi / sr));
    return (float) (1.0 - std::exp (-2.0 * pi * std::min (f, 0.49 * sr) / sr));
}

struct LatticeChannel
{
    EchoLine line;
    EchoLine diffuser[4];
    SmoothRandom detune[16];
    SmoothRandom diffusionRandom;
    std::uint32_t noiseState = 0;
    float lowCutCoef = 1, lowCutState = 0, highCutCoef = 1, highCutState = 0, colourCoef = 1, colourState = 0;
};

class LatticeMod final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        for (auto& ch : channel)
        {
            ch.line.size ((int) (6.0 * sampleRate) + 8);
            for (auto& d : ch.diffuser)
                d.size ((int) (1.1 * sampleRate) + 8);
        }
        reset();
    }

    void reset() noexcept override
    {
        constexpr std::uint32_t phi = 0x9E3779B9u;
        std::uint32_t s = 127999205u;
        for (auto& ch : channel)
        {
            ch.line.clear();
            for (auto& d : ch.diffuser)
                d.clear();
            ch.lowCutState = ch.highCutState = ch.colourState = 0.0f;
            for (std::uint32_t j = 0; j < 8; ++j)
            {
                seed (ch.detune[2 * j], s + phi + 2u * phi * j);
                seed (ch.detune[2 * j + 1], s + 2u * phi + 2u * phi * j);
            }
            std::uint32_t d = s + 0x81AF1549u;
            seed (ch.diffusionRandom, d == 0 ? 1u : d);
            s += 535203586u;
            ch.noiseState = s;
        }
        crossoverState = 0.0f;
        vibratoPhase = 0.0;
        tapsInitialised = false;
    }

    void process (float* left, float* right, int numSamples, const float* params, double tempoBpm) noexcept override
    {
        if (channel[0].line.empty())
            prepare (sampleRate); // a lost prepare: the only allocation on this path
        const double sr = sampleRate;
        const auto c = [params] (int i) { return readParam (params[i]); };

        const double theta = c (0) * pi / 2.0;
        const auto dryGain = params[0] >= 1.0f ? 0.0f : (float) std::cos (theta);
        const auto wetGain = params[0] <= 0.0f ? 0.0f : (float) std::sin (theta);
        const int n = latticeTapCount (params[29]);
        double scale = 1.0;
        const double synced = latticeSyncMs (params, tempoBpm);
        if (synced > 0.0 && 1000.0 * c (3) > 0.0)
            scale = synced / (1000.0 * c (3));
        double targetL[16], targetR[16];
        float gain[16];
        for (int i = 0; i < n; ++i)
        {
            targetL[i] = latticeTapDelayMs (params, i, n, false) * scale * 0.001 * sr;
            targetR[i] = latticeTapDelayMs (params, i, n, true) * scale * 0.001 * sr;
            gain[i] = (float) latticeTapGain (params, i, n);
        }
        const double hs = switchOn (params[33]) ? 0.5 : 1.0;
        const double detuneRate = (9.99 * c (17) + 0.01) * hs;
        const double vibratoRate = (19.95 * c (19) + 0.05) * hs;
        const double depthScale = (99.0 * c (21) + 1.0) * c (1);
        const double detuneAmp = std::min (c (18) * depthScale * (std::pow (2.0, 25.0 / 1200.0) - 1.0) * sr / (2.0 * pi * detuneRate), 0.05 * sr);
        const double vibratoAmp = std::min (c (20) * depthScale * (std::pow (2.0, 174.0 / 1200.0) - 1.0) * sr / (2.0 * pi * vibratoRate), 0.02 * sr);
        const auto driveIn = (float) std::pow (10.0, 24.0 * c (22) / 20.0);
        const auto driveOut = (float) std::pow (10.0, (24.0 * c (23) - 24.0) / 20.0);
        const double noiseLevel = std::pow (10.0, (90.0 * c (24) - 120.0) / 20.0);
        const bool driveOn = switchOn (params[31]);
        const bool drivePost = ! (params[32] < 0.5f);
        const double rho = c (25) * pi;
        const auto rc = (float) std::cos (rho), rs = (float) std::sin (rho);
        const auto fb = (float) c (4);
        const auto width = (float) (2.0 * c (2));
        const float lowCut = onePole (1990.0 * c (14) + 10.0, sr);
        const float highCut = params[15] >= 0.999f ? 1.0f : onePole (19900.0 * c (15) + 100.0, sr);
        const float colour = switchOn (params[27]) ? onePole (std::min (0.49 * sr, 13000.0), sr) : 1.0f;
        crossoverCoef = onePole (1990.0 * c (16) + 10.0, sr);
        const double sm = 1.0 - std::exp (-1.0 / std::max ((999.0 * c (26) + 1.0) * 0.001 * sr, 1.0));
        for (int i = 0; i < n; ++i)
            if (! tapsInitialised || i >= lastTapCount)
            {
                tapDelayL[i] = targetL[i];
                tapDelayR[i] = targetR[i];
            }
        tapsInitialised = true;
        lastTapCount = n;
        const int pan = latticeInputPan (params[34]);
        const double g = 0.7 * c (10);
        const bool diffusing = g > 0.0 && switchOn (params[30]);
        const double size = 490.0 * c (11) + 10.0;
        const double diffusionRate = 9.99 * c (12) + 0.01;
        const double dd = 0.02 * c (13);
        for (auto& ch : channel)
        {
            ch.lowCutCoef = lowCut;
            ch.highCutCoef = highCut;
            ch.colourCoef = colour;
        }

        for (int s = 0; s < numSamples; ++s)
        {
            for (int i = 0; i < n; ++i)
            {
                tapDelayL[i] += (targetL[i] - tapDelayL[i]) * sm;
                tapDelayR[i] += (targetR[i] - tapDelayR[i]) * sm;
            }
            vibratoPhase = frac (vibratoPhase + vibratoRate / sr);

            float wet[2];
            for (int side = 0; side < 2; ++side)
            {
                auto& ch = channel[side];
                const double* delays = side == 0 ? tapDelayL : tapDelayR;
                float sum = 0.0f;
                for (int i = 0; i < n; ++i)
                {
                    const double d = detuneAmp > 0.0 ? detuneAmp * (ch.detune[i].advance (detuneRate, sr) / 2.1) : 0.0;
                    const double v = vibratoAmp > 0.0 ? vibratoAmp * std::sin (2.0 * pi * ((double) i / n + vibratoPhase)) : 0.0;
                    const double swing = side == 0 ? 0.5 * (v + d) : 0.5 * -(v + d);
                    const double at = std::clamp (delays[i] + vibratoAmp + std::abs (d) + swing, 2.0, (double) ch.line.length() - 5.0);
                    sum += gain[i] * ch.line.read (at, ch.line.writeIndex);
                }
                ch.lowCutState += (sum - ch.lowCutState) * ch.lowCutCoef;
                ch.highCutState += ((sum - ch.lowCutState) - ch.highCutState) * ch.highCutCoef;
                ch.colourState += (ch.highCutState - ch.colourState) * ch.colourCoef;
                float w = ch.colourState;
                if (driveOn && drivePost)
                    w = std::tanh (w * driveIn) * driveOut + (float) (noiseLevel * xorshiftNext (ch.noiseState));
                wet[side] = w;
            }

            const float rot[2] = { wet[0] * rc - wet[1] * rs, wet[0] * rs + wet[1] * rc };
            const float inL = left[s], inR = right[s];
            const float mono = 0.5f * (inL + inR);
            float feed[2] = { inL, inR };
            switch (pan)
            {
                case 2: feed[0] = inR; feed[1] = inL; break;
                case 3: feed[0] = feed[1] = mono; break;
                case 4: feed[0] = mono; feed[1] = 0.0f; break;
                case 5: feed[0] = 0.0f; feed[1] = mono; break;
                default: break;
            }
            for (int side = 0; side < 2; ++side)
            {
                auto& ch = channel[side];
                float f = feed[side];
                if (driveOn && ! drivePost)
                    f = std::tanh (f * driveIn) * driveOut + (float) (noiseLevel * xorshiftNext (ch.noiseState));
                if (diffusing)
                {
                    const double mod = 1.0 + ch.diffusionRandom.advance (diffusionRate, sr) / 2.1 * dd;
                    for (int k = 0; k < 4; ++k)
                        f = allpassStep (ch.diffuser[k], f, mod * diffuserShares[k] * size * 0.001 * sr * (side == 1 ? 1.05 : 1.0), (float) g);
                }
                ch.line.write (2.0f * std::tanh (0.5f * rot[side]) * fb + f);
            }

            const float mid = 0.5f * (wet[0] + wet[1]);
            const float sideSignal = 0.5f * (wet[0] - wet[1]);
            crossoverState += (sideSignal - crossoverState) * crossoverCoef;
            const float hi = (sideSignal - crossoverState) * width;
            left[s] = inL * dryGain + (mid + hi) * wetGain;
            right[s] = inR * dryGain + (mid - hi) * wetGain;
        }
    }

private:
    double sampleRate = 48000.0;
    LatticeChannel channel[2];
    double vibratoPhase = 0.0;
    double tapDelayL[16] {}, tapDelayR[16] {};
    bool tapsInitialised = false;
    int lastTapCount = 0;
    float crossoverCoef = 1.0f, crossoverState = 0.0f;
};
} // namespace
} // namespace lattice

double latticeTapDelayMs (const float* params, int tap, int count, bool right) noexcept
{
    const auto c = [params] (int i) { return readParam (params[i]); };
    const double base = 1000.0 * c (3) * (switchOn (params[33]) ? 2.0 : 1.0);
    double m = base * (1.0 - tap * c (5) / std::max (count, 1));
    const double skew = 2.0 * c (7) - 1.0;
    if (! right && skew < 0.0)
        m *= 1.0 + 0.5 * skew;
    else if (right && skew > 0.0)
        m *= 1.0 - 0.5 * skew;
    if (count >= 2 && params[8] > 0.0f)
    {
        const double k = 7919.0 * tap + (right ? 104729.0 : 0.0);
        const double h = lattice::frac (std::sin (12.9898 * k) * 43758.5453);
        m += base * (2.0 * h - 1.0) * 0.5 * c (8) * c (5) / count;
    }
    return std::max (m, 0.0);
}

double latticeTapGain (const float* params, int tap, int count) noexcept
{
    double gain = std::pow (10.0, (2.0 * readParam (params[9]) - 1.0) * 12.0 / 20.0) / std::sqrt (std::max (count, 1));
    if (count >= 2)
        gain *= std::pow (10.0, (2.0 * readParam (params[6]) - 1.0) * 6.0 * (1.0 - 2.0 * tap / (count - 1.0)) / 20.0);
    return gain;
}

double latticeSyncMs (const float* params, double tempoBpm) noexcept
{
    static constexpr double syncBeats[] = { 0, 0.0625, 1.0 / 12.0, 0.09375, 0.125, 1.0 / 6.0, 0.1875, 0.25, 1.0 / 3.0,
                                            0.375, 0.5, 2.0 / 3.0, 0.75, 1, 4.0 / 3.0, 1.5, 2, 4 };
    const double bpm = tempoBpm > 1.0 ? tempoBpm : 120.0;
    const int s = latticeSyncIndex (params[35]);
    if (s >= 2)
        return std::min (latticeSyncBeats (s) * 60000.0 / bpm, 2750.0);
    const int r = std::clamp ((int) std::round (17.0 * readParam (params[28])), 0, 17);
    return r >= 1 ? syncBeats[r] * 60000.0 / bpm : 0.0;
}

std::unique_ptr<Effect> createLatticeMod()
{
    return std::make_unique<lattice::LatticeMod>();
}
} // namespace kelv::echosuite
