// Notes becoming voices in the FM engine (audio thread): stealing, unison layout, portamento,
// the starting state of articulators, operators and filter units, release, kill and glide.
#include "instruments/RenderState.h"
#include "instruments/ziveda/ZivedaEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::ziveda
{
namespace
{
constexpr double tiny = 5.9604644775390625e-08; // 2^-24
constexpr double c5Hz = 523.251130601197;

constexpr std::array<std::array<double, 9>, 4> detuneTable { {
    { 0.877, 1.069, 0.929, 1.181, 1.031, 1.129, 0.887, 1.117, 0.977 },
    { 0.877, 1.069, 0.929, 1.181, 1.031, 1.129, 0.887, 1.117, 0.977 },
    { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 },
    { 0.890472, 1.076426, 0.911577, 1.102536, 1.034126, 1.166861, 0.853971, 1.206273, 1.0 },
} };
constexpr std::array<double, 9> variationTable { 0.9877, 1.0069, 0.9929, 1.0181, 1.0031, 1.0129, 0.9887, 1.0117, 0.9977 };

enum Mapping
{
    keyMapping = 0,
    velocityMapping = 1,
    xMapping = 2,
    yMapping = 3,
    randomMapping = 4,
    unisonMapping = 5
};

/** Whether a mapping curve takes part: it has points and is not flat at its neutral value. */
bool mappingUsed (const ArticulatorState& st, int m) noexcept
{
    return ! st.curves[(size_t) (2 + m)].points.empty() && st.mappingNeutral[(size_t) m] == 0;
}

uint8_t flagByte (int32_t word, int byte) noexcept { return (uint8_t) ((uint32_t) word >> (8 * byte)); }

double durationSum (const CurveState& c, int last) noexcept
{
    double sum = 0.0;
    for (int i = 0; i <= last && i < (int) c.points.size(); ++i)
        sum += c.points[(size_t) i].duration;
    return sum;
}
} // namespace

// ---- curve runner ----

void CurveRunner::start (const CurveState* c, double rateIn, const std::array<double, 4>& factorsIn) noexcept
{
    curve = c;
    tickRate = rateIn;
    factors = factorsIn;
    levelOffset = decayLevelOffset = delta = 0.0;
    if (c == nullptr || ! c->enabled || c->points.empty())
    {
        stage = ended;
        point = -1;
        output = startValue = 0.0;
        phase = 0.0;
        return;
    }
    point = 0;
    const double d0 = c->points[0].duration;
    phase = d0 == 0.0 ? 1.0 : 0.0;
    rate = d0 == 0.0 ? 1.0 : tickRate / d0;
    stage = subStage = c->attackEnd >= 0 ? attack : decay;
    holdInsteadOfLoop = c->emptyLoop;
    startValue = output = levelOf (0);
}

void CurveRunner::finishStart() noexcept
{
    if (point < 0)
        return;
    decayLevelOffset = curve->sustainEnd >= 0 ? factors[2] : 0.0;
    if (stage != attack)
    {
        levelOffset = decayLevelOffset;
        startValue = output = levelOf (0);
    }
    if (! (factors[1] > 0.0))
        holdInsteadOfLoop = 1;
}

double CurveRunner::levelOf (int i) const noexcept
{
    const auto& p = curve->points[(size_t) std::clamp (i, 0, (int) curve->points.size() - 1)];
    double v = p.value;
    if (levelOffset != 0.0)
    {
        v += levelOffset * p.variationWeight;
        if (curve->clampUnit != 0)
            v = std::clamp (v, 0.0, 1.0);
    }
    return v - curve->level;
}

void CurveRunner::settle (double b, bool stopped) noexcept
{
    if (stopped)
    {
        // Holding or ended: the runner sits on its point's level.
        startValue = levelOf (point);
        delta = 0.0;
        phase = 0.0;
    }
    else
    {
        startValue = levelOf (point - 1);
        delta = levelOf (point) - startValue;
        phase = b;
    }
    output = delta != 0.0 ? startValue + delta * curve->segmentShape (point, phase) : startValue;
}

void CurveRunner::advance (double ticks) noexcept
{
    if (point < 0)
        return;
    double b = phase + rate * ticks;
    if (b < 1.0)
    {
        phase = b;
        output = delta != 0.0 ? startValue + delta * curve->segmentShape (point, phase) : startValue;
        return;
    }
    const int last = (int) curve->points.size() - 1;
    bool stopped = false;
    for (int guard = 0; guard < 99999 && b >= 1.0; ++guard)
    {
        const double leftover = rate != 0.0 ? (b - 1.0) / rate : ticks;
        if (stage > 5 || point < curve->holdIndex || curve->holdIndex < 0)
        {
            if (curve->attackEnd >= 0 && point >= curve->attackEnd && subStage <= 2)
            {
                if (stage < looping)
                    stage = decay;
                subStage = decay;
                levelOffset = decayLevelOffset;
            }
            if (point >= last)
            {
                stage = ended;
                stopped = true;
                break;
            }
            ++point;
        }
        else
        {
            if (curve->loopStart < 0)
            {
                stopped = true;
                break;
            }
            subStage = looping;
            point = std::min (curve->loopStart + 1, last);
            if (holdInsteadOfLoop != 0)
            {
                stopped = true;
                break;
            }
        }
        const double factor = stage <= 2 ? factors[0] : stage <= 5 ? factors[1] : (curve->sustainEnd >= 0 ? factors[3] : factors[1]);
        const double w = curve->points[(size_t) point].duration * factor;
        if (! (w > 0.0))
        {
            b = leftover + 1.0;
            rate = 1.0;
        }
        else
        {
            rate = tickRate / w;
            b = leftover * rate;
        }
    }
    settle (b < 1.0 ? b : 1.0, stopped);
}

void CurveRunner::release() noexcept
{
    if (point < 0 || stage > 5)
        return;
    if (curve->sustainEnd >= 0 && curve->sustainEnd < (int) curve->points.size())
    {
        const double before = levelOf (curve->sustainEnd);
        point = curve->sustainEnd;
        phase = 1.0;
        subStage = released;
        levelOffset += output - before;
    }
    stage = released;
    if (rate == 0.0)
        phase = 1.0;
}

double VoiceArticulator::withInputs (double v) const noexcept
{
    for (int i = 0; i < inputCount; ++i)
        v = combine (v, inputs[(size_t) i]);
    return v;
}

// ---- voice lifecycle ----

bool OutputGains::silent (float outLevel, float fxLevel) const noexcept
{
    const bool mainSilent = outLevel == 0.0f || (mainCurrent[0] == 0.0f && mainCurrent[1] == 0.0f);
    const bool fxSilent = fxLevel == 0.0f || (fxCurrent[0] == 0.0f && fxCurrent[1] == 0.0f);
    return mainSilent && fxSilent;
}

void Voice::release() noexcept
{
    if (state >= 1 && state <= 4)
        state = 5;
    for (auto& a : articulators)
        for (auto* r : { &a.runnerA, &a.runnerB })
        {
            r->factors[3] *= a.releaseScale;
            r->release();
        }
    age = ageCap + 1;
    for (int i = 0; i < subVoiceCount; ++i)
        subVoices[(size_t) i]->release();
}

void Voice::kill() noexcept
{
    state = 9;
    for (auto& a : articulators)
        a.runnerA.stage = a.runnerB.stage = CurveRunner::ended;
    for (auto& op : operators)
        op.gains.mainTarget = op.gains.fxTarget = {};
    for (auto& g : filterGains)
        g.mainTarget = g.fxTarget = {};
    for (int i = 0; i < subVoiceCount; ++i)
        subVoices[(size_t) i]->kill();
}

void Voice::checkFinished() noexcept
{
    if (state < 9)
        return;
    for (const auto& op : operators)
        if (op.enabled != 0 && ! op.gains.silent (op.outLevel, op.fxLevel))
            return;
    for (size_t f = 0; f < filters.size(); ++f)
        if (filters[f].enabled != 0 && ! filterGains[f].silent (filters[f].outLevel, filters[f].fxLevel))
            return;
    state = 10;
}

void Voice::updateIncrements() noexcept
{
    const double ratio = std::exp2 ((double) pitch / 1200.0) * detuneRatio;
    for (auto& op : operators)
        if (op.enabled != 0)
            op.baseIncrement = std::max (0.0, (double) op.fixedIncrement + ratio * op.ratioIncrement);
}

void Voice::advanceGlide (int samples) noexcept
{
    if (pendingJump != 0.0f)
    {
        glideCurrent += pendingJump;
        glideTarget += pendingJump;
        pendingJump = 0.0f;
    }
    if (glideRemaining > 0.0f)
    {
        if (glideRemaining <= (float) samples)
        {
            glideCurrent = glideTarget;
            glideRemaining = 0.0f;
        }
        else
        {
            glideRemaining -= (float) samples;
            glideCurrent += (float) samples * glideStep;
        }
    }
    pitch = pitchWithMaster + glideCurrent;
    updateIncrements();
}

int Voice::totalRandomDraws() const noexcept
{
    int d = randomDraws;
    for (int i = 0; i < subVoiceCount; ++i)
        d += subVoices[(size_t) i]->randomDraws;
    return d;
}

// ---- engine: note start ----

int Engine::freeVoiceCount() const noexcept
{
    int n = 0;
    for (const auto& v : voicePool)
        n += v.inUse ? 0 : 1;
    return n;
}

Voice* Engine::takeFreeVoice() noexcept
{
    for (auto& v : voicePool)
        if (! v.inUse)
            return &v;
    return nullptr;
}

void Engine::freeVoice (Voice& v) noexcept
{
    for (auto& op : v.operators)
        if (op.cacheEntry >= 0)
        {
            waveCache.release (op.cacheEntry);
            op.cacheEntry = -1;
        }
    for (int i = 0; i < v.subVoiceCount; ++i)
        freeVoice (*v.subVoices[(size_t) i]);
    v.subVoiceCount = 0;
    v.inUse = false;
    v.state = 0;
}

void Engine::removeListed (int64_t noteId) noexcept
{
    size_t kept = 0;
    for (auto* v : voices)
    {
        if (v->noteId == noteId)
            freeVoice (*v);
        else
            voices[kept++] = v;
    }
    voices.resize (kept);
}

void Engine::startNote (const NoteEvent& event, uint32_t noteLimit)
{
    if (patch == nullptr)
        return;
    const auto& s = patch->state;
    const int key = (int) std::nearbyint (event.key);
    const int32_t switches = s.param (197);

    if (flagByte (switches, 3) != 0)
        for (auto* v : voices)
            if (v->key == key && v->state <= 8)
                v->kill();

    {
        std::array<int64_t, 64> ids {}, ages {};
        int groups = 0;
        for (auto* v : voices)
        {
            if (v->state > 8)
                continue;
            int g = 0;
            while (g < groups && ids[(size_t) g] != v->noteId)
                ++g;
            if (g == groups)
            {
                if (groups == 64)
                    continue;
                ids[(size_t) g] = v->noteId;
                ages[(size_t) g] = v->age;
                ++groups;
            }
            ages[(size_t) g] = std::max (ages[(size_t) g], v->age);
        }
        if (groups > 0 && (uint32_t) groups >= std::max (noteLimit, 1u))
        {
            int oldest = 0;
            for (int g = 1; g < groups; ++g)
                if (ages[(size_t) g] > ages[(size_t) oldest])
                    oldest = g;
            for (auto* v : voices)
                if (v->noteId == ids[(size_t) oldest] && v->state <= 8)
                    v->kill();
        }
    }

    // Unison layout.
    const int u = std::clamp (s.param (173), 1, 9);
    const double spreadPan = s.param (174), uniVolume = s.param (175) / 128.0, spread = s.param (176);
    const double sub = s.param (177), uniPhase = s.param (178) / 128.0, envVar = s.param (179);
    const int type = s.extraByte (8);
    const auto& detuneRow = detuneTable[(size_t) (type <= 3 ? type : 0)];
    const double detuneScale = (type != 0 ? (std::exp (spread / 256.0 * std::log (41.0)) - 1.0) * 1.875
                                          : (std::exp (spread / 256.0 * std::log (11.0)) - 1.0) * 5.0)
                               * 0.0005776226504666211;
    const double g = u == 1 ? 1.0 : 1.0 - (std::pow (3.0, 1.0 - 1.0 / u) - 1.0) / 2.0;
    const int layers = sub > 0.0 ? 2 : 1;
    const std::array<double, 2> layerGains { sub > 0.0 ? g * (1.0 - sub / 128.0) : g, g * sub / 128.0 };
    int records = 0;
    for (int layer = 0; layer < layers; ++layer)
        for (int i = 0; i < u; ++i)
        {
            auto& r = unisonRecords[(size_t) records++];
            const double layerGain = layerGains[(size_t) layer];
            const auto ti = (size_t) (layer == 1 ? (i + 1) % 9 : i);
            r = UnisonRecord {};
            r.subLayer = layer == 1;
            if (u == 1)
            {
                r.gain = (float) layerGain;
                r.detune = layer == 1 ? 0.5f : 1.0f;
                continue;
            }
            const double pos = 2.0 * i / (u - 1) - 1.0, a = std::abs (pos);
            r.pan = (float) (0.5 + spreadPan * pos / 256.0);
            const double b = (u == 2 && type != 0) ? layerGain : (1.0 - a) * 2.0 * layerGain;
            r.gain = (float) (b * (1.0 - uniVolume) + uniVolume * layerGain);
            double sign = (i % 2 == 0) ? a : -a;
            if (type != 0 && u % 2 == 1 && 2 * i > u)
                sign = -sign;
            double detune = std::exp (detuneRow[ti] * sign * detuneScale);
            if (layer == 1)
                detune *= 0.5;
            r.detune = (float) detune;
            if (type == 3)
            {
                const double x = detune * 100000.0 * std::pow (uniPhase, 8.0);
                r.phase = (float) (x - std::floor (x));
            }
            else
            {
                r.phase = (float) ((double) i / u * uniPhase);
            }
            r.position = (double) i / (u - 1);
            r.variation = (float) ((1.0 + variationTable[ti] * (a - 0.5) * envVar / 128.0) / 128.0);
        }

    // Allocation: free whole notes, oldest first, until the new one fits.
    while (freeVoiceCount() < records && ! voices.empty())
    {
        int64_t oldest = voices.front()->noteId;
        for (auto* v : voices)
            oldest = std::min (oldest, v->noteId);
        removeListed (oldest);
    }
    if (freeVoiceCount() < records)
        return;

    const bool linked = s.linkedUnison != 0 && (s.param (173) >= 2 || s.param (177) > 0);
    const double basePitch = event.pitch + event.key * 100.0 - 6000.0;
    const auto withMaster = (float) (basePitch + s.param (2) * 100.0);

    bool portaOn = false, keyFromPrevious = false;
    float portaStart = 0.0f;
    if (hasLastNote)
    {
        const bool porta = s.extraByte (1) != 0;
        if (porta ? event.flags != 14 : event.flags == 14)
        {
            portaStart = lastNotePitch - withMaster;
            portaOn = true;
            keyFromPrevious = s.extraByte (3) != 0;
        }
    }
    const float previousPitch = lastNotePitch;
    lastNotePitch = withMaster;
    hasLastNote = true;

    ++noteCounter;
    for (auto* v : voices)
        if (v->age < Voice::ageCap)
            ++v->age;

    // Curves that carry on from a sounding voice.
    const Voice* legato = nullptr;
    for (auto* v : voices)
    {
        if (v->state <= 4)
        {
            legato = v;
            break;
        }
        for (int i = 0; i < v->subVoiceCount && legato == nullptr; ++i)
            if (v->subVoices[(size_t) i]->state <= 4)
                legato = v->subVoices[(size_t) i];
        if (legato != nullptr)
            break;
    }

    auto& ctx = threadRenderContext();
    const float glideDistance = ctx.glideCents, glideTime = ctx.glideSamples;
    if (glideTime > 0.0f)
        ctx.glideTaken = 1;

    for (int r = 0; r < records; ++r)
    {
        Voice& v = *takeFreeVoice();
        v.inUse = true;
        v.noteId = noteCounter;
        v.serial = event.serial;
        v.age = 0;
        v.key = key;
        v.isSubVoice = false;
        v.parent = nullptr;
        v.subVoiceCount = 0;
        v.notePan = event.pan;
        v.velocity = event.velocity;
        v.noteGain = event.gain;
        v.velocityCurve = (float) ((std::pow (11.0, 1.28 * std::clamp ((double) event.velocity, 0.0, 1.0)) - 1.0) / 10.0);
        v.osRate = osRate;
        v.gain = 1.0f;
        v.pan = event.pan;
        v.pitch = withMaster;
        v.basePitch = basePitch;
        v.pitchWithMaster = withMaster;
        v.glideCurrent = v.glideTarget = v.glideRemaining = v.glideStep = 0.0f;
        if (glideTime > 0.0f)
        {
            v.glideTarget = -glideDistance;
            v.glideRemaining = std::max (glideTime, 1.0f);
            v.glideStep = -glideDistance / v.glideRemaining;
        }
        v.referencePitch = referencePitch;
        v.receivedOffset = v.pendingJump = 0.0f;
        v.masterGain = (float) levelCurve (s.param (0), 128.0);
        const auto& rec = unisonRecords[(size_t) r];
        v.unisonGain = rec.gain;
        v.unisonPan = rec.pan;
        v.phaseOffset = rec.phase;
        v.detuneRatio = rec.detune;
        v.envelopeVariation = rec.variation;
        v.unisonPosition = rec.position;
        v.isSubLayer = rec.subLayer;
        v.invC5Rate = (float) (c5Hz / osRate);
        v.inv441Rate = (float) (441.0 / osRate);
        v.rate441 = (float) (44.1 / osRate);
        v.followsOp1Pitch = flagByte (switches, 2) != 0;
        v.portaOn = portaOn;
        v.keyFromPrevious = keyFromPrevious;
        v.portaStart = portaStart;
        v.previousPitch = previousPitch;
        v.fm = {};
        v.rm = {};
        v.controlPeriod = controlPeriod;
        v.periodOverride = 0;
        v.samplesToTick = -controlPeriod;
        initArticulators (v, legato);
        initOperators (v);
        v.state = 1;
        v.mixGain = 1.0f;
        v.accumulate = false;
        started[(size_t) r] = &v;
    }

    if (! linked)
    {
        for (int r = 0; r < records; ++r)
            voices.push_back (started[(size_t) r]);
        return;
    }
    // Linked layers mix into one voice, which pans from the centre.
    for (int r = 0; r < records; ++r)
        started[(size_t) r]->unisonPan = 0.5f;
    Voice& main = *started[0];
    main.mixGain = main.unisonGain;
    main.unisonGain = 1.0f;
    for (int r = 1; r < records && main.subVoiceCount < Voice::maxSubVoices; ++r)
    {
        Voice& layer = *started[(size_t) r];
        layer.mixGain = layer.unisonGain;
        layer.accumulate = r > 1;
        layer.isSubVoice = true;
        layer.parent = &main;
        main.subVoices[(size_t) main.subVoiceCount++] = &layer;
    }
    voices.push_back (&main);
}

void Engine::initArticulators (Voice& v, const Voice* legato) noexcept
{
    const auto& s = patch->state;
    const bool randomOn = flagByte (s.param (197), 1) != 0;
    const double lfoScale = levelCurve (s.param (1), 128.0);
    const double keyPitch = v.keyFromPrevious ? v.previousPitch : v.pitch;
    double keyNumber = std::max (0.0, keyPitch / 100.0 + 60.0);
    if (v.isSubLayer)
        keyNumber = std::max (0.0, keyNumber - 12.0);
    const double keyInput = keyNumber / 120.0;
    const int extra6 = s.extraByte (6);
    const double variation = v.envelopeVariation;
    bool copied = false;

    for (int k = 0; k < Patch::articulatorCount; ++k)
    {
        const auto& st = patch->articulatorStates[(size_t) k];
        auto& a = v.articulators[(size_t) k];
        a.state = &st;
        a.additive = st.bipolar;
        a.headValue1 = st.headValue1;
        a.envAmount = st.headValue2;
        a.lfoScale = lfoScale;
        const int section = (int) st.section, index = (int) st.index;
        const bool filterSection = section >= 6 && section <= 8;
        if (filterSection && index == 2)
        {
            const double amount = s.sections[(size_t) section].values[1] / 128.0;
            a.envAmount = amount;
            a.lfoScale *= amount;
        }

        std::array<double, 4> factors {};
        for (size_t i = 0; i < 4; ++i)
            factors[i] = (int32_t) st.settingsA[i] / 128.0;
        a.runnerA.start (&st.curves[0], rateA[(size_t) k], factors);
        a.runnerB.start (&st.curves[1], rateB[(size_t) k], { 1.0, 1.0, 0.0, 1.0 });
        a.lfoOn = st.curveBActive != 0;
        a.lfoIncrement = lfoIncrement[(size_t) k];
        a.lfoPhase = globalLfo[(size_t) k] ? globalLfoPhase[(size_t) k] : (uint32_t) st.midPointOffset;
        a.lfoValue = 0.0;
        a.firstTick = true;
        a.releaseScale = s.extraByte (7) != 0 ? v.noteGain : 1.0;

        double base = a.additive != 0 ? 0.0 : 1.0;
        const auto mapped = [&] (int m, double x) { base = a.combine (base, st.curves[(size_t) (2 + m)].valueAt (x)); };
        if (mappingUsed (st, keyMapping))
            mapped (keyMapping, keyInput);
        if (mappingUsed (st, velocityMapping))
            mapped (velocityMapping, v.velocity);
        if (randomOn && mappingUsed (st, randomMapping))
        {
            noteRandom = noteRandom * 134775813u + 1u;
            mapped (randomMapping, noteRandom / 4294967296.0);
        }
        if (mappingUsed (st, unisonMapping))
            mapped (unisonMapping, v.unisonPosition);
        a.base = base;
        a.inputCount = 0;
        for (int m : { xMapping, yMapping })
            if (mappingUsed (st, m))
                a.inputs[(size_t) a.inputCount++] = st.curves[(size_t) (2 + m)].valueAt (s.param (m == xMapping ? 190 : 191) / 512.0);

        auto& runner = a.runnerA;
        const bool curveA = runner.running();
        if (curveA)
        {
            const bool volumeLike = index == 1;
            const bool filterLike = filterSection && (index == 2 || index == 3);
            if (volumeLike || filterLike)
            {
                const int knob = volumeLike ? 165 : 169;
                runner.factors[0] *= s.param (knob) * variation;
                runner.factors[1] *= s.param (knob + 1) * (1.0 / 64.0 - variation);
                runner.factors[2] += s.param (knob + 2) / 128.0;
                runner.factors[3] *= s.param (knob + 3) / 128.0;
            }
            if ((extra6 & 1) != 0)
                runner.factors[0] *= 2.0 - 2.0 * v.velocity;
            runner.finishStart();
            if ((extra6 & 2) != 0 && st.curves[0].attackEnd >= 0 && runner.tickRate > 0.0)
                runner.advance (v.velocity * durationSum (st.curves[0], st.curves[0].attackEnd) * runner.factors[0] / runner.tickRate);
        }
        a.runnerB.finishStart();

        if (legato != nullptr && curveA && (st.curveAFlags & 2u) != 0)
        {
            a.runnerA = legato->articulators[(size_t) k].runnerA;
            copied = true;
        }

        const auto initialOutput = [&] (bool withLfoAndInputs) {
            if (! curveA && ! (a.lfoOn && withLfoAndInputs))
                return withLfoAndInputs ? a.withInputs (a.base) : a.base;
            double value = a.headValue1;
            if (curveA)
                value += a.envAmount * a.runnerA.output;
            value = a.combine (a.base, value);
            return withLfoAndInputs ? a.withInputs (value) : value;
        };
        a.output = initialOutput (true);

        // Portamento rides on the pitch articulator's envelope.
        if (section <= 5 && index == 3 && v.portaOn && curveA && (st.curveAFlags & 2u) == 0 && s.sections[(size_t) section].values[2] != 0)
        {
            double start = v.portaStart;
            const int m = s.extraByte (4);
            if (m >= 2)
                start = std::clamp (start, -(600.0 - 100.0 * m), 600.0 - 100.0 * m);
            else if (m == 1)
                while (std::abs (start) > 1250.0)
                    start += start > 0.0 ? -1200.0 : 1200.0;
            if (runner.stage == CurveRunner::attack)
                runner.levelOffset = start / 2400.0;
            else
                runner.decayLevelOffset = runner.levelOffset = start / 2400.0;
            runner.startValue = runner.output = runner.levelOf (runner.point);
            runner.delta = 0.0;
            a.output = a.combine (a.base, a.headValue1 + a.envAmount * runner.output);
            if (s.extraByte (2) != 0)
                runner.factors[0] *= std::abs (start) * s.sections[(size_t) section].values[2] / 1440000.0;
        }
    }
    if (copied)
        v.periodOverride = std::max (legato->samplesToTick, 0);
}

void Engine::initString (Voice& v, int j) noexcept
{
    auto& op = v.operators[(size_t) j];
    const auto& table = patch->opWaveforms[(size_t) j];
    const double frequency = op.baseIncrement * op.pitchRatio * osRate;
    const auto capacity = (int64_t) std::max<size_t> (op.line.capacity(), 2);
    const int64_t wanted = frequency > 0.0 ? (int64_t) std::nearbyint (std::min (88200.0 / frequency, 4194304.0)) : 4194304;
    // The line never grows past what prepare reserved, so notes below about 21 Hz get a shorter loop.
    const auto length = (int) std::clamp<int64_t> (wanted, 2, capacity);
    op.line.resize ((size_t) length);
    op.lineLength = length;
    const double d = std::clamp (op.dampingValue, 0.0, 1.0);
    op.damping = 0.99 * d + 0.01;
    op.undamped = 1.0 - op.damping;
    const double inv = 1.0 / length;
    op.loopLength = (std::sin (inv) * op.undamped / (1.0 - std::cos (inv) * op.undamped) + 1.0) * length;
    op.stringIncrement = stringIncrementOf (op.baseIncrement * op.pitchRatio, op.loopLength);

    const double phaseFraction = std::isfinite (op.phase) ? op.phase - std::floor (op.phase) : 0.0;
    const auto s0 = (uint32_t) (uint64_t) (phaseFraction * 4294967296.0);
    const auto step = (uint32_t) (uint64_t) std::nearbyint (4294967296.0 / op.loopLength);
    const int32_t noise = OperatorShape (patch->state.sections[(size_t) j].shapeBlock).noise();
    const double w = noise != 0 ? levelCurve (noise, 128.0) : 0.0;
    StringNoise noiseSource (s0);
    uint32_t readPhase = s0;
    double sum = 0.0;
    for (int k = 0; k < length; ++k)
    {
        double value = table.empty() ? 0.0 : table[(size_t) std::min<uint32_t> (readPhase >> 18, (uint32_t) table.size() - 1)];
        readPhase += step;
        if (noise != 0)
            value = value * (1.0 - w) + noiseSource.next() / 2147483648.0 * 1.5 * w;
        op.line[(size_t) k] = (float) value;
        sum += value;
    }
    const auto mean = (float) (sum / length);
    for (auto& sample : op.line)
        sample -= mean;
    op.readIndex = 0;
    op.fraction = 0;
    op.pendingSamples = 1;
    op.previousSample = 0.0f;
    op.currentSample = op.line.back();
    op.stringState = 0.0;
}

void Engine::initOperators (Voice& v) noexcept
{
    const auto& s = patch->state;
    for (auto& op : v.operators)
    {
        auto line = std::move (op.line);
        op = OperatorState {};
        op.line = std::move (line);
    }

    // Filter inputs enable operators even when the operators themselves are silent.
    uint32_t filterInputs = 0;
    for (int f = 0; f < Patch::filterCount; ++f)
    {
        const bool previous = f > 0 && v.filters[(size_t) (f - 1)].enabled != 0;
        filterInputs |= initFilterState (v.filters[(size_t) f], s, f, previous, (float) v.articulators[(size_t) (36 + 8 * f + 1)].output);
        v.filterGains[(size_t) f] = OutputGains {};
    }

    for (int r = 0; r < Patch::operatorCount; ++r)
        for (int k = 0; k < Patch::operatorCount; ++k)
        {
            if (const auto cell = s.fmCell (r, k); cell != 0)
            {
                auto& src = v.operators[(size_t) k];
                src.fmTargets[(size_t) src.fmCount] = r;
                src.fmAmounts[(size_t) src.fmCount++] = levelCurve (cell, 256.0) * (r == k ? 35.0 / 128.0 : 4.0);
            }
            if (const auto cell = s.rmCell (r, k); cell != 0)
            {
                auto& src = v.operators[(size_t) k];
                const double gain = levelCurve (cell, 256.0);
                src.rmTargets[(size_t) src.rmCount] = r;
                src.rmAmounts[(size_t) src.rmCount] = gain;
                src.rmOffsets[(size_t) src.rmCount++] = 1.0 - std::abs (gain);
            }
        }

    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        op.outLevel = matrixGain (s.fmCell (j, 8));
        op.fxLevel = matrixGain (s.fmCell (j, 7));
        op.panOffset = (float) s.fmCell (j, 6) / 512.0f;
        const bool used = op.outLevel != 0.0f || op.fxLevel != 0.0f || op.fmCount > 0 || op.rmCount > 0 || (filterInputs & (1u << j)) != 0;
        op.enabled = used && ! patch->opWaveforms[(size_t) j].empty() ? 1 : 0;
    }

    v.randomDraws = 0;
    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        // Modulation of an operator that is never computed has no effect: drop it.
        for (auto* list : { &op.fmCount, &op.rmCount })
        {
            const bool fm = list == &op.fmCount;
            int kept = 0;
            for (int e = 0; e < *list; ++e)
            {
                const int target = fm ? op.fmTargets[(size_t) e] : op.rmTargets[(size_t) e];
                if (v.operators[(size_t) target].enabled == 0)
                    continue;
                if (fm)
                {
                    op.fmTargets[(size_t) kept] = target;
                    op.fmAmounts[(size_t) kept] = op.fmAmounts[(size_t) e];
                }
                else
                {
                    op.rmTargets[(size_t) kept] = target;
                    op.rmAmounts[(size_t) kept] = op.rmAmounts[(size_t) e];
                    op.rmOffsets[(size_t) kept] = op.rmOffsets[(size_t) e];
                }
                v.operators[(size_t) target].perSample = 1;
                ++kept;
            }
            *list = kept;
            if (kept > 0)
                op.perSample = 1;
        }
    }

    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        if (op.enabled == 0)
            continue;
        const auto& section = s.sections[(size_t) j];
        const OperatorShape shape (section.shapeBlock);
        op.volumeScale = (float) section.values[1] / 256.0f;
        op.pitchDepth = (float) (section.values[2] * 2.0 * std::log (2.0) / 1200.0);
        op.startPhase = (float) section.values[0] / 256.0f;
        op.ratioIncrement = shape.ratio() / 20000.0 * c5Hz / osRate;
        op.fixedIncrement = (float) (shape.fixedFrequency() / (100.0 * osRate));
        op.stringMode = shape.stringMode() ? 1 : 0;
        op.highpass = shape.highPass() ? 1 : 0;
        op.freeRunning = shape.freeRunning() ? 1 : 0;
        op.bandLimited = shape.wantsSpectrum() && ! patch->opSpectra[(size_t) j].empty() ? 1 : 0;
        if (op.stringMode != 0)
            op.perSample = 1;
        else if (const int32_t noise = shape.noise(); noise != 0)
        {
            const double w = levelCurve (noise, 128.0);
            op.oscWeight = (float) (1.0 - w);
            op.noiseWeight = (float) (w * std::sqrt (osRate / 44100.0));
            op.noiseScale = op.noiseWeight / 2147483648.0f;
            op.noise = op.perSample = 1;
            ++v.randomDraws;
        }

        const auto& arts = v.articulators;
        const auto base = (size_t) (6 * j);
        op.panValue = arts[base].output;
        op.volumeValue = arts[base + 1].output;
        op.modDepthValue = arts[base + 2].output;
        op.pitchValue = arts[base + 3].output;
        op.phaseValue = arts[base + 4].output;
        op.dampingValue = arts[base + 5].output;
        op.modDepth = std::clamp (op.modDepthValue, 0.0, 1.0);
        op.pitchRatio = std::exp (op.pitchDepth * op.pitchValue);
        op.volume = op.volumeValue * op.volumeScale;
        if (std::abs (op.volume) < tiny)
            op.volume = 0.0;
        op.highpassW = op.highpassV = 0.0;
    }
    v.updateIncrements();
    const double op1Ratio = v.operators[0].pitchRatio;
    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        if (op.enabled == 0)
            continue;
        double phase = op.startPhase + v.phaseOffset + op.phaseValue;
        if (op.freeRunning != 0)
            phase += (double) totalSamples * op.baseIncrement;
        op.phase = phase + (64.0 - std::nearbyint (phase));
        v.rm[(size_t) j] = op.modDepth;

        const double unit = 96.0 * (osRate / 44100.0) * (osRate / 44100.0);
        const auto n = std::nearbyint ((std::exp (s.attackSmoothing / 128.0 * 4.61512051684126) - 1.0) * 10.0);
        double length = n >= 1.0 ? std::max ((0.775 - v.velocity) * n, 0.0) * unit : 0.0;
        if (OperatorShape (s.sections[(size_t) j].shapeBlock).extraAttackSmoothing())
            length += unit;
        const auto samples = (int32_t) std::nearbyint (length >= 0.0 && length < 1.0e9 ? length : (length >= 1.0e9 ? 1.0e9 : 0.0));
        if (samples > 0)
        {
            op.smoothRemaining = samples;
            op.smoothCoefficient = 0.0;
            op.smoothStep = 1.0 / samples;
            op.smoothState = 0.0;
        }
        if (op.stringMode != 0)
        {
            if (j > 0 && v.followsOp1Pitch)
                op.pitchRatio *= op1Ratio;
            initString (v, j);
            if (j > 0 && v.followsOp1Pitch)
                op.pitchRatio /= op1Ratio;
        }
    }
}
} // namespace kelv::ziveda
