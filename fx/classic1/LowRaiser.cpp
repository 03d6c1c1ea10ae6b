#include "fx/classic1/LowRaiser.h"

#include "fx/drmap/DrBytes.h"
#include "fx/dsp/ClassicMath.h"
#include "fx/dsp/DrGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::lowraiser
{
namespace
{
constexpr float k = 1.4142135f;        // damping of every state-variable stage
constexpr float twoRootTwo = 2.828427f; // allpass output weight
constexpr float pi = 3.1415927f;

struct SvfOut
{
    float hp, bp, lp;
};

SvfOut svf (float& s1, float& s2, float g, float u) noexcept
{
    const float hp = (u - ((g + k) * s1 + s2)) / (1.0f + g * (g + k));
    const float bp = s1 + g * hp;
    const float lp = s2 + g * bp;
    s1 += 2.0f * g * hp;
    s2 += 2.0f * g * bp;
    return { hp, bp, lp };
}

/** Linkwitz-Riley pair of two stages: returns the low band, writes the high band. */
template <typename Stage>
float lr4 (Stage& a, Stage& b, float g, float u, float& high) noexcept
{
    const auto first = svf (a.s1, a.s2, g, u);
    const auto second = svf (b.s1, b.s2, g, first.lp);
    high = u - twoRootTwo * first.bp - second.lp;
    return second.lp;
}

template <typename Stage>
float allpass (Stage& st, float g, float u) noexcept
{
    return u - twoRootTwo * svf (st.s1, st.s2, g, u).bp;
}

/** exp(log(v) / k), 0 for v <= 0. */
double powerOf (double v, double exponent) noexcept { return v <= 0.0 ? 0.0 : dsp::exp (dsp::log (v) / exponent); }

int quantise (int index, float value) noexcept { return (int) std::lround ((double) kParamMax[std::clamp (index, 0, 14)] * dsp::drClamp01 (value)); }
} // namespace

void Engine::ChannelState::clear() noexcept
{
    s.fill ({});
    lowCut = s10 = s11 = s12 = {};
    firstOrder = 0.0f;
    ringA.fill (0.0f);
    ringB.fill (0.0f);
    for (auto& u : units)
    {
        u.ring.fill (0.0f);
        u.holdCount.fill (0);
        u.heldPeak.fill (0.0f);
        u.envelope.fill (0.0f);
        u.sa = u.sb = 0.0f;
    }
    diffuser1.fill (0.0f);
    diffuser2.fill (0.0f);
    diffuser3.fill (0.0f);
    diffuser4.fill (0.0f);
    z.fill (0.0f);
}

Engine::Engine() { configure (44100); }

void Engine::configure (int rate) noexcept
{
    sampleRate = (float) std::clamp (rate, 1, 192000);
    const float sr = sampleRate;
    const auto smootherG = [sr] (float hz) {
        const float g = dsp::tanfSmall (pi * hz / sr);
        return g / (1.0f + g);
    };
    g20s = smootherG (20.0f);
    g5s = smootherG (5.0f);
    g1s = smootherG (1.0f);
    piOverSr = pi / sr;
    quarterPiOverSr = (pi / 4.0f) / sr;
    halfPiOverSr = (pi / 2.0f) / sr;
    g20 = dsp::tanfSmall (pi * 20.0f / sr);
    g20PlusK = g20 + k;
    w20 = 1.0f / ((k + g20) * g20 + 1.0f);
    w20g20 = w20 * g20;
    twoW20g20 = 2.0f * w20g20;
    twoG20 = 2.0f * g20;
    holdBase = sr / 4.0f;
    releaseCoef = dsp::expf (-144.44786f / sr);
    attackBase = 14.444787f / sr;
    diffuserBase = { 0.5f * sr, 0.2071067839860916f * sr, 0.1589186191558838f * sr, 0.1339745968580246f * sr };
    sDry = sLowCut = sHighBand = sHighGain = sMultiband = sCrossover = sPolarity = sLowBand = sLowGain = 0.0f;
    sDiffuserMix = sDiffuserDepth = sPreGain = sSlope = sFade = 0.0f;
    writeIndex = 0;
    for (auto& c : channels)
        c.clear();
}

void Engine::setParam (int index, float v) noexcept
{
    float* fields[15] = { &on,       &dryWet,      &lowBandGain, &slope,     &lookAhead, &invert,   &preGain, &diffuserMix,
                          &diffuserDepth, &highBandGain, &crossover, &lowCut, &multiband, &highBand, &lowBand };
    if (index >= 0 && index < 15)
        *fields[index] = v;
}

float Engine::liftBand (LiftUnit& unit, float x, const Shared& sh) noexcept
{
    unit.ring[writeIndex & 2047] = x;
    float m = std::abs (x);
    for (size_t j = 0; j < 4; ++j)
    {
        if (sh.hold > (float) unit.holdCount[j] && unit.heldPeak[j] > m)
        {
            ++unit.holdCount[j];
            m = unit.heldPeak[j];
        }
        else
            unit.holdCount[j] = 0;
        unit.heldPeak[j] = m;
    }
    const float d = unit.ring[(writeIndex - (std::uint32_t) sh.la) & 2047];
    m = std::max (m, 1.0f);
    for (auto& e : unit.envelope)
    {
        const float coef = e < m ? sh.attack : releaseCoef;
        e = e * coef + (1.0f - coef) * m;
        m = e;
    }
    const float env = unit.envelope[3];
    const float q = d * d / (env * env), t = 2.0f * q - 1.0f;
    const float y = (sh.A * t + (sh.B * (2.0f * t - 1.0f) + 1.0f) * d / env) * sh.H;
    const float v = y - (g20PlusK * unit.sa + unit.sb);
    const float saOld = unit.sa;
    unit.sa += twoW20g20 * v;
    unit.sb += twoG20 * (saOld + w20g20 * v);
    return v;
}

float Engine::processChannel (ChannelState& ch, float x, const Shared& sh) noexcept
{
    auto& s = ch.s;
    float hx, hh, h6, h9;
    const float lx = lr4 (s[0], s[1], sh.gXo, x, hx);
    const float lh = lr4 (s[2], s[3], sh.gHalf, x, hh);
    const float a4 = allpass (s[4], sh.gQuarter, hh);
    const float l6 = lr4 (s[5], s[6], sh.gXo, a4, h6);
    ch.ringA[writeIndex & 2047] = (1.0f - sh.mb) * hx + sh.mb * h6;
    const float a7 = allpass (s[7], sh.gXo, lh);
    const float l9 = lr4 (s[8], s[9], sh.gQuarter, a7, h9);

    const float r0 = liftBand (ch.units[0], sh.pre * l9, sh);
    const float r1 = liftBand (ch.units[1], sh.pre * h9, sh);
    const float r2 = liftBand (ch.units[2], sh.pre * l6, sh);
    const float r3 = liftBand (ch.units[3], sh.pre * lx, sh);
    const float low = (((r0 * w20 + r1 * w20) + r2 * w20) * sh.mb + r3 * w20 * (1.0f - sh.mb)) * sh.fade;

    float u = low;
    const auto lattice = [&] (float* ring, std::uint32_t mask, std::uint32_t distance, float& z) {
        const float w = sh.s * u - sh.c * z;
        ring[writeIndex & mask] = w;
        const float out = sh.c * u + sh.s * z;
        z = ring[(writeIndex - distance) & mask];
        u = out;
    };
    lattice (ch.diffuser1.data(), 8191, sh.distances[0], ch.z[0]);
    lattice (ch.diffuser2.data(), 2047, sh.distances[1], ch.z[1]);
    lattice (ch.diffuser3.data(), 2047, sh.distances[2], ch.z[2]);
    lattice (ch.diffuser4.data(), 2047, sh.distances[3], ch.z[3]);
    const float lowOut = (1.0f - sh.dm) * low + sh.dm * u;

    const auto la = (std::uint32_t) sh.la;
    const float mixed = ch.ringA[(writeIndex - la) & 2047] * sh.hbGain + lowOut * sh.lowGain;
    const float hp = svf (ch.lowCut.s1, ch.lowCut.s2, sh.gLowCut, mixed).hp;

    const float d10 = allpass (ch.s10, sh.gXo, -x);
    const float v = (d10 - ch.firstOrder) * sh.gLowCut / (sh.gLowCut + 1.0f);
    const float p = 2.0f * (ch.firstOrder + v) - d10;
    ch.firstOrder += 2.0f * v;
    const float q = allpass (ch.s12, sh.gHalf, allpass (ch.s11, sh.gQuarter, p));
    ch.ringB[writeIndex & 2047] = (1.0f - sh.mb) * p + sh.mb * q;
    return hp * (1.0f - sh.dry) + ch.ringB[(writeIndex - la) & 2047] * sh.dry;
}

void Engine::process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const float dryTarget = std::trunc (on) != 0.0f ? 1.0f - dryWet : 1.0f;
    const float hg = dsp::powf (10.0f, highBandGain * 0.05f), lg = dsp::powf (10.0f, lowBandGain * 0.05f), pg = dsp::powf (10.0f, preGain * 0.05f);
    const float lookAheadTime = std::trunc (lookAhead) != 0.0f ? 0.01f : 0.0f;
    Shared sh {};
    sh.la = (int) (sampleRate * lookAheadTime);
    sh.hold = std::nearbyint ((0.05f + lookAheadTime) * sampleRate / 4.0f);
    sh.attack = dsp::expf (-(attackBase / lookAheadTime));
    const float polarityTarget = std::trunc (invert) != 0.0f ? -1.0f : 1.0f;

    for (int i = 0; i < n; ++i)
    {
        sh.dry = smooth (sDry, dryTarget);
        const float lc = smooth (sLowCut, lowCut);
        sh.gLowCut = dsp::tanfSmall (lc * piOverSr);
        const float hb = smooth (sHighBand, highBand);
        const float hgs = smooth (sHighGain, hg);
        sh.mb = smooth (sMultiband, multiband);
        const float xo = std::max (20.0f, smooth (sCrossover, crossover));
        sh.gXo = dsp::tanfSmall (xo * piOverSr);
        sh.gQuarter = dsp::tanfSmall (xo * quarterPiOverSr);
        sh.gHalf = dsp::tanfSmall (xo * halfPiOverSr);
        const float pol = smooth (sPolarity, polarityTarget);
        const float lb = smooth (sLowBand, lowBand);
        const float lgs = smooth (sLowGain, lg);
        sh.dm = smooth (sDiffuserMix, diffuserMix);
        sh.c = std::clamp (smooth (sDiffuserDepth, diffuserDepth), -0.99f, 0.99f);
        sh.s = std::sqrt (1.0f - sh.c * sh.c);
        sh.pre = smooth (sPreGain, pg);
        const float sl = smoothWith (sSlope, slope, g5s);
        sh.A = dsp::powf (10.0f, sl * 0.05f);
        sh.B = dsp::powf (10.0f, sl * 0.1f);
        sh.H = 1.0f / (2.0f * sh.A + 1.0f);
        sh.fade = smoothWith (sFade, 1.0f, g1s);
        sh.hbGain = hgs * hb;
        sh.lowGain = lb * pol * lgs;
        for (size_t d = 0; d < 4; ++d)
            sh.distances[d] = (std::uint32_t) std::clamp (diffuserBase[d] * (1.0f / xo) - 1.0f, 0.0f, 48000.0f);

        const float l = inL[i], r = inR[i];
        outL[i] = processChannel (channels[0], l, sh);
        outR[i] = processChannel (channels[1], r, sh);
        ++writeIndex;
    }
}

//==============================================================================
LowRaiserEffect::LowRaiserEffect (bool withLookAhead) : engine (std::make_unique<Engine>()), lookAhead (withLookAhead) {}

void LowRaiserEffect::prepare (double rate) noexcept
{
    sampleRate = (std::int32_t) std::lround (rate);
    initialised = false;
}

int LowRaiserEffect::latencySamples() const noexcept
{
    return lookAhead.load() ? (int) std::nearbyint ((double) sampleRate * 0.01) : 0;
}

void LowRaiserEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    std::array<std::int32_t, 15> ints;
    for (int i = 0; i < 15; ++i)
        ints[(size_t) i] = quantise (i, params[i]);
    if (! initialised)
    {
        engine->configure (sampleRate);
        for (int i = 0; i < 15; ++i)
            engine->setParam (i, toEngineValue (i, ints[(size_t) i]));
        lastInts = ints;
        silenceCountdown = 0;
        holdSamples = sampleRate;
        initialised = true;
    }
    else
        for (int i = 0; i < 15; ++i)
            if (ints[(size_t) i] != lastInts[(size_t) i])
            {
                engine->setParam (i, toEngineValue (i, ints[(size_t) i]));
                lastInts[(size_t) i] = ints[(size_t) i];
            }
    lookAhead.exchange (ints[4] != 0);

    for (int start = 0; start < n; start += 512)
    {
        const int count = std::min (512, n - start);
        bool loud = false;
        for (int i = start; i < start + count && ! loud; ++i)
            loud = std::abs (left[i]) > 1e-6f || std::abs (right[i]) > 1e-6f;
        if (loud)
            silenceCountdown = holdSamples;
        else
            silenceCountdown -= count;
        if (silenceCountdown <= -count)
        {
            silenceCountdown = -1073741823;
            continue;
        }
        engine->process (left + start, right + start, left + start, right + start, count);
    }
}

//==============================================================================
float toEngineValue (int index, int drInt) noexcept
{
    index = std::clamp (index, 0, 14);
    const auto v = (double) (float) std::clamp ((double) drInt / kParamMax[index], 0.0, 1.0);
    switch (index)
    {
        case 1:
        case 7: return (float) v;
        case 2: return (float) (132.0 * powerOf (v, 7.275) - 120.0);
        case 3: return (float) (60.0 * powerOf (v, 3.105) - 60.0);
        case 6: return (float) (18.0 * powerOf (v, 1.0));
        case 8: return (float) (1.98 * powerOf (v, 1.0) - 0.99);
        case 9: return (float) (120.0 * powerOf (v, 5.0) - 120.0);
        case 10:
        case 11: return (float) (100.0 * powerOf (v, 0.498918) + 20.0);
        default: return (float) drInt;
    }
}

std::string formatParam (int index, float value)
{
    const int n = quantise (index, value);
    switch (index)
    {
        case 1:
        case 7: return dsp::drText ("%.0f%%", n / 100.0);
        case 8: return dsp::drText ("%.2f", (double) toEngineValue (8, n));
        case 10:
        case 11: return dsp::drText ("%.0f Hz", (double) toEngineValue (index, n));
        case 2:
        case 3:
        case 6:
        case 9: return dsp::drText ("%.1f dB", (double) toEngineValue (index, n));
        default: return n == 0 ? "Off" : "On";
    }
}

State parseState (const std::vector<std::uint8_t>& bytes)
{
    State s;
    if (bytes.size() < 64 || drbytes::i32 (bytes, 0) != 6)
        return s;
    for (size_t i = 0; i < 15; ++i)
        s.values[i] = std::clamp (drbytes::i32 (bytes, 4 + 4 * i), 0, kParamMax[i]);
    s.valid = true;
    return s;
}

void stateToParams (const State& s, float* params)
{
    for (size_t i = 0; i < 15; ++i)
        params[i] = (float) ((double) s.values[i] / kParamMax[i]);
}

std::unique_ptr<Effect> createLowRaiserEffect (bool withLookAhead) { return std::make_unique<LowRaiserEffect> (withLookAhead); }
} // namespace kelv::lowraiser
