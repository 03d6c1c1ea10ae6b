// Render-thread side of the VeroWave engine: the control tick, modulation and sample playback.
#include "instruments/verowave/VeroWaveEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace kelv::dw
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr std::uint64_t fractionMask = 0xffffffffull;

float lfoPhaseIncrement (const LfoSettings& lfo, float controlRate, float tempo) noexcept
{
    const float rate2 = lfo.rate * lfo.rate;
    if (lfo.tempoSync == 0)
        return rate2 * 40.0f * 3.14159265f / controlRate;
    const auto ticksPerSixteenth = (float) ((double) controlRate * 15.0 / (double) (tempo > 0.0f ? tempo : 120.0f));
    const float sixteenths = std::trunc (std::clamp (rate2 * 127.5f + 1.0f, 1.0f, 128.0f));
    return twoPi / (ticksPerSixteenth * sixteenths);
}

/** One envelope step per control tick; returns the squared level. */
float stepEnvelope (std::int32_t& state, float& level, const EnvelopeSettings& e, float controlRate) noexcept
{
    switch (state)
    {
        case 1:
            level += timeLawIncrement (e.attack, controlRate);
            if (level >= 1.0f)
                level = 1.0f, state = 2;
            break;
        case 2:
            level -= timeLawIncrement (e.decay, controlRate);
            if (level <= e.sustain)
                level = e.sustain, state = 3;
            break;
        case 4:
            level -= timeLawIncrement (e.release, controlRate);
            if (level <= 0.0f)
                level = 0.0f, state = 0;
            break;
        default:
            break;
    }
    return level * level;
}

/** The channels of a zone's sample in one storage form; frame j is element j + 256. */
template <typename T>
struct Channel
{
    const T* data = nullptr;
    std::int64_t size = 0;

    float at (std::int64_t frame, float scale) const noexcept
    {
        const auto k = frame + 256;
        return k >= 0 && k < size ? (float) data[k] * scale : 0.0f;
    }
};

template <typename T>
struct Frames
{
    Channel<T> left, right;
    float scale = 1.0f;
    bool stereo = false;

    void read (std::uint64_t position, std::int64_t second, float& l, float& r) const noexcept
    {
        const auto i = (std::int64_t) (position >> 32);
        const float f = (float) (position & fractionMask) * (1.0f / 4294967296.0f);
        const float a = left.at (i, scale);
        l = a + f * (left.at (second, scale) - a);
        if (stereo)
        {
            const float b = right.at (i, scale);
            r = b + f * (right.at (second, scale) - b);
        }
        else
            r = l;
    }
};

/** Reads the tick's frames in the zone's play mode. Returns the frame after which a play-once
    sample ended in this tick (its release starts there), or -1. */
template <typename T>
int playFrames (VoiceRender& r, Voice& v, int mode, const Frames<T>& src, float* outL, float* outR, int n) noexcept
{
    const auto frames = (std::int64_t) r.frameCount;
    const bool released = v.ampState == 4;
    int endedAt = -1;
    if (mode == 0 || mode == 1 || (mode == 3 && released))
    {
        r.loopState = 2;
        const auto end = (std::uint64_t) frames << 32;
        for (int i = 0; i < n; ++i)
        {
            src.read (r.position, (std::int64_t) (r.position >> 32) + 1, outL[i], outR[i]);
            r.position += r.step;
            if (r.position >= end)
            {
                r.position = end;
                v.ended = 1;
                if (endedAt < 0)
                    endedAt = i + 1;
            }
        }
    }
    else if (mode == 2 || mode == 3)
    {
        const auto loopStart = (std::int64_t) r.loopStart, loopEnd = (std::int64_t) r.loopEnd, length = (std::int64_t) r.loopLength;
        for (int i = 0; i < n; ++i)
        {
            const auto index = (std::int64_t) (r.position >> 32);
            src.read (r.position, index == loopEnd - 1 ? loopStart : index + 1, outL[i], outR[i]);
            r.position += r.step;
            const auto moved = (std::int64_t) (r.position >> 32);
            if (moved >= loopEnd)
            {
                const auto wrapped = length >= 1 ? loopStart + (moved - loopStart) % length : loopStart;
                r.position = ((std::uint64_t) wrapped << 32) | (r.position & fractionMask);
                r.loopState = 1;
            }
        }
    }
    else if (mode == 4)
    {
        const auto loopStart = (std::uint64_t) r.loopStart, loopEnd = (std::uint64_t) r.loopEnd;
        for (int i = 0; i < n; ++i)
        {
            src.read (r.position, (std::int64_t) (r.position >> 32) + 1, outL[i], outR[i]);
            if (r.direction == 0)
            {
                const auto next = r.position + r.step;
                if ((next >> 32) >= loopEnd && (r.position >> 32) > loopStart)
                    r.direction = 1;
                else
                    r.position = next;
            }
            else if (r.position < r.step)
                r.direction = 0;
            else
            {
                r.position -= r.step;
                if ((r.position >> 32) <= loopStart)
                    r.direction = 0;
            }
        }
    }
    return endedAt;
}
} // namespace

float LfoState::step (int shape, float phaseIncrement, float fadeIncrement, std::uint32_t& randomState) noexcept
{
    constexpr float pi = 3.14159265f;
    float value = 0.0f;
    switch (shape)
    {
        case 0: value = std::sin (phase); break;
        case 1: value = std::abs (std::sin (phase)); break;
        case 2: value = phase < pi ? (2.0f / pi) * phase - 1.0f : 3.0f - (2.0f / pi) * phase; break;
        case 3: value = phase < pi ? -1.0f : 1.0f; break;
        case 4: value = phase / pi - 1.0f; break;
        case 5: value = 1.0f - phase / pi; break;
        case 6: value = held; break;
        case 7:
            smoothed += (held - smoothed) * std::min (phaseIncrement, 1.0f); // a faster LFO jumps, never overshoots
            value = smoothed;
            break;
        default: break;
    }
    phase += phaseIncrement;
    if (phase >= twoPi)
    {
        phase -= twoPi;
        if (phase >= twoPi || ! (phase >= 0.0f))
            phase = 0.0f;
        randomState = randomState * 214013u + 2531011u;
        held = ((float) ((randomState >> 16) & 0x7fffu) - 16384.0f) / 16384.0f;
    }
    fade = std::min (1.0f, fade + fadeIncrement);
    return value * fade;
}

void LfoState::restart (const LfoSettings& settings) noexcept
{
    fade = 0.0f;
    if (settings.retriggerPhase < 1.0f)
        phase = settings.retriggerPhase * twoPi;
    if (! (phase >= 0.0f && phase < twoPi))
        phase = 0.0f;
}

void Engine::render (float* output, int frames) noexcept
{
    const int tick = fineControl != 0 ? 8 : tickFrames;
    for (int done = 0; done < frames;)
    {
        const int n = std::min (tick, frames - done);
        renderTick (n);
        for (int i = 0; i < n; ++i)
        {
            output[2 * (done + i)] += bus[0][i];
            output[2 * (done + i) + 1] += bus[1][i];
        }
        done += n;
    }
}

void Engine::renderTick (int n) noexcept
{
    const float controlRate = sampleRate / (float) n;
    for (int i = 0; i < 2; ++i)
    {
        const auto& lfo = program.settings.lfos[(size_t) i];
        globalLfoOutput[i] = globalLfos[(size_t) i].step (lfo.shape, lfoPhaseIncrement (lfo, controlRate, tempo),
                                                          timeLawIncrement (lfo.fadeIn, controlRate), *random);
    }
    for (auto& b : bus)
        std::fill_n (b, n, 0.0f);
    for (auto& v : voices)
        renderVoice (v, n, controlRate);
    const auto& s = program.settings;
    if (s.delayOn)
        runDelay (n);
    if (s.chorusOn)
        runChorus (n);
    if (s.reverbOn)
        runReverb (n);
    const auto shape = [&] (float amount, auto curve) {
        const float t = 1.0f - 0.75f * std::clamp (amount, 0.0f, 1.0f);
        const float w = 1.0f / (t * t * t);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                bus[c][i] = t * curve (w * bus[c][i]);
    };
    if (s.driveOn)
        shape (s.drive, [] (float x) { return std::tanh (x); });
    if (s.foldOn)
        shape (s.fold, [] (float x) { return std::sin (x); });
}

void Engine::modulate (Voice& v, const Zone& zone, float controlRate, int frames, float* d, bool& readsFollower) noexcept
{
    auto& r = v.r;
    const auto framesF = (float) frames;
    d[0] = 0.0f;
    d[1] = zone.pitch;
    d[2] = squareLawVolume != 0 ? zone.zoneGain : 1.0f;
    d[3] = std::clamp (zone.zonePan + 0.5f * v.pan, 0.0f, 1.0f);
    d[4] = (float) zone.sampleStart / framesF;
    d[5] = (float) zone.loopStart / framesF;
    d[6] = (float) zone.loopEnd / framesF;
    for (int f = 0; f < 2; ++f)
    {
        d[7 + 3 * f] = zone.filters[(size_t) f].cutoff;
        d[8 + 3 * f] = zone.filters[(size_t) f].resonance;
        d[9 + 3 * f] = zone.filters[(size_t) f].clip;
    }
    d[13] = zone.ampAttack;
    d[14] = zone.ampDecay;
    d[15] = zone.ampSustain;
    d[16] = zone.ampRelease;
    for (int e = 0; e < 4; ++e)
    {
        d[17 + 2 * e] = zone.effectParams[(size_t) e][0];
        d[18 + 2 * e] = zone.effectParams[(size_t) e][1];
    }
    d[25] = zone.delaySend;
    d[26] = zone.chorusSend;
    d[27] = zone.reverbSend;
    d[28] = zone.dryLevel;
    d[29] = d[30] = d[31] = 0.0f;
    for (int k = 0; k < 16; ++k)
        d[32 + k] = zone.modSlots[(size_t) k].amount;

    float source[20] {};
    source[1] = (float) v.key / 127.0f;
    source[2] = v.gain;
    source[5] = globalLfoOutput[0];
    source[6] = globalLfoOutput[1];
    for (int e = 0; e < 2; ++e)
        source[9 + e] = stepEnvelope (r.envState[e], r.envLevel[e], zone.modEnvelopes[(size_t) e], controlRate);
    for (int l = 0; l < 2; ++l)
    {
        const auto& lfo = zone.lfos[(size_t) l];
        source[11 + l] = v.lfos[(size_t) l].step (lfo.shape, lfoPhaseIncrement (lfo, controlRate, tempo), timeLawIncrement (lfo.fadeIn, controlRate), *random);
    }
    source[13] = r.levelFollower;
    source[14] = (float) (r.position >> 32) / framesF;
    source[15] = r.randomValue;
    for (int m = 0; m < 4; ++m)
        source[16 + m] = program.settings.macros[(size_t) m];

    readsFollower = false;
    const auto apply = [&] (int k, bool secondPass) {
        const auto& slot = zone.modSlots[(size_t) k];
        const float a = d[32 + k];
        const float m = (2.0f * (a - 0.5f)) * (2.0f * (a - 0.5f)) * (2.0f * (a - 0.5f));
        const float s = slot.source < 20 ? source[slot.source] : 0.0f;
        readsFollower = readsFollower || slot.source == 13;
        float& value = d[slot.destination];
        if (secondPass && slot.source == 2 && slot.destination == 2)
        {
            value = squareLawVolume != 0 ? value + m * s : value * m * s;
            if (clampVelocityVolume != 0)
                value = std::clamp (value, 0.0f, 1.0f);
        }
        else
            value = std::clamp (value + m * s, 0.0f, 1.0f);
    };
    for (int k = 15; k >= 0; --k)
    {
        const int dest = zone.modSlots[(size_t) k].destination;
        if (dest >= 32 && dest < 32 + k)
            apply (k, false);
    }
    for (int k = 0; k < 16; ++k)
    {
        const int dest = zone.modSlots[(size_t) k].destination;
        if (dest <= 31 || (dest >= 32 + k && dest <= 47))
            apply (k, true);
    }
}

int Engine::playSample (Voice& v, const Zone& zone, const ZoneSamples* sample, int channels, int n) noexcept
{
    const int mode = zone.playMode;
    const bool stereo = channels == 2;
    if (sample == nullptr)
    {
        // No sample loaded: the voice moves through the recorded frames in silence.
        static const std::int16_t none = 0;
        Frames<std::int16_t> silent;
        silent.left = silent.right = { &none, 0 };
        return playFrames (v.r, v, mode, silent, scratchLeft, scratchRight, n);
    }
    if (sample->bitsPerSample == 32)
    {
        Frames<float> src;
        if (! sample->floatChannels.empty())
            src.left = { sample->floatChannels[0].data(), (std::int64_t) sample->floatChannels[0].size() };
        if (sample->floatChannels.size() > 1)
            src.right = { sample->floatChannels[1].data(), (std::int64_t) sample->floatChannels[1].size() };
        src.stereo = stereo;
        return playFrames (v.r, v, mode, src, scratchLeft, scratchRight, n);
    }
    Frames<std::int16_t> src;
    if (! sample->int16Channels.empty())
        src.left = { sample->int16Channels[0].data(), (std::int64_t) sample->int16Channels[0].size() };
    if (sample->int16Channels.size() > 1)
        src.right = { sample->int16Channels[1].data(), (std::int64_t) sample->int16Channels[1].size() };
    src.scale = 1.0f / 32767.0f;
    src.stereo = stereo;
    return playFrames (v.r, v, mode, src, scratchLeft, scratchRight, n);
}

void Engine::renderVoice (Voice& v, int n, float controlRate) noexcept
{
    if (v.ampState <= 0 && v.starting != 1)
        return;
    const auto freeVoice = [&v] { v.ampState = 0, v.starting = 0; };
    if (v.zoneIndex < 0 || v.zoneIndex >= (int) program.zones.size())
        return freeVoice();
    const auto& zone = program.zones[(size_t) v.zoneIndex];
    const ZoneSamples* sample = (size_t) v.zoneIndex < zoneSamples.size() ? zoneSamples[(size_t) v.zoneIndex].get() : nullptr;
    std::int64_t frames64 = zone.frameCount;
    int channels = zone.channelCount;
    if (sample != nullptr && sample->channelCount > 0)
        frames64 = sample->frameCount, channels = sample->channelCount;
    else
        sample = nullptr;
    if (frames64 <= 0 || channels <= 0)
        return freeVoice();
    // Positions are 32.32 fixed point: the frame count stays well inside 32 bits.
    const int frames = (int) std::min<std::int64_t> (frames64, INT_MAX / 2);
    auto& r = v.r;
    const auto& settings = program.settings;

    if (v.starting == 1)
    {
        r.position = 0;
        r.levelFollower = 0.0f;
        for (int e = 0; e < 2; ++e)
            r.envState[e] = 1, r.envLevel[e] = 0.0f;
        for (int l = 0; l < 2; ++l)
            v.lfos[(size_t) l].restart (zone.lfos[(size_t) l]);
        v.ampState = 1;
        r.ampLevel = 0.0f;
        r.randomValue = draw() / 32768.0f;
        const bool glides = settings.glideTime > 0.0f && (! settings.glideLegatoOnly || v.legato != 0);
        r.glideKey = (float) (glides ? v.previousKey : v.key);
    }
    if ((std::int64_t) (r.position >> 32) >= frames)
        r.position = ((std::uint64_t) frames << 32) | (r.position & fractionMask);

    float d[48];
    bool readsFollower = false;
    modulate (v, zone, controlRate, frames, d, readsFollower);

    bool moved[3] {};
    for (const auto& slot : zone.modSlots)
        if (slot.destination >= 4 && slot.destination <= 6)
            moved[slot.destination - 4] = true;
    const auto pointOf = [frames] (float x) { return (std::int64_t) std::trunc ((double) frames * (double) x); };
    const std::int64_t start = moved[0] ? pointOf (d[4]) : zone.sampleStart;
    const std::int64_t a = std::clamp<std::int64_t> (moved[1] ? pointOf (d[5]) : zone.loopStart, 0, INT_MAX / 2);
    const std::int64_t b = std::clamp<std::int64_t> (moved[2] ? pointOf (d[6]) : zone.loopEnd, 0, INT_MAX / 2);
    r.loopStart = (std::int32_t) std::min (a, b);
    r.loopEnd = (std::int32_t) std::max (a, b);
    r.loopLength = (std::int32_t) std::abs (a - b);
    r.frameCount = frames;

    // Glide: linear in keys over the glide time, whatever the interval.
    const float g = settings.glideTime;
    const float k = g > 0.0f ? 1.0f / (controlRate * 0.001f + 10.0f * g * g * g * g * controlRate) : 1.0f;
    const auto target = (float) v.key;
    float glideStep = k * (float) std::abs (v.key - v.previousKey);
    if (glideStep <= 0.0f || g <= 0.0f)
        glideStep = std::max (glideStep, k * std::abs (target - r.glideKey));
    r.glideKey = r.glideKey < target ? std::min (target, r.glideKey + glideStep) : std::max (target, r.glideKey - glideStep);

    const float cents = (float) zone.fineTune + 100.0f * (float) zone.coarseTune + (r.glideKey - (float) zone.root) * (float) zone.keyTracking
                        + (2400.0f * d[1] - 1200.0f) + v.pitchCents;
    const double zoneRate = std::isfinite (zone.sampleRate) && zone.sampleRate > 0.0f ? (double) zone.sampleRate : 44100.0;
    double ratio = std::exp2 ((double) cents / 1200.0) * zoneRate / (double) sampleRate;
    if (! std::isfinite (ratio) || ratio < 0.0)
        ratio = ratio > 0.0 ? 32768.0 : 0.0;
    r.stepRatio = std::min (ratio, 32768.0);
    r.step = (std::uint64_t) (r.stepRatio * 4294967296.0);

    // Output gains from the volume and pan destinations.
    const float volume = (squareLawVolume != 0 ? d[2] : d[2] * zone.zoneGain) * settings.masterGain * (100.0f / 127.0f);
    const float q = d[3];
    float targetLeft = volume * std::sqrt ((1.0f - q) * 0.5f), targetRight = volume * std::sqrt (q * 0.5f);
    if (squareLawVolume != 0)
        targetLeft *= 2.0f * volume, targetRight *= 2.0f * volume;

    if (v.starting == 1)
    {
        r.cutoff1 = d[7];
        r.cutoff2 = d[10];
        std::memset (r.biquad, 0, sizeof (r.biquad));
        r.filterLimiter = 1.0f;
        r.gainLeft = targetLeft;
        r.gainRight = targetRight;
        r.ringMix = d[18];
        r.decimatorMix = d[20];
        r.crusherMix = d[22];
        r.phaserPosition = d[23];
        r.phaserMix = d[24];
        r.ringPhase = r.holdCounter = r.heldLeft = r.heldRight = 0.0f;
        std::memset (r.phaserStages, 0, sizeof (r.phaserStages));
        r.phaserFeedback[0] = r.phaserFeedback[1] = 0.0f;
        r.phaserLimiter = 1.0f;

        std::int64_t first = std::clamp<std::int64_t> (start, 0, frames);
        if (zone.sliceByKey && zone.sliceCount >= 1 && v.key >= zone.root)
            first = (std::int64_t) std::trunc ((double) ((v.key - zone.root) % zone.sliceCount) * ((double) frames / (double) zone.sliceCount));
        r.position = (std::uint64_t) first << 32;
        r.direction = 0;
        r.loopState = 0;
        v.starting = 0;
    }

    std::fill_n (scratchLeft, n, 0.0f);
    std::fill_n (scratchRight, n, 0.0f);
    const int endedAt = zone.sampleOff == 0 ? playSample (v, zone, sample, channels, n) : -1;

    if (readsFollower)
    {
        float f = r.levelFollower;
        for (int i = 0; i < n; ++i)
            f = smoothing * std::max ({ f, std::abs (scratchLeft[i]), std::abs (scratchRight[i]) });
        r.levelFollower = f;
    }

    runFilters (v, zone, d, controlRate, n);
    runEffects (v, zone, d, n);

    // Amplitude envelope and output gains, per frame.
    const float attack = timeLawIncrement (d[13], sampleRate), decay = timeLawIncrement (d[14], sampleRate);
    const float release = timeLawIncrement (v.ended != 0 ? 0.25f : d[16], sampleRate);
    const float sustain = d[15];
    for (int i = 0; i < n; ++i)
    {
        // A play-once sample releases itself from the frame after its last one.
        if (i == endedAt && v.ampState > 0)
            v.ampState = 4;
        switch (v.ampState)
        {
            case 1:
                r.ampLevel += attack;
                if (r.ampLevel >= 1.0f)
                    r.ampLevel = 1.0f, v.ampState = 2;
                break;
            case 2:
                r.ampLevel -= decay;
                if (r.ampLevel <= sustain)
                    r.ampLevel = sustain, v.ampState = 3;
                break;
            case 4:
                r.ampLevel -= release;
                if (r.ampLevel <= 0.0f)
                    r.ampLevel = 0.0f, v.ampState = 0;
                break;
            default:
                break;
        }
        const float env = r.ampLevel * r.ampLevel;
        scratchLeft[i] *= env * r.gainLeft;
        scratchRight[i] *= env * r.gainRight;
        r.gainLeft = targetLeft + smoothing * (r.gainLeft - targetLeft) + 1.0e-14f;
        r.gainRight = targetRight + smoothing * (r.gainRight - targetRight) + 1.0e-14f;
    }
    if (endedAt == n && v.ampState > 0)
        v.ampState = 4;

    // Sends and the main bus.
    const auto send = [&] (float* toLeft, float* toRight, float level) {
        for (int i = 0; i < n; ++i)
        {
            toLeft[i] += level * scratchLeft[i];
            toRight[i] += level * scratchRight[i];
        }
    };
    if (settings.delayOn && d[25] > 0.0f)
        send (bus[2], bus[3], d[25] * d[25]);
    if (settings.chorusOn && d[26] > 0.0f)
        send (bus[4], bus[5], d[26] * d[26]);
    if (settings.reverbOn && d[27] > 0.0f)
        send (bus[6], bus[7], d[27] * d[27]);
    send (bus[0], bus[1], d[28] >= 1.0f ? 1.0f : d[28] * d[28]);
}
} // namespace kelv::dw
