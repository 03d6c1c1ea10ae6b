#include "instruments/PluckedInstrument.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
constexpr double lowestHz = 32.703195662574814;
constexpr int defaults[PluckedInstrument::numParams] { 128, 64, 1, 0, 1 };

std::int32_t readI32 (const std::vector<std::uint8_t>& b, size_t offset) noexcept
{
    return (std::int32_t) ((std::uint32_t) b[offset] | ((std::uint32_t) b[offset + 1] << 8)
                           | ((std::uint32_t) b[offset + 2] << 16) | ((std::uint32_t) b[offset + 3] << 24));
}
} // namespace

PluckedInstrument::PluckedInstrument()
{
    for (int i = 0; i < numParams; ++i)
        params[(size_t) i].store (defaults[i]);
    for (int i = 0; i < numParams; ++i)
        engineParams[(size_t) i] = defaults[i];
    prepare (44100.0);
}

void PluckedInstrument::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    maxLength = (int) std::ceil (sampleRate / lowestHz) + 8;
    delayBuffer.assign ((size_t) std::ceil (sampleRate / lowestHz) * 128 + 1024, 0.0f);
    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        v = Voice {};
        v.line = delayBuffer.data() + (size_t) i * 2 * (size_t) maxLength;
    }
    for (int i = 0; i < numParams; ++i)
        engineParams[(size_t) i] = params[(size_t) i].load();
}

void PluckedInstrument::syncParameters() noexcept
{
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = params[(size_t) i].load (std::memory_order_relaxed);
        if (i == 0 && p != engineParams[0])
            retune = true;
        engineParams[(size_t) i] = p;
    }
    polyphonyLimit = monoFlag.load (std::memory_order_relaxed) != 0 ? 1 : 0;
}

void PluckedInstrument::configure (const ChannelDef& channel, double)
{
    channelPitchCents.store (channel.samplerSettings.pitch * 100.0f);
    monoFlag.store (channel.maxPolyphony == 1 ? 1 : 0);
    const auto& state = channel.pluginState;
    if (state.size() >= 20)
        for (int i = 0; i < numParams; ++i)
            params[(size_t) i].store (readI32 (state, (size_t) i * 4));
}

void PluckedInstrument::setParameter (int index, float value)
{
    if (index < 0 || index >= numParams || ! std::isfinite (value))
        return;
    const double v = paramMin[index] + (paramMax[index] - paramMin[index]) * std::clamp ((double) value, 0.0, 1.0);
    params[(size_t) index].store ((std::int32_t) std::trunc (std::rint (v)));
}

float PluckedInstrument::getParameter (int index)
{
    if (index < 0 || index >= numParams)
        return -1.0f;
    return (float) (params[(size_t) index].load() - paramMin[index]) / (float) (paramMax[index] - paramMin[index]);
}

void PluckedInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = pan;
    nextFinePitch = pitchCents;
}

bool PluckedInstrument::isSilent()
{
    return activeVoiceCount() == 0;
}

int PluckedInstrument::activeVoiceCount() const noexcept
{
    int n = 0;
    for (auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

float PluckedInstrument::nextNoise() noexcept
{
    seed = 134775813u * seed + 1u;
    return (float) (2.0 * seed / 4294967296.0 - 1.0);
}

int PluckedInstrument::delayLengthFor (double pitchCents) const noexcept
{
    double h = std::nearbyint (pitchCents);
    if (h < -3600.0)
        h = -2500.0 - std::fmod (-100.0 - h, 1200.0);
    else if (h >= 3600.0)
        h = std::fmod (h, 1200.0) + 2400.0;
    const double m = std::exp2 ((h - 1200.0) / 1200.0);
    return (int) std::clamp (std::nearbyint (sampleRate / (m * 523.251130601197)), 1.0, (double) maxLength);
}

float PluckedInstrument::coefficient (const Voice& v) const noexcept
{
    const int k = std::clamp ((int) std::trunc (std::rint (v.decayOffset * 256.0)) + engineParams[0], 0, 256);
    const float g = (float) (std::log (k + 1.0) / 5.54907608489522) * 0.0499f + 0.95f;
    return v.normalize ? 0.5f * std::pow (g, v.inverseRatio) : 0.5f * g;
}

void PluckedInstrument::noteOn (int key, float velocity)
{
    syncParameters();
    const double e = noteVelocityLevel (velocity);
    key = std::clamp (key, 0, 127);
    const double cents = nextFinePitch + channelPitchCents.load() + (key - 60) * 100.0;
    const float pan = (float) std::clamp (nextPan + channelPan, -1.0, 1.0);
    startVoice (key, cents, (float) (e * channelVolume), pan, 0.0f, 0.0f);
    // startVoice leaves the chosen voice's serial as the newest.
    for (int i = 0; i < numVoices; ++i)
        if (voices[(size_t) i].serial == serialCounter)
        {
            noteVolume[(size_t) i] = (float) e;
            notePan[(size_t) i] = nextPan;
        }
    nextPan = nextFinePitch = 0.0f;
}

void PluckedInstrument::startVoice (int key, double pitchCents, float volume, float pan, float decayOffset, float colourOffset) noexcept
{
    if (polyphonyLimit >= 1)
    {
        Voice* quietest = nullptr;
        int held = 0;
        for (auto& v : voices)
            if (v.active && ! v.released)
            {
                ++held;
                if (quietest == nullptr || v.lastWindowPeak < quietest->lastWindowPeak
                    || (v.lastWindowPeak == quietest->lastWindowPeak && v.serial < quietest->serial))
                    quietest = &v;
            }
        if (quietest != nullptr && held >= polyphonyLimit)
            quietest->released = 1;
    }

    Voice* voice = nullptr;
    for (auto& v : voices)
        if (! v.active)
        {
            voice = &v;
            break;
        }
    if (voice == nullptr)
    {
        voice = &voices[0];
        for (auto& v : voices)
            if (v.serial < voice->serial)
                voice = &v;
    }

    float* line = voice->line;
    *voice = Voice {};
    voice->line = line;
    voice->blockCounter = -1;
    voice->lastWindowPeak = 1.0f;
    voice->active = 1;
    voice->key = key;
    voice->serial = ++serialCounter;
    voice->volume = volume;
    voice->pan = pan;
    voice->decayOffset = decayOffset;

    double h = std::nearbyint (pitchCents);
    if (h < -3600.0)
        h = -2500.0 - std::fmod (-100.0 - h, 1200.0);
    else if (h >= 3600.0)
        h = std::fmod (h, 1200.0) + 2400.0;
    const double m = std::exp2 ((h - 1200.0) / 1200.0);
    const int length = delayLengthFor (pitchCents);
    voice->length = length;
    voice->normalize = engineParams[2] >= 1 ? 1 : 0;
    voice->inverseRatio = (float) (1.0 / m);
    voice->stereo = engineParams[4] >= 1 ? 1 : 0;

    const double q = std::clamp (engineParams[1] + (int) std::nearbyint (colourOffset * 128.0), 0, 128) / 128.0;
    const float d = (float) ((1.0 - q) / 2.0);
    float* left = line;
    float* right = line + maxLength;
    for (int i = 0; i < length; ++i)
        left[i] = i < length / 2 ? d : -d;
    if (voice->stereo)
        for (int i = 0; i < length; ++i)
            right[i] = left[i] + (float) q * nextNoise();
    for (int i = 0; i < length; ++i)
        left[i] += (float) q * nextNoise();
    voice->feedback = coefficient (*voice);
}

void PluckedInstrument::noteOff (int key)
{
    if (params[3].load() <= 0)
        return;
    for (auto& v : voices)
        if (v.active && ! v.released && v.key == key)
            v.released = 1;
}

void PluckedInstrument::allNotesOff()
{
    if (params[3].load() <= 0)
        return;
    for (auto& v : voices)
        if (v.active)
            v.released = 1;
}

void PluckedInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    syncParameters();
    const auto [vol, pan] = voiceLevelOfGains (leftGain, rightGain);
    if (vol != channelVolume || pan != channelPan)
    {
        channelVolume = vol;
        channelPan = pan;
        for (int i = 0; i < numVoices; ++i)
        {
            auto& v = voices[(size_t) i];
            if (! v.active)
                continue;
            v.volume = (float) (noteVolume[(size_t) i] * vol);
            v.pan = (float) std::clamp (notePan[(size_t) i] + pan, -1.0, 1.0);
        }
    }
    for (int pos = 0; pos < numSamples; pos += 512)
        renderChunk (left + pos, right + pos, std::min (512, numSamples - pos));
}

void PluckedInstrument::renderChunk (float* out, float* outRight, int n) noexcept
{
    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        if (retune)
            v.feedback = coefficient (v);

        float targetL = 0.0f, targetR = 0.0f;
        if (! v.released)
        {
            const long double theta = ((long double) std::clamp (v.pan, -1.0f, 1.0f) + 1.0L) * 3.14159265358979323846L / 4.0L;
            targetL = (float) (v.volume * std::cos (theta));
            targetR = (float) (v.volume * std::sin (theta));
        }
        if (v.blockCounter < 0)
        {
            v.gainLeft = targetL;
            v.gainRight = targetR;
            v.blockCounter = 0;
        }

        float* lineL = v.line;
        float* lineR = v.line + maxLength;
        float peakL = 0.0f, peakR = 0.0f;
        const bool ramp = targetL != v.gainLeft || targetR != v.gainRight;
        const float k = v.feedback;
        int idx = v.readIndex;
        for (int j = 0; j < n; ++j)
        {
            const float y = lineL[idx];
            lineL[idx] = (v.lastLeft + y) * k;
            v.lastLeft = y;
            float z = y;
            if (v.stereo)
            {
                z = lineR[idx];
                lineR[idx] = (v.lastRight + z) * k;
                v.lastRight = z;
            }
            if (++idx >= v.length)
                idx = 0;
            peakL = std::max (peakL, std::abs (y));
            peakR = std::max (peakR, std::abs (z));
            float gl = v.gainLeft, gr = v.gainRight;
            if (ramp)
            {
                const float t = (float) (j + 1) / (float) n;
                gl += t * (targetL - v.gainLeft);
                gr += t * (targetR - v.gainRight);
            }
            out[j] += y * gl;
            outRight[j] += z * gr;
        }
        v.readIndex = idx;
        v.gainLeft = targetL;
        v.gainRight = targetR;

        if (v.released && targetL == 0.0f && targetR == 0.0f)
        {
            v.active = 0;
            continue;
        }
        v.windowPeak = std::max (v.windowPeak, std::max (peakL, peakR));
        v.blockCounter += n;
        if (v.blockCounter > 256)
        {
            v.blockCounter = 0;
            v.lastWindowPeak = v.windowPeak;
            if (v.windowPeak < 0.004f)
                v.active = 0;
            else
                v.windowPeak = 0.0f;
        }
    }
    retune = false;
}
} // namespace kelv
