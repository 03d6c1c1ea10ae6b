// Building a Zivero engine, its preparation and the mapping of parameter values to coefficients.
#include "instruments/drgen/zivero/ZiveroEngine.h"

#include "instruments/drgen/zivero/ZiveroState.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace kelv
{
namespace
{
    using Curve = std::array<float, 11>;
    constexpr Curve tDcoLfo { 0, 0.0011639330f, 0.0081278812f, 0.015058375f, 0.021955734f, 0.028820276f, 0.052592173f, 0.078186356f, 0.12057366f, 0.17728077f, 0.21388388f };
    constexpr Curve tAttack { 0.003f, 0.004f, 0.013f, 0.05f, 0.128f, 0.243f, 0.401f, 0.7f, 1.3f, 2.403f, 3.049f };
    constexpr Curve tDecay { 0.0015f, 0.0027f, 0.043f, 0.141f, 0.328f, 0.651f, 1.144f, 2.053f, 3.956f, 8.466f, 10.124f };
    constexpr Curve tRelease { 0.001f, 0.002f, 0.02f, 0.112f, 0.321f, 0.572f, 1.063f, 1.964f, 3.38f, 6.91f, 10.967f };
    constexpr Curve tLfoRate { 7.4422221f, 5.8073549f, 4.3498821f, 3.656347f, 3.1130626f, 2.6711948f, 2.0462937f, 1.3093281f, 0.8514775f, 0.28379297f, 0 };
    constexpr Curve tLfoDelay { 0, 0.229f, 0.447f, 0.547f, 0.833f, 1.0f, 2.074f, 4.775f, 5.612f, 6.774f, 6.706f };
    constexpr Curve tSub { 0, 0.01f, 0.02f, 0.05f, 0.09f, 0.14f, 0.23f, 0.46f, 0.68f, 0.92f, 1.0f };
    constexpr Curve tCutoff { 2.0f, 2.4594316f, 3.321928f, 4.321928f, 5.6836963f, 6.9541965f, 8.543032f, 10.471675f, 12.388018f, 15.163492f, 15.60964f };
    constexpr Curve tEnvAmount { 0, 0.38939768f, 1.6811638f, 2.8879128f, 4.0168433f, 5.0392113f, 6.068635f, 7.287973f, 8.475396f, 8.956633f, 8.972286f };
    constexpr Curve tLfoAmount { 0, 0.09139633f, 0.38038343f, 0.662003f, 0.9684602f, 1.2373159f, 1.4824889f, 1.8573512f, 2.2755351f, 2.664406f, 2.82f };
    constexpr Curve tArp { 0.811f, 0.754f, 0.575f, 0.41f, 0.211f, 0.144f, 0.102f, 0.077f, 0.053f, 0.03f, 0.021f };

    /** An 11-point curve read at x; values outside 0..1 read the nearest end. */
    float curve (const Curve& t, float x)
    {
        if (! (x > 0.0f))
            return t[0];
        const int i = (int) (10.0f * x);
        if (i >= 10)
            return t[10];
        const float f = 10.0f * x - (float) i;
        return (1.0f - f) * t[(size_t) i] + f * t[(size_t) i + 1];
    }

    int truncated (float x, int lo, int hi) { return std::clamp ((int) std::clamp (x, -1.0e6f, 1.0e6f), lo, hi); }

    /** Runs a library call with the nearest-value rounding mode, whatever mode the caller renders in. */
    struct NearestRounding
    {
        int mode = std::fegetround();
        NearestRounding() { std::fesetround (FE_TONEAREST); }
        ~NearestRounding() { std::fesetround (mode); }
    };

    void setEnvelope (ZiveroEnvelope& e, int which, float x, double fs)
    {
        switch (which)
        {
            case 0:
            {
                const double t = curve (tAttack, x);
                e.attack = t == 0.0 ? 1.0f : (float) (1.0 - vendorPowD (0.4117647, 1.0 / (t * fs)));
                break;
            }
            case 1: e.decay = vendorPow (0.1f, 1.0f / (curve (tDecay, x) * (float) fs)); break;
            case 2:
                e.sustain = x;
                e.oneMinusSustain = 1.0f - x;
                break;
            default: e.release = vendorPow (0.1f, 1.0f / (curve (tRelease, x) * (float) fs)); break;
        }
    }
} // namespace

// ---- voice parameters --------------------------------------------------------------------------

void ZiveroVoice::updateGlideCoefficients (bool extended) noexcept
{
    const float x = params[80];
    const float T = 10.0f * x * x * x;
    glideLinear = params[79] >= 0.5f;
    if (! (T > 0.0f))
    {
        glideK = 1.0f;
        glideS = extended ? 1000.0f : 1.0f;
        return;
    }
    glideK = (float) (1.0 - vendorPowD (0.1, 1.0 / ((double) T * fs)));
    glideS = 1.0f / (T * fsf);
}

void ZiveroVoice::applyParameter (int index, float x, bool extended) noexcept
{
    if (index < 0 || index >= ziveroSlotCount)
        return;
    params[(size_t) index] = x;
    const auto wide = [this] (int depth, int flag) { return curve (tDcoLfo, params[(size_t) depth]) * (params[(size_t) flag] >= 0.5f ? 10.0f : 1.0f); };
    const auto pwSource = [] (float v) { return v < 0.333f ? 0 : v < 0.666f ? 1 : 2; };
    const auto subLevel = [this] (int on, int level) { return params[(size_t) on] < 0.5f ? 0.0f : curve (tSub, params[(size_t) level]) * 1.1111112f; };
    switch (index)
    {
        case 0: case 1: dco1Lfo1 = wide (0, 1); break;
        case 2: case 3: dco1Lfo2 = wide (2, 3); break;
        case 4: dco1Env2 = 10.0f * x; break;
        case 5: pwAmount1 = x; break;
        case 6: pwSource1 = pwSource (x); break;
        case 7: dco1.pulse = x >= 0.5f ? 1.0f : 0.0f; break;
        case 8: dco1.saw = x >= 0.5f ? 1.0f : 0.0f; break;
        case 9: case 10: dco1.subLevel = subLevel (9, 10); break;
        case 11: dco1.subFlip = std::clamp (x, 0.0f, 1.0f) * 0.99f; break;
        case 12:
            dco2On = extended && x >= 0.5f;
            dco1.slave = dco2On ? &dco2 : nullptr;
            break;
        case 13: case 14:
            dco2Offset = (params[14] - 0.5f + (float) truncated ((params[13] - 0.5f) * 96.0f, -48, 48)) / 12.0f;
            break;
        case 15: dco2.saw = x >= 0.5f ? 1.0f : 0.0f; break;
        case 16: case 17: dco2.subLevel = subLevel (16, 17); break;
        case 18: dco2.subFlip = std::clamp (x, 0.0f, 1.0f) * 0.99f; break;
        case 19: pwAmount2 = x; break;
        case 20: case 21: dco2Lfo1 = wide (20, 21); break;
        case 22: case 23: dco2Lfo2 = wide (22, 23); break;
        case 24: dco2Env2 = 10.0f * x; break;
        case 25: pwSource2 = pwSource (x); break;
        case 26: dco2.pulse = x >= 0.5f ? 1.0f : 0.0f; break;
        case 27: dco2.syncEnabled = x >= 0.5f; break;
        case 28: crossTo2 = x; break;
        case 29: crossTo1 = x; break;
        case 30: crossShape12 = truncated (5.0f * x + 0.5f, 0, 5); break;
        case 31: crossShape21 = truncated (5.0f * x + 0.5f, 0, 5); break;
        case 32: level1 = x; break;
        case 33: level2 = x; break;
        case 34: noiseLevel = std::max (0.01f, curve (tSub, x)); break;
        case 35: am = x; break;
        case 37: cutoffBase = vendorPow (2.0f, curve (tCutoff, x)); break;
        case 38: resonance = std::clamp (x, 0.0f, 1.0f); break;
        case 40: slope = truncated (3.0f * x + 0.5f, 0, 3); break;
        case 41: filterFm = 16.0f * x * x * x; break;
        case 42: filterFmShape = truncated (5.0f * x + 0.5f, 0, 5); break;
        case 43: envPolarity = x < 0.5f ? 1.0f : -1.0f; break;
        case 44: envAmount = curve (tEnvAmount, x); break;
        case 45: vcfLfo1 = curve (tLfoAmount, x); break;
        case 46: vcfLfo2 = curve (tLfoAmount, x); break;
        case 47: vcaSource = extended ? (x < 0.333f ? 0 : x < 0.666f ? 1 : 2) : (x < 0.5f ? 0 : 1); break;
        case 61: case 62: case 63: case 64: setEnvelope (env1, index - 61, x, fs); break;
        case 65: case 66: case 67: case 68: setEnvelope (env2, index - 65, x, fs); break;
        case 79: case 80: updateGlideCoefficients (extended); break;
        case 83: case 153:
            octaveOffset = (float) truncated (2.0f * params[83] + 0.5f, -1000, 1000) - 1.0f + (extended ? 2.0f * params[153] - 1.0f : 0.0f);
            break;
        case 92: case 93: case 94: case 95: case 96: case 97: case 98: case 99: amounts[index - 92] = 2.0f * x - 1.0f; break;
        case 151: vcaSmooth = x >= 0.5f; break;
        case 256: pitchOffset1 = (x - 0.5f) * 24.0f; break;
        case 257: pitchOffset2 = extended ? (x - 0.5f) * 24.0f : 0.0f; break;
        default: break;
    }
}

// ---- engine ------------------------------------------------------------------------------------

ZiveroEngine::ZiveroEngine()
    : eq (std::make_unique<ZiveroEq>()), delay (std::make_unique<ZiveroDelay>()), vorix (std::make_unique<VorixChorus>()),
      reverb (std::make_unique<ZiveroReverb>())
{
    lfo2.rampStep = 0.0f;
    lfo2.gate = 0.0f;
    for (auto& v : voices)
    {
        v.env1.stage = v.env2.stage = 2;
        v.key = -1;
    }
    routing.fill ({ -1, -1 });
    chorus.prepare (44100.0);
    saturator.prepare (44100.0);
}

void ZiveroEngine::prepare (double sampleRate, bool keepParameters)
{
    NearestRounding nearest;
    fs = sampleRate;
    fsf = (float) sampleRate;
    inverseFs = 1.0f / fsf;
    volumeCoef = 1.0f - vendorPow (0.1f, 400.0f / fsf);
    chorus.prepare (sampleRate);
    cutoffLimit = 2.0f * fsf * 0.4995f;
    piOverTwoFs = 3.14159265f / (2.0f * fsf);
    for (auto& v : voices)
    {
        v.fs = sampleRate;
        v.fsf = fsf;
        v.msPeriod = std::max (1, (int) (sampleRate * 0.001));
        v.halfPeriod = 1.0 / (sampleRate * 2.0);
        v.gateCoef = 1.0f - vendorPow (0.1f, 400.0f / fsf);
        v.ampCoef = v.panCoef = 1.0f - vendorPow (0.1f, 200.0f / fsf);
        v.leakCeiling = vendorPow (0.37f, 10.0f / fsf);
    }
    if (extended)
    {
        modPeriod = std::max (1, (int) (sampleRate * 0.001));
        saturator.prepare (sampleRate);
        eq->prepare (sampleRate);
        delay->prepare (sampleRate);
        vorix->prepare (sampleRate);
        if ((double) reverb->fs != sampleRate)
        {
            reverb->prepare (sampleRate);
            reverb->clear();
        }
        for (int i = 0; i < ziveroSlotCount; ++i)
            setExtendedParameter (i, host[(size_t) i]);
    }
    else if (! keepParameters)
        for (int i = 0; i < ziveroSlotCount; ++i)
            setParameter (i, target[(size_t) i], true);
}

void ZiveroEngine::reset()
{
    delay->clear();
    reverb->clear();
    for (int i = 0; i < ziveroSlotCount; ++i)
    {
        const float d = ziveroOxuDefault (i);
        target[(size_t) i] = applied[(size_t) i] = host[(size_t) i] = d;
        applyExtendedParameter (i, d);
    }
    host[73] = 1.0f;
    host[11] = 0.5f;
    applyExtendedParameter (73, 1.0f);
    applyExtendedParameter (11, 0.5f);
    arp.alignToGrid = false;
    chorus.gateOn = false;
    host[70] = 0.0f;
    applyExtendedParameter (70, 0.0f);
    prepare (fs, true);
}

void ZiveroEngine::setParameter (int index, float value, bool force)
{
    if (index < 0 || index >= ziveroSlotCount)
        return;
    target[(size_t) index] = value;
    if ((index == 37 || index == 38) && ! force && parametersLive)
        return;
    applyEngineParameter (index, value);
    applyToVoices (index, value);
}

void ZiveroEngine::applyToVoices (int index, float x)
{
    for (auto& v : voices)
        v.applyParameter (index, x, extended);
}

bool ZiveroEngine::isModulated (int index) const noexcept
{
    for (const auto& [source, targetIndex] : routing)
        if (source >= 0 && targetIndex == index)
            return true;
    return false;
}

void ZiveroEngine::setExtendedParameter (int index, float value)
{
    if (index < 0 || index >= ziveroSlotCount)
        return;
    target[(size_t) index] = value;
    if (isModulated (index))
        return;
    applyExtendedParameter (index, value);
}

void ZiveroEngine::applyExtendedParameter (int index, float x)
{
    if (index < 0 || index >= ziveroSlotCount)
        return;
    NearestRounding nearest;
    if (index >= 92 && index <= 99)
        engineAmounts[index - 92] = 2.0f * x - 1.0f;
    else if (index == 70)
        chorus.setNoise (x);
    else if (index == 71)
        chorus.setGate (x);
    else if (index == 75 && (x >= 0.5f) != (applied[75] >= 0.5f))
        clearReverb = true;
    else if (index == 149 || index == 150)
    {
        applied[(size_t) index] = x;
        for (auto& v : voices)
        {
            v.xBipolar = std::clamp (applied[149] + v.noteX - 0.5f, -0.5f, 0.5f);
            v.yBipolar = std::clamp (applied[150] + v.noteY - 0.5f, -0.5f, 0.5f);
        }
    }
    else if (index >= 100 && index <= 109)
        eq->setParameter (index, x);
    else if (index >= 110 && index <= 120)
        delay->setParameter (index, x);
    else if (index >= 121 && index <= 133)
        reverb->setParameter (index, x);
    else if (index == 134)
        saturator.on = x >= 0.5f;
    else if (index == 135)
        saturator.target = std::tan (1.55f * std::cbrt (std::max (x, 0.0f)));
    else if (index == 136)
        saturator.post = x >= 0.5f;
    else if (index == 152)
        saturator.antiderivative = x >= 0.5f;
    else if (index >= 137 && index <= 148)
        vorix->setParameter (index, x);
    applyEngineParameter (index, x);
    applyToVoices (index, x);
}

void ZiveroEngine::setArpRate()
{
    static constexpr int S[13] = { 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 9, 8, 6 };
    const float x = applied[86];
    arp.stepLength = arp.sync ? (double) S[truncated (12.0f * x + 0.5f, 0, 12)] / 96.0 : (double) curve (tArp, x);
    arp.gateLength = arp.stepLength * arp.gate;
}

void ZiveroEngine::applyEngineParameter (int index, float x)
{
    const float old = applied[(size_t) index];
    applied[(size_t) index] = x;
    const auto lfoSyncRate = [] (float rate) {
        const float n = std::trunc ((vendorPow (2.0f, 7.0f * (1.0f - rate)) - 1.0f) * 48.37008f + 1.1f);
        return n >= 1.0f ? 192.0 / (double) n : 192.0;
    };
    const auto rampStep = [this] (float v) {
        const float t = curve (tLfoDelay, v);
        return t == 0.0f ? 1.0f : 1.0f / (t * fsf);
    };
    switch (index)
    {
        case 36:
        {
            NearestRounding nearest;
            const float fc = std::min (vendorPow (std::max (x, 0.0f), 1.6f) * 2680.0f + 20.0f, fsf * 0.49f);
            const float t = (float) std::tan ((double) fc * 3.141592653589793 / fs);
            hpB0 = 1.0f / (1.0f + t);
            hpB1 = -hpB0;
            hpFeedback = (1.0f - t) / (1.0f + t);
            break;
        }
        case 154: hpfOn = x >= 0.5f; break;
        case 48: case 49:
            lfo1.sync = applied[49] >= 0.5f;
            lfo1.increment = 21.73913f * vendorPow (2.0f, -curve (tLfoRate, applied[48])) / fsf;
            lfo1.cyclesPerBeat = lfoSyncRate (applied[48]);
            break;
        case 50: lfo1.rampStep = rampStep (x); break;
        case 51:
            lfo1.triggerMode = x >= 0.5f;
            lfo1.gate = lfo1.triggerMode && lfoTrigger < 0.5f ? 0.0f : 1.0f;
            break;
        case 54: case 55:
            if (extended)
            {
                lfo2.sync = applied[55] >= 0.5f;
                lfo2.increment = 0.1f * vendorPow (10.0f, 4.0f * applied[54]) / fsf;
                lfo2.cyclesPerBeat = lfoSyncRate (applied[54]);
            }
            break;
        case 56: if (extended) lfo2.rampStep = rampStep (x); break;
        case 57:
            if (extended)
            {
                lfo2.triggerMode = x >= 0.5f;
                lfo2.gate = lfo2.triggerMode && lfoTrigger < 0.5f ? 0.0f : 1.0f;
            }
            break;
        case 58: lfo2.shape = truncated (5.0f * x + 0.5f, 0, 5); break;
        case 69: chorus.setMode (x); break;
        case 72: case 74:
        {
            const float v = applied[72], p = std::clamp (applied[74], 0.0f, 1.0f);
            const float V = v * (v * (0.32754314f - 1.3922914f * v) - 0.34967893f);
            volumeTarget[0] = std::sqrt (1.0f - p) * V;
            volumeTarget[1] = std::sqrt (p) * V;
            break;
        }
        case 81:
        {
            const bool rising = lfoTrigger < 0.5f && x >= 0.5f;
            lfoTrigger = x;
            Lfo* lfos[2] = { &lfo1, &lfo2 };
            const int retrig[2] = { 52, 59 }, phase[2] = { 53, 60 };
            for (int k = 0; k < (extended ? 2 : 1); ++k)
            {
                auto& l = *lfos[k];
                if (rising && l.triggerMode)
                {
                    l.ramp = 0.0f;
                    l.retrigger = true;
                    if (applied[(size_t) retrig[k]] >= 0.5f)
                    {
                        l.phase = std::clamp (applied[(size_t) phase[k]], 0.0f, 0.999999f);
                        l.wrapped = true;
                    }
                }
                l.gate = l.triggerMode && x < 0.5f ? 0.0f : 1.0f;
            }
            break;
        }
        case 82:
        {
            const bool on = x >= 0.5f;
            if (on && ! holdLatch && heldCount == 0)
                holdFresh = true;
            if (! on && holdLatch)
            {
                holdLatch = false;
                if (! arp.on)
                {
                    for (auto& v : voices)
                    {
                        bool stillHeld = false;
                        for (int i = 0; i < heldCount; ++i)
                            stillHeld = stillHeld || held[i].first == v.key;
                        if (v.active != 0.0f && ! stillHeld)
                            releaseVoice (v, 0.0f);
                    }
                }
                else
                {
                    int keys[128], count = 0;
                    for (int i = 0; i < arp.count; ++i)
                        keys[count++] = arp.played[i].first;
                    for (int i = 0; i < count; ++i)
                    {
                        bool stillHeld = false;
                        for (int h = 0; h < heldCount; ++h)
                            stillHeld = stillHeld || held[h].first == keys[i];
                        if (! stillHeld)
                            noteOffArp (keys[i], 0);
                    }
                }
            }
            holdLatch = on;
            break;
        }
        case 85:
        {
            const bool on = x >= 0.5f;
            if (on && ! arp.on)
            {
                arp.on = true;
                arp.running = arp.count > 0;
                const int mode = arp.alignToGrid && transportRunning && arp.sync ? 1 : 0;
                for (int i = 0; i < heldCount; ++i)
                    arpAddKey (held[i].first, held[i].second, true, mode);
                for (auto& v : voices)
                    if (v.active != 0.0f)
                        releaseVoice (v, 0.0f);
            }
            else if (! on)
            {
                arp.on = false;
                arp.running = false;
            }
            break;
        }
        case 86: setArpRate(); break;
        case 87:
            if ((x >= 0.5f) != arp.sync || old != x)
            {
                if (arp.sounding >= 0)
                    releaseKey (arp.sounding, 0);
                arp.sounding = -1;
                arpClear();
                arp.running = false;
                arp.ready = true;
                arp.step = -1;
                arp.direction = 1;
                arp.octave = 0;
                arp.restart = 0;
                arp.sync = x >= 0.5f;
                setArpRate();
            }
            break;
        case 88: arp.range = 1 << truncated (2.0f * x + 0.5f, 0, 2); break;
        case 89: arp.mode = extended ? truncated (8.0f * x + 0.5f, 0, 8) : (x < 0.333f ? 0 : x < 0.666f ? 1 : 2); break;
        case 90:
            arp.gate = x;
            arp.gateLength = arp.stepLength * x;
            break;
        case 91: keepPosition = x < 0.5f; break;
        default: break;
    }
}

void applyZiveroPreset (ZiveroEngine& engine, const ZiveroPreset& preset, std::shared_ptr<const Tables> tables, double sampleRate)
{
    engine.tables = std::move (tables);
    for (int v = 0; v < 8; ++v)
        engine.voices[(size_t) v].noiseIndex = (int) ((double) v * 85280.625);
    if (preset.extended)
    {
        engine.extended = true;
        engine.routing.fill ({ -1, -1 });
        engine.lfo1.rampStep = engine.lfo1.gate = 0.0f;
        engine.lfo2.rampStep = engine.lfo2.gate = 0.0f;
        engine.holdFresh = true;
        engine.prepare (44100.0, true);
        engine.reset();
        engine.reset();
        for (const auto& [slot, value] : preset.changes)
        {
            if (slot < 0 || slot >= ziveroSlotCount)
                continue;
            engine.host[(size_t) slot] = value;
            engine.setExtendedParameter (slot, value);
        }
        if (preset.hasRouting)
        {
            engine.routing = preset.routing;
            engine.rebuildRoutes = true;
        }
        if (preset.version >= 3)
            engine.arp.alignToGrid = preset.alignToGrid;
        else if (preset.version <= 1)
        {
            const int rates[2] = { 48, 54 }, syncs[2] = { 49, 55 };
            for (int k = 0; k < 2; ++k)
                if (engine.host[(size_t) syncs[k]] >= 0.5f)
                {
                    const float p = vendorPow (2.0f, 7.0f * engine.host[(size_t) rates[k]]);
                    const float t = std::trunc ((p - 1.0f) * 48.37008f + 1.1f);
                    const float d = t >= 1.0f ? std::trunc (9216.0f / t + 0.1f) - 1.0f : 9215.0f;
                    const float w = d * 0.020673936f + 1.0f;
                    engine.host[(size_t) rates[k]] = (float) (1.0 - std::log ((double) w) * 0.2060993);
                }
        }
        engine.prepare (sampleRate, false);
        return;
    }
    engine.prepare (44100.0, true);
    for (int s = 0; s < ziveroSlotCount; ++s)
        engine.setParameter (s, ziveroDefault (s), true);
    engine.parametersLive = true;
    for (auto& v : engine.voices)
    {
        if (v.active != 0.0f)
            v.active = v.gateTarget = 0.0f;
        v.env1.stage = v.env2.stage = 2;
        v.env1.value = v.env2.value = 0.0f;
    }
    for (int s = 0; s < ziveroSlotCount; ++s)
        engine.setParameter (s, ziveroDefault (s), false);
    engine.arp.alignToGrid = preset.alignToGrid;
    for (const auto& [slot, value] : preset.changes)
    {
        if (slot >= 0)
            engine.setParameter (slot, value, false);
        else
            engine.target[48] = engine.applied[48] = value;
    }
    engine.prepare (sampleRate, false);
}
} // namespace kelv
