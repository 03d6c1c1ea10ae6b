// Building and loading a DazOvuv engine: runs on the thread that builds the rack.
#include "instruments/drgen/dazovuv/DazOvuvEngine.h"

#include "instruments/drgen/dazovuv/DazOvuvState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
DazOvuvEngine::DazOvuvEngine() = default;

std::unique_ptr<DazOvuvEngine> DazOvuvEngine::create()
{
    std::unique_ptr<DazOvuvEngine> e (new DazOvuvEngine());
    e->voices.resize (numVoices);
    for (auto& v : e->voices)
    {
        const float first = std::clamp ((float) e->randomA.next(), 0.0f, 1.0f);
        const float second = std::clamp ((float) e->randomA.next(), 0.0f, 1.0f);
        v.phaseA = v.phaseA2 = first;
        v.phaseB = v.phaseB2 = second;
    }
    e->soundingVoices.reserve (numVoices);
    for (auto& s : e->slots)
        s.pitchBase = std::nanf ("");
    e->arp.keys.fill (-1);
    e->arp.velocities.fill (1.0f);
    e->arp.sounding.fill (-1);
    return e;
}

void DazOvuvEngine::loadState (const std::vector<std::uint8_t>& drState, double sampleRateIn, int limit)
{
    for (int i = 81; i <= 154; ++i)
        setParameter (i, -1.0f);
    for (int i = 0; i <= 80; ++i)
        setParameter (i, dazOvuvDefaultParam (i));
    setSampleRate (44100.0);
    const int n = dazOvuvStoredCount (drState);
    for (int i = 0; i < n; ++i)
        setParameter (i, *dazOvuvParam (drState, i));
    if ((long long) sampleRateIn != (long long) rate && sampleRateIn > 0.0)
        setSampleRate (sampleRateIn);
    voiceLimit = limit != 0 ? limit : 64;
}

void DazOvuvEngine::setSampleRate (double r)
{
    rate = r;
    releaseAllKeys();
    for (auto& v : voices)
    {
        v.gainL = v.gainLStep = v.gainR = v.gainRStep = v.smoothL = v.smoothR = 0.0f;
        v.incA = v.incB = 0.0f;
        v.levelA = v.levelAStep = v.levelB = v.levelBStep = v.noiseLevel = v.noiseStep = 0.0f;
        std::fill (std::begin (v.stageIn), std::end (v.stageIn), 0.0f);
        std::fill (std::begin (v.stageOut), std::end (v.stageOut), 0.0f);
        v.dc = 0.0f;
        v.amp.finished = v.mod.finished = true;
        v.amp.stage = v.mod.stage = 3;
        v.amp.output = v.mod.output = 0.0;
        v.key = -1;
        v.glideKey = 48.0f;
    }
    voicesChanged = true;
    outputTarget = 0.5f * settings.gain;
    outputGain = outputTarget;
    resetArpeggiator();
    delay.setSampleRate (r);
    chorus.setSampleRate (r);
    for (auto& eq : shelf)
        eq.setSampleRate ((float) r);
    internalRate = oversampling * r;
    // The decimation low-pass: a corner at a third of the sample rate.
    const double w = 0.2617993877991494, s = std::sin (w), c = std::cos (w);
    decB0 = (float) ((1.0 - c) / (s / 2.0 + 2.0));
    if (std::abs (decB0) < 1.0e-9f)
        decB0 = 0.0f;
    decA1 = (float) (-4.0 * c / (s + 2.0));
    decA2 = (float) ((2.0 - s) / (2.0 + s));
    for (auto& channel : decState)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    gainSmoothing = (float) (r * 6.802721088435375e-8);
    lfo.phase = 0.0;
    smoothed.pulseWidthA = settings.pulseWidthA;
    smoothed.pulseWidthB = settings.pulseWidthB;
    smoothed.balance = settings.balance;
    smoothed.noise = settings.noise;
    smoothed.lfoAmount = settings.lfoAmount;
    smoothed.modEnvAmount = settings.modEnvAmount;
    smoothed.wheelAmount = settings.wheelAmount;
    smoothed.cutoff = settings.cutoff;
}
} // namespace kelv
