#include "fx/delays/Delay3Engine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::drdelay
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr float lowTable[5] = { 270.0f, 480.0f, 1300.0f, 7000.0f, 22000.0f };
constexpr float highTable[5] = { 20.0f, 90.0f, 400.0f, 1300.0f, 4200.0f };
constexpr float defaults[26] = { 1.0f, 0, 0, 0, 0.5f, 0.95f, 0, 1.0f, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1.0f };

float tableAt (const float* table, int count, float position) noexcept
{
    const int i = std::clamp ((int) position, 0, count - 2);
    const float t = position - (float) i;
    return table[i] * (1.0f - t) + table[i + 1] * t;
}

bool glided (int index) noexcept { return index == 0 || index == 7 || index == 10 || index == 11 || index == 14 || index >= 16; }

int lineSizeFor (double rate) noexcept { return rate <= 61440.0 ? 1 << 20 : (rate <= 126976.0 ? 1 << 21 : 1 << 22); }
} // namespace

float Delay3Core::Line::read (double delay) const noexcept
{
    const int whole = (int) delay;
    const auto f = (float) (delay - whole);
    return data[(size_t) ((write - whole - 1) & mask)] * f + data[(size_t) ((write - whole) & mask)] * (1.0f - f);
}

Delay3Core::Delay3Core()
{
    for (auto& channel : allpasses)
        for (auto& a : channel)
        {
            a.ring.data.assign (32768, 0.0f);
            a.ring.mask = 32767;
        }
    updateSaturator();
    setColour (0.5f);
    setSampleRate (44100.0);
}

void Delay3Core::setSampleRate (double newRate)
{
    sampleRate = newRate;
    halfRate = (float) (newRate / 2.0);
    setParam (8, modRate / 0.99f);
    for (auto& r : reducers)
        r.rateRatio = (float) (newRate / 44100.0);
    const float G = (float) std::tan (10.0 * pi / 44100.0);
    for (auto& dc : dcBlockers)
    {
        dc.b0 = 1.0f / (1.0f + G);
        dc.b1 = -1.0f / (1.0f + G);
        dc.a1 = (1.0f - G) / (1.0f + G);
    }
    rate = (float) newRate;
    filterPrewarp = 3.1415f / (float) newRate;
    setColour (colour);
    const int size = lineSizeFor (newRate);
    for (auto* line : { &preLeft, &preRight, &mainLeft, &mainRight })
    {
        line->data.assign ((size_t) size, 0.0f);
        line->mask = size - 1;
        line->write = 0;
    }
    fadeLength = std::max (1, (int) (0.1 * newRate));
    fadeInverse = 1.0f / (float) fadeLength;
    clearBuffers();
    setParam (6, (float) timeSmoothing);
    depthGlide = (float) (1.0 - std::pow (0.01, 1.0 / (0.1 * newRate)));
}

void Delay3Core::setTempo (double bpm) noexcept
{
    if (bpm != tempo)
    {
        tempo = bpm;
        timesDirty = true;
    }
}

void Delay3Core::updateSaturator() noexcept
{
    const float d = 0.95f * distortion;
    const float g = std::pow (10.0f, -30.0f * d / 20.0f);
    const float topPos = (1.0f + symmetry) * g, topNeg = (1.0f - symmetry) * g;
    kneePos = hardness * topPos;
    rangePos = std::max (1e-11f, topPos - kneePos);
    kneeNeg = hardness * topNeg;
    rangeNeg = std::max (1e-11f, topNeg - kneeNeg);
    makeup = std::pow (1.0f / (1.0f + 3.7032f * d * d - 7.5177f * d * d * d + 2.9843f * d * d * d * d), 0.707f);
    limiterGain = g * makeup;
}

void Delay3Core::setColour (float v) noexcept
{
    colour = v;
    for (auto& c : colours)
    {
        if (v == 0.5f)
        {
            c.type = 2;
            c.b0 = 1.0f, c.b1 = 0.0f, c.a1 = 0.0f;
            continue;
        }
        const bool low = v < 0.5f;
        c.type = low ? 0 : 1;
        c.frequency = std::min (low ? tableAt (lowTable, 5, 2.0f * v * 3.9999f) : tableAt (highTable, 5, (2.0f * v - 1.0f) * 3.9999f),
                                0.49f * (float) sampleRate);
        const float G = (float) std::tan (pi * c.frequency / sampleRate);
        c.a1 = (1.0f - G) / (1.0f + G);
        if (low)
            c.b0 = c.b1 = G / (1.0f + G);
        else
        {
            c.b0 = 1.0f / (1.0f + G);
            c.b1 = -c.b0;
        }
    }
}

void Delay3Core::setParam (int index, float v) noexcept
{
    switch (index)
    {
        case 0: send = v; break;
        case 1:
        {
            const int m = (int) (3.0f * v + 0.5f);
            if (m != mode)
            {
                mode = m;
                clearBuffers();
                timesDirty = true;
            }
            break;
        }
        case 2:
            tempoSync = v >= 0.5f;
            timesDirty = true;
            break;
        case 3:
            keepPitch = v >= 0.5f;
            if (v < 0.5f)
                timesDirty = true;
            break;
        case 4:
            time = v;
            timesDirty = true;
            break;
        case 5:
        {
            pan = v;
            const float q = 2.0f * v - 1.0f;
            if (q >= 0.0f)
                m1 = 1.0f - q, m2 = q / 2.0f, m3 = 1.0f - q / 2.0f, m4 = 0.0f;
            else
                m1 = 1.0f + q / 2.0f, m2 = 0.0f, m3 = 1.0f + q, m4 = -q / 2.0f;
            timesDirty = true;
            break;
        }
        case 6:
            timeSmoothing = v;
            timeGlide = v == 0.0f ? 1.0 : 1.0 - std::pow (0.01, 1.0 / (v * sampleRate));
            break;
        case 7:
            spreadA = 0.5f * v + 0.5f;
            spreadB = 1.0f - spreadA;
            break;
        case 8:
        {
            static constexpr float periods[7] = { 8.872f, 3.808f, 1.833f, 0.878f, 0.398f, 0.15f, 0.05f };
            modRate = 0.99f * v;
            const float P = tableAt (periods, 7, modRate * 5.9994f);
            lfoStep = (float) (1.0 / (sampleRate * P));
            depthScale = std::sqrt (P / 8.872f);
            break;
        }
        case 9: modAmount = v * v * 0.1f; break;
        case 10: cutoffMod = 0.5f * v; break;
        case 11:
            for (auto& channel : allpasses)
                for (auto& a : channel)
                    a.gain = std::clamp (v, 0.0f, 1.0f);
            break;
        case 12:
            diffusionSpread = v;
            timesDirty = true;
            break;
        case 13: saturationType = (int) (v + 0.5f); break;
        case 14: feedback = 1.25f * v; break;
        case 15: filterMode = (int) (3.0f * v + 0.5f); break;
        case 16: cutoff = v; break;
        case 17: resonance = v; break;
        case 18:
        case 19:
        case 20:
            (index == 18 ? distortion : (index == 19 ? hardness : symmetry)) = v;
            updateSaturator();
            break;
        case 21:
            for (auto& r : reducers)
                r.rateStep = (1.0f - v) * (1.0f - v) * (1.0f - v);
            break;
        case 22:
            for (auto& r : reducers)
            {
                r.bitDepthFlag = (1.0f - v) * (1.0f - v);
                r.levels = std::pow (2.0f, 2.0f + 14.0f * (1.0f - std::sqrt (1.0f - v)));
            }
            break;
        case 23: wet = v; break;
        case 24: setColour (v); break;
        case 25: dry = v; break;
        default: break;
    }
}

void Delay3Core::updateTimes (int set) noexcept
{
    double seconds;
    if (tempoSync)
        seconds = (60.0 / tempo) * (((int) (767.0f * time + 0.5f) + 1) / 192.0);
    else
    {
        const double u = 0.94 * time + 0.06;
        seconds = (u * u * u - 0.000216) * 1.0002160466660799 * 0.999 + 0.001;
    }
    const auto T = (float) (int) (seconds * sampleRate);
    diffusionLength[set] = (int) std::max (1.0, (590.0 * diffusionSpread + 65.0) * (sampleRate / 44100.0) * std::min (1.0, T / (0.015 * sampleRate)));
    rightIsShorter = pan < 0.5f;
    const float m = std::abs (pan - 0.5f);
    if (mode == 0)
    {
        const int shortTap = (int) std::max (1.0f, T - (float) diffusionLength[set]);
        const int longTap = (int) ((float) shortTap + m * T);
        tapL[set] = pan < 0.5f ? longTap : shortTap;
        tapR[set] = pan < 0.5f ? shortTap : longTap;
    }
    else if (mode <= 2)
    {
        mainTime[set] = (int) std::max (1.0f, T - (float) diffusionLength[set]);
        const int pre = (int) std::max (1.0f, m * m * T);
        tapL[set] = pan >= 0.5f ? pre : 1;
        tapR[set] = pan >= 0.5f ? 1 : pre;
    }
}

void Delay3Core::clearBuffers() noexcept
{
    for (auto* line : { &preLeft, &preRight, &mainLeft, &mainRight })
        std::fill (line->data.begin(), line->data.end(), 0.0f);
    for (auto& channel : allpasses)
        for (auto& a : channel)
            std::fill (a.ring.data.begin(), a.ring.data.end(), 0.0f);
    for (auto& s : svf)
        s = {};
    for (auto& dc : dcBlockers)
        dc.x1 = dc.y1 = 0.0f;
    for (auto& r : reducers)
        r.held = 0.0f;
    updateTimes (0);
    updateTimes (1);
    for (int s = 0; s < 2; ++s)
    {
        smoothDiffusion[s] = diffusionLength[s];
        smoothTapL[s] = tapL[s];
        smoothTapR[s] = tapR[s];
        smoothMain[s] = mainTime[s];
    }
}

void Delay3Core::settle() noexcept
{
    updateTimes (0);
    updateTimes (1);
    timesDirty = false;
    for (int s = 0; s < 2; ++s)
    {
        smoothDiffusion[s] = diffusionLength[s];
        smoothTapL[s] = tapL[s];
        smoothTapR[s] = tapR[s];
        smoothMain[s] = mainTime[s];
    }
    depth = modAmount * halfRate * depthScale;
}

void Delay3Core::restoreRunningState() noexcept
{
    lfoPhase = lfo = depth = 0.0f;
    filterCounter = 0;
    limiterEnv[0] = limiterEnv[1] = wetEnv[0] = wetEnv[1] = 0.0f;
    for (auto& r : reducers)
        r.counter = 0.0f;
    for (auto& c : colours)
        c.x1 = c.y1 = 0.0f;
    crossfading = false;
    currentSet = 0;
    otherSet = 1;
    fadeCount = 0;
    setGain[0] = 1.0f;
    setGain[1] = 0.0f;
    tempo = 120.0;
    timesDirty = true;
    clearBuffers();
}

void Delay3Core::stepLfo() noexcept
{
    lfo = (float) ((std::sin (2.0 * pi * lfoPhase) + 1.0) / 2.0);
    lfoPhase += lfoStep;
    lfoPhase -= std::floor (lfoPhase);
    depth += (modAmount * halfRate * depthScale - depth) * depthGlide;
}

void Delay3Core::updateFilter() noexcept
{
    if (filterCounter++ % 4 != 0)
        return;
    const bool bandpass = filterMode == 2;
    const float position = std::clamp (cutoffMod * lfo + cutoff, 0.0f, 1.0f) * (bandpass ? 3.6f : 3.999f);
    const float frequency = std::min (tableAt (filterMode == 1 ? highTable : lowTable, 5, position), 0.49f * rate);
    const float r = std::clamp (0.5f * resonance, 0.0f, 0.5f);
    const float k = bandpass ? 1.0f / (4.6f * r * r + 0.107f) : 1.0f / (4.0f * r * r + 0.707f);
    const float g = std::tan (frequency * filterPrewarp);
    fa1 = 1.0f / (1.0f + g * (g + k));
    fa2 = g * fa1;
    fa3 = g * fa2;
    if (filterMode == 0)
        fm0 = 0.0f, fm1 = 0.0f, fm2 = 1.0f;
    else if (filterMode == 1)
        fm0 = 1.0f, fm1 = -k, fm2 = -1.0f;
    else
        fm0 = 0.0f, fm1 = k, fm2 = 0.0f;
}

float Delay3Core::filter (Svf& s, float x) const noexcept
{
    if (filterMode >= 3)
        return x;
    const float d = x - s.s2;
    const float band = fa1 * s.s1 + fa2 * d;
    const float low = s.s2 + fa2 * s.s1 + fa3 * d;
    s.s1 = 2.0f * band - s.s1;
    s.s2 = 2.0f * low - s.s2;
    return fm0 * x + fm1 * band + fm2 * low;
}

float Delay3Core::shapeSample (int channel, float x) noexcept
{
    auto& r = reducers[channel];
    if (r.rateStep > 0.0f)
    {
        const float a = 127.0f * r.rateStep;
        r.counter += 1.0f;
        const float period = std::max (1.0f, (0.7435f * a + 0.0002f * a * a * a - 0.0171f * a * a + 1.0f) * r.rateRatio);
        if (r.counter >= period)
        {
            r.held = x;
            const float ratio = r.counter / period;
            r.counter = std::max (0.0f, (ratio - std::trunc (ratio)) * r.counter);
        }
        else
            x = r.held;
    }
    if (r.bitDepthFlag > 0.0f)
        x = std::trunc (x * r.levels) / r.levels;
    if (saturationType == 1)
    {
        if (x >= kneePos)
        {
            const float d = std::min (x - kneePos, 2.0f * rangePos);
            x = (1.0f - d / (4.0f * rangePos)) * d + kneePos;
        }
        else if (x <= -kneeNeg)
        {
            const float d = std::min (-x - kneeNeg, 2.0f * rangeNeg);
            x = -((1.0f - d / (4.0f * rangeNeg)) * d + kneeNeg);
        }
        return x * makeup;
    }
    float y = x / limiterGain;
    float& env = limiterEnv[channel];
    env += (std::abs (y) - env) * (std::abs (y) >= env ? 0.0052077f : 0.000522f);
    if (env > 1.0f)
        y /= env;
    return y * limiterGain;
}

float Delay3Core::dcBlock (int channel, float x) noexcept
{
    auto& dc = dcBlockers[channel];
    const float y = x * dc.b0 + dc.x1 * dc.b1 + dc.y1 * dc.a1;
    dc.x1 = x;
    dc.y1 = y;
    return y;
}

float Delay3Core::diffuse (int channel, float z) noexcept
{
    float result = 0.0f;
    for (int s = 0; s < 2; ++s)
    {
        auto& a = allpasses[channel][s];
        const float g = 0.499f * a.gain;
        const float q = a.ring.read (smoothDiffusion[s]);
        a.ring.push (z - g * q);
        result += setGain[s] * (g * z + (1.0f - g * g) * q);
    }
    return result;
}

void Delay3Core::output (float inL, float inR, float cL, float cR, float* left, float* right) const noexcept
{
    const float wetL = spreadA * cL + spreadB * cR, wetR = spreadB * cL + spreadA * cR;
    *left = dry * inL + wet * wetL;
    *right = dry * inR + wet * wetR;
}

void Delay3Core::processSample (float* left, float* right) noexcept
{
    if (! keepPitch)
    {
        setGain[0] = 1.0f, setGain[1] = 0.0f;
        currentSet = 0, otherSet = 1;
        crossfading = false;
        if (timesDirty)
        {
            updateTimes (0);
            timesDirty = false;
        }
        auto approach = [this] (double& s, double target) {
            s = std::abs (target - s) < 0.001 ? target : s + (target - s) * timeGlide;
        };
        approach (smoothDiffusion[0], diffusionLength[0]);
        approach (smoothTapL[0], tapL[0]);
        approach (smoothTapR[0], tapR[0]);
        approach (smoothMain[0], mainTime[0]);
    }
    else if (! crossfading && timesDirty)
    {
        crossfading = true;
        fadeCount = 0;
        timesDirty = false;
        updateTimes (otherSet);
        smoothDiffusion[otherSet] = diffusionLength[otherSet];
        smoothTapL[otherSet] = tapL[otherSet];
        smoothTapR[otherSet] = tapR[otherSet];
        smoothMain[otherSet] = mainTime[otherSet];
    }

    const float inL = *left, inR = *right;
    const float g0 = setGain[0], g1 = setGain[1];
    switch (mode)
    {
        case 0:
        {
            const float in = (inL + inR) * 0.5f * send;
            stepLfo();
            updateFilter();
            const double mod = (lfo + 0.5f) * depth;
            const float tapLeft = g1 * mainLeft.read (smoothTapL[1] + mod) + g0 * mainLeft.read (smoothTapL[0] + mod);
            const float tapRight = g1 * mainLeft.read (smoothTapR[1] + mod) + g0 * mainLeft.read (smoothTapR[0] + mod);
            const float fb = feedback * (rightIsShorter ? tapRight : tapLeft);
            float x = shapeSample (0, in + dcBlock (0, fb));
            x = filter (svf[0], x);
            mainLeft.push (diffuse (0, x));
            output (inL, inR, colours[0].run (tapLeft), colours[1].run (tapRight), left, right);
            break;
        }
        case 1:
        case 2:
        {
            stepLfo();
            updateFilter();
            const double mod = (lfo + 0.5f) * depth;
            const float readLeft = g1 * mainLeft.read (smoothMain[1] + mod) + g0 * mainLeft.read (smoothMain[0] + mod);
            const float readRight = g1 * mainRight.read (smoothMain[1] + mod) + g0 * mainRight.read (smoothMain[0] + mod);
            float preL, preR;
            if (mode == 1)
            {
                preLeft.push (inL);
                preRight.push (inR);
                // Read against the advanced positions: a tap of 1 is the sample just written.
                preL = g0 * preLeft.read (smoothTapL[0]) + g1 * preLeft.read (smoothTapL[1]);
                preR = g0 * preRight.read (smoothTapR[0]) + g1 * preRight.read (smoothTapR[1]);
            }
            else
            {
                preL = m1 * inL + m4 * inR;
                preR = m2 * inL + m3 * inR;
            }
            float xl = preL * send + dcBlock (0, feedback * readLeft);
            xl = shapeSample (0, filter (svf[0], xl));
            float xr = preR * send + dcBlock (1, feedback * readRight);
            xr = shapeSample (1, filter (svf[1], xr));
            const float dl = diffuse (0, xl), dr = diffuse (1, xr);
            (mode == 1 ? mainLeft : mainRight).push (dl);
            (mode == 1 ? mainRight : mainLeft).push (dr);
            float cL = colours[0].run (readLeft), cR = colours[1].run (readRight);
            if (mode == 2 && saturationType == 1)
                for (auto [c, env] : { std::pair { &cL, &wetEnv[0] }, std::pair { &cR, &wetEnv[1] } })
                {
                    *env += (std::abs (*c) - *env) * (std::abs (*c) >= *env ? 0.0052077f : 0.000522f);
                    if (*env > 1.0f)
                        *c /= *env;
                }
            output (inL, inR, cL, cR, left, right);
            break;
        }
        default:
        {
            stepLfo();
            updateFilter();
            const float cL = colours[0].run (shapeSample (0, filter (svf[0], inL)));
            const float cR = colours[1].run (shapeSample (1, filter (svf[1], inR)));
            output (inL, inR, cL, cR, left, right);
            break;
        }
    }

    if (crossfading)
    {
        setGain[currentSet] = 1.0f - (float) fadeCount * fadeInverse;
        setGain[otherSet] = (float) fadeCount * fadeInverse;
        if (++fadeCount >= fadeLength)
        {
            std::swap (currentSet, otherSet);
            setGain[currentSet] = 1.0f;
            setGain[otherSet] = 0.0f;
            crossfading = false;
        }
    }
}

Delay3Engine::Delay3Engine (double sampleRate) : core (std::make_unique<Delay3Core>())
{
    for (int i = 0; i < 26; ++i)
        applyNow (i, defaults[i]);
    core->clearBuffers();
    setSampleRate (sampleRate);
}

void Delay3Engine::restart() noexcept
{
    queued = 0;
    tick = 0;
    tempo = 120.0;
    for (int i = 0; i < 26; ++i)
        applyNow (i, defaults[i]);
    core->restoreRunningState();
}

void Delay3Engine::setSampleRate (double sampleRate)
{
    glide = (float) (1.0 - std::pow (0.01, 1.0 / (0.005 * sampleRate)));
    core->setSampleRate (sampleRate);
}

void Delay3Engine::applyNow (int index, float value) noexcept
{
    current[(size_t) index] = value;
    core->setParam (index, value);
}

void Delay3Engine::setParam (int index, float value) noexcept
{
    if (index < 0 || index > 25)
        return;
    value = std::clamp (value, 0.0f, 1.0f);
    if (! glided (index))
    {
        applyNow (index, value);
        return;
    }
    for (int k = 0; k < queued; ++k)
        if (queue[(size_t) k].index == index)
        {
            queue[(size_t) k].target = value;
            return;
        }
    queue[(size_t) queued++] = { index, value };
}

void Delay3Engine::flushParams() noexcept
{
    for (int k = 0; k < queued; ++k)
        applyNow (queue[(size_t) k].index, queue[(size_t) k].target);
    queued = 0;
    core->setTempo (tempo);
    core->settle();
}

void Delay3Engine::process (float* left, float* right, int frames) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    core->setTempo (tempo);
    for (int i = 0; i < frames; ++i)
    {
        if (++tick >= 8)
        {
            tick = 0;
            for (int k = 0; k < queued;)
            {
                auto& entry = queue[(size_t) k];
                const float now = current[(size_t) entry.index];
                const float v = now + (entry.target - now) * glide;
                if (std::abs (v - entry.target) >= 1e-4f)
                {
                    applyNow (entry.index, v);
                    ++k;
                }
                else
                {
                    applyNow (entry.index, entry.target);
                    entry = queue[(size_t) --queued];
                }
            }
        }
        float l = std::abs (left[i]) < 1e-13f ? 0.0f : left[i];
        float r = std::abs (right[i]) < 1e-13f ? 0.0f : right[i];
        core->processSample (&l, &r);
        left[i] = l;
        right[i] = r;
    }
}
} // namespace kelv::drdelay
