#include "instruments/vayler/VaylerInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    int roundHalfEven (double x) { return (int) std::nearbyint (x); }
    int roundHalfAway (double x) { return (int) std::round (x); }
} // namespace

void vaylerPanGains (int steps, double gain, float& outLeft, float& outRight) noexcept
{
    const long double theta = ((long double) std::clamp (steps / 64.0, -1.0, 1.0) + 1.0L) * 3.14159265358979323846L / 4.0L;
    outLeft = (float) (2.0L * gain * std::cos (theta));
    outRight = (float) (2.0L * gain * std::sin (theta));
}

VaylerInstrument::VaylerInstrument() { std::fill (std::begin (keyMap), std::end (keyMap), -1); }

VaylerInstrument::~VaylerInstrument()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete current;
}

void VaylerInstrument::destroyRetired() { delete retired.exchange (nullptr); }

void VaylerInstrument::putPending (vayler::Engine* engine) { delete pending.exchange (engine); }

void VaylerInstrument::takeOver() noexcept
{
    if (retired.load() != nullptr)
        return; // the new engine waits until the old one has been destroyed
    auto* e = pending.exchange (nullptr);
    if (e == nullptr)
        return;
    retired.store (current);
    current = e;
    std::fill (std::begin (keyMap), std::end (keyMap), -1);
    std::copy (std::begin (e->sentParams), std::end (e->sentParams), appliedParams);
    appliedGeneration = paramGeneration.load();
}

void VaylerInstrument::prepare (double rate)
{
    destroyRetired();
    takeOver();
    if (rate != sampleRate.load() || current == nullptr)
    {
        sampleRate.store (rate);
        putPending (buildEngine());
        takeOver();
    }
}

void VaylerInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    destroyRetired();
    tempo.store (tempoBpm > 0.0 ? tempoBpm : 140.0);
    const double a = ! channel.modelParams.empty() && std::isfinite (channel.modelParams[0]) ? channel.modelParams[0] : 0.0;
    keyOffsetCents.store ((float) roundHalfAway (a * 100.0));
    pitchBaseCents.store (roundHalfAway (((double) channel.samplerSettings.pitch - a) * 100.0));
    if (configured && channel.pluginState == stateCopy && channel.sample == enginePath)
        return;
    const bool wasConfigured = configured;
    configured = true;
    auto params = vayler::stateParameters (channel.pluginState);
    params.resize (vayler::parameterCount, 0);
    const bool valid = vayler::isValidState (channel.pluginState);
    const bool sameFile = wasConfigured && channel.sample == enginePath && dllData != nullptr;
    stateCopy = channel.pluginState;
    std::copy (params.begin(), params.end(), storedParams);
    if (sameFile && stateValid && valid)
    {
        for (int i = 0; i < vayler::parameterCount; ++i)
            liveParams[i].store (storedParams[i]);
        paramGeneration.fetch_add (1);
        return;
    }
    stateValid = valid;
    enginePath = channel.sample;
    dllData = vayler::loadDllData (enginePath);
    for (int i = 0; i < vayler::parameterCount; ++i)
        liveParams[i].store (storedParams[i]);
    putPending (buildEngine());
}

vayler::Engine* VaylerInstrument::buildEngine()
{
    if (! stateValid || dllData == nullptr)
        return nullptr;
    auto* e = new vayler::Engine (dllData);
    ++builtCount;
    for (int i = 0; i < 28; ++i)
        e->params[i] = (float) storedParams[i] / (float) vayler::parameterRange (i);
    e->holdFlags = (e->holdFlags & ~2) | ((int) e->params[26] != 0 ? 2 : 0);
    e->setSampleRate ((float) sampleRate.load());
    e->reset();
    e->queueController (133, 8192, 0.5f);
    e->queueController (1, storedParams[28] & 0x7F, (float) (storedParams[28] & 0x7F) / 127.0f);
    std::copy (std::begin (storedParams), std::end (storedParams), e->sentParams);
    e->lastBend = 8192;
    e->hostTempo = tempo.load();
    float l = 0.0f, r = 0.0f;
    e->render (&l, &r, 1);
    return e;
}

void VaylerInstrument::queueNote (int kind, int key, int velocity) noexcept
{
    vayler::EngineEvent e;
    e.kind = kind;
    e.key = key;
    e.value = velocity;
    e.normalized = (float) velocity * 0.007874016f;
    current->queue (e);
}

void VaylerInstrument::noteOn (int key, float velocity)
{
    takeOver();
    if (current == nullptr)
        return;
    const int k = std::clamp (key, 0, 127);
    const float v = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
    const float y = (float) ((std::pow (11.0, 1.28 * v) - 1.0) / 10.0);
    const float z = 10.0f * y + 1.0f;
    const float ratio = (float) (std::log ((double) z) / std::log (21.55118179321289));
    const int vel = std::min (127, roundHalfEven ((double) (127.0f * ratio)));
    const float h = (keyOffsetCents.load() + ((float) k * 100.0f - 6000.0f + nextNotePitch) + 6000.0f) * 0.01f;
    const int t = std::clamp (roundHalfEven (std::max (h, 0.0f)), 0, 127);
    lastKey = k;
    lastNotePitch = nextNotePitch;
    glideOffset = glideTarget = glideStep = 0.0f;
    glideRemaining.store (0.0f);
    nextNotePitch = 0.0f;
    if (keyMap[k] >= 0)
        queueNote (vayler::noteOffEvent, keyMap[k] & 0x7F, keyVelocity[k] & 0x7F);
    keyMap[k] = t;
    keyVelocity[k] = vel;
    queueNote ((vel & 0x7F) != 0 ? vayler::noteOnEvent : vayler::noteOffEvent, t, vel & 0x7F);
}

void VaylerInstrument::noteOff (int key)
{
    takeOver();
    if (current == nullptr)
        return;
    const int k = std::clamp (key, 0, 127);
    if (keyMap[k] >= 0)
    {
        queueNote (vayler::noteOffEvent, keyMap[k] & 0x7F, keyVelocity[k] & 0x7F);
        keyMap[k] = -1;
    }
}

void VaylerInstrument::allNotesOff()
{
    for (int k = 0; k < 128; ++k)
        noteOff (k);
}

void VaylerInstrument::sendParameter (int index, int raw) noexcept
{
    if (raw == current->sentParams[index])
        return;
    current->sentParams[index] = raw;
    if (index == 28)
    {
        current->queueController (1, raw & 0x7F, (float) (raw & 0x7F) / 127.0f);
        return;
    }
    current->params[index] = (float) raw / (float) vayler::parameterRange (index);
    if (index == 26)
        current->holdFlags = (current->holdFlags & ~2) | ((int) current->params[26] != 0 ? 2 : 0);
}

void VaylerInstrument::setParameter (int index, float value)
{
    takeOver();
    if (index < 0 || index > 28 || current == nullptr || ! std::isfinite (value))
        return;
    sendParameter (index, roundHalfEven ((double) vayler::parameterRange (index) * std::clamp (value, 0.0f, 1.0f)));
}

void VaylerInstrument::slideTo (int key, float pitch, float time)
{
    if (lastKey < 0 || std::none_of (std::begin (keyMap), std::end (keyMap), [] (int m) { return m >= 0; }))
        return;
    if (! std::isfinite (pitch) || ! std::isfinite (time))
        return;
    glideTarget = (float) (key - lastKey) * 100.0f + pitch - lastNotePitch;
    time = std::max (time, 1.0f);
    glideRemaining.store (time);
    glideStep = (glideTarget - glideOffset) / time;
}

void VaylerInstrument::setNextNote (float, float pitchCents, bool) { nextNotePitch = std::isfinite (pitchCents) ? pitchCents : 0.0f; }

void VaylerInstrument::updateBend() noexcept
{
    const int cents = pitchBaseCents.load() + roundHalfAway (glideOffset);
    const int bend = cents < -1199 ? 0 : std::min (8191, (int) ((double) cents * 8192.0 / 1200.0)) + 8192;
    if (bend == current->lastBend)
        return;
    current->lastBend = bend;
    const int value = bend & 0x3FFF;
    current->queueController (133, value, value <= 8192 ? (float) value * (1.0f / 16384.0f) : (float) value * 0.000061038882f);
}

void VaylerInstrument::render (float* left, float* right, int n, float gainLeft, float gainRight)
{
    takeOver();
    if (n < 1 || current == nullptr)
        return;
    current->hostTempo = tempo.load();
    const int generation = paramGeneration.load();
    if (generation != appliedGeneration)
    {
        appliedGeneration = generation;
        for (int i = 0; i < vayler::parameterCount; ++i)
        {
            const int live = liveParams[i].load();
            if (live != appliedParams[i])
            {
                appliedParams[i] = live;
                sendParameter (i, live);
            }
        }
    }
    updateBend();
    const double g = std::sqrt (((double) gainLeft * gainLeft + (double) gainRight * gainRight) / 2.0);
    const double pan = g > 0.0 ? std::atan2 ((double) gainRight, (double) gainLeft) * 4.0 / 3.141592653589793 - 1.0 : 0.0;
    const int q = roundHalfAway (pan * 6400.0);
    const int steps = q < -6499 ? -64 : std::min (q / 100, 64);
    float outLeft, outRight;
    vaylerPanGains (steps, g, outLeft, outRight);

    int done = 0;
    while (done < n)
    {
        int chunk = std::min (n - done, 512);
        const float remaining = glideRemaining.load();
        if (remaining > 0.0f)
        {
            chunk = std::min (n - done, 64);
            if (remaining <= (float) chunk)
            {
                glideRemaining.store (0.0f);
                glideOffset = glideTarget;
            }
            else
            {
                glideRemaining.store (remaining - (float) chunk);
                glideOffset += (float) chunk * glideStep;
            }
            updateBend();
        }
        std::fill_n (blockLeft, chunk, 0.0f);
        std::fill_n (blockRight, chunk, 0.0f);
        current->render (blockLeft, blockRight, chunk);
        for (int i = 0; i < chunk; ++i)
        {
            left[done + i] += outLeft * blockLeft[i];
            right[done + i] += outRight * blockRight[i];
        }
        done += chunk;
    }
}

std::unique_ptr<Instrument> createVaylerInstrument() { return std::make_unique<VaylerInstrument>(); }
} // namespace kelv
