// The VivuRirer engine: parameter mapping, reset, notes and voices, the control-block voice
// set-up (oscillator kinds, wave row, filter map) and the per-sample voice render.
#include "instruments/drgen/vivurirer/VivuRirerEngine.h"

#include "instruments/drgen/common/DrGenKeyTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelv
{
namespace
{
constexpr double beatTable[12] = { 0.25, 0.375, 0.5, 0.75, 1.0, 2.0, 4.0, 8.0, 16.0, 64.0, 128.0, 256.0 };
constexpr int controlBlock = 32;
constexpr int chunkFrames = 512;

double beatsOf (float v) noexcept { return beatTable[std::clamp ((int) (11.0f * v), 0, 11)]; }

/** Envelope rate: the share of the remaining way covered per sample, over time scale t. */
float envelopeRate (float v, double scale) noexcept
{
    if (v < 0.001f)
        return 1.0f;
    const double f = 0.95 * v + 0.05;
    const double t = scale * f * f * f * f;
    return t < 0.001 ? 1.0f : (float) (0.0002 / t);
}

float releaseRate (float v) noexcept
{
    const double f = 0.95 * v + 0.05;
    const double g = 0.95 * f + 0.05;
    const double t = 50.0 * g * g * g * g;
    return t < 0.001 ? 10.0f : (float) (10.0 * 0.0002 / t);
}

/** A value as a 32-bit phase; out-of-range values and NaN give 0. */
std::uint32_t toPhase (double x) noexcept
{
    if (! (std::abs (x) <= 9.2e18))
        return 0;
    return (std::uint32_t) (std::int64_t) x;
}

/** Multiplies two 5x5 matrices (row-major). */
void multiply5 (const double* a, const double* b, double* out) noexcept
{
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
        {
            double s = 0.0;
            for (int k = 0; k < 5; ++k)
                s += a[r * 5 + k] * b[k * 5 + c];
            out[r * 5 + c] = s;
        }
}
} // namespace

VivuRirerEngine::VivuRirerEngine() : table (silentVivuRirerWaveTable()), voices ((size_t) maxVoiceCount)
{
    params = vivuRirerDefaults();
}

std::uint32_t VivuRirerEngine::nextNoise() noexcept
{
    const std::uint32_t old = noiseSeed;
    noiseSeed = noiseSeed * 196314165u + 907633515u;
    return old;
}

void VivuRirerEngine::setParam (int index, float value) noexcept
{
    if (index < 0 || index >= vivuRirerParamCount)
        return;
    const float v = std::isnan (value) ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    params[(size_t) index] = v;
    switch (index)
    {
        case 0:
        {
            const int mode = (int) (2.0f * v);
            polyMode = mode == 0;
            legatoMode = mode == 2;
            break;
        }
        case 1: transpose = (float) (int) ((v - 0.5f) * 24.0f); break;
        case 2: slideFactor = (1.0f - v) * (1.0f - v) * (1.0f - v) * (1.0f - v) * 0.9f + 0.01f; break;
        case 3: modWheelDest = (int) v; break;
        case 4: modWheelAmount = v; break;
        case 5: oscKind = (int) (9.0f * v); break;
        case 6: oscMod = v; break;
        case 7: noiseLevel = v * v; break;
        case 8: cutoff = v; break;
        case 9: resonance = 0.99f * v; break;
        case 10: keyTracking = v; break;
        case 11: filterVelocity = v; break;
        case 12: filterAttackRate = envelopeRate (v, 500.0); break;
        case 13: filterDecayRate = envelopeRate (v, 50.0); break;
        case 14: filterSustain = v; break;
        case 15: filterReleaseRate = envelopeRate (v, 50.0); break;
        case 16: filterEnvAmount = 2.0f * v - 1.0f; break;
        case 17: lfoShape = (int) (2.0f * v); break;
        case 18: lfoDest = (int) (2.0f * v); break;
        case 19: lfoPeriodBeats = beatsOf (v); break;
        case 20: lfoAmount = 2.0f * v - 1.0f; break;
        case 21: ampAttackRate = envelopeRate (v, 500.0); break;
        case 22: ampDecayRate = envelopeRate (v, 50.0); break;
        case 23: ampSustain = v; break;
        case 24: ampReleaseRate = releaseRate (v); break;
        case 28:
            if (delayOn != (v != 0.0f))
                delayRestart = true;
            delayOn = v != 0.0f;
            break;
        case 29: delayBeats = ((int) (3.0f * v) + 1) * 0.25; break;
        case 33:
            if (chorusOn != (v != 0.0f))
                chorusRestart = true;
            chorusOn = v != 0.0f;
            break;
        case 37:
            if (phaserOn != (v != 0.0f))
                phaserRestart = true;
            phaserOn = v != 0.0f;
            break;
        case 38: phaserPeriodBeats = (float) beatsOf (v); break;
        default: break;
    }
}

void VivuRirerEngine::resetVoice (VivuRirerVoice& v, double rate) noexcept
{
    if (rate != 0.0)
        v.sampleRate = rate;
    for (auto& p : v.phase)
    {
        for (int i = 0; i < 256; ++i)
            nextNoise();
        p = noiseSeed;
    }
    v.key = -1;
    v.velocity = 0.0f;
    v.filterEnvLevel = v.ampEnvLevel = 0.0f;
    v.filterState.fill (0.0);
    v.releasing = true;
    v.gainL = v.gainR = -1.0f;
}

void VivuRirerEngine::setRate (double rate)
{
    sampleRate = rate;
    delaySize = std::max (1, (int) (1.5 * rate));
    chorusSize = std::max (1, (int) (0.01 * rate));
    delayBuffer.assign ((size_t) delaySize, 0.0f);
    chorusBuffer.assign ((size_t) chorusSize, 0.0f);
    keyVelocity.fill (0.0f);
    lfoPhase = 0.0;
    for (auto& v : voices)
        resetVoice (v, rate);
    holdCounter = 0;
    heldL = heldR = 0.0f;
    tailCounter = -1;
    delayRestart = chorusRestart = phaserRestart = true;
}

void VivuRirerEngine::reset (double rate, const float* newParams)
{
    noiseSeed = 0;
    tempo = 120.0;
    position = 0.0;
    lfoSynced = false;
    keyVelocity.fill (0.0f);
    lastKey = 0;
    delayOn = chorusOn = phaserOn = false;
    keyPitch.fill (0.0f);
    ageCounter = 1;
    keyGainL.fill (1.0f);
    keyGainR.fill (1.0f);
    lfoValue = 0.0f;
    lfoPhase = 0.0;
    tailCounter = 0;
    for (auto& v : voices)
    {
        v = VivuRirerVoice {};
        resetVoice (v, 0.0);
    }
    const auto& defaults = vivuRirerDefaults();
    for (int i = 0; i < vivuRirerParamCount; ++i)
        setParam (i, defaults[(size_t) i]);
    holdCounter = 0;
    heldL = heldR = 0.0f;
    delayRestart = chorusRestart = phaserRestart = true;
    delayPos = chorusPos = 0;
    delayFilterState = 0.0f;
    chorusPhaseL = 0.62f;
    chorusPhaseR = 0.1f;
    allpassL.fill (0.0f);
    allpassR.fill (0.0f);
    lastOutL = lastOutR = 0.0f;
    smoothedFreq = -1.0f;
    phaserPhase = 0.0f;
    if (newParams != nullptr)
        for (int i = 0; i < vivuRirerParamCount; ++i)
            setParam (i, newParams[i]);
    setRate (44100.0);
    if (rate != 44100.0 && rate > 0.0)
        setRate (rate);
    voiceLimit = maxVoices;
    keys.fill (VivuRirerKey {});
    playing = playingChanged = false;
}

void VivuRirerEngine::startNote (int key, double velocity, double level, double pan, double pitchCents) noexcept
{
    key = std::clamp (key, 0, 127);
    auto& record = keys[(size_t) key];
    if (record.active)
        keyEvent ((unsigned) key, 0.0f);
    record = VivuRirerKey {};
    record.active = true;
    record.level = level;
    record.pan = pan;
    record.pitchCents = pitchCents;
    const float q = (float) (std::log (10.0 * velocity + 1.0) * 0.32845873 * 127.0);
    float quantised = 0.0f;
    if (std::isfinite (q) && std::abs (q) < 2147483648.0f)
        quantised = (float) std::clamp ((int) q, 0, 127) * 0.007874016f;
    keyEvent ((unsigned) key, quantised);
}

void VivuRirerEngine::retrigger (VivuRirerVoice& v, int key) noexcept
{
    v.filterEnvLevel = 0.0f;
    v.filterEnvTarget = 4.0f;
    v.filterEnvRate = filterAttackRate;
    v.ampEnvTarget = 4.0f;
    v.ampEnvRate = ampAttackRate;
    v.releasing = false;
    lastKey = key;
}

void VivuRirerEngine::keyEvent (unsigned key, float velocity) noexcept
{
    if (key > 127)
        return;
    const int k = (int) key;
    keyVelocity[key] = velocity;
    if (velocity > 0.0f)
    {
        int chosen = -1;
        if (polyMode)
        {
            const int n = std::min (voiceLimit, maxVoices);
            if (n <= 0)
                return;
            for (int i = n - 1; i >= 0 && chosen < 0; --i)
                if (voices[(size_t) i].key < 0)
                    chosen = i;
            if (chosen < 0)
            {
                chosen = n - 1;
                for (int i = n - 1; i >= 0; --i)
                    if (voices[(size_t) i].age < voices[(size_t) chosen].age)
                        chosen = i;
            }
        }
        else
            chosen = 0;
        auto& v = voices[(size_t) chosen];
        v.age = ++ageCounter;
        v.glidePitch = (float) lastKey;
        if (legatoMode && ! polyMode)
        {
            bool others = false;
            for (int i = 0; i < 128 && ! others; ++i)
                others = i != k && keyVelocity[(size_t) i] != 0.0f;
            if (! others)
                v.glidePitch = (float) k;
            v.velocity = velocity;
            v.key = k;
            if (! v.releasing)
            {
                lastKey = k;
                return;
            }
        }
        v.velocity = velocity;
        v.key = k;
        retrigger (v, k);
        return;
    }
    for (auto& v : voices)
    {
        if (v.key != k)
            continue;
        if (legatoMode && ! polyMode)
        {
            int other = -1;
            for (int i = k - 1; i >= 0 && other < 0; --i)
                if (keyVelocity[(size_t) i] != 0.0f)
                    other = i;
            for (int i = k + 1; i < 128 && other < 0; ++i)
                if (keyVelocity[(size_t) i] != 0.0f)
                    other = i;
            if (other >= 0)
            {
                v.key = other;
                v.velocity = keyVelocity[(size_t) other];
                lastKey = other;
                continue;
            }
        }
        v.releasing = true;
        v.filterEnvTarget = 0.0f;
        v.filterEnvRate = filterReleaseRate;
        v.ampEnvTarget = 0.0f;
        v.ampEnvRate = ampReleaseRate;
    }
}

void VivuRirerEngine::updateKeyGains() noexcept
{
    drgen::fillKeyTables (
        keyGainL, keyGainR, keyPitch, [this] (int k) { return keys[(size_t) k].active; },
        [this] (int k, float& gainLeft, float& gainRight, float& pitch) {
            const auto& record = keys[(size_t) k];
            pitch = (float) ((record.pitchCents + record.glide.current) / 100.0);
            if (! panLaw)
            {
                gainLeft = gainRight = (float) record.level;
                return;
            }
            const double angle = record.pan < -1.0 ? 0.0 : (std::min (record.pan, 1.0) + 1.0) * std::numbers::pi / 4.0;
            gainLeft = (float) (std::cos (angle) * record.level);
            gainRight = (float) (std::sin (angle) * record.level);
        });
}

void VivuRirerEngine::setUpBlock (VivuRirerVoice& v) noexcept
{
    const double f = v.frequency;
    float m = oscMod;
    if (lfoDest == 2)
        m += 12.0f * lfoValue;
    const double r = std::exp2 ((double) (int) (24.0f * m - 12.0f) / 12.0 + (double) 0.00625f);
    const double toIncrement = 4294967295.0 / sampleRate;
    auto setOsc = [&v, toIncrement] (int i, double hz, float gain) {
        v.increment[(size_t) i] = toPhase (hz * toIncrement);
        v.gain[(size_t) i] = gain;
    };
    constexpr float defaultGains[8] = { 1.0f, -1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f };
    for (int i = 0; i < 8; ++i)
        v.gain[(size_t) i] = defaultGains[i];
    const std::uint32_t d = toPhase ((1.0 - std::abs ((double) m)) * 4294967296.0);
    switch (oscKind)
    {
        case 0:
            setOsc (0, f, 1.0f);
            setOsc (1, f, -1.0f);
            setOsc (2, f, 1.0f);
            v.phase[1] = v.phase[0] + d;
            v.phase[2] = v.phase[0];
            v.oscCount = d == 0 ? 1 : 3;
            break;
        case 1:
            setOsc (0, f, 1.0f);
            setOsc (1, r * f, 1.0f);
            v.oscCount = 2;
            break;
        case 2:
        case 7:
            setOsc (0, f, 1.0f);
            setOsc (1, f, oscKind == 2 ? -1.0f : 1.0f);
            v.phase[1] = v.phase[0] + d;
            v.oscCount = 2;
            break;
        case 3:
            setOsc (0, f, 1.0f);
            setOsc (1, f, -1.0f);
            setOsc (2, r * f, 1.0f);
            v.phase[1] = v.phase[0] + 0x7FFFFFFFu;
            v.oscCount = 3;
            break;
        case 4:
            setOsc (0, f, 1.0f);
            setOsc (1, f, -1.0f);
            setOsc (2, r * f, 1.0f);
            setOsc (3, r * f, -1.0f);
            v.phase[1] = v.phase[0] + 0x8FFFFFFFu;
            v.phase[3] = v.phase[2] + 0x8FFFFFFFu;
            v.oscCount = 4;
            break;
        case 5:
            for (int i = 0; i < 8; ++i)
                setOsc (i, f * (1.0 + (-0.05 + 0.0125 * i) * m), 0.5f);
            v.oscCount = 8;
            break;
        case 6:
        {
            const std::uint32_t spread = toPhase (std::abs ((double) m / 2.0) * 4294967296.0);
            for (int i = 0; i < 6; ++i)
            {
                setOsc (i, f, 0.5f);
                v.phase[(size_t) i] = v.phase[0] + (std::uint32_t) i * spread;
            }
            v.oscCount = 6;
            break;
        }
        case 8:
        case 9:
            setOsc (0, (oscKind == 8 ? 0.5 : 1.5) * f * (1.0 - 0.01 * m), 1.0f);
            setOsc (1, f, 1.0f);
            setOsc (2, 2.0 * f * (1.0 + 0.01 * m), 1.0f);
            v.oscCount = 3;
            break;
        default: v.oscCount = 0; break;
    }
    const double f0 = v.oscCount > 0 ? (double) v.increment[0] / toIncrement : f;
    int row = 0;
    if (f0 > sampleRate / 2048.0)
        row = std::clamp (1023 - (int) std::min (0.5 / f0 * sampleRate, 1.0e6), 0, 1023);
    v.waveRow = table->data() + (size_t) row * vivuRirerRowLength;

    float cp = 4.0f + 10.3f * cutoff + 0.103f * v.drift + keyTracking * (float) (v.notePitch - 48.0) / 12.0f
               + filterVelocity * (v.velocity - 0.5f) * 14.0f;
    if (lfoDest == 0)
        cp += 4.0f * lfoValue;
    const double fc = std::min (std::exp2 ((double) cp) * (1.0 + v.filterEnvLevel * (std::exp2 (10.0 * filterEnvAmount) - 1.0)), 20000.0);
    const double g = std::clamp (6.25 / (sampleRate * 4096.0) * fc, 0.0, 1.0);
    const double k = 4.05 * std::clamp ((double) resonance, 0.0, 1.0);
    double a[25] = {}, b[25];
    const double h = 1.0 - g;
    const double row0[5] = { h, 0.0, 0.0, -g * k, g };
    for (int c = 0; c < 5; ++c)
        a[c] = row0[c];
    for (int r2 = 1; r2 < 4; ++r2)
    {
        for (int c = 0; c < 5; ++c)
            a[r2 * 5 + c] = g * a[(r2 - 1) * 5 + c];
        a[r2 * 5 + r2] += h;
    }
    a[24] = 1.0;
    for (int i = 0; i < 12; ++i)
    {
        multiply5 (a, a, b);
        std::copy (b, b + 25, a);
    }
    for (int r2 = 0; r2 < 4; ++r2)
    {
        for (int c = 0; c < 4; ++c)
            v.filterMatrix[(size_t) (r2 * 4 + c)] = a[r2 * 5 + c];
        v.filterMatrix[(size_t) (16 + r2)] = a[r2 * 5 + 4];
    }
}

void VivuRirerEngine::processVoice (VivuRirerVoice& v, float* left, float* right, int frames) noexcept
{
    float e = v.velocity;
    if (v.ampEnvTarget == 0.0f && v.ampEnvLevel < 0.00001f)
        e = 0.0f;
    v.gainTargetL = keyGainL[(size_t) v.key] * e;
    v.gainTargetR = keyGainR[(size_t) v.key] * e;
    if (v.gainL < 0.0f)
        v.gainL = v.gainTargetL;
    if (v.gainR < 0.0f)
        v.gainR = v.gainTargetR;
    if (v.releasing && e == 0.0f && v.gainL < 0.00001f && v.gainR < 0.00001f)
    {
        resetVoice (v, 0.0);
        return;
    }
    const std::uint32_t old = nextNoise();
    v.drift += (((float) old * 4.656612873077393e-10f - 1.0f) - v.drift) * 0.01f;
    v.glidePitch += ((float) v.key - v.glidePitch) * slideFactor;
    v.notePitch = (double) v.glidePitch + transpose + 0.08 * v.drift + (lfoDest == 1 ? 12.0 * lfoValue : 0.0) + keyPitch[(size_t) v.key];
    v.frequency = 220.0 * std::exp2 ((v.notePitch - 57.0) / 12.0);
    setUpBlock (v);

    const auto& m = v.filterMatrix;
    for (int i = 0; i < frames; ++i)
    {
        const std::uint32_t before = nextNoise();
        const std::uint32_t dither = noiseSeed & 0x3FFFFFu;
        float osc = 0.0f;
        for (int o = 0; o < v.oscCount; ++o)
        {
            osc += v.waveRow[(v.phase[(size_t) o] + dither) >> 21] * v.gain[(size_t) o];
            v.phase[(size_t) o] += v.increment[(size_t) o];
        }
        const float noise = ((float) before * 2.3283064365386963e-10f * 2.0f - 1.0f) * noiseLevel;
        const double u = v.ampEnvLevel * ((noise + osc) * 0.2f + 0.07f);
        const auto& s = v.filterState;
        std::array<double, 4> next {};
        for (int r = 0; r < 4; ++r)
            next[(size_t) r] = m[(size_t) (r * 4)] * s[0] + m[(size_t) (r * 4 + 1)] * s[1] + m[(size_t) (r * 4 + 2)] * s[2]
                               + m[(size_t) (r * 4 + 3)] * s[3] + m[(size_t) (16 + r)] * u;
        next[0] = next[0] / (next[0] * next[0] + 1.0);
        v.filterState = next;
        const auto y = (float) next[3];
        v.dcState += (y / 0.2f - v.dcState) * 0.005f;
        const float out = y / 0.2f - v.dcState;
        v.filterEnvLevel += (v.filterEnvTarget - v.filterEnvLevel) * v.filterEnvRate;
        v.ampEnvLevel += (v.ampEnvTarget - v.ampEnvLevel) * v.ampEnvRate;
        v.gainL += (v.gainTargetL - v.gainL) * 0.005f;
        v.gainR += (v.gainTargetR - v.gainR) * 0.005f;
        if (v.filterEnvLevel > 1.0f)
        {
            v.filterEnvLevel = 1.0f;
            v.filterEnvTarget = filterSustain;
            v.filterEnvRate = filterDecayRate;
        }
        if (v.ampEnvLevel > 1.0f)
        {
            v.ampEnvLevel = 1.0f;
            v.ampEnvTarget = ampSustain;
            v.ampEnvRate = ampDecayRate;
        }
        left[i] += v.gainL * out;
        right[i] += v.gainR * out;
    }
}

void VivuRirerEngine::render (float* left, float* right, int frames, double startPosition) noexcept
{
    updateKeyGains();
    const auto tailLimit = (std::int32_t) (0.5 * sampleRate);
    double running = startPosition;
    for (int chunkStart = 0; chunkStart < frames; chunkStart += chunkFrames)
    {
        const int n = std::min (chunkFrames, frames - chunkStart);
        position = playing ? running : 0.0;
        if (playingChanged)
        {
            lfoSynced = playing;
            playingChanged = false;
        }
        for (int blockStart = chunkStart; blockStart < chunkStart + n; blockStart += controlBlock)
        {
            const int bf = std::min (controlBlock, chunkStart + n - blockStart);
            float raw = lfoShape == 0 ? (float) std::sin (2.0 * std::numbers::pi * lfoPhase)
                                      : (lfoShape == 1 ? (float) ((1.0 - lfoPhase) * 2.0 - 1.0) : (lfoPhase < 0.5 ? 1.0f : -1.0f));
            lfoValue = lfoAmount >= 0.0f ? raw * lfoAmount * lfoAmount : -raw * lfoAmount * lfoAmount;
            if (lfoSynced)
                lfoPhase = position / lfoPeriodBeats;
            else
                lfoPhase += (1.0 / 60.0) / lfoPeriodBeats * tempo / sampleRate * bf;
            lfoPhase -= std::floor (lfoPhase);

            bool anyVoice = false;
            for (auto& v : voices)
                if (v.key >= 0)
                {
                    anyVoice = true;
                    processVoice (v, left + blockStart, right + blockStart, bf);
                }
            position += bf / sampleRate * tempo / 60.0;
            if (anyVoice)
                tailCounter = 0;
            else if (tailCounter != -1)
                tailCounter += bf;
            if (tailCounter != -1 && tailCounter < tailLimit)
                runEffects (left + blockStart, right + blockStart, bf, position);
        }
        if (playing)
            running += n / sampleRate * tempo / 60.0;
        if (glidePending)
        {
            bool still = false;
            for (auto& record : keys)
                if (record.glide.moving())
                {
                    record.glide.advance (n);
                    still = still || record.glide.remaining > 0.0f;
                }
            glidePending = still;
            updateKeyGains();
        }
    }
    for (int k = 0; k < 128; ++k)
    {
        auto& record = keys[(size_t) k];
        if (! record.active || keyVelocity[(size_t) k] != 0.0f)
            continue;
        bool sounding = false;
        for (const auto& v : voices)
            sounding = sounding || v.key == k;
        record.active = sounding;
    }
}
} // namespace kelv
