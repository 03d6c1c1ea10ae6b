// The DazOvuv engine on the audio thread: parameters, notes, voices, modulation, arpeggiator and
// the signal path. Nothing here allocates.
#include "instruments/drgen/dazovuv/DazOvuvEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;

/** The integer part cut toward zero; INT_MIN for a value no int holds (as the processor's own
    conversion gives). */
long long truncInt (double x) noexcept
{
    if (! (x > -2147483649.0 && x < 2147483648.0))
        return INT_MIN;
    return (long long) x;
}

/** Clamped into lo..hi; a value that is not a number gives lo. */
double clampLow (double x, double lo, double hi) noexcept
{
    if (! (x >= lo))
        return lo;
    return x > hi ? hi : x;
}

int choice (double x, int lo, int hi) noexcept { return (int) std::clamp<long long> (truncInt (x), lo, hi); }

float flush (float v, float floor = 1.0e-9f) noexcept { return std::abs (v) < floor ? 0.0f : v; }

double curveShape (double p, double curve) noexcept { return curve != 0.0 ? 1.0 - (1.0 - p) * std::pow (10.0, curve * p) : p; }

double signOf (double a) noexcept { return a > 0.0 ? 1.0 : -1.0; }

constexpr double stepLengths[7] = { 0.5, 1, 2, 3, 4, 8, 16 };
} // namespace

std::uint32_t DazOvuvRandom::skip (std::uint32_t state, std::uint32_t n) noexcept
{
    // x -> a x + c composed with itself by squaring.
    std::uint32_t a = 196314165u, c = 907633515u;
    for (; n > 0; n >>= 1)
    {
        if (n & 1u)
            state = a * state + c;
        c = a * c + c;
        a = a * a;
    }
    return state;
}

float DazOvuvEnvelope::advance (int m) noexcept
{
    switch (stage)
    {
        case 0:
            position += m * attackRate;
            if (position < 1.0)
                output = start + (peak - start) * curveShape (position, attackCurve);
            else
            {
                output = peak;
                stage = 1;
                position = 0.0;
            }
            break;
        case 1:
            if (position < 1.0)
            {
                position += m * decayRate;
                if (position < 1.0)
                    output = peak + (sustain - peak) * curveShape (position, decayCurve);
                else
                {
                    position = 1.0;
                    output = sustain;
                    if (sustain == 0.0 && end == 0.0)
                    {
                        finished = true;
                        stage = 3;
                    }
                }
            }
            break;
        case 2:
            position += m * releaseRate;
            if (position < 1.0)
                output = releaseLevel + (end - releaseLevel) * curveShape (position, releaseCurve);
            else
            {
                output = end;
                finished = true;
                stage = 3;
            }
            break;
        default:
            break;
    }
    if (output < 0.0)
        output = 0.0;
    return (float) output;
}

void DazOvuvEngine::setParameter (int index, float value) noexcept
{
    if (index < 0)
        return;
    if (index <= 159)
        raw[(size_t) index] = value;
    if (index >= 81 && index <= 154)
        return;
    const double v = value;
    auto& s = settings;
    const auto msTime = [] (double ms, double lo, double hi) { return (float) (clampLow (ms, lo, hi) / 1000.0); };
    switch (index)
    {
        case 0: s.shapeA = value != 0.0f ? 1.0f : 0.0f; break;
        case 1: s.pulseWidthA = value; break;
        case 2: s.sync = value != 0.0f; break;
        case 3: s.ring = value != 0.0f; break;
        case 4: s.shapeB = value != 0.0f ? 1.0f : 0.0f; break;
        case 5: s.pulseWidthB = value; break;
        case 6: s.semitonesB = (int) (std::int32_t) (std::int64_t) (-24 - truncInt (-48.0 * v)); break;
        case 7: s.detuneB = 0.5f * value; break;
        case 8: s.balance = value; break;
        case 9: s.noise = value; break;
        case 10: s.modEnvAmount = 2.0f * value - 1.0f; break;
        case 11: s.modAttack = msTime (5.0 + 49995.0 * v * v * v * v, 5.0, 50000.0); break;
        case 12: s.modDecay = msTime (5.0 + 49995.0 * v * v * v * v, 5.0, 50000.0); break;
        case 13: s.modSustain = value; break;
        case 14: s.modRelease = msTime (5.0 + 49995.0 * v * v * v * v, 5.0, 50000.0); break;
        case 15:
            s.gain = (float) std::pow (10.0, 1.5 * v - 1.0);
            outputTarget = 0.5f * s.gain;
            break;
        case 16: s.fine = 2.0f * value - 1.0f; break;
        case 17: s.transposeSemitones = (float) (-24 - truncInt (-48.0 * v)); break;
        case 18: s.cutoff = value; break;
        case 19: s.resonance = value; break;
        case 20: s.keyTracking = value; break;
        case 21: s.velocityTracking = value; break;
        case 22: s.ampAttack = msTime (1.0 + 4999.0 * v * v * v * v, 1.0, 5000.0); break;
        case 23: s.ampDecay = msTime (5.0 + 19995.0 * v * v * v * v, 5.0, 20000.0); break;
        case 24: s.ampSustain = (float) clampLow (v * v, 0.0, 1.0); break;
        case 25: s.ampRelease = msTime (15.0 + 9985.0 * v * v * v * v, 15.0, 10000.0); break;
        case 26: s.lfoAmount = 2.0f * value - 1.0f; break;
        case 27: lfo.retrigger = value != 0.0f; break;
        case 28: lfo.rate = clampLow (30.0 * std::pow (v, 5.0), 0.0, 30.0); break;
        case 29: s.unisonDetune = 1.5f * value; break;
        case 30: s.unisonPan = (float) clampLow (v, 0.0, 1.0); break;
        case 31:
            delay.clear();
            delay.on = value != 0.0f;
            break;
        case 32: delay.timeL = value; break;
        case 33: delay.timeR = value; break;
        case 34: delay.feedback = value; delay.applySettings(); break;
        case 35: delay.modulation = value; delay.applySettings(); break;
        case 36: delay.lowCutHz = 10.0 * std::pow (2.0, 10.0 * v); delay.applySettings(); break;
        case 37: delay.highCutHz = 200.0 * std::pow (2.0, 6.6 * v); delay.applySettings(); break;
        case 38: delay.wet = v * v; delay.applySettings(); break;
        case 39: chorus.on = value != 0.0f; break;
        case 40: chorus.rate = value; chorus.applySettings(); break;
        case 41: chorus.depth = value; chorus.applySettings(); break;
        case 42: chorus.wet = value; chorus.applySettings(); break;
        case 43: s.wheelAmount = 2.0f * value - 1.0f; break;
        case 44: setMono (value != 0.0f); break;
        case 45: s.octaver = value != 0.0f; break;
        case 46: s.glideTime = (float) std::max (0.0001, 2.0 * clampLow (v * v * v, 0.0, 1.0)); break;
        case 47: gate.mix = (float) clampLow (v, 0.0, 1.0); break;
        case 48:
        {
            const double t = v > 0.0 ? 1.0 - std::min (1.0, v) : 1.0;
            gate.smoothing = (float) (t * t * 0.01 + 0.0001);
            break;
        }
        case 65: s.modEnvDestination = choice (4.0 * v + 0.0004, 0, 4); break;
        case 66: s.filterMode = choice (2.0 * v + 0.0002, 0, 2); break;
        case 67: s.lfoDestination = choice (5.0 * v + 0.0005, 0, 5); break;
        case 68: lfo.shape = choice (4.0 * v + 0.0004, 0, 4); break;
        case 69:
        {
            const int k = choice (4.0 * v + 0.0004, 0, 4);
            setArpeggiator (k >= 1, k - 1);
            break;
        }
        case 70: arp.octaves = std::isfinite (v) ? choice (3.0 * v + 0.0003, 0, 3) + 1 : 1; break;
        case 71: s.wheelDestination = choice (4.0 * v + 0.0004, 0, 4); break;
        case 72: s.glideFlags = (s.glideFlags & ~1) | (value != 0.0f ? 1 : 0); break;
        case 73: s.glideFlags = (s.glideFlags & ~2) | (value != 0.0f ? 2 : 0); break;
        case 75:
        {
            constexpr int counts[7] = { 1, 2, 3, 4, 8, 12, 16 };
            const auto k = truncInt (v);
            if (k >= 0 && k <= 6)
                s.unisonCount = counts[k];
            break;
        }
        case 76:
        {
            const auto k = truncInt (v);
            s.polyphony = k >= 0 && k < 64 ? (int) k + 1 : 64;
            break;
        }
        case 77:
        {
            const auto k = truncInt (v);
            if (k >= 0 && k <= 6)
                arp.stepLength = std::max (0.25, stepLengths[k]);
            break;
        }
        case 78:
        {
            const auto k = truncInt (v);
            s.bendRange = k == INT_MIN ? INT_MIN : (int) k + 1;
            break;
        }
        case 79:
        {
            const auto k = truncInt (v);
            if (k >= 0 && k <= 6)
                gate.stepLength = stepLengths[k];
            break;
        }
        case 80:
        {
            constexpr double lengths[11] = { -1, 1, 2, 3, 4, 8, 12, 16, 32, 64, 128 };
            lfo.syncLength = lengths[choice (v, 0, 10)];
            break;
        }
        case 157: s.wheel = value; break;
        case 158: s.bend = 2.0f * value - 1.0f; break;
        default:
            if (index >= 49 && index <= 64)
                gate.steps[index - 49] = (float) (1 - truncInt (v));
            break;
    }
}

// ---- notes and voices ----

void DazOvuvEngine::noteOn (int key, double velocity, double volume, double pan, double pitchCents) noexcept
{
    key = std::clamp (key, 0, 127);
    auto& slot = slots[(size_t) key];
    if (slot.active)
        releaseKey (key);
    slot.active = true;
    slot.volume = volume;
    slot.pan = pan;
    slot.pitch = pitchCents;
    slot.released = false;
    slot.slideCurrent = slot.slideTarget = slot.slideRemaining = slot.slideStep = 0.0f;
    slot.pitchBase = std::nanf ("");
    slot.appliedChange = slot.pendingChange = 0.0f;

    const auto scaled = truncInt (std::log (10.0 * velocity + 1.0) * 0.3284587 * 127.0);
    const int b = scaled >= 1 ? (int) std::min<long long> (scaled, 127) : 0;
    arpVelocity[(size_t) key] = (float) b / 127.0f;
    if (b == 0)
    {
        heldVelocity[(size_t) key] = 0;
        if (arp.on)
            rebuildArpeggio();
        else
            voiceNote (key, 0.0f);
        return;
    }
    heldVelocity[(size_t) key] = b;
    if (arp.on)
        rebuildArpeggio();
    else
        voiceNote (key, (float) b / 127.0f);
}

void DazOvuvEngine::releaseKey (int key) noexcept
{
    arpVelocity[(size_t) key] = 0.0f;
    heldVelocity[(size_t) key] = 0;
    if (arp.on)
        rebuildArpeggio();
    else
        voiceNote (key, 0.0f);
}

void DazOvuvEngine::releaseAllKeys() noexcept
{
    for (int k = 0; k < 128; ++k)
        releaseKey (k);
}

int DazOvuvEngine::nearestHeldKey (int key) const noexcept
{
    for (int d = 1; d < 128; ++d)
    {
        if (key - d >= 0 && heldVelocity[(size_t) (key - d)] > 0)
            return key - d;
        if (key + d < 128 && heldVelocity[(size_t) (key + d)] > 0)
            return key + d;
    }
    return -1;
}

void DazOvuvEngine::voiceNote (int key, float velocity) noexcept
{
    const auto& s = settings;
    if (velocity <= 0.0f)
    {
        const int other = s.mono ? nearestHeldKey (key) : -1;
        for (auto& v : voices)
        {
            if (v.key != key || v.released)
                continue;
            if (other < 0)
            {
                releaseVoice (v);
                continue;
            }
            v.key = other;
            v.serial = serialCounter++;
            v.glideRate = (float) (12.0 / (s.glideTime * rate));
        }
        if (other >= 0)
            lastKey = other;
        return;
    }

    heldVelocity[(size_t) key] = (int) (127.0f * velocity);
    const float detune = (float) (2.0 * (randomB.next() - 1.0) * 0.01);
    const bool glideHeld = (s.glideFlags & 1) != 0, glideStatic = (s.glideFlags & 2) != 0;
    const bool noGlide = s.glideTime < 0.001f;
    const auto rateFor = [&] (float fromKey) {
        const double d = glideStatic ? std::abs (key - fromKey) : 12.0;
        return (float) (d / (s.glideTime * rate));
    };

    if (! s.mono)
    {
        int startKey = key;
        if (glideHeld)
        {
            const int other = nearestHeldKey (key);
            startKey = other >= 0 ? other : key;
        }
        else if (lastKey >= 0)
            startKey = lastKey;
        const int m = std::clamp (s.unisonCount * std::min (voiceLimit, s.polyphony), 1, 1024);
        for (int i = 0; i < s.unisonCount; ++i)
        {
            int chosen = -1, released = -1, active = -1;
            for (int j = 0; j < m && chosen < 0; ++j)
            {
                const auto& v = voices[(size_t) j];
                if (v.key < 0)
                    chosen = j;
                else if (v.released)
                {
                    if (released < 0 || v.serial < voices[(size_t) released].serial)
                        released = j;
                }
                else if (active < 0 || v.serial < voices[(size_t) active].serial)
                    active = j;
            }
            if (chosen < 0)
                chosen = released >= 0 ? released : active;
            auto& v = voices[(size_t) chosen];
            v.serial = serialCounter++;
            v.key = key;
            v.unisonIndex = i;
            v.unisonCount = s.unisonCount;
            v.randomDetune = detune;
            v.velocity = velocity;
            v.glideKey = noGlide ? (float) key : (float) startKey;
            v.released = false;
            v.glideRate = rateFor (v.glideKey);
            startVoice (v);
        }
        lastKey = key;
        return;
    }

    int startKey = lastKey >= 0 ? lastKey : key;
    if (glideHeld && (voices[0].key < 0 || voices[0].released))
        startKey = key;
    for (int i = 0; i < std::min (s.unisonCount, numVoices); ++i)
    {
        auto& v = voices[(size_t) i];
        const bool idle = v.key < 0 || v.released;
        v.glideRate = rateFor (v.glideKey);
        v.serial = serialCounter++;
        v.key = key;
        v.randomDetune = detune;
        v.unisonIndex = i;
        v.unisonCount = s.unisonCount;
        v.released = false;
        if (idle)
        {
            v.velocity = velocity;
            v.glideKey = noGlide ? (float) key : (float) startKey;
            startVoice (v);
        }
    }
    voicesChanged = true;
    lastKey = key;
}

void DazOvuvEngine::startVoice (DazOvuvVoice& v) noexcept
{
    const auto& s = settings;
    auto& a = v.amp;
    a.internalRate = internalRate;
    a.peak = v.velocity;
    a.end = 0.0;
    a.start = a.finished ? 0.0 : a.output;
    a.sustain = s.ampSustain * v.velocity;
    a.attackRate = 1.0 / (std::max (0.001, (double) s.ampAttack) * internalRate);
    a.decayRate = 1.0 / (std::max (0.001, (double) s.ampDecay) * internalRate);
    a.releaseRate = 1.0 / (0.001 * internalRate);
    a.attackCurve = 0.0;
    a.decayCurve = a.releaseCurve = -2.5;
    a.stage = 0;
    a.position = 0.0;
    a.finished = false;

    auto& e = v.mod;
    e.internalRate = internalRate;
    e.peak = 1.0;
    e.end = 0.0;
    e.start = e.finished ? 0.0 : e.output;
    e.sustain = s.modSustain;
    e.attackRate = 1.0 / (std::max (0.001, (double) s.modAttack) * internalRate);
    e.decayRate = 1.0 / (std::max (0.001, (double) s.modDecay) * internalRate);
    e.releaseRate = 1.0 / (0.001 * internalRate);
    e.attackCurve = e.decayCurve = e.releaseCurve = -2.0;
    e.stage = 0;
    e.position = 0.0;
    e.finished = false;

    v.lfo = lfo;
    if (lfo.retrigger)
        v.lfo.phase = 0.0;
    voicesChanged = true;
}

void DazOvuvEngine::releaseVoice (DazOvuvVoice& v) noexcept
{
    v.released = true;
    const auto release = [this] (DazOvuvEnvelope& e, float time) {
        if (e.stage >= 2)
            return;
        e.releaseRate = 1.0 / (internalRate * std::max (0.001, (double) time));
        e.releaseLevel = e.output;
        e.stage = 2;
        e.position = 0.0;
    };
    release (v.amp, settings.ampRelease);
    release (v.mod, settings.modRelease);
}

void DazOvuvEngine::freeVoice (DazOvuvVoice& v) noexcept
{
    v.levelA = v.levelAStep = v.levelB = v.levelBStep = v.noiseLevel = v.noiseStep = 0.0f;
    v.gainL = v.gainLStep = v.gainR = v.gainRStep = v.smoothL = v.smoothR = 0.0f;
    std::fill (std::begin (v.stageIn), std::end (v.stageIn), 0.0f);
    std::fill (std::begin (v.stageOut), std::end (v.stageOut), 0.0f);
    v.key = -1;
    voicesChanged = true;
}

void DazOvuvEngine::setMono (bool on) noexcept
{
    if (on == settings.mono)
        return;
    releaseAllKeys();
    settings.mono = on;
}

bool DazOvuvEngine::anyVoiceSounding() const noexcept
{
    for (const auto& v : voices)
        if (v.key >= 0)
            return true;
    return false;
}

bool DazOvuvEngine::anySlotActive() const noexcept
{
    for (const auto& s : slots)
        if (s.active)
            return true;
    return false;
}

// ---- arpeggiator ----

void DazOvuvEngine::setArpeggiator (bool on, int direction) noexcept
{
    if (on != arp.on)
    {
        releaseAllKeys();
        arp.on = on;
    }
    if (on)
        arp.direction = std::clamp (direction, 0, 3);
}

void DazOvuvEngine::stopArpNotes() noexcept
{
    for (auto& k : arp.sounding)
        if (k >= 0)
        {
            voiceNote (k, 0.0f);
            k = -1;
        }
}

void DazOvuvEngine::resetArpeggiator() noexcept
{
    arp.phase = 0.0;
    arp.stepPending = true;
    arp.position = -2;
    arp.upward = true;
    if (! arp.idle)
    {
        arp.idle = true;
        stopArpNotes();
    }
    arp.sounding.fill (-1);
}

void DazOvuvEngine::rebuildArpeggio() noexcept
{
    int held[128];
    int count = 0;
    for (int k = 0; k < 128; ++k)
        if (arpVelocity[(size_t) k] != 0.0f)
            held[count++] = k;
    if (count == 0)
    {
        if (! arp.idle)
        {
            arp.idle = true;
            stopArpNotes();
        }
        return;
    }
    if (arp.idle)
    {
        arp.idle = false;
        stopArpNotes();
        // A phrase starts its clock at its first key, so its steps fall on the step grid from there.
        arp.stepPending = true;
        arp.phase = 0.0;
    }
    for (int k = 0; k < arp.octaves; ++k)
        for (int j = 0; j < count; ++j)
        {
            const int position = j + count * k;
            if (position > 127)
                continue;
            arp.keys[(size_t) position] = held[j] + 12 * k;
            arp.velocities[(size_t) position] = arpVelocity[(size_t) held[j]];
        }
    arp.length = std::clamp (count * arp.octaves, 1, 128);
}

void DazOvuvEngine::arpClock (int n) noexcept
{
    if (! arp.on || arp.idle)
        return;
    if (arp.stepPending)
    {
        arp.stepPending = false;
        const int length = arp.length;
        int p = arp.position;
        switch (arp.direction)
        {
            case 0: p = p >= 0 && p < length ? p : 0; break;
            case 1: p = p >= 0 && p < length ? p : length - 1; break;
            case 2:
                if (p < -1)
                    p = 0, arp.upward = true;
                else if (p < 0)
                    p = 1, arp.upward = true;
                else if (p >= length)
                    p = length - 2, arp.upward = false;
                p = std::clamp (p, 0, length - 1);
                break;
            default: p = std::clamp ((int) (length * randomB.next()), 0, length - 1); break;
        }
        if (p <= 127)
        {
            const int key = std::min (arp.keys[(size_t) p], 127);
            if (arp.sounding[0] >= 0)
                voiceNote (arp.sounding[0], 0.0f);
            if (key >= 0)
                voiceNote (key, arp.velocities[(size_t) p]);
            arp.sounding[0] = key;
            for (size_t i = 1; i < arp.sounding.size(); ++i)
                if (arp.sounding[i] >= 0)
                {
                    voiceNote (arp.sounding[i], 0.0f);
                    arp.sounding[i] = -1;
                }
        }
        if (arp.direction == 0)
            p += 1;
        else if (arp.direction == 1)
            p -= 1;
        else if (arp.direction == 2)
            p += arp.upward ? 1 : -1;
        arp.position = p;
    }
    arp.phase += (tempo / 15.0 / arp.stepLength) / rate * n;
    bool wrapped = false;
    while (arp.phase >= 1.0)
    {
        arp.phase -= 1.0;
        wrapped = true;
    }
    if (wrapped)
        arp.stepPending = true;
}

// ---- per-block modulation ----

void DazOvuvEngine::updateKeyTables() noexcept
{
    int lowest = -1;
    for (int k = 0; k < 128; ++k)
    {
        const auto& s = slots[(size_t) k];
        if (s.active)
        {
            const double angle = s.pan < -1.0 ? 0.0 : (std::clamp (s.pan, -1.0, 1.0) + 1.0) * pi / 4.0;
            keyGainL[(size_t) k] = (float) (std::cos (angle) * s.volume);
            keyGainR[(size_t) k] = (float) (std::sin (angle) * s.volume);
            keyPitch[(size_t) k] = (float) ((k * 100 - 6000 + s.pitch + s.slideCurrent) * 0.01 - k + 60);
            keyCutoff[(size_t) k] = keyResonance[(size_t) k] = 0.0f;
            if (lowest < 0)
            {
                lowest = k;
                for (int below = 0; below < k; ++below)
                {
                    keyGainL[(size_t) below] = keyGainL[(size_t) k];
                    keyGainR[(size_t) below] = keyGainR[(size_t) k];
                    keyPitch[(size_t) below] = keyPitch[(size_t) k];
                    keyCutoff[(size_t) below] = keyResonance[(size_t) below] = 0.0f;
                }
            }
        }
        else if (lowest >= 0)
        {
            keyGainL[(size_t) k] = keyGainL[(size_t) k - 1];
            keyGainR[(size_t) k] = keyGainR[(size_t) k - 1];
            keyPitch[(size_t) k] = keyPitch[(size_t) k - 1];
            keyCutoff[(size_t) k] = keyResonance[(size_t) k] = 0.0f;
        }
    }
    if (lowest < 0)
    {
        keyGainL.fill (0.0f);
        keyGainR.fill (0.0f);
        keyPitch.fill (0.0f);
        keyCutoff.fill (0.0f);
        keyResonance.fill (0.0f);
    }
}

void DazOvuvEngine::advanceSlides (int n) noexcept
{
    bool still = false;
    for (auto& s : slots)
    {
        if (! s.active)
            continue;
        if (s.pendingChange != 0.0f)
        {
            s.slideCurrent += s.pendingChange;
            s.slideTarget += s.pendingChange;
            s.pendingChange = 0.0f;
        }
        if (s.slideRemaining > 0.0f)
        {
            if (s.slideRemaining <= (float) n)
            {
                s.slideCurrent = s.slideTarget;
                s.slideRemaining = 0.0f;
            }
            else
            {
                s.slideCurrent += s.slideStep * (float) n;
                s.slideRemaining -= (float) n;
            }
        }
        still = still || s.slideRemaining > 0.0f || s.pendingChange != 0.0f;
    }
    slidesActive = still;
    updateKeyTables();
}

double DazOvuvEngine::lfoValue (DazOvuvLfo& l, bool wrapped) noexcept
{
    switch (l.shape)
    {
        case 0: return l.phase;
        case 1: return l.phase < 0.5 ? 1.0 : 0.0;
        case 2:
        {
            const double x = 2.0 * l.phase;
            return x > 1.0 ? 2.0 - x : x;
        }
        case 3: return std::cos (2.0 * pi * l.phase);
        case 4:
            if (wrapped)
                l.randomValue = randomC.next();
            return l.randomValue;
        default: return 0.0;
    }
}

void DazOvuvEngine::advanceLfo (DazOvuvLfo& l, double samples, double samplesRate) noexcept
{
    const double f = l.syncLength > 0.0 ? (tempo / 15.0) / l.syncLength : l.rate;
    l.phase += samples * f / samplesRate;
    const bool wrapped = l.phase >= 1.0 || l.phase < 0.0;
    l.phase -= std::floor (l.phase);
    if (! std::isfinite (l.phase))
        l.phase = 0.0;
    if (wrapped && l.shape == 4)
        l.randomValue = randomC.next();
}

void DazOvuvEngine::prepareVoiceBlock (DazOvuvVoice& v, int m) noexcept
{
    const auto& s = settings;
    const auto& sm = smoothed;
    const float glideStep = (float) m * v.glideRate;
    if (v.glideKey < (float) v.key)
        v.glideKey = std::min ((float) v.key, v.glideKey + glideStep);
    else if (v.glideKey > (float) v.key)
        v.glideKey = std::max ((float) v.key, v.glideKey - glideStep);

    if (v.amp.finished)
    {
        freeVoice (v);
        return;
    }
    for (auto& y : v.stageOut)
        y = flush (y);
    for (auto& y : v.stageIn)
        y = flush (y);
    const double amp = v.amp.advance (m);
    const double modEnv = v.mod.advance (m);

    v.lfo.rate = lfo.rate;
    v.lfo.syncLength = lfo.syncLength;
    v.lfo.shape = lfo.shape;
    advanceLfo (v.lfo, m, internalRate); // draws the random shape's new value when it wraps
    double lfoOut = lfoValue (v.lfo, false);
    const double wheel = s.wheel;
    if (s.wheelDestination == 1)
        lfoOut *= sm.wheelAmount * wheel;

    const double a = sm.lfoAmount, q = sm.wheelAmount, x = sm.modEnvAmount;
    double w = 0.5;
    if (s.lfoDestination == 5)
        w = std::clamp (0.5 * (a * lfoOut + 1.0), 0.0, 1.0);
    const double position = v.unisonCount > 1 ? 2.0 * v.unisonIndex / (v.unisonCount - 1) - 1.0 : 0.0;
    const double level = 10.0 * amp;
    const double targetL = std::clamp (1.0 + position * s.unisonPan, 0.0, 1.0) * keyGainL[(size_t) v.key] * 0.5 * level * w;
    const double targetR = (1.0 - w) * level * std::clamp (1.0 - position * s.unisonPan, 0.0, 1.0) * keyGainR[(size_t) v.key] * 0.5;
    v.gainLStep = flush ((float) ((targetL - v.gainL) / m));
    v.gainRStep = flush ((float) ((targetR - v.gainR) / m));

    const float noise = sm.noise, balance = sm.balance;
    v.levelAStep = ((1.0f - balance) * (1.0f - noise) - v.levelA) / (float) m;
    v.levelBStep = (balance * (1.0f - noise) - v.levelB) / (float) m;
    v.noiseStep = (noise - v.noiseLevel) / (float) m;

    const double octave = s.octaver && (v.unisonIndex & 1) != 0 ? 12.0 : 0.0;
    const double spread = v.unisonCount > 1 ? -s.unisonDetune / 2.0 + v.unisonIndex * s.unisonDetune / (v.unisonCount - 1) : 0.0;
    const double pitch = (double) s.bendRange * s.bend + octave + spread + keyPitch[(size_t) v.key] + (s.transposeSemitones + s.fine) + v.glideKey
                         + v.randomDetune;
    const double base = 220.0 * std::pow (2.0, (pitch - 57.0) / 12.0);

    double envPitch = 1.0, lfoPitch = 1.0;
    if (s.modEnvDestination == 1 || s.modEnvDestination == 2)
        envPitch = std::pow (2.0, (double) truncInt (24.0 * x) * modEnv / 12.0);
    if (s.lfoDestination == 1 || s.lfoDestination == 2)
        lfoPitch = std::pow (2.0, 2.0 * signOf (a) * a * a * a * a * lfoOut);
    double fA = base * envPitch * lfoPitch;
    if (s.wheelDestination == 2)
        fA *= std::pow (2.0, q * q * q * wheel * 2.0);
    double pwA = sm.pulseWidthA;
    double pwB = sm.pulseWidthB;
    if (s.modEnvDestination == 3 || s.modEnvDestination == 4)
        pwA += x * modEnv;
    if (s.lfoDestination == 3 || s.lfoDestination == 4)
        pwA += a * lfoOut;
    if (s.wheelDestination == 3 || s.wheelDestination == 4)
        pwA += q * wheel;
    if (s.modEnvDestination == 4)
        pwB += x * modEnv;
    if (s.lfoDestination == 4)
        pwB += a * lfoOut;
    if (s.wheelDestination == 4)
        pwB += q * wheel;

    double fB = std::pow (2.0, (s.semitonesB + s.detuneB) / 12.0) * base;
    if (s.modEnvDestination == 2)
        fB *= envPitch;
    if (s.lfoDestination == 2)
        fB *= lfoPitch;

    const auto decrement = [this] (double f) {
        const double limited = std::min (std::isfinite (f) ? std::max (f, 0.0) : 0.0, internalRate / 2.0);
        return (float) (limited / internalRate);
    };
    v.incA = decrement (fA);
    v.incB = decrement (fB);
    const auto partner = [] (float phase, double pw) {
        float p = phase - (float) (0.99 - 0.49 * std::clamp (std::isfinite (pw) ? pw : 0.0, 0.0, 1.0));
        return p < 0.0f ? p + 1.0f : p;
    };
    v.phaseA2 = partner (v.phaseA, pwA);
    v.phaseB2 = partner (v.phaseB, pwB);

    double shift = keyCutoff[(size_t) v.key] + s.velocityTracking * (v.velocity - 0.5) * 0.5 + (pitch - 56.0) * s.keyTracking * 0.0084;
    if (s.modEnvDestination == 0)
        shift += signOf (x) * modEnv * x * x;
    if (s.lfoDestination == 0)
        shift += signOf (a) * lfoOut * a * a;
    if (s.wheelDestination == 0)
        shift += signOf (q) * wheel * q * q;
    const double u = clampLow (1.1 * sm.cutoff + shift, 0.0, 0.91);
    const double V = std::pow (2.0, 10.0 * u + 6.0) / internalRate;
    const double h = -1.6 * V * V + 3.6 * V - 1.0;
    v.h = (float) h;
    v.g = (float) ((h + 1.0) / 2.0);
    v.k = (float) (clampLow (keyResonance[(size_t) v.key] + s.resonance, 0.0, 1.0) * (std::exp (1.386249 - 1.5233505494505493 * u) + 1.0) * 2.05344);
    switch (s.filterMode)
    {
        case 1: v.w4 = 3.0f, v.w3 = -3.0f, v.wIn = 0.0f; break;
        case 2: v.w4 = -1.0f, v.w3 = 0.0f, v.wIn = 1.0f; break;
        default: v.w4 = 1.0f, v.w3 = 0.0f, v.wIn = 0.0f; break;
    }
}

void DazOvuvEngine::runVoice (DazOvuvVoice& v, int m) noexcept
{
    // The voice's state lives in locals for the loop, so nothing forces it back to memory between
    // samples.
    const auto& s = settings;
    const float shapeA = s.shapeA, shapeB = s.shapeB;
    const bool sync = s.sync, ring = s.ring;
    const float g = v.g, h = v.h, k = v.k, w4 = v.w4, w3 = v.w3, wIn = v.wIn, smoothing = gainSmoothing;
    const float incA = v.incA, incB = v.incB;
    const float levelAStep = v.levelAStep, levelBStep = v.levelBStep, noiseStep = v.noiseStep, gainLStep = v.gainLStep, gainRStep = v.gainRStep;
    float phaseA = v.phaseA, phaseA2 = v.phaseA2, phaseB = v.phaseB, phaseB2 = v.phaseB2;
    float levelA = v.levelA, levelB = v.levelB, noiseLevel = v.noiseLevel, gainL = v.gainL, gainR = v.gainR, smoothL = v.smoothL, smoothR = v.smoothR;
    float in0 = v.stageIn[0], in1 = v.stageIn[1], in2 = v.stageIn[2], in3 = v.stageIn[3];
    float y1 = v.stageOut[0], y2 = v.stageOut[1], y3 = v.stageOut[2], y4 = v.stageOut[3];
    float dc = v.dc;
    std::uint32_t noiseState = v.noise.x;
    float* outL = mixL.data();
    float* outR = mixR.data();
    for (int i = 0; i < m; ++i)
    {
        noiseState = noiseState * 196314165u + 907633515u;
        const float noise = (float) (noiseState * (1.0 / 4294967296.0)) - 0.125f;
        phaseB -= incB;
        const bool wrappedB = phaseB < 0.0f;
        if (wrappedB)
            phaseB += 1.0f;
        phaseB2 -= incB;
        if (phaseB2 < 0.0f)
            phaseB2 += 1.0f;
        phaseA -= incA;
        if (phaseA < 0.0f)
            phaseA += 1.0f;
        phaseA2 -= incA;
        if (phaseA2 < 0.0f)
            phaseA2 += 1.0f;
        if (sync && wrappedB)
        {
            phaseA2 -= phaseA;
            phaseA = 0.0f;
        }
        const float oscB = phaseB - shapeB * phaseB2;
        float oscA = phaseA - shapeA * phaseA2;
        if (ring)
            oscA *= oscB;

        float x = oscA * levelA + oscB * levelB + noise * noiseLevel - 0.42f - k * y4;
        if (x < 0.0f)
            x = x / (3.0f * x * x + 1.0f); // only the negative half is shaped
        const float n1 = (in0 + x) * g - y1 * h;
        in0 = x;
        y1 = n1;
        const float n2 = (in1 + n1) * g - y2 * h;
        in1 = n1;
        y2 = n2;
        const float n3 = (in2 + n2) * g - y3 * h;
        in2 = n2;
        y3 = n3;
        const float n4 = (in3 + n3) * g - y4 * h;
        in3 = n3;
        y4 = n4;
        float out = wIn * x + w3 * y3 + w4 * y4;
        dc += (out - dc) * 0.0001f;
        if (std::abs (dc) < 1.0e-9f)
            dc = 0.0f;
        out -= dc;

        noiseLevel += noiseStep;
        levelA += levelAStep;
        levelB += levelBStep;
        gainL += gainLStep;
        gainR += gainRStep;
        smoothL += (gainL - smoothL) * smoothing;
        smoothR += (gainR - smoothR) * smoothing;
        outL[i] += out * smoothL;
        outR[i] += out * smoothR;
    }
    v.phaseA = phaseA, v.phaseA2 = phaseA2, v.phaseB = phaseB, v.phaseB2 = phaseB2;
    v.levelA = levelA, v.levelB = levelB, v.noiseLevel = noiseLevel, v.gainL = gainL, v.gainR = gainR, v.smoothL = smoothL, v.smoothR = smoothR;
    v.stageIn[0] = in0, v.stageIn[1] = in1, v.stageIn[2] = in2, v.stageIn[3] = in3;
    v.stageOut[0] = y1, v.stageOut[1] = y2, v.stageOut[2] = y3, v.stageOut[3] = y4;
    v.dc = dc;
    v.noise.x = noiseState;
}

void DazOvuvEngine::rebuildVoiceLists() noexcept
{
    soundingVoices.clear();
    for (int i = 0; i < numVoices - 1; ++i)
        if (voices[(size_t) i].key >= 0)
            soundingVoices.push_back (i);
    voicesChanged = false;
}

void DazOvuvEngine::startGateBlock (bool voicesSounding) noexcept
{
    if (! voicesSounding)
    {
        gate.phase = 0.0;
        gate.step = 0;
        gate.gain = 1.0f - gate.steps[0] * gate.mix;
        return;
    }
    if (positionValid)
    {
        const double v = position * 4.0 / gate.stepLength;
        const double whole = std::floor (v);
        gate.step = std::isfinite (whole) ? (int) std::fmod (std::fmod (whole, 16.0) + 16.0, 16.0) : 0;
        gate.phase = v - whole;
    }
}

void DazOvuvEngine::runGate (float* left, float* right, int count) noexcept
{
    if (! blockSounding || gate.mix < 0.001f)
        return;
    const double increment = ((tempo / 15.0) / gate.stepLength) / rate;
    for (int i = 0; i < count; ++i)
    {
        gate.phase += increment;
        if (gate.phase > 1.0)
        {
            gate.step = (gate.step + 1) % 16;
            gate.phase -= 1.0;
        }
        gate.gain += ((1.0f - gate.steps[gate.step] * gate.mix) - gate.gain) * gate.smoothing;
        gate.gain = flush (gate.gain, 1.0e-6f);
        left[i] *= gate.gain;
        right[i] *= gate.gain;
    }
}

void DazOvuvEngine::startBlock() noexcept
{
    auto& sm = smoothed;
    const auto& s = settings;
    sm.pulseWidthA += (s.pulseWidthA - sm.pulseWidthA) * 0.04f;
    sm.pulseWidthB += (s.pulseWidthB - sm.pulseWidthB) * 0.04f;
    sm.balance += (s.balance - sm.balance) * 0.04f;
    sm.noise += (s.noise - sm.noise) * 0.04f;
    sm.lfoAmount += (s.lfoAmount - sm.lfoAmount) * 0.04f;
    sm.modEnvAmount += (s.modEnvAmount - sm.modEnvAmount) * 0.04f;
    sm.wheelAmount += (s.wheelAmount - sm.wheelAmount) * 0.04f;
    sm.cutoff += (s.cutoff - sm.cutoff) * 0.04f;

    if (voicesChanged)
        rebuildVoiceLists();
    blockSounding = false;
    blockVoiceCount = 0;
    for (int index : soundingVoices)
    {
        auto& v = voices[(size_t) index];
        if (v.key < 0)
            continue;
        prepareVoiceBlock (v, maxBlock * oversampling);
        if (v.key < 0)
            continue;
        blockVoices[(size_t) blockVoiceCount++] = index;
        // Each voice in turn takes the next 512 values of the noise sequence, however the block
        // is split into calls.
        v.noise.x = randomA.x;
        randomA.x = DazOvuvRandom::skip (randomA.x, maxBlock * oversampling);
        blockSounding = true;
    }
    startGateBlock (blockSounding);
    if (delay.initialized)
        delay.updateSpeeds (tempo);
    blockLoudest = 0.0f;
}

void DazOvuvEngine::endBlock() noexcept
{
    arpClock (maxBlock);
    advanceLfo (lfo, maxBlock, rate);
    silence = blockLoudest > 1.0e-6f || blockSounding ? 0.0 : silence + maxBlock;
    if (slidesActive)
        advanceSlides (maxBlock);
}

void DazOvuvEngine::render (float* left, float* right, int n, double positionBeats) noexcept
{
    // Modulation, the arpeggiator and the gate's steps run on a fixed grid of 64-sample blocks
    // that carries across calls, so the output does not depend on how the caller splits it.
    updateKeyTables();
    positionValid = positionBeats >= 0.0;
    if (positionValid)
        position = positionBeats;
    for (int done = 0; done < n;)
    {
        if (blockFill == 0)
            startBlock();
        const int count = std::min (maxBlock - blockFill, n - done);
        const int internal = count * oversampling;

        std::fill_n (mixL.begin(), internal, 0.0f);
        std::fill_n (mixR.begin(), internal, 0.0f);
        for (int i = 0; i < blockVoiceCount; ++i)
            runVoice (voices[(size_t) blockVoices[(size_t) i]], internal);

        for (int channel = 0; channel < 2; ++channel)
        {
            const float* in = channel == 0 ? mixL.data() : mixR.data();
            float* out = channel == 0 ? blockL.data() : blockR.data();
            float& x1 = decState[channel][0];
            float& x2 = decState[channel][1];
            float& y1 = decState[channel][2];
            float& y2 = decState[channel][3];
            for (int i = 0; i < internal; ++i)
            {
                const float x = in[i];
                const float y = flush (decB0 * (x + 2.0f * x1 + x2) - decA1 * y1 - decA2 * y2);
                x2 = flush (x1);
                x1 = flush (x);
                y2 = y1;
                y1 = y;
                if ((i & 7) == 7)
                    out[i >> 3] = y;
            }
        }

        runGate (blockL.data(), blockR.data(), count);
        for (int i = 0; i < count; ++i)
        {
            blockL[(size_t) i] = shelf[0].process (blockL[(size_t) i]);
            blockR[(size_t) i] = shelf[1].process (blockR[(size_t) i]);
        }
        if (chorus.on)
            chorus.process (blockL.data(), blockR.data(), count);
        if (delay.on)
            delay.process (blockL.data(), blockR.data(), count);

        for (int i = 0; i < count; ++i)
        {
            // A damaged state can hold values that overflow (a gain of 10^1e30); what leaves the
            // engine is always a number, so one channel never poisons the mix.
            blockL[(size_t) i] = std::isfinite (blockL[(size_t) i] * outputGain) ? blockL[(size_t) i] * outputGain : 0.0f;
            blockR[(size_t) i] = std::isfinite (blockR[(size_t) i] * outputGain) ? blockR[(size_t) i] * outputGain : 0.0f;
            outputGain += (outputTarget - outputGain) * 0.005f;
            left[done + i] += blockL[(size_t) i];
            right[done + i] += blockR[(size_t) i];
            blockLoudest = std::max ({ blockLoudest, std::abs (blockL[(size_t) i]), std::abs (blockR[(size_t) i]) });
        }
        if (positionValid)
            position += count * tempo / 60.0 / rate;

        blockFill += count;
        done += count;
        if (blockFill == maxBlock)
        {
            blockFill = 0;
            endBlock();
        }
    }

    std::array<bool, 128> carried {};
    for (const auto& v : voices)
        if (v.key >= 0)
            carried[(size_t) v.key] = true;
    for (int k = 0; k < 128; ++k)
        if (slots[(size_t) k].active && arpVelocity[(size_t) k] == 0.0f && ! carried[(size_t) k])
            slots[(size_t) k].active = false;
}
} // namespace kelv
