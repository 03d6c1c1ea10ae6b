#include "instruments/reroza/RerozaInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
RerozaInstrument::RerozaInstrument()
{
    mixLeft.assign (mixCapacity, 0.0);
    mixRight.assign (mixCapacity, 0.0);
    patch.updateDerived();
    prepare (48000.0);
}

void RerozaInstrument::prepare (double rate)
{
    sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 48000.0;
    chunkSize = (int) std::clamp (std::trunc (8190.0 / (reroza::internalRate / sampleRate)), 1.0, 4096.0);
    hostLeft.assign ((size_t) chunkSize, 0.0);
    hostRight.assign ((size_t) chunkSize, 0.0);

    const double w = 201.06192982974676 / sampleRate;
    for (auto& hp : outputHighPass)
    {
        hp = {};
        hp.b0 = (1.0 + std::cos (w)) / (2.0 + std::sin (w));
        hp.a1 = -2.0 * std::cos (w) / (1.0 + std::sin (w));
        hp.a2 = (1.0 - std::sin (w)) / (1.0 + std::sin (w));
    }

    for (auto& line : resonatorLines)
        line.prepare ((int) (0.1 * sampleRate));
    const float ws = (float) w;
    for (auto& hp : resonatorHighPass)
    {
        hp = {};
        hp.b0 = (1.0f + std::cos (ws)) / (2.0f + std::sin (ws));
        hp.a1 = -2.0f * std::cos (ws) / (1.0f + std::sin (ws));
        hp.a2 = (1.0f - std::sin (ws)) / (1.0f + std::sin (ws));
    }

    const double base = sampleRate * (double) 0.02f;
    chorusLines[0].prepare ((int) (1.1 * base), 0.0);
    chorusLines[1].prepare ((int) (0.854 * base), 0.467);
    chorusLines[2].prepare ((int) base, 0.778);
    const int q = (int) (2.0 * sampleRate);
    const int delayLengths[6] = { q, (int) (0.63 * q), (int) (0.41 * q), q, (int) (0.76 * q), (int) (0.54 * q) };
    const double delayPhases[6] = { 0.0, 0.27, 0.4, 0.3, 0.62, 0.87 };
    for (size_t i = 0; i < 6; ++i)
        delayLines[i].prepare (delayLengths[i], delayPhases[i]);

    reverb.prepare (sampleRate);

    lfoPhase = 0.0;
    anyResonatorWasOn = chorusWasOn = reverbWasOn = delayWasOn = false;
    resonatorOn.fill (0);
    silentSamples = 1 << 30;
    resamplePos = 1.0;
    prevLeft = prevRight = curLeft = curRight = 0.0f;
    for (auto& v : voices)
        v.sounding = false;
}

void RerozaInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    const auto block = finiteModelParams<rerozaParamCount> (channel);
    paramLock.spin();
    pendingParams = block;
    pendingTempo = tempoBpm;
    pendingChanged = true;
    paramLock.release();
    channelPitch.store (channelPitchCents (channel));
}

std::unique_ptr<Instrument> createRerozaInstrument() { return std::make_unique<RerozaInstrument>(); }
} // namespace kelv
