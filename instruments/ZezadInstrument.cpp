#include "instruments/ZezadInstrument.h"

#include "instruments/RenderState.h"
#include "instruments/ZezadState.h"
#include "model/ChannelDef.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelv
{
namespace zezad
{
std::vector<float> waveFromBytes (const std::uint8_t* data, size_t size)
{
    if (data == nullptr || size < 32768)
        return {};
    std::vector<float> out (8192);
    std::memcpy (out.data(), data, 32768);
    for (float v : out)
        if (! std::isfinite (v))
            return {};
    return out;
}

std::vector<float> loadWaveFile (const std::string& path)
{
    if (path.empty())
        return {};
    const juce::String p = juce::String (path).replaceCharacter ('\\', '/');
    if (! juce::File::isAbsolutePath (p))
        return {};
    juce::MemoryBlock bytes;
    const juce::File file (p);
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};
    return waveFromBytes (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
}
} // namespace zezad

ZezadInstrument::ZezadInstrument()
    : coarse (std::numeric_limits<float>::quiet_NaN()), fine (std::numeric_limits<float>::quiet_NaN())
{
}

ZezadInstrument::~ZezadInstrument()
{
    delete engine;
    delete pendingEngine.exchange (nullptr);
    delete retiredEngine.exchange (nullptr);
}

bool ZezadInstrument::retire (zezad::ZezadEngine* e) noexcept
{
    // The audio thread never frees an engine: it parks it for the next configure or prepare, and
    // while the slot is still taken it keeps its current engine a little longer.
    zezad::ZezadEngine* expected = nullptr;
    return e == nullptr || retiredEngine.compare_exchange_strong (expected, e, std::memory_order_acq_rel);
}

void ZezadInstrument::applyPending() noexcept
{
    if (dropEngine.load (std::memory_order_acquire) && retire (engine))
    {
        dropEngine.store (false, std::memory_order_release);
        engine = nullptr;
    }
    if (pendingEngine.load (std::memory_order_acquire) != nullptr && retire (engine))
    {
        auto* fresh = pendingEngine.exchange (nullptr, std::memory_order_acq_rel);
        engine = fresh;
        if (engine == nullptr)
            return;
        for (auto& k : engine->keys)
            if (k.active)
            {
                k.gain = gain;
                k.pan = pan;
            }
        readPos.store (writePos.load (std::memory_order_acquire), std::memory_order_release);
    }
    engineLive.store (engine != nullptr, std::memory_order_release);
    if (engine == nullptr)
        return;
    int r = readPos.load (std::memory_order_relaxed);
    const int w = writePos.load (std::memory_order_acquire);
    while (r != w)
    {
        const auto c = changes[(size_t) r];
        if (c.index <= 95 && c.index >= 0)
            engine->raw[(size_t) c.index] = c.value;
        engine->setParam (c.index, c.value);
        r = (r + 1) % (int) changes.size();
    }
    readPos.store (r, std::memory_order_release);
}

void ZezadInstrument::rebuildEngine (double rate)
{
    engineRate = rate;
    if (zezad::isZezadState (state) && wave.size() == 8192)
    {
        try
        {
            auto fresh = std::make_unique<zezad::ZezadEngine>();
            fresh->tempo = tempo.load();
            fresh->setup (state, wave, rate, monoLimit ? 1 : 0);
            delete pendingEngine.exchange (fresh.release(), std::memory_order_acq_rel);
            dropEngine.store (false, std::memory_order_release);
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    else
        dropEngine.store (true, std::memory_order_release);
}

void ZezadInstrument::prepare (double rate)
{
    delete retiredEngine.exchange (nullptr, std::memory_order_acq_rel);
    applyPending();
    delete retiredEngine.exchange (nullptr, std::memory_order_acq_rel);
    sampleRate = rate > 0.0 ? rate : 44100.0;
    {
        std::lock_guard<std::mutex> guard (lock);
        if (! state.empty() && engineRate != sampleRate)
            rebuildEngine (sampleRate);
    }
    applyPending();
    delete retiredEngine.exchange (nullptr, std::memory_order_acq_rel);
}

void ZezadInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    delete retiredEngine.exchange (nullptr, std::memory_order_acq_rel);
    channelCents.store (channel.samplerSettings.pitch * 100.0f);
    tempo.store (tempoBpm > 0.0 ? tempoBpm : 120.0);
    const bool mono = channel.maxPolyphony == 1;

    std::lock_guard<std::mutex> guard (lock);
    const auto& next = channel.pluginState;
    if (next == state && engineRate == sampleRate && mono == monoLimit && channel.sample == wavePath)
        return;

    // Quick path: only slot values changed.
    if (channel.sample == wavePath && mono == monoLimit && engineRate == sampleRate && engineLive.load() && pendingEngine.load() == nullptr
        && zezad::isZezadState (state) && zezad::isZezadState (next) && state.size() == next.size()
        && std::equal (state.begin(), state.begin() + 12, next.begin())
        && std::equal (state.begin() + 396, state.end(), next.begin() + 396))
    {
        int changed = 0;
        for (int i = 0; i < zezad::numSlots; ++i)
            if (std::memcmp (state.data() + 12 + 4 * i, next.data() + 12 + 4 * i, 4) != 0)
                ++changed;
        const int used = (writePos.load() - readPos.load() + (int) changes.size()) % (int) changes.size();
        if (changed <= (int) changes.size() - 1 - used)
        {
            for (int i = 0; i < zezad::numSlots; ++i)
                if (std::memcmp (state.data() + 12 + 4 * i, next.data() + 12 + 4 * i, 4) != 0)
                {
                    const int w = writePos.load (std::memory_order_relaxed);
                    float v;
                    std::memcpy (&v, next.data() + 12 + 4 * i, 4);
                    changes[(size_t) w] = { i, v };
                    writePos.store ((w + 1) % (int) changes.size(), std::memory_order_release);
                }
            state = next;
            return;
        }
    }

    if (channel.sample != wavePath)
    {
        wavePath = channel.sample;
        wave = wavePath.empty() ? std::vector<float> {} : zezad::loadWaveFile (wavePath);
    }
    state = next;
    monoLimit = mono;
    rebuildEngine (sampleRate);
}

void ZezadInstrument::noteOn (int key, float velocity)
{
    applyPending();
    if (engine == nullptr)
        return;
    const int k = std::clamp (key, 0, 127);
    keyPan[(size_t) k] = nextPan;
    const double vc = velocity > 0.0f ? std::min ((double) velocity, 1.0) : 0.0;
    const float cc = channelCents.load (std::memory_order_relaxed);
    engine->noteOn (k, (std::pow (11.0, 1.28 * vc) - 1.0) / 10.0, gain, std::clamp (pan + nextPan, -1.0, 1.0), nextCents + cc);
    auto& rec = engine->keys[(size_t) k];
    rec.pitchReference = cc + fine;
    rec.pitchApplied = 0.0f;
    auto& ctx = threadRenderContext();
    if (ctx.glideSamples > 0.0f)
    {
        rec.slide = 0.0f;
        rec.slideTarget = -ctx.glideCents;
        rec.slideRemaining = std::max (ctx.glideSamples, 1.0f);
        rec.slideStep = rec.slideTarget / rec.slideRemaining;
        rec.pitchPending = 0.0f;
        ctx.glideTaken = 1;
    }
    nextPan = nextCents = 0.0f;
}

void ZezadInstrument::noteOff (int key)
{
    applyPending();
    if (engine == nullptr || key < 0 || key > 127)
        return;
    if (engine->keys[(size_t) key].active)
        engine->releaseKey (key);
}

void ZezadInstrument::allNotesOff()
{
    applyPending();
    if (engine == nullptr)
        return;
    for (int k = 0; k < 128; ++k)
        if (engine->keys[(size_t) k].active)
            engine->releaseKey (k);
}

void ZezadInstrument::setPitch (float c, float f)
{
    coarse = c;
    fine = f;
    if (engine == nullptr)
        return;
    const float s = c + f;
    for (auto& rec : engine->keys)
    {
        if (! rec.active)
            continue;
        if (std::isfinite (s) && ! std::isnan (rec.pitchReference))
        {
            const float delta = s - rec.pitchReference;
            if (delta != rec.pitchApplied)
            {
                rec.pitchPending += delta - rec.pitchApplied;
                rec.pitchApplied = delta;
            }
        }
        if (rec.pitchPending != 0.0f)
        {
            rec.slide += rec.pitchPending;
            rec.slideTarget += rec.pitchPending;
            rec.pitchPending = 0.0f;
        }
    }
}

void ZezadInstrument::render (float* left, float* right, int n, float leftGain, float rightGain)
{
    applyPending();
    if (engine == nullptr)
        return;
    engine->tempo = tempo.load (std::memory_order_relaxed);
    const double g = std::sqrt ((leftGain * (double) leftGain + rightGain * (double) rightGain) / 2.0);
    double p = g > 0.0 ? std::atan2 ((double) rightGain, (double) leftGain) * 4.0 / 3.141592653589793 - 1.0 : 0.0;
    if (std::abs (p) < 1.0e-9)
        p = 0.0;
    if (g != gain || p != pan)
    {
        gain = g;
        pan = p;
        for (int k = 0; k < 128; ++k)
        {
            auto& rec = engine->keys[(size_t) k];
            if (rec.active)
            {
                rec.gain = g;
                rec.pan = std::clamp (keyPan[(size_t) k] + p, -1.0, 1.0);
            }
        }
    }
    engine->render (left, right, n);
}

void ZezadInstrument::setParameter (int index, float value01)
{
    applyPending();
    if (engine == nullptr || ! std::isfinite (value01))
        return;
    for (const auto& spec : zezad::paramSpecs())
        if (spec.number == index)
        {
            float v = spec.minimum + (spec.maximum - spec.minimum) * std::clamp (value01, 0.0f, 1.0f);
            if (spec.stepped)
                v = v >= 0.0f ? std::trunc (v + 0.5f) : std::trunc (v - 0.5f);
            if (index <= 95)
                engine->raw[(size_t) index] = v;
            engine->setParam (index, v);
            return;
        }
}

void ZezadInstrument::slideTo (int key, float cents, float lengthSamples)
{
    applyPending();
    if (engine == nullptr)
        return;
    const float target = cents + channelCents.load (std::memory_order_relaxed) + (std::clamp (key, 0, 127) - 60) * 100.0f;
    const float len = std::max (lengthSamples, 1.0f);
    for (int k = 0; k < 128; ++k)
    {
        auto& rec = engine->keys[(size_t) k];
        if (! rec.active || engine->heldVelocityOf (k) == 0.0f)
            continue;
        rec.slideTarget = target - ((k * 100.0f - 6000.0f) + (float) rec.cents) - rec.pitchPending;
        rec.slideRemaining = len;
        rec.slideStep = (rec.slideTarget - rec.slide) / len;
    }
}

void ZezadInstrument::setNextNote (float p, float pitchCents, bool)
{
    nextPan = p;
    nextCents = pitchCents;
}

bool ZezadInstrument::isSilent()
{
    return engine == nullptr || ! engine->mightSound();
}
} // namespace kelv
