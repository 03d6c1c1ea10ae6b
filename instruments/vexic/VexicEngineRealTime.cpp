// The synth engine's render (audio thread): the sequencer clock, LFOs, the voices' oscillator
// banks with phase modulation, the four-stage filter, envelopes, and the output stage.
#include "instruments/vexic/VexicEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::vexic
{
namespace
{
    constexpr int controlBlock = 128;
    constexpr double syncFactors[9] = { 1.0 / 15, 1.0 / 30, 1.0 / 45, 1.0 / 60, 1.0 / 120, 1.0 / 180, 1.0 / 240, 1.0 / 480, 1.0 / 960 };
    constexpr float unset = -20.0f;

    inline float flush (float x) noexcept { return std::abs (x) < 1.0e-9f ? 0.0f : x; }

    /** Target and coefficient of an envelope stage. */
    struct Stage
    {
        float target, coefficient;
    };
} // namespace

void VexicVoice::freeUp() noexcept
{
    key = -1;
    weights.fill (unset);
    smoothedVelocity = unset;
    cutoffPosition = -1.0f;
    firstBlock = true;
    samplesLeft = controlBlock;
    amp = {};
    filterEnv = {};
    for (auto& s : stageIn)
        s.fill (0.0f);
    for (auto& s : stageOut)
        s.fill (0.0f);
    // A voice that has gone quiet starts its next note at once; only a stolen one fades first.
    elapsed = 0.0;
    releaseTime = -1.0;
    quickRelease = 0;
    released = false;
    subCount = 0;
    routeCount = 0;
}

void VexicVoice::start() noexcept
{
    auto& e = *engine;
    e.modVelocity = velocityLevel;
    e.applyModulation();
    quickRelease = 0;
    if (elapsed != 0.0)
        quickRelease = (int) (sampleRate * 9.0702946e-5f) % 256;
    elapsed = 0.0;
    releaseTime = -1.0;
    ampAttack = std::max (e.ampAttack, 0.001);
    ampDecay = std::max (e.ampDecay, 0.001);
    ampSustain = e.ampSustain;
    filterAttack = std::max (e.filterAttack, 0.001);
    filterDecay = std::max (e.filterDecay, 0.001);
    filterSustain = e.filterSustain;
    unisonVoices = e.unisonVoices;
    for (int o = 0; o < 6; ++o)
    {
        auto& mine = osc[(size_t) o];
        const auto& from = e.osc[(size_t) o];
        mine.on = from.on;
        mine.init = from.init;
        mine.attack = std::max (from.attack, 0.001f);
        mine.decay = std::max (from.decay, 0.001f);
        mine.sustain = from.sustain;
        mine.velocity = from.velocity;
    }
    lfoPhase = e.lfoPhase;
}

void VexicVoice::beginControlBlock() noexcept
{
    auto& e = *engine;
    const float rate = sampleRate;
    const double blockSeconds = controlBlock / (double) rate;

    const float goal = (float) key, glideStep = controlBlock * glideRate;
    glidePitch = glidePitch < goal ? std::min (goal, glidePitch + glideStep) : std::max (goal, glidePitch - glideStep);

    for (int l = 0; l < 2; ++l)
    {
        auto& phase = lfoPhase[(size_t) l];
        phase += controlBlock * e.lfoIncrement[(size_t) l];
        if (phase >= 1.0)
            phase -= 1.0;
        const auto* table = e.waves[(size_t) (6 + l)];
        const double position = phase * 255.0;
        const int segment = std::clamp ((int) position, 0, 255);
        lfoValue[(size_t) l] = table != nullptr ? table->valueAt (0, segment + (position - segment)) : 0.0;
    }
    const float lfo1 = (float) lfoValue[0], lfo2 = (float) lfoValue[1];

    const int u = std::clamp (unisonVoices, 1, 8);
    if (firstBlock)
        for (int o = 0, slot = 0; o < 6; ++o)
        {
            if (! osc[(size_t) o].on)
                continue;
            const auto& settings = e.osc[(size_t) o];
            for (int i = 0; i < u; ++i, ++slot)
            {
                auto& s = subs[(size_t) slot];
                e.phaseSeed = VexicEngine::nextSeed (e.phaseSeed);
                s.phase = settings.freeRun ? e.phaseSeed : (std::uint32_t) ((double) settings.phase * 4294967295.0);
                s.increment = 0;
                s.incrementStep = 0;
                s.envelope = s.envelopeTarget = std::max (1.0e-7f, osc[(size_t) o].init);
                s.gainLeft = s.gainRight = 0.0f;
                s.c0 = s.c1 = s.c2 = s.c3 = 0.0f;
                s.modulation = 20.0f;
                s.output = 0.0f;
            }
        }

    smoothedVelocity = smoothedVelocity == unset ? velocityLevel : smoothedVelocity + (velocityLevel - smoothedVelocity) * 0.05f;

    const auto timed = [rate] (double seconds) { return (float) (8.82 / (rate * seconds)); };
    const auto attackCoefficient = [rate] (double seconds) { return (float) (8.82 / (rate * seconds * 39.441975)); };
    const bool isReleased = releaseTime >= 0.0;
    Stage ampStage;
    if (quickRelease > 0)
        ampStage = { 0.0f, 147.0f / rate };
    else if (isReleased)
    {
        if (releaseTime > ampRelease)
        {
            freeUp();
            return;
        }
        releaseTime += blockSeconds;
        ampStage = { 1.0e-7f, timed (ampRelease) };
    }
    else if (elapsed < ampAttack)
        ampStage = { 5.0f, attackCoefficient (ampAttack) };
    else
        ampStage = { std::max ((float) ampSustain, 1.0e-7f), timed (ampDecay) };
    amp.target = ampStage.target;
    amp.coefficient = ampStage.coefficient;

    const float ratio = 1.0f + e.unisonDetune / (12.0f * (float) u);
    const float base = std::pow (ratio, -(float) (u - 1) / 2.0f);
    const float keyPitch = e.transpose + glidePitch + e.keyPitch[(size_t) std::clamp (key, 0, 127)] + pitchOffset;
    const auto& keyGain = e.keyGain[(size_t) std::clamp (key, 0, 127)];

    int slotOf[6] {};
    int enabled = 0;
    for (int o = 0; o < 6; ++o)
        slotOf[o] = osc[(size_t) o].on ? u * enabled++ : -1;
    const int n = enabled * u;
    routeCount = 0;

    for (int o = 0; o < 6; ++o)
    {
        if (slotOf[o] < 0)
            continue;
        const auto& mine = osc[(size_t) o];
        const auto& settings = e.osc[(size_t) o];
        Stage stage;
        if (quickRelease > 0)
            stage = { mine.init, 147.0f / rate };
        else if (isReleased)
            stage = { mine.init, timed (mine.release) };
        else if (elapsed < mine.attack)
            stage = { 5.0f, attackCoefficient (mine.attack) };
        else
            stage = { mine.sustain, timed (mine.decay) };
        stage.target = std::max (stage.target, 1.0e-7f);

        const float v = (smoothedVelocity - 0.5f) * mine.velocity + 0.5f;
        const float level = settings.on ? (1.0f + settings.lfo1Amount * lfo1 + settings.lfo2Amount * lfo2) * v : 1.0e-5f;
        auto& h = osc[(size_t) o].history;
        if (firstBlock)
            h = { 0.0f, 0.0f, level, level };
        else
            h = { h[1], h[2], h[3], level };
        const float c0 = h[1], c1 = (h[2] - h[0]) / 2.0f, c2 = h[0] - 2.5f * h[1] + 2.0f * h[2] - 0.5f * h[3];
        const float c3 = 1.5f * (h[1] - h[2]) + (h[3] - h[0]) / 2.0f;

        const float pitchRatio = std::exp2 ((settings.coarse + settings.fine) / 12.0f + lfo2 * (float) e.lfo2ToPitch
                                            + filterEnv.level * (float) e.filterEnvToPitch);
        const float f = 220.0f * std::exp2 ((keyPitch - 57.0f) / 12.0f) * pitchRatio * base;
        const float shift = (float) settings.freqShiftReached;
        const float f0 = f + shift;
        const int bandLevel = f0 > rate / 256.0f ? std::clamp (128 - (int) std::floor (rate / (2.0f * f0)), 0, 127) : 0;
        const float* table = e.waves[(size_t) o] != nullptr ? e.waves[(size_t) o]->level (bandLevel) : nullptr;

        float subFrequency = f;
        for (int i = 0; i < u; ++i, subFrequency *= ratio)
        {
            auto& s = subs[(size_t) (slotOf[o] + i)];
            s.envelopeTarget = stage.target;
            s.envelopeCoefficient = stage.coefficient;
            s.c0 = c0;
            s.c1 = c1;
            s.c2 = c2;
            s.c3 = c3;
            s.table = table;

            const float position = u < 2 ? 0.0f : 2.0f * (float) i / (float) (u - 1) - 1.0f;
            const float z = position * e.unisonPan;
            const float l = 2.0f * settings.mix * std::max (0.0f, 1.0f - settings.pan) * std::min (1.0f, 1.0f + z) * keyGain[0] * 0.5f;
            const float r = 2.0f * settings.mix * std::max (0.0f, settings.pan) * std::min (1.0f, 1.0f - z) * keyGain[1] * 0.5f;
            s.gainLeftTarget = std::max (l, 1.0e-7f);
            s.gainRightTarget = std::max (r, 1.0e-7f);
            if (s.gainLeft < 1.0e-7f)
                s.gainLeft = s.gainLeftTarget;
            if (s.gainRight < 1.0e-7f)
                s.gainRight = s.gainRightTarget;

            const float hz = std::min (std::max (subFrequency + shift, 0.0f), 0.49f * rate);
            const auto next = (std::uint32_t) ((double) hz / rate * 4294967295.0);
            s.incrementStep = (std::int32_t) (((std::int64_t) next - (std::int64_t) s.increment) / controlBlock);
        }
        // One route per oscillator pair: sub-oscillator i of the source drives sub-oscillator i of the target.
        for (int j = 0; j < 6; ++j)
            if (slotOf[j] >= 0 && settings.fmTo[(size_t) j] > 1.0e-5f)
                routes[(size_t) routeCount++] = { slotOf[j], slotOf[o], 2.0f * settings.fmTo[(size_t) j] };
    }
    for (int i = n; i < ((n + 3) & ~3); ++i)
    {
        auto& s = subs[(size_t) i];
        s.phase = s.increment = 0;
        s.incrementStep = 0;
        s.envelope = s.envelopeTarget = 1.0e-7f;
        s.table = nullptr;
        s.modulation = 20.0f;
        s.output = 0.0f;
        e.phaseSeed = VexicEngine::nextSeed (e.phaseSeed);
    }
    subCount = n;
    routeWidth = u;

    envelopeScale = e.smoothEnvAmount * 65535.0f;
    resonance = std::clamp (e.smoothResonance, 0.0f, 1.0f);
    const float target = (e.smoothVelocityTracking * (smoothedVelocity - 1.0f) * 0.5f + (keyPitch - 60.0f) * 0.01f * e.smoothKeyTracking
                          + e.smoothLfoAmount * lfo1 + e.smoothCutoff)
                         * 65535.0f;
    if (cutoffPosition < 0.0f)
        cutoffPosition = target;
    cutoffStep = (target - cutoffPosition) / controlBlock;
    switch (e.filterMode)
    {
        case 1: weightTargets = { 0.0f, 0.0f, 1.0f, 1.0e-7f }; break;
        case 2: weightTargets = { 0.0f, 1.0f, -1.0f, 1.0e-7f }; break;
        case 3: weightTargets = { 1.0f, 0.0f, -1.0f, 1.0e-7f }; break;
        default: weightTargets = { 0.0f, 0.0f, 0.0f, 1.0f }; break;
    }
    if (weights[0] == unset)
        weights = weightTargets;
    Stage filterStage;
    if (quickRelease > 0)
        filterStage = { 0.0f, 147.0f / rate };
    else if (isReleased)
        filterStage = { 0.0f, timed (filterRelease) };
    else if (elapsed < filterAttack)
        filterStage = { 5.0f, attackCoefficient (filterAttack) };
    else
        filterStage = { (float) filterSustain + 1.0e-7f, timed (filterDecay) };
    filterEnv.target = filterStage.target;
    filterEnv.coefficient = filterStage.coefficient;

    if (quickRelease > 0)
        --quickRelease;
    else
        elapsed += blockSeconds;
    firstBlock = false;
    if (n == 0)
        freeUp();
}

void VexicVoice::renderInto (float* left, float* right, int m) noexcept
{
    const auto& table = filterTable();
    const float gainStep = (44100.0f / sampleRate) * 0.001f;
    const float shift = engine->cutoffRateShift;
    int done = 0;
    while (done < m && key >= 0)
    {
        if (samplesLeft == controlBlock)
        {
            beginControlBlock();
            if (key < 0)
                return;
        }
        const int count = std::min (samplesLeft, m - done);
        float y = (float) (controlBlock - samplesLeft) / controlBlock;
        const int n = subCount, routesUsed = routeCount, width = routeWidth;
        // Per-sample outputs and modulation inputs in local arrays, so the route sums stay in cache
        // and need no reloads through the voice.
        std::array<float, maxSubs> outputs {}, modulation {};
        for (int i = 0; i < n; ++i)
            modulation[(size_t) i] = subs[(size_t) i].modulation;
        for (int j = 0; j < count; ++j, y += 1.0f / controlBlock)
        {
            float sumLeft = 0.0f, sumRight = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                auto& s = subs[(size_t) i];
                if (s.table == nullptr)
                {
                    outputs[(size_t) i] = 0.0f;
                    continue;
                }
                const std::uint32_t position = s.phase + (std::uint32_t) (std::int64_t) (modulation[(size_t) i] * 16777215.0f) * 256u;
                const float* c = s.table + 4 * (position >> 24);
                const float t = (float) (position & 0xFFFFFFu) * (1.0f / 16777216.0f);
                const float w = ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
                const float out = (((s.c3 * y + s.c2) * y + s.c1) * y + s.c0) * s.envelope * w;
                outputs[(size_t) i] = out;
                s.phase += s.increment;
                s.increment = (std::uint32_t) ((std::int64_t) s.increment + s.incrementStep);
                s.envelope = std::min (1.0f, s.envelope + (s.envelopeTarget - s.envelope) * s.envelopeCoefficient);
                sumLeft += out * s.gainLeft;
                sumRight += out * s.gainRight;
                s.gainLeft += (s.gainLeftTarget - s.gainLeft) * gainStep;
                s.gainRight += (s.gainRightTarget - s.gainRight) * gainStep;
            }
            for (int i = 0; i < n; ++i)
                modulation[(size_t) i] = 20.0f;
            for (int r = 0; r < routesUsed; ++r)
            {
                const auto& route = routes[(size_t) r];
                float* to = modulation.data() + route.target;
                const float* from = outputs.data() + route.source;
                for (int i = 0; i < width; ++i)
                    to[i] += from[i] * route.amount;
            }

            float outLeft = sumLeft, outRight = sumRight;
            if (weights[3] < 0.999999f)
            {
                const int index = std::clamp ((int) std::floor (cutoffPosition + filterEnv.level * envelopeScale + shift), 0, 65535);
                const float k0 = table[(size_t) (3 * index)], k1 = table[(size_t) (3 * index + 1)], k2 = table[(size_t) (3 * index + 2)];
                cutoffPosition += cutoffStep;
                float* io[2] = { &outLeft, &outRight };
                for (int c = 0; c < 2; ++c)
                {
                    const float x = *io[c];
                    auto& in = stageIn[(size_t) c];
                    auto& out = stageOut[(size_t) c];
                    float v = x - k2 * resonance * out[3];
                    const float a = std::min (1.0f, std::abs (v) / 15.0f);
                    v *= 1.0f - 3.0f * a + 4.0f * a * a - 2.0f * a * a * a;
                    float stageInput = v;
                    for (int k = 0; k < 4; ++k)
                    {
                        const float yk = flush (k1 * (stageInput + in[(size_t) k]) - k0 * out[(size_t) k]);
                        in[(size_t) k] = stageInput;
                        out[(size_t) k] = yk;
                        stageInput = yk;
                    }
                    *io[c] = (1.0f - weights[3]) * (weights[0] * v + weights[1] * out[2] + weights[2] * out[3]) + weights[3] * x;
                }
            }

            filterEnv.level = std::min (1.0f, filterEnv.level + (filterEnv.target - filterEnv.level) * filterEnv.coefficient);
            const float level = amp.level;
            amp.level = std::min (1.0f, amp.level + (amp.target - amp.level) * amp.coefficient);
            for (int k = 0; k < 4; ++k)
            {
                weights[(size_t) k] += (weightTargets[(size_t) k] - weights[(size_t) k]) * 0.005f;
                if (k < 3)
                    weights[(size_t) k] = flush (weights[(size_t) k]);
            }
            left[done + j] += outLeft * level;
            right[done + j] += outRight * level;
        }
        for (int i = 0; i < n; ++i)
        {
            subs[(size_t) i].modulation = modulation[(size_t) i];
            subs[(size_t) i].output = outputs[(size_t) i];
        }
        done += count;
        samplesLeft -= count;
        if (samplesLeft == 0)
            samplesLeft = controlBlock;
    }
}

void VexicEngine::stepSequencer (int m) noexcept
{
    if (seqStepDue)
    {
        seqStepDue = false;
        const int count = std::max (seqCount, 1);
        int index = 0;
        if (seqMode == 0)
            index = seqCurrent >= 0 && seqCurrent < count ? seqCurrent : 0;
        else if (seqMode == 1)
            index = seqCurrent >= 0 ? seqCurrent : count - 1;
        else if (seqMode == 2)
        {
            if (seqCurrent < -1)
            {
                seqForward = true;
                index = 0;
            }
            else if (seqCurrent == -1)
            {
                seqForward = true;
                index = 1;
            }
            else if (seqCurrent >= count)
            {
                seqForward = false;
                index = count - 2;
            }
            else
                index = seqCurrent;
            index = std::clamp (index, 0, count - 1);
        }
        else
        {
            seqSeed = nextSeed (seqSeed);
            index = std::clamp ((int) ((double) count * seqSeed / 4294967296.0), 0, count - 1);
        }
        seqCurrent = index;
        const auto& step = prepared[(size_t) std::clamp (index, 0, 63)];
        for (int lane = 0; lane < 8; ++lane)
        {
            const int note = step.notes[(size_t) lane];
            if (note == -2)
                continue;
            if (laneNote[(size_t) lane] >= 0)
                startNote (laneNote[(size_t) lane], 0.0f);
            laneNote[(size_t) lane] = std::min (note, 127);
            if (note >= 0)
                startNote (std::min (note, 127), step.levels[(size_t) lane] * seqLevel);
        }
        if (seqMode == 0)
            ++seqCurrent;
        else if (seqMode == 1)
            --seqCurrent;
        else if (seqMode == 2)
            seqCurrent += seqForward ? 1 : -1;
    }
    seqPhase += m * (1.0 / 15.0) / seqStepLength * tempo / sampleRate;
    for (;;)
    {
        const double duration = seqOddStep ? 1.0 - seqSwingAmount : 1.0 + seqSwingAmount;
        if (seqPhase < duration)
            break;
        seqPhase -= duration;
        seqOddStep = ! seqOddStep;
        seqStepDue = true;
    }
}

void VexicEngine::controlStep() noexcept
{
    constexpr int m = chunkLength;
    if (seqPlay && ! seqIdle)
        stepSequencer (m);

    const float k = (float) (4410.0 / sampleRate);
    const auto smooth = [k] (float& value, double target, bool floor) {
        const float t = floor ? std::max ((float) target, 1.0e-7f) : (float) target;
        value = flush (value + (t - value) * k);
    };
    smooth (smoothCutoff, cutoff, true);
    smooth (smoothResonance, resonance, true);
    smooth (smoothKeyTracking, keyTracking, true);
    smooth (smoothVelocityTracking, velocityTracking, true);
    smooth (smoothEnvAmount, filterEnvAmount, false);
    smooth (smoothLfoAmount, filterLfoAmount, true);
    for (auto& o : osc)
        o.freqShiftReached += (o.freqShift - o.freqShiftReached) * k;

    const bool anyVoice = hasVoices();
    for (int l = 0; l < 2; ++l)
    {
        if (! anyVoice && ! lfoFree[(size_t) l])
            lfoPhase[(size_t) l] = 0.0;
        const int sync = lfoSync[(size_t) l];
        const double rate = sync >= 1 && sync <= 9 ? tempo * syncFactors[sync - 1] : lfoSpeed[(size_t) l];
        lfoIncrement[(size_t) l] = rate / sampleRate;
        lfoPhase[(size_t) l] += m * lfoIncrement[(size_t) l];
        if (lfoPhase[(size_t) l] > 1.0)
            lfoPhase[(size_t) l] -= 1.0;
    }
    for (int s = 0; s < 8; ++s)
        if ((modSource[(size_t) s] == 2 || modSource[(size_t) s] == 3) && modDest[(size_t) s] >= 0 && modDest[(size_t) s] < linkCount)
            setParameter (modDest[(size_t) s], params[(size_t) modDest[(size_t) s]]);
}

void VexicEngine::advanceSlides (int m) noexcept
{
    if (! slidesActive)
        return;
    bool moving = false;
    for (auto& slot : keys)
        if (slot.glide.moving())
        {
            slot.glide.advance (m);
            moving = moving || slot.glide.remaining > 0.0f;
        }
    slidesActive = moving;
}

void VexicEngine::render (float* left, float* right, int n) noexcept
{
    updateKeyOutputs();
    // Chunks keep to a fixed grid of the engine's own sample count, so the sound does not
    // depend on how the caller splits its blocks.
    for (int done = 0; done < n;)
    {
        const int offset = (int) (samplePosition % chunkLength);
        if (offset == 0)
            controlStep();
        const int m = std::min (chunkLength - offset, n - done);

        std::fill (mixLeft.begin(), mixLeft.begin() + m, 0.0f);
        std::fill (mixRight.begin(), mixRight.begin() + m, 0.0f);
        for (auto& v : voices)
            if (v.key >= 0)
                v.renderInto (mixLeft.data(), mixRight.data(), m);

        effects.setTempo (tempo);
        effects.process (mixLeft.data(), mixRight.data(), m);
        samplePosition += m;

        const float g = gain * 0.5f;
        for (int i = 0; i < m; ++i)
        {
            left[done + i] += mixLeft[(size_t) i] * outputGain[0];
            right[done + i] += mixRight[(size_t) i] * outputGain[1];
            outputGain[0] += (g - outputGain[0]) * 0.005f;
            outputGain[1] += (g - outputGain[1]) * 0.005f;
        }
        if (samplePosition % chunkLength == 0)
        {
            advanceSlides (chunkLength);
            updateKeyOutputs();
        }
        done += m;
    }
    for (int k = 0; k < 128; ++k)
    {
        auto& slot = keys[(size_t) k];
        if (! slot.held || keyLevel[(size_t) k] != 0.0f || keyVelocity[(size_t) k] != 0)
            continue;
        bool playing = false;
        for (const auto& v : voices)
            playing = playing || v.key == k;
        if (! playing)
            slot.held = false;
    }
}
} // namespace kelv::vexic
