#include "instruments/ZezadEngine.h"

#include "instruments/ZezadState.h"

#include <algorithm>
#include <cstring>

namespace kelv::zezad
{
namespace
{
constexpr double pi = 3.141592653589793;

int safeTrunc (double x) noexcept
{
    if (! std::isfinite (x) || x >= 2147483648.0 || x <= -2147483649.0)
        return 0;
    return (int) x;
}

float envTime (float x) noexcept { return std::max (0.00101f, 50.0f * x * x * x * x * x); }

std::uint32_t next (std::uint32_t& s) noexcept
{
    s = s * 196314165u + 907633515u;
    return s;
}

inline float sat (float y) noexcept
{
    const float p = std::max (y, 0.0f);
    const float p2 = p * p;
    return y / (1.0f + 5.0f * p2 * p2);
}

constexpr float subRatios[9] { 0.25f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };
constexpr int lfoCycles[10] { 1, 2, 3, 4, 8, 12, 16, 32, 64, 128 };
constexpr float arpSteps[7] { 0.5f, 1, 2, 3, 4, 8, 16 };
} // namespace

ZezadEngine::ZezadEngine() : wave (8192, 0.0f), pulse (8192, 0.0f) {}

float ZezadEngine::draw (std::uint32_t& state) noexcept
{
    return (float) (next (state) / 4294967296.0);
}

std::uint32_t ZezadEngine::randomPhase() noexcept
{
    return next (dspRandom) >> 8;
}

int ZezadEngine::setup (const std::vector<std::uint8_t>& state, const std::vector<float>& w, double rate, int monoLimit)
{
    if (w.size() == 8192)
    {
        wave = w;
        for (int i = 0; i < 8192; ++i)
            pulse[(size_t) i] = wave[(size_t) i] - wave[(size_t) (i ^ 4096)];
    }
    voiceLimit = 24;
    for (int i = 0; i < numSlots; ++i)
    {
        raw[(size_t) i] = defaultSlotValue (i);
        setParam (i, raw[(size_t) i]);
    }
    setSampleRate (44100.0);
    if (isZezadState (state))
        for (int i = 0; i < numSlots; ++i)
        {
            float v;
            std::memcpy (&v, state.data() + 12 + 4 * i, 4);
            raw[(size_t) i] = v;
            setParam (i, v);
        }
    if ((std::int64_t) rate != (std::int64_t) sampleRate)
        setSampleRate (rate);
    channelLimit = monoLimit != 0 ? 1 : 24;
    return maxVoices;
}

void ZezadEngine::recomputePitchOffset() noexcept
{
    // The raw slots as every other slot reads them (0..1, a damaged value as 0): a stored state
    // with a huge unison detune would otherwise drive the pitch, and the output, past any number.
    const auto limited = [] (float v) { return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f; };
    const float shift = limited (raw[14]) >= 0.25f ? -0.25f * limited (raw[15]) : 0.0f;
    totalPitch = transpose + fineTune + shift;
}

void ZezadEngine::setParam (int index, float x) noexcept
{
    if (index < 0)
        return;
    if (index <= 72)
    {
        for (int s = 0; s < 6; ++s)
            if (modSource[(size_t) s] != 0 && modDestination[(size_t) s] == index)
                x += (modSource[(size_t) s] == 1 ? noteVelocity : 0.0f) * modAmount[(size_t) s];
        x = std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.0f; // a damaged slot reads as 0
    }
    const bool on = x != 0.0f;
    switch (index)
    {
        case 0: level = (float) std::pow (10.0, 2.4 * x - 0.9); break;
        case 1: balance = x; break;
        case 2: ampAttack = envTime (x); break;
        case 3: ampDecay = envTime (x); break;
        case 4: ampSustain = x; break;
        case 5: ampRelease = (float) (0.35 * (double) envTime (x) + 0.02); break;
        case 6:
        {
            const double t = 48.0 * x - 24.0;
            transpose = std::isfinite (t) && t > -2147483648.0 && t < 2147483648.0 ? (float) (std::clamp ((int) t, -24, 24) - 12) : -36.0f;
            recomputePitchOffset();
            break;
        }
        case 7: fineTune = 2.0f * x - 1.0f; recomputePitchOffset(); break;
        case 8:
            if (on != mono)
            {
                releaseAllKeys();
                mono = on;
            }
            break;
        case 9: glideConstantTime = on; break;
        case 10: glideFromLast = on; break;
        case 11: glideTime = std::max (x * x * x, 0.0001f); break;
        case 12: octaver = on; break;
        case 13: unisonRetrig = on; break;
        case 14:
        {
            static constexpr int counts[4] { 1, 2, 4, 8 };
            unisonVoices = counts[std::clamp (safeTrunc (3.0 * x), 0, 3)];
            recomputePitchOffset();
            break;
        }
        case 15: unisonSpread = 0.5f * x; recomputePitchOffset(); break;
        case 16: unisonPan = x; break;
        case 17: subPhase = x; break;
        case 18: subRatio = subRatios[std::clamp (safeTrunc (8.0 * x), 0, 8)]; break;
        case 19: subLevel = x * x; break;
        case 20: subDetune = 3.0f * x * x; break;
        case 21: subRetrig = on; break;
        case 22: subSign = on ? -1.0f : 1.0f; break;
        case 23: subPulse = on; break;
        case 24: syncRatio = 4.0f * x; break;
        case 25: syncOn = on; break;
        case 26: noise = x; break;
        case 27: cutoff = x; break;
        case 28: resonance = std::min (3.99f * x, 3.9899998f); break;
        case 29: keyTracking = x; break;
        case 30: velocityTracking = x; break;
        case 31:
            filterMode = std::clamp (safeTrunc (3.0 * x), 0, 3);
            tapTargets.fill (0.000001f);
            tapTargets[(size_t) filterMode] = filterMode == 3 ? 0.6f : 1.0f;
            break;
        case 32: egfAttack = envTime (x); break;
        case 33: egfDecay = envTime (x); break;
        case 34: egfSustain = x * x; break;
        case 35: egfRelease = envTime (x); break;
        case 36: egfAmount = x; break;
        case 37: egfDestination = std::clamp (safeTrunc (3.0 * x), 0, 3); break;
        case 38: lfoShape = std::clamp (safeTrunc (3.0 * x), 0, 3); break;
        case 39:
            lfoSpeed = 10.0f * x * x * x;
            lfoCycle = lfoCycles[std::clamp (safeTrunc (9.0 * x), 0, 9)];
            break;
        case 40: lfoSync = on; break;
        case 41: lfoAttack = 20.0f * x * x * x + 0.01f; break;
        case 42: lfoRelease = 20.0f * x * x * x + 0.01f; break;
        case 43: lfoRetrig = on; break;
        case 44: lfoInvert = on; break;
        case 45: lfoAmount = x; break;
        case 46: lfoDestination = std::clamp (safeTrunc (6.0 * x), 0, 6); break;
        case 47: chorusOn = on; break;
        case 48: chorus.setDepth (std::clamp (x * x * x, 0.0f, 1.0f)); break;
        case 49: chorus.setRate (x); break;
        case 50: chorus.setMix (x); break;
        case 51: phaserOn = on; break;
        case 52: phaser.centre = x; break;
        case 53: phaser.rate = x; break;
        case 54: phaser.depth = x; break;
        case 55: phaser.feedback = x; break;
        case 56: phaser.mix = std::max (x, 0.00001f); break;
        case 57:
            if (delay.prepared)
                delay.reset();
            delayOn = on;
            break;
        case 58: delay.leftTime = x; delay.updateSpeeds(); break;
        case 59: delay.rightTime = x; delay.updateSpeeds(); break;
        case 60: delay.feedback = x; if (delay.prepared) delay.applyLines(); break;
        case 61: delay.depth = x; if (delay.prepared) delay.applyLines(); break;
        case 62: delay.lowCut = (float) (10.0 * std::pow (2.0, 10.0 * x)); if (delay.prepared) delay.applyLines(); break;
        case 63: delay.highCut = (float) (200.0 * std::pow (2.0, 6.6 * x)); if (delay.prepared) delay.applyLines(); break;
        case 64: delay.mix = x; if (delay.prepared) delay.applyLines(); break;
        case 65:
            if (on && ! reverbOn)
                reverb.reset();
            reverbOn = on;
            break;
        case 66: reverb.decay = (std::int32_t) std::floor ((float) (0.6f * x * x * x) * 199.0f + 1.5f); reverb.dirty = true; break;
        case 67: reverb.highCut = (std::int32_t) std::floor (216.0f * x * x * x + 5.5f); reverb.dirty = true; break;
        case 68: reverb.damp = (std::int32_t) std::floor (216.0f * std::abs (1.0f - x) + 5.5f); reverb.dirty = true; break;
        case 69: reverb.wet = (std::int32_t) std::floor ((0.999f * x + 0.001f) * 421.0f - 360.5f); reverb.dirty = true; break;
        case 70:
            if (on != arpOn)
            {
                releaseAllKeys();
                arpOn = on;
            }
            break;
        case 71: arpMode = std::clamp (safeTrunc (3.0 * x + 0.0003), 0, 3); break;
        case 72: arpRange = std::clamp (safeTrunc (3.0 * x + 0.0003), 0, 3) + 1; break;
        case 74:
        {
            const int i = safeTrunc (x);
            if (std::isfinite (x) && x >= 0.0f && x < 7.0f && i >= 0 && i <= 6)
                arpStepLength = std::max (0.25f, arpSteps[i]);
            break;
        }
        case 75:
        {
            const int v = safeTrunc (((double) x + 1.0) * 4.0);
            voiceLimit = v >= 1 && v <= 24 ? v : 24;
            break;
        }
        case 76: bendRange = std::isfinite (x) && std::abs (x) < 2147483648.0f ? (std::int32_t) x : INT32_MIN; break;
        default:
            if (index >= 78 && index <= 83)
            {
                const float y = 2.0f * x - 1.0f;
                modAmount[(size_t) (index - 78)] = y * std::abs (y);
            }
            else if (index >= 84 && index <= 89)
                modDestination[(size_t) (index - 84)] = (std::int16_t) (std::uint16_t) safeTrunc (x);
            else if (index >= 90 && index <= 95)
                modSource[(size_t) (index - 90)] = (std::uint16_t) safeTrunc (x);
            break;
    }
}

void ZezadEngine::setSampleRate (double rate)
{
    sampleRate = rate;
    releaseAllKeys();
    for (auto& v : voices)
    {
        v = Voice {};
        v.key = -1;
        v.glidePitch = 48;
        v.phase = randomPhase();
        v.subPhase = randomPhase();
        v.syncPhase = randomPhase();
    }
    const float g = level * 0.5f;
    const float p = 2.0f * std::clamp (balance, 0.0f, 1.0f);
    outLeft = g <= 0.0f ? 0.0f : (p > 1.0f ? (2.0f - p) * g : g);
    outRight = g <= 0.0f ? 0.0f : (p < 1.0f ? p * g : g);
    lastKey = -1;
    arpReset();
    arpNote = -1;
    arpEmpty = true;
    arpCount = 0;

    auto flush = [] (double c) { return std::abs (c) < 1.0e-9 ? 0.0 : c; };
    {
        const double w = 16755.160819145563 / rate;
        decimB0 = flush ((1.0 - std::cos (w)) / (2.0 + std::sin (w) / 8.0));
        decimA1 = flush (-16.0 * std::cos (w) / (8.0 + std::sin (w)));
        decimA2 = flush ((8.0 - std::sin (w)) / (8.0 + std::sin (w)));
    }
    {
        const double w = 2.0 * pi * 4.0 / rate;
        dcC0 = flush ((std::cos (w) + 1.0) / (std::sin (w) + 2.0));
        dcA1 = flush (-2.0 * std::cos (w) / (std::sin (w) + 1.0));
        dcA2 = flush ((1.0 - std::sin (w)) / (1.0 + std::sin (w)));
    }
    std::memset (decimState, 0, sizeof (decimState));
    std::memset (dcState, 0, sizeof (dcState));
    controlLength = 2 - (int) (-0.001 * rate);
    coefLimit = (float) (121026.0 / (6.0 * rate));

    chorus.prepare (rate);
    phaser.sampleRate = rate;
    phaser.reset();
    delay.prepare (rate);
    reverb.prepare (rate);
    effectsPrepared = true;
    quietCount = 0;
    asleep = false;
}

void ZezadEngine::releaseFromList (int key) noexcept
{
    if (arpOn)
        rebuildArpList();
    else
        voiceNote (key, 0.0f);
}

void ZezadEngine::releaseAllKeys() noexcept
{
    for (int k = 0; k < 128; ++k)
    {
        heldVelocity[(size_t) k] = 0.0f;
        heldLevel[(size_t) k] = 0;
    }
    for (int k = 0; k < 128; ++k)
        if (keys[(size_t) k].active || ! arpOn)
        {
            if (arpOn)
                rebuildArpList();
            else
                voiceNote (k, 0.0f);
        }
}

void ZezadEngine::noteOn (int key, double v, double gain, double pan, double cents) noexcept
{
    const int k = std::clamp (key, 0, 127);
    auto& rec = keys[(size_t) k];
    if (rec.active)
    {
        heldVelocity[(size_t) k] = 0.0f;
        heldLevel[(size_t) k] = 0;
        releaseFromList (k);
    }
    rec.active = true;
    rec.gain = gain;
    rec.pan = pan;
    rec.cents = cents;
    rec.slide = rec.slideTarget = rec.slideRemaining = rec.slideStep = 0.0f;
    rec.pitchReference = NAN;
    rec.pitchApplied = rec.pitchPending = 0.0f;

    const int levelValue = std::clamp (safeTrunc (std::log (10.0 * v + 1.0) * 0.328458726 * 127.0), 0, 127);
    heldVelocity[(size_t) k] = (float) levelValue * (1.0f / 127.0f);
    if (levelValue == 0)
    {
        heldLevel[(size_t) k] = 0;
        releaseFromList (k);
        return;
    }
    noteVelocity = (float) levelValue / 127.0f;
    for (int s = 0; s < 6; ++s)
        if (modSource[(size_t) s] != 0 && modDestination[(size_t) s] >= 0)
        {
            const int d = modDestination[(size_t) s];
            setParam (d, raw[(size_t) std::min (d, 95)]);
        }
    const float velocity = heldVelocity[(size_t) k];
    heldLevel[(size_t) k] = (std::int32_t) (127.0f * velocity);
    if (arpOn)
        rebuildArpList();
    else
        voiceNote (k, velocity);
}

void ZezadEngine::releaseKey (int key) noexcept
{
    if (key < 0 || key > 127 || ! keys[(size_t) key].active)
        return;
    heldVelocity[(size_t) key] = 0.0f;
    heldLevel[(size_t) key] = 0;
    releaseFromList (key);
}

void ZezadEngine::voiceNote (int key, float velocity) noexcept
{
    heldLevel[(size_t) key] = (std::int32_t) (127.0f * velocity);
    if (voiceLimit == 0)
        return;
    const int limit = std::min ({ voiceLimit, channelLimit, maxVoices });
    auto releaseVoice = [this] (Voice& v) {
        v.amp.release = std::max (0.01f, ampRelease);
        v.filterEnv.release = std::max (0.01f, egfRelease);
        v.releaseClock = 0.0;
        v.released = true;
    };
    auto nearestHeld = [this, key] () {
        int best = -1;
        for (int d = 1; d < 128 && best < 0; ++d)
        {
            if (key - d >= 0 && heldLevel[(size_t) (key - d)] != 0)
                best = key - d;
            else if (key + d < 128 && heldLevel[(size_t) (key + d)] != 0)
                best = key + d;
        }
        return best;
    };
    auto startVoice = [this, key, velocity] (Voice& v, float glideSource) {
        v.glidePitch = glideTime < 0.001f ? (float) key : glideSource;
        const float dist = glideConstantTime ? std::abs ((float) key - v.glidePitch) : 12.0f;
        v.glideRate = (float) (dist / (glideTime * sampleRate));
        v.velocity = velocity;
        if (lfoRetrig)
            lfoPhase = 0.0;
        v.releaseClock = -1.0;
        v.noteClock = 0.0;
        v.amp.attack = std::max (0.001f, ampAttack);
        v.amp.decay = std::max (0.001f, ampDecay);
        v.amp.sustain = ampSustain;
        v.filterEnv.attack = std::max (0.001f, egfAttack);
        v.filterEnv.decay = std::max (0.001f, egfDecay);
        v.filterEnv.sustain = egfSustain;
        if (unisonRetrig)
        {
            v.phase = 0;
            v.syncPhase = 0;
        }
        if (subRetrig)
            v.subPhase = (std::uint32_t) ((float) v.phase * subRatio) & 0xFFFFFFu;
        v.filterEnv.value = 0.0f;
    };

    if (! mono)
    {
        if (velocity <= 0.0f)
        {
            for (auto& v : voices)
                if (v.key == key)
                    releaseVoice (v);
            return;
        }
        draw (allocRandom);
        float source = (float) key;
        if (! glideFromLast)
        {
            const int other = nearestHeld();
            if (other >= 0)
                source = (float) other;
        }
        else if (lastKey >= 0)
            source = (float) lastKey;
        for (int i = 0; i < unisonVoices; ++i)
        {
            Voice* chosen = nullptr;
            for (int j = 0; j < limit; ++j)
                if (voices[(size_t) j].key < 0)
                {
                    chosen = &voices[(size_t) j];
                    break;
                }
            if (chosen == nullptr)
            {
                for (int j = 0; j < limit; ++j)
                    if (voices[(size_t) j].released && (chosen == nullptr || voices[(size_t) j].serial < chosen->serial))
                        chosen = &voices[(size_t) j];
            }
            if (chosen == nullptr)
                for (int j = 0; j < limit; ++j)
                    if (chosen == nullptr || voices[(size_t) j].serial < chosen->serial)
                        chosen = &voices[(size_t) j];
            auto& v = *chosen;
            v.serial = serialCounter++;
            v.key = key;
            v.unisonIndex = i;
            v.unisonCount = unisonVoices;
            v.released = false;
            startVoice (v, source);
        }
        lastKey = key;
        return;
    }

    // Mono.
    if (velocity <= 0.0f)
    {
        const int other = nearestHeld();
        if (other < 0)
        {
            for (auto& v : voices)
                if (v.key == key)
                    releaseVoice (v);
            return;
        }
        for (auto& v : voices)
            if (v.key == key)
            {
                v.serial = serialCounter++;
                v.key = other;
                v.glideRate = (float) (12.0 / (glideTime * sampleRate));
            }
        lastKey = other;
        return;
    }
    draw (allocRandom);
    float source = lastKey >= 0 ? (float) lastKey : (float) key;
    if (! glideFromLast && (voices[0].key < 0 || voices[0].released))
        source = (float) key;
    for (int i = 0; i < std::min (unisonVoices, maxVoices); ++i)
    {
        auto& v = voices[(size_t) i];
        const bool fresh = v.key < 0 || v.released;
        v.serial = serialCounter++;
        v.key = key;
        v.unisonIndex = i;
        v.unisonCount = unisonVoices;
        v.released = false;
        if (fresh)
            startVoice (v, source);
        else
        {
            const float dist = glideConstantTime ? std::abs ((float) key - v.glidePitch) : 12.0f;
            v.glideRate = (float) (dist / (glideTime * sampleRate));
        }
    }
    lastKey = key;
}

void ZezadEngine::arpReset() noexcept
{
    arpPhase = 0.0;
    arpPending = true;
    arpIndex = -2;
    arpDirection = 1;
}

void ZezadEngine::rebuildArpList() noexcept
{
    int held[128];
    int h = 0;
    for (int k = 0; k < 128; ++k)
        if (heldVelocity[(size_t) k] != 0.0f)
            held[h++] = k;
    if (h > 0)
    {
        if (arpEmpty)
        {
            if (arpNote >= 0)
                voiceNote (arpNote, 0.0f);
            arpNote = -1;
            arpReset();
        }
        arpEmpty = false;
        for (int o = 0; o < arpRange; ++o)
            for (int j = 0; j < h; ++j)
            {
                const int pos = std::min (j + h * o, 127);
                arpKeys[(size_t) pos] = held[j] + 12 * o;
                arpVelocities[(size_t) pos] = heldVelocity[(size_t) held[j]];
            }
        arpCount = std::clamp (h * arpRange, 1, 128);
    }
    else if (! arpEmpty)
    {
        arpEmpty = true;
        if (arpNote >= 0)
            voiceNote (arpNote, 0.0f);
        arpNote = -1;
        arpReset();
    }
}

void ZezadEngine::arpStep() noexcept
{
    arpPending = false;
    int i = arpIndex;
    switch (arpMode)
    {
        case 0: if (i < 0 || i >= arpCount) i = 0; break;
        case 1: if (i < 0 || i >= arpCount) i = arpCount - 1; break;
        case 2:
            if (i <= -2) { i = 0; arpDirection = 1; }
            else if (i == -1) { i = 1; arpDirection = 1; }
            else if (i >= arpCount) { i = arpCount - 2; arpDirection = -1; }
            break;
        default: i = (int) ((float) arpCount * draw (allocRandom)); break;
    }
    i = std::clamp (i, 0, arpCount - 1);
    if (arpNote >= 0)
        voiceNote (arpNote, 0.0f);
    arpNote = std::min (arpKeys[(size_t) i], 127);
    voiceNote (arpNote, arpVelocities[(size_t) i]);
    switch (arpMode)
    {
        case 0: arpIndex = i + 1; break;
        case 1: arpIndex = i - 1; break;
        case 2: arpIndex = i + arpDirection; break;
        default: arpIndex = i; break;
    }
}

int ZezadEngine::voiceCount() const noexcept
{
    int n = 0;
    for (auto& v : voices)
        n += v.key >= 0 ? 1 : 0;
    return n;
}

bool ZezadEngine::mightSound() const noexcept
{
    if (voiceCount() > 0 || ! arpEmpty)
        return true;
    if (! asleep && (chorusOn || phaserOn || delayOn || reverbOn))
        return true;
    for (auto& k : keys)
        if (k.active)
            return true;
    return false;
}

void ZezadEngine::freeVoice (Voice& v) noexcept
{
    v.key = -1;
    v.s1 = v.s2 = v.s3 = v.s4 = v.s4Previous = v.feedbackPrevious = 0.0f;
    v.gainLeft = v.gainRight = v.targetLeft = v.targetRight = 0.0f;
    v.amp = Envelope {};
    v.filterEnv = Envelope {};
    v.phase = randomPhase();
    v.subPhase = randomPhase();
    v.syncPhase = randomPhase();
}

void ZezadEngine::updateVoice (Voice& v, int m) noexcept
{
    const float target = (float) v.key;
    if (v.glidePitch < target)
        v.glidePitch = std::min (target, v.glidePitch + v.glideRate * m);
    else if (v.glidePitch > target)
        v.glidePitch = std::max (target, v.glidePitch - v.glideRate * m);

    float l = lfoValue * (float) std::min (v.noteClock / lfoAttack, 1.0);
    if (v.released)
        l *= 1.0f - (float) std::min (std::max (v.releaseClock, 0.0) / lfoRelease, 1.0);
    const float a = lfoAmount;
    const float la = a * a * l;

    const float u = draw (dspRandom);
    if (v.driftCounter == 0)
    {
        v.driftTarget = (2.0f * u - 1.0f) * 0.01f;
        v.driftCounter = 1;
    }
    else if (++v.driftCounter >= 1024)
        v.driftCounter = 0;
    if (v.noteClock == 0.0)
        v.drift = 0.0f;
    v.drift += 0.0001f * (v.driftTarget - v.drift);

    const float s = v.unisonCount > 1 ? 2.0f * v.unisonIndex / (float) (v.unisonCount - 1) - 1.0f : 0.0f;
    float tl = std::clamp (1.0f + s * unisonPan, 0.0f, 1.0f) * keyLeft[(size_t) v.key] * 0.5f;
    float tr = std::clamp (1.0f - s * unisonPan, 0.0f, 1.0f) * keyRight[(size_t) v.key] * 0.5f;
    if (lfoDestination == 5)
    {
        const float g = (float) std::pow (10.0, -(0.5 * l + 0.5) * a);
        tl *= g;
        tr *= g;
    }
    else if (lfoDestination == 6)
    {
        const float f = 0.5f * l * a;
        tl *= 0.5f - f;
        tr *= 0.5f + f;
    }
    v.targetLeft = tl;
    v.targetRight = tr;

    const float n = std::clamp (noise + (lfoDestination == 4 ? la : 0.0f), 0.0f, 1.0f);
    v.noiseLevel = 0.7f * n * n;
    const float e = v.filterEnv.value * egfAmount;
    const float o = std::clamp (subPhase + (egfDestination == 2 ? e : 0.0f) + (lfoDestination == 2 ? l * a : 0.0f), 0.0f, 1.0f);
    v.subOffset = (std::uint32_t) (8371830.5f * o + 16777.215f);

    float y = 0.0f;
    if (syncOn)
    {
        y = syncRatio;
        if (egfDestination == 1)
            y = std::clamp (y + 4.0f * e, 0.0f, 4.0f);
        if (lfoDestination == 1)
            y = std::clamp (y + 4.0f * la, 0.0f, 4.0f);
    }

    const float spread = unisonSpread;
    const float detune = v.unisonCount > 1 ? -spread / 2.0f + v.unisonIndex * spread / (float) (v.unisonCount - 1) : 0.0f;
    const float octave = (octaver && (v.unisonIndex & 1)) ? 12.0f : 0.0f;
    const float pitchSum = v.glidePitch + keyPitch[(size_t) v.key] + totalPitch + detune + octave;
    const float p = pitchSum - 57.0f;
    double f = 220.0 * std::exp2 (p / 12.0) * std::exp2 ((double) v.drift + y);
    if (egfDestination == 3)
        f *= std::exp2 ((double) (int) (24.0f * egfAmount) * v.filterEnv.value / 12.0);
    if (lfoDestination == 3)
        f *= std::exp2 ((double) la * a * a);

    const double r = 1.0 / (6.0 * sampleRate);
    v.phaseStep = (std::int32_t) (std::clamp (f * r, 0.0, 0.49) * 16777215.0);
    const double fs = subRatio * f + subDetune;
    v.subStep = (std::int32_t) (std::clamp (fs * r, 0.0, 0.49) * 16777215.0);
    if (syncOn)
        v.syncStep = (std::int32_t) (std::clamp (f * std::exp2 (-y) * r, 0.0, 0.49) * 16777215.0);
    else
    {
        v.syncPhase = 0;
        v.syncStep = 0;
    }

    const float lc = lfoDestination == 0 ? 2.0f * la : 0.0f;
    const double fc = std::exp2 (lc + (8.0f * v.velocity - 4.0f) * velocityTracking + v.drift + 9.3f * cutoff + 5.0f
                                 + (p + 21.0f) * keyTracking / 12.0f);
    v.cutoffTarget = (float) (fc * 6.0 * (1.0 / 3.0) / (6.0 * sampleRate));
    if (v.noteClock == 0.0)
        v.cutoffCoef = v.cutoffTarget;
    v.resonance = resonance;
    v.envCutoff = egfDestination == 0 ? 320.0f * egfAmount * egfAmount * egfAmount * egfAmount : 0.0f;

    const double sr = sampleRate;
    auto& amp = v.amp;
    if (! v.released)
    {
        if (v.noteClock < amp.attack)
        {
            amp.target = 5.0f * v.velocity;
            amp.rate = (float) (8.82 / (amp.attack * 39.441975 * sr));
        }
        else
        {
            amp.target = std::max (v.velocity * amp.sustain, 1.0e-7f);
            amp.rate = (float) (8.82 / (amp.decay * sr));
        }
    }
    else
    {
        if (v.releaseClock > amp.release)
        {
            v.targetLeft = v.targetRight = 0.0f;
            if (v.releaseClock > amp.release + 0.1)
            {
                freeVoice (v);
                return;
            }
        }
        v.releaseClock += m / 44100.0;
        amp.target = 1.0e-7f;
        amp.rate = (float) (8.82 / (amp.release * sr));
    }

    auto& fe = v.filterEnv;
    bool filterDone = false;
    if (! v.released)
    {
        if (v.noteClock < fe.attack)
        {
            fe.target = 5.0f;
            fe.rate = (float) (8.82 / (fe.attack * 39.441975 * sr));
        }
        else
        {
            fe.target = std::max (fe.sustain, 1.0e-7f);
            fe.rate = (float) (8.82 / (fe.decay * sr));
        }
    }
    else if (v.releaseClock > fe.release)
    {
        fe.rate = 0.0f;
        filterDone = true;
    }
    else
    {
        fe.target = 1.0e-7f;
        fe.rate = (float) (8.82 / (fe.release * sr));
    }
    if (filterDone)
        return;
    v.noteClock += m / 44100.0;
}

void ZezadEngine::renderChunk (int q) noexcept
{
    // Global LFO.
    {
        float value;
        const double p = lfoPhase;
        switch (lfoShape)
        {
            case 0:
            {
                double t = 2.0 * p;
                if (t > 1.0)
                    t = 2.0 - t;
                value = (float) (2.0 * t - 1.0);
                break;
            }
            case 1: value = (float) (2.0 * p - 1.0); break;
            case 2: value = p < 0.5 ? 1.0f : -1.0f; break;
            default: value = holdValue; break;
        }
        const double step = lfoSync ? (1.0 / 15.0 / lfoCycle) * tempo / sampleRate : lfoSpeed / sampleRate;
        lfoPhase += q * step;
        while (lfoPhase >= 1.0)
        {
            lfoPhase -= 1.0;
            holdValue = (float) (2.0 * (dspRandom / 4294967296.0) - 1.0);
        }
        lfoValue = lfoInvert ? -value : value;
    }

    work[0].fill (0.0f);
    work[1].fill (0.0f);
    const int limit = std::min (voiceLimit, channelLimit);
    int rendered = 0;
    for (auto& v : voices)
    {
        if (v.key < 0)
            continue;
        if (rendered >= limit)
            continue;
        const bool groupLead = rendered % 4 == 0;
        ++rendered;

        int offset = 0;
        while (offset < q && v.key >= 0)
        {
            const int m = std::min (q - offset, controlLength);
            updateVoice (v, m);
            if (v.key < 0)
                break;
            v.subGain = subSign * subLevel;
            const float* sub = subPulse ? pulse.data() : wave.data();
            for (int j = 0; j < 6 * m; ++j)
            {
                float jitter = 0.0f, noiseSample = 0.0f, g;
                if (j % 6 == 0)
                {
                    if (groupLead)
                        for (size_t t = 0; t < 4; ++t)
                            tapWeights[t] += (float) (176.4 / sampleRate) * (tapTargets[t] - tapWeights[t]);
                    v.amp.value = std::min (v.amp.value + v.amp.rate * (v.amp.target - v.amp.value), 1.0f);
                    v.filterEnv.value = std::min (v.filterEnv.value + v.filterEnv.rate * (v.filterEnv.target - v.filterEnv.value), 1.0f);
                    const float smoothing = (float) (176.4 / sampleRate);
                    v.gainLeft += smoothing * (v.targetLeft - v.gainLeft);
                    v.gainRight += smoothing * (v.targetRight - v.gainRight);
                    const float w = draw (dspRandom) - 0.5f;
                    noiseSample = v.noiseLevel * w;
                    jitter = 0.06f * w;
                    v.cutoffCoef += smoothing * (v.cutoffTarget - v.cutoffCoef);
                }
                g = std::min ((v.envCutoff * v.filterEnv.value + 1.0f) * v.cutoffCoef, coefLimit);

                const float wv = wave[v.phase >> 11];
                const float sv = sub[((v.subOffset + v.subPhase) & 0xFFFFFFu) >> 11];
                v.syncPhase += (std::uint32_t) v.syncStep;
                if (v.syncPhase >= (1u << 24))
                    v.syncPhase = v.phase = v.subPhase = 0;
                const float x = v.amp.value * ((1.0f + jitter) * (wv + v.subGain * sv) - 0.35f + noiseSample);

                const float k = v.resonance;
                float u1 = x - k * v.feedbackPrevious;
                v.s1 += g * (u1 - v.s1);
                v.s2 += g * (v.s1 - v.s2);
                v.s3 += g * (v.s2 - v.s3);
                const float a = sat (v.s4 + g * (v.s3 - v.s4));
                const float u2 = x - k * (v.s4Previous * 0.5f + a * 0.5f);
                v.s1 += g * (u2 - v.s1);
                v.s2 += g * (v.s1 - v.s2);
                v.s3 += g * (v.s2 - v.s3);
                const float b = sat (a + g * (v.s3 - a));
                const float u3 = x - k * (a * 0.5f + b * 0.5f);
                v.s1 += g * (u3 - v.s1);
                v.s2 += g * (v.s1 - v.s2);
                v.s3 += g * (v.s2 - v.s3);
                const float z = sat (b + g * (v.s3 - b));
                v.s4 = z;
                v.feedbackPrevious = b * 0.5f + z * 0.5f;
                v.s4Previous = z;
                (void) u1;

                const float y = tapWeights[0] * z + tapWeights[1] * v.s2 + tapWeights[2] * (z - v.s3) + tapWeights[3] * (u3 - z);
                const int idx = offset * 6 + j;
                work[0][(size_t) idx] += v.gainLeft * y;
                work[1][(size_t) idx] += v.gainRight * y;

                v.phase += (std::uint32_t) v.phaseStep;
                if (v.phase >= (1u << 24))
                    v.phase = 0;
                v.subPhase += (std::uint32_t) v.subStep;
                if (v.subPhase >= (1u << 24))
                    v.subPhase = 0;
            }
            offset += m;
        }
    }

    // Decimate and remove DC.
    for (int ch = 0; ch < 2; ++ch)
    {
        double* s = decimState[ch];
        double* dc = dcState[ch];
        for (int i = 0; i < q; ++i)
        {
            double kept = 0.0;
            for (int j = 0; j < 6; ++j)
            {
                const double x = work[ch][(size_t) (i * 6 + j)];
                double y = decimB0 * (x + 2.0 * s[0] + s[1]) - decimA1 * s[2] - decimA2 * s[3];
                if (std::abs (y) < 1.0e-9)
                    y = 0.0;
                s[1] = s[0];
                s[0] = x;
                s[3] = s[2];
                s[2] = y;
                kept = y;
            }
            double x = std::abs (kept) < 1.0e-9 ? 0.0 : kept;
            double y = dcC0 * (x - 2.0 * dc[0] + dc[1]) - dcA1 * dc[2] - dcA2 * dc[3];
            if (std::abs (y) < 1.0e-9)
                y = 0.0;
            dc[1] = dc[0];
            dc[0] = x;
            dc[3] = dc[2];
            dc[2] = y;
            chunk[ch][(size_t) i] = (float) y;
        }
    }

    // Effects with sleep.
    float* l = chunk[0].data();
    float* r = chunk[1].data();
    if (quietCount > (std::int64_t) (2.0 * sampleRate))
    {
        if (! asleep)
        {
            chorus.reset();
            phaser.reset();
            delay.reset();
            reverb.reset();
            asleep = true;
        }
    }
    else if (! asleep && effectsPrepared)
    {
        if (chorusOn)
            chorus.process (l, r, q);
        if (phaserOn)
            phaser.process (l, r, q);
        if (delayOn)
        {
            delay.tempo = tempo;
            delay.updateSpeeds();
            delay.process (l, r, q);
        }
        if (reverbOn)
            reverb.process (l, r, q);
    }
    for (int i = 0; i < q; ++i)
    {
        if (std::abs (l[i]) > 0.00001f || std::abs (r[i]) > 0.00001f)
        {
            quietCount = 0;
            asleep = false;
        }
        else
            ++quietCount;
    }

    // Arpeggiator.
    if (arpOn && ! arpEmpty)
    {
        if (arpPending)
            arpStep();
        arpPhase += q * (1.0 / 15.0 / arpStepLength) * tempo / sampleRate;
        while (arpPhase >= 1.0)
        {
            arpPhase -= 1.0;
            arpPending = true;
        }
    }

    // Output stage.
    const float g = level * 0.5f;
    const float p = 2.0f * std::clamp (balance, 0.0f, 1.0f);
    const float targetL = g <= 0.0f ? 0.0f : (p > 1.0f ? (2.0f - p) * g : g);
    const float targetR = g <= 0.0f ? 0.0f : (p < 1.0f ? p * g : g);
    for (int i = 0; i < q; ++i)
    {
        l[i] *= outLeft;
        r[i] *= outRight;
        outLeft += 0.005f * (targetL - outLeft);
        outRight += 0.005f * (targetR - outRight);
    }
}

void ZezadEngine::render (float* left, float* right, int n) noexcept
{
    for (auto& k : keys)
    {
        if (k.slideRemaining > 0.0f || k.pitchPending != 0.0f)
        {
            k.slide += k.pitchPending;
            k.slideTarget += k.pitchPending;
            k.pitchPending = 0.0f;
            if (k.slideRemaining > 0.0f)
            {
                if ((float) n < k.slideRemaining)
                {
                    k.slide += k.slideStep * n;
                    k.slideRemaining -= (float) n;
                }
                else
                {
                    k.slide = k.slideTarget;
                    k.slideRemaining = 0.0f;
                }
            }
        }
    }

    int firstActive = -1;
    for (int k = 0; k < 128; ++k)
    {
        const auto& rec = keys[(size_t) k];
        if (rec.active)
        {
            const double angle = (std::clamp (rec.pan, -1.0, 1.0) + 1.0) * pi / 4.0;
            keyLeft[(size_t) k] = (float) (std::cos (angle) * rec.gain);
            keyRight[(size_t) k] = (float) (std::sin (angle) * rec.gain);
            keyPitch[(size_t) k] = (float) ((rec.cents + rec.slide) / 100.0);
            if (firstActive < 0)
                firstActive = k;
        }
        else if (firstActive >= 0)
        {
            keyLeft[(size_t) k] = keyLeft[(size_t) k - 1];
            keyRight[(size_t) k] = keyRight[(size_t) k - 1];
            keyPitch[(size_t) k] = keyPitch[(size_t) k - 1];
        }
    }
    for (int k = 0; k < (firstActive < 0 ? 128 : firstActive); ++k)
    {
        keyLeft[(size_t) k] = firstActive < 0 ? 0.0f : keyLeft[(size_t) firstActive];
        keyRight[(size_t) k] = firstActive < 0 ? 0.0f : keyRight[(size_t) firstActive];
        keyPitch[(size_t) k] = firstActive < 0 ? 0.0f : keyPitch[(size_t) firstActive];
    }

    for (int pos = 0; pos < n; pos += 64)
    {
        const int q = std::min (64, n - pos);
        renderChunk (q);
        for (int i = 0; i < q; ++i)
        {
            left[pos + i] += chunk[0][(size_t) i];
            right[pos + i] += chunk[1][(size_t) i];
        }
    }

    for (int k = 0; k < 128; ++k)
    {
        auto& rec = keys[(size_t) k];
        if (! rec.active || heldVelocity[(size_t) k] != 0.0f)
            continue;
        bool playing = false;
        for (auto& v : voices)
            if (v.key == k)
                playing = true;
        if (! playing && ! (arpOn && arpNote == k))
            rec.active = false;
    }
}
} // namespace kelv::zezad
