#include "fx/suites/verbs/VerbEffect.h"
#include "fx/suites/verbs/VerbSuite.h"
#include "fx/suites/verbs/VerbVariants.h"

#include <algorithm>
#include <cmath>

namespace kelv::verbs
{
namespace
{
constexpr double twoPi = 6.283185307179586;

struct SavannaMode
{
    int topology;
    double sizeF, decayF, predelayMs, spreadMs, earlyF, gainF;
};

constexpr SavannaMode savannaModes[8] = { { 1, 1, 0.8, 50, 60, 0.3, 2.4 },    { 1, 1.2, 1, 45, 45, 0.3, 3 },  { 2, 1, 1, 25, 8, 0, 3.6 },
                                          { 0, 1, 0.92, 35, 60, 0.2, 4.4 },   { 0, 1.3, 1.05, 60, 80, 0.1, 1.6 }, { 0, 1.5, 1.1, 70, 90, 0, 2.8 },
                                          { 0, 1.4, 3.3, 70, 900, 0, 0.4 },   { 1, 0.8, 0.6, 30, 0, 0.1, 0.9 } };

struct EchoVoice
{
    double toneHz, wowDepth;
    int shifters;          // 0 none, 1 main, 2 main and second averaged
    double ratio1, ratio2; // 0: the detune ratio
    bool lofi;
};

class HorizonFx final : public VerbEffect
{
public:
    HorizonFx() : VerbEffect (0.25, 0.25)
    {
        for (auto& s : shifters)
            s.prepare (2400.0);
        for (auto& ring : rings)
            ring.allocate ((int) (2.6 * sampleRate) + 20); // usable before the rack's prepare
    }

    void prepare (double rate) noexcept override
    {
        VerbEffect::prepare (rate);
        for (auto& ring : rings)
            ring.allocate ((int) (2.6 * sampleRate) + 20);
        for (auto& s : shifters)
            s.prepare (std::max (64.0, 0.08 * sampleRate));
        reset();
    }

    void reset() noexcept override
    {
        VerbEffect::reset();
        for (auto& ring : rings)
            ring.clear();
        for (auto& s : shifters)
            s.clear();
        toneState[0] = toneState[1] = 0.0f;
        wowPhase = 0.0;
        holdCounter = 0.0;
        held[0] = held[1] = 0.0f;
    }

protected:
    int modeIndex (const float* p) const noexcept override { return stepIndex (p[22], 8); }

    void configure (const float* p, double, VerbSettings& s, float& wetMix) const noexcept override
    {
        const auto& r = savannaModes[modeIndex (p)];
        wetMix = p[0];
        s.width = 2.0 * p[1] - 1.0;
        s.topology = r.topology;
        s.size = (0.8 * p[12] + 0.5) * r.sizeF;
        s.predelay = (0.8 * p[12] + 0.6) * r.predelayMs / 1000.0;
        const double v = savannaDecaySeconds (p[11]);
        s.decay = r.decayF * v;
        s.gateTime = modeIndex (p) == 7 ? 0.5 * v + 0.05 : 0.0;
        s.spreadTime = (1.4 * p[13] + 0.3) * r.spreadMs / 1000.0;
        s.earlyLevel = (1.5 - p[14]) * r.earlyF;
        s.earlyTime = 0.04 * (p[12] + 0.5);
        s.lateLevel = p[14] + 0.5;
        s.inputDiffusion = 0.6 * p[15] + 0.4;
        s.loopAllpass = 0.8 * p[15] + 0.1;
        s.modRate = 9.99 * std::pow (std::clamp ((double) p[17], 0.0, 1.0), 2.328) + 0.01;
        s.modDepth = p[18] / std::sqrt (std::max (s.modRate, 0.1));
        s.lowCut = 980.0 * std::pow (std::clamp ((double) p[19], 0.0, 1.0), 1.807) + 20.0;
        s.lowCutOrder = 1;
        s.highCut = 19000.0 * std::pow (std::clamp ((double) p[20], 0.0, 1.0), 1.078) + 1000.0;
        s.highCutOrder = 1;
        switch (stepIndex (p[23], 4))
        {
            case 1: s.highCut = std::min (s.highCut, 16000.0); break;
            case 2: s.highCut = std::min (s.highCut, 11000.0); break;
            case 3:
                s.highCut = std::min (s.highCut, 9000.0);
                s.lowCut = std::max (s.lowCut, 250.0);
                break;
            default: break;
        }
        s.highMult = 0.7;
        s.highCrossover = 4000.0;
        s.outputGain = 0.65 * p[16] * r.gainF / std::sqrt (std::max (s.decay, 0.2));
    }

    void preProcess (float* left, float* right, int count, const float* p, double tempo) noexcept override
    {
        if (std::lround (std::clamp ((double) p[10], 0.0, 1.0)) <= 0)
            processEcho (left, right, count, p, tempo);
    }

    void postProcess (float* left, float* right, int count, const float* p, double tempo) noexcept override
    {
        if (std::lround (std::clamp ((double) p[10], 0.0, 1.0)) > 0)
            processEcho (left, right, count, p, tempo);
    }

private:
    static EchoVoice voiceOf (int mode, double detuneSemitones) noexcept
    {
        const double detune = std::abs (detuneSemitones) > 0.001 ? std::pow (2.0, detuneSemitones / 12.0) : 0.0;
        const int detuned = detune > 0.0 ? 1 : 0;
        switch (mode)
        {
            case 1: return { 7000, 0.0015, detuned, detune, 0, false };
            case 3: return { 5000, 0, detuned, detune, 0, false };
            case 4: return { 18000, 0, 2, std::pow (2.0, (detuneSemitones + 0.12) / 12.0), std::pow (2.0, -(detuneSemitones + 0.12) / 12.0), false };
            case 5: return { 18000, 0, 1, -1.0, 0, false };
            case 6: return { 18000, 0, 1, -2.0, 0, false };
            case 7: return { 18000, 0, 1, -0.5, 0, false };
            case 8: return { 18000, 0, 2, -2.0, -0.5, false };
            case 9: return { 18000, 0, 1, 2.0, 0, false };
            case 10: return { 18000, 0.003, 2, 1.008701983790399, 0.9913730874626621, false };
            case 11: return { 4000, 0, detuned, detune, 0, true };
            default: return { 18000, 0, detuned, detune, 0, false };
        }
    }

    void processEcho (float* left, float* right, int count, const float* p, double tempoBpm) noexcept
    {
        const float level = p[9];
        if (! (level > 0.0f))
            return;
        const double sr = sampleRate;
        const double t = syncedDelayMs (savannaEchoMs (p[4]), p[2], p[3], 5, tempoBpm);
        const double b = std::max (t, 1.0) * sr / 1000.0;
        const double base[2] = { b * (1.0 - 0.25 * p[6]), b * (1.0 + 0.25 * p[6]) };
        const double drive = std::pow (10.0, 24.0 * p[7] / 20.0);
        const auto voice = voiceOf (stepIndex (p[21], 12), (60.0 * p[8] - 30.0) / 100.0);
        const auto k = (float) std::exp (-twoPi * std::min (0.49 * sr, voice.toneHz) / sr);
        const double hold = voice.lofi ? std::max (1.0, sr / 11025.0) : 1.0;
        const auto feedback = (float) (0.98 * p[5]);
        const auto makeUp = (float) (1.0 / std::sqrt (drive));
        float* io[2] = { left, right };

        for (int i = 0; i < count; ++i)
        {
            wowPhase += twoPi * 0.7 / sr;
            if (wowPhase >= twoPi)
                wowPhase -= twoPi;
            const double m = 1.0 + voice.wowDepth * std::sin (wowPhase);
            if (voice.lofi)
                holdCounter += 1.0;
            float y[2];
            for (int c = 0; c < 2; ++c)
            {
                float v = rings[c].read (std::max (base[c] * m, 2.0) - 1.0);
                if (voice.shifters == 1)
                    v = shifters[c].process (v, voice.ratio1);
                else if (voice.shifters == 2)
                    v = 0.5f * (shifters[c].process (v, voice.ratio1) + shifters[c + 2].process (v, voice.ratio2));
                v = v + k * (toneState[c] - v);
                toneState[c] = v;
                if (drive > 1.0001)
                    v = std::tanh ((float) drive * v) * makeUp;
                if (voice.lofi)
                {
                    if (holdCounter >= hold)
                        held[c] = (float) std::round (64.0 * v) / 64.0f;
                    v = held[c];
                }
                y[c] = v;
            }
            if (voice.lofi && holdCounter >= hold)
                holdCounter -= hold;
            for (int c = 0; c < 2; ++c)
            {
                const float in = io[c][i];
                rings[c].push (in + feedback * y[c]);
                io[c][i] = in + level * y[c];
            }
        }
    }

    VerbRing rings[2];
    GrainShifter shifters[4]; // left main, right main, left second, right second
    float toneState[2] {};
    double wowPhase = 0.0;
    double holdCounter = 0.0;
    float held[2] {};
};
} // namespace

std::unique_ptr<Effect> createHorizonFx()
{
    return std::make_unique<HorizonFx>();
}
} // namespace kelv::verbs
