#include "fx/dirarizi/DiraRiziEngine.h"

#include "fx/dsp/ClassicMath.h"

#include <algorithm>
#include <cmath>

namespace kelv::dirarizi
{
namespace
{
constexpr int preDelayRing = 172000;
constexpr int diffuserRing = 4096;
constexpr float defaultPrimes[16] = { 877, 1303, 1907, 2053, 2711, 2659, 3527, 3803, 4397, 4373, 4957, 5449, 5741, 6217, 6761, 6997 };
constexpr float spread[16] = { 155, 217, 296, 313, 398, 388, 494, 531, 601, 599, 664, 722, 755, 809, 870, 900 };
constexpr double diffuserSeconds[8] = { 0.0047377, 0.0035953, 0.012735, 0.0093075, 0.0077731, 0.0161125, 0.0130412, 0.0089123 };
constexpr float diffuserGains[8] = { 0.75f, 0.625f, 0.7f, 0.5f, 0.675f, 0.712f, 0.6f, 0.583f };

/** Every prime below 20000, ascending; built on first use. */
const std::vector<int>& primes()
{
    static const std::vector<int> table = [] {
        std::vector<bool> composite (20000, false);
        std::vector<int> out;
        for (int i = 2; i < 20000; ++i)
        {
            if (composite[(size_t) i])
                continue;
            out.push_back (i);
            for (int j = i * 2; j < 20000; j += i)
                composite[(size_t) j] = true;
        }
        return out;
    }();
    return table;
}

float decibelsToGain (float db) noexcept { return dsp::powf (10.0f, db * 0.05f); }

int nearestInt (float v) noexcept { return (int) std::lround (v); }

int nextPowerOfTwo (int n) noexcept
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}
} // namespace

void DiraRiziEngine::Smoother::updateCoef() noexcept
{
    coef = 1.0f - dsp::powf (0.37f, 1.0f / (rate * time));
}

float DiraRiziEngine::Diffuser::run (float x) noexcept
{
    for (int k = 0; k < 8; ++k)
    {
        float* ring = buffer.data() + (size_t) k * diffuserRing;
        const float z = ring[(writeIndex - delay[(size_t) k]) & (diffuserRing - 1)];
        const float v = coef[(size_t) k] * z + x;
        ring[writeIndex] = v;
        x = z - coef[(size_t) k] * v;
    }
    writeIndex = (writeIndex + 1) & (diffuserRing - 1);
    return x;
}

float DiraRiziEngine::PreDelayLine::read (bool hq) noexcept
{
    current += (target - current) * glide;
    const int n = (int) current;
    const float f = current - (float) n;
    auto wrap = [] (int k) { return k < 0 ? k + preDelayRing : (k >= preDelayRing ? k - preDelayRing : k); };
    const int k = wrap (writeIndex - n);
    const int k1 = k == 0 ? preDelayRing - 1 : k - 1;
    if (! hq)
        return f * buffer[(size_t) k1] + (1.0f - f) * buffer[(size_t) k];
    const float a = buffer[(size_t) k], b = buffer[(size_t) k1], c = buffer[(size_t) wrap (k + 1)];
    const float d = buffer[(size_t) wrap (k - 2)] * 0.166667f;
    return ((b + c) * 0.5f - a) * f * f + (((a - b) * 0.5f + (d - c * 0.166667f)) * f * f + (b - (a * 0.5f + c * 0.333333f) - d)) * f + a;
}

void DiraRiziEngine::PreDelayLine::write (float x) noexcept
{
    buffer[(size_t) writeIndex] = x;
    if (++writeIndex >= preDelayRing)
        writeIndex = 0;
}

DiraRiziEngine::DiraRiziEngine()
{
    primes(); // built here, so that the first size change on the render thread allocates nothing
    for (auto& d : diffusers)
        d.buffer.assign ((size_t) 8 * diffuserRing, 0.0f);
    for (auto& p : preDelayLines)
        p.buffer.assign ((size_t) preDelayRing, 0.0f);
    for (auto& g : groups)
    {
        g.size = 65536;
        g.mask.fill (65535);
        for (auto& b : g.buffer)
            b.assign (65536, 0.0f);
    }
    for (auto* unit : { &feedbackUnit, &ffUnit1, &ffUnit2 })
        unit->prepare (44100.0f);
    for (auto& s : smooth)
        s.updateCoef();
    limiterGain.updateCoef();
    dry.updateCoef();
}

void DiraRiziEngine::prepare (float sr)
{
    sampleRate = sr;
    rateRatio = sr / 44100.0f;
    for (auto& used : shelfDesign)
        used.fill (-1.0f);
    peakDesign.fill (-1.0f);
    controlRate = sr / 16.0f;
    decaySeconds = 3.5f;
    hfDecaySeconds = 0.5f;
    dry.current = dry.target = 0.5f;
    wetCurrent = 0.5f;
    dry.coef = 1.0f - dsp::powf (0.37f, 45.454544f / sr);
    inputGain = 1.0f;
    envelopeOffset = 0.0f;
    envelopeSidechain = false;
    highQuality = reverbOn = feedbackOn = limiterOn = true;
    tempo = 120.0f;
    preDelaySamples = 1.0f;
    preDelayMax = (float) preDelayRing;
    pitchType = 0;
    ffPitch1 = ffPitch2 = ffDelay1 = ffDelay2 = 0.0f;
    ffAmount1 = ffAmount2 = ffUnpitched = 0.5f;

    const int size = nextPowerOfTwo ((int) std::lround (sr));
    for (int g = 0; g < 4; ++g)
    {
        auto& group = groups[(size_t) g];
        group.size = size;
        group.mask.fill (size - 1);
        group.writeIndex = 0;
        for (auto& b : group.buffer)
            b.assign ((size_t) size, 0.0f);
        for (int j = 0; j < 4; ++j)
        {
            const int line = 4 * g + j;
            group.glide[(size_t) j] = 6.615f / sr;
            baseLength[(size_t) line] = sr * defaultPrimes[line] / 44100.0f;
            group.current[(size_t) j] = group.target[(size_t) j] = baseLength[(size_t) line];
        }
    }

    setEnvelopeLowCut (20.0f, 0.75f);

    for (auto& d : diffusers)
    {
        for (int k = 0; k < 8; ++k)
        {
            d.delay[(size_t) k] = std::clamp ((int) (sr * diffuserSeconds[k]), 0, diffuserRing - 1);
            d.coef[(size_t) k] = diffuserGains[k];
        }
        d.writeIndex = 0;
    }

    lfoPhase = 0.0f;
    lfoIncrement = 0.5f / sr;
    for (int i = 0; i < 16; ++i)
        lfoOffset[(size_t) i] = (float) i / 16.0f;
    characterDegrees = 45.0f;
    float s = 0.0f, c = 1.0f;
    dsp::fastSinCos (45.0f * 0.017453292f, &s, &c);
    rotation = { c, s, -s, c };
    rebuildMatrix();

    limiterGain.time = 0.01f;
    limiterGain.rate = 44100.0f;
    limiterGain.updateCoef();
    for (auto* f : { &limiterL, &limiterR })
    {
        f->rate = 44100.0f;
        f->releaseKeep = std::exp (-110.0f / 44100.0f);
        f->attackKeep = std::exp (-220.0f / 44100.0f);
        f->attackGain = 1.0f - f->attackKeep;
    }

    for (int i = 0; i < 16; ++i)
        updateLossShelf (i);

    for (int i = 0; i < smootherCount; ++i)
    {
        auto& sm = smooth[(size_t) i];
        sm.time = (i == inputGate || i == decayActive) ? 0.02f : (i == envelopeSmooth ? sm.time : 0.005f);
        sm.rate = i < peakFrequency ? sr : controlRate;
        sm.updateCoef();
    }
    envelope.rate = sr;
    envelope.attackKeep = dsp::expf (-220.0f / sr);
    envelope.attackGain = 1.0f - envelope.attackKeep;
    envelope.releaseKeep = dsp::expf (-11.0f / sr);
    feedbackGain = 0.0f;

    feedbackUnit.prepare (sr);
    ffUnit1.prepare (sr);
    ffUnit2.prepare (sr);
    for (auto* unit : { &feedbackUnit, &ffUnit1, &ffUnit2 })
    {
        unit->setMix (1.0f);
        unit->setClip (5.0f, unit == &feedbackUnit);
        unit->setDelayMs (1.0f);
        unit->setGrainLength ((int) (sr * 0.15f));
    }
    feedbackUnit.setPitch (12.0f);
    feedbackUnit.setOverlap (3.5f);
    feedbackUnit.setJitter (0.1f, 0.1f);
    ffUnit1.setPitch (7.0f);
    ffUnit2.setPitch (12.0f);
    for (auto* unit : { &ffUnit1, &ffUnit2 })
    {
        unit->setOverlap (2.25f);
        unit->setJitter (0.0f, 0.1f);
    }
    dcPole = (8.946186e-07f - sr * 2.6722869e-12f) * sr + 0.9157444f;

    diffusion = 0.0f;
    feedbackReverbMix = 0.0f;
    envelopeSidechain = false;
    freezeMode = 1;
    reset();
}

void DiraRiziEngine::setTempo (float bpm) noexcept
{
    tempo = bpm;
    for (auto* unit : { &feedbackUnit, &ffUnit1, &ffUnit2 })
        unit->setTempo (bpm);
}

void DiraRiziEngine::setEnvelopeLowCut (float hz, float q) noexcept
{
    const float w = 6.2831855f * hz / sampleRate;
    float s = 0.0f, c = 1.0f;
    dsp::fastSinCos (w, &s, &c);
    const float alpha = s * 0.5f / q;
    const float n = 1.0f / (1.0f + alpha);
    envelopeLowCut.b0 = envelopeLowCut.b2 = (1.0f + c) * 0.5f * n;
    envelopeLowCut.b1 = -(1.0f + c) * n;
    envelopeLowCut.a1 = -2.0f * c * n;
    envelopeLowCut.a2 = (1.0f - alpha) * n;
}

void DiraRiziEngine::rebuildMatrix() noexcept
{
    // q4 = R (x) R; the matrix is q4 (x) q4, an orthogonal rotation of all sixteen lines.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            q4[(size_t) (4 * i + j)] = rotation[(size_t) (2 * (i / 2) + j / 2)] * rotation[(size_t) (2 * (i % 2) + j % 2)];
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            matrix[(size_t) i][(size_t) j] = q4[(size_t) (4 * (i / 4) + j / 4)] * q4[(size_t) (4 * (i % 4) + j % 4)];
}

void DiraRiziEngine::updateLossShelf (int i) noexcept
{
    auto& used = shelfDesign[(size_t) i];
    if (used[0] == decaySeconds && used[1] == hfDecaySeconds && used[2] == baseLength[(size_t) i])
        return; // the same design as last time
    used = { decaySeconds, hfDecaySeconds, baseLength[(size_t) i] };
    const float t = baseLength[(size_t) i] / sampleRate;
    const float gDc = dsp::powf (10.0f, -3.0f * t / decaySeconds);
    const float gHf = dsp::powf (10.0f, -3.0f * t / hfDecaySeconds);
    const float k = 2.0f * sampleRate * 7.490358e-05f;
    lossB0[(size_t) i] = (gHf * k + gDc) / (1.0f + k);
    lossB1[(size_t) i] = (gDc - gHf * k) / (1.0f + k);
    lossA1[(size_t) i] = (1.0f - k) / (1.0f + k);
}

void DiraRiziEngine::setSize (float m) noexcept
{
    const auto& table = primes();
    const float longest = 19.685f * m + 230.315f;
    const float shortest = (longest - 175.0f) / 14.5f + 100.0f;
    const float base = 1.2080537f * shortest - 0.20805371f * longest;
    for (int i = 0; i < 16; ++i)
    {
        const float position = base + spread[i] * (shortest - base) / 155.0f;
        const int index = std::clamp (position == position ? (int) position : 0, 0, (int) table.size() - 1);
        baseLength[(size_t) i] = (float) table[(size_t) index] * sampleRate * 2.2675737e-05f;
        groups[(size_t) (i / 4)].target[(size_t) (i % 4)] = baseLength[(size_t) i];
        updateLossShelf (i);
    }
    outputGain = (longest - 250.0f) * 0.0013333333f + 1.0f;
}

void DiraRiziEngine::setPreDelaySamples (float samples) noexcept
{
    samples = samples > preDelayMax ? preDelayMax : (samples >= 1.0f ? samples : 1.0f); // NaN gives 1
    preDelaySamples = samples;
    for (auto& p : preDelayLines)
        p.target = samples;
}

void DiraRiziEngine::applyFreezeTargets() noexcept
{
    smooth[inputGate].target = freezeMode == 2 ? 0.0f : 1.0f;
    smooth[decayActive].target = freezeMode == 1 ? 1.0f : 0.0f;
}

void DiraRiziEngine::clearFeedbackPath() noexcept
{
    fbHighCut.s1 = fbHighCut.s2 = fbLowCut.s1 = fbLowCut.s2 = 0.0f;
    dcState = 0.0f;
    feedbackUnit.clear();
}

void DiraRiziEngine::setParameter (int index, float v) noexcept
{
    switch (index)
    {
        case 0: inputGain = decibelsToGain (v); break;
        case 1: smooth[inputHighCut].target = v; break;
        case 2: smooth[inputLowCut].target = v; break;
        case 3:
        {
            const bool on = v >= 0.5f;
            if (! on && reverbOn)
                clearTank();
            reverbOn = on;
            if (on)
                applyFreezeTargets();
            else
                smooth[inputGate].target = smooth[decayActive].target = 1.0f;
            break;
        }
        case 4: smooth[decay].target = v; break;
        case 5: setPreDelaySamples (v * 0.001f * sampleRate); break;
        case 6: setPreDelaySamples (v * sampleRate * 15.0f / tempo); break;
        case 7: smooth[brightness].target = v; break;
        case 8:
        {
            characterDegrees = v * 90.0f;
            float s = 0.0f, c = 1.0f;
            dsp::fastSinCos (characterDegrees * 0.017453292f, &s, &c);
            rotation = { c, s, -s, c };
            rebuildMatrix();
            break;
        }
        case 9: setSize (v); break;
        case 10: lfoIncrement = v / sampleRate; break;
        case 11: modDepth.fill (v * 0.1f * rateRatio); break;
        case 12: diffusion = v; break;
        case 13:
            freezeMode = std::clamp (nearestInt (v), 1, 3);
            if (reverbOn)
                applyFreezeTargets();
            break;
        case 14: highQuality = v >= 0.5f; break;
        case 15:
        {
            const bool on = v >= 0.5f;
            if (! on)
                clearFeedbackPath();
            feedbackOn = on;
            break;
        }
        case 16:
            feedbackPitch = v;
            feedbackUnit.setPitch (v);
            break;
        case 17: feedbackUnit.setDelayMs (v); break;
        case 18: feedbackUnit.setDelaySync (v); break;
        case 19: feedbackGain = v; break;
        case 20: smooth[feedbackHighCut].target = v; break;
        case 21: smooth[feedbackLowCut].target = v; break;
        case 22: feedbackReverbMix = v; break;
        case 23: envelopeScale = v; break;
        case 24: envelopeThreshold = v; break;
        case 25:
            envelope.attackKeep = dsp::expf (-2200.0f / (v * sampleRate));
            envelope.attackGain = 1.0f - envelope.attackKeep;
            break;
        case 26: envelope.releaseKeep = dsp::expf (-2200.0f / (v * sampleRate)); break;
        case 27: envelopeOffset = v; break;
        case 28: envelopeMode = std::clamp (nearestInt (v), 1, 3); break;
        case 29: envelopeSidechain = v >= 0.5f; break;
        case 30: setEnvelopeLowCut (v, 0.75f); break;
        case 31:
            smooth[envelopeSmooth].time = v * 0.001f;
            smooth[envelopeSmooth].coef = 1.0f - dsp::powf (0.37f, 1.0f / (sampleRate * smooth[envelopeSmooth].time));
            break;
        case 32: dry.target = std::clamp (decibelsToGain (v), 0.0f, 5.6f); break;
        case 33: wetDb = v; break;
        case 34: smooth[peakFrequency].target = v; break;
        case 35: smooth[peakGain].target = decibelsToGain (v); break;
        case 36: smooth[peakQ].target = v; break;
        case 37: smooth[widthSmooth].target = v; break;
        case 38: limiterOn = v >= 0.5f; break;
        case 39: pitchType = std::clamp (nearestInt (v), 0, 1); break;
        case 40: ffUnpitched = v; break;
        case 41:
            ffPitch1 = v;
            ffUnit1.setPitchWithGrains (v);
            break;
        case 42:
            ffPitch2 = v;
            ffUnit2.setPitchWithGrains (v);
            break;
        case 43: ffAmount1 = v; break;
        case 44: ffAmount2 = v; break;
        case 45:
            ffDelay1 = v;
            ffUnit1.setDelayMs (v);
            break;
        case 46: ffUnit1.setDelaySync (v); break;
        case 47:
            ffDelay2 = v;
            ffUnit2.setDelayMs (v);
            break;
        case 48: ffUnit2.setDelaySync (v); break;
        default: break;
    }
}

void DiraRiziEngine::jumpToTargets() noexcept
{
    for (auto& s : smooth)
        s.current = s.target;
    dry.current = dry.target;
    wetCurrent = std::clamp (decibelsToGain (wetDb), 0.0f, 5.6f);
    for (auto& p : preDelayLines)
        p.current = p.target;
    for (int i = 0; i < 16; ++i)
        groups[(size_t) (i / 4)].current[(size_t) (i % 4)] = baseLength[(size_t) i];
    decaySeconds = smooth[decay].current;
    hfDecaySeconds = smooth[brightness].current * decaySeconds;
    for (int i = 0; i < 16; ++i)
        updateLossShelf (i);
}

void DiraRiziEngine::clearTank() noexcept
{
    for (auto& g : groups)
        for (auto& b : g.buffer)
            std::fill (b.begin(), b.end(), 0.0f);
    lossState.fill (0.0f);
    lineOut.fill (0.0f);
    for (auto& p : preDelayLines)
        std::fill (p.buffer.begin(), p.buffer.end(), 0.0f);
    for (auto& d : diffusers)
        std::fill (d.buffer.begin(), d.buffer.end(), 0.0f);
}

void DiraRiziEngine::reset() noexcept
{
    clearTank();
    envelopeLowCut.s1 = envelopeLowCut.s2 = 0.0f;
    inHighCut.stateL = inHighCut.stateR = inLowCut.stateL = inLowCut.stateR = 0.0f;
    peak.s1L = peak.s2L = peak.s1R = peak.s2R = 0.0f;
    clearFeedbackPath();
    feedbackSignal = 0.0f;
}

void DiraRiziEngine::designPeak (float fc, float gainK, float q) noexcept
{
    // The smoothed values settle, so most samples reuse the last design.
    peakDesign = { fc, gainK, q };
    const float pi = 3.1415927f;
    const float w = 2.0f * pi * fc / sampleRate;
    const float s = dsp::sinf (w), c = dsp::cosf (w);
    const float a = (2.0f * q - s) / (2.0f * q + s);
    const float b = -(1.0f + a) * c;
    peak.b0 = (1.0f + a) * 0.5f + (1.0f - a) * 0.5f * gainK;
    peak.b1 = b;
    peak.b2 = (1.0f + a) * 0.5f - (1.0f - a) * 0.5f * gainK;
    peak.a1 = b;
    peak.a2 = a;
}

void DiraRiziEngine::process (int n, const float* input, const float* sidechain, float* output) noexcept
{
    const float pi = 3.1415927f;
    for (int frame = 0; frame < n; ++frame)
    {
        const float xL = input[2 * frame], xR = input[2 * frame + 1];

        // 1. Envelope follower.
        float envDb = 0.0f;
        if (envelopeMode == 1)
        {
            envelope.value = 0.0f;
            smooth[envelopeSmooth].target = 0.0f;
            smooth[envelopeSmooth].advance();
        }
        else
        {
            const float source = envelopeSidechain ? (sidechain[2 * frame] + sidechain[2 * frame + 1]) * 0.5f : inputGain * (xL + xR) * 0.5f;
            const float y = std::abs (envelopeLowCut.run (source));
            envelope.value = y > envelope.value ? y * envelope.attackGain + envelope.value * envelope.attackKeep
                                                : envelope.value * envelope.releaseKeep;
            smooth[envelopeSmooth].target = envelope.value;
            envDb = 20.0f * dsp::log10f (smooth[envelopeSmooth].advance());
        }
        const float over = std::max (envDb - envelopeThreshold, 0.0f);
        const float envelopeShift = (envelopeThreshold * envelopeOffset + over) * envelopeScale;

        // 2. Input gain; 3. feed-forward voices.
        float l = inputGain * xL, r = inputGain * xR;
        if (pitchType == 1 && feedbackOn)
        {
            const float in[2] = { l, r };
            float u1[2], u2[2];
            ffUnit1.process (2, in, u1, randomState);
            ffUnit2.process (2, in, u2, randomState);
            l = u2[0] * ffAmount2 + ffAmount1 * u1[0] + l * ffUnpitched;
            r = u2[1] * ffAmount2 + ffAmount1 * u1[1] + r * ffUnpitched;
        }

        // 4. Input low cut, then high cut, redesigned from the smoothed corners.
        {
            const float wl = pi * smooth[inputLowCut].advance() / sampleRate;
            const float gl = 1.0f / (1.0f + wl);
            inLowCut.b0 = gl;
            inLowCut.b1 = -gl;
            inLowCut.a1 = (wl - 1.0f) * gl;
            const float wh = pi * smooth[inputHighCut].advance() / sampleRate;
            const float gh = 1.0f / (1.0f + wh);
            inHighCut.b0 = inHighCut.b1 = wh * gh;
            inHighCut.a1 = (wh - 1.0f) * gh;
            auto run = [] (OnePole& p, float x, float& state) {
                const float y = p.b0 * x + state;
                state = p.b1 * x - p.a1 * y;
                return y;
            };
            l = run (inHighCut, run (inLowCut, l, inLowCut.stateL), inHighCut.stateL);
            r = run (inHighCut, run (inLowCut, r, inLowCut.stateR), inHighCut.stateR);
        }

        // 5. Pre-delay and diffusion.
        if (reverbOn)
        {
            const float pl = preDelayLines[0].read (highQuality);
            const float pr = preDelayLines[1].read (highQuality);
            preDelayLines[0].write (l);
            preDelayLines[1].write (r);
            l = (1.0f - diffusion) * pl + diffusion * diffusers[0].run (pl);
            r = (1.0f - diffusion) * pr + diffusion * diffusers[1].run (pr);
        }

        // 6. Pitched feedback injection from the previous sample.
        if (feedbackOn && pitchType == 0)
        {
            const float p = feedbackPitch * 0.083333336f;
            const float compensation = p < 0.0f ? 0.5f - 2.0f * p : 0.5f + 0.7f * p;
            const float inject = feedbackGain * feedbackSignal * 8.0f * std::min (dsp::powf (decaySeconds, -0.2f), 1.0f) * compensation
                                 * smooth[decayActive].current;
            l += inject;
            r += inject;
        }

        // 7, 8.
        const float mono = (l + r) * 0.5f;
        const float gate = smooth[inputGate].advance();
        const float active = smooth[decayActive].advance();

        // 9. The tank.
        if (reverbOn)
        {
            lfoPhase += lfoIncrement;
            lfoPhase -= (float) (int) lfoPhase;
            l *= gate;
            r *= gate;
            for (int i = 0; i < 16; ++i)
            {
                const float x = lfoOffset[(size_t) i] + lfoPhase;
                const float f = x - (float) (int) x;
                const float a = std::min (2.0f * f, 1.0f);
                const float b = std::max (2.0f * f, 1.0f) - 1.0f;
                const float s = 4.0f * ((a - a * a) - (b - b * b));
                groups[(size_t) (i / 4)].target[(size_t) (i % 4)] = (1.0f + s * modDepth[0]) * baseLength[(size_t) i];
            }
            decaySeconds = smooth[decay].advance();
            if (envelopeMode == 3)
            {
                const float d = decaySeconds + envelopeShift;
                decaySeconds = d > 20.0f ? 20.0f : (d >= 0.25f ? d : 0.25f);
            }
            hfDecaySeconds = smooth[brightness].advance() * decaySeconds;
            updateLossShelf (roundRobin);
            roundRobin = (roundRobin + 1) & 15;

            for (int g = 0; g < 4; ++g)
            {
                auto& group = groups[(size_t) g];
                for (int j = 0; j < 4; ++j)
                {
                    const int line = 4 * g + j;
                    auto& cur = group.current[(size_t) j];
                    cur += (group.target[(size_t) j] - cur) * group.glide[(size_t) j];
                    const int whole = (int) cur;
                    const float f = cur - (float) whole;
                    const int mask = group.mask[(size_t) j];
                    const float* buf = group.buffer[(size_t) j].data();
                    const int k = (group.writeIndex - whole) & mask;
                    float v;
                    if (! highQuality)
                        v = f * buf[(k - 1) & mask] + (1.0f - f) * buf[k];
                    else
                    {
                        const float y0 = buf[k], y1 = buf[(k - 1) & mask], y2 = buf[(k - 2) & mask], ym = buf[(k + 1) & mask];
                        const float d = y0 - y1;
                        const float e = (y1 - ym) * 0.5f;
                        const float u = d + e;
                        const float w = d + u + (y2 - y0) * 0.5f;
                        v = ((w * f - (u + w)) * f + e) * f + y0;
                    }
                    const float y = lossB0[(size_t) line] * v + lossState[(size_t) line];
                    lossState[(size_t) line] = lossB1[(size_t) line] * v - lossA1[(size_t) line] * y;
                    lineOut[(size_t) line] = (1.0f - active) * v + active * y;
                }
                group.writeIndex = (group.writeIndex + 1) & group.mask[0];
            }

            lineIn[0] = lineIn[1] = (l + r) * 0.5f;
            for (int k = 1; k < 8; ++k)
            {
                lineIn[(size_t) (2 * k)] = l;
                lineIn[(size_t) (2 * k + 1)] = r;
            }
            for (int i = 0; i < 16; ++i)
            {
                float a = lineIn[(size_t) i];
                const auto& row = matrix[(size_t) i];
                for (int j = 0; j < 16; ++j)
                    a += row[(size_t) j] * lineOut[(size_t) j];
                auto& group = groups[(size_t) (i / 4)];
                group.buffer[(size_t) (i % 4)][(size_t) group.writeIndex] = a;
            }
            float even = 0.0f, odd = 0.0f;
            for (int i = 0; i < 16; i += 2)
            {
                even += lineOut[(size_t) i];
                odd += lineOut[(size_t) i + 1];
            }
            l = outputGain / 8.0f * even;
            r = outputGain / 8.0f * odd;
        }

        // 10. Limiter.
        for (auto [x, f] : { std::pair { l, &limiterL }, std::pair { r, &limiterR } })
        {
            const float ax = std::abs (x);
            f->value = ax > f->value ? ax * (1.0f - f->attackKeep) + f->value * f->attackKeep : f->value * f->releaseKeep;
        }
        limiterGain.target = limiterOn ? std::max (limiterL.value, limiterR.value) : 0.24999f;
        const float limit = std::max (4.0f * limiterGain.advance(), 1.0f);
        l /= limit;
        r /= limit;

        // 11. The pitched feedback loop.
        if (feedbackOn && pitchType == 0)
        {
            const float in = (1.0f - feedbackReverbMix) * mono + feedbackReverbMix * (l + r) * 0.5f;
            float shifted = 0.0f;
            feedbackUnit.process (1, &in, &shifted, randomState);
            const float y = shifted + dcState;
            dcState = dcPole * y - shifted;

            const float wh = smooth[feedbackHighCut].advance() * 4.881407f / sampleRate;
            const float gh = 1.0f / (1.0f + wh);
            const float bh = wh * gh, ah = (wh - 1.0f) * gh;
            fbHighCut.b0 = fbHighCut.b2 = bh * bh;
            fbHighCut.b1 = 2.0f * bh * bh;
            fbHighCut.a1 = 2.0f * ah;
            fbHighCut.a2 = ah * ah;
            const float wl = smooth[feedbackLowCut].advance() * 4.881407f / sampleRate;
            const float gl = 1.0f / (1.0f + wl);
            const float al = (wl - 1.0f) * gl;
            fbLowCut.b0 = fbLowCut.b2 = gl * gl;
            fbLowCut.b1 = -2.0f * gl * gl;
            fbLowCut.a1 = 2.0f * al;
            fbLowCut.a2 = al * al;
            feedbackSignal = fbLowCut.run (fbHighCut.run (y));
        }

        // 12. Peak filter.
        {
            const float fc = smooth[peakFrequency].advance();
            const float gainK = smooth[peakGain].advance();
            const float q = smooth[peakQ].advance();
            if (fc != peakDesign[0] || gainK != peakDesign[1] || q != peakDesign[2])
                designPeak (fc, gainK, q);
            auto run = [this] (float x, float& s1, float& s2) {
                const float y = peak.b0 * x + s1;
                s1 = peak.b1 * x - peak.a1 * y + s2;
                s2 = peak.b2 * x - peak.a2 * y;
                return y;
            };
            l = run (l, peak.s1L, peak.s2L);
            r = run (r, peak.s1R, peak.s2R);
        }

        // 13. Wet level, raised by the envelope in wet mode.
        const float dbNow = envelopeMode == 2 ? wetDb + 2.0f * envelopeShift : wetDb;
        if (dbNow != lastWetDb)
        {
            lastWetDb = dbNow;
            wetLinear = std::clamp (decibelsToGain (dbNow), 0.0f, 5.6f);
        }

        // 14, 15. Dry, wet and width.
        const float dryGain = dry.advance();
        wetCurrent += (wetLinear - wetCurrent) * dry.coef;
        const float width = smooth[widthSmooth].advance();
        const float m = (l + r) * 0.5f;
        const float side = (l - m) * width;
        output[2 * frame] = xL * dryGain + (m + side) * wetCurrent;
        output[2 * frame + 1] = (m - side) * wetCurrent + xR * dryGain;
    }
}
} // namespace kelv::dirarizi
