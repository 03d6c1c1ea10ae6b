// The ZiruRedid Live percussion voice engine: each key plays its own patch through up to 16 voices
// of two resonator oscillators, noise and a sampled waveform, a quadratic shaper, ring modulation,
// a clip and a one-pole tone filter. configure and the destructor run on the message thread; every
// other member runs on the audio thread and neither allocates nor waits.
#include "instruments/GeneratorCreators.h"
#include "instruments/RetireQueue.h"
#include "instruments/ziruredid/ZiruRedidPatches.h"
#include "model/ChannelDef.h"
#include "presets/banks/DrumControls.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
constexpr int voiceCount = 16, chunkLength = 512;
constexpr float twoPi = 6.2831855f;

struct ParameterBlock
{
    std::int32_t values[ziruRedidBlockSize] {};
    float channelPitch = 0.0f;
};

struct ZiruRedidVoice
{
    bool active = false, released = false, fading = false;
    int key = 0, slot = 0, mode = 0;
    float notePan = 0.0f, fade = 0.0f;
    float a = 0, aInt = 0, xPrev = 0, b = 0, bInt = 0, aPrev = 0; // osc1 stages A and B
    float u = 0, uInt = 0, xPrev2 = 0, v = 0, vInt = 0, uPrev = 0; // osc2 stages A and B
    float tone = 0;
    float u1 = 0, k1 = 0, w1 = 0, w1e = 0, w1o = 0, sweep = 0;
    float u2 = 0, k2 = 0, w2a = 0, w2b = 0;
    float e1 = 0, r1 = 0;
    float e2 = 0, e2t = 0, r2 = 0, ramp = 0, rampStep = 0;
    float retrigL1 = 0, retrigL2 = 0, normalR1 = 0, normalR2 = 0;
    int retrigLeft = 0, period = 0, countdown = 0;
    float noiseAmp = 0, waveAmp = 0;
    std::uint32_t wavePos = 0, waveEnd = 0, waveLoop = 0;
    std::int32_t waveStep = 0;
    float toneMode = 0, toneCoef = 0;
    float shNeg = 0, shPos = 0, shLin = 0, shConst = 0;
    float ring = 0, outGain = 0;
};

/** The note values as the engine's floats. */
struct NoteFloats
{
    float f[35] {};
    explicit NoteFloats (const std::array<std::int32_t, 35>& n)
    {
        for (int i = 0; i < 35; ++i)
        {
            const auto x = (float) n[(size_t) i];
            if (i <= 1)
                f[i] = x * (1.0f / 65536.0f);
            else if (i == 2 || i == 3 || i == 16 || (i >= 25 && i <= 31) || i == 34)
                f[i] = x * 0.01f + 0.5f;
            else if (i == 4 || i == 10)
                f[i] = x * 0.001f;
            else if (i == 23)
                f[i] = x * 0.01f;
            else if ((i >= 5 && i <= 9) || (i >= 11 && i <= 14) || i == 17 || (i >= 19 && i <= 21) || i == 33)
                f[i] = x * 0.007874f;
        }
    }
};

float cube (float x) noexcept { return x * x * x; }
float clip01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

class ZiruRedidInstrument final : public Instrument
{
public:
    ZiruRedidInstrument()
    {
        int lo, hi;
        ziruRedidValueRange (0, lo, hi); // builds the range table here, not on the audio thread
    }

    void prepare (double rate) override
    {
        applyPending();
        sampleRate = (float) (rate > 0.0 && std::isfinite (rate) ? rate : 44100.0);
        inverseRate = 1.0f / sampleRate;
        noiseState = activeData != nullptr ? (std::uint32_t) activeData->noiseSeed : 22222u;
        stopAll();
    }

    void configure (const ChannelDef& channel, double) override
    {
        engineData.drainRetired();
        if (channel.sample != enginePath)
        {
            enginePath = channel.sample;
            if (auto data = loadZiruRedidData (enginePath))
                engineData.publish (std::move (data)); // a file that fails keeps the waves in use
        }
        ziruRedidBlockFromModel (channel.modelParams, scratch.values);
        const float pitch = channel.samplerSettings.pitch;
        scratch.channelPitch = std::isfinite (pitch) ? pitch * 100.0f : 0.0f; // a damaged setting must not silence the kit
        std::uint8_t expected = 0;
        while (! paramLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            expected = 0;
        pending = scratch;
        pendingChanged = true;
        paramLock.store (0, std::memory_order_release);
    }

    void setParameter (int index, float value) override
    {
        applyPending();
        std::int32_t whole;
        if (ziruRedidParameterValue (index, value, whole))
            block.values[index] = whole;
    }

    void setNextNote (float pan, float, bool) override { nextPan = pan; }

    bool isSilent() override { return sounding == 0; }

    void allNotesOff() override
    {
        for (auto& v : voices)
            if (v.active && ! v.fading)
            {
                v.fading = true;
                v.fade = 1.0f;
            }
    }

    void noteOn (int key, float velocity) override
    {
        applyPending();
        const float pan = nextPan;
        nextPan = 0.0f;
        const int slot = ziruRedidSlotOf (key);
        if (slot < 0)
            return;
        const int mode = block.values[ziruRedidPatchSize * slot + ziruredid::voiceMode];
        if (mode != 1)
            for (int i = 0; i < sounding; ++i)
            {
                auto& v = voices[(size_t) order[i]];
                if (! v.fading && ((v.mode == 0 && v.slot == slot) || (v.mode >= 2 && v.mode <= 5 && v.mode == mode)))
                {
                    v.fading = true;
                    v.fade = 1.0f;
                }
            }
        if (sounding == voiceCount)
            stopVoice (0);
        int free = 0;
        while (voices[(size_t) free].active)
            ++free;
        auto& v = voices[(size_t) free];
        v = {};
        v.active = true;
        v.key = key;
        v.slot = slot;
        v.mode = mode;
        v.notePan = pan;
        v.fade = 1.0f;

        const float vf = (float) (2.0 * (std::pow (11.0, 1.28 * std::clamp ((double) velocity, 0.0, 1.0)) - 1.0) / 10.0 - 1.0);
        std::array<std::int32_t, 35> n;
        ziruRedidNoteParams (block.values, key, n);
        const NoteFloats nf (n);
        const float* f = nf.f;
        const float g = (float) std::exp2 (block.channelPitch / 1200.0);
        const auto F = [&] (float x) { return twoPi * inverseRate * std::min ((float) std::floor (16.0 * std::exp ((double) x)) * g, 16000.0f); };
        const auto rateExp = [&] (double x) { return (float) (1.0 - std::exp (-std::exp (x) / sampleRate)); };

        // Wave and noise.
        float noiseShare = 1.0f;
        const int waveform = n[ziruredid::waveform];
        if (waveform >= 0 && waveform <= 17)
        {
            const auto& w = ziruRedidWaveforms[waveform];
            v.wavePos = (std::uint32_t) w.start * 4096u;
            v.waveEnd = (std::uint32_t) w.end * 4096u;
            v.waveLoop = (std::uint32_t) w.loop * 4096u;
            v.waveAmp = 3.0f * f[17];
            noiseShare = 1.0001f - f[17];
            const double speed = 22050.0 * g * std::exp (1.3863 * f[16] + 0.5 * vf * cube (2.0f * f[29] - 1.0f)) / sampleRate;
            v.waveStep = waveSamples != nullptr ? (std::int32_t) (std::min (speed, 8.0) * 4096.0) : 0;
        }
        v.noiseAmp = noiseShare * std::sqrt (sampleRate) * 0.0047619f;

        // Osc1.
        const float velFreq1 = vf * cube (2.23f * (f[25] - 0.5f));
        if (n[ziruredid::osc1Noise] != 0)
        {
            const float t = std::min (1.0f, 2.0f * f[5]);
            v.u1 = t * t;
            v.k1 = t * t * t;
            float w = F (6.90777f * f[4] + velFreq1);
            w -= w * w * (0.3f * v.u1 + (0.04f - 0.07f * v.u1) * w);
            w = std::min (w, 1.98f - v.u1);
            if (f[5] > 0.5f)
            {
                const float o = 0.999f - 4.0f * (1.0f - f[5]) * (1.0f - f[5]);
                v.w1o = -2.0f * o * w;
                w += o * w;
            }
            v.w1 = v.w1e = w;
        }
        else
        {
            const float e = F (6.90777f * f[4]);
            v.w1e = e - 0.04f * e * e * e;
            const float x = f[5] < 0.5f ? f[4] * 2.0f * f[5] : f[4] + (1.0f - f[4]) * (2.0f * f[5] - 1.0f);
            const float w = F (6.90777f * x + velFreq1);
            v.w1 = w - 0.04f * w * w * w;
        }

        // Osc2.
        {
            const float t = std::min (1.0f, 2.0f * f[11]);
            v.u2 = t * t;
            v.k2 = t * t * t;
            float w = F (6.90777f * f[10] + vf * cube (2.23f * (f[27] - 0.5f)));
            w -= w * w * (0.3f * v.u2 + (0.04f - 0.07f * v.u2) * w);
            w = std::min (w, 1.98f - v.u2);
            v.w2a = v.w2b = w;
            if (f[11] > 0.5f)
            {
                const float o = (0.999f - 4.0f * (1.0f - f[11]) * (1.0f - f[11])) * w;
                v.w2a = w + o;
                v.w2b = w - o;
            }
        }

        // Osc2 envelope.
        const float level2 = f[14] < 0.01f ? 0.0f : (float) std::exp (6.9 * f[14] + (3.0 * f[28] - 1.5) * vf - 4.7);
        v.e2 = level2;
        const float d = (float) std::exp (9.0 * f[9] - 7.0);
        v.e2t = -d * level2;
        v.r2 = (float) (1.0 - std::exp (std::exp (6.91 - 9.21 * f[13]) * std::log ((0.03 + d) / (d + 1.0)) / sampleRate));
        v.rampStep = f[12] > 0.005f ? (float) (level2 / (std::exp (8.5169 * f[12] - 9.21) * sampleRate)) : level2;

        // Click.
        float click = f[23] * f[23];
        if (f[23] > 0.9f)
            click = (float) ((noiseState >> 8) & 0xFFu) * 0.0036f;
        v.b = v.v = click;
        v.bInt = v.vInt = click * click * click - 1.0f;
        if (n[ziruredid::osc1Invert] != 0)
        {
            v.k1 = -v.k1;
            v.b = -v.b;
            v.bInt = -v.bInt;
        }

        // Osc1 envelope and sweep.
        const float level1 = f[8] < 0.01f ? 0.0f : (float) std::exp (6.9 * f[8] + (3.0 * f[26] - 1.5) * vf - 4.7);
        v.e1 = level1;
        v.r1 = rateExp (8.16 - 9.21 * f[7]);
        v.sweep = rateExp (8.16 - 9.21 * f[6]);

        // Retriggers. A period is at least one sample, so a retriggering voice always ends.
        const int count = std::clamp (n[ziruredid::retrigCount], 0, 100);
        v.retrigLeft = count;
        if (count > 0)
        {
            v.retrigL1 = level1;
            v.retrigL2 = level2;
            v.normalR1 = v.r1;
            v.normalR2 = v.r2;
            v.period = v.countdown = std::max (1, (int) (std::exp (8.5169 * f[19] - 9.21) * sampleRate));
            v.r1 = v.r2 = f[20] >= 0.995f ? 0.0f : rateExp (8.16 - 9.21 * f[20]);
        }

        // Tone.
        float x = std::clamp ((f[30] - 0.5f) * vf + f[2], 0.0f, 1.0f);
        if (x > 0.5f)
        {
            v.toneMode = -1.0f;
            x -= 0.5f;
        }
        else
            v.toneMode = 0.0001f;
        v.toneCoef = (float) (1.0 - std::exp (-6.2831855 * 20.0 * std::exp (14.0 * x) / sampleRate));

        // Shaper.
        float h = (2.0f * f[3] - 1.0f) + vf * (2.0f * f[31] - 1.0f);
        if (h < 0.0f)
        {
            h = std::max (h, -1.0f);
            const float p = -6.6667f * h * h;
            v.shNeg = p;
            v.shPos = -p;
            v.shLin = p + 1.0f;
            v.shConst = 0.0f;
        }
        else
        {
            h = std::min (h, 1.0f);
            v.shNeg = 4.708f * h * h;
            v.shPos = 0.0f;
            v.shLin = h * h + 1.0f;
            v.shConst = -0.25f * 4.708f * h * h;
        }

        v.ring = f[33];
        v.outGain = f[0] < 0.01f ? 0.0f : 2.0f * (float) std::exp (6.9 * f[0] - 4.7);
        order[sounding++] = free;
    }

    void noteOff (int key) override
    {
        applyPending();
        for (auto& v : voices)
        {
            if (! v.active || v.key != key || v.released)
                continue;
            v.released = true;
            if (v.period > 0)
                v.retrigLeft = 0;
            std::array<std::int32_t, 35> n;
            ziruRedidNoteParams (block.values, key, n);
            const NoteFloats nf (n);
            const float d = clip01 (nf.f[ziruredid::release]);
            if (d >= 0.95f)
                continue;
            v.e2 = std::min (v.e2, v.ramp);
            const double d2 = 0.5 * d + 0.5;
            v.r1 = v.normalR1 = (float) (1.0 - std::exp (-std::exp (8.16 - 9.21 * clip01 (nf.f[7]) * d2) / sampleRate));
            v.r2 = v.normalR2 = v.rampStep = (float) (1.0 - std::exp (-std::exp (8.16 - 9.21 * d2 * clip01 (nf.f[13])) / sampleRate));
        }
    }

    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override
    {
        applyPending();
        if (sounding == 0 || numSamples < 1)
            return;
        const float power = (leftGain * leftGain + rightGain * rightGain) * 0.5f;
        const float pan = power > 0.0f ? 1.2732395f * std::atan2 (rightGain, leftGain) - 1.0f : 0.0f;
        for (int done = 0; done < numSamples && sounding > 0;)
        {
            const int n = std::min (chunkLength, numSamples - done);
            for (int i = 0; i < sounding;)
            {
                auto& v = voices[(size_t) order[i]];
                renderVoice (v, n);
                const bool finished = v.retrigLeft < 1 && v.e1 < 0.0001f && v.e2 < 0.0001f;

                const auto* patch = block.values + ziruRedidPatchSize * v.slot;
                const float level = (float) patch[ziruredid::level] / 128.0f;
                const float lg = level == 1.0f ? 1.0f : (float) ((std::pow (11.0, level) - 1.0) / 10.0);
                const float gain = power * lg;
                const float q = v.notePan + pan + (float) patch[ziruredid::pan] / 64.0f;
                const float angle = q < -1.0f ? 0.0f : (1.0f + std::min (q, 1.0f)) * 0.78539819f;
                const float gL = gain * std::cos (angle), gR = gain * std::sin (angle);
                float* outL = left + done;
                float* outR = right + done;
                if (v.fading)
                {
                    for (int s = 0; s < n && v.fade > 0.0f; ++s)
                    {
                        outL[s] += v.fade * gL * buffer[s];
                        outR[s] += v.fade * gR * buffer[s];
                        v.fade -= 0.00390625f;
                    }
                }
                else
                    for (int s = 0; s < n; ++s)
                    {
                        outL[s] += gL * buffer[s];
                        outR[s] += gR * buffer[s];
                    }
                if (finished || (v.fading && v.fade <= 0.0f))
                    stopVoice (i);
                else
                    ++i;
            }
            done += n;
        }
    }

private:
    void applyPending() noexcept
    {
        std::uint8_t expected = 0;
        if (paramLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        {
            if (pendingChanged)
                block = pending;
            pendingChanged = false;
            paramLock.store (0, std::memory_order_release);
        }
        engineData.adopt ([this] (const ZiruRedidData& fresh) {
            stopAll();
            activeData = &fresh;
            waveSamples = fresh.samples.data();
            noiseState = (std::uint32_t) fresh.noiseSeed;
        });
    }

    void stopAll() noexcept
    {
        for (auto& v : voices)
            v.active = false;
        sounding = 0;
    }

    void stopVoice (int position) noexcept
    {
        voices[(size_t) order[position]].active = false;
        std::memmove (order + position, order + position + 1, sizeof (int) * (size_t) (sounding - position - 1));
        --sounding;
    }

    void renderVoice (ZiruRedidVoice& v, int n) noexcept
    {
        for (int s = 0; s < n; ++s)
        {
            if (v.countdown > 0 && --v.countdown == 0)
            {
                --v.retrigLeft;
                v.e1 = v.retrigL1;
                v.e2 = v.retrigL2;
                v.ramp = 0.0f;
                if (v.retrigLeft <= 0)
                {
                    v.r1 = v.normalR1;
                    v.r2 = v.normalR2;
                }
                else
                    v.countdown = v.period;
            }

            noiseState = noiseState * 0x0BB38435u + 0x3619636Bu;
            const std::uint32_t bits = 0x40000000u | (noiseState & 0x7FFFFFu);
            float noise;
            std::memcpy (&noise, &bits, 4);
            float x = (noise - 3.0f) * v.noiseAmp;

            if (v.waveStep != 0)
            {
                v.wavePos += (std::uint32_t) v.waveStep;
                if (v.wavePos > v.waveEnd)
                    v.wavePos -= v.waveLoop;
                const auto i = v.wavePos >> 12;
                const auto frac = (std::int32_t) ((v.wavePos >> 5) & 127u);
                const std::int32_t s0 = waveSamples[i], s1 = waveSamples[i + 1];
                x += v.waveAmp * ((float) (128 * s0 + frac * (s1 - s0)) * (1.0f / 4194304.0f));
            }

            v.w1 += (v.w1e - v.w1) * v.sweep;
            const float a = v.w1 + v.w1o;
            v.a = v.a - v.w1 * (x + v.aInt + v.u1 * v.a + v.xPrev);
            v.aInt += a * v.a;
            v.xPrev = x;
            v.b = v.b - v.w1 * (v.u1 * v.b + v.bInt + (v.a + v.aPrev) * v.k1);
            v.bInt += a * v.b;
            v.aPrev = v.a;
            const float o1 = v.b;

            float y = v.e1 * (o1 * ((o1 > 0.0f ? v.shPos : v.shNeg) * o1 + v.shLin) + v.shConst);
            v.e1 += (0.00001f - v.e1) * v.r1;

            if (v.e2 > 0.0f)
            {
                v.u = v.u - v.w2a * (x + v.uInt + v.u2 * v.u + v.xPrev2);
                v.uInt += v.w2b * v.u;
                v.xPrev2 = x;
                v.v = v.v - v.w2a * ((v.u + v.uPrev) * v.k2 + v.u2 * v.v + v.vInt);
                v.vInt += v.w2b * v.v;
                v.uPrev = v.u;
                float a2;
                if (v.ramp >= v.e2)
                {
                    v.e2 += (v.e2t - v.e2) * v.r2;
                    a2 = v.e2;
                }
                else
                {
                    v.ramp += v.rampStep;
                    a2 = v.ramp;
                }
                y += a2 * v.v * (1.0f + (o1 - 1.0f) * v.ring);
            }

            y = std::clamp (y, -1.0f, 1.0f);
            v.tone += (y - v.tone) * v.toneCoef;
            buffer[s] = (v.tone + y * v.toneMode) * v.outGain;
        }
    }

    float sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f;
    std::uint32_t noiseState = 22222u;
    const std::int16_t* waveSamples = nullptr;
    std::array<ZiruRedidVoice, voiceCount> voices;
    int order[voiceCount] {};
    int sounding = 0;
    float buffer[chunkLength] {};

    ParameterBlock block;
    std::atomic<std::uint8_t> paramLock { 0 };
    ParameterBlock pending;
    bool pendingChanged = false;
    ParameterBlock scratch;

    std::string enginePath;
    SettingsHandOver<ZiruRedidData> engineData;
    const ZiruRedidData* activeData = nullptr;
    float nextPan = 0.0f;
};
} // namespace

std::unique_ptr<Instrument> createZiruRedidInstrument() { return std::make_unique<ZiruRedidInstrument>(); }
} // namespace kelv
