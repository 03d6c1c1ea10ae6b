// Set-up side of the synth engine: creation, configuration, the parameter mapping, the
// modulation matrix, controllers and the per-key outputs.
#include "instruments/vexic/VexicEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kelv::vexic
{
namespace
{
    /** Truncation towards zero; a NaN or a value out of range gives the smallest integer. */
    int truncInt (double v) noexcept { return v > -2147483649.0 && v < 2147483648.0 ? (int) v : INT_MIN; }

    double envelopeTime (double b) noexcept { return std::max (50.0 * b * b * b * b, 0.00101); }

    float lfoAmountOf (float b, bool plain) noexcept
    {
        const int v = plain ? truncInt (199.0 * b - 99.0) : (truncInt (199.0 * b) == INT_MIN ? INT_MIN : truncInt (199.0 * b) - 99);
        return v == INT_MIN ? -0.99f : (float) std::clamp (v, -99, 100) / 100.0f;
    }
} // namespace

const std::array<float, 65536 * 3>& filterTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<float, 65536 * 3>>();
        for (int i = 0; i < 65536; ++i)
        {
            const double u = i / 65535.0;
            const double fc = std::pow (2.0, 9.0 * u + 5.0), w = 2.0 * fc / 44100.0;
            const double k = -1.6 * w * w + 3.6 * w - 1.0, p = (k + 1.0) / 2.0;
            const double high = u > 0.7 ? 0.888888888888889 * (u - 0.7) * (u - 0.7) : 0.0;
            (*t)[(size_t) (3 * i)] = (float) k;
            (*t)[(size_t) (3 * i + 1)] = (float) p;
            (*t)[(size_t) (3 * i + 2)] = (float) (0.98 * (0.95 * std::exp (1.386249 * (1.0 - p)) + high) + 1.96 * std::pow (1.0 - u, 1.5));
        }
        return t;
    }();
    return *table;
}

namespace
{
    /** The table of a spectrum as stored in a state: values that are not numbers count as 0 and
        amplitudes are held to +-16, so no drawn wave can put infinities or NaNs into the mix. */
    std::shared_ptr<const WaveTable> playableTable (const Spectrum& spectrum)
    {
        Spectrum clean = spectrum;
        for (size_t i = 0; i < clean.size(); ++i)
        {
            auto& v = clean[i];
            v = std::isfinite (v) ? v : 0.0f;
            if (i < 128)
                v = std::clamp (v, -16.0f, 16.0f);
        }
        return waveTableFor (clean);
    }
} // namespace

std::unique_ptr<VexicSettingsBlock> makeSettingsBlock (const VexicSettings& settings, std::shared_ptr<const BuiltinSpectra> spectra)
{
    auto block = std::make_unique<VexicSettingsBlock>();
    block->settings = settings;
    block->valid = settings.valid;
    block->spectra = spectra != nullptr ? std::move (spectra) : loadBuiltinSpectra ({});
    block->sine = playableTable (block->spectra->spectra[1]);
    for (int i = 0; i < waveCount; ++i)
    {
        const float v = settings.params[(size_t) (306 + i)];
        const int s = std::isfinite (v) && v > -1.0f && v < 33.0f ? (int) v : -1;
        block->selectors[(size_t) i] = s;
        if (s == 0)
            block->tables[(size_t) i] = playableTable (settings.customWaves[(size_t) i]);
        else if (s >= 1)
            block->tables[(size_t) i] = playableTable (block->spectra->spectra[(size_t) s]);
    }
    return block;
}

VexicEngine::VexicEngine()
{
    for (auto& v : voices)
        v.engine = this;
    for (auto& o : osc)
        o.pan = 0.5f;
    laneNote.fill (-1);
}

std::unique_ptr<VexicEngine> VexicEngine::create()
{
    filterTable();
    return std::unique_ptr<VexicEngine> (new VexicEngine());
}

void VexicEngine::resetSequencerRuntime() noexcept
{
    seqPhase = 0.0;
    seqOddStep = false;
    seqStepDue = seqForward = true;
    seqCurrent = -2;
    laneNote.fill (-1);
}

void VexicEngine::allKeysUp() noexcept
{
    const float pedal = cc[64];
    cc[64] = 0.0f;
    for (int k = 0; k < 128; ++k)
    {
        keyLevel[(size_t) k] = 0.0f;
        noteOff (k);
    }
    cc[64] = pedal;
}

void VexicEngine::configure (double rate, const VexicSettingsBlock& newBlock) noexcept
{
    block = &newBlock;
    effects.restart();

    phaseSeed = 22222;
    keyLevel.fill (0.0f);
    cc.fill (0.0f);
    noteCounter = 0;
    keyVelocity.fill (0);
    cc[7] = 1.0f;
    cc[10] = 0.5f;
    aftertouch = pitchWheel = 0.0f;
    ccLinks = newBlock.settings.ccLinks;

    seqPlay = seqDual = seqPingPong = seqRandom = seqSwing = false;
    seqStep.fill (0);
    seqSteps = 16;
    seqIdle = true;
    seqCount = seqMode = 0;
    seqLevel = 1.0f;
    seqStepLength = 1.0;
    seqSwingAmount = 0.0;
    resetSequencerRuntime();
    prepared = {};
    seqSeed = 2222;
    for (auto& v : voices)
    {
        v.released = false;
        v.order = 0;
    }

    applySettings (defaultSettings().params);
    allKeysUp();

    sampleRate = rate > 0.0 ? rate : 44100.0;
    cutoffRateShift = (float) (65535.0 * std::log2 (44100.0 / sampleRate) / 9.0);
    smoothCutoff = (float) cutoff;
    smoothResonance = (float) resonance;
    smoothKeyTracking = (float) keyTracking;
    smoothVelocityTracking = (float) velocityTracking;
    smoothEnvAmount = (float) filterEnvAmount;
    smoothLfoAmount = (float) filterLfoAmount;
    for (auto& o : osc)
        o.freqShiftReached = o.freqShift;
    lfoPhase = { 0.0, 0.0 };

    for (auto& v : voices)
    {
        v.sampleRate = (float) sampleRate;
        v.freeUp();
        v.glidePitch = 48.0f;
        v.elapsed = 0.0;
        v.releaseTime = 0.0;
        v.lfoPhase = { 0.0, 0.0 };
    }
    outputGain = { gain * 0.5f, gain * 0.5f };
    lastKey = -1;
    effects.prepare (sampleRate);

    resetSequencerRuntime();
    if (! seqIdle)
    {
        seqIdle = true;
        releaseLaneNotes();
        resetSequencerRuntime();
    }

    applySettings (newBlock.settings.params);
    for (auto& k : keys)
    {
        k = VexicKeySlot {};
        k.bendReference = std::nanf ("");
    }
    slidesActive = false;
}

void VexicEngine::applySettings (const std::array<float, paramCount>& values) noexcept
{
    params = values;
    cutoff = resonance = keyTracking = velocityTracking = filterEnvAmount = filterLfoAmount = 0.0;
    lfoSpeed = { 0.01, 0.01 };
    lfoSync = { 0, 0 };
    lfoFree = { false, false };
    modSource.fill (0);
    modDest.fill (-1);
    modAmount.fill (0.0f);
    bendRange = 2.0f;
    filterMode = 0;
    polyphony = 32;
    unisonVoices = 1;
    glideMode = 0;
    const WaveTable* sine = block != nullptr && block->sine != nullptr ? block->sine.get() : nullptr;
    waves.fill (sine);
    for (int i = 316; i <= 339; ++i)
        setParameter (i, params[(size_t) i]);
    for (int i = 0; i <= 315; ++i)
        setParameter (i, params[(size_t) i]);
}

float VexicEngine::lfoValue (int which) const noexcept
{
    const auto* table = waves[(size_t) (6 + which)];
    if (table == nullptr)
        return 0.0f;
    const double position = 255.0 * lfoPhase[(size_t) which];
    const int n = std::clamp ((int) position, 0, 255);
    return table->valueAt (0, n + (position - n));
}

float VexicEngine::modulatedValue (int a, float x) const noexcept
{
    if (a > 293)
        return x;
    for (int k = 0; k < 8; ++k)
    {
        const int source = modSource[(size_t) k];
        if (source == 0 || modDest[(size_t) k] != a)
            continue;
        float value = 0.0f;
        if (source == 1)
            value = modVelocity;
        else if (source == 2 || source == 3)
            value = lfoValue (source - 2);
        else if (source == 4)
            value = aftertouch;
        else if (source == 5)
            value = pitchWheel;
        else if (source >= 7 && source <= 134)
            value = cc[(size_t) (source - 7)];
        x += value * modAmount[(size_t) k];
    }
    return std::clamp (x, 0.0f, 1.0f);
}

void VexicEngine::applyModulation() noexcept
{
    for (int k = 0; k < 8; ++k)
    {
        const int d = modDest[(size_t) k];
        if (modSource[(size_t) k] != 0 && d >= 0 && d < linkCount)
            setParameter (d, params[(size_t) d]);
    }
}

void VexicEngine::setOscParameter (int number, float b) noexcept
{
    if (number <= 108)
    {
        auto& o = osc[(size_t) ((number - 25) % 6)];
        switch ((number - 25) / 6)
        {
            case 0: o.on = b > 0.5f; break;
            case 1: o.coarse = (float) std::clamp (truncInt (198.0 * b - 99.0), -99, 99); break;
            case 2: o.fine = (float) std::clamp (truncInt (198.0 * b - 99.0), -99, 99) / 100.0f; break;
            case 3: o.freqShift = 4000.0 * std::pow (2.0 * b - 1.0, 5.0); break;
            case 4: o.freeRun = b != 0.0f; break;
            case 5: o.phase = b; break;
            case 6: o.velocity = b; break;
            case 7: o.init = b * b; break;
            case 8: o.attack = (float) envelopeTime (b); break;
            case 9: o.decay = (float) envelopeTime (b); break;
            case 10: o.sustain = b * b; break;
            case 11: o.release = (float) envelopeTime (b); break;
            case 12: o.pan = b; break;
            default: o.mix = b * b; break;
        }
    }
    else if (number <= 144)
    {
        const int s = (number - 109) % 6, t = (number - 109) / 6;
        const float v = (float) truncInt (100.0 * b) / 100.0f;
        osc[(size_t) s].fmTo[(size_t) t] = std::isfinite (b) ? v * v : 0.0f;
    }
    else
    {
        const int l = (number - 145) / 6, n = (number - 145) % 6;
        const float amount = lfoAmountOf (b, n == 0 || n == 4);
        (l == 0 ? osc[(size_t) n].lfo1Amount : osc[(size_t) n].lfo2Amount) = amount;
    }
}

void VexicEngine::setParameter (int number, float raw) noexcept
{
    if (number < 0 || number >= paramCount || number == 294)
        return;
    const float b = modulatedValue (number, raw);
    switch (number)
    {
        case 0: gain = (float) std::pow (10.0, 3.0 * b - 1.5); return;
        case 2: transpose = (float) std::clamp (truncInt (48.0 * b - 24.0), -24, 24); return;
        case 3: ampAttack = envelopeTime (b); return;
        case 4: ampDecay = envelopeTime (b); return;
        case 5: ampSustain = (double) b * b; return;
        case 6: ampRelease = 0.35 * envelopeTime (b) + 0.02; return;
        case 7: velocityCurve = std::max (0.0f, 2.0f * b + 1.0f); return;
        case 8: unisonDetune = b; return;
        case 9: unisonPan = std::clamp (b, 0.0f, 1.0f); return;
        case 10: glideTime = std::max (b * b * b, 0.0001f); return;
        case 11: filterEnvToPitch = std::clamp (truncInt (48.0 * b - 24.0), -24, 24) / 12.0; return;
        case 12: lfo2ToPitch = (double) b * b / 12.0; return;
        case 13:
        case 14: lfoSpeed[(size_t) (number - 13)] = 20.0 * b * b * b + 0.01; return;
        case 15: cutoff = b; return;
        case 16: resonance = b; return;
        case 17: keyTracking = b; return;
        case 18: velocityTracking = b; return;
        case 19: filterAttack = envelopeTime (b); return;
        case 20: filterDecay = envelopeTime (b); return;
        case 21: filterSustain = (double) b * b; return;
        case 22: filterRelease = envelopeTime (b); return;
        case 23:
        {
            const double s = 2.0 * b - 1.0;
            filterEnvAmount = s < 0.0 ? -s * s : s * s;
            return;
        }
        case 24: filterLfoAmount = (double) b * b * b; return;
        case 295: bendRange = (float) std::clamp (truncInt (12.0 * b), 0, 12); return;
        case 296:
        case 298: lfoSync[(size_t) ((number - 296) / 2)] = truncInt (b); return;
        case 297:
        case 299: lfoFree[(size_t) ((number - 297) / 2)] = b != 0.0f; return;
        case 300: filterMode = std::min (truncInt (b), 3); return;
        case 301: polyphony = truncInt (b); return;
        case 302: unisonVoices = std::clamp (truncInt (b), 0, 7) + 1; return;
        case 303: glideMode = (int) (std::uint8_t) (truncInt (b) == INT_MIN ? 0 : truncInt (b)); return;
        default: break;
    }
    if (number == 1 || (number >= 227 && number <= 293) || number == 304 || number == 305 || number == 314 || number == 315)
        setEffectParameter (number, b);
    else if (number >= 25 && number <= 156)
        setOscParameter (number, b);
    else if (number >= 157 && number <= 226)
        setSeqParameter (number, b);
    else if (number >= 306 && number <= 313)
        selectWave (number - 306, truncInt (b));
    else if (number >= 316 && number <= 323)
        modSource[(size_t) (number - 316)] = truncInt (b);
    else if (number >= 324 && number <= 331)
    {
        const int v = truncInt (b);
        modDest[(size_t) (number - 324)] = v == INT_MIN ? INT_MAX : v - 1;
    }
    else if (number >= 332 && number <= 339)
    {
        const int v = truncInt (199.0 * b - 99.0);
        modAmount[(size_t) (number - 332)] = v == INT_MIN ? -0.99f : (float) std::clamp (v, -99, 100) / 100.0f;
    }
}

void VexicEngine::selectWave (int index, int selector) noexcept
{
    if (index < 0 || index >= waveCount || selector < 0 || selector > 32 || block == nullptr)
        return;
    // Tables are built before the settings reach the engine; one not built leaves the wave.
    if (block->selectors[(size_t) index] == selector && block->tables[(size_t) index] != nullptr)
        waves[(size_t) index] = block->tables[(size_t) index].get();
    else if (selector == 1 && block->sine != nullptr)
        waves[(size_t) index] = block->sine.get();
}

void VexicEngine::controlChange (int n) noexcept
{
    if (n < 0 || n > 127)
        return;
    if (n == 64)
    {
        if (cc[64] == 0.0f)
            for (int k = 0; k < 128; ++k)
                if (keyLevel[(size_t) k] == 0.0f && keyVelocity[(size_t) k] != 0)
                    noteOff (k);
    }
    else if (n == 121)
    {
        cc.fill (0.0f);
        cc[7] = 1.0f;
        cc[10] = 0.5f;
        for (int c = 0; c <= 126; ++c)
            if (c != 32 && c != 64 && c != 121 && c != 123)
                controlChange (c);
    }
    else if (n == 123)
        allKeysUp();
    else
        for (int i = 0; i < linkCount; ++i)
            if (ccLinks[(size_t) i] == n)
            {
                params[(size_t) i] = cc[(size_t) n];
                setParameter (i, cc[(size_t) n]);
            }
    if (n != 7 && n != 10 && n != 32)
        applyModulation();
}

void VexicEngine::updateKeyOutputs() noexcept
{
    std::array<float, 2> currentGain { 0.0f, 0.0f };
    float currentPitch = 0.0f;
    bool found = false;
    for (int k = 0; k < 128; ++k)
    {
        const auto& slot = keys[(size_t) k];
        if (slot.held)
        {
            const double angle = slot.pan < -1.0 ? 0.0 : (std::min (slot.pan, 1.0) + 1.0) * 0.7853981633974483;
            currentGain = { (float) (slot.level * std::cos (angle)), (float) (slot.level * std::sin (angle)) };
            currentPitch = (float) ((slot.glide.current + slot.pitch) / 100.0);
            if (! found)
            {
                for (int below = 0; below < k; ++below)
                {
                    keyGain[(size_t) below] = currentGain;
                    keyPitch[(size_t) below] = currentPitch;
                }
                found = true;
            }
        }
        keyGain[(size_t) k] = currentGain;
        keyPitch[(size_t) k] = currentPitch;
    }
}

bool VexicEngine::hasVoices() const noexcept
{
    for (const auto& v : voices)
        if (v.key >= 0)
            return true;
    return false;
}
} // namespace kelv::vexic
