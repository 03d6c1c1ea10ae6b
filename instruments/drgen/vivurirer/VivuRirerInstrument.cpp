// The VivuRirer channel: patch hand-over, notes with their glides, channel pitch and pan,
// transport and the chunked render.
#include "instruments/drgen/vivurirer/VivuRirerInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "instruments/drgen/common/DrGenParamChange.h"
#include "model/ChannelDef.h"

#include <algorithm>

namespace kelv
{
VivuRirerInstrument::VivuRirerInstrument() : bufferL (512, 0.0f), bufferR (512, 0.0f)
{
    current = new VivuRirerPatch { vivuRirerDefaults(), silentVivuRirerWaveTable() };
    engine.table = current->table;
    engine.reset (44100.0, current->params.data());
    engine.tempo = 120.0;
}

VivuRirerInstrument::~VivuRirerInstrument()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete current;
}

void VivuRirerInstrument::takePatch() noexcept
{
    if (retired.load (std::memory_order_acquire) != nullptr)
        return;
    auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;
    retired.store (current, std::memory_order_release);
    current = next;
    engine.table = current->table; // the patch keeps the table alive: no count reaches zero here
    for (int i = 0; i < vivuRirerParamCount; ++i)
        engine.setParam (i, current->params[(size_t) i]);
}

void VivuRirerInstrument::prepare (double rate)
{
    takePatch();
    silenceKnown = false;
    sampleRate = rate > 0.0 ? rate : 44100.0;
    engine.table = current->table;
    engine.reset (sampleRate, current->params.data());
    engine.tempo = tempo.load();
    silentFrames = 0;
    lastTicks = -1.0;
}

void VivuRirerInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
    configuredPitch.store (drGenFinite (channel.samplerSettings.pitch * 100.0f));
    tempo.store (tempoBpm > 0.0 ? tempoBpm : 120.0);
    if (channel.pluginState == stateCopy && channel.sample == wavePathCopy)
        return;
    stateCopy = channel.pluginState;
    wavePathCopy = channel.sample;
    const auto preset = parseVivuRirerState (stateCopy);
    auto* patch = new VivuRirerPatch { preset.valid ? preset.params : vivuRirerDefaults(), loadVivuRirerWaveTable (wavePathCopy) };
    delete pending.exchange (patch, std::memory_order_acq_rel);
}

void VivuRirerInstrument::noteOn (int key, float velocity)
{
    takePatch();
    silenceKnown = false;
    const int k = std::clamp (key, 0, 127);
    notePan[(size_t) k] = nextNotePan;
    const float pitch = configuredPitch.load (std::memory_order_relaxed);
    engine.startNote (k, noteVelocityLevel (std::clamp (velocity, 0.0f, 1.0f)), channelLevel,
                      std::clamp ((double) nextNotePan + channelPan, -1.0, 1.0), nextNotePitch + pitch);
    auto& record = engine.keys[(size_t) k];
    record.basePitch = pitch + finePitch;
    record.appliedPitchDelta = 0.0f;
    record.glide.takePortamento();
    engine.glidePending = engine.glidePending || record.glide.moving();
    nextNotePan = nextNotePitch = 0.0f;
}

void VivuRirerInstrument::noteOff (int key)
{
    takePatch();
    silenceKnown = false;
    if (key < 0 || key > 127)
        return;
    engine.keys[(size_t) key].released = true;
    engine.keyEvent ((unsigned) key, 0.0f);
}

void VivuRirerInstrument::allNotesOff()
{
    silenceKnown = false;
    for (int k = 0; k < 128; ++k)
        if (engine.keys[(size_t) k].active)
        {
            engine.keys[(size_t) k].released = true;
            engine.keyEvent ((unsigned) k, 0.0f);
        }
}

void VivuRirerInstrument::setPitch (float coarse, float fine)
{
    finePitch = fine;
    const float s = coarse + fine;
    for (auto& record : engine.keys)
    {
        if (! record.active)
            continue;
        if (std::isfinite (s) && ! std::isnan (record.basePitch))
        {
            const float d = s - record.basePitch;
            if (d != record.appliedPitchDelta)
            {
                record.glide.pendingBend += d - record.appliedPitchDelta;
                record.appliedPitchDelta = d;
            }
        }
        record.glide.applyBend();
    }
}

void VivuRirerInstrument::setParameter (int index, float value)
{
    takePatch();
    if (index < 0 || index >= vivuRirerParamCount || ! std::isfinite (value))
        return;
    const float v = std::clamp (value, 0.0f, 1.0f);
    current->params[(size_t) index] = v;
    engine.setParam (index, v);
    silenceKnown = false;
}

void VivuRirerInstrument::slideTo (int key, float cents, float lengthSamples)
{
    if (! std::isfinite (cents) || ! std::isfinite (lengthSamples))
        return;
    takePatch();
    const float target = cents + configuredPitch.load (std::memory_order_relaxed) + (float) ((std::clamp (key, 0, 127) - 60) * 100);
    for (int k = 0; k < 128; ++k)
    {
        auto& record = engine.keys[(size_t) k];
        if (! record.active || record.released)
            continue;
        record.glide.slideTo (target - (float) (100 * k - 6000 + record.pitchCents), lengthSamples);
        engine.glidePending = true;
    }
}

void VivuRirerInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextNotePan = drGenFinite (pan);
    nextNotePitch = drGenFinite (pitchCents);
}

void VivuRirerInstrument::setTransportPosition (double ticks)
{
    playing = lastTicks >= 0.0 && lastTicks != ticks;
    lastTicks = ticks;
    positionBeats = ticks / 960.0;
}

bool VivuRirerInstrument::isSilent()
{
    if (silentFrames < (std::int32_t) sampleRate)
        return false;
    if (silenceKnown)
        return silenceValue;
    bool silent = true;
    for (const auto& v : engine.voices)
        silent = silent && v.key < 0;
    for (const auto& record : engine.keys)
        silent = silent && ! record.active;
    silenceValue = silent;
    silenceKnown = true;
    return silent;
}

void VivuRirerInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    takePatch();
    silenceKnown = false;
    const double bpm = tempo.load (std::memory_order_relaxed);
    engine.tempo = bpm;
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    if (level.volume != channelLevel || level.pan != channelPan)
    {
        channelLevel = level.volume;
        channelPan = level.pan;
        for (int k = 0; k < 128; ++k)
            if (auto& record = engine.keys[(size_t) k]; record.active)
            {
                record.level = channelLevel;
                record.pan = std::clamp ((double) notePan[(size_t) k] + channelPan, -1.0, 1.0);
            }
    }
    if (numSamples < 1)
        return;
    if (playing != engine.playing)
    {
        engine.playing = playing;
        engine.playingChanged = true;
    }
    for (int start = 0; start < numSamples; start += 512)
    {
        const int n = std::min (512, numSamples - start);
        std::fill (bufferL.begin(), bufferL.begin() + n, 0.0f);
        std::fill (bufferR.begin(), bufferR.begin() + n, 0.0f);
        engine.render (bufferL.data(), bufferR.data(), n, start * bpm / (sampleRate * 60.0) + positionBeats);
        bool sound = false;
        for (int i = 0; i < n; ++i)
        {
            left[start + i] += bufferL[(size_t) i];
            right[start + i] += bufferR[(size_t) i];
            sound = sound || std::abs (bufferL[(size_t) i]) > 1.0e-7f || std::abs (bufferR[(size_t) i]) > 1.0e-7f;
        }
        silentFrames = sound ? 0 : std::min (silentFrames + n, 1 << 30);
    }
}

std::unique_ptr<Instrument> createVivuRirerInstrument() { return std::make_unique<VivuRirerInstrument>(); }
} // namespace kelv
