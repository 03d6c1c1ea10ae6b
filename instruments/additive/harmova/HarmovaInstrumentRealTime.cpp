// Audio-thread side of the Zadodezo instrument: taking settings over, the render loop, tremolo and
// the global modulation phases.
#include "instruments/additive/harmova/HarmovaInstrument.h"

#include "presets/natives/NativeParams.h"
#include "instruments/HarmovaDrState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
double frac (double x) noexcept { return x - std::trunc (x); }
} // namespace

void HarmovaInstrument::takeOverSettings() noexcept
{
    std::uint8_t expected = 0;
    if (! handOverLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return;
    if (! pendingFlag)
    {
        handOverLock.store (0, std::memory_order_release);
        return;
    }
    staging.params = pending.settings.params;
    staging.tempo = pending.settings.tempo;
    staging.pitchCents = pending.settings.pitchCents;
    const void* stagingPreset = pending.settings.compressorPreset.get();
    // A new chain comes in when the retired slot is free; else it waits in the pending record.
    if (pending.chain != nullptr && retiredChain.load (std::memory_order_acquire) == nullptr)
    {
        retiredChain.store (chain.release(), std::memory_order_release);
        chain.reset (pending.chain);
        pending.chain = nullptr;
    }
    pendingFlag = pending.chain != nullptr;
    handOverLock.store (0, std::memory_order_release);

    const bool changed = std::memcmp (staging.params.data(), live.params.data(), sizeof (live.params)) != 0 || staging.tempo != live.tempo;
    const bool presetChanged = stagingPreset != livePreset;
    live.params = staging.params;
    live.tempo = staging.tempo;
    live.pitchCents = staging.pitchCents;
    livePreset = stagingPreset;
    if (changed || presetChanged || patchDirty)
        rebuildPatch();
}

void HarmovaInstrument::rebuildPatch() noexcept
{
    patchDirty = false;
    compileHarmovaPatch (patch, live, sampleRate, harmovaRound (live.params[106]), live.tempo);
}

void HarmovaInstrument::resetPlayback() noexcept
{
    for (auto& v : voices)
    {
        v.inUse = false;
        v.finished = false;
        v.note = -1;
    }
    for (int i = 0; i < 96; ++i)
        freeStack[(size_t) i] = 95 - i;
    freeCount = 96;
    for (auto& n : notes)
        n = HarmovaNote {};
    activeNotes.clear();
    lfoPhase = phaserPhase = 0.0;
    randomState = 0x6a09e667u;
    sampleCounter = sampleCounter2 = 0;
    tremoloDepth = 0.0;
    currentNote = -1;
    glideSource = GlideSource {};
    transportPosition = -1.0;
    samplesSincePosition = 0;
}

void HarmovaInstrument::setParameter (int index, float value)
{
    takeOverSettings();
    const auto* spec = natives::findParamSpec (InstrumentKind::harmova, index);
    if (spec == nullptr || ! std::isfinite (value))
        return;
    const double v = spec->minimum + (spec->maximum - spec->minimum) * std::clamp ((double) value, 0.0, 1.0);
    const float rounded = (float) harmovaRound (v);
    if (rounded != live.params[(size_t) index])
    {
        live.params[(size_t) index] = rounded;
        patchDirty = true;
    }
}

void HarmovaInstrument::setTransportPosition (double ticks)
{
    const double ticksPerSample = live.tempo * 960.0 / (sampleRate * 60.0);
    if (transportPosition >= 0.0 && ticks != transportPosition)
    {
        const double expected = transportPosition + (double) samplesSincePosition * ticksPerSample;
        if (std::abs (ticks - expected) > 1.0)
        {
            const double s = std::floor (ticks / ticksPerSample);
            lfoPhase = frac (patch.lfoSpeed * s);
            phaserPhase = 4.0 * frac (s * patch.phaserSpeed / 4.0);
        }
    }
    transportPosition = ticks;
    samplesSincePosition = 0;
}

bool HarmovaInstrument::isSilent()
{
    return freeCount == 96 && chain->isFinished();
}

void HarmovaInstrument::advanceGlobalPhases (int length) noexcept
{
    lfoPhase += length * patch.lfoSpeed;
    phaserPhase = 4.0 * frac ((length * patch.phaserSpeed + phaserPhase) / 4.0);
}

void HarmovaInstrument::buildTremolo (int length) noexcept
{
    tremoloOn = false;
    if (freeCount == 96)
    {
        tremoloDepth = patch.tremoloDepth;
        return;
    }
    if (patch.tremoloDepth == 0.0 && tremoloDepth == 0.0)
        return;
    // A fixed 2.5 Hz tremolo, left and right in quadrature; its phase comes from the sample
    // position and its depth moves by at most the slew limit per sample, so it is the same for
    // any split of the blocks.
    constexpr double twoPi = 6.283185307179586;
    for (int i = 0; i < length; ++i)
    {
        const double cycles = (double) (sampleCounter + i) * patch.tremoloRate;
        const double angle = (cycles - std::floor (cycles)) * twoPi;
        tremoloDepth += std::clamp (patch.tremoloDepth - tremoloDepth, -patch.gainSlewLimit, patch.gainSlewLimit);
        tremoloL[(size_t) i] = (float) (1.0 + tremoloDepth * (std::abs (1.25 * std::cos (angle)) - 1.0));
        tremoloR[(size_t) i] = (float) (1.0 + tremoloDepth * (std::abs (1.25 * std::sin (angle)) - 1.0));
    }
    tremoloOn = true;
}

void HarmovaInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    takeOverSettings();
    if (patchDirty)
        rebuildPatch();
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    channelVolume = level.volume;
    channelPan = level.pan;
    samplesSincePosition += numSamples;

    if (freeCount == 96 && chain->isFinished())
    {
        for (int done = 0; done < numSamples; done += 512)
        {
            const int length = std::min (512, numSamples - done);
            advanceGlobalPhases (length);
            sampleCounter += length;
            sampleCounter2 += length;
            chain->skip (length);
        }
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        const int length = std::min (512, numSamples - done);
        std::fill_n (mixL.begin(), length, 0.0);
        std::fill_n (mixR.begin(), length, 0.0);
        buildTremolo (length);
        moveNotePitch (length);
        for (int noteIndex : activeNotes)
        {
            const auto& note = notes[(size_t) noteIndex];
            for (int i = 0; i < note.voiceCount; ++i)
            {
                auto& v = voices[(size_t) note.voices[(size_t) i]];
                if (v.inUse && ! v.finished)
                    renderVoiceChunk (v, length);
            }
        }

        if (! chain->isActive())
        {
            for (int i = 0; i < length; ++i)
            {
                left[done + i] += (float) mixL[(size_t) i];
                right[done + i] += (float) mixR[(size_t) i];
            }
        }
        else
        {
            for (int i = 0; i < length; ++i)
            {
                fxL[(size_t) i] = (float) mixL[(size_t) i];
                fxR[(size_t) i] = (float) mixR[(size_t) i];
            }
            chain->process (fxL.data(), fxR.data(), length, freeCount < 96);
            for (int i = 0; i < length; ++i)
            {
                left[done + i] += fxL[(size_t) i];
                right[done + i] += fxR[(size_t) i];
            }
        }
        advanceGlobalPhases (length);
        sampleCounter += length;
        sampleCounter2 += length;
        endChunk();
        done += length;
    }
}
} // namespace kelv
