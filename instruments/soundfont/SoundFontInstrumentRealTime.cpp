// Notes, controllers and rendering of the SoundFont instrument: runs on the channel's render
// thread and allocates nothing.
#include "instruments/soundfont/SoundFontInstrument.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::sf
{
struct BlockValues
{
    double dt = 0.0;
    int mode = 1;
    double bendCents = 0.0;
    float volumeGain = 1.0f;
    float reverbMultiplier = 1.0f, chorusMultiplier = 1.0f;
    bool vibratoOverride = false;
    float vibratoDepth = 0.0f;
    bool cutoffOverride = false;
    float cutoffDepth = 0.0f;
    float modulation = 0.0f; // vibrato cents per unit of the vibrato LFO from wheel and pressure
    float controllerLeft = 1.0f, controllerRight = 1.0f;
    bool sendActivity = false;
};

namespace
{
constexpr float silentDb = 100.0f;

float attenuationOfLevel (float level) { return level <= 0.00001f ? silentDb : -20.0f * std::log10 (level); }

/** Stage seconds of a hold or decay that scales with the key. */
float keyScaledTime (float value, float perKey, int key)
{
    if (perKey == 0.0f)
        return value;
    const float cents = value + perKey * (float) (60 - key);
    return cents < -11950.0f ? 0.0f : std::exp2 (cents / 1200.0f);
}

/** Moves on to the next stage once a stage of fixed length is over; false while it lasts. */
template <typename EnvelopeRecord>
bool stageOver (EnvelopeRecord& e, float length, std::uint8_t next)
{
    if (e.elapsed < length)
        return false;
    e.elapsed -= length;
    e.stage = next;
    return true;
}

void advanceVolume (VolumeEnvelope& e, double dt)
{
    e.elapsed += dt;
    for (;;)
    {
        switch (e.stage)
        {
            case 0:
                if (! stageOver (e, e.delay, 1))
                    return;
                continue;
            case 1:
                if (e.attack > 0.0f && e.elapsed < e.attack)
                {
                    const double g = e.elapsed / e.attack;
                    e.level = e.emu ? (float) std::pow (10.0, -96.0 * (1.0 - g) / 20.0) : (float) g;
                    return;
                }
                e.elapsed -= e.attack;
                e.stage = 2;
                e.attenuation = 0.0f;
                e.level = 1.0f;
                continue;
            case 2:
                if (! stageOver (e, e.hold, 3))
                    return;
                continue;
            case 3:
                e.attenuation = e.decay > 0.0f ? (float) (e.elapsed * 100.0 / e.decay) : silentDb;
                if (e.attenuation >= e.sustain)
                {
                    e.attenuation = e.sustain;
                    e.stage = e.sustain >= silentDb ? 6 : 4;
                }
                return;
            case 5:
                e.attenuation += (float) (dt * 100.0 / e.release);
                if (e.attenuation >= silentDb)
                    e.stage = 6;
                return;
            default: return;
        }
    }
}

void advanceModulation (ModulationEnvelope& e, double dt)
{
    e.elapsed += dt;
    for (;;)
    {
        switch (e.stage)
        {
            case 0:
                if (! stageOver (e, e.delay, 1))
                    return;
                continue;
            case 1:
                if (e.attack > 0.0f && e.elapsed < e.attack)
                {
                    e.value = (float) (e.elapsed / e.attack);
                    return;
                }
                e.elapsed -= e.attack;
                e.stage = 2;
                e.value = 1.0f;
                continue;
            case 2:
                if (! stageOver (e, e.hold, 3))
                    return;
                continue;
            case 3:
                if (e.decay > 0.0f)
                {
                    e.value = (float) (1.0 - e.elapsed / e.decay);
                    if (e.value > e.sustain)
                        return;
                }
                e.value = e.sustain;
                e.stage = 4;
                return;
            case 5:
                e.value -= (float) (dt / e.release);
                if (e.value <= 0.0f)
                {
                    e.value = 0.0f;
                    e.stage = 6;
                }
                return;
            default: return;
        }
    }
}

float lfoValue (const VoiceLfo& l)
{
    if (l.elapsed < l.delay)
        return 0.0f;
    const auto u = (float) l.phase;
    return u < 0.25f ? 4.0f * u : (u < 0.75f ? 2.0f - 4.0f * u : 4.0f * u - 4.0f);
}

void advanceLfo (VoiceLfo& l, double dt)
{
    l.elapsed += dt;
    if (l.elapsed > l.delay)
    {
        const double p = l.phase + dt * l.frequency;
        l.phase = p - std::floor (p);
    }
}

/** Start of the release from the stage a voice is in. */
void enterRelease (VolumeEnvelope& e)
{
    if (e.stage == 0)
        e.attenuation = silentDb;
    else if (e.stage == 1)
        e.attenuation = attenuationOfLevel (e.level);
    e.stage = 5;
    e.elapsed = 0.0;
}
} // namespace

int SoundFontInstrument::activeVoices() const noexcept
{
    int n = 0;
    for (const auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

float SoundFontInstrument::param (int row) const noexcept
{
    if ((overrideMask >> row) & 1u)
    {
        const float u = overrideValues[(size_t) row];
        return denormaliseParam (row, std::isfinite (u) ? u : 0.0f);
    }
    return params[(size_t) row];
}

void SoundFontInstrument::takeParameters() noexcept
{
    if ((middleSlot.load (std::memory_order_acquire) & 4) != 0)
    {
        const int previous = middleSlot.exchange (readSlot, std::memory_order_acq_rel);
        readSlot = previous & 3;
        params = exchange[(size_t) readSlot];
    }
    const auto mask = pendingMask.exchange (0, std::memory_order_acquire);
    for (int i = 0; i < numParams; ++i)
        if ((mask >> i) & 1u)
        {
            overrideValues[(size_t) i] = pendingValues[(size_t) i].load (std::memory_order_relaxed);
            overrideMask |= (std::uint64_t) 1 << i;
        }
}

void SoundFontInstrument::checkFont() noexcept
{
    const Font* font = handle != nullptr ? handle->live.load (std::memory_order_acquire) : nullptr;
    if (font == currentFont)
        return;
    for (auto& v : voices)
        v.active = false;
    currentFont = font;
    keySwitch = font != nullptr ? font->keySwitchDefault : -1;
    roundRobin.fill (0);
}

int SoundFontInstrument::choosePreset() const noexcept
{
    if (currentFont == nullptr || currentFont->presets.empty())
        return -1;
    const int bank = midi.bank >= 0 ? midi.bank : (int) param (0);
    const int program = midi.program >= 0 ? midi.program : (int) param (1);
    const auto& presets = currentFont->presets;
    const auto find = [&] (auto&& test) -> int
    {
        for (size_t i = 0; i < presets.size(); ++i)
            if (test (presets[i]))
                return (int) i;
        return -1;
    };
    int found = find ([&] (const Preset& p) { return p.bank == bank && p.program == program; });
    if (found < 0)
        found = bank == 128 ? find ([] (const Preset& p) { return p.bank == 128; })
                            : find ([&] (const Preset& p) { return p.bank == 0 && p.program == program; });
    return found < 0 ? 0 : found;
}

float SoundFontInstrument::drawRandom() noexcept
{
    auto x = randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState = x;
    return (float) ((double) (x >> 8) / 16777216.0);
}

bool SoundFontInstrument::zonePasses (const Zone& z, int zoneIndex, float r, bool) noexcept
{
    if (! z.fromSfz)
        return true;
    if (z.swLast >= 0 && z.swLast != keySwitch)
        return false;
    if (r < z.loRand || (r >= z.hiRand && z.hiRand < 1.0f))
        return false;
    if (z.seqLength >= 2)
    {
        const int n = roundRobin[(size_t) (zoneIndex & 4095)]++;
        if (n % z.seqLength != z.seqPosition - 1)
            return false;
    }
    return true;
}

int SoundFontInstrument::takeVoice() const noexcept
{
    for (int i = 0; i < maxVoices; ++i)
        if (! voices[(size_t) i].active)
            return i;
    int best = 0;
    for (int i = 1; i < maxVoices; ++i)
    {
        const auto& v = voices[(size_t) i];
        const auto& b = voices[(size_t) best];
        if ((v.choked && ! b.choked) || (v.choked == b.choked && v.stamp < b.stamp))
            best = i;
    }
    return best;
}

void SoundFontInstrument::releaseVoice (FontVoice& v) noexcept
{
    v.released = true;
    if (v.volEnv.stage != 5 && v.volEnv.stage != 6)
        enterRelease (v.volEnv);
    if (v.modEnv.stage != 5 && v.modEnv.stage != 6)
    {
        v.modEnv.stage = 5;
        v.modEnv.elapsed = 0.0;
    }
    if (v.loopUntilRelease)
        v.looping = false;
}

void SoundFontInstrument::chokeVoice (FontVoice& v, float fade) noexcept
{
    v.choked = v.released = true;
    if (v.volEnv.stage != 6)
    {
        if (v.volEnv.stage != 5)
            enterRelease (v.volEnv);
        v.volEnv.release = std::min (v.volEnv.release, fade);
    }
    if (v.modEnv.stage != 5 && v.modEnv.stage != 6)
    {
        v.modEnv.stage = 5;
        v.modEnv.elapsed = 0.0;
    }
}

void SoundFontInstrument::releaseEveryVoice() noexcept
{
    for (auto& v : voices)
        if (v.active)
        {
            v.sustainHeld = false;
            if (! v.released)
                releaseVoice (v);
        }
    midi.pedal = false;
    eventCount = 0;
}

void SoundFontInstrument::startVoice (FontVoice& v, const Zone& z, int preset, int key, int k, int vel, float pan, float pitch,
                                      bool drums) noexcept
{
    if (z.fromSfz && z.group != 0)
        for (auto& other : voices)
            if (other.active && ! other.choked && other.zone != nullptr && other.zone->fromSfz && other.zone->offBy == z.group)
            {
                if (other.zone->offFast)
                    chokeVoice (other, 0.006f);
                else if (! other.released)
                    releaseVoice (other);
            }

    v = FontVoice {};
    v.active = true;
    v.zone = &z;
    v.key = key;
    v.velocity = vel;
    v.preset = preset;
    v.stamp = ++startCounter;
    v.ignoreNoteOff = drums || z.oneShot;
    v.position = z.start;
    const bool useLoops = param (27) >= 0.5f;
    v.looping = z.loopMode != 0 && useLoops;
    v.loopUntilRelease = z.loopMode == 2 && useLoops;
    v.pitch = (float) z.tune + 100.0f * (float) z.transpose + (float) z.keyTrack * (float) (k - z.rootKey) + pitch;
    v.fineAtStart = finePitch;

    auto& e = v.volEnv;
    e.delay = z.volEnv.delay;
    e.attack = param (10) > 0.0f ? (float) timeOfParam (param (10)) : z.volEnv.attack;
    e.hold = keyScaledTime (z.volEnv.hold, z.volEnv.keyToHold, k);
    e.decay = param (11) > 0.0f ? (float) timeOfParam (param (11)) : keyScaledTime (z.volEnv.decay, z.volEnv.keyToDecay, k);
    const float level = param (12) > 0.0f ? param (12) : z.volEnv.sustain;
    e.release = std::max (0.002f, param (13) > 0.0f ? (float) timeOfParam (param (13)) : z.volEnv.release);
    e.sustain = level <= 0.00001f ? silentDb : std::clamp (-20.0f * std::log10 (level), 0.0f, silentDb);
    e.emu = param (24) >= 0.5f;
    e.stage = 0;
    e.elapsed = 0.0;
    e.attenuation = silentDb;
    advanceVolume (e, 0.0);

    auto& m = v.modEnv;
    m.delay = z.modEnv.delay;
    m.attack = z.modEnv.attack;
    m.hold = keyScaledTime (z.modEnv.hold, z.modEnv.keyToHold, k);
    m.decay = keyScaledTime (z.modEnv.decay, z.modEnv.keyToDecay, k);
    m.sustain = std::clamp (z.modEnv.sustain, 0.0f, 1.0f);
    m.release = std::max (0.002f, z.modEnv.release);
    m.stage = 0;
    m.elapsed = 0.0;
    m.value = 0.0f;
    advanceModulation (m, 0.0);

    v.modLfo.delay = z.modLfoDelay;
    v.modLfo.frequency = 8.176f * std::exp2 ((float) z.modLfoFreq / 1200.0f);
    v.vibLfo.delay = param (14) > 0.0f ? (float) timeOfParam (param (14)) : z.vibLfoDelay;
    v.vibLfo.frequency = param (16) > 0.0f ? 0.1f * std::pow (200.0f, param (16)) : 8.176f * std::exp2 ((float) z.vibLfoFreq / 1200.0f);

    const float vn = (float) vel / 127.0f;
    const int curve = (int) param (29);
    float g;
    if (z.fromSfz && curve == 0)
        g = z.ampVelTrack * vn * vn + (1.0f - z.ampVelTrack);
    else
    {
        const float w = std::min (vn, 1.0f);
        g = curve == 0 ? w * w : curve == 1 ? w : curve == 2 ? std::sqrt (w) : curve == 3 ? w * w * w : 1.0f;
    }
    v.gain = std::pow (10.0f, -0.04f * z.attenuation / 20.0f) * g;

    const float zp = 2.0f * z.pan + pan;
    const float angle = zp < -1.0f ? 0.0f : (std::min (zp, 1.0f) + 1.0f) * (float) M_PI / 4.0f;
    v.panLeft = std::cos (angle) * (float) M_SQRT2;
    v.panRight = std::sin (angle) * (float) M_SQRT2;
    v.reverbSend = z.reverbSend;
    v.chorusSend = z.chorusSend;

    v.cutoff = param (17) > 0.0f ? std::round (12000.0f * param (17) + 1500.0f) : (float) z.filterCutoff;
    if (param (23) >= 0.5f)
        v.cutoff -= (1.0f - vn) * 2400.0f;
    const float resonance = param (19) > 0.0f ? 24.0f * param (19) : (float) z.filterQ / 10.0f;
    v.q = std::pow (10.0f, resonance / 20.0f) * 0.7071f;
    v.filterOn = ! (resonance <= 0.0f && v.cutoff >= 13450.0f && z.modEnvToCutoff == 0 && z.modLfoToCutoff == 0 && param (18) <= 0.0f);
    v.lastGain = 0.0f;
}

void SoundFontInstrument::handleNoteOn (const FontNoteEvent& e) noexcept
{
    const int preset = choosePreset();
    if (preset < 0)
        return;
    const auto& p = currentFont->presets[(size_t) preset];
    const int k = std::clamp (e.key + (int) param (30), 0, 127);
    const int vel = std::clamp ((int) std::round (e.velocity * 127.0f), 1, 127);
    const int mode = (int) param (22);
    const bool drums = mode == 2 || (mode == 0 && p.bank == 128);
    lastVelocity[(size_t) std::clamp (e.key, 0, 127)] = (std::uint8_t) vel;
    if (currentFont->keySwitchLo >= 0 && k >= currentFont->keySwitchLo && k <= currentFont->keySwitchHi)
        keySwitch = k;
    const float r = drawRandom();

    const auto holds = [&] (const Zone& z) { return k >= z.loKey && k <= z.hiKey && vel >= z.loVel && vel <= z.hiVel; };
    for (const auto& z : p.zones)
        if (holds (z) && z.exclusiveClass != 0)
            for (auto& v : voices)
                if (v.active && v.preset == preset && ! v.choked && v.zone->exclusiveClass == z.exclusiveClass)
                    chokeVoice (v, 0.004f);

    for (auto& v : voices)
        if (v.active && v.key == e.key && v.sustainHeld)
        {
            v.sustainHeld = false;
            if (! v.released)
                releaseVoice (v);
        }

    const int channelLimit = channelVoiceLimit.load (std::memory_order_relaxed);
    const int limit = std::min ((int) std::round (param (26)), channelLimit >= 1 ? channelLimit : maxVoices);
    for (size_t zi = 0; zi < p.zones.size(); ++zi)
    {
        const auto& z = p.zones[zi];
        if (! holds (z) || (z.fromSfz && z.releaseTrigger))
            continue;
        if (! zonePasses (z, (int) zi, r, true))
            continue;
        int count = 0;
        for (const auto& v : voices)
            count += (v.active && ! v.choked) ? 1 : 0;
        while (count >= limit)
        {
            FontVoice* oldest = nullptr;
            for (auto& v : voices)
                if (v.active && ! v.choked && (oldest == nullptr || v.stamp < oldest->stamp))
                    oldest = &v;
            if (oldest == nullptr)
                break;
            chokeVoice (*oldest, 0.005f);
            --count;
        }
        startVoice (voices[(size_t) takeVoice()], z, preset, e.key, k, vel, e.pan, e.pitch, drums);
    }
}

void SoundFontInstrument::handleNoteOff (const FontNoteEvent& e) noexcept
{
    for (auto& v : voices)
        if (v.active && v.key == e.key && ! v.released && ! (v.ignoreNoteOff && ! v.looping))
        {
            if (midi.pedal)
                v.sustainHeld = true;
            else
                releaseVoice (v);
        }

    const int preset = choosePreset();
    if (preset < 0)
        return;
    const auto& p = currentFont->presets[(size_t) preset];
    const int k = std::clamp (e.key + (int) param (30), 0, 127);
    const int vel = std::max<int> (1, lastVelocity[(size_t) std::clamp (e.key, 0, 127)]);
    const float r = drawRandom();
    for (size_t zi = 0; zi < p.zones.size(); ++zi)
    {
        const auto& z = p.zones[zi];
        if (! z.releaseTrigger || k < z.loKey || k > z.hiKey || vel < z.loVel || vel > z.hiVel || ! zonePasses (z, (int) zi, r, true))
            continue;
        auto& v = voices[(size_t) takeVoice()];
        startVoice (v, z, preset, e.key, k, vel, 0.0f, 0.0f, false);
        v.ignoreNoteOff = true;
        v.looping = false;
    }
}

void SoundFontInstrument::noteOn (int key, float velocity)
{
    if (eventCount < maxEvents)
        events[(size_t) eventCount++] = { key, velocity, 1, nextPan, nextPitch };
    nextPan = 0.0f;
    nextPitch = 0.0f;
}

void SoundFontInstrument::noteOff (int key)
{
    if (eventCount < maxEvents)
        events[(size_t) eventCount++] = { key, 0.0f, 0, 0.0f, 0.0f };
}

void SoundFontInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = pan;
    nextPitch = pitchCents;
}

void SoundFontInstrument::setPitch (float coarseCents, float fineCents)
{
    coarsePitch = std::isfinite (coarseCents) ? coarseCents : 0.0f;
    finePitch = std::isfinite (fineCents) ? fineCents : 0.0f;
}

void SoundFontInstrument::allNotesOff() { releaseEveryVoice(); }

void SoundFontInstrument::clearEffects() noexcept
{
    for (auto& side : combs)
        for (auto& c : side)
        {
            std::fill (c.line.begin(), c.line.end(), 0.0f);
            c.index = 0;
            c.damping = 0.0f;
        }
    for (auto& side : allPasses)
        for (auto& a : side)
        {
            std::fill (a.line.begin(), a.line.end(), 0.0f);
            a.index = 0;
        }
    std::fill (chorusLine.begin(), chorusLine.end(), 0.0f);
    chorusWrite = 0;
    chorusPhase = 0.0;
}

void SoundFontInstrument::panic()
{
    for (auto& v : voices)
        v.active = false;
    eventCount = 0;
    midi.pedal = false;
    clearEffects();
}

void SoundFontInstrument::handleController (int number, int value) noexcept
{
    const float e = (float) value / 127.0f;
    switch (number)
    {
        case 0: midi.bankSelect = value; break;
        case 1: midi.modWheel = e; break;
        case 7: midi.volume = e; break;
        case 10: midi.pan = 2.0f * e - 1.0f; break;
        case 11: midi.expression = e; break;
        case 91: midi.reverbSend = e; break;
        case 93: midi.chorusSend = e; break;
        case 6:
            if (midi.rpnZero)
                midi.bendRange = (float) value;
            break;
        case 38:
            if (midi.rpnZero && midi.bendRange >= 0.0f)
                midi.bendRange = std::floor (midi.bendRange) + (float) value / 100.0f;
            break;
        case 100:
        case 101:
            (number == 100 ? midi.rpnLsb : midi.rpnMsb) = value;
            midi.rpnZero = midi.rpnLsb == 0 && midi.rpnMsb == 0;
            break;
        case 64:
            midi.pedal = value > 63;
            if (! midi.pedal)
                for (auto& v : voices)
                    if (v.active && v.sustainHeld)
                    {
                        v.sustainHeld = false;
                        if (! v.released)
                            releaseVoice (v);
                    }
            break;
        case 120:
            for (auto& v : voices)
                v.active = false;
            break;
        case 121:
            midi.expression = 1.0f;
            midi.pan = 0.0f;
            midi.bend = 0.0f;
            midi.modWheel = 0.0f;
            midi.pressure = 0.0f;
            midi.pedal = false;
            midi.bendRange = -1.0f;
            break;
        case 123: case 124: case 125: case 126: case 127: releaseEveryVoice(); break;
        default: break;
    }
}

void SoundFontInstrument::sendMidi (const std::uint8_t* bytes, int length)
{
    if (bytes == nullptr || length < 2)
        return;
    const int status = bytes[0] & 0xF0;
    if (status == 0xB0 && length >= 3 && bytes[1] < 128)
        handleController (bytes[1], bytes[2] & 127);
    else if (status == 0xE0 && length >= 3)
        midi.bend = (float) ((bytes[2] & 127) * 128 + (bytes[1] & 127) - 8192) / 8192.0f;
    else if (status == 0xD0)
        midi.pressure = (float) (bytes[1] & 127) / 127.0f;
    else if (status == 0xC0)
    {
        midi.program = bytes[1] & 127;
        midi.bank = midi.bankSelect;
    }
}

void SoundFontInstrument::slideTo (int key, float cents, float frames)
{
    const int steps = std::max (1, (int) (frames / 32.0f));
    for (auto& v : voices)
        if (v.active && ! v.released)
        {
            v.glideStep = ((float) (key - v.key) * 100.0f + cents - v.glide) / (float) steps;
            v.glideSteps = steps;
        }
}

bool SoundFontInstrument::isSilent()
{
    if (tail > 0)
        return false;
    for (const auto& v : voices)
        if (v.active)
            return false;
    return eventCount == 0;
}

void SoundFontInstrument::beginBlock (int frames)
{
    extraPosition = 0;
    const int n = std::min (frames, extraFrames);
    if (n <= 0)
        return;
    for (auto& buffer : extra)
        std::fill (buffer.begin(), buffer.begin() + n, 0.0f);
}

int SoundFontInstrument::extraOutputTarget (int output) { return output >= 0 && output <= 1 ? targets[(size_t) output] : -1; }

float* SoundFontInstrument::extraOutputBuffer (int output, int side)
{
    if (output < 0 || output > 1)
        return nullptr;
    return extra[(size_t) (2 * output + (side & 1))].data();
}

void SoundFontInstrument::render (float* left, float* right, int frames, float leftGain, float rightGain)
{
    const juce::ScopedNoDenormals noDenormals;
    checkFont();
    takeParameters();
    if (currentFont == nullptr)
    {
        eventCount = 0;
        return;
    }
    for (int i = 0; i < eventCount; ++i)
    {
        if (events[(size_t) i].on != 0)
            handleNoteOn (events[(size_t) i]);
        else
            handleNoteOff (events[(size_t) i]);
    }
    eventCount = 0;
    for (int offset = 0; offset < frames; offset += 32)
        renderBlock (left + offset, right + offset, std::min (32, frames - offset), leftGain, rightGain);
}

void SoundFontInstrument::renderBlock (float* left, float* right, int n, float leftGain, float rightGain) noexcept
{
    BlockValues b;
    b.dt = (double) n / sampleRate;
    b.mode = (int) param (21);
    const float range = midi.bendRange >= 0.0f ? midi.bendRange : param (20);
    b.bendCents = (double) range * midi.bend * 100.0;
    b.volumeGain = std::pow (10.0f, param (28) / 20.0f) * midi.volume * midi.volume * midi.expression * midi.expression;
    b.reverbMultiplier = param (3) >= 0.5f ? (float) sendLevelOfParam (param (2)) : 1.0f;
    b.chorusMultiplier = param (7) >= 0.5f ? (float) sendLevelOfParam (param (6)) : 1.0f;
    b.vibratoOverride = param (15) > 0.0f;
    b.vibratoDepth = (float) vibratoCentsOfParam (param (15));
    b.cutoffOverride = param (18) > 0.0f;
    b.cutoffDepth = 4800.0f * param (18);
    b.modulation = (std::max (param (31), midi.modWheel) + midi.pressure) * 50.0f;
    b.controllerLeft = std::sqrt (std::clamp (1.0f - midi.pan, 0.0f, 1.0f));
    b.controllerRight = std::sqrt (std::clamp (1.0f + midi.pan, 0.0f, 1.0f));
    std::fill (reverbBus.begin(), reverbBus.begin() + n, 0.0f);
    std::fill (chorusBus.begin(), chorusBus.begin() + n, 0.0f);

    for (auto& v : voices)
        if (v.active)
            renderVoice (v, left, right, n, leftGain, rightGain, b);

    targets[0] = (std::int32_t) param (5);
    targets[1] = (std::int32_t) param (9);
    const int room = std::min (n, extraFrames - extraPosition);
    for (int s = 0; s < 2; ++s)
    {
        if (targets[(size_t) s] < 0 || ! b.sendActivity || room <= 0)
            continue;
        const auto& bus = s == 0 ? reverbBus : chorusBus;
        float* outLeft = extra[(size_t) (2 * s)].data() + extraPosition;
        float* outRight = extra[(size_t) (2 * s + 1)].data() + extraPosition;
        for (int i = 0; i < room; ++i)
        {
            outLeft[i] += leftGain * bus[(size_t) i];
            outRight[i] += rightGain * bus[(size_t) i];
        }
    }
    extraPosition += n;

    float peakLevel = 0.0f;
    if (b.sendActivity || tail >= 1)
    {
        std::fill (effectLeft.begin(), effectLeft.begin() + n, 0.0f);
        std::fill (effectRight.begin(), effectRight.begin() + n, 0.0f);
        if (param (4) >= 0.5f)
            runReverb (n);
        if (param (8) >= 0.5f && chorusLine.size() >= 8)
            runChorus (n);
        for (int i = 0; i < n; ++i)
        {
            left[i] += leftGain * effectLeft[(size_t) i];
            right[i] += rightGain * effectRight[(size_t) i];
            peakLevel = std::max (peakLevel, std::abs (effectLeft[(size_t) i]) + std::abs (effectRight[(size_t) i]));
        }
    }
    if (b.sendActivity)
        tail = (int) (4.0f * sampleRate);
    else
        tail = (peakLevel >= 0.000001f && tail - n >= 1) ? tail - n : 0;
}

void SoundFontInstrument::renderVoice (FontVoice& v, float* left, float* right, int n, float leftGain, float rightGain,
                                       BlockValues& b) noexcept
{
    const Zone& z = *v.zone;
    const float m = lfoValue (v.modLfo);
    const float vib = lfoValue (v.vibLfo);
    if (v.glideSteps > 0)
    {
        v.glide += v.glideStep;
        --v.glideSteps;
    }
    const float modValue = v.modEnv.value;
    const float depth = b.vibratoOverride ? b.vibratoDepth : (float) z.vibLfoToPitch;
    const double cents = (double) v.pitch + coarsePitch + (finePitch - v.fineAtStart) + v.glide + b.bendCents
                         + modValue * (float) z.modEnvToPitch + m * (float) z.modLfoToPitch + vib * (depth + b.modulation);
    const double step = std::exp2 (cents / 1200.0) * (double) z.sampleRate / (double) sampleRate;

    if (v.filterOn)
    {
        float fc = v.cutoff + modValue * (b.cutoffOverride ? b.cutoffDepth : (float) z.modEnvToCutoff) + m * (float) z.modLfoToCutoff;
        fc = std::clamp (fc, 1500.0f, 13500.0f);
        const float f = 8.176f * std::exp2 (fc / 1200.0f);
        const float w = 2.0f * (float) M_PI * std::min (f, 0.45f * sampleRate) / sampleRate;
        const float cw = std::cos (w);
        const float a = std::sin (w) / (2.0f * std::max (v.q, 0.3f));
        v.b0 = v.b2 = (1.0f - cw) / 2.0f / (1.0f + a);
        v.b1 = (1.0f - cw) / (1.0f + a);
        v.a1 = -2.0f * cw / (1.0f + a);
        v.a2 = (1.0f - a) / (1.0f + a);
    }
    const float lfoVolume = z.modLfoToVolume != 0 ? std::pow (10.0f, -0.1f * (float) z.modLfoToVolume * m / 20.0f) : 1.0f;

    advanceVolume (v.volEnv, b.dt);
    advanceModulation (v.modEnv, b.dt);
    advanceLfo (v.modLfo, b.dt);
    advanceLfo (v.vibLfo, b.dt);

    const auto& e = v.volEnv;
    float envelopeGain;
    if (e.stage == 0 || e.stage == 6)
        envelopeGain = 0.0f;
    else if (e.stage == 1)
        envelopeGain = e.level;
    else
        envelopeGain = e.attenuation >= silentDb ? 0.0f : std::pow (10.0f, -e.attenuation / 20.0f);

    const float target = lfoVolume * envelopeGain * v.gain * b.volumeGain;
    const float gainStep = (target - v.lastGain) / (float) n;
    float running = v.lastGain;
    v.lastGain = target;

    const float rs = std::min ((v.reverbSend + 0.2f * midi.reverbSend) * b.reverbMultiplier, 1.0f);
    const float cs = std::min ((v.chorusSend + 0.2f * midi.chorusSend) * b.chorusMultiplier, 1.0f);
    if (rs > 0.0f || cs > 0.0f)
        b.sendActivity = true;

    const std::int16_t* pool = currentFont->samples.data();
    const std::int64_t start = z.start, end = z.end, loopStart = z.loopStart, loopEnd = z.loopEnd;
    const std::int64_t loopLength = std::max<std::int64_t> (loopEnd - loopStart, 1);
    const bool looping = v.looping;
    const auto x = [&] (std::int64_t j) -> float
    {
        if (looping && j >= loopEnd)
            j = loopStart + (j - loopStart) % loopLength;
        return (j >= start && j < end) ? (float) pool[j] * (1.0f / 32768.0f) : 0.0f;
    };
    const float* sinc = b.mode >= 2 ? sincTable (b.mode == 3 ? 16 : 8) : nullptr;
    const int taps = b.mode == 3 ? 16 : 8;
    const float left1 = leftGain * b.controllerLeft * v.panLeft;
    const float right1 = rightGain * b.controllerRight * v.panRight;

    for (int i = 0; i < n; ++i)
    {
        if (! looping && v.position >= (double) (end - 1))
        {
            v.active = false;
            return;
        }
        const auto whole = (std::int64_t) v.position;
        const float f = (float) (v.position - (double) whole);
        float s;
        if (b.mode <= 0)
        {
            const float x0 = x (whole);
            s = x0 + f * (x (whole + 1) - x0);
        }
        else if (b.mode == 1)
        {
            const float xm = x (whole - 1), x0 = x (whole), x1 = x (whole + 1), x2 = x (whole + 2);
            s = x0 + f * ((x1 - xm) * 0.5f + f * (xm - 2.5f * x0 + 2.0f * x1 - 0.5f * x2 + f * (1.5f * (x0 - x1) + 0.5f * (x2 - xm))));
        }
        else
        {
            const int phase = std::min ((int) (f * 512.0f + 0.5f), 512);
            const float* row = sinc + phase * taps;
            const std::int64_t first = whole - taps / 2 + 1;
            s = 0.0f;
            for (int t = 0; t < taps; ++t)
                s += row[t] * x (first + t);
        }
        if (v.filterOn)
        {
            const float y = v.b0 * s + v.z1;
            v.z1 = v.b1 * s - v.a1 * y + v.z2;
            v.z2 = v.b2 * s - v.a2 * y;
            s = y;
        }
        running += gainStep;
        const float o = s * running;
        left[i] += left1 * o;
        right[i] += right1 * o;
        reverbBus[(size_t) i] += rs * o;
        chorusBus[(size_t) i] += cs * o;
        v.position += step;
        if (looping && v.position >= (double) loopEnd)
            v.position -= (double) (loopEnd - loopStart);
    }
    if (v.volEnv.stage == 6)
        v.active = false;
}

void SoundFontInstrument::runReverb (int n) noexcept
{
    for (int side = 0; side < 2; ++side)
    {
        float* out = side == 0 ? effectLeft.data() : effectRight.data();
        auto& sideCombs = combs[(size_t) side];
        auto& sidePasses = allPasses[(size_t) side];
        for (int i = 0; i < n; ++i)
        {
            const float input = reverbBus[(size_t) i] * 0.015f;
            float sum = 0.0f;
            for (auto& c : sideCombs)
            {
                const float y = c.line[c.index];
                c.damping = 0.25f * c.damping + 0.75f * y;
                c.line[c.index] = input + 0.84f * c.damping;
                if (++c.index >= c.line.size())
                    c.index = 0;
                sum += y;
            }
            for (auto& a : sidePasses)
            {
                const float y = a.line[a.index];
                a.line[a.index] = sum + 0.5f * y;
                sum = y - sum;
                if (++a.index >= a.line.size())
                    a.index = 0;
            }
            out[i] += sum;
        }
    }
}

void SoundFontInstrument::runChorus (int n) noexcept
{
    const auto length = (double) chorusLine.size();
    const auto read = [&] (double phase)
    {
        const double d = (std::sin (2.0 * M_PI * phase) * 0.004 + 0.012) * sampleRate;
        double r = (double) chorusWrite - d;
        while (r < 0.0)
            r += length;
        const auto j = (std::size_t) r;
        const float a = chorusLine[j % chorusLine.size()];
        const float c = chorusLine[(j + 1) % chorusLine.size()];
        return a + (float) (r - (double) j) * (c - a);
    };
    for (int i = 0; i < n; ++i)
    {
        chorusLine[chorusWrite] = chorusBus[(size_t) i];
        effectLeft[(size_t) i] += 0.7f * read (chorusPhase);
        effectRight[(size_t) i] += 0.7f * read (chorusPhase + 0.25);
        if (++chorusWrite >= chorusLine.size())
            chorusWrite = 0;
        chorusPhase += 0.6 / sampleRate;
        if (chorusPhase >= 1.0)
            chorusPhase -= 1.0;
    }
}
} // namespace kelv::sf
