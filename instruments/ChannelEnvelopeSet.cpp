#include "instruments/ChannelEnvelopeSet.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
const float kLn601 = 6.398594856262207f;
const float kLn51 = 3.931825637817383f;
const float kLnQ = 2.4573910236358643f;

namespace
{
constexpr double pi = 3.141592653589793;
constexpr float tiny = 5.9604645e-08f; // 2^-24

struct LfoTables
{
    float sine[16384], triangle[16384], square[16384];

    LfoTables()
    {
        float t = 0.0f;
        for (int n = 0; n < 16384; ++n)
        {
            sine[n] = (float) std::sin (2.0 * pi * n / 16384.0);
            square[n] = n < 8192 ? 1.0f : -1.0f;
            if (n < 4096)
                t = n / 4096.0f;
            else if (n < 12288)
                t = 1.0f - (n - 4096) * (2.0f / 8192.0f);
            else
                t = -1.0f + (n - 12288) / 4096.0f;
            triangle[n] = t;
        }
    }
};

const LfoTables& lfoTables()
{
    static const LfoTables tables;
    return tables;
}

std::int32_t readI32 (const std::uint8_t* d, size_t size, size_t offset) noexcept
{
    if (offset + 4 > size)
        return 0;
    return (std::int32_t) ((std::uint32_t) d[offset] | ((std::uint32_t) d[offset + 1] << 8) | ((std::uint32_t) d[offset + 2] << 16)
                           | ((std::uint32_t) d[offset + 3] << 24));
}

std::int32_t knobTicks (std::int32_t v, double scale) noexcept
{
    if (v <= 100)
        return 0;
    v = std::min (v, (std::int32_t) 65536); // knob range; imported states may hold anything
    const float power = std::pow (1001.0f, (float) v / 65536.0f);
    return (std::int32_t) std::nearbyint (((double) power - 1.0) * scale);
}

std::int32_t knobTicks1 (std::int32_t v, double scale) noexcept
{
    return v > 100 ? knobTicks (v, scale) + 1 : 1;
}

EnvelopeUnit::Tension makeTension (std::int32_t t) noexcept
{
    EnvelopeUnit::Tension c;
    t = std::clamp (t, -128, 128);
    const double x = std::abs (t / 128.0);
    c.curveA = (float) ((std::exp (x * 8.75573753930647) - 1.0) * (t > 0 ? 1.0 : (t < 0 ? -1.0 : 0.0)) * 0.1);
    if (c.curveA != 0.0f)
    {
        c.curveLog = std::log (std::abs (c.curveA) + 1.0f);
        c.curveInv = 1.0f / std::abs (c.curveA);
    }
    return c;
}
} // namespace

float EnvelopeUnit::Tension::apply (float p) const noexcept
{
    if (curveA == 0.0f)
        return p;
    if (curveA < 0.0f)
        return curveInv * (std::exp (p * curveLog) - 1.0f);
    return 1.0f - curveInv * (std::exp (curveLog * (1.0f - p)) - 1.0f);
}

float EnvelopeUnit::Tension::inverse (float y) const noexcept
{
    if (curveA == 0.0f)
        return y;
    if (curveA < 0.0f)
        return std::log (y * std::abs (curveA) + 1.0f) / curveLog;
    return 1.0f - std::log (curveA * (1.0f - y) + 1.0f) / curveLog;
}

ChannelEnvelopeSettings ChannelEnvelopeSettings::fromBytes (const std::uint8_t* data, size_t size) noexcept
{
    std::int32_t values[91] {};
    for (size_t i = 0; i < 91; ++i)
        values[i] = data != nullptr ? readI32 (data, size, i * 4) : 0;
    return fromValues (values, 91);
}

ChannelEnvelopeSettings ChannelEnvelopeSettings::fromValues (const std::int32_t* values, size_t count) noexcept
{
    auto at = [&] (size_t i) { return i < count && values != nullptr ? values[i] : 0; };
    ChannelEnvelopeSettings s;
    for (size_t u = 0; u < 5; ++u)
    {
        std::int32_t* fields = &s.units[u].flags;
        for (size_t k = 0; k < 17; ++k)
            fields[k] = at (u * 17 + k);
    }
    s.reserved1 = at (85);
    s.reserved2 = at (86);
    s.baseCutoff = at (87);
    s.baseResonance = at (88);
    s.reserved3 = at (89);
    s.filterType = at (90);
    return s;
}

void ChannelEnvelopeSet::configure (ChannelEnvelopeSet& set, const ChannelEnvelopeSettings& settings, int ppq, double tempo) noexcept
{
    const auto& tables = lfoTables();
    const double fixedScale = (double) (ppq / 4) * 0.512;
    const double tempoScale = fixedScale * tempo / 120.0;
    set.tickSync = 0;
    set.anyTempoSynced = 0;
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& s = settings.units[i];
        auto& u = set.units[i];
        const double envScale = (s.flags & 1) ? fixedScale : tempoScale;
        const double lfoScale = (s.flags & 2) ? fixedScale : tempoScale;
        u.flags = s.flags;
        u.envelopeOn = s.envelopeOn;
        u.attackRaw = s.attack;
        u.envAmountRaw = s.envAmount;
        u.lfoAmountRaw = s.lfoAmount;
        u.delayTicks = knobTicks (s.delay, envScale);
        u.attackStep = 1.0f / (float) knobTicks1 (s.attack, envScale);
        u.holdTicks = knobTicks (s.hold, envScale);
        u.decayStep = -1.0f / (float) knobTicks1 (s.decay, envScale);
        u.sustain = s.sustain / 128.0f;
        u.releaseStep = -1.0f / (float) knobTicks1 (s.release, envScale);
        u.envAmount = s.envAmount / 128.0f;
        u.lfoDelayTicks = knobTicks (s.lfoDelay, lfoScale);
        u.lfoAttackStep = 1.0f / (float) knobTicks1 (s.lfoAttack, lfoScale);
        u.lfoAmount = s.lfoAmount / 128.0f;
        std::int32_t period = 3;
        if (s.lfoSpeed > 100)
        {
            const auto k = knobTicks (s.lfoSpeed, lfoScale);
            if (k > 2)
                period = k;
        }
        u.lfoPhaseStep = (std::uint32_t) (4294967296ull / (std::uint64_t) period);
        u.lfoTable = s.lfoShape < 1 ? tables.sine : (s.lfoShape == 1 ? tables.triangle : tables.square);
        u.attackCurve = makeTension (s.attackTension);
        u.decayCurve = makeTension (s.decayTension);
        u.releaseCurve = makeTension (s.releaseTension);
        if (s.flags & 32)
            set.tickSync = 1;
        if (s.flags & 1)
            set.anyTempoSynced = 1;
    }
    set.baseCutoff = settings.baseCutoff;
    set.baseResonance = settings.baseResonance;
    set.filterType = settings.filterType;
}

void ChannelEnvelopeSet::advanceTick() noexcept
{
    ++tickIndex;
    if (! tickSync)
        return;
    for (auto& u : units)
        if (u.flags & 32)
            u.songPhase = (std::uint32_t) ((std::uint64_t) u.lfoPhaseStep * (std::uint64_t) (tickIndex + 1));
}

void ChannelEnvelopeSet::startVoice (VoiceState& v, const ChannelEnvelopeSet& set) noexcept
{
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& u = set.units[i];
        auto& s = v.units[i];
        s = UnitState {};
        s.count = 0;
        if (u.delayTicks > 0 && u.envelopeOn)
        {
            s.stage = 0;
            s.position = s.value = 0.0f;
        }
        else
        {
            s.stage = 1;
            if (((u.flags & 4) && ! u.envelopeOn) || (u.envelopeOn && u.attackRaw == 100))
            {
                s.position = s.value = 1.0f;
                s.stage = u.holdTicks <= 0 ? 3 : 2;
            }
            else
                s.position = s.value = 0.0f;
        }
        s.lfoDelay = u.lfoDelayTicks;
        s.lfoPhase = 0;
        s.lfoFade = 0.0f;
        s.lfoOut = 0.0f;
    }
    v.jump = v.units[1].stage < 2 ? 1 : 2;
    v.pan = 0.0f;
    v.volume = 1.0f;
    v.cutoff = v.resonance = v.pitch = 0.0f;
    const int t = set.filterType;
    v.secondStage = 0;
    switch (t)
    {
        case 1: case 2: case 3: case 4: v.filterKind = t; break;
        case 5: v.filterKind = 1; v.secondStage = 1; break;
        case 6: v.filterKind = 6; break;
        case 7: v.filterKind = 6; v.secondStage = 1; break;
        default: v.filterKind = 0; break;
    }
    v.filterUsed = v.filterKind > 0 ? 1 : 0;
    std::fill (&v.filterState[0][0], &v.filterState[0][0] + 8, 0.0f);
    std::fill (&v.filterState2[0][0], &v.filterState2[0][0] + 8, 0.0f);
    v.fadeCounter = -1;
    v.released = 0;
    v.gainsSet = 0;
}

void ChannelEnvelopeSet::tick (VoiceState& v, const ChannelEnvelopeSet& set) noexcept
{
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& u = set.units[i];
        auto& s = v.units[i];
        if (u.envelopeOn)
        {
            switch (s.stage)
            {
                case 0:
                    if (++s.count >= u.delayTicks)
                        s.stage = 1;
                    break;
                case 1:
                    s.position += u.attackStep;
                    if (s.position >= 1.0f)
                    {
                        s.position = 1.0f;
                        if (u.holdTicks > 0)
                        {
                            s.stage = 2;
                            s.count = 0;
                        }
                        else
                            s.stage = 3;
                    }
                    s.value = u.attackCurve.apply (s.position);
                    break;
                case 2:
                    if (++s.count >= u.holdTicks)
                        s.stage = 3;
                    break;
                case 3:
                    s.position += u.decayStep;
                    s.value = u.decayCurve.apply (s.position);
                    if (s.value <= u.sustain)
                    {
                        s.value = u.sustain;
                        s.position = u.decayCurve.inverse (u.sustain);
                        s.count = 0;
                        s.stage = 4;
                    }
                    break;
                case 6:
                    s.position += u.releaseStep;
                    s.value = u.releaseCurve.apply (s.position);
                    break;
                default:
                    break;
            }
            if (s.stage >= 3 && s.stage != 9 && s.value < tiny)
            {
                s.value = 0.0f;
                s.stage = 9;
            }
        }

        if (s.lfoDelay > 0)
            --s.lfoDelay;
        else
        {
            s.lfoPhase = (u.flags & 32) ? u.songPhase : s.lfoPhase + u.lfoPhaseStep;
            s.lfoOut = u.lfoTable != nullptr ? u.lfoTable[s.lfoPhase >> 18] : 0.0f;
            if (s.lfoFade != 1.0f)
            {
                s.lfoFade = std::min (1.0f, s.lfoFade + u.lfoAttackStep);
                s.lfoOut *= s.lfoFade;
            }
        }
    }

    const auto& u = set.units;
    const auto& s = v.units;
    v.pan = s[0].lfoOut * u[0].lfoAmount * 2.0f;
    v.volume = std::max (0.0f, (s[1].lfoOut * u[1].lfoAmount + 1.0f) * s[1].value);
    v.cutoff = s[2].value * u[2].envAmount + s[2].lfoOut * u[2].lfoAmount;
    v.resonance = s[3].value * u[3].envAmount + s[3].lfoOut * u[3].lfoAmount;
    v.pitch = (float) u[4].envAmountRaw * s[4].value + (float) u[4].lfoAmountRaw * s[4].lfoOut;
    if (s[1].stage == 9 && v.fadeCounter < 0)
        v.fadeCounter = 0;
}

void ChannelEnvelopeSet::releaseUnit (UnitState& s, const EnvelopeUnit& u) noexcept
{
    if (s.stage >= 7)
        return;
    s.position = u.releaseCurve.inverse (s.value);
    s.count = 0;
    s.stage = 6;
}

void drBiquadCoefs (int type, float cut, float res, float timeScale, float& w, float& q, DrBiquadCoefs& c) noexcept
{
    w = (float) (((std::exp (cut * kLn51) - 1.0) * 0.0596 + 0.02) * timeScale);
    w = std::clamp (w, 0.02f * timeScale, 3.0f);
    q = res > 0.0f ? (float) ((std::exp (std::min (res, 1.0f) * kLnQ) - 1.0) * 0.4 + 0.1) : 0.1f;
    const double alpha = std::sin (w) / (2.0 * q);
    const double r = 1.0 / (1.0 + alpha);
    const double cw = std::cos (w);
    c.a1 = (float) (-2.0 * cw * r);
    c.a2 = (float) ((1.0 - alpha) * r);
    switch (type)
    {
        case 1:
            c.b1 = (float) ((1.0 - cw) * r);
            c.b0 = c.b2 = c.b1 / 2.0f;
            break;
        case 2:
            c.b0 = (float) (alpha * r);
            c.b1 = 0.0f;
            c.b2 = (float) (-alpha * r);
            break;
        case 3:
            c.b1 = (float) (-(1.0 + cw) * r);
            c.b0 = c.b2 = -c.b1 / 2.0f;
            break;
        default:
            c.b0 = c.b2 = (float) r;
            c.b1 = c.a1;
            break;
    }
}

void drBiquadProcess (float st[2][4], const DrBiquadCoefs& c, const float* in, float* out, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            float* s = st[ch];
            const float x = in[2 * i + ch];
            const float y = c.b0 * x + c.b1 * s[0] + c.b2 * s[1] - c.a1 * s[2] - c.a2 * s[3];
            s[1] = s[0];
            s[0] = x;
            s[3] = s[2];
            s[2] = y;
            out[2 * i + ch] = y;
        }
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 4; ++k)
            if (std::abs (st[ch][k]) < tiny)
                st[ch][k] = 0.0f;
}

void drSvfProcess (float st[2][4], float f, float q, const float* in, float* out, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            float& low = st[ch][0];
            float& band = st[ch][1];
            const float x = in[2 * i + ch];
            low += f * band;
            out[2 * i + ch] = low;
            band += f * (x - (q * band + low));
        }
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 2; ++k)
            if (std::abs (st[ch][k]) < tiny)
                st[ch][k] = 0.0f;
}

void fillDeclickCurve (float* values) noexcept
{
    for (int i = 0; i < 441; ++i)
        values[i] = (float) ((1.0 + std::cos ((i + 1) * pi / 442.0)) / 2.0);
}

const float* declickCurve() noexcept
{
    struct Curve
    {
        float v[441];
        Curve() { fillDeclickCurve (v); }
    };
    static const Curve curve;
    return curve.v;
}

double portaBeats (float portaTime) noexcept
{
    const auto n = (std::int64_t) std::round (std::clamp (portaTime, 0.0f, 8.0f) * 192.0);
    return (double) (n / 2 + 1) / 96.0;
}

std::int32_t envelopeTicksPerQuarter (const float* modelParams, size_t count) noexcept
{
    if (count == 0)
        return 96;
    const float first = modelParams[0];
    return std::isfinite (first) ? (first < 2.0f ? 1 : (std::int32_t) std::min (first, 65536.0f)) : 96;
}

void reconfigureEnvelopes (ChannelEnvelopeSet& set, const std::uint8_t* block, size_t size, std::int32_t ticksPerQuarter,
                           double tempo, double sampleRate) noexcept
{
    const bool keepCounters = set.anyTempoSynced;
    const auto ticks = set.tickIndex;
    ChannelEnvelopeSet::configure (set, ChannelEnvelopeSettings::fromBytes (block, size), std::clamp (ticksPerQuarter, 24, 3840), tempo);
    set.timeScale = (float) (44100.0 / sampleRate);
    if (keepCounters && set.anyTempoSynced)
        set.tickIndex = ticks;
}

void releaseVoiceEnvelope (ChannelEnvelopeSet::VoiceState& v, const ChannelEnvelopeSet& set) noexcept
{
    for (size_t i = 0; i < 5; ++i)
        if (set.units[i].envelopeOn)
            ChannelEnvelopeSet::releaseUnit (v.units[i], set.units[i]);
    v.released = 1;
    if (! set.units[1].envelopeOn && v.fadeCounter < 0)
        v.fadeCounter = 0;
}

namespace
{
/** The output stage with gain changes of at most maxStep per sample: a voice starts from silence
    unless its volume starts at full level, and a ramp that would end within 2^-24 of 0 ends at 0. */
bool mixVoiceOutputLimited (ChannelEnvelopeSet::VoiceState& v, const float* block, int frames, float targetL, float targetR,
                            float maxStep, float* left, float* right) noexcept
{
    if (! v.gainsSet)
    {
        v.gainLeft = v.jump >= 2 ? targetL : 0.0f;
        v.gainRight = v.jump >= 2 ? targetR : 0.0f;
        v.gainsSet = 1;
    }
    const auto n = (float) std::max (frames, 1);
    const auto stepTowards = [n, maxStep] (float current, float& target) {
        const float diff = target - current;
        if (diff == 0.0f)
            return 0.0f;
        float step = diff / n;
        if (std::abs (step) > maxStep)
        {
            step = std::copysign (maxStep, step);
            target = current + n * step;
            if (std::abs (target) < tiny)
            {
                target = 0.0f;
                step = -current / n;
            }
        }
        return step;
    };
    const float stepL = stepTowards (v.gainLeft, targetL);
    const float stepR = stepTowards (v.gainRight, targetR);
    const float* curve = declickCurve();
    for (int i = 0; i < frames; ++i)
    {
        float fade = 1.0f;
        if (v.fadeCounter >= 0)
            fade = v.fadeCounter < 441 ? curve[v.fadeCounter++] : 0.0f;
        left[i] += block[2 * i] * (v.gainLeft + stepL * (float) i) * fade;
        right[i] += block[2 * i + 1] * (v.gainRight + stepR * (float) i) * fade;
    }
    v.gainLeft = targetL;
    v.gainRight = targetR;
    return v.fadeCounter >= 441;
}
} // namespace

bool mixVoiceOutput (const ChannelEnvelopeSet& set, ChannelEnvelopeSet::VoiceState& v, float* block, float* scratch,
                     int frames, float volume, float pan, float* left, float* right, float maxGainStep) noexcept
{
    // The set's filter on the voice's block.
    const float cut = set.baseCutoff / 256.0f + v.cutoff;
    const float res = set.baseResonance / 256.0f + v.resonance;
    if (v.filterKind >= 1 && v.filterKind <= 4)
    {
        float w, q;
        DrBiquadCoefs c;
        drBiquadCoefs (v.filterKind, cut, res, set.timeScale, w, q, c);
        drBiquadProcess (v.filterState, c, block, scratch, frames);
        if (v.secondStage)
            drBiquadProcess (v.filterState2, c, scratch, block, frames);
        else
            std::copy (scratch, scratch + 2 * frames, block);
    }
    else if (v.filterKind == 6)
    {
        const float f = cut > 0.0f ? std::min (1.0f, 0.04f * set.timeScale * (std::pow (26.0f, cut) - 1.0f)) : 0.0f;
        const float q = res <= 0.0f ? 1.0f : (res < 1.0f ? 1.0f - 0.8f * res : 0.2f);
        drSvfProcess (v.filterState, f, q, block, block, frames);
        if (v.secondStage)
            drSvfProcess (v.filterState2, f, q + (1.0f - q) * 0.25f, block, block, frames);
    }
    else if (cut < 1.0f || res > 0.0f)
    {
        // DR's one-pole pair: opens fully at a cut-off of 1 with no resonance.
        const float c1 = cut <= 0.0f ? 0.0f : std::min (1.0f, set.timeScale * (std::exp (cut * kLn601) - 1.0f) / 600.0f);
        const float c2 = res <= 0.0f ? 0.0f : 1.0f - (std::exp ((1.0f - 0.625f * std::min (res, 1.0f)) * kLn601) - 1.0f) / 600.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            double y = v.filterState[ch][0], vel = v.filterState[ch][1];
            for (int i = 0; i < frames; ++i)
            {
                vel = (block[2 * i + ch] - y) * c1 + vel;
                y += vel;
                block[2 * i + ch] = (float) y;
                vel *= c2;
            }
            v.filterState[ch][0] = std::abs (y) < tiny ? 0.0f : (float) y;
            v.filterState[ch][1] = std::abs (vel) < tiny ? 0.0f : (float) vel;
        }
    }

    const float p = std::clamp (pan + v.pan, -1.0f, 1.0f);
    const double theta = (p + 1.0) * pi / 4.0;
    const float amp = volume * v.volume;
    const float targetL = (float) (amp * std::cos (theta));
    const float targetR = (float) (amp * std::sin (theta));
    if (maxGainStep > 0.0f)
        return mixVoiceOutputLimited (v, block, frames, targetL, targetR, maxGainStep, left, right);
    if (! v.gainsSet)
    {
        v.gainLeft = targetL;
        v.gainRight = targetR;
        v.gainsSet = 1;
    }
    const float stepL = (targetL - v.gainLeft) / (float) std::max (frames, 1);
    const float stepR = (targetR - v.gainRight) / (float) std::max (frames, 1);
    const float* curve = declickCurve();
    bool done = false;
    for (int i = 0; i < frames; ++i)
    {
        float fade = 1.0f;
        if (v.fadeCounter >= 0)
        {
            if (v.fadeCounter >= 441)
            {
                done = true;
                break;
            }
            fade = curve[v.fadeCounter++];
        }
        const float gl = (v.gainLeft + stepL * (float) (i + 1)) * fade;
        const float gr = (v.gainRight + stepR * (float) (i + 1)) * fade;
        left[i] += block[2 * i] * gl;
        right[i] += block[2 * i + 1] * gr;
    }
    v.gainLeft = targetL;
    v.gainRight = targetR;
    return done || v.fadeCounter >= 441;
}
} // namespace kelv
