// The VurAduv bass voice: one monophonic note that starts from a pitched attack sample, fades into
// a looped single cycle of the same key zone, and runs through a three-band tone stage with a
// saturated low band, a slew limiter and a four-pole low-pass. configure and the destructor run on
// the message thread; every other member runs on the audio thread and neither allocates nor waits.
#include "instruments/GeneratorCreators.h"
#include "instruments/NoteGlide.h"
#include "instruments/RenderState.h"
#include "instruments/RetireQueue.h"
#include "instruments/vuraduv/VurAduvData.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace kelv
{
namespace
{
constexpr float tiny = 5.9604645e-8f; // 2^-24
constexpr int chunkLength = 256;
constexpr float defaultKnob = 32767.0f;

float flushTiny (float x) noexcept { return std::abs (x) <= tiny ? 0.0f : x; }

class VurAduvInstrument final : public Instrument
{
public:
    VurAduvInstrument() { prepare (44100.0); }

    void prepare (double rate) override
    {
        setRate (rate > 0.0 && std::isfinite (rate) ? rate : 44100.0);
        for (int k = 0; k < 50; ++k)
            levelTable[k] = k < 2 || k > 48 ? 0.0f : (float) std::pow (10.0, (k - 48) / 20.0);
        const float t = 0.18f * rateRatio;
        a1 = 3.6f * t - 1.6f * t * t - 1.0f;
        b0 = (a1 + 1.0f) * 0.5f;
        active = false;
    }

    void configure (const ChannelDef& channel, double) override
    {
        engineData.drainRetired();
        if (channel.sample != enginePath)
        {
            enginePath = channel.sample;
            if (auto data = loadVurAduvData (enginePath))
                engineData.publish (std::move (data)); // a file that fails keeps the sound in use
        }
        float knobs[3];
        for (size_t k = 0; k < 3; ++k)
            knobs[k] = k < channel.modelParams.size() ? channel.modelParams[k] : defaultKnob;
        std::uint8_t expected = 0;
        while (! knobLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            expected = 0;
        std::copy (knobs, knobs + 3, pendingKnobs);
        knobsChanged = true;
        knobLock.store (0, std::memory_order_release);
        const float pitch = channel.samplerSettings.pitch;
        channelPitch.store (std::isfinite (pitch) ? pitch * 100.0f : 0.0f);
    }

    void noteOn (int newKey, float) override
    {
        applyPending();
        if (activeData == nullptr)
            return;
        const float pitch = channelPitch.load();
        key = newKey;
        basePitch = (float) (newKey - 60) * 100.0f + nextNotePitch + pitch;
        nextNotePitch = 0.0f;
        glide = {};
        bendApplied = 0.0f;
        bendReference = pitch + pitchFine;
        glide.takePortamento();

        const int f = pitchUnits (basePitch);
        const auto& roots = activeData->zones;
        int z = 0;
        while (z < 5 && roots[(size_t) z + 1].root <= f)
            ++z;
        if (z < 5 && f >= roots[0].root && std::abs (roots[(size_t) z + 1].root - f) < std::abs (roots[(size_t) z].root - f))
            ++z;
        zone = &roots[(size_t) z];
        setIncrements (f);
        attackPosition = 0.0f;
        cyclePhase = 0.0f;

        stage = 0;
        counter = 0;
        level = 0.0f;
        slope = 0.0f;
        lengths[0] = (int) (sampleRate / (4.0886817 * std::exp2 (f / 1200.0)));
        lengths[1] = (int) std::min (16.0 * (zone->attackEnd + 1.0) * rateScale, 2.0e9);
        lengths[2] = (int) (sampleRate / 55.0);
        lengths[3] = -1;
        lengths[4] = -1;
        slopes[0] = 0.0f;
        slopes[1] = lengths[0] != 0 ? -0.0625f / (float) lengths[0] : 0.0f;
        slopes[2] = lengths[1] != 0 ? -0.9375f / (float) lengths[1] : 0.0f;
        slopes[3] = slopes[4] = 0.0f;
        std::copy (bandTarget, bandTarget + 3, bandGain);
        active = true;
    }

    void noteOff (int offKey) override
    {
        if (! active || offKey != key || stage > 2)
            return;
        counter = lengths[2];
        if (counter != 0)
            slope = -level / (float) counter;
        stage = 3;
    }

    void allNotesOff() override { active = false; }

    void setPitch (float coarse, float fine) override
    {
        pitchCoarse = coarse;
        pitchFine = fine;
        const float sum = coarse + fine;
        if (! active || ! std::isfinite (sum) || std::isnan (bendReference))
            return;
        const float r = sum - bendReference;
        if (r != bendApplied)
        {
            glide.pendingBend += r - bendApplied;
            bendApplied = r;
        }
    }

    void slideTo (int toKey, float cents, float lengthSamples) override
    {
        if (! active || stage > 2)
            return;
        glide.slideTo ((float) (toKey - 60) * 100.0f + channelPitch.load() + cents - basePitch, lengthSamples);
    }

    bool supportsPortamento() override { return true; }
    void setNextNote (float, float pitchCents, bool) override { nextNotePitch = pitchCents; }
    bool isSilent() override { return ! active; }

    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override
    {
        applyPending();
        if (! active || activeData == nullptr || numSamples <= 0)
            return;
        const float gL = leftGain * 0.70710677f, gR = rightGain * 0.70710677f;
        for (int done = 0; done < numSamples && active;)
        {
            const int n = std::min (chunkLength, numSamples - done);
            renderChunk (n);
            for (int i = 0; i < n; ++i)
            {
                left[done + i] += block[i] * gL;
                right[done + i] += block[i] * gR;
            }
            done += n;
        }
    }

private:
    void setRate (double rate)
    {
        sampleRate = rate;
        rateRatio = (float) (44100.0 / rate);
        rateScale = (float) (rate / 44100.0);
        cA = 0.025f * rateRatio;
        cB = 0.155f * rateRatio;
        incrementBase = 267955.84375 / rate;
        attackStepBase = (float) (16000.0 / rate);
    }

    static int pitchUnits (float cents) noexcept
    {
        const float f = cents + 2400.0f;
        return std::isfinite (f) ? (int) std::clamp (f, 0.0f, 9600.0f) : 0;
    }

    void setIncrements (int f) noexcept
    {
        cycleIncrement = (float) (incrementBase * std::exp2 (f / 1200.0));
        attackStep = attackStepBase * (float) std::exp2 ((f - zone->root) / 1200.0);
    }

    void applyPending() noexcept
    {
        std::uint8_t expected = 0;
        if (knobLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        {
            const bool changed = knobsChanged;
            float knobs[3];
            if (changed)
                std::copy (pendingKnobs, pendingKnobs + 3, knobs);
            knobsChanged = false;
            knobLock.store (0, std::memory_order_release);
            if (changed)
                setBandTargets (knobs);
        }
        engineData.adopt ([this] (const VurAduvData& fresh) {
            activeData = &fresh;
            active = false;
        });
    }

    void setBandTargets (const float* knobs) noexcept
    {
        float v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = (std::isfinite (knobs[k]) ? std::clamp (knobs[k], 0.0f, 65535.0f) : 0.0f) / 65535.0f;
        const bool bass = v[0] >= 0.1f, mid = v[1] >= 0.1f, treble = v[2] >= 0.1f;
        bandTarget[0] = bass ? (float) std::pow (10.0, (12.0 * v[0] - 12.0) / 20.0) : 0.0f;
        drive = bass ? (float) std::pow (10.0, (24.0 * v[0] - 24.0) / 20.0) : 0.0f;
        bandTarget[1] = mid ? (float) std::pow (10.0, (10.0 * v[1] - 10.0) / 20.0) : 0.0f;
        bandTarget[2] = treble ? (float) std::pow (10.0, (12.0 * v[2] - 9.0) / 20.0) : 0.0f;
    }

    void renderChunk (int n) noexcept
    {
        if (glide.moving() || glide.current != 0.0f)
        {
            glide.advance (n);
            setIncrements (pitchUnits (glide.current + basePitch));
        }

        // Knob moves are spread over the chunk in steps every 16 samples; a chunk shorter than
        // that takes the whole move at its end, so tiny host blocks still follow the knobs.
        float bandStep[3];
        const bool shortChunk = n < 16;
        for (int b = 0; b < 3; ++b)
        {
            const float d = bandTarget[b] - bandGain[b];
            const float perSample = d / (float) n;
            bandStep[b] = std::abs (d) <= tiny || std::abs (perSample) <= tiny ? 0.0f : (shortChunk ? d : perSample * 16.0f);
        }

        const float* cycle = zone->cycle.data() + 4;
        const float* attack = zone->attack.data() + 4;
        const float attackEnd = (float) zone->attackEnd;
        for (int i = 0; i < n; ++i)
        {
            const float first = cycle[(int) cyclePhase];
            cyclePhase += cycleIncrement;
            while (cyclePhase >= (float) vurAduvCyclePoints)
                cyclePhase -= (float) vurAduvCyclePoints;
            const int j = (int) cyclePhase;
            float osc = first + (cyclePhase - (float) j) * (cycle[j] - first);

            float slewLimit = 1.0328125f;
            if (attackPosition < attackEnd)
            {
                const int p = (int) attackPosition;
                const float a = attack[p] + (attackPosition - (float) p) * (attack[p + 1] - attack[p]);
                attackPosition += attackStep;
                const float w = attackPosition / attackEnd;
                osc = a + (osc - a) * w;
                slewLimit = w + 0.0328125f;
            }

            const float h = std::clamp (level, 0.0f, 1.0f) * 48.0f;
            const int hi = (int) h;
            const float gain = levelTable[hi] + (h - (float) hi) * (levelTable[hi + 1] - levelTable[hi]);
            stepEnvelope();

            const float x = flushTiny (osc * gain);
            pA += (x - pA) * cA;
            pB += (x - pB) * cB;
            const float u = bandGain[0] * pA + bandGain[1] * (pB - pA) + bandGain[2] * (x - pB);

            qA += (u - qA) * cA;
            qB += (u - qB) * cB;
            qA = std::clamp (qA, -1.0f, 1.0f);
            const float s = drive == 0.0f ? qA : qA + (std::sin (qA * 1.5707964f) - qA) * drive;
            const float v = 3.0f * (bandGain[0] * s + bandGain[1] * (qB - qA) + bandGain[2] * (u - qB));

            const float limit = slewLimit * rateRatio;
            slewOut += std::clamp (v - slewOut, -limit, limit);

            if (shortChunk ? i == n - 1 : (n - i) % 16 == 0)
                for (int b = 0; b < 3; ++b)
                    bandGain[b] += bandStep[b];

            float in = flushTiny (slewOut);
            for (int k = 0; k < 4; ++k)
            {
                const float out = b0 * (in + lowPassIn[k]) - a1 * lowPassOut[k];
                lowPassIn[k] = in;
                lowPassOut[k] = out;
                in = out;
            }
            block[i] = in;
        }
        if (stage >= 4)
            active = false;
    }

    void stepEnvelope() noexcept
    {
        while (counter == 0)
        {
            if (stage == 2)
            {
                slope = lengths[2] != 0 ? -level / (float) lengths[2] : 0.0f;
                stage = 3;
                counter = lengths[2];
            }
            else
            {
                level = stage < 4 ? startLevels[stage] : 0.0f;
                counter = stage < 4 ? lengths[stage] : -1;
                stage = std::min (stage + 1, 4);
                slope = slopes[stage];
            }
        }
        level += slope;
        counter -= 1;
    }

    SettingsHandOver<VurAduvData> engineData;
    const VurAduvData* activeData = nullptr;
    std::string enginePath;

    std::atomic<std::uint8_t> knobLock { 0 };
    float pendingKnobs[3] {};
    bool knobsChanged = false;

    double sampleRate = 44100.0;
    float rateRatio = 1.0f, rateScale = 1.0f;
    float cA = 0.025f, cB = 0.155f;
    double incrementBase = 6.0;
    float attackStepBase = 0.36f;
    float b0 = 0.0f, a1 = 0.0f;
    float levelTable[50] {};
    float bandTarget[3] {}, bandGain[3] {}, drive = 0.0f;

    bool active = false;
    const VurAduvZone* zone = nullptr;
    int key = -1, stage = 0, counter = 0;
    std::atomic<float> channelPitch { 0.0f };
    float pitchCoarse = std::numeric_limits<float>::quiet_NaN(), pitchFine = std::numeric_limits<float>::quiet_NaN();
    float nextNotePitch = 0.0f, basePitch = 0.0f;
    NoteGlide glide;
    float bendReference = std::numeric_limits<float>::quiet_NaN(), bendApplied = 0.0f;
    int lengths[5] {};
    static constexpr float startLevels[4] = { 1.0f, 0.9375f, 0.0f, 0.0f };
    float slopes[5] {};
    float slope = 0.0f, level = 0.0f;
    float cycleIncrement = 0.0f, attackStep = 0.0f, attackPosition = 0.0f, cyclePhase = 0.0f;
    float slewOut = 0.0f, pA = 0.0f, pB = 0.0f, qA = 0.0f, qB = 0.0f;
    float lowPassIn[4] {}, lowPassOut[4] {};
    float block[chunkLength] {};
};
} // namespace

std::unique_ptr<Instrument> createVurAduvInstrument() { return std::make_unique<VurAduvInstrument>(); }
} // namespace kelv
