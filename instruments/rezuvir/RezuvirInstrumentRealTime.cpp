// Audio-thread side of the Rezuvir instrument: pads from keys, key gains and tunings, rendering.
#include "instruments/rezuvir/RezuvirInstrument.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
int RezuvirInstrument::velocityLevel (float velocity) noexcept
{
    const double b = std::pow (11.0, 1.28 * std::clamp ((double) velocity, 0.0, 1.0));
    return std::clamp ((int) std::trunc (std::log (b) * 0.32845873 * 127.0), 0, 127);
}

void RezuvirInstrument::settleOutputGains() noexcept
{
    // Where the output gains' smoothing from 0 toward half the master level comes to rest.
    const float half = engine->masterTarget * 0.5f;
    float g = 0.0f;
    for (int i = 0; i < 1048576; ++i)
    {
        const float next = g + (half - g) * 0.005f;
        if (next == g)
            break;
        g = next;
    }
    engine->outLeft = engine->outRight = g;
}

void RezuvirInstrument::adopt() noexcept
{
    if (applied.load (std::memory_order_acquire) != nullptr)
        return;
    auto* record = pending.exchange (nullptr, std::memory_order_acq_rel);
    if (record == nullptr)
        return;
    engine->loadState (*record);
    settleOutputGains();
    applied.store (record, std::memory_order_release);
}

void RezuvirInstrument::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    adopt();
    engine->reset (sampleRate);
    settleOutputGains();
}

void RezuvirInstrument::updateKeyGains (int key) noexcept
{
    const long double p = std::clamp ((long double) notePan[(size_t) key] + pan, -1.0L, 1.0L);
    const long double theta = (p + 1.0L) * 3.14159265358979323846L / 4.0L;
    engine->keyLeft[(size_t) key] = (float) (std::cos (theta) * volume);
    engine->keyRight[(size_t) key] = (float) (std::sin (theta) * volume);
}

void RezuvirInstrument::noteOn (int key, float velocity)
{
    adopt();
    const int k = std::clamp (key, 0, 127);
    notePan[(size_t) k] = nextPan;
    struck[(size_t) k] = true;
    updateKeyGains (k);
    const float channel = channelCents.load (std::memory_order_relaxed);
    notePitch[(size_t) k] = nextCents + channel;
    held[(size_t) k] = true;
    auto& g = glides[(size_t) k];
    g = Glide {};
    g.reference = channel + lastFine;
    g.takePortamento();
    engine->keyTuning[(size_t) k] = (float) ((g.current + notePitch[(size_t) k]) / 100.0);
    engine->trigger (k, (float) velocityLevel (velocity) / 127.0f);
    nextCents = nextPan = 0.0f;
}

void RezuvirInstrument::noteOff (int key)
{
    if (key >= 0 && key < 128)
        held[(size_t) key] = false;
}

void RezuvirInstrument::setPitch (float coarse, float fine)
{
    lastCoarse = coarse;
    lastFine = fine;
    const float s = coarse + fine;
    if (! std::isfinite (s))
        return;
    for (auto& g : glides)
    {
        if (std::isnan (g.reference))
            continue;
        const float bend = s - g.reference;
        if (bend != g.bend)
        {
            g.pendingBend += bend - g.bend;
            g.bend = bend;
        }
    }
}

void RezuvirInstrument::slideTo (int key, float cents, float lengthSamples)
{
    const float channel = channelCents.load (std::memory_order_relaxed);
    const float goal = cents + channel + (float) ((std::clamp (key, 0, 127) - 60) * 100);
    for (int j = 0; j < 128; ++j)
    {
        if (! held[(size_t) j])
            continue;
        auto& g = glides[(size_t) j];
        g.slideTo (goal - (float) ((j - 60) * 100 + notePitch[(size_t) j]), lengthSamples);
    }
}

void RezuvirInstrument::setNextNote (float panIn, float pitchCents, bool)
{
    nextPan = panIn;
    nextCents = pitchCents;
}

void RezuvirInstrument::setParameter (int index, float value)
{
    adopt();
    if (index < 0 || index >= rezuvirParamCount || ! std::isfinite (value))
        return;
    const int j = index % rezuvirPadParams;
    const bool pad = index < rezuvirPadCount * rezuvirPadParams;
    if ((pad && (j == 4 || j == 43)) || index == 704 || index == 706 || index == 719)
        return;
    float x = std::clamp (value, 0.0f, 1.0f);
    if ((pad && (j == 2 || j == 3 || j == 5)) || index == 707 || index == 716)
        x = x >= 0.5f ? 1.0f : 0.0f;
    else if (pad && j >= 35 && j <= 38)
        x = (float) std::lround (28.0f * x);
    engine->params[(size_t) index] = x;
    engine->refreshGains();
}

void RezuvirInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    adopt();
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    if (level.volume != volume || level.pan != pan)
    {
        volume = level.volume;
        pan = level.pan;
        for (int k = 0; k < 128; ++k)
            if (struck[(size_t) k])
                updateKeyGains (k);
    }
    for (int k = 0; k < 128; ++k)
    {
        auto& g = glides[(size_t) k];
        if (! g.moving())
            continue;
        g.advance (numSamples);
        engine->keyTuning[(size_t) k] = (float) ((g.current + notePitch[(size_t) k]) / 100.0);
    }
    for (int offset = 0; offset < numSamples;)
    {
        const int m = std::min (rezuvir::maxBlock, numSamples - offset);
        engine->render (bufferLeft.data(), bufferRight.data(), m);
        for (int i = 0; i < m; ++i)
        {
            left[offset + i] += bufferLeft[(size_t) i];
            right[offset + i] += bufferRight[(size_t) i];
        }
        offset += m;
    }
}
} // namespace kelv
