#include "fx/dsp/VarispeedDelay.h"
#include "instruments/vexic/VexicEffectChain.h"
#include "instruments/vexic/VexicPlateReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelv
{
namespace
{
using vexic::VexicEffectChain;
using vexic::VexicFxUnit;
using vexic::VexicPlateReverb;

/** The sample at which an impulse comes back out of a delay line. */
int echoPosition (dsp::VarispeedDelay& line, int lengthOfRun)
{
    int at = -1;
    float best = 0.0f;
    for (int i = 0; i < lengthOfRun; ++i)
    {
        const float y = line.process (i == 2000 ? 1.0f : 0.0f);
        if (std::abs (y) > best)
        {
            best = std::abs (y);
            at = i - 2000;
        }
    }
    return at;
}

TEST (VexicVarispeedDelay, DelaysByTheReciprocalOfItsStep)
{
    for (int n : { 40, 100, 441 })
    {
        dsp::VarispeedDelay line;
        line.allocate (2 * n + 258);
        line.setLength (n);
        line.setDelayFraction (0.5);
        line.targetGain = line.gain = 1.0f;
        line.restart();
        line.gain = 1.0f;
        EXPECT_NEAR (echoPosition (line, 2000 + 4 * n), (n + 2) / 2, 1) << n;
    }
    // A longer fraction glides the delay: the echo arrives later.
    dsp::VarispeedDelay line;
    line.allocate (1000);
    line.setLength (400);
    line.restart();
    line.setDelayFraction (0.9);
    line.targetGain = 1.0f;
    EXPECT_NEAR (echoPosition (line, 4000), 0.9 * 398 + 2, 2);
}

std::vector<float> impulseResponse (VexicPlateReverb& reverb, int n, std::vector<float>* right = nullptr)
{
    std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
    l[0] = r[0] = 1.0f;
    for (int pos = 0; pos < n; pos += 100)
        reverb.process (l.data() + pos, r.data() + pos, std::min (100, n - pos));
    if (right != nullptr)
        *right = r;
    return l;
}

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += (double) x[i] * x[i];
    return e;
}

TEST (VexicPlateReverbTests, TailDecaysAndTheWetLevelSilencesOnlyTheTank)
{
    VexicPlateReverb reverb;
    reverb.prepare (48000.0);
    reverb.setControls (0.8f, 0.5f, 0.5f, 0.8f);
    const auto wet = impulseResponse (reverb, 96000);
    EXPECT_EQ (wet[0], 1.0f); // dry at 0 dB
    const double early = energy (wet, 2000, 12000), late = energy (wet, 80000, 96000);
    EXPECT_GT (early, 1e-4);
    EXPECT_LT (late, early * 0.1);
    for (float x : wet)
        ASSERT_TRUE (std::isfinite (x));

    VexicPlateReverb dry;
    dry.prepare (48000.0);
    dry.settings.wetOff = true;
    dry.dirty = true;
    const auto noTank = impulseResponse (dry, 48000);
    // Only the dry impulse and the early reflection taps remain; the tank adds nothing late.
    EXPECT_LT (energy (noTank, 20000, 48000), 1e-12);
    EXPECT_GT (energy (noTank, 1, 20000), 1e-6);
}

TEST (VexicPlateReverbTests, DiffusionAndSizeSettings)
{
    VexicPlateReverb reverb;
    reverb.settings.diffusion = 0;
    reverb.dirty = true;
    std::vector<float> l (10, 0.1f), r (10, 0.1f);
    reverb.process (l.data(), r.data(), 10);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (reverb.diffusionCoefficient (k), 0.0f);

    // The same size again keeps the memories; another size clears them.
    impulseResponse (reverb, 2000);
    EXPECT_FALSE (reverb.memoriesCleared());
    reverb.dirty = true;
    reverb.process (l.data(), r.data(), 0);
    EXPECT_FALSE (reverb.memoriesCleared());
    reverb.settings.size = 70;
    reverb.dirty = true;
    reverb.process (l.data(), r.data(), 0); // settings take effect before any sample
    EXPECT_TRUE (reverb.memoriesCleared());
}

/** Runs a 1 kHz sine through the chain; returns the output's level. */
double sineThrough (VexicEffectChain& chain, double rate, int n, float amplitude = 0.5f)
{
    std::vector<float> l ((size_t) n), r ((size_t) n);
    for (int i = 0; i < n; ++i)
        l[(size_t) i] = r[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * 1000.0 * i / rate);
    for (int pos = 0; pos < n; pos += 64)
        chain.process (l.data() + pos, r.data() + pos, std::min (64, n - pos));
    double peak = 0.0;
    for (int i = n / 2; i < n; ++i)
        peak = std::max (peak, (double) std::abs (l[(size_t) i]));
    return peak;
}

TEST (VexicEffectChainTests, WithoutDriveOnlyTheDcBlockerActs)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        VexicEffectChain chain;
        chain.prepare (rate);
        chain.setParameter (1, 0.0f);
        EXPECT_NEAR (sineThrough (chain, rate, 8192), 0.5, 0.01) << rate;
        chain.setParameter (1, 1.0f); // full drive flattens the peaks
        EXPECT_LT (sineThrough (chain, rate, 8192), 0.45) << rate;
    }
}

TEST (VexicEffectChainTests, EqualiserBandsBoostAndCut)
{
    struct Case
    {
        float value, gain;
    };
    for (const auto& c : { Case { 0.5f, 0.0f }, Case { 1.0f, 18.0f }, Case { 0.0f, -18.0f }, Case { 0.75f, 4.5f } })
    {
        VexicEffectChain chain;
        chain.prepare (44100.0);
        chain.setParameter (227, 1.0f);
        chain.setParameter (232, c.value); // the 1 kHz band
        EXPECT_FLOAT_EQ (chain.eqLeft[4].gain, c.gain);
        const double out = sineThrough (chain, 44100.0, 16384, 0.01f);
        // The peaking section's centre gain is twice the band gain in dB.
        EXPECT_NEAR (20.0 * std::log10 (out / 0.01), 2.0 * c.gain, 0.5) << c.value;
    }
}

TEST (VexicEffectChainTests, DelayUnitEchoesAfterItsTime)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        VexicEffectChain chain;
        chain.prepare (rate);
        chain.setParameter (314, 0.0f); // delay
        chain.setParameter (236, 1.0f);
        chain.setParameter (266, 0.5f); // time: a fraction of 0.26 of two seconds
        chain.setParameter (276, 1.0f); // mix
        const int n = (int) (rate * 1.2), at = 4800;
        std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
        for (int i = 0; i < at; ++i)
            l[(size_t) i] = r[(size_t) i] = 1.0e-4f; // wakes the chain and lets the input ramp settle
        l[(size_t) at] = r[(size_t) at] = 1.0f;
        for (int pos = 0; pos < n; pos += 64)
            chain.process (l.data() + pos, r.data() + pos, std::min (64, n - pos));
        size_t echo = 0;
        for (size_t i = (size_t) at + 100; i < l.size(); ++i)
            if (std::abs (l[i]) > std::abs (l[echo]) || echo == 0)
                echo = i;
        EXPECT_NEAR ((double) echo - at, 0.26 * (2.0 * rate - 2.0) + 2.0, 3.0) << rate;
        EXPECT_GT (std::abs (l[echo]), 0.5f);
    }
}

TEST (VexicEffectChainTests, UnitsFadeOutWhenSwitchedOffAndTheChainGoesIdle)
{
    for (int type : { 0, 1, 3, 4 })
    {
        VexicEffectChain chain;
        chain.prepare (44100.0);
        chain.setParameter (314, (float) type);
        chain.setParameter (236, 1.0f);
        sineThrough (chain, 44100.0, 4096);
        ASSERT_EQ (chain.unitA.type, type);
        EXPECT_EQ (chain.unitA.wet, 1.0f);
        chain.setParameter (236, 0.0f);
        std::vector<float> l (64, 0.2f), r (64, 0.2f);
        chain.process (l.data(), r.data(), 64);
        EXPECT_NEAR (chain.unitA.wet, std::pow (0.995f, 64.0f), 1e-4) << type;
        sineThrough (chain, 44100.0, 44100);
        EXPECT_EQ (chain.unitA.wet, 0.0f) << type; // faded below 1e-5, then reset
    }
    for (int type : { 2, 5 })
    {
        VexicEffectChain chain;
        chain.prepare (44100.0);
        chain.setParameter (314, (float) type);
        chain.setParameter (236, 1.0f);
        sineThrough (chain, 44100.0, 256);
        chain.setParameter (236, 0.0f);
        std::vector<float> l (64, 0.2f), r (64, 0.2f);
        chain.process (l.data(), r.data(), 64);
        EXPECT_EQ (chain.unitA.wet, 0.0f) << type;
    }

    VexicEffectChain chain;
    chain.prepare (48000.0);
    chain.setParameter (314, 2.0f);
    chain.setParameter (236, 1.0f);
    sineThrough (chain, 48000.0, 4800);
    EXPECT_TRUE (chain.isRinging());
    std::vector<float> l (64), r (64);
    int quietSamples = 0;
    while (chain.isRinging() && quietSamples < 10 * 48000)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        chain.process (l.data(), r.data(), 64);
        quietSamples += 64;
    }
    EXPECT_FALSE (chain.isRinging());
    EXPECT_GT (quietSamples, (int) (2.1 * 48000));
}
} // namespace
} // namespace kelv
