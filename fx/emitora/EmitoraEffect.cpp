#include "fx/emitora/EmitoraEffect.h"

#include "fx/EffectSlotRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::emitora
{
namespace
{
constexpr int defaultSteps[paramCount] = { 7475, 1968, 1968, 8743, 8743, 5000, 5000, 10000, 9112, 0,     5000,
                                           5051, 5000, 10000, 3333, 0,    10000, 3342, 0,    10000, 5320, 5275,
                                           10000, 4443, 4642, 10000, 3531, 144,  0,    10000, 3156, 240,  0,
                                           1,     1,    1,    1,    1,    0,    2,    0,    0 };

std::string printed (const char* format, double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}

std::int32_t wordAt (const std::vector<std::uint8_t>& b, std::size_t word)
{
    const auto at = word * 4;
    return (std::int32_t) ((std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16)
                           | ((std::uint32_t) b[at + 3] << 24));
}
} // namespace

std::pair<int, int> paramSteps (int index) noexcept
{
    return { 0, stepsOf (index) };
}

int toSteps (int index, float x) noexcept
{
    return (int) std::lroundf ((float) stepsOf (index) * std::clamp (x, 0.0f, 1.0f));
}

float fromSteps (int index, int n) noexcept
{
    const int steps = stepsOf (index);
    return (float) std::clamp (n, 0, steps) / (float) steps;
}

void defaultParams (float* out) noexcept
{
    for (int i = 0; i < paramCount; ++i)
        out[i] = (float) defaultSteps[i] / (float) stepsOf (i);
}

std::string syncedTimeText (int n)
{
    const auto x = (int) std::floor ((double) std::clamp (n, 0, 10000) * 0.0001 * 767.0 + 0.5);
    return std::to_string ((x + 1) / 48) + ":" + std::to_string ((x + 1) % 48);
}

std::string formatParam (int index, float x)
{
    const int n = toSteps (index, x);
    const float v = paramValue (index, n);
    switch (index)
    {
        case 1:
        case 2: return printed ("%.1f ms", v);
        case 3:
        case 4:
        case 5:
        case 6:
        case 14:
        case 17: return printed ("%.1f dB", v);
        case 9:
        case 12: return printed ("%.2f s", v);
        case 26:
        case 30: return printed ("%.3f s", v);
        case 27:
        case 31: return syncedTimeText (n);
        case 33:
        case 34:
        case 36:
        case 37:
        case 40:
        case 41: return n != 0 ? "On" : "Off";
        case 35:
        {
            static const char* const modes[] = { "Smooth", "Balanced", "Dense" };
            return modes[std::clamp (n, 0, 2)];
        }
        case 38:
        case 39:
        {
            static const char* const effects[] = { "Saturation", "Bounce", "Diffusion", "Blur", "Delay", "Off" };
            return effects[std::clamp (n, 0, 5)];
        }
        default: return std::to_string (std::lround (v * 100.0f)) + "%";
    }
}

int displayWindowSamples (double rate, int speed) noexcept
{
    const double s = std::clamp (speed, 0, 100) / 100.0;
    const auto samples = std::lround (((std::pow (601.0, 1.0 - s) - 1.0) * 0.0004125 + 0.0025) * rate);
    return (int) std::max (samples, 16L);
}

EmitoraEffect::EmitoraEffect() : engine (std::make_unique<EmitoraEngine>())
{
    for (int i = 0; i < paramCount; ++i)
        engine->setParameter (i, defaultSteps[i]);
    engine->prepare (44100.0);
}

void EmitoraEffect::prepare (double rate) noexcept
{
    sampleRate = rate;
    engine->prepare (rate);
    dirty = true;
    display.windowSamples.store (displayWindowSamples (rate, display.speed.load()));
    peak = transientMax = sustainMax = 0.0f;
    counted = 0;
}

void EmitoraEffect::reset() noexcept
{
    engine->reset();
    dirty = true;
}

void EmitoraEffect::setSidechain (const float* left, const float* right) noexcept
{
    sidechainSet = true;
    sideL = left;
    sideR = right;
}

void EmitoraEffect::setSendOutputAt (int index, float* left, float* right) noexcept
{
    if (index == 0 || index == 1)
    {
        sendL[index] = left;
        sendR[index] = right;
    }
}

void EmitoraEffect::process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept
{
    if (tempo > 0.0 && tempo != lastTempo)
    {
        lastTempo = tempo;
        engine->setTempo (tempo);
    }
    for (int i = 0; i < paramCount; ++i)
        if (dirty || params[i] != lastParams[(size_t) i])
        {
            lastParams[(size_t) i] = params[i];
            engine->setParameter (i, toSteps (i, params[i]));
        }
    dirty = false;

    const int window = std::max (16, (int) display.windowSamples.load (std::memory_order_relaxed));
    // The engine keeps one run of parts for the sends: feed it runs of at most its length.
    for (int start = 0; start < numSamples; start += EmitoraEngine::maxRun)
    {
        const int n = std::min (EmitoraEngine::maxRun, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        engine->process (l, r, l, r, n, sidechainSet, sideL != nullptr ? sideL + start : nullptr, sideR != nullptr ? sideR + start : nullptr);
        for (int part = 0; part < 2; ++part)
            if (sendL[part] != nullptr && sendR[part] != nullptr)
            {
                const float* pl = engine->outputBuffer (part, 0);
                const float* pr = engine->outputBuffer (part, 1);
                for (int i = 0; i < n; ++i)
                {
                    sendL[part][start + i] += pl[i];
                    sendR[part][start + i] += pr[i];
                }
            }
        const float* env = engine->envelopeBuffer();
        for (int i = 0; i < n; ++i)
        {
            peak = std::max ({ peak, std::abs (l[i]), std::abs (r[i]) });
            transientMax = std::max (transientMax, env[i]);
            sustainMax = std::max (sustainMax, 1.0f - env[i]);
            if (++counted >= window)
            {
                const auto at = display.written.load (std::memory_order_relaxed);
                display.entries[at % display.entries.size()] = { peak, transientMax, sustainMax };
                display.written.store (at + 1, std::memory_order_release);
                peak = transientMax = sustainMax = 0.0f;
                counted = 0;
            }
        }
    }
    sidechainSet = false;
    sideL = sideR = nullptr;
}

std::unique_ptr<Effect> createEmitoraEffect()
{
    return std::make_unique<EmitoraEffect>();
}

EmitoraDisplay* asEmitora (Effect* effect) noexcept
{
    auto* emitora = dynamic_cast<EmitoraEffect*> (effect);
    return emitora != nullptr ? &emitora->display : nullptr;
}

std::optional<DrState> parseDrState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 172)
        return std::nullopt;
    const auto version = wordAt (bytes, 0);
    if (version != 2 && version != 3)
        return std::nullopt;
    DrState state;
    for (int i = 0; i < paramCount; ++i)
        state.steps[(size_t) i] = std::clamp (wordAt (bytes, (size_t) i + 1), 0, stepsOf (i));
    if (bytes.size() >= 184)
    {
        state.transientSend = wordAt (bytes, 43);
        state.sustainSend = wordAt (bytes, 44);
        state.sidechain = wordAt (bytes, 45);
    }
    if (bytes.size() >= 188)
        state.speed = std::clamp (wordAt (bytes, 46), 0, 100);
    return state;
}

EffectSlot slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    auto slot = initEffectSlot (EffectKind::emitora);
    if (const auto state = parseDrState (bytes))
        for (int i = 0; i < paramCount; ++i)
            slot.params[(size_t) i] = fromSteps (i, state->steps[(size_t) i]);
    return slot;
}
} // namespace kelv::emitora
