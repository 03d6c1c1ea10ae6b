#include "instruments/ControllerInstrument.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
ControllerInstrument::Block ControllerInstrument::defaultBlock()
{
    return Block {};
}

ControllerInstrument::ControllerInstrument()
    : staged (std::make_unique<Block>()), live (std::make_unique<Block>())
{
    for (auto& o : outputs)
        o.store (0.5f);
}

void ControllerInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    auto block = std::make_unique<Block>();
    if (const auto keyboard = readKeyboardControllerState (channel.controllerState))
    {
        block->keyboardMode = true;
        block->keyboardMap = keyboard->values;
        block->releaseValue = keyboard->noteOffValue;
        block->releaseFlag = keyboard->autoRelease;
    }
    else if (const auto envelope = readEnvelopeControllerState (channel.controllerState))
    {
        block->data = *envelope;
        block->secondsPerBeat = 60.0 / std::max (tempoBpm, 1.0);
        for (size_t k = 0; k < 8; ++k)
        {
            auto& a = block->data.articulators[k];
            a = stretchedArticulator (a);
            if (a.envelopeInBeats)
            {
                for (int i = 0; i < std::clamp (a.pointCount, 0, 64); ++i)
                    a.times[(size_t) i] = (float) (a.times[(size_t) i] * block->secondsPerBeat);
                a.envelopeInBeats = false;
            }
            block->rates[k] = lfoPeriodSeconds (a) / (a.lfoInBeats ? block->secondsPerBeat : 1.0);
            if (a.lfoInBeats)
                for (int i = 0; i < std::clamp (a.lfoCurve.count, 0, 64); ++i)
                    a.lfoCurve.times[(size_t) i] = (float) (a.lfoCurve.times[(size_t) i] * block->secondsPerBeat);
        }
    }

    while (spinFlag.exchange (true, std::memory_order_acquire))
        ;
    *staged = *block;
    stagedFlag = true;
    spinFlag.store (false, std::memory_order_release);
}

bool ControllerInstrument::takeOver() noexcept
{
    if (spinFlag.exchange (true, std::memory_order_acquire))
        return false;
    bool taken = false;
    if (stagedFlag)
    {
        *live = *staged;
        stagedFlag = false;
        taken = true;
    }
    spinFlag.store (false, std::memory_order_release);
    return taken;
}

void ControllerInstrument::noteOn (int key, float velocity)
{
    takeOver();
    const auto& b = *live;
    if (b.keyboardMode)
    {
        lastKey = key;
        if (key >= 0 && key < 132)
            outputs[0].store (b.keyboardMap[(size_t) key]);
        return;
    }
    randomState = randomState * 1664525u + 1013904223u;
    const float r = (float) ((randomState >> 8) * (1.0 / 16777216.0));
    for (size_t k = 0; k < 8; ++k)
    {
        const auto& a = b.data.articulators[k];
        if (key < a.lowKey || key > a.highKey)
            continue;
        auto& n = notes[k];
        n.active = true;
        n.key = key;
        n.timeOn = 0.0;
        n.timeOff = -1.0;
        n.note = { (float) key, velocity, pendingModX, pendingModY, r };
        n.lfoPhase = lfoStartPhase (a);
        if (a.lfoGlobal)
            n.lfoPhase += transportTicks / 960.0 * b.secondsPerBeat * b.rates[k];
        n.lfoStarted = true;
    }
    pendingModX = pendingModY = 0.5f;
}

void ControllerInstrument::noteOff (int key)
{
    const auto& b = *live;
    if (b.keyboardMode)
    {
        if (key == lastKey && b.releaseFlag)
            outputs[0].store (b.releaseValue);
        return;
    }
    for (auto& n : notes)
        if (n.active && n.key == key && n.timeOff < 0.0)
            n.timeOff = 0.0;
}

void ControllerInstrument::allNotesOff()
{
    for (auto& n : notes)
        if (n.active && n.timeOff < 0.0)
            n.timeOff = 0.0;
}

void ControllerInstrument::setParameter (int index, float value)
{
    if (! std::isfinite (value))
        return;
    if (index == 88)
        overrideX = std::clamp (value, 0.0f, 1.0f);
    else if (index == 89)
        overrideY = std::clamp (value, 0.0f, 1.0f);
}

void ControllerInstrument::setNextNoteMod (float x, float y)
{
    pendingModX = x;
    pendingModY = y;
}

float ControllerInstrument::readout (int index)
{
    return index >= 0 && index < 8 ? outputs[(size_t) index].load() : 0.0f;
}

void ControllerInstrument::render (float*, float*, int numSamples, float, float)
{
    const bool taken = takeOver();
    const auto& b = *live;
    if (b.keyboardMode)
        return;
    if (b.data.modX != lastParamX)
    {
        lastParamX = b.data.modX;
        overrideX = NAN;
    }
    if (b.data.modY != lastParamY)
    {
        lastParamY = b.data.modY;
        overrideY = NAN;
    }
    const float x = std::isnan (overrideX) ? b.data.modX : overrideX;
    const float y = std::isnan (overrideY) ? b.data.modY : overrideY;
    const double dt = numSamples / sampleRate;
    for (size_t k = 0; k < 8; ++k)
    {
        const auto& a = b.data.articulators[k];
        auto& n = notes[k];
        if (n.active)
        {
            n.timeOn += dt;
            if (n.timeOff >= 0.0)
                n.timeOff += dt;
            if (a.lfoGlobal)
                n.lfoPhase = lfoStartPhase (a) + transportTicks / 960.0 * b.secondsPerBeat * b.rates[k];
            else
                n.lfoPhase += dt * b.rates[k];
            if (n.lfoPhase > 1000000.0)
                n.lfoPhase -= std::floor (n.lfoPhase);
            outputs[k].store (articulatorValue (a, n.timeOn, n.timeOff, n.lfoPhase, n.note, x, y));
            if (envelopeFinished (a, n.timeOn, n.timeOff))
                n.active = false;
        }
        else if (b.data.continuousOutput)
            outputs[k].store (articulatorIdleValue (a, x, y));
        else if (taken && ! n.lfoStarted)
            outputs[k].store (a.base);
    }
}

void NfxInstrument::prepare (double rate)
{
    sampleRate = rate;
    if (processor != nullptr)
        processor->setSampleRate (rate);
}

void NfxInstrument::sendMidi (const std::uint8_t* bytes, int length)
{
    if (length >= 2 && bytes != nullptr && processor != nullptr && (bytes[0] & 0xF0) == 0xC0)
        processor->programChange (bytes[1] & 0x7F);
}

void NfxInstrument::setParameter (int index, float value)
{
    if (processor != nullptr)
        processor->setParameter (index, value);
}

void NfxInstrument::configure (const ChannelDef& channel, double)
{
    const auto state = nfx::decodeState (channel.pluginState);
    if (! state)
        return;
    if (processor != nullptr)
    {
        if (processor->kind() != state->kind)
            return;
        processor->setTag (state->tag);
        if (state->payload != lastPayload)
            processor->update (state->payload);
    }
    else
    {
        processor = nfx::createProcessor (*state);
        processor->setSampleRate (sampleRate);
        processor->setTag (state->tag);
    }
    lastPayload = state->payload;
}
} // namespace kelv
