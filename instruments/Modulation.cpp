#include "instruments/Modulation.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
ModEnvelopeShape ModEnvelopeShape::fromSettings (const ModEnvelope& s, double sampleRate) noexcept
{
    ModEnvelopeShape e;
    e.enabled = s.amount != 0.0f ? 1 : 0;
    e.exponential = s.unit ? 1 : 0;
    e.amount = s.amount;
    if (! e.exponential)
    {
        e.holdSamples = (std::int32_t) (std::max (s.time2, 0.0f) * sampleRate);
        e.sustain = std::clamp (s.sustain, 0.0f, 1.0f);
        e.attackStep = (float) (1.0 / (std::max (s.time1, 0.0005f) * sampleRate));
        e.decayStep = (float) ((1.0f - e.sustain) / (std::max (s.time3, 0.0005f) * sampleRate));
        e.releaseRate = (float) (1.0 / (std::max (s.release, 0.002f) * sampleRate));
    }
    else
    {
        e.attackStep = std::max (s.time1, 0.001f);
        const double d = std::max (s.time3, 0.001f);
        const double r = std::max (s.release, 0.001f);
        e.attackCoef = (float) (8.82 / (sampleRate * e.attackStep * 39.441975));
        e.decayCoef = (float) (8.82 / (sampleRate * d));
        e.releaseCoef = (float) (8.82 / (r * sampleRate));
        e.sustain = s.sustain;
    }
    return e;
}

void ModEnvelopeShape::tick (const ModEnvelopeShape& e, ModEnvelopeState& st) noexcept
{
    if (! e.exponential)
    {
        switch (st.stage)
        {
            case 0:
                st.level += e.attackStep;
                if (st.level >= 1.0f)
                {
                    st.level = 1.0f;
                    st.stage = 1;
                }
                break;
            case 1:
                if (++st.holdCount >= e.holdSamples)
                    st.stage = 2;
                break;
            case 2:
                st.level -= e.decayStep;
                if (st.level <= e.sustain)
                {
                    st.level = e.sustain;
                    st.stage = 3;
                }
                break;
            case 3:
                break;
            default:
                st.level = std::max (0.0f, st.level - st.releaseStep);
                break;
        }
        return;
    }

    if (st.countdown-- < 1)
    {
        st.countdown = 127;
        if (st.stage == 4)
        {
            st.target = 0.0f;
            st.coef = e.releaseCoef;
        }
        else if (st.elapsed >= e.attackStep)
        {
            st.target = e.sustain + 0.0000001f;
            st.coef = e.decayCoef;
        }
        else
        {
            st.target = 5.0f;
            st.coef = e.attackCoef;
        }
        st.elapsed += 0.0029024943310657597;
    }
    st.level = std::min (1.0f, st.level + (st.target - st.level) * st.coef);
}

FilterCoefs FilterCoefs::compute (double cutoffHz, float resonance, double sampleRate, int type, bool ladder) noexcept
{
    FilterCoefs c;
    if (! ladder)
    {
        double w = 3.141592653589793 * std::min (cutoffHz, 0.45 * sampleRate);
        if (cutoffHz < 20.0)
            w = 62.8318530717958;
        const double g = std::tan (w / sampleRate);
        const double k = resonance >= 0.0f ? 2.0 - 1.9 * std::min (resonance, 1.0f) : 2.0;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        c.a1 = (float) a1;
        c.a2 = (float) (a1 * g);
        c.a3 = (float) (a1 * g * g);
        c.k = (float) k;
        c.type = std::clamp (type, 0, 3);
        c.ladder = 0;
        return c;
    }

    c.ladder = 1;
    c.type = std::clamp (type, 0, 2);
    double f = std::min (cutoffHz, sampleRate * 16384.0 / 44100.0);
    if (cutoffHz < 32.0)
        f = 32.0;
    const double x = 2.0 * f / sampleRate;
    const double kl = -1.6 * x * x + 3.6 * x - 1.0;
    const double p = (kl + 1.0) / 2.0;
    const double t = std::clamp ((std::log2 (f) - 5.0) / 9.0, 0.0, 1.0);
    const double shaped = 0.98 * (0.95 * std::exp ((1.0 - p) * 1.386249) + (t > 0.7 ? 0.8888888888888888 * (t - 0.7) * (t - 0.7) : 0.0))
                          + 1.96 * std::pow (1.0 - t, 1.5);
    c.kLadder = (float) kl;
    c.p = (float) p;
    c.resonance = (float) (std::clamp (resonance, 0.0f, 1.0f) * shaped);
    return c;
}

LfoRuntime makeLfo (const ModLfo& s, double tempo, double sampleRate) noexcept
{
    LfoRuntime l;
    tempo = std::max (tempo, 1.0);
    const double beat = s.beats ? 60.0 / tempo : 1.0;
    const double period = std::max ((double) s.period, 0.005);
    const double periodSeconds = std::max (beat * s.period, 0.005);
    const double timeUnit = s.option ? 1.0 : beat;
    l.enabled = s.amount != 0.0f;
    l.amount = s.amount;
    l.fadeStep = s.fadeIn > 0.0f ? (float) (1.0 / (s.fadeIn * timeUnit * sampleRate)) : 1.0f;
    l.shape = std::clamp (s.shape, 0, 2);
    l.delaySamples = std::max (0.0, timeUnit * s.delay * sampleRate);
    const double periodBeats = s.beats ? period : tempo * period / 60.0;
    l.phaseStep = 1.0 / (periodSeconds * sampleRate);
    l.tickStep = 1.0 / (periodBeats * 960.0);
    l.songPhase = s.global;
    return l;
}

void startLfo (const LfoRuntime& lfo, LfoState& st, double transportTicks) noexcept
{
    st.phase = 0.0;
    st.depth = lfo.fadeStep >= 1.0f ? 1.0f : 0.0f;
    st.delay = lfo.delaySamples;
    if (lfo.songPhase)
    {
        const double p = transportTicks * lfo.tickStep;
        st.phase = p - std::floor (p);
    }
}

float advanceLfo (const LfoRuntime& lfo, LfoState& st, int samples) noexcept
{
    if (st.delay > 0.0)
    {
        st.delay -= samples;
        return 0.0f;
    }
    const double p = st.phase + lfo.phaseStep * samples;
    st.phase = p - std::floor (p);
    st.depth = std::min (1.0f, st.depth + lfo.fadeStep * (float) samples);
    const double t = st.phase;
    double shape;
    switch (lfo.shape)
    {
        case 0: shape = std::sin (6.283185307179586 * t); break;
        case 1: shape = t < 0.25 ? 4.0 * t : (t < 0.75 ? 2.0 - 4.0 * t : 4.0 * t - 4.0); break;
        default: shape = t < 0.5 ? 1.0 : -1.0; break;
    }
    return (float) (lfo.amount * st.depth * shape);
}
} // namespace kelv
