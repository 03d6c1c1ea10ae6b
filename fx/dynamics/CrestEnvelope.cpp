#include "fx/dynamics/CrestEnvelope.h"

#include "fx/dynamics/DynScales.h"

#include <algorithm>
#include <cmath>

namespace kelv::dyn::crest
{
void DetectorState::reset() noexcept
{
    env = floor = -120.0;
    avgReduction = instEnv = 0.0;
    hold1 = hold2 = 0;
    std::fill (std::begin (window), std::end (window), 0.0f);
    position = 0;
}

EnvelopeSettings makeEnvelopeSettings (const float* p, double measuredLoudnessDb, double rate) noexcept
{
    EnvelopeSettings s;
    s.style = effectiveStyle (p);
    const auto& c = styleTable[s.style];
    s.threshold = thresholdDb (p[1]);
    if (p[39] >= 0.5f)
        s.threshold = std::clamp (s.threshold + measuredLoudnessDb + 18.0, -60.0, 0.0);
    s.ratio = ratio (p[2]);
    s.knee = kneeDb (p[3]);
    s.range = rangeDb (p[4]);
    if (s.range <= 0.01)
        s.range = 0.01;
    const double attack = attackMs (p[5]);
    const double a = std::max (attack * c[0], c[10]);
    s.attackCoef = a > 0.0 ? std::exp (-1.0 / (a * 0.001 * rate)) : 0.0;
    const double release = releaseMs (p[6]);
    s.releaseMs = std::max (1.0894427190999916 / (1.0 + std::pow (attack / 50.0, 1.5)) * std::pow (release / 200.0, c[2]) * c[1] * 200.0, 0.5);
    s.releaseCoef = std::exp (-1.0 / (s.releaseMs * 0.001 * rate));
    s.autoRelease = p[7] >= 0.5f && (int) c[5] != 2;
    s.rate = rate;
    s.slowCoef = std::exp (-1.0 / rate);
    s.blend = c[11];
    s.holdSamples = (int) (500.0 * (double) p[8] * (double) p[8] * 0.001 * rate);
    s.windowSamples = c[6] <= 0.0 ? 0 : std::clamp ((int) (c[6] * 0.001 * rate), 1, DetectorState::windowLength);
    return s;
}

double envelopeGainDb (DetectorState& st, double level, const EnvelopeSettings& s) noexcept
{
    auto curve = [&s] (double v) { return styleCurveGainDb (s.style, v, s.threshold, s.ratio, s.knee, s.range); };
    if (s.windowSamples > 0)
    {
        st.window[st.position % s.windowSamples] = (float) level;
        st.position = (st.position + 1) % s.windowSamples;
        level = *std::max_element (st.window, st.window + s.windowSamples);
    }
    const double l = std::max (20.0 * std::log10 (level + 1e-12), -120.0);

    if (l > st.env)
    {
        st.env = s.attackCoef * st.env + (1.0 - s.attackCoef) * l;
        st.hold1 = s.holdSamples;
    }
    else if (st.hold1 >= 1)
        --st.hold1;
    else
    {
        double r = s.releaseMs;
        double coef = s.releaseCoef;
        if (s.autoRelease)
        {
            const double g0 = curve (st.env);
            const double m = g0 >= -0.1 ? 1.0 : std::clamp (st.avgReduction / -g0, 0.0, 1.0);
            r *= 0.35 + 0.65 * m;
            coef = r > 0.0 ? std::exp (-1.0 / (r * 0.001 * s.rate)) : 0.0;
        }
        st.env = coef * st.env + (1.0 - coef) * l;
    }

    double g = curve (st.env);
    if (s.blend > 0.0)
    {
        const double g2 = curve (l);
        if (g2 < st.instEnv)
        {
            st.instEnv = s.attackCoef * st.instEnv + (1.0 - s.attackCoef) * g2;
            st.hold2 = s.holdSamples;
        }
        else if (st.hold2 >= 1)
            --st.hold2;
        else
            st.instEnv = s.releaseCoef * st.instEnv + (1.0 - s.releaseCoef) * g2;
        g += (st.instEnv - g) * s.blend;
    }

    double followed = l;
    if (followed <= st.floor)
        followed = (1.0 - s.releaseCoef) * followed + s.releaseCoef * st.floor;
    st.floor = followed;

    if (g > 0.0)
    {
        g *= std::clamp ((st.env + 100.0) / 20.0, 0.0, 1.0);
        g = std::min (g, 30.0);
        g = std::min (g, std::max (s.threshold - st.floor, 0.0));
    }
    st.avgReduction = s.slowCoef * st.avgReduction + (1.0 - s.slowCoef) * std::max (-g, 0.0);
    return g;
}

GainEnvelope::GainEnvelope()
{
    for (auto& ring : rings)
        ring = std::make_unique<float[]> (ringLength);
    reset();
}

void GainEnvelope::reset() noexcept
{
    for (auto& st : states)
        st.reset();
    for (auto& ring : rings)
        std::fill (ring.get(), ring.get() + ringLength, 1.0f);
    writePosition = 0;
}

double GainEnvelope::computeGains (const float* d0, const float* d1, int count, double link, int gainDelay, const EnvelopeSettings& s,
                                   float* gains0, float* gains1) noexcept
{
    double reduction = 0.0;
    gainDelay = std::clamp (gainDelay, 0, ringLength - 1);
    for (int i = 0; i < count; ++i)
    {
        const double a = std::abs ((double) d0[i]), b = std::abs ((double) d1[i]), m = std::max (a, b);
        const double g0 = envelopeGainDb (states[0], a * (1.0 - link) + m * link, s);
        const float h0 = (float) std::pow (10.0, g0 / 20.0);
        reduction = std::max (reduction, -g0);
        float h1 = h0;
        if (link < 0.999)
        {
            const double g1 = envelopeGainDb (states[1], m * link + b * (1.0 - link), s);
            h1 = (float) std::pow (10.0, g1 / 20.0);
            reduction = std::max (reduction, -g1);
        }
        rings[0][(size_t) writePosition] = h0;
        rings[1][(size_t) writePosition] = h1;
        const int read = (writePosition - gainDelay + ringLength) % ringLength;
        gains0[i] = rings[0][(size_t) read];
        gains1[i] = rings[1][(size_t) read];
        writePosition = (writePosition + 1) % ringLength;
    }
    return reduction;
}
} // namespace kelv::dyn::crest
