// The engine's audio-thread work: note starts and rendering. Allocates nothing.
#include "instruments/redizivo/RedIzivoEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::redizivo
{
namespace
{
constexpr float oneThird = 0.333333f;
constexpr float silentAmplitude = 5.960465e-8f;

std::int32_t voicePitch (int pitch) noexcept { return std::max (100, pitch + 2400 + 2400) + 2400; }
} // namespace

int Engine::noteStart (int key, int pan, float level, int pitch, float cutoffOffset, float resonanceOffset) noexcept
{
    int chosen = -1;
    for (int i = 0; i < numVoices && chosen < 0; ++i)
        if (! slots[(size_t) i].active)
            chosen = i;
    if (chosen < 0)
    {
        std::uint32_t oldest = 0;
        for (int i = 0; i < numVoices; ++i)
        {
            const auto& s = slots[(size_t) i];
            if (s.releaseStamp == 0)
                continue;
            const auto age = (std::uint32_t) (blockCounter - s.releaseStamp);
            if (age > oldest)
            {
                oldest = age;
                chosen = i;
            }
        }
        if (chosen < 0)
        {
            chosen = 0;
            for (int i = 1; i < numVoices; ++i)
                if (slots[(size_t) i].startStamp > slots[(size_t) chosen].startStamp)
                    chosen = i;
        }
    }
    auto& v = voices[(size_t) chosen];
    const bool wasIdle = v.amp.level == 0.0f;
    v.amp.stage = v.filterEnv.stage = 4;

    auto& s = slots[(size_t) chosen];
    s = VoiceSlot {};
    s.bendReference = std::nanf ("");
    s.active = 1;
    s.key = key;
    s.pan = pan;
    s.level = level;
    s.pitch = s.basePitch = pitch;
    s.cutoffOffset = cutoffOffset;
    s.resonanceOffset = s.lastResonanceOffset = resonanceOffset;
    s.startStamp = blockCounter;
    const auto g = panGains (pan, gain * level);
    s.gainLeft = g.left;
    s.gainRight = g.right;

    v.pitch = voicePitch (pitch);
    for (int n = 0; n < 3; ++n)
    {
        auto& o = v.oscillators[(size_t) n];
        if (! o.on)
            continue;
        v.tune[(size_t) n] = osc[(size_t) n].coarse + osc[(size_t) n].fine;
        const int base = v.tune[(size_t) n] + v.pitch + (n == 1 ? -4 : n == 2 ? 4 : 0);
        v.base[(size_t) n] = base;
        if (o.mode == 2)
        {
            o.warmPhase = o.phase;
            if ((std::uint16_t) base != o.index)
                lookUp (o, base);
        }
    }
    setResonance (v, std::clamp (v.resonance + (int) std::trunc (resonanceOffset * 255.0f), 0, 255));
    v.cutoffBase = (float) std::max (100, pitch + 4800) / 12700.0f * keyTracking + cutoffOffset;
    if (wasIdle && v.filterOn)
        v.low1 = v.band1 = v.high1 = v.low2 = v.band2 = v.high2 = 0.0;

    for (auto* e : { &v.amp, &v.filterEnv })
    {
        e->stage = 0;
        e->count = e->counts[0];
        e->step = e->steps[0];
        e->level = 0.0f;
    }
    v.amplitude = 0.0f;
    // Each voice reads noise from its own position, so the sound does not depend on how the
    // voices' samples interleave across blocks.
    v.noiseAt = noiseCounter;
    noiseCounter = (std::uint16_t) (noiseCounter + 4099);

    auto& l = v.lfo;
    if (l.on)
    {
        const std::int32_t e = l.retrigger ? 0 : std::max (0, sampleCounter);
        if (e == 0)
        {
            l.delayCount = l.delay * 3528;
            l.delayGain = 0.0f;
            l.delayStep = l.delayCount > 0 ? 1.0f / (float) l.delayCount : 0.0f;
        }
        l.half = (e / l.halfPeriod) % 2;
        l.ramp = 1.0f - (float) (e % l.halfPeriod) / (float) l.halfPeriod;
        l.count = std::max (1, (int) std::trunc (l.halfPeriod * l.ramp));
        if (e % l.halfPeriod == 0)
            l.random = nextNoise();
    }
    return chosen;
}

void Engine::releaseVoice (int voice) noexcept
{
    auto& slot = slots[(size_t) voice];
    if (! slot.active)
        return;
    slot.releaseStamp = blockCounter;
    voices[(size_t) voice].amp.release();
    voices[(size_t) voice].filterEnv.release();
}

void Engine::render (float* left, float* right, int n, std::vector<int>* finished) noexcept
{
    for (int done = 0; done < n;)
    {
        const int m = std::min (maxBlock, n - done);
        renderChunk (left + done, right + done, m);
        done += m;
    }
    if (finished != nullptr)
        for (int i = 0; i < numVoices; ++i)
            if (slots[(size_t) i].active && voices[(size_t) i].amp.stage == 4 && finished->size() < finished->capacity())
                finished->push_back (i);
}

void Engine::chorusRead (float input, float& out) noexcept
{
    line[writeIndex] = input;
    const auto k = (std::int64_t) position;
    const float u = line[(size_t) (k & 65535)], v = line[(size_t) ((k + 1) & 65535)];
    double next = speed + speedStep;
    if (next <= 0.9928 || next >= 1.0072)
    {
        speedStep = -speedStep;
        next = std::clamp (next, 0.9928, 1.0072);
    }
    out += u + (float) (position - (double) k) * (v - u);
    ++writeIndex;
    position += speed;
    if (position >= 65536.0)
        position -= 65536.0;
    speed = next;
}

void Engine::renderChunk (float* left, float* right, int n) noexcept
{
    std::fill (leftSum.begin(), leftSum.begin() + n, 0.0f);
    std::fill (rightSum.begin(), rightSum.begin() + n, 0.0f);
    bool rendered = false;
    for (int i = 0; i < numVoices; ++i)
    {
        auto& s = slots[(size_t) i];
        auto& v = voices[(size_t) i];
        if (! s.active || v.amp.stage == 4)
            continue;
        rendered = true;
        if (s.rampCount == 0)
        {
            const auto g = panGains (s.pan, gain * s.level);
            if (s.startStamp == blockCounter)
            {
                // A note that has not sounded yet takes the channel's level and pan at once:
                // a ramp from the values before its first block would leak to the other side.
                s.gainLeft = g.left;
                s.gainRight = g.right;
            }
            else if (g.left != s.gainLeft || g.right != s.gainRight)
            {
                s.rampCount = 128;
                s.stepLeft = (g.left - s.gainLeft) * 0.0078125f;
                s.stepRight = (g.right - s.gainRight) * 0.0078125f;
            }
        }
        v.pitch = voicePitch (s.pitch);
        for (int k = 0; k < 3; ++k)
            if (v.oscillators[(size_t) k].on)
                v.base[(size_t) k] = v.tune[(size_t) k] + v.pitch;
        v.cutoffBase = (float) std::max (100, (s.pitch + 2400) + 2400) / 12700.0f * keyTracking + s.cutoffOffset;
        if (s.resonanceOffset != s.lastResonanceOffset)
        {
            s.lastResonanceOffset = s.resonanceOffset;
            setResonance (v, std::clamp (v.resonance + (int) std::trunc (s.resonanceOffset * 255.0f), 0, 255));
        }
        const bool ringing = v.ring && v.oscillators[0].on && v.oscillators[1].on;
        for (int j = 0; j < n; ++j)
        {
            v.amp.advance();
            const float e1 = v.amp.stage == 0 ? v.amp.level : v.amp.level * v.amp.level;
            const float e2 = v.filterEnv.advance();
            const float cutoffEnv = v.envelopeSelect == 1 ? e2 : e1;
            auto& l = v.lfo;
            float a = 0.0f, b = 0.0f;
            if (l.on)
            {
                l.ramp -= l.reciprocal;
                if (--l.count <= 0)
                {
                    l.half ^= 1;
                    l.count = l.halfPeriod;
                    l.ramp = 1.0f;
                    l.random = noise[v.noiseAt++];
                }
                switch (l.shape)
                {
                    case 0: a = b = (float) l.half; break;
                    case 1: a = b = l.ramp; break;
                    case 2:
                    {
                        const float u = l.ramp <= 0.5f ? l.ramp : 1.0f - l.ramp;
                        a = l.half == 0 ? -2.0f * u : 2.0f * u;
                        b = l.half == 0 ? 1.0f - l.ramp : l.ramp;
                        break;
                    }
                    default: a = b = l.random; break;
                }
                if (l.delayCount > 0)
                {
                    a *= l.delayGain;
                    b *= l.delayGain;
                    --l.delayCount;
                    l.delayGain += l.delayStep;
                }
                l.pitchOut = a;
                l.cutoffOut = b;
            }
            const bool modulate = ((v.samplePosition + j) & 31) == 0;
            if (modulate)
            {
                for (int k = 0; k < 3; ++k)
                {
                    auto& o = v.oscillators[(size_t) k];
                    if (! o.on || o.mode != 2)
                        continue;
                    int p = v.base[(size_t) k];
                    float offset = 0.0f;
                    if (v.lfoToPitch[(size_t) k] != 0.0f)
                        offset += a * v.lfoToPitch[(size_t) k];
                    if (v.envToPitch[(size_t) k] != 0.0f)
                        offset += e1 * v.envToPitch[(size_t) k];
                    p += (int) offset;
                    if ((std::uint16_t) p != o.index)
                        lookUp (o, p);
                }
                if (v.filterOn)
                {
                    float k = v.cutoffBase + (v.envAmountOn ? cutoffEnv * v.envAmount : 0.0f) + (v.lfoAmountOn ? b * v.lfoAmount : 0.0f) + v.cutoffKnob;
                    k = std::clamp (k, 0.0001f, 1.0f);
                    v.cutoff = k;
                    v.a = std::min (1.0, (double) rateRatio * k);
                    v.b = std::min (1.0, (double) rateRatio * k * k);
                }
            }
            float out[3] = { 0.0f, 0.0f, 0.0f };
            for (int k = 0; k < 3; ++k)
            {
                auto& o = v.oscillators[(size_t) k];
                if (! o.on)
                    continue;
                float x;
                if (o.mode == 2)
                {
                    const auto& w = waves[(size_t) o.wave];
                    x = (w[o.phase >> 20] + o.previous + w[(o.phase + (std::uint32_t) o.increment) >> 20]) * oneThird;
                    o.phase += 2u * (std::uint32_t) o.increment;
                    o.previous = x;
                    if (o.warm)
                    {
                        const float y = (w[o.warmPhase >> 20] + o.previousWarm + w[(o.warmPhase + (std::uint32_t) o.warmIncrement) >> 20]) * oneThird;
                        o.warmPhase += 2u * (std::uint32_t) o.warmIncrement;
                        o.previousWarm = y;
                        x += y;
                    }
                }
                else
                {
                    o.noise1 += o.noiseCoefficient * o.noise2;
                    o.noise2 += o.noiseCoefficient * (noise[v.noiseAt++] - o.noise1 - o.noise2);
                    x = 16.0f * o.noise2;
                }
                o.output = x * o.gain;
                out[k] = o.output;
            }
            const float sum = ringing ? out[0] * 2.0f * out[1] + out[2] : out[0] + out[1] + out[2];
            float y = sum;
            if (v.filterOn)
            {
                const double q = v.damping;
                v.low2 += v.b * v.band2;
                v.high2 = sum - v.low2 - q * v.band2;
                v.band2 += v.b * v.high2;
                const double mid = v.high2 * v.high + v.low2 * v.low + v.band2 * v.band;
                v.low1 += v.a * v.band1;
                v.high1 = mid - v.low1 - q * v.band1;
                v.band1 += v.a * v.high1;
                y = (float) (v.high1 * v.high + v.low1 * v.low + v.band1 * v.band);
            }
            v.amplitude += (e1 * e1 - v.amplitude) * 0.03f;
            if (std::abs (v.amplitude) < silentAmplitude)
                v.amplitude = 0.0f;
            const float sample = v.amplitude * y;
            if (s.rampCount != 0)
            {
                s.gainLeft += s.stepLeft;
                s.gainRight += s.stepRight;
                --s.rampCount;
            }
            leftSum[(size_t) j] += sample * s.gainLeft;
            rightSum[(size_t) j] += sample * s.gainRight;
        }
        v.samplePosition += n;
    }

    int produced = 0;
    if (rendered && chorus)
    {
        for (int j = 0; j < n; ++j)
        {
            chorusRead (leftSum[(size_t) j], left[j]);
            right[j] += rightSum[(size_t) j];
        }
        tail = chorusLength;
        produced = n;
    }
    else if (rendered)
    {
        for (int j = 0; j < n; ++j)
        {
            left[j] += leftSum[(size_t) j];
            right[j] += rightSum[(size_t) j];
        }
        const int t = std::min (tail, n);
        for (int j = 0; j < t; ++j)
            chorusRead (0.0f, left[j]);
        tail -= t;
        produced = n;
    }
    else if (chorus && tail > 0)
    {
        const int t = std::min (tail, n);
        for (int j = 0; j < t; ++j)
            chorusRead (0.0f, left[j]);
        tail -= t;
        produced = t;
    }
    sampleCounter += produced;
    ++blockCounter;
}
} // namespace kelv::redizivo
